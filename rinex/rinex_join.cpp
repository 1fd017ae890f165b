#include "rinex/rinex_join.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gps/gps_env.h"
#include "gps/gps_path.h"
#include "job/join_job.h"
#include "job/join_messages.h"
#include "job/join_status.h"
#include "rinex/join_progress.h"
#include "rinex/nav_file.h"
#include "rinex/rinex_header_writer.h"
#include "rinex/rinex_join_order.h"
#include "rinex/rinex_obs_file.h"
#include "rinex/text_copy.h"
#include "rinex/text_reader.h"
#include "rinex/text_writer.h"

namespace {

std::string NameOf(const std::string& path) { return path.substr(FileNameOffset(path)); }

// True, with detail naming the pair, when an output is one of the files the
// join reads (an input or an input's navigation file, navs[i] belonging to
// inputs[i]) or when the two outputs are one file.
bool FindClash(const std::vector<std::string>& inputs, const std::vector<std::string>& navs,
               const std::string& output, const std::string& outputNav, std::string& detail) {
  if (IsSameFile(output, outputNav)) {
    detail = "The output " + NameOf(output) + " and its navigation file " + NameOf(outputNav) + " are the same file";
    return true;
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (const std::string* out : {&output, &outputNav}) {
      if (IsSameFile(*out, inputs[i])) {
        detail = "The output " + NameOf(*out) + " is the input " + NameOf(inputs[i]) + " (" + inputs[i] + ")";
        return true;
      }
      if (IsSameFile(*out, navs[i])) {
        detail = "The output " + NameOf(*out) + " is " + NameOf(navs[i]) +
                 ", the navigation file of the input " + NameOf(inputs[i]);
        return true;
      }
    }
  }
  return false;
}

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(FsPath(path), ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

class RinexJoin {
 public:
  explicit RinexJoin(JoinJob& job) : m_job(job) {}
  // The final status; the job's detail and notices are filled.
  int Run();

 private:
  int Fail(int status, const std::string& detail) {
    m_job.SetDetail(detail);
    return status;
  }
  // Reads every header, passing over unusable inputs with a notice, and
  // orders the rest into m_inputs.
  // navs[i]: the navigation file of paths[i].
  void ReadInputs(const std::vector<std::string>& paths, const std::vector<std::string>& navs);
  int WriteObservations(const StagedPath& stage, const RinexObsHeader& merged, JoinProgress& progress);
  int WriteNavigation(const StagedPath& stage, JoinProgress& progress);

  JoinJob& m_job;
  std::vector<JoinInput> m_inputs;
  TextReader m_reader;
};

void RinexJoin::ReadInputs(const std::vector<std::string>& paths, const std::vector<std::string>& navs) {
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    GPSRinexObsFile file(path);
    std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader(&m_reader);
    if (header == nullptr) {
      m_job.AddNotice(NameOf(path) + " passed over: " + file.GetRejectReason());
      continue;
    }
    JoinInput input;
    input.m_strPath = path;
    input.m_strNavPath = navs[i];
    input.m_pHeader = std::move(header);
    input.m_firstObs = file.GetFirstObs();
    input.m_lastObs = file.GetLastObs();
    PlaceInOrder(m_inputs, std::move(input));
  }
}

int RinexJoin::WriteObservations(const StagedPath& stage, const RinexObsHeader& merged, JoinProgress& progress) {
  const std::string& output = stage.Target();
  TextWriter writer;  // closed before the stage can discard its file
  if (!writer.Open(stage.TempPath())) return Fail(JOIN_IO_ERROR, "The output " + output + " cannot be created");
  if (!WriteObsHeader(writer, merged)) return Fail(JOIN_IO_ERROR, "The output " + output + " cannot be written");
  for (JoinInput& input : m_inputs) {
    if (!m_reader.Open(input.m_strPath))
      return Fail(JOIN_IO_ERROR, NameOf(input.m_strPath) + " cannot be opened to copy its data (" + input.m_strPath + ")");
    const CopyResult result = CopyTextFile(m_reader, writer, true, progress);
    progress.FinishFile(m_reader.Consumed());
    m_reader.Close();
    input.m_pHeader.reset();
    switch (result) {
      case COPY_DONE:
        break;
      case COPY_NO_HEADER_END:
        m_job.AddNotice(NameOf(input.m_strPath) + " has no END OF HEADER line: none of its data lines were copied");
        break;
      case COPY_READ_ERROR:
        return Fail(JOIN_IO_ERROR, NameOf(input.m_strPath) + " cannot be read (" + input.m_strPath + ")");
      case COPY_WRITE_ERROR:
        return Fail(JOIN_IO_ERROR, "The output " + output + " cannot be written");
    }
  }
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, "The output " + output + " cannot be written");
  return JOIN_DONE;
}

int RinexJoin::WriteNavigation(const StagedPath& stage, JoinProgress& progress) {
  const std::string& output = stage.Target();
  TextWriter writer;  // closed before the stage can discard its file
  if (!writer.Open(stage.TempPath()))
    return Fail(JOIN_IO_ERROR, "The navigation output " + output + " cannot be created");
  std::vector<NavSource> sources;
  sources.reserve(m_inputs.size());
  for (const JoinInput& input : m_inputs) sources.push_back({input.m_strPath, input.m_strNavPath});
  std::vector<std::string> notices;
  std::string error;
  const bool copied = JoinNavFiles(sources, writer, m_reader, progress, notices, error);
  for (const std::string& notice : notices) m_job.AddNotice(notice);
  if (!copied) return Fail(JOIN_IO_ERROR, error);
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, "The navigation output " + output + " cannot be written");
  return JOIN_DONE;
}

int RinexJoin::Run() {
  const std::vector<std::string>* files = m_job.m_pFiles;
  if (files == nullptr || files->empty()) return Fail(JOIN_IO_ERROR, "No input files were given");
  const std::string& output = m_job.m_strOutput;
  if (output.empty()) return Fail(JOIN_IO_ERROR, "No output file was given");
  const std::string outputNav = NavFileName(output);
  NavFileFinder finder;
  std::vector<std::string> navs;
  navs.reserve(files->size());
  for (const std::string& file : *files) navs.push_back(finder.Find(file));
  std::string detail;
  if (FindClash(*files, navs, output, outputNav, detail)) return Fail(JOIN_IO_ERROR, detail);
  // A folder in an output's place would only be found when the outputs are
  // put in place, after the other one has replaced its file; a device or a
  // FIFO must never be replaced.
  for (const std::string* out : {&output, &outputNav}) {
    const std::string kind = NotARegularFile(*out);
    const char* role = out == &output ? "The output " : "The navigation output ";
    if (!kind.empty()) return Fail(JOIN_IO_ERROR, role + NameOf(*out) + " " + kind);
  }

  // An input that is there but cannot be read (held by another program, no
  // permission) stops the join instead of being passed over.
  std::vector<std::string> toRead = *files;
  toRead.insert(toRead.end(), navs.begin(), navs.end());
  detail = UnreadableInputDetail(toRead);
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);

  ReadInputs(*files, navs);
  if (m_inputs.empty()) {
    return Fail(JOIN_IO_ERROR, "None of the " + std::to_string(files->size()) +
                                   " input files has a usable RINEX observation header");
  }
  for (size_t i = 1; i < m_inputs.size(); ++i) {
    const int status = CheckNeighbours(m_inputs[i - 1], m_inputs[i], m_job.m_nMaxGap, detail);
    if (status != JOIN_DONE) return Fail(status, detail);
  }

  // The earliest input's header, ending where the latest input ends.
  RinexObsHeader merged = *m_inputs.front().m_pHeader;
  merged.m_lastObs = m_inputs.back().m_pHeader->m_lastObs;

  uint64_t total = 0;
  for (const JoinInput& input : m_inputs) total += FileSize(input.m_strPath);
  JoinProgress progress(m_job, total);

  StagedPath obsStage(output);
  int status = WriteObservations(obsStage, merged, progress);
  if (status != JOIN_DONE) return status;
  StagedPath navStage(outputNav);
  status = WriteNavigation(navStage, progress);
  if (status != JOIN_DONE) return status;
  std::string problem;
  switch (CommitPair(obsStage, navStage, &problem)) {
    case 1:
      return Fail(JOIN_IO_ERROR, "The output " + output + " cannot be put in place: " + problem);
    case 2:
      return Fail(JOIN_IO_ERROR, "The navigation output " + outputNav + " cannot be put in place: " + problem);
    default:
      if (!problem.empty()) m_job.AddNotice(problem);
      break;
  }

  JoinJob::Summary summary;
  summary.nFiles = static_cast<int>(m_inputs.size());
  summary.strFirstObs = FormatCalendarTime(m_inputs.front().m_firstObs);
  summary.strLastObs = FormatCalendarTime(m_inputs.back().m_lastObs);
  summary.outputs = {output, outputNav};
  m_job.SetSummary(summary);
  return JOIN_DONE;
}

}  // namespace

unsigned JoinRinexFiles(void* job) {
  JoinJob& joinJob = *static_cast<JoinJob*>(job);
  int status = JOIN_IO_ERROR;
  {
    // Every file and record of the join is released before the status is
    // set: after SetStatus the job belongs to its caller again.
    RinexJoin join(joinJob);
    status = join.Run();
  }
  joinJob.SetStatus(status);
  return status == JOIN_DONE ? 1u : 0u;
}
