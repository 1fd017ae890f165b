// The cancel signals on POSIX systems: the handler only stores into
// lock-free atomics, which is all a handler may safely do.
#include <signal.h>

#include <atomic>

#include "cli/cli_signals.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

std::atomic<bool>* g_cancel = nullptr;
// The first signal caught: claimed once, whichever thread handles it.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "a handler may use only lock-free atomics");
struct sigaction g_previous[kSignalCount];

extern "C" void OnCancelSignal(int signal) {
  int none = 0;
  g_caught.compare_exchange_strong(none, signal);
  if (g_cancel != nullptr) g_cancel->store(true, std::memory_order_relaxed);
}

}  // namespace

CancelSignals::CancelSignals(ThreadJob& job) {
  g_caught.store(0);
  g_cancel = &job.CancelFlag();
  struct sigaction action {};
  action.sa_handler = OnCancelSignal;
  // One signal at a time; the others wait until the handler has returned.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

CancelSignals::~CancelSignals() {
  // After a cancel the program is on its way out with the signal's status:
  // more signals are ignored rather than ending it with another.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool cancelled = g_caught.load() != 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], cancelled ? &ignore : &g_previous[i], nullptr);
  g_cancel = nullptr;
}

int CancelSignals::Caught() const { return g_caught.load(); }
