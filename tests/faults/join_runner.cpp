#include "faults/join_runner.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bfile/bfile_join.h"
#include "io/staged_output.h"
#include "job/join_job.h"
#include "rinex/rinex_join.h"

namespace faults {
namespace {

// Detail and notices travel from the child as lines.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text + "\n";
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::atomic<bool>* g_cancel = nullptr;

extern "C" void CancelJoin(int) {
  if (g_cancel != nullptr) g_cancel->store(true);
}

[[noreturn]] void Child(const JoinRequest& request, int reportFd) {
  std::signal(SIGXFSZ, SIG_IGN);
  AllowUnnamedStaging(request.unnamedStaging);
  if (request.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(request.fileSizeLimit), static_cast<rlim_t>(request.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
  }
  alarm(request.watchdogSeconds);  // SIGALRM's default action ends the child
  if (request.interruptSignal != 0) raise(SIGSTOP);  // SignalWhenWritten runs it from here
  const JoinOutcome outcome = RunJoin(request);
  std::string report = OneLine(outcome.detail);
  for (const std::string& notice : outcome.notices) report += OneLine(notice);
  WriteAll(reportFd, report);
  close(reportFd);
  _exit(outcome.status);
}

}  // namespace

std::string JoinOutcome::Describe() const {
  if (ended) return "status " + std::to_string(status);
  return "killed by signal " + std::to_string(signal) + (signal == SIGALRM ? " (the join did not end)" : "");
}

JoinOutcome RunJoin(const JoinRequest& request) {
  JoinOutcome outcome;
  JoinJob job(JoinBFiles, JoinRinexFiles);
  job.m_bRinex = request.rinex ? 1 : 0;
  job.m_pFiles = &request.inputs;
  job.m_strOutput = request.output;
  job.m_nMaxGap = request.maxGap;
  if (request.cancelOnSignals) {
    g_cancel = &job.CancelFlag();
    struct sigaction action {};
    action.sa_handler = CancelJoin;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  }
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  outcome.status = job.Start(true);
  outcome.ended = true;
  outcome.detail = job.GetDetail();
  outcome.notices = job.GetNotices();
  return outcome;
}

JoinOutcome RunJoinInChild(const JoinRequest& request) {
  JoinOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) {
    outcome.detail = "pipe failed";
    return outcome;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    outcome.detail = "fork failed";
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    Child(request, fds[1]);
  }
  close(fds[1]);
  if (request.interruptSignal != 0) {
    outcome.interrupted = SignalWhenWritten(pid, request.interruptFolder, request.interruptAfterBytes,
                                            request.interruptSignal, &outcome.interruptProblem);
  }
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0)
      report.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    outcome.ended = true;
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    outcome.signal = WTERMSIG(wstatus);
  }
  size_t at = 0;
  for (bool first = true; at < report.size(); first = false) {
    const size_t end = report.find('\n', at);
    std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (first)
      outcome.detail = std::move(line);
    else
      outcome.notices.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return outcome;
}

long long OpenBytesIn(pid_t pid, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  long long bytes = 0;
  fs::directory_iterator it(fds, ec);
  if (ec) return -1;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return -1;
    // An unnamed file reads "<folder>/#<inode> (deleted)".
    const std::string target = fs::read_symlink(it->path(), ec).string();
    if (ec || target.compare(0, folder.size() + 1, folder + "/") != 0) continue;
    struct stat info {};
    if (stat(it->path().c_str(), &info) == 0) bytes += static_cast<long long>(info.st_size);
  }
  return bytes;
}

namespace {

// Blocks until child pid is stopped or has ended, without waiting for it;
// true when it has ended.
bool StoppedOrEnded(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOWAIT) < 0) {
    if (errno != EINTR) return true;
  }
  return info.si_code != CLD_STOPPED && info.si_code != CLD_TRAPPED;
}

}  // namespace

bool SignalWhenWritten(pid_t pid, const std::string& folder, long long afterBytes, int signal,
                       std::string* problem) {
  // The child runs in slices of about this long; between them it is stopped
  // and its files are looked at, so that the signal comes at the point asked
  // for however fast the join and however busy the machine.
  const auto slice = std::chrono::microseconds(200);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  long long seen = 0;
  bool ended = StoppedOrEnded(pid);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    const long long bytes = OpenBytesIn(pid, folder);
    if (bytes > seen) seen = bytes;
    if (bytes >= afterBytes) {
      const bool sent = kill(pid, signal) == 0;
      kill(pid, SIGCONT);
      return sent;
    }
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(slice);
    kill(pid, SIGSTOP);
    ended = StoppedOrEnded(pid);
  }
  if (!ended) kill(pid, SIGCONT);
  *problem = std::string(ended ? "the join ended before its outputs held " : "the outputs never held ") +
             std::to_string(afterBytes) + " bytes (" + std::to_string(seen) + " seen)";
  return false;
}

}  // namespace faults
