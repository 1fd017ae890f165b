/*
 * Reads and writes bytes through C file handles or a string in memory, and keeps the failure
 * record that the layers above share. The base classes hold on to the first failure, and the file
 * streams test it before touching their handle, so a failed one stays failed. A FileSink must be
 * finished to learn whether its last bytes could be written: its destructor closes an open handle
 * but reports nothing.
 */
#include "io/codec/byte_stream.h"

#include "io/file_env.h"

#include <cerrno>
#include <system_error>
#include <cstring>
#include <sys/stat.h>

namespace codec {

namespace {

// strerror may share one buffer between threads; several joins run at once.
std::string SystemError() { return std::generic_category().message(errno); }

#if defined(_WIN32)
int SeekFile(std::FILE* f, uint64_t offset) { return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET); }
#else
int SeekFile(std::FILE* f, uint64_t offset) { return fseeko(f, static_cast<off_t>(offset), SEEK_SET); }
#endif

}  // namespace

void ByteSource::Fail(const std::string& error) {
  if (m_failed) return;
  m_failed = true;
  m_error = error;
}

void ByteSource::FailStopped(const std::string& error, uint64_t offset) {
  // Tested here as well as in Fail: otherwise an earlier failure of another kind would keep its
  // text but be marked as data stopping early.
  if (m_failed) return;
  Fail(error);
  m_stoppedEarly = true;
  m_stopOffset = offset;
}

// Carries the kind of failure up through the layers, so a file cut off below a decoder still lets
// the top reader keep what came before.
void ByteSource::FailLike(const ByteSource& other) {
  if (other.StoppedEarly()) FailStopped(other.Error(), other.StopOffset());
  else Fail(other.Error());
}

bool ByteSink::Fail(const std::string& error) {
  if (!m_failed) {
    m_failed = true;
    m_error = error;
  }
  return false;
}

// Without the leading :: the name would find this function itself and recurse without end.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode) { return ::OpenFile(utf8Path, mode); }

FileSource::FileSource(const std::string& path) : m_path(path) {
  m_file = OpenFile(path, "rb");
  if (m_file == nullptr) {
    Fail("cannot open " + path + ": " + SystemError());
    return;
  }
  struct stat info {};
  if (fstat(fileno(m_file), &info) == 0 && S_ISREG(info.st_mode)) m_size = static_cast<int64_t>(info.st_size);
}

FileSource::~FileSource() {
  if (m_file != nullptr) std::fclose(m_file);
}

size_t FileSource::Read(char* buf, size_t n) {
  if (Failed() || m_file == nullptr || n == 0) return 0;
  const size_t got = std::fread(buf, 1, n, m_file);
  m_offset += got;
  // Bytes read before an error are returned first; the handle's error flag stays set, so the call
  // that gets none reports it.
  if (got == 0 && std::ferror(m_file)) Fail("cannot read " + m_path + " at byte " + std::to_string(m_offset) + ": " + SystemError());
  return got;
}

bool FileSource::Seek(uint64_t offset) {
  if (Failed() || m_file == nullptr) return false;
  if (m_size >= 0 && offset > static_cast<uint64_t>(m_size)) return false;
  if (SeekFile(m_file, offset) != 0) return false;
  // An error flag left from before would turn a later plain end of file into a failure in Read.
  std::clearerr(m_file);
  m_offset = offset;
  return true;
}

FileSink::FileSink(const std::string& path) : m_path(path) {
  m_file = OpenFile(path, "wb");
  if (m_file == nullptr) Fail("cannot create " + path + ": " + SystemError());
}

FileSink::FileSink(std::FILE* file, const std::string& name) : m_path(name), m_file(file) {
  if (m_file == nullptr) Fail("cannot create " + name);
}

FileSink::~FileSink() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool FileSink::Write(const char* data, size_t n) {
  if (Failed() || m_file == nullptr) return false;
  if (n == 0) return true;
  if (std::fwrite(data, 1, n, m_file) != n)
    return Fail("cannot write " + m_path + " at byte " + std::to_string(m_written) + ": " + SystemError());
  m_written += n;
  return true;
}

bool FileSink::Finish() {
  if (Failed() || m_file == nullptr) return false;
  std::FILE* file = m_file;
  // Cleared first, so the destructor cannot close the handle a second time.
  m_file = nullptr;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  // Taken before fclose, which may overwrite errno and has to run even after a failed flush to
  // release the handle.
  const std::string error = flushed ? std::string() : SystemError();
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed)
    return Fail("cannot write " + m_path + ": " + (flushed ? SystemError() : error));
  return true;
}

// A chunk of 0 becomes 1, as a Read that returns 0 would mean the end.
MemorySource::MemorySource(std::string data, size_t maxChunk)
    : m_data(std::move(data)), m_maxChunk(maxChunk == 0 ? 1 : maxChunk) {}

size_t MemorySource::Read(char* buf, size_t n) {
  size_t count = m_data.size() - m_offset;
  if (count > n) count = n;
  if (count > m_maxChunk) count = m_maxChunk;
  if (count > 0) std::memcpy(buf, m_data.data() + m_offset, count);
  m_offset += count;
  return count;
}

bool MemorySource::Seek(uint64_t offset) {
  if (offset > m_data.size()) return false;
  m_offset = static_cast<size_t>(offset);
  return true;
}

bool MemorySink::Write(const char* data, size_t n) {
  if (Failed()) return false;
  if (m_finished) return Fail("write after the end of the output");
  // The subtraction cannot wrap, as the bytes held never exceed the limit, while a sum with n
  // could. With limit 10 and 8 held, n = 3 is more than 2: it fails and none of the three is
  // stored.
  if (n > m_limit - m_data.size()) return Fail("no space left at byte " + std::to_string(m_data.size()));
  m_data.append(data, n);
  return true;
}

bool MemorySink::Finish() {
  if (Failed()) return false;
  m_finished = true;
  return true;
}

bool ReadAll(ByteSource& source, std::string& out) {
  char buf[65536];
  for (;;) {
    const size_t got = source.Read(buf, sizeof buf);
    if (got == 0) break;
    out.append(buf, got);
  }
  return !source.Failed();
}

}  // namespace codec
