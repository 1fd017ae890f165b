#include "io/job_thread.h"

#include <utility>

JobThread::JobThread() : m_thread([this] { Loop(); }) {}

JobThread::~JobThread() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return !m_bBusy; });
    m_bStop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void JobThread::Run(std::function<void()> job) {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return !m_bBusy; });
    m_job = std::move(job);
    m_bBusy = true;
  }
  m_wake.notify_all();
}

void JobThread::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return !m_bBusy; });
}

void JobThread::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bBusy || m_bStop; });
    if (!m_bBusy) return;
    std::function<void()> job = std::move(m_job);
    lock.unlock();
    job();
    lock.lock();
    m_bBusy = false;
    m_done.notify_all();
  }
}
