/*
 * Gathers the output in m_buffer, which Flush empties to the codec sink, straight to the stream,
 * or to the job thread while the second buffer fills. MakeRoom flushes when space runs out and
 * grows the buffer only if that freed too little, since tentative bytes stay behind. Adopt resets
 * the state for a new output, and Close must wait for the job thread before it uses the stream or
 * reads m_nThreadError.
 */
#include "io/text_writer.h"

#include <algorithm>
#include <cerrno>

#include "io/file_env.h"
#include "io/job_thread.h"

TextWriter::TextWriter(size_t bufferSize) : m_buffer(bufferSize < 256 ? 256 : bufferSize) {}

TextWriter::~TextWriter() {
  if (m_pFile != nullptr || m_pSink != nullptr) Close();
}

bool TextWriter::Open(const std::string& path) {
  errno = 0;
  std::FILE* stream = OpenFile(path, "wb");
  // Saved at once, because the Close below can change errno before m_nError takes it.
  const int error = errno;
  if (stream != nullptr) return Adopt(stream);
  if (m_pFile != nullptr || m_pSink != nullptr) Close();
  // Set directly, not through Fail: this error replaces whatever closing the old file left.
  m_bFailed = true;
  m_nError = error;
  return false;
}

bool TextWriter::Adopt(std::FILE* stream) {
  if (stream == nullptr) return false;
  // Closed before the fields are reset: its Flush still needs them, and its failure must not mark
  // the new output.
  if (m_pFile != nullptr || m_pSink != nullptr) Close();
  m_nUsed = 0;
  m_nKept = 0;
  m_bTentative = false;
  m_last = kNone;
  m_bFailed = false;
  m_nError = 0;
  m_strEncodingError.clear();
  m_pFile = stream;
  // Everything goes through m_buffer; the stream needs none of its own.
  std::setvbuf(m_pFile, nullptr, _IONBF, 0);
  return true;
}

void TextWriter::Fail(int error) {
  if (!m_bFailed) m_nError = error;
  m_bFailed = true;
}

bool TextWriter::Adopt(std::FILE* stream, const codec::StreamForm& form, const std::string& name) {
  if (!Adopt(stream)) return false;
  if (form == codec::StreamForm()) return true;
  m_pSink = codec::StackSink(std::make_unique<codec::FileSink>(stream, name), form);
  m_pFile = nullptr;  // the sink owns the stream now
  m_strEncodingError.clear();
  if (m_pSink->Failed()) {
    m_strEncodingError = m_pSink->Error();
    // A sink reports text, not an errno, so the reason is in m_strEncodingError.
    Fail(0);
  }
  return !m_bFailed;
}

bool TextWriter::Close() {
  // Tentative text not taken back by now is written too: with the flag off, Flush counts all of
  // m_nUsed.
  m_bTentative = false;
  if (m_pSink != nullptr) {
    Flush();
    if (!m_bFailed && !m_pSink->Finish()) {
      m_strEncodingError = m_pSink->Error();
      Fail(0);
    }
    m_pSink.reset();
    return !m_bFailed;
  }
  if (m_pFile == nullptr) return false;
  Flush();
  if (m_pThread != nullptr) {
    m_pThread->Wait(m_nWriteTicket);
    if (m_nThreadError != 0) Fail(m_nThreadError);
    m_pThread.reset();
  }
  errno = 0;
  if (std::fflush(m_pFile) != 0) Fail(errno);
  errno = 0;
  if (std::fclose(m_pFile) != 0) Fail(errno);
  m_pFile = nullptr;
  return !m_bFailed;
}

void TextWriter::Flush() {
  const size_t kept = m_bTentative ? m_nKept : m_nUsed;
  if (kept == 0 || m_bFailed) return;
  if (m_pSink != nullptr) {
    if (!m_pSink->Write(m_buffer.data(), kept)) {
      m_strEncodingError = m_pSink->Error();
      Fail(0);
    }
  } else if (m_pFile == nullptr) {
    return;
  } else if (kept < m_buffer.size() / 2 && m_pThread == nullptr) {
    // A small file, or its end: written here.
    errno = 0;
    if (std::fwrite(m_buffer.data(), 1, kept, m_pFile) != kept) Fail(errno);
  } else {
    // Written on this thread's job thread (the one that reads ahead for it)
    // while the other buffer fills.
    if (m_pThread == nullptr) {
      m_pThread = JobThread::ForThisThread();
      m_nThreadError = 0;
    } else {
      // m_spare is the source of the previous write until this wait returns, so it must not be
      // resized or filled earlier.
      m_pThread->Wait(m_nWriteTicket);
      if (m_nThreadError != 0) {
        Fail(m_nThreadError);
        return;
      }
    }
    // The other buffer is free now: the tentative rest goes to its front.
    const size_t rest = m_nUsed - kept;
    if (m_spare.size() < std::max(m_buffer.size(), rest)) m_spare.resize(std::max(m_buffer.size(), rest));
    if (rest > 0) std::memcpy(m_spare.data(), m_buffer.data() + kept, rest);
    m_nWriteTicket = m_pThread->Run([this, data = m_buffer.data(), kept] {
      errno = 0;
      // EIO replaces an errno of 0, because 0 in m_nThreadError means that no write failed.
      if (std::fwrite(data, 1, kept, m_pFile) != kept) m_nThreadError = errno != 0 ? errno : EIO;
    });
    m_buffer.swap(m_spare);
    m_nUsed = rest;
    m_nKept = 0;
    return;
  }
  if (m_bFailed) return;
  // The ranges can overlap, hence memmove: with 100 of 260 bytes kept, the other 160 slide down by
  // 100.
  std::memmove(m_buffer.data(), m_buffer.data() + kept, m_nUsed - kept);
  m_nUsed -= kept;
  m_nKept = 0;
}

void TextWriter::MakeRoom(size_t size) {
  if (m_buffer.size() - m_nUsed >= size) return;
  Flush();
  if (m_bFailed) return;
  // With 250 tentative bytes in a buffer of 256 and 300 more wanted, it grows to 550, the larger
  // of 512 and 550.
  if (m_buffer.size() - m_nUsed < size) m_buffer.resize(std::max(m_buffer.size() * 2, m_nUsed + size));
}

TextWriter::Place TextWriter::PlaceFor(size_t room) {
  if (!m_bTentative) m_nKept = m_nUsed;
  MakeRoom(room);
  if (m_bFailed || (m_pFile == nullptr && m_pSink == nullptr)) {
    // Nothing more reaches the file: the bytes are put in the buffer and
    // forgotten.
    Fail(0);
    m_nUsed = m_nKept = 0;
    if (m_buffer.size() < room) m_buffer.resize(room);
  }
  char* data = m_buffer.data();
  return Place{data + m_nUsed, data + (m_bTentative ? m_nKept : m_nUsed), data + m_buffer.size()};
}

void TextWriter::Write(const char* data, size_t size) {
  if (m_pFile == nullptr && m_pSink == nullptr) Fail(0);
  if (m_bFailed || size == 0) return;
  while (size > 0) {
    if (m_nUsed == m_buffer.size()) {
      MakeRoom(1);
      if (m_bFailed) return;
    }
    const size_t take = std::min(size, m_buffer.size() - m_nUsed);
    std::memcpy(m_buffer.data() + m_nUsed, data, take);
    m_nUsed += take;
    data += take;
    size -= take;
  }
}

void TextWriter::WriteLine(const char* text, size_t size) {
  Write(text, size);
  Write("\r\n", 2);
}

void TextWriter::CopyConvertingLineEnds(const char* data, size_t size) {
  if (size == 0) return;
  const char* end = data + size;
  const char* run = data;  // start of the bytes not yet written
  const char* p = data;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;
    // A CR that ended the previous call is found in m_last, so a CR LF split between two calls
    // gains no second CR.
    const bool afterCr = (lf > data) ? lf[-1] == '\r' : m_last == '\r';
    if (!afterCr) {
      // For "a\nb\r\n" this puts "a" with CR LF; "b\r\n" is already right and goes out unchanged
      // in the final Write.
      PutLine(run, static_cast<size_t>(lf - run));
      run = lf + 1;
    }
    p = lf + 1;
  }
  Write(run, static_cast<size_t>(end - run));
  m_last = static_cast<unsigned char>(end[-1]);
}

void TextWriter::EndCopy() {
  if (m_last == '\r') {
    Write("\n", 1);
  } else if (m_last != kNone && m_last != '\n') {
    Write("\r\n", 2);
  }
  m_last = kNone;
}
