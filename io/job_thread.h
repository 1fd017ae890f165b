// JobThread: a thread of its own for the file work of the thread that uses
// it: blocks read ahead while the one before is used, full buffers written
// while the next one fills. Jobs run one at a time in the order they are
// handed over; the caller goes on with its own work and waits for a job
// (by its ticket) before it touches what the job uses.
//
// ForThisThread() gives each thread one of its own while anybody holds it,
// made when asked for and none is held: the reader and the writer of one
// join share it, so that its reads and writes take turns on one thread
// beside the join's, and joins on threads side by side each have theirs.
// Whoever holds it keeps it (and its thread) alive, also past the end of
// the thread it was made for; it ends when the last holder lets it go.
#ifndef SPLICER_IO_JOB_THREAD_H
#define SPLICER_IO_JOB_THREAD_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class JobThread {
 public:
  using Ticket = uint64_t;

  JobThread();
  // Waits for the jobs handed over, then ends the thread.
  ~JobThread();
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  static std::shared_ptr<JobThread> ForThisThread();

  // Queues job to run after those handed over before; its ticket.
  Ticket Run(std::function<void()> job);
  // Waits until the job of ticket (and every one before it) has run.
  void Wait(Ticket ticket);
  // True when every job handed over has run.
  bool Idle();

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::deque<std::function<void()>> m_jobs;  // handed over and not yet run
  Ticket m_nHanded = 0;  // tickets given
  Ticket m_nRun = 0;     // jobs run
  bool m_bStop = false;
  std::thread m_thread;  // last: started once the rest is set
};

#endif  // SPLICER_IO_JOB_THREAD_H
