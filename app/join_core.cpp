/*
 * Answers the dialog's questions about inputs and outputs by calling the join's own readers and
 * planner. ReadInputTimes picks a reader by file type, and both readers fill the same InputTimes,
 * either through SetTimes or with a problem text. ExistingJoinOutputs narrows the list of
 * JoinOutputPaths to the files now on disk.
 */
#include "app/join_core.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "job/join_formats.h"
#include "bfile/bfile_reader.h"
#include "io/file_env.h"
#include "gps/gps_time.h"
#include "rinex/rinex_obs_file.h"

namespace {

std::string Trimmed(const std::string& text, const char* blanks) {
  const size_t begin = text.find_first_not_of(blanks);
  // Text made only of blanks ends here, because substr would throw for a start of npos.
  if (begin == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

void SetTimes(const GPSTime& first, const GPSTime& last, InputTimes& times) {
  // known is set nowhere else, so a reader that returns early leaves it false beside its problem
  // text.
  times.known = true;
  times.first = first.GetTotalSeconds();
  times.last = last.GetTotalSeconds();
  times.firstText = FormatCalendarTime(first);
  times.lastText = FormatCalendarTime(last);
}

InputTimes ReadRinexTimes(const std::string& path) {
  InputTimes times;
  GPSRinexObsFile file(path);
  const std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader();
  if (header == nullptr) {
    times.problem = file.GetRejectReason();
    return times;
  }
  SetTimes(file.GetFirstObs(), file.GetLastObs(), times);
  times.station = Trimmed(header->m_strMarkerName, " ");
  return times;
}

InputTimes ReadBFileTimes(const std::string& path) {
  InputTimes times;
  GPSBFil5 file(path);
  const bool found = file.OpenAndFindTimes();
  // The file is closed before the outcome is looked at, so success and failure both pass here. The
  // test skips a file that was never opened.
  if (file.IsOpen()) static_cast<void>(file.Close());  // read only: nothing to lose
  if (!found) {
    // The fallback makes sure that a failed B-file carries a reason, even if the reader gave none.
    times.problem = file.GetProblem().empty() ? "cannot be read as a B-file" : file.GetProblem();
    return times;
  }
  SetTimes(file.StartTime(), file.EndTime(), times);
  // The site field is NUL- or "_"-padded to four bytes.
  times.station = Trimmed(std::string(file.Epoch().header.Site().GetName().GetText()), " _");
  return times;
}

}  // namespace

InputTimes ReadInputTimes(const std::string& path, bool rinex) {
  return rinex ? ReadRinexTimes(path) : ReadBFileTimes(path);
}

std::vector<std::string> JoinOutputPaths(const std::vector<std::string>& inputs, const std::string& output,
                                         bool rinex) {
  // Only the kind, inputs and output are filled in; the planner's order of writes is kept.
  JoinRequest request;
  request.kind = rinex ? FileKind::kRinex : FileKind::kBFile;
  request.inputs = inputs;
  request.output = output;
  std::vector<std::string> paths;
  for (const PlannedFile& file : PlanJoin(request).writes) paths.push_back(file.path);
  return paths;
}

std::vector<std::string> ExistingJoinOutputs(const std::vector<std::string>& inputs, const std::string& output,
                                             bool rinex) {
  std::vector<std::string> existing;
  for (const std::string& path : JoinOutputPaths(inputs, output, rinex)) {
    // With an error code the check does not throw. A path that is missing, cannot be examined or
    // is a folder simply counts as not existing.
    std::error_code error;
    if (std::filesystem::is_regular_file(FsPath(path), error)) existing.push_back(path);
  }
  return existing;
}
