#include "io/job_thread.h"

#include <utility>

#include "io/file_env.h"

JobThread::JobThread() : m_thread(StartHelperThread([this] { Loop(); })) {}

JobThread::~JobThread() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_nRun == m_nHanded; });
    m_bStop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

std::shared_ptr<JobThread> JobThread::ForThisThread() {
  // The thread keeps only a weak reference: the job thread ends when the
  // last reader or writer holding it lets it go, in the course of the
  // program. (Ending it from the thread's own end, where thread-local
  // objects are destroyed, can hang: on Windows a thread ends holding the
  // lock that a thread it waits for needs in order to end.)
  thread_local std::weak_ptr<JobThread> mine;
  std::shared_ptr<JobThread> held = mine.lock();
  if (held == nullptr) {
    held = std::make_shared<JobThread>();
    mine = held;
  }
  return held;
}

JobThread::Ticket JobThread::Run(std::function<void()> job) {
  Ticket ticket;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    ticket = ++m_nHanded;
  }
  m_wake.notify_all();
  return ticket;
}

void JobThread::Wait(Ticket ticket) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this, ticket] { return m_nRun >= ticket; });
}

bool JobThread::Idle() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRun == m_nHanded;
}

void JobThread::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return !m_jobs.empty() || m_bStop; });
    if (m_jobs.empty()) return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
    ++m_nRun;
    m_done.notify_all();
  }
}
