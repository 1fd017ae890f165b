#include "io/codec/gzip_stream.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "io/codec/input_buffer.h"
#include "io/codec/ordered_work.h"

namespace codec {

namespace {

constexpr size_t kBlock = BlockSize(size_t{1} << 18);
// A header's worth of the file first (see InputBuffer), then more.
constexpr size_t kFirstRead = size_t{16} << 10;

class GzipSource : public ByteSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> inner) : m_in(std::move(inner), kBlock, kFirstRead) {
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

// One gzip member made of blocks deflated each on its own, with the 32 KiB
// of text before the block as its dictionary (so the ratio stays that of
// one stream): every block but the last ends with a sync flush, which ends
// its deflate data on a byte boundary, and the blocks' deflate data in
// order are one valid deflate stream. The CRC of the whole is combined from
// the blocks'. The blocks are deflated on worker threads while the writer
// goes on; they are written in order, so the bytes do not depend on the
// number of threads (none: each block is deflated in Write).
constexpr size_t kDeflateBlock = BlockSize(size_t{1} << 17);
constexpr size_t kWindow = 32768;

struct DeflateJob {
  std::vector<Bytef> input;
  std::vector<Bytef> dictionary;  // the text before input, up to 32 KiB
  bool last = false;
  std::vector<Bytef> output;
  uLong crc = 0;
  bool ok = true;
};

// A raw deflate stream at one level, reset for each block.
class BlockDeflater {
 public:
  explicit BlockDeflater(int level) {
    std::memset(&m_z, 0, sizeof m_z);
    m_ready = deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~BlockDeflater() {
    if (m_ready) deflateEnd(&m_z);
  }
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  void Deflate(DeflateJob& job) {
    job.crc = crc32(0L, job.input.data(), static_cast<uInt>(job.input.size()));
    job.ok = m_ready && deflateReset(&m_z) == Z_OK;
    if (job.ok && !job.dictionary.empty())
      job.ok = deflateSetDictionary(&m_z, job.dictionary.data(), static_cast<uInt>(job.dictionary.size())) == Z_OK;
    if (!job.ok) return;
    // Room for the block however it compresses, the flush's marker and the
    // end of the stream besides.
    job.output.resize(deflateBound(&m_z, static_cast<uLong>(job.input.size())) + 64);
    m_z.next_in = job.input.data();
    m_z.avail_in = static_cast<uInt>(job.input.size());
    m_z.next_out = job.output.data();
    m_z.avail_out = static_cast<uInt>(job.output.size());
    const int status = deflate(&m_z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    job.ok = job.last ? status == Z_STREAM_END : (status == Z_OK && m_z.avail_in == 0 && m_z.avail_out != 0);
    job.output.resize(job.output.size() - m_z.avail_out);
  }

 private:
  z_stream m_z;
  bool m_ready = false;
};

class GzipSink : public ByteSink {
 public:
  GzipSink(std::unique_ptr<ByteSink> inner, int level, unsigned threads)
      : m_inner(std::move(inner)),
        m_level(level < 1 || level > 9 ? 6 : level),
        m_maxPending(2 * threads + 1),
        m_work(threads, [this] {
          auto deflater = std::make_shared<BlockDeflater>(m_level);
          return [deflater](DeflateJob& job) { deflater->Deflate(job); };
        }) {
    m_current.reserve(kDeflateBlock);
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    while (n > 0) {
      const size_t room = kDeflateBlock - m_current.size();
      const size_t part = n < room ? n : room;
      m_current.insert(m_current.end(), reinterpret_cast<const Bytef*>(data), reinterpret_cast<const Bytef*>(data) + part);
      data += part;
      n -= part;
      if (m_current.size() == kDeflateBlock && !Submit(false)) return false;
    }
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    if (!Submit(true)) return false;
    while (m_work.Pending() > 0) {
      if (!WriteOldest()) return false;
    }
    unsigned char trailer[8];
    for (int k = 0; k < 4; ++k) trailer[k] = static_cast<unsigned char>(m_crc >> (8 * k));
    for (int k = 0; k < 4; ++k) trailer[4 + k] = static_cast<unsigned char>(m_size >> (8 * k));
    if (!m_inner->Write(reinterpret_cast<const char*>(trailer), sizeof trailer)) return Fail(m_inner->Error());
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  // Hands the block gathered to a worker (or deflates it here), keeping at
  // most m_maxPending blocks between the writer and the file.
  bool Submit(bool last) {
    if (!m_headerWritten) {
      // RFC 1952: no name, no time; XFL for the levels gzip marks; OS Unix.
      const unsigned char xfl = m_level == 9 ? 2 : (m_level == 1 ? 4 : 0);
      const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, xfl, 3};
      if (!m_inner->Write(reinterpret_cast<const char*>(header), sizeof header)) return Fail(m_inner->Error());
      m_headerWritten = true;
    }
    auto job = std::make_unique<DeflateJob>();
    job->dictionary = m_window;
    job->last = last;
    // The window for the next block: the last 32 KiB of the text so far.
    if (m_current.size() >= kWindow) {
      m_window.assign(m_current.end() - kWindow, m_current.end());
    } else {
      m_window.insert(m_window.end(), m_current.begin(), m_current.end());
      if (m_window.size() > kWindow) m_window.erase(m_window.begin(), m_window.end() - kWindow);
    }
    job->input.swap(m_current);
    m_current.clear();
    m_current.reserve(kDeflateBlock);
    m_work.Submit(std::move(job));
    while (m_work.OverLimit(m_maxPending)) {
      if (!WriteOldest()) return false;
    }
    return true;
  }

  // Waits for the oldest block and writes its deflate data.
  bool WriteOldest() {
    const std::unique_ptr<DeflateJob> job = m_work.TakeOldest();
    if (!job->ok) return Fail("gzip: compression failed");
    m_crc = crc32_combine(m_crc, job->crc, static_cast<z_off_t>(job->input.size()));
    m_size += job->input.size();
    if (!job->output.empty() &&
        !m_inner->Write(reinterpret_cast<const char*>(job->output.data()), job->output.size()))
      return Fail(m_inner->Error());
    return true;
  }

  std::unique_ptr<ByteSink> m_inner;
  int m_level;
  std::vector<Bytef> m_current;
  std::vector<Bytef> m_window;
  bool m_headerWritten = false;
  uLong m_crc = crc32(0L, Z_NULL, 0);
  uint64_t m_size = 0;  // the trailer keeps it modulo 2^32
  size_t m_maxPending;
  OrderedWork<DeflateJob> m_work;  // last: its workers stop before the rest goes
};

}  // namespace

std::unique_ptr<ByteSource> MakeGzipSource(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<GzipSource>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeGzipSink(std::unique_ptr<ByteSink> inner, int level, unsigned threads) {
  return std::make_unique<GzipSink>(std::move(inner), level, threads);
}

}  // namespace codec
