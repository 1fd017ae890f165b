#include "io/codec/gzip_stream.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "io/codec/input_buffer.h"

namespace codec {

namespace {

constexpr size_t kBlock = BlockSize(size_t{1} << 18);

class GzipSource : public ByteSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> inner) : m_in(std::move(inner), kBlock) {
    std::memset(&m_z, 0, sizeof m_z);
    if (inflateInit2(&m_z, 16 + MAX_WBITS) != Z_OK) {
      Fail("gzip: out of memory");
      return;
    }
    m_ready = true;
  }
  ~GzipSource() override {
    if (m_ready) inflateEnd(&m_z);
  }

  size_t Read(char* buf, size_t n) override {
    if (!m_deferred.empty()) Fail(m_deferred);
    if (Failed() || m_done || n == 0) return 0;
    if (n > UINT_MAX) n = UINT_MAX;
    m_z.next_out = reinterpret_cast<Bytef*>(buf);
    m_z.avail_out = static_cast<uInt>(n);
    while (m_z.avail_out == n) {
      if (m_between) {
        if (!NextMember()) return 0;
        continue;
      }
      // At the end of the input zlib may still hold output (a match longer
      // than the room left): it is asked with no input until it has none.
      const bool atEnd = m_in.Available() == 0 && !m_in.Refill();
      if (atEnd && m_in.InnerFailed()) {
        FailLike(m_in.Inner());
        return 0;
      }
      m_z.next_in = atEnd ? nullptr : const_cast<Bytef*>(m_in.Data());
      m_z.avail_in = atEnd ? 0 : static_cast<uInt>(m_in.Available());
      const int status = inflate(&m_z, Z_NO_FLUSH);
      if (!atEnd) m_in.Consume(m_in.Available() - m_z.avail_in);
      if (atEnd && status != Z_STREAM_END && m_z.avail_out == n) {
        StopAt("gzip data cut off");
        return 0;
      }
      if (status == Z_STREAM_END) {
        m_between = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        const std::string error = std::string("damaged gzip data (") + (m_z.msg != nullptr ? m_z.msg : "zlib error") +
                                  ") at byte " + std::to_string(m_in.Offset());
        // What came out before the damage goes out first, whatever the
        // size of the pieces the input came in.
        if (m_z.avail_out == n) Fail(error);
        else m_deferred = error;
        return n - m_z.avail_out;
      }
    }
    return n - m_z.avail_out;
  }

  uint64_t Offset() const override { return m_in.Offset(); }
  int64_t Size() const override { return m_in.Size(); }

 private:
  // After a member's end: true when another member starts (the stream is
  // reset for it), false at the end of the file or on failure.
  bool NextMember() {
    for (;;) {
      if (m_in.Available() == 0 && !m_in.Refill()) {
        if (m_in.InnerFailed()) {
          FailLike(m_in.Inner());
          return false;
        }
        m_done = true;
        return false;
      }
      const unsigned char first = m_in.Data()[0];
      if (first == 0 && !m_padding) {
        m_padding = true;
      }
      if (m_padding) {
        if (first != 0) {
          FailAt("unexpected data after gzip padding");
          return false;
        }
        m_in.Consume(1);
        continue;
      }
      if (first != 0x1f) {
        FailAt("unexpected data after a gzip member");
        return false;
      }
      inflateReset(&m_z);
      m_between = false;
      return true;
    }
  }

  void FailAt(const char* what) { Fail(std::string(what) + " at byte " + std::to_string(m_in.Offset())); }
  // The input ended before the member did: the data stop early.
  void StopAt(const char* what) {
    FailStopped(std::string(what) + " at byte " + std::to_string(m_in.Offset()), m_in.Offset());
  }

  InputBuffer m_in;
  z_stream m_z;
  bool m_ready = false;
  bool m_between = false;  // a member ended; the next has not started
  bool m_padding = false;  // zero bytes after the last member
  bool m_done = false;
  std::string m_deferred;  // a failure after bytes that still go out
};

class GzipSink : public ByteSink {
 public:
  GzipSink(std::unique_ptr<ByteSink> inner, int level) : m_inner(std::move(inner)), m_out(kBlock) {
    std::memset(&m_z, 0, sizeof m_z);
    if (level < 1 || level > 9) level = 6;
    if (deflateInit2(&m_z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      Fail("gzip: out of memory");
      return;
    }
    m_ready = true;
  }
  ~GzipSink() override {
    if (m_ready) deflateEnd(&m_z);
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    while (n > 0) {
      const size_t part = n > UINT_MAX ? UINT_MAX : n;
      m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      m_z.avail_in = static_cast<uInt>(part);
      if (!Run(Z_NO_FLUSH)) return false;
      data += part;
      n -= part;
    }
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    m_z.avail_in = 0;
    if (!Run(Z_FINISH)) return false;
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  bool Run(int flush) {
    for (;;) {
      m_z.next_out = m_out.data();
      m_z.avail_out = static_cast<uInt>(m_out.size());
      const int status = deflate(&m_z, flush);
      if (status == Z_STREAM_ERROR) return Fail("gzip: compression failed");
      const size_t produced = m_out.size() - m_z.avail_out;
      if (produced > 0 && !m_inner->Write(reinterpret_cast<const char*>(m_out.data()), produced))
        return Fail(m_inner->Error());
      if (flush == Z_FINISH ? status == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0)) return true;
    }
  }

  std::unique_ptr<ByteSink> m_inner;
  std::vector<Bytef> m_out;
  z_stream m_z;
  bool m_ready = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeGzipSource(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<GzipSource>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeGzipSink(std::unique_ptr<ByteSink> inner, int level) {
  return std::make_unique<GzipSink>(std::move(inner), level);
}

}  // namespace codec
