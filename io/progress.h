// JoinProgress: the fraction of a join's input read so far, handed to a
// ProgressSink: (bytes of the files finished + bytes into the current file) /
// total, and the one place where a long copy learns that it should stop.
// A RINEX join's total is the size of the observation files, so its
// navigation phase carries the fraction past 1 (a full bar). Sizes and
// positions are 64-bit.
#ifndef SPLICER_IO_PROGRESS_H
#define SPLICER_IO_PROGRESS_H

#include <cstdint>

// Whoever follows a long piece of work: a job polled by a dialog, a join's
// observer, a test.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // fraction: of the work done, 0 to 1 (above 1 shows as a full bar).
  virtual void SetFraction(double fraction) = 0;
  // True once the work has been asked to stop.
  virtual bool IsCancelRequested() const = 0;
};

class JoinProgress {
 public:
  // sink must outlive this object. totalBytes 0 reports 1 at once.
  JoinProgress(ProgressSink& sink, uint64_t totalBytes) : m_sink(sink), m_nTotal(totalBytes) {}

  // bytesIntoFile: bytes of the current file read so far. False once the
  // work has been asked to stop: the caller then stops before its next
  // block and discards what it wrote.
  bool Report(uint64_t bytesIntoFile) const {
    const double done = static_cast<double>(m_nDone + bytesIntoFile);
    m_sink.SetFraction(m_nTotal == 0 ? 1.0 : done / static_cast<double>(m_nTotal));
    return !m_sink.IsCancelRequested();
  }
  bool IsCancelled() const { return m_sink.IsCancelRequested(); }
  // Adds a finished file's bytes to the count of bytes done.
  void FinishFile(uint64_t bytes) { m_nDone += bytes; }
  uint64_t GetDone() const { return m_nDone; }

 private:
  ProgressSink& m_sink;
  uint64_t m_nTotal;
  uint64_t m_nDone = 0;
};

#endif  // SPLICER_IO_PROGRESS_H
