/*
 * Holds one process-wide hook, loaded once per pump so check and call see the same pointer.
 */
#include "job/pump_messages.h"

#include <atomic>

namespace {
std::atomic<PumpMessagesHook> g_pumpHook{nullptr};
}  // namespace

void SetPumpMessagesHook(PumpMessagesHook hook) { g_pumpHook.store(hook); }

void PumpMessages() {
  PumpMessagesHook hook = g_pumpHook.load();
  if (hook != nullptr) hook();
}
