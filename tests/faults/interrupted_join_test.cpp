// Joins stopped part-way: killed outright (SIGKILL), or asked to stop by
// SIGINT, SIGTERM or SIGHUP, both in a child that runs the join through
// JoinJob and in splicer-cli itself. The signal comes at a named point of
// the join (JoinPoint), raised by the join's own thread or sent while
// splicer-cli holds itself stopped there, so every case is the same case in
// every run. What each point promises:
//  - a cancel while writing: the join stops and the output folder is
//    exactly as before (hidden files included, older outputs unchanged);
//  - a cancel seen only after the last cancel point (while committing, or
//    after): the join finishes, the new outputs all in place, nothing else;
//  - a SIGKILL while writing: nothing is left where the outputs are staged
//    unnamed; named staged files are left, and the next join to the same
//    output removes them;
//  - a SIGKILL while committing: each output path holds its older or its
//    new file, staged files may be left, and the next join to the same
//    output removes them and puts its outputs in place;
// and the inputs are never changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bfile/bfile_join.h"
#include "faults/folder_state.h"
#include "faults/join_runner.h"
#include "job/join_job.h"
#include "join/observer.h"
#include "join/status.h"
#include "rinex/rinex_join.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

namespace fs = std::filesystem;
using faults::FolderState;
using faults::JoinOutcome;
using faults::JoinRequest;
using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

const char* const kOlder[] = {"older output", "older companion"};

// The two outputs' names of a format: the data file and its companion.
Lines OutputNames(bool rinex) { return rinex ? Lines{"joined.NUO", "joined.NUN"} : Lines{"BOUT.NEW", "EOUT.NEW"}; }

const char* FormatName(bool rinex) { return rinex ? "RINEX" : "B-files"; }

// A file's contents without the line that carries the time of the join.
std::string Comparable(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    if (bytes.compare(at, end - at, "PGM / RUN BY / DATE") != 0 &&
        bytes.substr(at, end - at).find("PGM / RUN BY / DATE") == std::string::npos)
      out.append(bytes, at, end - at);
    at = end;
  }
  return out;
}

// Small inputs of both formats, written once for all tests, with the
// outputs of their complete join.
struct InputSet {
  Lines inputs;  // what the join is given
  Lines all;     // every file the join reads
  Lines joined;  // the outputs of a complete join (Comparable)
};

class Inputs {
 public:
  static const Inputs& Get() {
    static const Inputs* inputs = new Inputs;  // kept to the end: tests share it
    return *inputs;
  }
  const InputSet& Of(bool rinex) const { return rinex ? m_rinex : m_bfiles; }

 private:
  Inputs() : m_dir(new TempDir) {
    const std::string folder = m_dir->Path();
    bfile_gen::SetOptions o;
    o.folder = folder;
    o.files = 3;
    o.epochsPerFile = 40;
    o.maxSats = 8;
    std::vector<bfile_gen::GenFile> set;
    std::string error;
    EXPECT_TRUE(bfile_gen::WriteSet(o, &set, &error)) << error;
    for (const auto& f : set) {
      m_bfiles.inputs.push_back(f.bPath);
      m_bfiles.all.push_back(f.bPath);
      m_bfiles.all.push_back(f.ePath);
    }
    RinexGenOptions r;
    r.epochs = 40;
    r.satellites = 8;
    for (int i = 0; i < 2; ++i) {
      if (i > 0) r = FollowingFile(r, r.interval);
      const std::string obs = folder + "/site" + std::to_string(i) + ".05o";
      const std::string nav = folder + "/site" + std::to_string(i) + ".05n";
      EXPECT_TRUE(WriteRinexObs(obs, r));
      EXPECT_TRUE(WriteRinexNav(nav, r));
      m_rinex.inputs.push_back(obs);
      m_rinex.all.push_back(obs);
      m_rinex.all.push_back(nav);
    }
    for (bool rinex : {false, true}) {
      InputSet& s = rinex ? m_rinex : m_bfiles;
      const TempDir out;
      JoinRequest request;
      request.rinex = rinex;
      request.inputs = s.inputs;
      request.output = out.File(OutputNames(rinex)[0]);
      const JoinOutcome joined = faults::RunJoin(request);
      EXPECT_EQ(joined.status, JOIN_DONE) << FormatName(rinex) << ": " << joined.detail;
      for (const std::string& name : OutputNames(rinex)) s.joined.push_back(Comparable(ReadFile(out.File(name))));
    }
  }
  std::unique_ptr<TempDir> m_dir;
  InputSet m_bfiles;
  InputSet m_rinex;
};

// An output folder apart from the inputs, holding an older output pair and
// a hidden file of the user's.
struct OutputFolder {
  TempDir dir;
  bool rinex;
  explicit OutputFolder(bool isRinex) : rinex(isRinex) {
    for (size_t i = 0; i < 2; ++i) WriteFile(dir.File(OutputNames(rinex)[i]), kOlder[i]);
    WriteFile(dir.File(".hidden"), "the user's");
  }
  std::string Output() const { return dir.File(OutputNames(rinex)[0]); }
};

// What an output folder may hold after a join.
enum class Expect {
  kAsBefore,         // exactly as before
  kNew,              // the new outputs and the user's file, nothing else
  kOlderOrNew,       // each output older or new, maybe staged files of the join
  kBeforeAndStaged,  // as before, maybe staged files of the join
};

bool IsStagedName(const std::string& name, bool rinex) {
  for (const std::string& output : OutputNames(rinex)) {
    for (const char* tag : {".part-", ".keep-"}) {
      const std::string head = "." + output + tag;
      if (name.compare(0, head.size(), head) == 0) return true;
    }
  }
  return false;
}

// Empty when the folder holds what expect says; else what it holds instead.
std::string CheckFolder(const OutputFolder& out, Expect expect, const FolderState& before) {
  const FolderState now(out.dir.Path());
  if (expect == Expect::kAsBefore)
    return now.ChangesSince(before).empty() ? std::string() : now.DescribeChangesSince(before);
  const InputSet& set = Inputs::Get().Of(out.rinex);
  std::string wrong;
  const Lines names = OutputNames(out.rinex);
  for (const auto& entry : now.Entries()) {
    const std::string& name = entry.first;
    if (name == ".hidden") {
      if (entry.second != "the user's") wrong += " changed .hidden;";
    } else if (name == names[0] || name == names[1]) {
      const size_t i = name == names[0] ? 0 : 1;
      const bool older = entry.second == kOlder[i];
      const bool fresh = Comparable(entry.second) == set.joined[i];
      const bool allowed = expect == Expect::kNew ? fresh : expect == Expect::kOlderOrNew ? older || fresh : older;
      if (!allowed) wrong += " " + name + " holds " + std::to_string(entry.second.size()) + " unexpected bytes;";
    } else if (expect == Expect::kNew || !IsStagedName(name, out.rinex)) {
      wrong += " added " + name + ";";
    }
  }
  for (const std::string& name : {names[0], names[1], std::string(".hidden")})
    if (now.Entries().count(name) == 0) wrong += " removed " + name + ";";
  return wrong;
}

bool IsWriting(JoinPoint point) { return point == JoinPoint::kWritingFirst || point == JoinPoint::kWritingHalf; }

const struct NamedPoint {
  const char* name;
  JoinPoint point;
} kPoints[] = {{"writing-first", JoinPoint::kWritingFirst},
               {"writing-half", JoinPoint::kWritingHalf},
               {"committing-first", JoinPoint::kCommittingFirst},
               {"committing-between", JoinPoint::kCommittingBetween},
               {"done", JoinPoint::kDone}};

// A join in a child with nothing raised, to clear up after a killed one.
JoinOutcome JoinAgain(const InputSet& set, const OutputFolder& out) {
  JoinRequest request;
  request.rinex = out.rinex;
  request.inputs = set.inputs;
  request.output = out.Output();
  return faults::RunJoinInChild(request);
}

TEST(InterruptedJoin, SignalAtEachPointOfAJoinInAChild) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
      for (const NamedPoint& at : kPoints) {
        for (bool unnamed : {true, false}) {
          const std::string what = std::string(FormatName(rinex)) + ", signal " + std::to_string(signal) + " at " +
                                   at.name + (unnamed ? ", unnamed" : ", named");
          OutputFolder out(rinex);
          const FolderState before(out.dir.Path());
          const InputGuard guard(set.all);
          JoinRequest request;
          request.rinex = rinex;
          request.inputs = set.inputs;
          request.output = out.Output();
          request.unnamedStaging = unnamed;
          request.cancelOnSignals = true;
          request.raiseSignal = signal;
          request.raiseAt = at.point;
          const JoinOutcome joined = faults::RunJoinInChild(request);
          ASSERT_TRUE(joined.raised) << what << ": " << joined.Describe() << " " << joined.detail;
          Expect expect;
          if (signal != SIGKILL) {
            // A cancel stops a join that writes; past the last cancel point
            // the join finishes.
            if (IsWriting(at.point)) {
              EXPECT_EQ(joined.status, JOIN_IO_ERROR) << what << ": " << joined.Describe();
              EXPECT_NE(joined.detail.find("cancelled"), std::string::npos) << what << ": " << joined.detail;
            } else {
              EXPECT_EQ(joined.status, JOIN_DONE) << what << ": " << joined.Describe() << " " << joined.detail;
            }
            expect = IsWriting(at.point) ? Expect::kAsBefore : Expect::kNew;
          } else {
            EXPECT_EQ(joined.signal, SIGKILL) << what << ": " << joined.Describe();
            if (IsWriting(at.point))
              expect = unnamed ? Expect::kAsBefore : Expect::kBeforeAndStaged;
            else
              expect = at.point == JoinPoint::kDone ? Expect::kNew : Expect::kOlderOrNew;
          }
          EXPECT_EQ(CheckFolder(out, expect, before), "") << what;
          guard.ExpectUnchanged();
          if (signal == SIGKILL) {
            // The next join to the same output leaves nothing of the killed one.
            const JoinOutcome again = JoinAgain(set, out);
            EXPECT_EQ(again.status, JOIN_DONE) << what << ", joined again: " << again.Describe() << " "
                                               << again.detail;
            EXPECT_EQ(CheckFolder(out, Expect::kNew, before), "") << what << ", joined again";
          }
        }
      }
    }
  }
}

TEST(InterruptedJoin, JoinCancelledBeforeItStartsWritesNothing) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    OutputFolder out(rinex);
    const FolderState before(out.dir.Path());
    JoinJob job(JoinBFiles, JoinRinexFiles);
    job.m_bRinex = rinex ? 1 : 0;
    job.m_pFiles = &set.inputs;
    job.m_strOutput = out.Output();
    job.RequestCancel();
    job.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(job.Start(true), JOIN_IO_ERROR) << FormatName(rinex);
    EXPECT_NE(job.GetDetail().find("cancelled"), std::string::npos) << FormatName(rinex) << ": " << job.GetDetail();
    EXPECT_TRUE(job.IsCancelRequested());  // until cleared
    EXPECT_EQ(CheckFolder(out, Expect::kAsBefore, before), "") << FormatName(rinex);

    job.ClearCancel();  // the same job joins again in full
    job.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(job.Start(true), JOIN_DONE) << FormatName(rinex) << ": " << job.GetDetail();
    EXPECT_EQ(CheckFolder(out, Expect::kNew, before), "") << FormatName(rinex);
  }
}

// splicer-cli run as a child with its errors in a file. With a point, the
// child stops itself there (SPLICER_TEST_STOP_AT); the signals are sent while
// it is stopped, then it goes on.
struct CliRun {
  bool stopped = false;  // it stopped at the point
  int exitStatus = -1;   // -1: ended by a signal
  int signal = 0;        // the signal that ended it
  std::string err;
  std::string out;
};

// options: more options before the inputs.
CliRun RunCli(const Lines& inputs, const std::string& output, const char* stopAt, const std::vector<int>& signals,
              const std::vector<std::string>& options = {}) {
  CliRun run;
  TempDir logs;
  const std::string errPath = logs.File("cli.err"), outPath = logs.File("cli.out");
  std::vector<std::string> args = {SPLICER_CLI_PATH, "--force", "-q", "-o", output};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), inputs.begin(), inputs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nul = open("/dev/null", O_RDWR);
    if (err < 0 || out < 0 || nul < 0) _exit(120);
    dup2(nul, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (stopAt != nullptr) setenv("SPLICER_TEST_STOP_AT", stopAt, 1);
    alarm(120);  // a join that never ends is reported, not waited for
    execv(argv[0], argv.data());
    _exit(121);
  }
  int status = 0;
  while (waitpid(pid, &status, stopAt != nullptr ? WUNTRACED : 0) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) {
    run.stopped = true;
    for (int signal : signals) kill(pid, signal);
    kill(pid, SIGCONT);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.err = ReadFile(errPath);
  run.out = ReadFile(outPath);
  return run;
}

TEST(InterruptedJoin, CommandLineCancelsWhileWritingAndFinishesOnceCommitting) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const NamedPoint& at : kPoints) {
        const std::string what =
            std::string(FormatName(rinex)) + ", signal " + std::to_string(signal) + " at " + at.name;
        OutputFolder out(rinex);
        const FolderState before(out.dir.Path());
        const InputGuard guard(set.all);
        const CliRun run = RunCli(set.inputs, out.Output(), at.name, {signal});
        ASSERT_TRUE(run.stopped) << what << ": " << run.exitStatus << " " << run.err;
        if (IsWriting(at.point)) {
          EXPECT_EQ(run.exitStatus, 128 + signal) << what << ": " << run.err;
          EXPECT_EQ(run.err, "Join cancelled\n") << what;
          EXPECT_EQ(CheckFolder(out, Expect::kAsBefore, before), "") << what;
        } else {
          EXPECT_EQ(run.exitStatus, 0) << what << ": " << run.err;
          EXPECT_EQ(run.err, "") << what;
          EXPECT_EQ(CheckFolder(out, Expect::kNew, before), "") << what;
        }
        guard.ExpectUnchanged();
      }
    }
  }
}

TEST(InterruptedJoin, CommandLineSignalsInARowStillLeaveNothing) {
  // More signals while the first is handled and the join cleans up: the
  // first one's status, nothing left.
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    OutputFolder out(rinex);
    const FolderState before(out.dir.Path());
    const CliRun run = RunCli(set.inputs, out.Output(), "writing-first", {SIGINT, SIGTERM, SIGINT, SIGTERM});
    ASSERT_TRUE(run.stopped) << FormatName(rinex) << ": " << run.err;
    EXPECT_EQ(run.exitStatus, 130) << FormatName(rinex) << ": " << run.err;
    EXPECT_EQ(run.err, "Join cancelled\n") << FormatName(rinex);
    EXPECT_EQ(CheckFolder(out, Expect::kAsBefore, before), "") << FormatName(rinex);
  }
}

TEST(InterruptedJoin, CommandLineCancelledWithJsonSaysSoOnStandardOutput) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    OutputFolder out(rinex);
    const FolderState before(out.dir.Path());
    const CliRun run = RunCli(set.inputs, out.Output(), "writing-half", {SIGTERM}, {"--json", "--strict"});
    ASSERT_TRUE(run.stopped) << FormatName(rinex) << ": " << run.err;
    EXPECT_EQ(run.exitStatus, 143) << FormatName(rinex) << ": " << run.err;
    EXPECT_EQ(run.err, "Join cancelled\n") << FormatName(rinex);
    const std::string start = "{\n  \"status\": \"cancelled\",\n  \"exit\": 143,\n  \"message\": \"Join cancelled\",\n";
    EXPECT_EQ(run.out.compare(0, start.size(), start), 0) << FormatName(rinex) << ": " << run.out;
    EXPECT_NE(run.out.find("\"outputs\": [],"), std::string::npos) << run.out;
    EXPECT_EQ(CheckFolder(out, Expect::kAsBefore, before), "") << FormatName(rinex);
  }
}

TEST(InterruptedJoin, CommandLineKilledWhileCommittingIsClearedByTheNextJoin) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    for (const char* point : {"committing-first", "committing-between"}) {
      const std::string what = std::string(FormatName(rinex)) + ", killed at " + point;
      OutputFolder out(rinex);
      const FolderState before(out.dir.Path());
      const CliRun killed = RunCli(set.inputs, out.Output(), point, {SIGKILL});
      ASSERT_TRUE(killed.stopped) << what << ": " << killed.err;
      EXPECT_EQ(killed.signal, SIGKILL) << what;
      EXPECT_EQ(CheckFolder(out, Expect::kOlderOrNew, before), "") << what;
      const CliRun again = RunCli(set.inputs, out.Output(), nullptr, {});
      EXPECT_EQ(again.exitStatus, 0) << what << ": " << again.err;
      EXPECT_EQ(CheckFolder(out, Expect::kNew, before), "") << what << ", joined again";
    }
  }
}

}  // namespace
