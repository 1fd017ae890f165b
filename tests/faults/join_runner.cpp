/*
 * Runs one join and gathers its status, detail and notices into a JoinOutcome, either directly or
 * in a forked child. The child calls the same RunJoin, flattens the outcome into lines on a pipe
 * and passes the status as its exit code. The parent reads the pipe to its end, reaps the child
 * and rebuilds the outcome. Limits and the watchdog are in place in the child before the join
 * starts. A cancel signal reaches the job through a file-wide pointer to its flag, since a signal
 * handler gets no context of its own.
 */
#include "faults/join_runner.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>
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
  // A newline inside the text would shift the lines after it, which the parent tells apart by
  // their position.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text + "\n";
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done. On an error the parent
  // gets a shorter report.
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

// Raises a signal on the join's own thread at a named point, once.
class RaiseAtPoint : public JoinObserver {
 public:
  RaiseAtPoint(JoinPoint point, int signal) : m_point(point), m_signal(signal) {}
  void OnPhase(JoinPhase phase, double fraction) override {
    if (m_bRaised || !IsAtPoint(m_point, phase, fraction)) return;
    m_bRaised = true;
    raise(m_signal);  // a handler runs here, before the join goes on
  }
  bool Raised() const { return m_bRaised; }

 private:
  JoinPoint m_point;
  int m_signal;
  bool m_bRaised = false;
};

[[noreturn]] void Child(const JoinRequest& request, int reportFd) {
  std::signal(SIGXFSZ, SIG_IGN);
  AllowUnnamedStaging(request.unnamedStaging);
  if (request.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(request.fileSizeLimit), static_cast<rlim_t>(request.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
  }
  alarm(request.watchdogSeconds);  // SIGALRM's default action ends the child
  const JoinOutcome outcome = RunJoin(request);
  std::string report = OneLine(outcome.raised ? "raised" : "not raised") + OneLine(outcome.detail);
  for (const std::string& notice : outcome.notices) report += OneLine(notice);
  WriteAll(reportFd, report);
  close(reportFd);
  // _exit skips the exit handlers and the stdio buffers copied by fork, which could otherwise be
  // flushed a second time here.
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
  RaiseAtPoint raiser(request.raiseAt, request.raiseSignal);
  if (request.raiseSignal != 0) job.SetObserver(&raiser);
  if (request.cancelOnSignals) {
    // Set before the handlers are installed, so that CancelJoin finds the flag from its first
    // call.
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
  outcome.raised = raiser.Raised();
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
  // While the parent held this write end open, the read below would never see the end of the pipe.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  // Reading comes before waitpid: a child blocked on a full pipe could not exit, and both would
  // wait for ever.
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
    // Only the join raises SIGKILL on the child.
    outcome.raised = request.raiseSignal == SIGKILL && outcome.signal == SIGKILL;
  }
  size_t at = 0;
  // For "not raised\n\nnote\n" the lines start at 0, 11 and 12: raised is false, detail is empty
  // and "note" is the one notice. Then at is 17, the report's size, and the loop ends.
  for (int index = 0; at < report.size(); ++index) {
    const size_t end = report.find('\n', at);
    std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (index == 0)
      outcome.raised = line == "raised";
    else if (index == 1)
      outcome.detail = std::move(line);
    else
      outcome.notices.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return outcome;
}

}  // namespace faults
