#include "io/codec/open_stream.h"

#include <cstring>
#include <string>
#include <thread>

#include "io/codec/bzip2_stream.h"
#include "io/codec/crx_decoder.h"
#include "io/codec/crx_format.h"
#include "io/codec/gzip_stream.h"
#include "io/codec/lzw_stream.h"
#include "io/codec/pipe_stream.h"
#include "io/file_env.h"

namespace codec {

namespace {

constexpr size_t kPeek = 256;

// Hands out the bytes read ahead to find the form, then the rest of inner.
class PeekSource : public ByteSource {
 public:
  PeekSource(std::unique_ptr<ByteSource> inner, std::string peeked)
      : m_inner(std::move(inner)), m_peeked(std::move(peeked)) {}

  // Never mixes the two origins in one call: with 4 peeked bytes and n = 1000, the first call
  // returns 4 and the next one reads inner. A short count is therefore not the end; only 0 is.
  size_t Read(char* buf, size_t n) override {
    if (m_pos < m_peeked.size()) {
      size_t take = m_peeked.size() - m_pos;
      if (take > n) take = n;
      std::memcpy(buf, m_peeked.data() + m_pos, take);
      m_pos += take;
      return take;
    }
    const size_t got = m_inner->Read(buf, n);
    // Inner's failure is taken over only once it gives no more bytes, so whatever it delivered
    // before failing still reaches the reader.
    if (got == 0 && m_inner->Failed()) FailLike(*m_inner);
    return got;
  }
  uint64_t Offset() const override { return m_inner->Offset(); }
  int64_t Size() const override { return m_inner->Size(); }

 private:
  std::unique_ptr<ByteSource> m_inner;
  std::string m_peeked;
  size_t m_pos = 0;
};

class FailedSink : public ByteSink {
 public:
  explicit FailedSink(const std::string& error) { Fail(error); }
  bool Write(const char*, size_t) override { return false; }
  bool Finish() override { return false; }
};

// Reads up to n bytes (fewer only at the end).
std::string ReadAhead(ByteSource& source, size_t n) {
  // Loops because a Read may return less than asked. A failure ends the loop just as the end of
  // the data does, so callers check source.Failed() afterwards.
  std::string bytes(n, '\0');
  size_t have = 0;
  while (have < n) {
    const size_t got = source.Read(&bytes[have], n - have);
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

// The compact RINEX version the text starts with; 0 when it does not.
int CrxVersion(const std::string& start) {
  // Without an LF the whole sample counts as the first line, so a text shorter than the sample is
  // still recognised.
  size_t end = start.find('\n');
  if (end == std::string::npos) end = start.size();
  if (end > 0 && start[end - 1] == '\r') --end;
  if (crx::Label(start.data(), end) != crx::kVersionLabel) return 0;
  const int digit = crx::VersionDigit(start.data(), end);
  return digit > 0 ? digit : 0;
}

// The compression whose magic number the first bytes of a file hold.
Compression CompressionOf(const char* first, size_t size) {
  // Positions past the end read as 0, a value no magic number here contains, so a short or empty
  // file falls through to kNone.
  const auto byte = [&](size_t i) { return i < size ? static_cast<unsigned char>(first[i]) : 0u; };
  if (byte(0) == 0x1f && byte(1) == 0x8b) return Compression::kGzip;
  if (byte(0) == 0x1f && byte(1) == 0x9d) return Compression::kCompress;
  if (byte(0) == 'B' && byte(1) == 'Z' && byte(2) == 'h' && byte(3) >= '1' && byte(3) <= '9')
    return Compression::kBzip2;
  return Compression::kNone;
}

}  // namespace

bool StartsEncoded(const char* first, size_t size) {
  return CompressionOf(first, size) != Compression::kNone || CrxVersion(std::string(first, size)) != 0;
}

const char* CompressionSuffix(Compression compression) {
  switch (compression) {
    case Compression::kGzip:
      return ".gz";
    case Compression::kCompress:
      return ".Z";
    case Compression::kBzip2:
      return ".bz2";
    case Compression::kNone:
      break;
  }
  return "";
}

std::unique_ptr<ByteSource> CompactDecoderOn(std::unique_ptr<ByteSource> text, Compression below, bool pipe) {
  // A .Z stream carries no checksum or length, and a cut between two code groups reads as a proper
  // end, so its end proves nothing; plain text is treated alike.
  const bool checked = below == Compression::kGzip || below == Compression::kBzip2;
  auto decoder = MakeCrxDecoder(std::move(text), checked ? CrxEnd::kChecked : CrxEnd::kUnchecked);
  if (!pipe) return decoder;
  return MakePipeSource(std::move(decoder));
}

std::unique_ptr<ByteSource> StackSource(std::unique_ptr<ByteSource> file, StreamForm* form, bool pipe,
                                        bool decodeCompact) {
  StreamForm found;
  // Set before the first early return, so form never keeps a caller's old value when the file has
  // failed.
  if (form != nullptr) *form = found;
  if (file->Failed()) return file;
  // Four bytes cover the longest magic number tested, bzip2's.
  std::string magic = ReadAhead(*file, 4);
  if (file->Failed()) return file;
  std::unique_ptr<ByteSource> text;
  found.compression = CompressionOf(magic.data(), magic.size());
  // Back to the start: seekable sources seek, others get the bytes again.
  std::unique_ptr<ByteSource> bottom;
  if (file->CanSeek() && file->Seek(0))
    bottom = std::move(file);
  else
    bottom = std::make_unique<PeekSource>(std::move(file), magic);
  switch (found.compression) {
    case Compression::kGzip:
      text = MakeGzipSource(std::move(bottom));
      break;
    case Compression::kCompress:
      text = MakeLzwSource(std::move(bottom));
      break;
    case Compression::kBzip2:
      text = MakeBzip2Source(std::move(bottom));
      break;
    case Compression::kNone:
      text = std::move(bottom);
      break;
  }
  // The pipe goes on before the read-ahead, so the decompressor is read through it from the first
  // byte. Uncompressed input gets none here and stays seekable.
  if (pipe && found.compression != Compression::kNone) text = MakePipeSource(std::move(text));
  std::string start = ReadAhead(*text, kPeek);
  if (text->Failed()) {
    // The compression is already known and still reported; crxVersion stays 0.
    if (form != nullptr) *form = found;
    return text;
  }
  found.crxVersion = CrxVersion(start);
  if (form != nullptr) *form = found;
  if (text->CanSeek() && text->Seek(0)) {
    if (found.crxVersion == 0 || !decodeCompact) return text;
    return CompactDecoderOn(std::move(text), found.compression, pipe);
  }
  // Over plain input that cannot seek this may wrap a first PeekSource: that one replayed the 4
  // magic bytes into start, and this one replays all of start, up to 256 bytes.
  text = std::make_unique<PeekSource>(std::move(text), std::move(start));
  if (found.crxVersion == 0 || !decodeCompact) return text;
  return CompactDecoderOn(std::move(text), found.compression, pipe);
}

std::unique_ptr<ByteSource> OpenSource(const std::string& path, StreamForm* form, bool pipe, bool decodeCompact) {
  auto file = std::make_unique<FileSource>(path);
  return StackSource(std::move(file), form, pipe, decodeCompact);
}

namespace {

unsigned CompressThreads(const SinkOptions& options) {
  if (options.threads >= 0) return static_cast<unsigned>(options.threads);
  return ProcessorsAvailable();
}

}  // namespace

std::unique_ptr<ByteSink> StackSink(std::unique_ptr<ByteSink> file, const StreamForm& form, const SinkOptions& options) {
  if (file->Failed()) return file;
  std::unique_ptr<ByteSink> sink;
  switch (form.compression) {
    case Compression::kGzip:
      sink = MakeGzipSink(std::move(file), options.gzipLevel, options.pipe ? CompressThreads(options) : 0);
      break;
    case Compression::kCompress:
      sink = MakeLzwSink(std::move(file));
      break;
    case Compression::kBzip2:
      sink = MakeBzip2Sink(std::move(file), options.pipe ? CompressThreads(options) : 0);
      break;
    case Compression::kNone:
      sink = std::move(file);
      break;
  }
  // gzip and bzip2 compress on workers of their own; compress (.Z) on a
  // thread of its own behind a pipe.
  if (options.pipe && form.compression == Compression::kCompress)
    sink = MakePipeSink(std::move(sink));
  if (form.crxVersion != 0) sink = MakeCrxEncoder(std::move(sink), options.crx);
  return sink;
}

std::unique_ptr<ByteSink> OpenSink(const std::string& path, const StreamForm& form, const SinkOptions& options) {
  auto file = std::make_unique<FileSink>(path);
  if (file->Failed()) return std::make_unique<FailedSink>(file->Error());
  return StackSink(std::move(file), form, options);
}

}  // namespace codec
