// ByteSource and ByteSink: the byte streams below the RINEX text reader and
// writer. A source hands out the (decoded) bytes of one input; a sink takes
// the bytes of one output. Layers stack: a decompressing source reads from
// the source below it, a compressing sink writes to the sink below it, and
// the bottom of every stack is a plain file or a block of memory.
//
// Failure convention, the same for every stream:
// - A source's Read returns 0 at the end and on failure; Failed() tells the
//   two apart. After a failure every Read returns 0 and Error() keeps the
//   first failure's text, which names the byte offset of the underlying
//   (compressed) input where reading failed.
// - One failure is told apart from the others: StoppedEarly(), the data stop
//   before the stream's end (a file cut off, as an interrupted download
//   leaves it) while what came before is sound. Every byte handed out up to
//   that failure is good text; a reader may keep it and leave out the rest.
// - A sink's Write and Finish return false on failure; Failed() and Error()
//   then tell why. Once failed, a sink refuses every further call.
// Streams are not thread-safe; one thread uses a stream at a time.
#ifndef SPLICER_IO_CODEC_BYTE_STREAM_H
#define SPLICER_IO_CODEC_BYTE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace codec {

// The size of the blocks a decoder or encoder keeps, from the size it uses
// in production. Fuzzing builds use small blocks: setting up a stream then
// costs little per input, and short inputs cross block edges.
constexpr size_t BlockSize(size_t production) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  return production < 4096 ? production : 4096;
#else
  return production;
#endif
}

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Copies up to n bytes into buf; returns how many (0 only at the end or on
  // failure). May return fewer than n before the end.
  virtual size_t Read(char* buf, size_t n) = 0;
  // Bytes of the underlying file consumed so far: the compressed position
  // for a decompressing source (progress = Offset() / size of the file).
  virtual uint64_t Offset() const = 0;
  // Seeking is offered by plain file and memory sources only: Seek moves to
  // a byte offset (false, without failing the source, when out of range).
  virtual bool CanSeek() const { return false; }
  virtual bool Seek(uint64_t /*offset*/) { return false; }
  // Size of the underlying file in bytes; -1 when unknown.
  virtual int64_t Size() const { return -1; }

  bool Failed() const { return m_failed; }
  const std::string& Error() const { return m_error; }
  // The failure is that the data stop early (see above); StopOffset() is
  // the byte of the underlying file where they stop.
  bool StoppedEarly() const { return m_stoppedEarly; }
  uint64_t StopOffset() const { return m_stopOffset; }

 protected:
  // Records the first failure; later ones are ignored.
  void Fail(const std::string& error);
  // Records the data stopping early at offset of the underlying file.
  void FailStopped(const std::string& error, uint64_t offset);
  // Records the failure of other (a source below or beside this one), of
  // the same kind.
  void FailLike(const ByteSource& other);

 private:
  bool m_failed = false;
  bool m_stoppedEarly = false;
  uint64_t m_stopOffset = 0;
  std::string m_error;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Takes all n bytes or fails.
  virtual bool Write(const char* data, size_t n) = 0;
  // Writes what is buffered and the format's trailer, then finishes the sink
  // below. Call once, after the last Write; a sink destroyed without Finish
  // leaves an incomplete output (the caller throws it away).
  virtual bool Finish() = 0;

  bool Failed() const { return m_failed; }
  const std::string& Error() const { return m_error; }

 protected:
  // Records the first failure and returns false.
  bool Fail(const std::string& error);

 private:
  bool m_failed = false;
  std::string m_error;
};

// Opens a file by its UTF-8 name with a C-library mode ("rb", "wb"). The one
// place that turns names into handles, so another platform's name handling
// goes here. nullptr (errno set) on failure.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);

// A plain file, read as it is. Seekable; 64-bit offsets.
class FileSource : public ByteSource {
 public:
  // Check Failed() after construction: a file that cannot be opened fails
  // the source at once.
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  size_t Read(char* buf, size_t n) override;
  uint64_t Offset() const override { return m_offset; }
  bool CanSeek() const override { return true; }
  bool Seek(uint64_t offset) override;
  int64_t Size() const override { return m_size; }

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  uint64_t m_offset = 0;
  int64_t m_size = -1;
};

// A plain file, created or truncated. Finish flushes and closes it and
// fails when the system reports a write error (a full disk).
class FileSink : public ByteSink {
 public:
  explicit FileSink(const std::string& path);
  // Takes over file, open for writing; name stands for it in messages.
  FileSink(std::FILE* file, const std::string& name);
  ~FileSink() override;
  bool Write(const char* data, size_t n) override;
  bool Finish() override;

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  uint64_t m_written = 0;
};

// Bytes held in memory (tests, fuzzing). maxChunk limits what one Read
// returns, so tests can cut the input at every point.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string data, size_t maxChunk = SIZE_MAX);
  size_t Read(char* buf, size_t n) override;
  uint64_t Offset() const override { return m_offset; }
  bool CanSeek() const override { return true; }
  bool Seek(uint64_t offset) override;
  int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }

 private:
  std::string m_data;
  size_t m_maxChunk;
  size_t m_offset = 0;
};

// Collects what is written. limit: the sink fails (like a full disk) when
// more than limit bytes would be held.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(size_t limit = SIZE_MAX) : m_limit(limit) {}
  bool Write(const char* data, size_t n) override;
  bool Finish() override;
  const std::string& Data() const { return m_data; }
  bool Finished() const { return m_finished; }

 private:
  std::string m_data;
  size_t m_limit;
  bool m_finished = false;
};

// Reads the rest of source into out, appending; false when it failed.
// For tests and tools only: it holds everything in memory.
bool ReadAll(ByteSource& source, std::string& out);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_BYTE_STREAM_H
