// Work done on worker threads and handed back in the order it was given:
// the compressing sinks give each block of their text to a worker and
// write the blocks' results in file order, so that what they write does
// not depend on the number of workers. However many sinks a process has
// (a batch of joins, each writing compressed outputs), no more jobs run at
// once than it has processors to run them on: each takes one of the
// process's work slots while it runs (and what it holds meanwhile, a bzip2
// compressor's 7.6 MB, is held by that many at most).
#ifndef SPLICER_IO_CODEC_ORDERED_WORK_H
#define SPLICER_IO_CODEC_ORDERED_WORK_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/file_env.h"

namespace codec {

// The slots jobs take while they run: as many as the processors the
// process may run on.
class WorkSlots {
 public:
  static WorkSlots& Shared();
  // count slots; onWait (for tests) is told how many threads wait for one
  // each time a thread starts waiting.
  explicit WorkSlots(unsigned count, std::function<void(unsigned)> onWait = {})
      : m_free(count), m_onWait(std::move(onWait)) {}
  void Take();
  void Give();

 private:
  std::mutex m_mutex;
  std::condition_variable m_freed;
  unsigned m_free;
  unsigned m_waiting = 0;
  std::function<void(unsigned)> m_onWait;
};

template <class Job>
class OrderedWork {
 public:
  using Work = std::function<void(Job&)>;

  // Each of threads workers does its jobs with a Work of its own, made by
  // makeWork on that worker (so that what it keeps between jobs, a
  // compressor's state, is its own), each job in one of slots; none: jobs
  // are done in Submit.
  OrderedWork(unsigned threads, std::function<Work()> makeWork, WorkSlots& slots = WorkSlots::Shared())
      : m_makeWork(std::move(makeWork)), m_slots(slots) {
    if (threads == 0) m_inline = m_makeWork();
    for (unsigned k = 0; k < threads; ++k) m_workers.push_back(StartHelperThread([this] { Run(); }));
  }
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Jobs given and not yet taken back.
  size_t Pending() const { return m_pending.size(); }
  // More of them than most, the most a caller keeps between itself and
  // its workers; without workers, any (each is done once given).
  bool OverLimit(size_t most) const { return m_pending.size() > (m_workers.empty() ? 0 : most); }

  void Submit(std::unique_ptr<Job> job) {
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    if (m_workers.empty()) {
      m_inline(*entry->job);
      entry->done = true;
    } else {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(entry);
      }
      m_wake.notify_one();
    }
    m_pending.push_back(std::move(entry));
  }

  // The oldest job given, once it is done (waiting for it). Only while
  // Pending() is not 0.
  std::unique_ptr<Job> TakeOldest() {
    std::shared_ptr<Entry> entry = std::move(m_pending.front());
    m_pending.pop_front();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return entry->done; });
    return std::move(entry->job);
  }

 private:
  struct Entry {
    std::unique_ptr<Job> job;
    bool done = false;  // under m_mutex while workers run
  };

  void Run() {
    const Work work = m_makeWork();
    for (;;) {
      std::shared_ptr<Entry> entry;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) return;
        entry = m_queue.front();
        m_queue.pop_front();
      }
      m_slots.Take();
      work(*entry->job);
      m_slots.Give();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        entry->done = true;
      }
      m_done.notify_all();
    }
  }

  std::function<Work()> m_makeWork;
  WorkSlots& m_slots;
  Work m_inline;  // without workers
  std::deque<std::shared_ptr<Entry>> m_pending;  // in the order given
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::deque<std::shared_ptr<Entry>> m_queue;  // not yet taken by a worker
  bool m_stop = false;
  std::vector<std::thread> m_workers;
};

}  // namespace codec

#endif  // SPLICER_IO_CODEC_ORDERED_WORK_H
