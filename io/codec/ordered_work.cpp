#include "io/codec/ordered_work.h"

#include "io/file_env.h"

namespace codec {

WorkSlots& WorkSlots::Shared() {
  static WorkSlots slots(ProcessorsAvailable());
  return slots;
}

void WorkSlots::Take() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_free == 0) {
    ++m_waiting;
    if (m_onWait) m_onWait(m_waiting);
    m_freed.wait(lock, [&] { return m_free > 0; });
    --m_waiting;
  }
  --m_free;
}

void WorkSlots::Give() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_free;
  }
  m_freed.notify_one();
}

}  // namespace codec
