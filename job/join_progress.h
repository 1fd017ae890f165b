// JoinProgress: the fraction of a join's input read so far, handed to the
// job: (bytes of the files finished + bytes into the current file) / total,
// and the one place where a worker learns that the join was cancelled.
// The RINEX worker's total is the size of the observation files, so its
// navigation phase carries the fraction past 1 (a full bar). Sizes and
// positions are 64-bit.
#ifndef SPLICER_JOB_JOIN_PROGRESS_H
#define SPLICER_JOB_JOIN_PROGRESS_H

#include <cstdint>

#include "job/thread_job.h"

class JoinProgress {
 public:
  // job must outlive this object. totalBytes 0 reports 1 at once.
  JoinProgress(ThreadJob& job, uint64_t totalBytes) : m_job(job), m_nTotal(totalBytes) {}

  // bytesIntoFile: bytes of the current file read so far. False once the
  // job has been asked to cancel: the worker then stops before its next
  // block and discards what it wrote.
  bool Report(uint64_t bytesIntoFile) const {
    const double done = static_cast<double>(m_nDone + bytesIntoFile);
    m_job.SetProgress(m_nTotal == 0 ? 1.0f : static_cast<float>(done / static_cast<double>(m_nTotal)));
    return !m_job.IsCancelRequested();
  }
  bool IsCancelled() const { return m_job.IsCancelRequested(); }
  // Adds a finished file's bytes to the count of bytes done.
  void FinishFile(uint64_t bytes) { m_nDone += bytes; }
  uint64_t GetDone() const { return m_nDone; }

 private:
  ThreadJob& m_job;
  uint64_t m_nTotal;
  uint64_t m_nDone = 0;
};

#endif  // SPLICER_JOB_JOIN_PROGRESS_H
