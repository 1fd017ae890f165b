#include "cli/cli_run.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/cli_signals.h"
#include "cli/cli_terminal.h"
#include "cli/json_summary.h"
#include "io/file_env.h"
#include "io/path.h"
#include "job/join_job.h"
#include "job/join_messages.h"
#include "join/status.h"
#include "job/join_formats.h"
#include "join/detect.h"
#include "join/plan.h"
#include "rinex/rinex_names.h"

namespace fs = std::filesystem;

namespace {

const char* KindName(FileKind kind) { return kind == FileKind::kRinex ? "a RINEX observation file" : "a B-file"; }

// Decides the file type of the whole join from the inputs' content. Returns
// EXIT_JOINED, or with the reason in *message JOIN_IO_ERROR when an input
// exists but cannot be read, EXIT_USAGE when the inputs are of no known kind
// or of mixed kinds.
int ResolveKind(const std::vector<std::string>& inputs, FileKind& kind, std::string* message) {
  std::string firstFile;
  kind = FileKind::kAuto;
  for (const auto& input : inputs) {
    const std::string problem = ReadProblem(input);
    if (!problem.empty()) {
      *message = "splicer-cli: " + input + " cannot be read: " + problem;
      return JOIN_IO_ERROR;
    }
    // A missing input tells no kind: the join passes it over and says so.
    std::error_code missing;
    if (!fs::exists(FsPath(input), missing)) continue;
    FileKind k = DetectKind(input);
    if (k == FileKind::kAuto) {
      *message = "splicer-cli: " + input + " is neither a RINEX observation file nor a B-file (use --type)";
      return EXIT_USAGE;
    }
    if (kind == FileKind::kAuto) {
      kind = k;
      firstFile = input;
    } else if (k != kind) {
      *message = "splicer-cli: mixed file types: " + firstFile + " is " + KindName(kind) + ", " + input + " is " +
                 KindName(k);
      return EXIT_USAGE;
    }
  }
  if (kind == FileKind::kAuto) {
    *message = "splicer-cli: none of the input files was found";
    return EXIT_USAGE;
  }
  return EXIT_JOINED;
}

int64_t TotalSize(const std::vector<std::string>& inputs) {
  int64_t total = 0;
  for (const auto& input : inputs) {
    std::error_code ec;
    auto size = fs::file_size(FsPath(input), ec);
    if (!ec) total += static_cast<int64_t>(size);
  }
  return total;
}

// Polls the job until it ends, drawing a progress bar on a terminal.
void WaitForJob(JoinJob& job, int64_t totalBytes, bool showProgress) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  ProgressBar bar(showProgress);
  while (job.WaitForStatus(100) == JOIN_RUNNING) {
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bar.Show(job.GetProgress(), totalBytes, seconds);
  }
  if (job.GetStatus() == JOIN_DONE) {
    bar.Show(1.0f, totalBytes, std::chrono::duration<double>(Clock::now() - start).count());
  }
  bar.Finish();
}

// Ends a run that stopped before its join: message (one line) on standard
// error and, for --json, the document with status "usage" (EXIT_USAGE) or
// the status's name on standard output. Returns status.
int EndBeforeJoin(const CliOptions& options, int status, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (options.json) {
    JsonSummary summary;
    summary.status = status == EXIT_USAGE ? "usage" : JsonStatusName(status);
    summary.exit = status;
    summary.message = message;
    std::fputs(JsonDocument(summary).c_str(), stdout);
  }
  return status;
}

}  // namespace

int RunJoin(const CliOptions& options) {
  // Inputs in the order given; a path given again, however written ("\\" or
  // "/", "." and "..", letter case), is dropped.
  std::vector<std::string> files;
  for (const auto& input : options.inputs) {
    std::error_code ec;
    if (fs::is_directory(FsPath(input), ec))
      return EndBeforeJoin(options, EXIT_USAGE,
                           "splicer-cli: " + input + " is a folder: give the files in it (or use the batch mode)");
  }
  InputSet added;
  for (const auto& input : options.inputs) {
    if (!added.Add(input)) {
      std::fprintf(stderr, "%s %s\n", kMsgAlreadyInList, input.c_str());
      continue;
    }
    files.push_back(input);
  }
  if (files.size() < 2) return EndBeforeJoin(options, EXIT_USAGE, kMsgFewerThanTwo);

  FileKind kind = options.kind;
  if (kind == FileKind::kAuto) {
    std::string message;
    const int status = ResolveKind(files, kind, &message);
    if (status != EXIT_JOINED) return EndBeforeJoin(options, status, message);
  }
  const bool rinex = kind == FileKind::kRinex;

  JoinJob job(JoinBFiles, JoinRinexFiles);
  job.m_bRinex = rinex;
  job.m_strOutput = options.output.empty() ? DefaultOutputName(files, rinex) : options.output;
  job.m_nMaxGap = static_cast<int>(options.maxGap);
  job.m_nCompression = options.compression;
  job.m_nCompact = options.compact;
  job.m_bStrict = options.strict;
  job.m_overlap = options.overlap;
  job.m_bAllowFirmwareChange = options.allowFirmwareChange;
  job.m_bMergeTypes = options.mergeTypes;
  job.m_pFiles = &files;
  job.SetObserver(options.observer);

  std::error_code folder;
  if (fs::is_directory(FsPath(job.m_strOutput), folder))
    return EndBeforeJoin(options, EXIT_USAGE, "splicer-cli: The output " + job.m_strOutput + " is a folder");
  if (!options.force) {
    const std::vector<std::string> existing = ExistingOutputs(PlanJoin(job.Request(kind)));
    if (!existing.empty())
      return EndBeforeJoin(options, EXIT_USAGE,
                           "splicer-cli: " + existing.front() + " exists; use --force to replace it");
  }

  // From here on SIGINT, SIGTERM and SIGHUP stop the join instead of the
  // process; the worker removes its outputs before it sets its status.
  const CancelSignals signals(job);
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  job.Start(false);
  WaitForJob(job, TotalSize(files), !options.quiet && IsTerminal(stderr));

  const int status = job.GetStatus();
  JsonSummary json;
  for (const InputSpan& input : job.GetInputs())
    json.inputs.push_back(JsonInput{input.path, ToUtc(input.first, input.timeSystem), ToUtc(input.last, input.timeSystem),
                                    input.form});
  for (const SkippedInput& skipped : job.GetSkipped())
    json.skipped.push_back(JsonSkipped{skipped.path, skipped.reason});
  json.notices = job.GetNotices();
  if (status != JOIN_DONE && signals.Caught() != 0) {
    // What went wrong while stopping does not matter: nothing was written.
    std::fprintf(stderr, "Join cancelled\n");
    json.status = "cancelled";
    json.exit = CancelledExitStatus(signals.Caught());
    json.message = "Join cancelled";
    if (options.json) std::fputs(JsonDocument(json).c_str(), stdout);
    return json.exit;
  }
  for (const auto& notice : job.GetNotices()) std::fprintf(stderr, "splicer-cli: %s\n", notice.c_str());
  json.status = JsonStatusName(status);
  if (status == JOIN_DONE) {
    const JoinJob::Summary& s = job.GetSummary();
    std::string outputs;
    for (const auto& o : s.outputs) outputs += (outputs.empty() ? "" : ", ") + o;
    json.message = "Joined " + std::to_string(s.nFiles) + " files, first observation " + s.strFirstObs +
                   ", last observation " + s.strLastObs + ": " + outputs;
    json.outputs = s.outputs;
    if (options.json)
      std::fputs(JsonDocument(json).c_str(), stdout);
    else if (!options.quiet)
      std::printf("%s\n", json.message.c_str());
    return EXIT_JOINED;
  }
  std::string message = JoinStatusMessage(status, static_cast<unsigned>(options.maxGap));
  if (message.empty()) message = "The join ended with status " + std::to_string(status);
  std::fprintf(stderr, "%s\n", message.c_str());
  if (!job.GetDetail().empty()) std::fprintf(stderr, "%s\n", job.GetDetail().c_str());
  json.exit = status;
  json.message = message;
  json.detail = job.GetDetail();
  if (options.json) std::fputs(JsonDocument(json).c_str(), stdout);
  return status;
}
