// Joins stopped from outside part-way: killed outright (SIGKILL), or asked
// to stop by SIGINT, SIGTERM or SIGHUP, both in a child that runs the join
// through JoinJob and in splicer-cli itself. Whenever the signal comes, the
// output folder afterwards holds exactly what it held before (hidden files
// included, older outputs unchanged) and the inputs are unchanged.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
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

// Inputs large enough that a join is still writing well after the signal
// was sent (a few megabytes), written once for all tests.
struct InputSet {
  Lines inputs;       // what the join is given
  Lines all;          // every file the join reads
  long long outputBytes = 0;  // about what a complete join writes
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
    o.epochsPerFile = 8000;
    o.maxSats = 12;
    std::vector<bfile_gen::GenFile> set;
    std::string error;
    EXPECT_TRUE(bfile_gen::WriteSet(o, &set, &error)) << error;
    for (const auto& f : set) {
      m_bfiles.inputs.push_back(f.bPath);
      m_bfiles.all.push_back(f.bPath);
      m_bfiles.all.push_back(f.ePath);
      m_bfiles.outputBytes += f.bytes;
    }
    RinexGenOptions r;
    r.epochs = 4000;
    r.satellites = 12;
    for (int i = 0; i < 2; ++i) {
      if (i > 0) r = FollowingFile(r, r.interval);
      const std::string obs = folder + "/site" + std::to_string(i) + ".05o";
      const std::string nav = folder + "/site" + std::to_string(i) + ".05n";
      EXPECT_TRUE(WriteRinexObs(obs, r));
      EXPECT_TRUE(WriteRinexNav(nav, r));
      m_rinex.inputs.push_back(obs);
      m_rinex.all.push_back(obs);
      m_rinex.all.push_back(nav);
      m_rinex.outputBytes += static_cast<long long>(fs::file_size(obs) + fs::file_size(nav));
    }
  }
  std::unique_ptr<TempDir> m_dir;
  InputSet m_bfiles;
  InputSet m_rinex;
};

// An output folder apart from the inputs, holding an older output pair and
// a hidden file of the user's, as canonical path (as /proc shows it).
struct OutputFolder {
  TempDir dir;
  std::string path = fs::canonical(dir.Path()).string();
  std::string Output(bool rinex) const { return path + (rinex ? "/joined.NUO" : "/BOUT.NEW"); }
  explicit OutputFolder(bool rinex) {
    WriteFile(path + (rinex ? "/joined.NUO" : "/BOUT.NEW"), "older output");
    WriteFile(path + (rinex ? "/joined.NUN" : "/EOUT.NEW"), "older companion");
    WriteFile(path + "/.hidden", "the user's");
  }
};

const char* WorkerName(bool rinex) { return rinex ? "RINEX" : "B-files"; }

struct Point {
  const char* name;
  double fraction;  // of the bytes a complete join writes; 0: the first byte
};
const Point kPoints[] = {{"at the first bytes", 0.0}, {"half-way", 0.5}};

long long BytesAt(const Point& point, long long total) {
  return point.fraction == 0.0 ? 1 : static_cast<long long>(point.fraction * static_cast<double>(total));
}

TEST(InterruptedJoin, KilledOrCancelledJoinLeavesTheOutputFolderAsItWas) {
  struct Case {
    int signal;
    bool unnamed;  // staged outputs unnamed (false: the named fallback)
  };
  // A killed process cannot remove named files: SIGKILL only with unnamed
  // ones.
  const Case cases[] = {{SIGKILL, true}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true},
                        {SIGINT, false}, {SIGTERM, false}};
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    for (const Case& c : cases) {
      for (const Point& point : kPoints) {
        const std::string what = std::string(WorkerName(rinex)) + ", signal " + std::to_string(c.signal) +
                                 (c.unnamed ? ", unnamed" : ", named") + ", " + point.name;
        OutputFolder out(rinex);
        const FolderState before(out.path);
        const InputGuard guard(set.all);
        JoinRequest request;
        request.rinex = rinex;
        request.inputs = set.inputs;
        request.output = out.Output(rinex);
        request.unnamedStaging = c.unnamed;
        request.cancelOnSignals = true;
        request.interruptSignal = c.signal;
        request.interruptFolder = out.path;
        request.interruptAfterBytes = BytesAt(point, set.outputBytes);
        const JoinOutcome joined = faults::RunJoinInChild(request);
        ASSERT_TRUE(joined.interrupted) << what << ": " << joined.interruptProblem;
        if (c.signal == SIGKILL) {
          EXPECT_EQ(joined.signal, SIGKILL) << what << ": " << joined.Describe();
        } else {
          EXPECT_EQ(joined.status, JOIN_IO_ERROR) << what << ": " << joined.Describe();
          EXPECT_NE(joined.detail.find("cancelled"), std::string::npos) << what << ": " << joined.detail;
        }
        const FolderState after(out.path);
        EXPECT_TRUE(after.ChangesSince(before).empty()) << what << ": " << after.DescribeChangesSince(before);
        guard.ExpectUnchanged();
      }
    }
  }
}

TEST(InterruptedJoin, JoinCancelledBeforeItStartsWritesNothing) {
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    OutputFolder out(rinex);
    const FolderState before(out.path);
    JoinJob job(JoinBFiles, JoinRinexFiles);
    job.m_bRinex = rinex ? 1 : 0;
    job.m_pFiles = &set.inputs;
    job.m_strOutput = out.Output(rinex);
    job.RequestCancel();
    job.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(job.Start(true), JOIN_IO_ERROR) << WorkerName(rinex);
    EXPECT_NE(job.GetDetail().find("cancelled"), std::string::npos) << WorkerName(rinex) << ": " << job.GetDetail();
    EXPECT_TRUE(job.IsCancelRequested());  // until cleared
    const FolderState after(out.path);
    EXPECT_TRUE(after.ChangesSince(before).empty()) << WorkerName(rinex) << ": " << after.DescribeChangesSince(before);

    job.ClearCancel();  // the same job joins again in full
    job.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(job.Start(true), JOIN_DONE) << WorkerName(rinex) << ": " << job.GetDetail();
  }
}

// splicer-cli run as a child with its output and errors in files; the
// signal is sent once its outputs hold the bytes asked for.
struct CliRun {
  bool interrupted = false;
  std::string problem;
  int exitStatus = -1;  // -1: ended by a signal
  std::string err;
};

// extraSignals: more signals (SIGINT and SIGTERM in turn) sent right after
// the first.
CliRun RunCliAndSignal(const Lines& inputs, const std::string& output, const std::string& folder, int signal,
                       long long afterBytes, int extraSignals = 0) {
  CliRun run;
  TempDir logs;
  const std::string errPath = logs.File("cli.err");
  std::vector<std::string> args = {SPLICER_CLI_PATH, "--force", "-q", "-o", output};
  args.insert(args.end(), inputs.begin(), inputs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    run.problem = "fork failed";
    return run;
  }
  if (pid == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nul = open("/dev/null", O_RDWR);
    if (err < 0 || nul < 0) _exit(120);
    dup2(nul, 0);
    dup2(nul, 1);
    dup2(err, 2);
    alarm(120);  // a join that never ends is reported, not waited for
    raise(SIGSTOP);  // SignalWhenWritten runs it from here
    execv(argv[0], argv.data());
    _exit(121);
  }
  run.interrupted = faults::SignalWhenWritten(pid, folder, afterBytes, signal, &run.problem);
  for (int i = 0; run.interrupted && i < extraSignals; ++i) {
    kill(pid, i % 2 == 0 ? SIGINT : SIGTERM);
    usleep(200);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.err = ReadFile(errPath);
  return run;
}

TEST(InterruptedJoin, CommandLineStopsCleansUpAndExitsWithTheSignalsStatus) {
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    for (int signal : kSignals) {
      for (const Point& point : kPoints) {
        const std::string what =
            std::string(WorkerName(rinex)) + ", signal " + std::to_string(signal) + ", " + point.name;
        OutputFolder out(rinex);
        const FolderState before(out.path);
        const InputGuard guard(set.all);
        const CliRun run =
            RunCliAndSignal(set.inputs, out.Output(rinex), out.path, signal, BytesAt(point, set.outputBytes));
        ASSERT_TRUE(run.interrupted) << what << ": " << run.problem;
        EXPECT_EQ(run.exitStatus, 128 + signal) << what << ": " << run.err;
        EXPECT_EQ(run.err, "Join cancelled\n") << what;
        const FolderState after(out.path);
        EXPECT_TRUE(after.ChangesSince(before).empty()) << what << ": " << after.DescribeChangesSince(before);
        guard.ExpectUnchanged();
      }
    }
  }
}

TEST(InterruptedJoin, CommandLineSignalsInARowStillLeaveNothing) {
  // Signals that keep coming while the join stops and cleans up.
  for (bool rinex : {false, true}) {
    const InputSet& set = Inputs::Get().Of(rinex);
    OutputFolder out(rinex);
    const FolderState before(out.path);
    const CliRun run = RunCliAndSignal(set.inputs, out.Output(rinex), out.path, SIGINT, 1, 20);
    ASSERT_TRUE(run.interrupted) << WorkerName(rinex) << ": " << run.problem;
    EXPECT_EQ(run.exitStatus, 130) << WorkerName(rinex) << ": " << run.err;
    EXPECT_EQ(run.err, "Join cancelled\n") << WorkerName(rinex);
    const FolderState after(out.path);
    EXPECT_TRUE(after.ChangesSince(before).empty()) << WorkerName(rinex) << ": " << after.DescribeChangesSince(before);
  }
}

}  // namespace
