// TextWriter: writes an output text file through one large buffer, every
// line ended with CR LF.
//
// A plain file larger than the buffer is written on the writing thread's
// job thread (JobThread::ForThisThread, the one that also reads the inputs
// ahead): a full buffer goes there while the next one fills (two buffers,
// never more).
//
// Failures are sticky: after a failed write every later call does nothing
// and Failed() stays true; Close() reports the outcome of the whole file. A
// write that fails on the job thread shows at the next full buffer or at
// Close.
#ifndef SPLICER_IO_TEXT_WRITER_H
#define SPLICER_IO_TEXT_WRITER_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_buffer.h"
#include "io/job_thread.h"
#include "io/codec/open_stream.h"

class TextWriter {
 public:
  static constexpr size_t kDefaultBuffer = size_t{512} << 10;

  explicit TextWriter(size_t bufferSize = kDefaultBuffer);
  // Closes an open file (its outcome is then lost: call Close() to know it).
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates path ("\" or "/" separators), or empties it if it exists. False
  // when it cannot be created. Closes a file open before (its outcome lost).
  bool Open(const std::string& path);
  // Takes stream, open for writing, as the output (closed by Close or the
  // destructor). False, with nothing taken, when stream is null. Closes a
  // file open before (its outcome lost).
  bool Adopt(std::FILE* stream);
  // The same, the text written compressed and/or in compact RINEX as form
  // says (the bytes go through codec sinks; Close finishes them). name
  // stands for the file in messages.
  bool Adopt(std::FILE* stream, const codec::StreamForm& form, const std::string& name);
  // Flushes and closes. True when every byte since Open reached the system
  // and the close succeeded; false (also) when no file was open.
  bool Close();
  bool Failed() const { return m_bFailed; }
  // The system's error number (errno) of the first failure since Open, 0
  // when none failed or the system gave none.
  int Error() const { return m_nError; }
  // What an encoding sink said when it failed ("" otherwise).
  const std::string& EncodingError() const { return m_strEncodingError; }

  // Bytes as they are.
  void Write(const char* data, size_t size);
  // text (no line end in it) followed by CR LF.
  void WriteLine(const char* text, size_t size);
  void WriteLine(const std::string& text) { WriteLine(text.data(), text.size()); }
  // The same as WriteLine, quick for the many short lines of a copy.
  void PutLine(const char* text, size_t size) {
    if (size + 2 <= m_buffer.size() - m_nUsed && !m_bFailed && (m_pFile != nullptr || m_pSink != nullptr)) {
      char* to = m_buffer.data() + m_nUsed;
      std::memcpy(to, text, size);
      to[size] = '\r';
      to[size + 1] = '\n';
      m_nUsed += size + 2;
    } else {
      WriteLine(text, size);
    }
  }

  // Text that may still be taken back (the lines of a record not yet known
  // whole): after BeginTentative, what is written waits until Keep() makes
  // it part of the file or TakeBack() drops it (all that was written since
  // the last Keep). It may be more than the buffer holds: the buffer grows.
  // EndTentative keeps what is still tentative.
  void BeginTentative() {
    m_nKept = m_nUsed;
    m_bTentative = true;
  }
  void Keep() { m_nKept = m_nUsed; }
  void TakeBack() { m_nUsed = m_nKept; }
  void EndTentative() { m_bTentative = false; }

  // For a copy that puts its lines into the buffer itself, keeping where it
  // is in registers: Place(room) makes room for at least room more bytes
  // and tells where the bytes in use end, where the kept ones end (while
  // tentative) and where the room ends; Placed then takes the three back
  // once bytes were put there or taken back. Nothing else may be called in
  // between.
  struct Place {
    char* end;
    char* kept;
    char* limit;
  };
  Place PlaceFor(size_t room);
  void Placed(const Place& place) {
    m_nUsed = static_cast<size_t>(place.end - m_buffer.data());
    m_nKept = static_cast<size_t>(place.kept - m_buffer.data());
  }

  // Copies text read from one input, changing only its line ends: an LF that
  // does not follow a CR becomes CR LF; every other byte (NUL bytes, a CR that
  // is not before an LF) is copied unchanged. The input may arrive in any
  // number of calls, split anywhere. Call BeginCopy() before an input's first
  // bytes and EndCopy() after its last: EndCopy ends an unterminated last line
  // with CR LF (a CR as the input's last byte is completed with LF).
  void BeginCopy() { m_last = kNone; }
  void CopyConvertingLineEnds(const char* data, size_t size);
  void EndCopy();

 private:
  static constexpr int kNone = -1;
  // Writes what the buffer holds (but what is tentative) and keeps the
  // tentative rest at its front.
  void Flush();
  // Room for at least size more bytes in the buffer: flushes, and grows it
  // when tentative text fills it.
  void MakeRoom(size_t size);
  // Marks the writer failed, keeping the first failure's errno.
  void Fail(int error);

  std::FILE* m_pFile = nullptr;
  ByteBuffer m_buffer;
  size_t m_nUsed = 0;
  bool m_bTentative = false;
  size_t m_nKept = 0;                    // while tentative: the bytes kept
  bool m_bFailed = false;
  int m_nError = 0;
  ByteBuffer m_spare;                     // the buffer m_pThread writes, or will
  std::shared_ptr<JobThread> m_pThread;  // writes m_pFile's full buffers
  JobThread::Ticket m_nWriteTicket = 0;
  int m_nThreadError = 0;  // the errno of a write that failed there
  std::unique_ptr<codec::ByteSink> m_pSink;  // the encoders, when the form asks for them
  std::string m_strEncodingError;
  int m_last = kNone;  // last byte copied by CopyConvertingLineEnds, or kNone
};

#endif  // SPLICER_IO_TEXT_WRITER_H
