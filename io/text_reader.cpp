#include "io/text_reader.h"

#include <algorithm>
#include <cstring>

#include "io/file_env.h"
#include "io/job_thread.h"
#include "io/path.h"
#include "io/codec/open_stream.h"

namespace {

// Bytes that must be in view to cut the next piece: 99 characters, a CR and
// the LF that may follow them.
constexpr size_t kWindow = TextReader::kMaxPiece + 2;
constexpr size_t kFirstRead = size_t{16} << 10;

// 64-bit stream positioning.
int SeekStream(std::FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
  return _fseeki64(file, offset, origin);
#else
  return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

int64_t TellStream(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

}  // namespace

TextReader::TextReader(size_t blockSize) : m_nBlock(std::max<size_t>(blockSize, 256)) {}

TextReader::~TextReader() { Close(); }

void TextReader::StartReadAhead() {
  if (m_pAhead == nullptr) m_pAhead = JobThread::ForThisThread();
  // A job thread still busy (writing the output's last full buffer) would
  // leave this thread waiting for both: the next block is then read here,
  // when it is needed, and the two threads share the reads as they have time.
  if (!m_pAhead->Idle()) return;
  if (m_aheadBuffer.size() != m_buffer.size()) m_aheadBuffer.resize(m_buffer.size());
  m_bAheadPending = true;
  m_nAheadTicket = m_pAhead->Run([this] {
    m_nAheadGot = std::fread(m_aheadBuffer.data() + kWindow, 1, m_nBlock, m_pFile);
    m_bAheadError = m_nAheadGot < m_nBlock && std::ferror(m_pFile) != 0;
  });
}

void TextReader::DropReadAhead() {
  if (!m_bAheadPending) return;
  m_pAhead->Wait(m_nAheadTicket);
  m_bAheadPending = false;
}

bool TextReader::Open(const std::string& path, bool readAhead) {
  Close();
  // A FIFO would block the open (or the reads) for ever; folders and devices
  // hold no text.
  if (!NotARegularFile(path).empty()) return false;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  Adopt(file, path, readAhead);
  m_nFileSize = Size();
  // The first bytes tell a compressed or compact file from plain text.
  char first[80];
  const size_t got = std::fread(first, 1, sizeof(first), m_pFile);
  if (codec::StartsEncoded(first, got)) {
    std::fclose(m_pFile);
    m_pFile = nullptr;
    StartReading();
    return OpenSource();
  }
  if (SeekStream(m_pFile, 0, SEEK_SET) != 0) {
    Close();
    return false;
  }
  StartReading();
  return true;
}

bool TextReader::OpenStandIn(std::FILE* stream, uint64_t fileSize, bool readAhead) {
  Close();
  if (stream == nullptr) return false;
  Adopt(stream, std::string(), readAhead);
  if (SeekStream(m_pFile, 0, SEEK_SET) != 0) {
    Close();
    return false;
  }
  m_nStandInText = Size();
  m_nFileSize = fileSize;
  StartReading();
  return true;
}

void TextReader::Adopt(std::FILE* file, const std::string& path, bool readAhead) {
  m_pFile = file;
  // Reads go straight into our own block buffer (and finding the size or
  // the first bytes reads nothing ahead).
  std::setvbuf(m_pFile, nullptr, _IONBF, 0);
  m_bReadAhead = readAhead;
  m_strPath = path;
  m_strError.clear();
  m_bFailed = false;
}

void TextReader::StartReading() {
  if (m_buffer.size() != m_nBlock + kWindow) m_buffer.resize(m_nBlock + kWindow);
  Reset();
}

bool TextReader::OpenSource() {
  m_pSource = codec::OpenSource(m_strPath, &m_form, m_bReadAhead);
  // Opened a moment ago: what fails now is the content.
  if (m_pSource->Failed()) SourceFailed();
  return true;
}

void TextReader::SourceFailed() {
  m_bFailed = true;
  m_strError = m_pSource->Error();
  if (m_pSource->StoppedEarly()) {
    m_bStopped = true;
    m_nStopAt = m_pSource->StopOffset();
  }
}

void TextReader::RunDry() {
  if (!m_bFailAhead) return;
  m_bFailAhead = false;
  if (m_pSource != nullptr) {
    SourceFailed();
  } else {
    m_bFailed = true;
  }
}

void TextReader::Close() {
  DropReadAhead();
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_pSource.reset();
  m_form = codec::StreamForm();
  m_nStandInText = 0;
  m_bStopped = false;
  m_nStopAt = 0;
  Reset();
}

uint64_t TextReader::SourceOffset() const {
  if (m_pSource != nullptr) return m_pSource->Offset();
  if (m_nStandInText != 0) {
    const double share = static_cast<double>(m_nConsumed) / static_cast<double>(m_nStandInText);
    return static_cast<uint64_t>(share * static_cast<double>(m_nFileSize));
  }
  return m_nConsumed;
}

void TextReader::Reset() {
  m_nPos = m_nEnd = 0;
  m_bEof = false;
  m_bFailAhead = false;
  m_nConsumed = 0;
  m_nNextRead = std::min(m_nBlock, kFirstRead);
}

bool TextReader::Rewind() {
  if (!Seek(0)) return false;
  m_bFailed = false;
  return true;
}

bool TextReader::Seek(uint64_t offset) {
  if (m_pSource != nullptr) {
    // Decoded text: from the start again, reading up to offset.
    m_pSource.reset();
    Reset();
    m_bFailed = false;
    m_strError.clear();
    OpenSource();
    while (m_nConsumed < offset) {
      if (m_nPos == m_nEnd && !Fill()) {
        RunDry();
        break;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(m_nEnd - m_nPos, offset - m_nConsumed));
      m_nPos += take;
      m_nConsumed += take;
    }
    // Data that stop early beyond offset do not keep it from being reached.
    return m_nConsumed == offset && (!m_bFailed || m_bStopped);
  }
  if (m_pFile == nullptr) return false;
  DropReadAhead();
  std::clearerr(m_pFile);
  if (SeekStream(m_pFile, static_cast<int64_t>(offset), SEEK_SET) != 0) {
    m_bFailed = true;
    return false;
  }
  Reset();
  m_nConsumed = offset;
  return true;
}

uint64_t TextReader::Size() {
  if (m_pFile == nullptr) return 0;
  // A block read ahead is kept: the position is the end of it.
  if (m_bAheadPending) m_pAhead->Wait(m_nAheadTicket);
  // The stream is unbuffered: its position is the end of what was read.
  const int64_t here = TellStream(m_pFile);
  if (here < 0 || SeekStream(m_pFile, 0, SEEK_END) != 0) return 0;
  const int64_t size = TellStream(m_pFile);
  if (SeekStream(m_pFile, here, SEEK_SET) != 0) m_bFailed = true;
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool TextReader::Fill() {
  if (!IsOpen() || m_bEof) return false;
  if (m_nPos > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_nPos, m_nEnd - m_nPos);
    m_nEnd -= m_nPos;
    m_nPos = 0;
  }
  const size_t want = std::min(m_buffer.size() - m_nEnd, m_nNextRead);
  if (want == 0) return false;
  if (m_pSource != nullptr) {
    // A source may hand out less than asked before its end.
    size_t got = 0;
    while (got < want) {
      const size_t n = m_pSource->Read(m_buffer.data() + m_nEnd + got, want - got);
      if (n == 0) break;
      got += n;
    }
    m_nEnd += got;
    m_nNextRead = m_nBlock;
    if (got < want) {
      if (m_pSource->Failed()) m_bFailAhead = true;
      m_bEof = true;
    }
    return got > 0;
  }
  if (m_bAheadPending) {
    // The block read ahead, after what is left of this one: in front of it
    // where that fits (Fill is asked for more only when less than a piece's
    // window is left), else both into a buffer of their own.
    m_pAhead->Wait(m_nAheadTicket);
    m_bAheadPending = false;
    // (Taken before the next block is asked for: its job sets them anew.)
    const size_t got = m_nAheadGot;
    const bool error = m_bAheadError;
    const size_t left = m_nEnd;
    if (left <= kWindow) {
      std::memcpy(m_aheadBuffer.data() + kWindow - left, m_buffer.data(), left);
      m_buffer.swap(m_aheadBuffer);
      m_nPos = kWindow - left;
    } else {
      ByteBuffer joined(left + got + kWindow);
      std::memcpy(joined.data(), m_buffer.data(), left);
      std::memcpy(joined.data() + left, m_aheadBuffer.data() + kWindow, got);
      m_buffer.swap(joined);
      m_nPos = 0;
    }
    m_nEnd = m_nPos + left + got;
    if (got < m_nBlock) {
      if (error) m_bFailAhead = true;
      m_bEof = true;
    } else {
      StartReadAhead();
    }
    return got > 0;
  }
  const size_t got = std::fread(m_buffer.data() + m_nEnd, 1, want, m_pFile);
  m_nEnd += got;
  m_nNextRead = m_nBlock;
  if (got < want) {
    if (std::ferror(m_pFile)) m_bFailAhead = true;
    m_bEof = true;
  } else if (m_bReadAhead) {
    // Reading through: the next block is read while this one is used.
    StartReadAhead();
  }
  return got > 0;
}

bool TextReader::ReadPiece(TextPiece& piece) {
  if (!IsOpen()) return false;
  while (m_nEnd - m_nPos < kWindow && !m_bEof) {
    if (!Fill()) break;
  }
  const size_t avail = m_nEnd - m_nPos;
  if (avail == 0) {
    RunDry();
    return false;
  }

  const char* p = m_buffer.data() + m_nPos;
  const size_t window = std::min(avail, kWindow);
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', window));
  size_t take = kMaxPiece;
  piece.text = p;
  piece.length = kMaxPiece;
  piece.newline = false;
  if (lf != nullptr) {
    const size_t at = static_cast<size_t>(lf - p);
    const size_t chars = (at > 0 && p[at - 1] == '\r') ? at - 1 : at;
    if (chars < kMaxPiece) {  // fits with its newline
      piece.length = chars;
      piece.newline = true;
      take = at + 1;
    }
  } else if (avail < kWindow) {
    // Only at the end of the file: the rest is the last line.
    const size_t chars = (p[avail - 1] == '\r') ? avail - 1 : avail;
    if (chars <= kMaxPiece) {
      piece.length = chars;
      take = avail;
    }
  }
  m_nPos += take;
  m_nConsumed += take;
  return true;
}

bool TextReader::ReadBlock(const char*& data, size_t& size) {
  if (!IsOpen()) return false;
  if (m_nPos == m_nEnd && !Fill()) {
    RunDry();
    return false;
  }
  data = m_buffer.data() + m_nPos;
  size = m_nEnd - m_nPos;
  m_nConsumed += size;
  m_nPos = m_nEnd;
  return true;
}
