#include "bfile/bfile_join.h"

#include <memory>
#include <string>
#include <vector>

#include "bfile/bfile_reader.h"
#include "bfile/efile.h"
#include "bfile/join_checks.h"
#include "gps/gps_path.h"
#include "job/join_job.h"
#include "job/join_outputs.h"
#include "job/join_progress.h"
#include "job/join_messages.h"

namespace {

std::string NameOf(const std::string& path) { return path.substr(FileNameOffset(path)); }

// One input: its reader and, when it could not be read in the first pass,
// why (the default times it then keeps usually fail the gap test).
struct Input {
  std::unique_ptr<GPSBFil5> file;
  std::string name;
  std::string problem;
};

// One run of the worker. Every method that fails sets the job's detail and
// returns the status to end with; the caller sets it once everything here
// is gone.
class BFileJoin {
 public:
  explicit BFileJoin(JoinJob& job) : m_job(job) {}
  int Run();

 private:
  int Refuse(int status, const std::string& detail);
  int CheckOutputs(const std::vector<std::string>& paths);
  void Load(const std::vector<std::string>& paths);
  int Test();
  int Measure();
  int CopyInput(Input& input, GPSFile& outB, GPSFile& outE, JoinProgress& progress);
  int WriteFailed(size_t output, const GPSFile& file);
  // The outputs, in the order they are added to m_outputs.
  enum { kBOutput, kEOutput };
  std::string UnreadableInputs() const;

  JoinJob& m_job;
  std::string m_strOutE;
  std::vector<Input> m_inputs;  // in order of their start times
  int64_t m_nTotal = 0;         // bytes of all input B-files
  JoinOutputs m_outputs;        // nothing of them stays on disk unless committed
};

int BFileJoin::Refuse(int status, const std::string& detail) {
  m_job.SetDetail(detail);
  return status;
}

int BFileJoin::WriteFailed(size_t output, const GPSFile& file) {
  return Refuse(JOIN_IO_ERROR, m_outputs.CannotWrite(output, file.GetWriteError()) + ".");
}

int BFileJoin::Run() {
  if (m_job.m_pFiles == nullptr || m_job.m_pFiles->empty())
    return Refuse(JOIN_IO_ERROR, "There are no input files to join.");
  if (m_job.m_strOutput.empty()) return Refuse(JOIN_IO_ERROR, "No output file was given.");
  const std::vector<std::string> paths = *m_job.m_pFiles;
  m_strOutE = OutputEFilePath(m_job.m_strOutput);

  if (int status = CheckOutputs(paths)) return status;
  // An input that is there but cannot be read (held by another program, no
  // permission) stops the join with the system's reason.
  std::vector<std::string> toRead = paths;
  for (const std::string& path : paths) toRead.push_back(InputEFilePath(path));
  const std::string unreadable = UnreadableInputDetail(toRead);
  if (!unreadable.empty()) return Refuse(JOIN_IO_ERROR, unreadable);
  Load(paths);
  if (int status = Test()) return status;
  if (int status = Measure()) return status;

  m_outputs.Add(m_job.m_strOutput, "The output " + NameOf(m_job.m_strOutput));
  m_outputs.Add(m_strOutE, "The output E-file " + NameOf(m_strOutE));
  std::string detail = m_outputs.Create();
  if (!detail.empty()) return Refuse(JOIN_IO_ERROR, detail + ".");
  // Both streams are closed (by Close or their destructors) before the
  // outputs are committed or discarded.
  GPSFile outB(GPSString(m_job.m_strOutput.c_str()), GPSString("w+b"));
  GPSEFile outE(m_strOutE);
  if (!outB.Adopt(m_outputs.OpenStream(kBOutput, "w+b", &detail))) return Refuse(JOIN_IO_ERROR, detail + ".");
  if (!outE.SetMode(GPSString("w+b")) || !outE.Adopt(m_outputs.OpenStream(kEOutput, "w+b", &detail)))
    return Refuse(JOIN_IO_ERROR, detail + ".");
  const GPSBHeader header = m_inputs.front().file->Header();
  if (!header.WriteHeader(outB)) return WriteFailed(kBOutput, outB);

  JoinProgress progress(m_job, static_cast<uint64_t>(m_nTotal));
  for (Input& input : m_inputs) {
    if (progress.IsCancelled()) return Refuse(JOIN_IO_ERROR, std::string(kJoinCancelledDetail) + ".");
    if (int status = CopyInput(input, outB, outE, progress)) return status;
  }

  const bool bDone = outB.Flush() && outB.Close();
  const bool eDone = outE.Flush() && outE.Close();
  if (!bDone) return WriteFailed(kBOutput, outB);
  if (!eDone) return WriteFailed(kEOutput, outE);
  // The last moment a cancel request stops the join: past it the outputs
  // are put in place as a whole.
  if (progress.IsCancelled()) return Refuse(JOIN_IO_ERROR, std::string(kJoinCancelledDetail) + ".");
  detail = m_outputs.Commit();
  if (!detail.empty()) return Refuse(JOIN_IO_ERROR, detail + ".");
  if (!m_outputs.Leftover().empty()) m_job.AddNotice(m_outputs.Leftover());

  JoinJob::Summary summary;
  summary.nFiles = static_cast<int>(m_inputs.size());
  summary.strFirstObs = FormatCalendarTime(m_inputs.front().file->StartTime());
  summary.strLastObs = FormatCalendarTime(m_inputs.back().file->EndTime());
  summary.outputs = {m_job.m_strOutput, m_strOutE};
  m_job.SetSummary(summary);
  return JOIN_DONE;
}

// Nothing the join writes may be a file it reads, a folder, or another file
// that is not a regular file (a device or a FIFO must never be replaced).
int BFileJoin::CheckOutputs(const std::vector<std::string>& paths) {
  const std::string outB = m_job.m_strOutput;
  const struct {
    const std::string& path;
    const char* role;
  } outputs[] = {{outB, "The output"}, {m_strOutE, "The output E-file"}};
  // A folder in an output's place would only be found when the outputs are
  // put in place, after the other one has replaced its target.
  for (const auto& out : outputs) {
    const std::string kind = NotARegularFile(out.path);
    if (!kind.empty()) return Refuse(JOIN_IO_ERROR, std::string(out.role) + " " + NameOf(out.path) + " " + kind + ".");
  }
  for (const std::string& path : paths) {
    const std::string ePath = InputEFilePath(path);
    for (const auto& out : outputs) {
      if (IsSameFile(out.path, path))
        return Refuse(JOIN_IO_ERROR,
                      std::string(out.role) + " " + NameOf(out.path) + " is the input " + NameOf(path) + ".");
      if (IsSameFile(out.path, ePath))
        return Refuse(JOIN_IO_ERROR, std::string(out.role) + " " + NameOf(out.path) + " is the E-file " +
                                         NameOf(ePath) + " of the input " + NameOf(path) + ".");
    }
  }
  return 0;
}

// Reads each input's times and puts it after the last input whose start it
// is later than, so that inputs with equal starts end in reverse list order.
void BFileJoin::Load(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    Input input{std::make_unique<GPSBFil5>(path), NameOf(path), std::string()};
    if (!input.file->OpenAndFindTimes()) input.problem = input.file->GetProblem();
    if (input.file->IsOpen()) static_cast<void>(input.file->Close());  // read only: nothing to lose
    const GPSTime start = input.file->StartTime();
    size_t at = m_inputs.size();
    while (at > 0 && !(start > m_inputs[at - 1].file->StartTime())) --at;
    m_inputs.insert(m_inputs.begin() + static_cast<std::ptrdiff_t>(at), std::move(input));
  }
}

std::string BFileJoin::UnreadableInputs() const {
  std::string text;
  for (const Input& input : m_inputs)
    if (!input.problem.empty()) text += "; " + input.name + ": " + input.problem;
  return text;
}

int BFileJoin::Test() {
  std::vector<BFileFacts> facts;
  for (const Input& input : m_inputs) {
    const GPSBFil5& f = *input.file;
    facts.push_back(BFileFacts{input.name, f.StartTime(), f.EndTime(), f.ReceiverTypeName(), f.Capability(),
                               f.NavVersion(), f.ChanVersion()});
  }
  for (size_t j = 0; j + 1 < facts.size(); ++j) {
    std::string detail;
    if (int status = CheckNeighbours(facts[j], facts[j + 1], m_job.m_nMaxGap, &detail))
      return Refuse(status, detail + UnreadableInputs());
  }
  return 0;
}

int BFileJoin::Measure() {
  for (Input& input : m_inputs) {
    GPSBFil5& f = *input.file;
    if (!f.OpenForRead()) return Refuse(JOIN_IO_ERROR, input.name + ": " + f.GetProblem());
    m_nTotal += f.GetOpenSize();
    static_cast<void>(f.Close());  // read only: nothing to lose
  }
  return 0;
}

int BFileJoin::CopyInput(Input& input, GPSFile& outB, GPSFile& outE, JoinProgress& progress) {
  GPSBFil5& f = *input.file;
  if (!f.OpenForRead()) return Refuse(JOIN_IO_ERROR, input.name + ": " + f.GetProblem());
  if (!f.SeekFirstEpoch()) return Refuse(JOIN_IO_ERROR, input.name + ": cannot be positioned at its first epoch");
  const GPSBLayout layout = f.Layout();
  while (f.ReadNextEpoch()) {
    if (!f.Epoch().WriteEpoch(outB, layout)) return WriteFailed(kBOutput, outB);
    if (!progress.Report(static_cast<uint64_t>(f.GetPosition())))
      return Refuse(JOIN_IO_ERROR, std::string(kJoinCancelledDetail) + ".");
  }
  const std::string at = " at byte " + std::to_string(f.GetEpochOffset());
  switch (f.GetEpochStop()) {
    case EPOCH_STOP_NONE:
    case EPOCH_STOP_END:
      break;
    case EPOCH_STOP_PARTIAL:
      m_job.AddNotice(input.name + ": partial last epoch" + at + " dropped (" +
                      std::to_string(f.GetOpenSize() - f.GetEpochOffset()) + " bytes)");
      break;
    case EPOCH_STOP_IMPOSSIBLE:
      return Refuse(JOIN_IO_ERROR, input.name + ": the epoch" + at +
                                       " cannot be read (satellite count outside 0 to 12)");
    case EPOCH_STOP_READ_ERROR:
      return Refuse(JOIN_IO_ERROR, input.name + ": read error" + at);
  }
  progress.FinishFile(static_cast<uint64_t>(f.GetPosition()));
  static_cast<void>(f.Close());

  const std::string ePath = f.EFilePath();
  GPSEFile eFile(ePath);
  if (!eFile.Open()) return Refuse(JOIN_IO_ERROR, input.name + ": E-file " + NameOf(ePath) + " cannot be opened");
  const int64_t eSize = eFile.GetSize();
  if (!CopyRecords(eFile, outE)) return WriteFailed(kEOutput, outE);
  if (eSize % ERECORD_SIZE != 0)
    m_job.AddNotice(NameOf(ePath) + ": partial last record dropped (" + std::to_string(eSize % ERECORD_SIZE) +
                    " bytes)");
  return 0;
}

}  // namespace

unsigned JoinBFiles(void* job) {
  auto* joinJob = static_cast<JoinJob*>(job);
  int status;
  {
    BFileJoin join(*joinJob);
    status = join.Run();
  }  // every file closed, every temporary output removed
  joinJob->SetStatus(status);
  return status == JOIN_DONE ? 1u : 0u;
}
