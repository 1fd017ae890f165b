// The one platform choice of this file: 64-bit stream offsets.
#ifdef _WIN32
#include <cstdio>
#define SPLICER_SEEK _fseeki64
#define SPLICER_TELL _ftelli64
#else
#ifndef _FILE_OFFSET_BITS
// The macro has to be set before the first system header is read, since those headers choose the
// width of off_t from it.
#define _FILE_OFFSET_BITS 64  // a 64-bit off_t on 32-bit systems as well
#endif
#include <sys/types.h>

#include <cstdio>
#define SPLICER_SEEK fseeko
#define SPLICER_TELL ftello
#endif

#include "gps/gps_file.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "io/file_env.h"
#include "gps/gps_error.h"
#include "io/path.h"

namespace {

// Positions here must match the enum below: entry 0 is the class tag, and each enum value is the
// index of its message. An entry inserted in the middle would shift the messages of the later
// codes.
const char* const kFileErrors[] = {
    "CLASS GPSFile:",
    "Invalid Operation",
    "Cannot Seek File",
    "Invalid File Mode",
    "Cannot Open File",
    "Invalid File Name",
    "Access not set",
    "File is already open",
    "Could not read from file",
    "Could not write to file",
    "Could not allocate memory",
};
constexpr int kFileErrorCount = sizeof(kFileErrors) / sizeof(kFileErrors[0]);

enum {
  kInvalidOperation = 1,
  kCannotSeek = 2,
  kInvalidMode = 3,
  kCannotOpen = 4,
  kInvalidName = 5,
  kAlreadyOpen = 7,
  kCannotWrite = 9
};

bool SeekStream(std::FILE* stream, int64_t offset, int whence) {
  return SPLICER_SEEK(stream, offset, whence) == 0;
}

int64_t TellStream(std::FILE* stream) { return static_cast<int64_t>(SPLICER_TELL(stream)); }

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(FsPath(path), ec);
}

// Size of the file at path through a stream of its own; -1 when it cannot
// be opened or measured.
int64_t SizeOfClosedFile(const std::string& path) {
  std::FILE* stream = OpenFile(path, "rb");
  if (stream == nullptr) return -1;
  int64_t size = -1;
  if (SeekStream(stream, 0, SEEK_END)) size = TellStream(stream);
  std::fclose(stream);  // read-only: nothing to lose
  return size;
}

}  // namespace

GPSFile::GPSFile(const GPSString& name, const GPSString& mode) {
  SetName(name);  // cannot fail: the file is closed
  SetMode(mode);
}

GPSFile::~GPSFile() {
  // Close reports an error on a closed file, so the test keeps the destructor from overwriting
  // g_strLastError when there is nothing to close.
  if (m_bOpen) Close();
}

void GPSFile::Error(int severity, int index) const {
  ReportFromTable(kFileErrors, kFileErrorCount, severity, index);
}

bool GPSFile::Open() {
  if (m_bOpen) {
    Error(SEVERITY_DEBUG, kAlreadyOpen);
    return false;
  }
  // Each report replaces the one before it, so the order of the pair matters: g_strLastError ends
  // as "Cannot Open File", here and for an empty mode below.
  if (m_strName.GetLength() == 0) {
    Error(SEVERITY_DEBUG, kInvalidName);
    Error(SEVERITY_DEBUG, kCannotOpen);
    return false;
  }
  if (m_strMode.GetLength() == 0) {
    Error(SEVERITY_DEBUG, kInvalidMode);
    Error(SEVERITY_DEBUG, kCannotOpen);
    return false;
  }
  const std::string path = m_strName.GetText();
  // A folder opens as a stream on some systems, a FIFO without a writer
  // blocks the open for ever, and a device is never a data file.
  m_strOpenProblem = NotARegularFile(path);
  // An empty problem text means the path may be tried. A refused kind of file never reaches
  // OpenFile, which is handed the same member to receive its own reason.
  std::FILE* stream = m_strOpenProblem.empty() ? OpenFile(path, m_strMode.GetText(), &m_strOpenProblem) : nullptr;
  if (stream == nullptr) {
    Error(SEVERITY_DEBUG, kCannotOpen);
    return false;
  }
  TakeStream(stream);
  return true;
}

bool GPSFile::Adopt(std::FILE* stream) {
  if (m_bOpen) {
    Error(SEVERITY_DEBUG, kAlreadyOpen);
    return false;
  }
  if (stream == nullptr) {
    Error(SEVERITY_DEBUG, kCannotOpen);
    return false;
  }
  TakeStream(stream);
  return true;
}

// Last step of both Open and Adopt, reached only while closed, so the buffer replaced here no
// longer serves a stream. C allows setvbuf only before any other operation on a stream, which is
// why it comes first.
void GPSFile::TakeStream(std::FILE* stream) {
  m_streamBuffer = ByteBuffer(m_nStreamBuffer);
  if (std::setvbuf(stream, m_streamBuffer.data(), _IOFBF, m_nStreamBuffer) != 0) {
    m_streamBuffer = ByteBuffer();  // the stream keeps its own default buffer
  }
  m_pStream = stream;
  m_nWriteError = 0;
  m_bOpen = true;
  m_strOpenProblem.clear();
}

// Leaves m_nWriteError alone, so the cause of a failed write can still be read after closing; the
// next successful Open or Adopt resets it.
bool GPSFile::Close() {
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  // The close result is deliberately not examined; Flush is the checked way.
  static_cast<void>(std::fclose(m_pStream));
  m_pStream = nullptr;
  m_streamBuffer = ByteBuffer();
  m_bOpen = false;
  return true;
}

bool GPSFile::SetName(const GPSString& name) {
  if (m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidName);
    return false;
  }
  m_strName = name;
  return true;
}

bool GPSFile::SetMode(const GPSString& mode) {
  if (m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  m_strMode = mode;
  return true;
}

bool GPSFile::Rewind() {
  // The open test comes first, so the null m_pStream of a closed file never reaches the seek.
  if (!m_bOpen || !SeekStream(m_pStream, 0, SEEK_SET)) {
    Error(SEVERITY_DEBUG, kCannotSeek);
    return false;
  }
  return true;
}

bool GPSFile::Seek(int origin, int64_t offset) {
  // The C standard does not fix the values of the SEEK constants, so origin goes through this
  // table; the range test below keeps the index within 0 to 2.
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    Error(SEVERITY_DEBUG, kCannotSeek);
    return false;
  }
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  return SeekStream(m_pStream, offset, kWhence[origin]);
}

int64_t GPSFile::Tell() {
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return -1;
  }
  return TellStream(m_pStream);
}

// Checks the name on disk even for an open file, so an adopted stream whose name does not exist
// there gets -1. An open file is measured through its own stream: at position 100 of a 5000-byte
// file it seeks to the end, reads 5000 and seeks back to 100. Buffered output is counted too,
// since the seek writes it out first.
int64_t GPSFile::GetSize() {
  const std::string path = m_strName.GetText();
  if (m_strName.GetLength() == 0 || !Exists() || IsFolder(path)) {
    Error(SEVERITY_DEBUG, kInvalidName);
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return -1;
  }
  if (!m_bOpen) return SizeOfClosedFile(path);
  const int64_t position = TellStream(m_pStream);
  if (position < 0) return -1;
  int64_t size = -1;
  if (SeekStream(m_pStream, 0, SEEK_END)) size = TellStream(m_pStream);
  // If the old position cannot be restored, the next read or write would land in the wrong place,
  // so this fails even when the size was found.
  if (!SeekStream(m_pStream, position, SEEK_SET)) return -1;
  return size;
}

bool GPSFile::Exists() const {
  std::error_code ec;
  return !m_strName.IsNull() && std::filesystem::exists(FsPath(m_strName.GetText()), ec);
}

bool GPSFile::Read(void* buffer, size_t size, size_t count) {
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  // fread counts complete records only: asked for 4 records of 100 bytes with 350 bytes left, it
  // returns 3 and the result is false, although the buffer has been partly filled.
  return std::fread(buffer, size, count, m_pStream) >= count;
}

bool GPSFile::Write(const void* buffer, size_t size, size_t count) {
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  // A failing fwrite need not set errno on every platform, so clearing it first keeps an older,
  // unrelated number from being stored as the cause.
  errno = 0;
  if (std::fwrite(buffer, size, count, m_pStream) < count) {
    m_nWriteError = errno;
    Error(SEVERITY_DEBUG, kCannotWrite);
    return false;
  }
  return true;
}

bool GPSFile::Flush() {
  if (!m_bOpen) {
    Error(SEVERITY_DEBUG, kInvalidOperation);
    return false;
  }
  errno = 0;
  // Success means that the system has taken the bytes, not that they have reached the disk.
  if (std::fflush(m_pStream) != 0) {
    m_nWriteError = errno;
    Error(SEVERITY_DEBUG, kCannotWrite);
    return false;
  }
  return true;
}
