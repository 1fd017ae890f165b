// ThreadJob: a job run by one worker thread and polled by another.
//
// Status and progress are each one atomic value: any thread may read them at
// any time, and each access is a single load or store (no system call), so a
// worker can report progress after every line it reads. SetStatus publishes
// everything the worker wrote before it (release); GetStatus acquires it.
// A poller that has nothing else to do can block in WaitForStatus instead.
//
// Any thread, and a signal handler, may ask the worker to stop with
// RequestCancel; the worker looks at the request between blocks of work
// (JoinProgress::Report) and ends as it does on a failure, leaving nothing
// behind. The request stays until ClearCancel.
#ifndef SPLICER_JOB_THREAD_JOB_H
#define SPLICER_JOB_THREAD_JOB_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "io/progress.h"

class ThreadJob : public ProgressSink {
 public:
  ThreadJob() = default;
  ~ThreadJob() override = default;
  ThreadJob(const ThreadJob&) = delete;
  ThreadJob& operator=(const ThreadJob&) = delete;

  // Starts the worker. wait false: returns at once, the value means nothing.
  // wait true: returns the final status, never 0.
  virtual int Start(bool wait) = 0;

  int GetStatus() const { return m_nStatus.load(std::memory_order_acquire); }
  // Also wakes the threads blocked in WaitForStatus.
  void SetStatus(int status) {
    {
      std::lock_guard<std::mutex> lock(m_waitLock);
      m_nStatus.store(status, std::memory_order_release);
    }
    m_statusSet.notify_all();
  }
  // Blocks until the status is not 0 or milliseconds have passed, and
  // returns the status then.
  int WaitForStatus(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_waitLock);
    m_statusSet.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return GetStatus() != 0; });
    return GetStatus();
  }
  // Fraction of the work done, 0 to 1; above 1 shows as a full bar.
  // A single lock-free store: safe in a signal handler.
  void RequestCancel() { m_bCancel.store(true, std::memory_order_relaxed); }
  bool IsCancelRequested() const override { return m_bCancel.load(std::memory_order_relaxed); }
  // The flag itself, for a signal handler that must not call through a
  // pointer to an object (lock-free; see static_assert below).
  std::atomic<bool>& CancelFlag() { return m_bCancel; }
  void ClearCancel() { m_bCancel.store(false, std::memory_order_relaxed); }
  float GetProgress() const { return m_fProgress.load(std::memory_order_relaxed); }
  void SetProgress(float progress) { m_fProgress.store(progress, std::memory_order_relaxed); }
  void SetFraction(double fraction) override { SetProgress(static_cast<float>(fraction)); }

 private:
  std::atomic<float> m_fProgress{0.0f};
  std::atomic<int> m_nStatus{0};
  std::atomic<bool> m_bCancel{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "the cancel request is set from signal handlers");
  std::mutex m_waitLock;  // pairs SetStatus with WaitForStatus only
  std::condition_variable m_statusSet;
};

#endif  // SPLICER_JOB_THREAD_JOB_H
