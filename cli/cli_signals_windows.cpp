// The cancel signals on Windows: a console control handler. It runs on a
// thread of its own; for a closed console (or a logoff or shutdown) the
// system ends the process as soon as the handler returns, so the handler
// waits there for the worker to finish its clean-up.
#ifdef _WIN32
#include <windows.h>

#include <atomic>

#include "cli/cli_signals.h"

namespace {

constexpr int kInterrupt = 2;  // the numbers POSIX gives SIGINT and SIGHUP
constexpr int kHangUp = 1;
// The system allows about five seconds after a close event.
constexpr int kCloseWaitMilliseconds = 4500;

std::atomic<ThreadJob*> g_job{nullptr};
std::atomic<int> g_caught{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  ThreadJob* job = g_job.load();
  // After a cancel, on the way out: Ctrl-C changes nothing any more.
  if (job == nullptr) return g_caught.load() != 0 ? TRUE : FALSE;
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  int none = 0;
  g_caught.compare_exchange_strong(none, interrupt ? kInterrupt : kHangUp);
  job->RequestCancel();
  if (!interrupt) job->WaitForStatus(kCloseWaitMilliseconds);
  return TRUE;
}

}  // namespace

CancelSignals::CancelSignals(ThreadJob& job) {
  g_caught.store(0);
  g_job.store(&job);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CancelSignals::~CancelSignals() {
  // After a cancel the handler stays, ignoring more Ctrl-C, so that the
  // program ends with the cancelled status.
  if (g_caught.load() == 0) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_job.store(nullptr);
}

int CancelSignals::Caught() const { return g_caught.load(); }
#endif  // _WIN32
