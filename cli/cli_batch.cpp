#include "cli/cli_batch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "cli/batch_report.h"
#include "cli/cli_run.h"
#include "cli/cli_signals.h"
#include "cli/cli_terminal.h"
#include "cli/json_summary.h"
#include "cli/join_options.h"
#include "io/file_env.h"
#include "io/path.h"

namespace fs = std::filesystem;

namespace {

// The batch's cancel request, as the signal handlers know a join's: its
// flag is the one every join of the batch asks; its status is set when the
// batch has ended (a closed Windows console waits for that).
class BatchCancel : public ThreadJob {
 public:
  // Nothing to start here: RunBatch does the work on the runner thread, and this object only lends
  // its cancel flag and status.
  int Start(bool) override { return 0; }
};

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  // The size test must come first: for a text shorter than end the unsigned subtraction would wrap
  // and substr would throw.
  return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "splicer-cli batch: %s\n", message.c_str());
  return EXIT_USAGE;
}

// Status stays empty until Fill sets it; CountRows counts a row left that way as failed.
BatchRow RowOf(const BatchGroup& group) {
  BatchRow row;
  row.station = group.station;
  row.period = PeriodText(group.start, group.period);
  row.inputs = group.inputs;
  row.output = group.output;
  return row;
}

// Copies a group's result into its row and derives the reason from the outcome; a joined group
// keeps the empty reason it started with.
void Fill(BatchRow& row, const GroupResult& result) {
  row.status = GroupOutcomeName(result.outcome);
  row.outputs = result.outputs;
  row.message = result.message;
  row.detail = result.detail;
  row.notices = result.notices;
  row.seconds = result.seconds;
  switch (result.outcome) {
    case GroupOutcome::kJoined:
      break;
    case GroupOutcome::kExists:
    case GroupOutcome::kSingle:
    case GroupOutcome::kCancelled:
      row.reason = row.status;
      break;
    case GroupOutcome::kRefused:
    case GroupOutcome::kFailed:
      // A group that did not run: its output is another group's.
      row.reason = result.status != 0 ? JsonStatusName(result.status) : "conflict";
      break;
  }
}

bool WriteReport(const std::string& path, const std::vector<BatchRow>& rows) {
  const std::string text = EndsWithIgnoringCase(path, ".json") ? JsonReport(rows) : CsvReport(rows);
  std::string reason;
  // Binary mode keeps each "\n" a single byte on Windows as well.
  std::FILE* out = OpenFile(path, "wb", &reason);
  if (out == nullptr) {
    std::fprintf(stderr, "splicer-cli batch: the report %s cannot be created: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closed in a statement of its own, so that it happens even after a short write. fclose flushes
  // the last buffered bytes, so its failure also means an incomplete report.
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) std::fprintf(stderr, "splicer-cli batch: the report %s cannot be written\n", path.c_str());
  return written && closed;
}

// Draws "done/total groups" and the share of bytes read while the batch
// runs, on a terminal only.
class BatchProgress {
 public:
  BatchProgress(bool enabled, size_t total) : m_bar(enabled), m_total(total) {}
  void Draw(size_t done, double fraction) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    m_bar.ShowGroups(done, m_total, fraction, seconds);
  }
  void Clear() { m_bar.Clear(); }
  void Finish() { m_bar.Finish(); }

 private:
  ProgressBar m_bar;
  size_t m_total;
  // Elapsed time counts from the construction of this object, on a clock that changes of the
  // system time do not move.
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace

int RunBatchCommand(int argc, char** argv, const char* program) {
  CLI::App app{
      "Joins the files of many stations: the observation files found in the files and\n"
      "folders given (folders searched through) are grouped by station and period,\n"
      "and each group is joined into one file in the output folder, named by the\n"
      "inputs' convention. Navigation files and E-files are taken beside their\n"
      "observation files, as a single join takes them.",
      "splicer-cli batch"};
  std::vector<std::string> paths;
  std::string outputDir;
  std::string periodText = "1D";
  std::string report;
  int jobs = static_cast<int>(ProcessorsAvailable());
  bool plan = false;
  app.add_option("paths", paths, "Files and folders (searched through) holding the inputs")->required();
  app.add_option("-O,--output-dir", outputDir, "Folder of the outputs (created when missing)")->required();
  app.add_option("--period", periodText, "Period of one output: 1H, 1D or 7D (GPS weeks)")
      ->check(CLI::IsMember({"1H", "1D", "7D"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_option("-j,--jobs", jobs, "Joins at a time (default: the number of processor cores it may run on)")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--report", report, "Write a report of every group to FILE: CSV, or JSON for a name ending .json");
  app.add_flag("--plan", plan,
               "Join nothing: print the single join of each group as a command line for a POSIX shell");
  JoinOptionValues values;
  const std::vector<CLI::Option*> joinOptions = AddJoinOptions(app, values);
  app.footer(
      "Exit status:\n"
      "  0        every group joined, or skipped (its output exists, or one input only)\n"
      "  1        a group refused or failed, or an input that cannot be read\n"
      "  64       wrong usage\n"
      "  128+n    stopped by signal n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : EXIT_USAGE;
  }
  CliOptions options;
  ApplyJoinOptions(values, options);
  BatchPeriod period = BatchPeriod::kDay;
  ParseBatchPeriod(periodText, &period);
  if (!report.empty() && !EndsWithIgnoringCase(report, ".csv") && !EndsWithIgnoringCase(report, ".json"))
    return Usage("--report: the file's name must end .csv or .json: " + report);

  std::error_code ec;
  if (fs::exists(FsPath(outputDir), ec) && !fs::is_directory(FsPath(outputDir), ec))
    return Usage("the output folder " + outputDir + " is not a folder");
  fs::create_directories(FsPath(outputDir), ec);
  if (ec) {
    std::fprintf(stderr, "splicer-cli batch: the output folder %s cannot be created: %s\n", outputDir.c_str(),
                 ec.message().c_str());
    return 1;
  }

  std::vector<std::string> problems;
  const std::vector<std::string> files = FindBatchFiles(paths, outputDir, &problems);
  if (!problems.empty()) return Usage(problems.front());
  const std::vector<BatchInput> inputs = SurveyInputs(files, options.kind, jobs);
  const std::vector<BatchGroup> groups = GroupInputs(inputs, period, outputDir);

  // Inputs that fit in no group: their rows come first.
  std::vector<BatchRow> rows;
  for (const BatchInput& input : inputs) {
    if (input.kind == FileKind::kAuto || input.problem.empty()) continue;
    BatchRow row;
    row.inputs = {input.path};
    row.status = "failed";
    row.reason = "unreadable";
    row.message = FileNameOf(input.path) + ": " + input.problem;
    rows.push_back(row);
    if (!options.quiet || plan) std::printf("%s\n", RowLine(row).c_str());
  }
  const size_t unusable = rows.size();

  if (plan) {
    const std::vector<std::string> words = GivenOptionWords(joinOptions);
    bool conflicts = false;
    for (const BatchGroup& group : groups) {
      const std::string label = group.station + " " + PeriodText(group.start, group.period);
      if (!group.conflict.empty()) {
        std::fprintf(stderr, "splicer-cli batch: %s: %s\n", label.c_str(), group.conflict.c_str());
        conflicts = true;
        continue;
      }
      if (group.inputs.size() < 2) {
        std::fprintf(stderr, "splicer-cli batch: %s: one input only, nothing to join\n", label.c_str());
        continue;
      }
      if (!options.force) {
        const std::vector<std::string> existing = ExistingGroupOutputs(group);
        if (!existing.empty()) {
          std::fprintf(stderr, "splicer-cli batch: %s: %s exists\n", label.c_str(), existing.front().c_str());
          continue;
        }
      }
      std::printf("%s\n", GroupCommandLine(program, words, group).c_str());
    }
    return unusable > 0 || conflicts ? 1 : 0;
  }

  BatchJoinOptions joinOptionsForGroups;
  joinOptionsForGroups.maxGap = static_cast<int>(options.maxGap);
  joinOptionsForGroups.compression = options.compression >= 0 && options.compression < 4
                                         ? static_cast<OutputCompression>(options.compression)
                                         : OutputCompression::kByName;
  joinOptionsForGroups.compact = options.compact < 0 ? OutputCompact::kByName
                                                     : (options.compact != 0 ? OutputCompact::kCompact
                                                                             : OutputCompact::kPlain);
  joinOptionsForGroups.strict = options.strict;
  joinOptionsForGroups.overlap = options.overlap;
  joinOptionsForGroups.allowFirmwareChange = options.allowFirmwareChange;
  joinOptionsForGroups.mergeTypes = options.mergeTypes;
  joinOptionsForGroups.force = options.force;

  for (const BatchGroup& group : groups) rows.push_back(RowOf(group));
  const bool terminal = IsTerminal(stderr);
  BatchProgress progress(!options.quiet && terminal, groups.size());
  std::atomic<double> fraction{0.0};
  std::atomic<size_t> done{0};
  std::mutex lock;
  std::condition_variable changed;
  bool finished = false;

  BatchCancel cancel;
  int caught = 0;
  {
    // From here on SIGINT, SIGTERM and SIGHUP stop the joins, not the process.
    const CancelSignals signals(cancel);
    std::thread runner([&] {
      RunBatch(groups, joinOptionsForGroups, jobs, cancel.CancelFlag(),
               [&](size_t index, const GroupResult& result) {
                 BatchRow& row = rows[unusable + index];
                 Fill(row, result);
                 std::lock_guard<std::mutex> guard(lock);
                 if (!options.quiet) {
                   progress.Clear();
                   for (const std::string& notice : row.notices)
                     std::fprintf(stderr, "splicer-cli: %s %s: %s\n", row.station.c_str(), row.period.c_str(),
                                  notice.c_str());
                   std::printf("%s\n", RowLine(row).c_str());
                   std::fflush(stdout);
                 }
                 const size_t count = done.fetch_add(1) + 1;
                 // Without a terminal for the bar: a line on each group done.
                 if (!options.quiet && !terminal)
                   std::fprintf(stderr, "splicer-cli batch: %s of %s groups done\n", std::to_string(count).c_str(),
                                std::to_string(groups.size()).c_str());
                 changed.notify_all();
               },
               &fraction);
      std::lock_guard<std::mutex> guard(lock);
      finished = true;
      changed.notify_all();
    });
    {
      std::unique_lock<std::mutex> wait(lock);
      while (!finished) {
        progress.Draw(done.load(), fraction.load());
        changed.wait_for(wait, std::chrono::milliseconds(100));
      }
      progress.Draw(done.load(), 1.0);
      progress.Finish();
    }
    runner.join();
    cancel.SetStatus(1);
    caught = signals.Caught();
  }

  if (!report.empty() && !WriteReport(report, rows) && caught == 0) {
    if (!options.quiet) std::printf("%s\n", SummaryLine(rows).c_str());
    return 1;
  }
  if (!options.quiet) std::printf("%s\n", SummaryLine(rows).c_str());
  if (caught != 0) {
    std::fprintf(stderr, "Join cancelled\n");
    return CancelledExitStatus(caught);
  }
  const BatchCounts counts = CountRows(rows);
  return counts.refused + counts.failed + counts.cancelled > 0 ? 1 : 0;
}
