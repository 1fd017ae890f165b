#include "faults/join_runner.h"

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bfile/bfile_join.h"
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

[[noreturn]] void Child(const JoinRequest& request, int reportFd) {
  std::signal(SIGXFSZ, SIG_IGN);
  if (request.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(request.fileSizeLimit), static_cast<rlim_t>(request.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
  }
  alarm(request.watchdogSeconds);  // SIGALRM's default action ends the child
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

}  // namespace faults
