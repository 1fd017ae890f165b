// JobThread: a thread of its own for one job at a time: a block read ahead
// while the one before is used, a full buffer written while the next one
// fills. The caller hands a job over, goes on with its own work, and waits
// for the job before it touches what the job uses.
#ifndef SPLICER_IO_JOB_THREAD_H
#define SPLICER_IO_JOB_THREAD_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class JobThread {
 public:
  JobThread();
  // Waits for the job in hand, then ends the thread.
  ~JobThread();
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs job on the thread; waits first for the job handed over before.
  void Run(std::function<void()> job);
  // Waits until the job handed over last has run (at once when none is in
  // hand).
  void Wait();

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::function<void()> m_job;  // handed over and not yet run
  bool m_bBusy = false;
  bool m_bStop = false;
  std::thread m_thread;  // last: started once the rest is set
};

#endif  // SPLICER_IO_JOB_THREAD_H
