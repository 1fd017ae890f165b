#include "bfile/bfile_join.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "bfile/bfile_reader.h"
#include "bfile/bfile_setup.h"
#include "bfile/efile.h"
#include "io/path.h"
#include "io/progress.h"
#include "join/outputs.h"

namespace {

// The outputs, in the order Prepare gives them.
enum : size_t { kBOutput, kEOutput };

Status WriteFailed(const JoinOutputs& outputs, size_t output, const GPSFile& file) {
  return Status::IoError(outputs.CannotWrite(output, file.GetWriteError()));
}

constexpr double kSecondsPerWeek = 604800.0;
constexpr int kMostEpochNotices = 20;  // per input; the rest are summed up

std::string SecondsText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// What is wrong with the time of an epoch that follows one at previous
// (seconds of the week; none for the first epoch copied), or "". The time
// of week falls back only where a new week begins: a fall of more than half
// a week; a smaller one, or a time that stands still, is a damaged epoch.
std::string WrongEpochTime(double t, bool havePrevious, double previous) {
  if (!(t >= 0.0 && t < kSecondsPerWeek)) return "at " + SecondsText(t) + " s into the week is not in a week";
  if (havePrevious && t <= previous && previous - t < kSecondsPerWeek / 2)
    return "at " + SecondsText(t) + " s into the week is not later than the one before (" + SecondsText(previous) +
           " s)";
  return std::string();
}

}  // namespace

// One input: its reader and, when its times could not be found, why.
struct BFileJoinFormat::Input {
  std::unique_ptr<GPSBFil5> file;
  std::string name;
  std::string problem;
  int skipEpochs = 0;  // its first epochs not copied
};

BFileJoinFormat::BFileJoinFormat() = default;
BFileJoinFormat::~BFileJoinFormat() = default;

void BFileJoinFormat::PlanFiles(const JoinRequest& request, JoinPlan* plan) const {
  for (const std::string& input : request.inputs) plan->reads.push_back({input, FileRole::kInput, std::string()});
  for (const std::string& input : request.inputs)
    plan->reads.push_back({InputEFilePath(input), FileRole::kEFileOfInput, input});
  plan->writes.push_back({request.output, FileRole::kObservationOutput, std::string()});
  plan->writes.push_back({OutputEFilePath(request.output), FileRole::kEFileOutput, std::string()});
}

Status BFileJoinFormat::ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices*) {
  m_output = request.output;
  for (const std::string& path : request.inputs) {
    Input input{std::make_unique<GPSBFil5>(path), FileNameOf(path), std::string(), 0};
    if (!input.file->OpenAndFindTimes()) input.problem = input.file->GetProblem();
    if (input.file->IsOpen()) static_cast<void>(input.file->Close());  // read only: nothing to lose
    spans->push_back(InputSpan{path, input.file->StartTime(), input.file->EndTime(), "B-file", "GPS"});
    m_inputs.push_back(std::move(input));
  }
  return Status::Ok();
}

Status BFileJoinFormat::CheckSetup(size_t earlier, size_t later) const {
  const auto facts = [](const Input& input) {
    const GPSBFil5& f = *input.file;
    return BFileFacts{input.name, f.ReceiverTypeName(), f.Capability(), f.NavVersion(), f.ChanVersion()};
  };
  return CheckBFileSetup(facts(m_inputs[earlier]), facts(m_inputs[later]));
}

BoundaryRecords BFileJoinFormat::BoundaryEpochBytes(Input& input, bool last, std::vector<unsigned char>& bytes) {
  GPSBFil5& f = *input.file;
  // An input whose times were not found has no epoch at the time it stands at.
  if (!input.problem.empty() || !f.OpenForRead()) return BoundaryRecords::kUnreadable;
  const bool read = f.ReadEpochBytes(last, bytes);
  static_cast<void>(f.Close());  // read only: nothing to lose
  if (!read) return BoundaryRecords::kUnreadable;
  const GPSTime& expected = last ? f.EndTime() : f.StartTime();
  const bool atTime = std::fabs(f.Epoch().header.timeOfWeek - expected.GetSecondsOfWeek()) < GPS_TIME_TOLERANCE;
  return atTime ? BoundaryRecords::kSame : BoundaryRecords::kUnclear;
}

BoundaryRecords BFileJoinFormat::CompareBoundaryEpochs(size_t earlier, size_t later) {
  std::vector<unsigned char> lastOfEarlier;
  std::vector<unsigned char> firstOfLater;
  BoundaryRecords read = BoundaryEpochBytes(m_inputs[earlier], true, lastOfEarlier);
  if (read == BoundaryRecords::kSame) read = BoundaryEpochBytes(m_inputs[later], false, firstOfLater);
  if (read != BoundaryRecords::kSame) return read;
  return lastOfEarlier == firstOfLater ? BoundaryRecords::kSame : BoundaryRecords::kDifferent;
}

void BFileJoinFormat::SkipFirstEpoch(size_t index) { m_inputs[index].skipEpochs = 1; }

BoundaryRecords BFileJoinFormat::LeaveOutEpochsThrough(size_t index, const GPSTime& through,
                                                       RepeatedEpochs* repeated) {
  Input& input = m_inputs[index];
  GPSBFil5& f = *input.file;
  if (!input.problem.empty() || !f.OpenForRead()) return BoundaryRecords::kUnreadable;
  if (!f.SeekFirstEpoch()) {
    static_cast<void>(f.Close());
    return BoundaryRecords::kUnreadable;
  }
  // The epochs give their time in the week: the week is the first epoch's,
  // or the next once the time of week falls back.
  const GPSTime start = f.StartTime();
  int week = start.GetWeek();
  double previous = start.GetSecondsOfWeek();
  RepeatedEpochs found;
  bool later = false;
  while (!later && f.ReadNextEpoch()) {
    const double t = f.Epoch().header.timeOfWeek;
    if (t + GPS_TIME_TOLERANCE < previous) ++week;
    previous = t;
    GPSTime at;
    if (!at.SetWeekSeconds(t, week)) break;
    later = (at - through).GetTotalSeconds() > GPS_TIME_TOLERANCE;
    if (later) {
      found.next = at;
    } else {
      if (found.count++ == 0) found.first = at;
      found.last = at;
    }
  }
  const EpochStop stop = f.GetEpochStop();
  static_cast<void>(f.Close());  // read only: nothing to lose
  if (!later) return stop == EPOCH_STOP_READ_ERROR ? BoundaryRecords::kUnreadable : BoundaryRecords::kUnclear;
  input.skipEpochs = found.count;
  *repeated = found;
  return BoundaryRecords::kSame;
}

std::string BFileJoinFormat::RefusalNote() const {
  std::string text;
  for (const Input& input : m_inputs)
    if (!input.problem.empty()) text += "; " + input.name + ": " + input.problem;
  return text;
}

std::vector<PlannedFile> BFileJoinFormat::Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                                  Notices*) {
  m_order = order;
  return {{request.output, FileRole::kObservationOutput, std::string()},
          {OutputEFilePath(request.output), FileRole::kEFileOutput, std::string()}};
}

Status BFileJoinFormat::Write(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) {
  for (size_t index : m_order) {
    GPSBFil5& f = *m_inputs[index].file;
    if (!f.OpenForRead()) return Status::IoError(m_inputs[index].name + ": " + f.GetProblem());
    static_cast<void>(f.Close());  // read only: nothing to lose
  }
  std::string detail;
  // Both streams are closed (by Close or their destructors) before the
  // outputs are committed or discarded.
  GPSFile outB(GPSString(m_output.c_str()), GPSString("w+b"));
  GPSEFile outE(OutputEFilePath(m_output));
  if (!outB.Adopt(outputs.OpenStream(kBOutput, "w+b", &detail))) return Status::IoError(detail);
  if (!outE.SetMode(GPSString("w+b")) || !outE.Adopt(outputs.OpenStream(kEOutput, "w+b", &detail)))
    return Status::IoError(detail);
  const GPSBHeader header = m_inputs[m_order.front()].file->Header();
  if (!header.WriteHeader(outB)) return WriteFailed(outputs, kBOutput, outB);

  for (size_t index : m_order) {
    if (progress.IsCancelled()) return CancelledStatus();
    const Status status = CopyInput(m_inputs[index], outB, outE, outputs, progress, notices);
    if (!status.ok()) return status;
  }
  const bool bDone = outB.Flush() && outB.Close();
  const bool eDone = outE.Flush() && outE.Close();
  if (!bDone) return WriteFailed(outputs, kBOutput, outB);
  if (!eDone) return WriteFailed(outputs, kEOutput, outE);
  return Status::Ok();
}

Status BFileJoinFormat::CopyInput(Input& input, GPSFile& outB, GPSFile& outE, JoinOutputs& outputs,
                                  JoinProgress& progress, Notices* notices) {
  GPSBFil5& f = *input.file;
  f.SetStreamBuffer(GPSFile::kLargeBuffer);  // read from its first epoch to its end
  if (!f.OpenForRead()) return Status::IoError(input.name + ": " + f.GetProblem());
  if (!f.SeekFirstEpoch()) return Status::IoError(input.name + ": cannot be positioned at its first epoch");
  // Epochs the file before ends with have been written from there.
  bool more = true;
  for (int k = 0; more && k < input.skipEpochs; ++k) more = f.ReadNextStoredEpoch();
  // Every epoch's structure is read; an epoch whose time cannot follow the
  // one before is left out, with a notice, and the copy goes on.
  bool havePrevious = false;
  double previous = 0.0;
  int damaged = 0;
  int64_t moreFrom = 0, moreTo = 0;
  // The epochs are copied as they are stored.
  while (more && f.ReadNextStoredEpoch()) {
    const GPSBStoredEpoch& epoch = f.StoredEpoch();
    const double t = epoch.timeOfWeek;
    const std::string wrong = WrongEpochTime(t, havePrevious, previous);
    if (!wrong.empty()) {
      if (++damaged <= kMostEpochNotices) {
        notices->push_back(LeftOut(input.name + " byte " + std::to_string(f.GetEpochOffset()) + ": the epoch " +
                                   wrong + "; left out"));
      } else {
        if (damaged == kMostEpochNotices + 1) moreFrom = f.GetEpochOffset();
        moreTo = f.GetEpochOffset();
      }
    } else {
      havePrevious = true;
      previous = t;
      if (!outB.Write(epoch.bytes, static_cast<size_t>(epoch.size), 1)) return WriteFailed(outputs, kBOutput, outB);
    }
    if (!progress.Report(static_cast<uint64_t>(f.GetPosition()))) return CancelledStatus();
  }
  if (damaged > kMostEpochNotices) {
    notices->push_back(LeftOut(input.name + ": " + std::to_string(damaged - kMostEpochNotices) +
                               " more damaged epochs from byte " + std::to_string(moreFrom) + " to byte " +
                               std::to_string(moreTo) + " are left out as well"));
  }
  const std::string at = " at byte " + std::to_string(f.GetEpochOffset());
  switch (f.GetEpochStop()) {
    case EPOCH_STOP_NONE:
    case EPOCH_STOP_END:
      break;
    case EPOCH_STOP_PARTIAL:
      notices->push_back(LeftOut(input.name + ": partial last epoch" + at + " dropped (" +
                                 std::to_string(f.GetOpenSize() - f.GetEpochOffset()) + " bytes)"));
      break;
    case EPOCH_STOP_IMPOSSIBLE:
      return Status::IoError(input.name + ": the epoch" + at + " cannot be read (satellite count outside 0 to 12)");
    case EPOCH_STOP_READ_ERROR:
      return Status::IoError(input.name + ": read error" + at);
  }
  progress.FinishFile(static_cast<uint64_t>(f.GetPosition()));
  static_cast<void>(f.Close());

  const std::string ePath = f.EFilePath();
  GPSEFile eFile(ePath);
  if (!eFile.Open()) return Status::IoError(input.name + ": E-file " + FileNameOf(ePath) + " cannot be opened");
  const int64_t eSize = eFile.GetSize();
  if (!CopyRecords(eFile, outE)) return WriteFailed(outputs, kEOutput, outE);
  if (eSize % ERECORD_SIZE != 0)
    notices->push_back(LeftOut(FileNameOf(ePath) + ": partial last record dropped (" +
                               std::to_string(eSize % ERECORD_SIZE) + " bytes)"));
  return Status::Ok();
}
