/*
 * One worker takes requests from a queue under m_lock and reads them unlocked, so the calling
 * thread can go on asking. Each request carries the generation current when it was made, which
 * Deliver receives with the result.
 */
#include "app/times_reader.h"

#include <utility>

InputTimesReader::InputTimesReader(ReadFunction read, Deliver deliver)
    : m_read(std::move(read)), m_deliver(std::move(deliver)) {}

InputTimesReader::~InputTimesReader() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
    m_queue.clear();
  }
  m_changed.notify_all();
  // The lock is released by now; Run needs it again to see m_bStop and return.
  if (m_thread.joinable()) m_thread.join();
}

void InputTimesReader::Request(const std::string& path, bool rinex) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(Asked{path, rinex, m_nGeneration});
  }
  m_changed.notify_all();
  if (!m_thread.joinable()) m_thread = std::thread(&InputTimesReader::Run, this);
}

void InputTimesReader::Forget() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_queue.clear();
  ++m_nGeneration;
}

void InputTimesReader::Pause() {
  std::unique_lock<std::mutex> lock(m_lock);
  m_bPaused = true;
  m_changed.wait(lock, [this] { return !m_bReadingBFile; });
}

void InputTimesReader::Resume() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bPaused = false;
  }
  m_changed.notify_all();
}

void InputTimesReader::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [this] { return m_bStop || (!m_bPaused && !m_queue.empty()); });
    if (m_bStop) return;
    // A copy, since Forget may clear the queue during the read.
    const Asked request = m_queue.front();
    m_queue.pop_front();
    m_bReadingBFile = !request.rinex;
    lock.unlock();
    const InputTimes times = m_read(request.path, request.rinex);
    // The B-file flag is still set here, so a callback that waited for a thread inside Pause or
    // the destructor would deadlock.
    m_deliver(request.generation, request.path, request.rinex, times);
    lock.lock();
    m_bReadingBFile = false;
    m_changed.notify_all();
  }
}
