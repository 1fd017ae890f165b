/*
 * Gathers output in m_buffer and writes it to a binary stream, so bytes reach the file exactly as
 * passed. The first failure sets m_bFailed, which stops further buffer writes until the next Open,
 * and Close returns it, so one check at the end covers them all. A copy with converted line ends
 * may arrive in pieces: m_last carries the last byte of one to the next, and EndCopy completes the
 * final line.
 */
#include "rinex/text_writer.h"

#include <cstring>

#include "gps/gps_env.h"

TextWriter::TextWriter(size_t bufferSize) : m_buffer(bufferSize < 256 ? 256 : bufferSize) {}

TextWriter::~TextWriter() {
  if (m_pFile != nullptr) Close();
}

bool TextWriter::Open(const std::string& path) {
  if (m_pFile != nullptr) Close();
  m_nUsed = 0;
  m_last = kNone;
  m_pFile = OpenFile(path, "wb");
  m_bFailed = (m_pFile == nullptr);
  // Everything goes through m_buffer; the stream needs none of its own.
  if (m_pFile != nullptr) std::setvbuf(m_pFile, nullptr, _IONBF, 0);
  return m_pFile != nullptr;
}

bool TextWriter::Close() {
  if (m_pFile == nullptr) return false;
  Flush();
  if (std::fflush(m_pFile) != 0) m_bFailed = true;
  if (std::fclose(m_pFile) != 0) m_bFailed = true;
  m_pFile = nullptr;
  return !m_bFailed;
}

void TextWriter::Flush() {
  if (m_nUsed == 0 || m_bFailed || m_pFile == nullptr) return;
  if (std::fwrite(m_buffer.data(), 1, m_nUsed, m_pFile) != m_nUsed) m_bFailed = true;
  m_nUsed = 0;
}

void TextWriter::Write(const char* data, size_t size) {
  if (m_pFile == nullptr) m_bFailed = true;
  if (m_bFailed || size == 0) return;
  if (size > m_buffer.size() - m_nUsed) {
    // Earlier bytes must go out before a run that bypasses the buffer. With 256 bytes, a run of
    // 128 or more that does not fit goes direct.
    Flush();
    if (m_bFailed) return;
    if (size >= m_buffer.size() / 2) {
      // Large runs go to the file directly rather than through the buffer.
      if (std::fwrite(data, 1, size, m_pFile) != size) m_bFailed = true;
      return;
    }
  }
  std::memcpy(m_buffer.data() + m_nUsed, data, size);
  m_nUsed += size;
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
    // A CR LF pair may be split between pieces: after "a\r", a piece starting with "\n" must not
    // gain a second CR.
    const bool afterCr = (lf > data) ? lf[-1] == '\r' : m_last == '\r';
    if (!afterCr) {
      Write(run, static_cast<size_t>(lf - run));
      Write("\r\n", 2);
      run = lf + 1;
    }
    p = lf + 1;
  }
  Write(run, static_cast<size_t>(end - run));
  m_last = static_cast<unsigned char>(end[-1]);
}

void TextWriter::EndCopy() {
  // A CR left at the end still needs its LF; an empty copy adds nothing.
  if (m_last == '\r') {
    Write("\n", 1);
  } else if (m_last != kNone && m_last != '\n') {
    Write("\r\n", 2);
  }
  m_last = kNone;
}
