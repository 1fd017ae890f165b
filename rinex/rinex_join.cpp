#include "rinex/rinex_join.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gps/gps_path.h"
#include "job/join_job.h"
#include "job/join_outputs.h"
#include "job/join_status.h"
#include "job/join_progress.h"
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
  const std::uintmax_t size = std::filesystem::file_size(NativePath(path), ec);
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
  int Cancelled() { return Fail(JOIN_IO_ERROR, kJoinCancelledDetail); }
  // The outputs, in the order they are added to JoinOutputs.
  enum { kObsOutput, kNavOutput };
  // Reads every header, passing over unusable inputs with a notice, and
  // orders the rest into m_inputs.
  // navs[i]: the navigation file of paths[i].
  void ReadInputs(const std::vector<std::string>& paths, const std::vector<std::string>& navs);
  // The joined header's changes; a notice when the inputs state different
  // intervals.
  JoinedHeader JoinedHeaderChanges();
  int WriteObservations(JoinOutputs& outputs, const JoinedHeader& joined, JoinProgress& progress);
  int WriteNavigation(JoinOutputs& outputs, JoinProgress& progress);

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
    for (const std::string& notice : file.GetNotices()) m_job.AddNotice(notice);
    JoinInput input;
    input.m_strPath = path;
    input.m_strNavPath = navs[i];
    input.m_pHeader = std::move(header);
    input.m_firstObs = file.GetFirstObs();
    input.m_lastObs = file.GetLastObs();
    PlaceInOrder(m_inputs, std::move(input));
  }
}

JoinedHeader RinexJoin::JoinedHeaderChanges() {
  JoinedHeader joined;
  joined.firstObs = m_inputs.front().m_pHeader->m_firstObs;
  joined.lastObs = m_inputs.back().m_pHeader->m_lastObs;
  for (const JoinInput& input : m_inputs) joined.glonassSlots.insert(input.m_pHeader->m_glonassSlots.begin(),
                                                                     input.m_pHeader->m_glonassSlots.end());
  const JoinInput* stating = nullptr;
  for (const JoinInput& input : m_inputs) {
    const double interval = input.m_pHeader->m_fInterval;
    if (interval <= 0.0) continue;
    if (stating == nullptr) {
      stating = &input;
    } else if (std::fabs(interval - stating->m_pHeader->m_fInterval) > 1e-9) {
      m_job.AddNotice("The inputs state different intervals (" + NameOf(stating->m_strPath) + ": " +
                      FormatSeconds(stating->m_pHeader->m_fInterval) + " s, " + NameOf(input.m_strPath) + ": " +
                      FormatSeconds(interval) + " s): the joined header has no INTERVAL line");
      joined.keepInterval = false;
      break;
    }
  }
  return joined;
}

int RinexJoin::WriteObservations(JoinOutputs& outputs, const JoinedHeader& joined, JoinProgress& progress) {
  std::string detail;
  TextWriter writer;  // closed before the outputs can discard their files
  if (!writer.Adopt(outputs.OpenStream(kObsOutput, "wb", &detail))) return Fail(JOIN_IO_ERROR, detail);
  if (!WriteObsHeader(writer, *m_inputs.front().m_pHeader, joined))
    return Fail(JOIN_IO_ERROR, outputs.CannotWrite(kObsOutput, writer.Error()));
  for (JoinInput& input : m_inputs) {
    if (progress.IsCancelled()) return Cancelled();
    if (!m_reader.Open(input.m_strPath))
      return Fail(JOIN_IO_ERROR, NameOf(input.m_strPath) + " cannot be opened to copy its data (" + input.m_strPath + ")");
    const RinexObsHeader& header = *input.m_pHeader;
    const CopyResult result = header.m_nDataStart == 0
                                  ? COPY_NO_HEADER_END
                                  : CopyTextRange(m_reader, writer, header.m_nDataStart, header.m_nDataEnd, progress);
    progress.FinishFile(m_reader.Size());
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
        return Fail(JOIN_IO_ERROR, outputs.CannotWrite(kObsOutput, writer.Error()));
      case COPY_CANCELLED:
        return Cancelled();
    }
  }
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, outputs.CannotWrite(kObsOutput, writer.Error()));
  return JOIN_DONE;
}

int RinexJoin::WriteNavigation(JoinOutputs& outputs, JoinProgress& progress) {
  std::string detail;
  TextWriter writer;  // closed before the outputs can discard their files
  if (!writer.Adopt(outputs.OpenStream(kNavOutput, "wb", &detail))) return Fail(JOIN_IO_ERROR, detail);
  std::vector<NavSource> sources;
  sources.reserve(m_inputs.size());
  for (const JoinInput& input : m_inputs) sources.push_back({input.m_strPath, input.m_strNavPath});
  std::vector<std::string> notices;
  std::string error;
  const bool copied = JoinNavFiles(sources, writer, m_reader, progress, notices, error);
  for (const std::string& notice : notices) m_job.AddNotice(notice);
  if (!copied && progress.IsCancelled()) return Cancelled();
  if (!copied && writer.Failed()) return Fail(JOIN_IO_ERROR, outputs.CannotWrite(kNavOutput, writer.Error()));
  if (!copied) return Fail(JOIN_IO_ERROR, error);
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, outputs.CannotWrite(kNavOutput, writer.Error()));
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

  ReadInputs(*files, navs);
  if (m_job.IsCancelRequested()) return Cancelled();
  if (m_inputs.empty()) {
    return Fail(JOIN_IO_ERROR, "None of the " + std::to_string(files->size()) +
                                   " input files has a usable RINEX observation header");
  }
  for (size_t i = 1; i < m_inputs.size(); ++i) {
    const int status = CheckNeighbours(m_inputs[i - 1], m_inputs[i], m_job.m_nMaxGap, detail);
    if (status != JOIN_DONE) return Fail(status, detail);
  }
  for (size_t i = 1; i < m_inputs.size(); ++i) {
    const std::string notice = MarkerNotice(m_inputs[i - 1], m_inputs[i]);
    if (!notice.empty()) m_job.AddNotice(notice);
  }
  const JoinedHeader joined = JoinedHeaderChanges();

  uint64_t total = 0;
  for (const JoinInput& input : m_inputs) total += FileSize(input.m_strPath);
  JoinProgress progress(m_job, total);

  JoinOutputs outputs;  // nothing of them stays on disk unless committed
  outputs.Add(output, "The output " + output);
  outputs.Add(outputNav, "The navigation output " + outputNav);
  detail = outputs.Create();
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);
  int status = WriteObservations(outputs, joined, progress);
  if (status != JOIN_DONE) return status;
  status = WriteNavigation(outputs, progress);
  if (status != JOIN_DONE) return status;
  // The last moment a cancel request stops the join: past it the outputs
  // are put in place as a whole.
  if (progress.IsCancelled()) return Cancelled();
  detail = outputs.Commit();
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);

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
