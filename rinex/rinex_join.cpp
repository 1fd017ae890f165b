#include "rinex/rinex_join.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gps/gps_env.h"
#include "gps/gps_path.h"
#include "job/join_job.h"
#include "job/join_outputs.h"
#include "job/join_messages.h"
#include "job/join_status.h"
#include "job/join_progress.h"
#include "rinex/nav_file.h"
#include "rinex/rinex_header_writer.h"
#include "rinex/rinex_join_order.h"
#include "rinex/rinex_names.h"
#include "rinex/rinex_obs_file.h"
#include "rinex/text_copy.h"
#include "rinex/text_reader.h"
#include "rinex/text_writer.h"

namespace {

std::string NameOf(const std::string& path) { return path.substr(FileNameOffset(path)); }

// True, with detail naming the pair, when an output is one of the files the
// join reads (an input or one of its navigation files, as plans name them)
// or when two outputs are one file. outputs[0] is the observation output,
// outputs[1 + k] the navigation output of plans[k].
bool FindClash(const std::vector<std::string>& inputs, const std::vector<NavJoinPlan>& plans,
               const std::vector<std::string>& outputs, std::string& detail) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t k = i + 1; k < outputs.size(); ++k) {
      if (IsSameFile(outputs[i], outputs[k])) {
        detail = "The output " + NameOf(outputs[i]) + " and its navigation file " + NameOf(outputs[k]) +
                 " are the same file";
        return true;
      }
    }
  }
  for (const std::string& out : outputs) {
    for (const std::string& input : inputs) {
      if (IsSameFile(out, input)) {
        detail = "The output " + NameOf(out) + " is the input " + NameOf(input) + " (" + input + ")";
        return true;
      }
    }
    for (const NavJoinPlan& plan : plans) {
      for (const NavSource& source : plan.sources) {
        if (IsSameFile(out, source.m_strNavPath)) {
          detail = "The output " + NameOf(out) + " is " + NameOf(source.m_strNavPath) +
                   ", the navigation file of the input " + NameOf(source.m_strObsPath);
          return true;
        }
      }
    }
  }
  return false;
}

// The detail of a failed write to output index: the encoder's account or
// the system's reason.
std::string CannotWrite(const JoinOutputs& outputs, size_t index, const TextWriter& writer) {
  if (!writer.EncodingError().empty()) return outputs.CannotWrite(index, writer.EncodingError());
  return outputs.CannotWrite(index, writer.Error());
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
  int Cancelled() { return Fail(JOIN_IO_ERROR, kJoinCancelledDetail); }
  // The form of the observation output: its name's, unless the job says.
  codec::StreamForm ObservationForm() const {
    codec::StreamForm form = OutputFormFromName(m_job.m_strOutput);
    static const codec::Compression kCompressions[] = {codec::Compression::kNone, codec::Compression::kGzip,
                                                       codec::Compression::kCompress, codec::Compression::kBzip2};
    if (m_job.m_nCompression >= 0 && m_job.m_nCompression < 4) form.compression = kCompressions[m_job.m_nCompression];
    if (m_job.m_nCompact >= 0) form.crxVersion = m_job.m_nCompact != 0 ? 3 : 0;
    return form;
  }
  // The outputs, in the order they are added to JoinOutputs.
  enum { kObsOutput };  // then the navigation outputs
  // Reads every header, passing over unusable inputs with a notice, and
  // orders the rest into m_inputs.
  void ReadInputs(const std::vector<std::string>& paths);
  // The joined header's changes; a notice when the inputs state different
  // intervals.
  JoinedHeader JoinedHeaderChanges();
  int WriteObservations(JoinOutputs& outputs, const JoinedHeader& joined, JoinProgress& progress);
  // The navigation output index of outputs, joined as plan says.
  int WriteNavigation(JoinOutputs& outputs, size_t index, const NavJoinPlan& plan, JoinProgress& progress);

  JoinJob& m_job;
  std::vector<JoinInput> m_inputs;
  std::string m_strReadFailure;  // the first input that could not be read
  TextReader m_reader;
};

void RinexJoin::ReadInputs(const std::vector<std::string>& paths) {
  // The headers are read two at a time, on this thread and a second one:
  // for a compressed or compact input, finding its times means reading it
  // through. The results are then taken in the order of the inputs.
  struct Read {
    std::unique_ptr<GPSRinexObsFile> file;
    std::unique_ptr<RinexObsHeader> header;
  };
  std::vector<Read> reads(paths.size());
  std::atomic<size_t> next{0};
  const auto readSome = [&](TextReader& reader) {
    for (size_t i; (i = next++) < paths.size();) {
      reads[i].file = std::make_unique<GPSRinexObsFile>(paths[i]);
      reads[i].header = reads[i].file->ReadObsHeader(&reader);
    }
  };
  std::thread second([&] {
    TextReader reader;
    readSome(reader);
  });
  readSome(m_reader);
  second.join();

  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    GPSRinexObsFile& file = *reads[i].file;
    std::unique_ptr<RinexObsHeader> header = std::move(reads[i].header);
    if (header == nullptr) {
      // A file whose bytes cannot be read or decoded (a damaged compressed
      // file) is no file to pass over: the join stops at it.
      if (file.GetRejectReason().compare(0, 14, "cannot be read") == 0 && m_strReadFailure.empty())
        m_strReadFailure = NameOf(path) + " " + file.GetRejectReason() + " (" + path + ")";
      m_job.AddNotice(NameOf(path) + " passed over: " + file.GetRejectReason());
      continue;
    }
    for (const std::string& notice : file.GetNotices()) m_job.AddNotice(notice);
    JoinInput input;
    input.m_strPath = path;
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
  std::FILE* stream = outputs.OpenStream(kObsOutput, "wb", &detail);
  if (stream == nullptr) return Fail(JOIN_IO_ERROR, detail);
  if (!writer.Adopt(stream, ObservationForm(), m_job.m_strOutput))
    return Fail(JOIN_IO_ERROR, CannotWrite(outputs, kObsOutput, writer));
  if (!WriteObsHeader(writer, *m_inputs.front().m_pHeader, joined))
    return Fail(JOIN_IO_ERROR, CannotWrite(outputs, kObsOutput, writer));
  for (JoinInput& input : m_inputs) {
    if (progress.IsCancelled()) return Cancelled();
    if (!m_reader.Open(input.m_strPath))
      return Fail(JOIN_IO_ERROR, NameOf(input.m_strPath) + " cannot be opened to copy its data (" + input.m_strPath + ")");
    const RinexObsHeader& header = *input.m_pHeader;
    const CopyResult result = header.m_nDataStart == 0
                                  ? COPY_NO_HEADER_END
                                  : CopyTextRange(m_reader, writer, header.m_nDataStart, header.m_nDataEnd, progress);
    progress.FinishFile(m_reader.FileSize());
    const std::string readProblem = m_reader.Error();
    m_reader.Close();
    input.m_pHeader.reset();
    switch (result) {
      case COPY_DONE:
        break;
      case COPY_NO_HEADER_END:
        m_job.AddNotice(NameOf(input.m_strPath) + " has no END OF HEADER line: none of its data lines were copied");
        break;
      case COPY_READ_ERROR:
        return Fail(JOIN_IO_ERROR, NameOf(input.m_strPath) + " cannot be read (" + input.m_strPath + ")" +
                                       (readProblem.empty() ? "" : ": " + readProblem));
      case COPY_WRITE_ERROR:
        return Fail(JOIN_IO_ERROR, CannotWrite(outputs, kObsOutput, writer));
      case COPY_CANCELLED:
        return Cancelled();
    }
  }
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, CannotWrite(outputs, kObsOutput, writer));
  return JOIN_DONE;
}

int RinexJoin::WriteNavigation(JoinOutputs& outputs, size_t index, const NavJoinPlan& plan,
                               JoinProgress& progress) {
  std::string detail;
  TextWriter writer;  // closed before the outputs can discard their files
  std::FILE* stream = outputs.OpenStream(index, "wb", &detail);
  if (stream == nullptr) return Fail(JOIN_IO_ERROR, detail);
  // The navigation files take the observation file's compression, never
  // compact RINEX.
  codec::StreamForm form = ObservationForm();
  form.crxVersion = 0;
  if (!writer.Adopt(stream, form, plan.output)) return Fail(JOIN_IO_ERROR, CannotWrite(outputs, index, writer));
  std::vector<std::string> notices;
  std::string error;
  const bool copied = JoinNavFiles(plan.sources, writer, m_reader, progress, notices, error);
  for (const std::string& notice : notices) m_job.AddNotice(notice);
  if (!copied && progress.IsCancelled()) return Cancelled();
  if (!copied && writer.Failed()) return Fail(JOIN_IO_ERROR, CannotWrite(outputs, index, writer));
  if (!copied) return Fail(JOIN_IO_ERROR, error);
  if (!writer.Close()) return Fail(JOIN_IO_ERROR, CannotWrite(outputs, index, writer));
  return JOIN_DONE;
}

int RinexJoin::Run() {
  const std::vector<std::string>* files = m_job.m_pFiles;
  if (files == nullptr || files->empty()) return Fail(JOIN_IO_ERROR, "No input files were given");
  const std::string& output = m_job.m_strOutput;
  if (output.empty()) return Fail(JOIN_IO_ERROR, "No output file was given");
  // Every navigation file of every listed input, and the outputs they give.
  const std::vector<NavJoinPlan> listed = PlanNavJoins(*files, output);
  std::vector<std::string> outputNames = {output};
  for (const NavJoinPlan& plan : listed) outputNames.push_back(plan.output);
  std::string detail;
  if (FindClash(*files, listed, outputNames, detail)) return Fail(JOIN_IO_ERROR, detail);
  // A folder in an output's place would only be found when the outputs are
  // put in place, after another one has replaced its file; a device or a
  // FIFO must never be replaced.
  for (size_t i = 0; i < outputNames.size(); ++i) {
    const std::string kind = NotARegularFile(outputNames[i]);
    const char* role = i == 0 ? "The output " : "The navigation output ";
    if (!kind.empty()) return Fail(JOIN_IO_ERROR, role + NameOf(outputNames[i]) + " " + kind);
  }

  // An input that is there but cannot be read (held by another program, no
  // permission) stops the join instead of being passed over.
  std::vector<std::string> toRead = *files;
  for (const NavJoinPlan& plan : listed) {
    for (const NavSource& source : plan.sources) toRead.push_back(source.m_strNavPath);
  }
  detail = UnreadableInputDetail(toRead);
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);

  ReadInputs(*files);
  if (!m_strReadFailure.empty()) return Fail(JOIN_IO_ERROR, m_strReadFailure);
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

  // The navigation files of the inputs joined, in the inputs' order.
  std::vector<std::string> ordered;
  for (const JoinInput& input : m_inputs) ordered.push_back(input.m_strPath);
  const std::vector<NavJoinPlan> plans = PlanNavJoins(ordered, output);

  JoinOutputs outputs;  // nothing of them stays on disk unless committed
  outputs.Add(output, "The output " + output);
  for (const NavJoinPlan& plan : plans) outputs.Add(plan.output, "The navigation output " + plan.output);
  detail = outputs.Create();
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);
  int status = WriteObservations(outputs, joined, progress);
  if (status != JOIN_DONE) return status;
  for (size_t k = 0; k < plans.size(); ++k) {
    status = WriteNavigation(outputs, kObsOutput + 1 + k, plans[k], progress);
    if (status != JOIN_DONE) return status;
  }
  // The last moment a cancel request stops the join: past it the outputs
  // are put in place as a whole.
  if (progress.IsCancelled()) return Cancelled();
  detail = outputs.Commit();
  if (!detail.empty()) return Fail(JOIN_IO_ERROR, detail);
  if (!outputs.Leftover().empty()) m_job.AddNotice(outputs.Leftover());

  JoinJob::Summary summary;
  summary.nFiles = static_cast<int>(m_inputs.size());
  summary.strFirstObs = FormatCalendarTime(m_inputs.front().m_firstObs);
  summary.strLastObs = FormatCalendarTime(m_inputs.back().m_lastObs);
  summary.outputs = {output};
  for (const NavJoinPlan& plan : plans) summary.outputs.push_back(plan.output);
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
