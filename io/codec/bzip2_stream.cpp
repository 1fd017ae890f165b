/*
 * Drives libbz2's stream structure in both directions. Reading decompresses straight into the
 * caller's buffer and sets the decoder up anew for each further stream in the file; writing sends
 * everything through one loop that empties a fixed buffer into the sink below. In both classes
 * m_ready says whether libbz2 holds memory that has to be released. The sink's Finish must follow
 * the last Write, since libbz2 keeps data back until then.
 */
#include "io/codec/bzip2_stream.h"

#include <bzlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "io/codec/input_buffer.h"

namespace codec {

bool Bzip2Available() { return true; }


namespace {

constexpr size_t kBlock = BlockSize(size_t{1} << 18);
// The compressor's block in units of 100 kB: 9, as the bzip2 program
// writes by default; the smallest in fuzzing builds.
constexpr int kBlock100k = BlockSize(900000) < 100000 ? 1 : 9;

class Bzip2Source : public ByteSource {
 public:
  explicit Bzip2Source(std::unique_ptr<ByteSource> inner) : m_in(std::move(inner), kBlock) {
    std::memset(&m_bz, 0, sizeof m_bz);
    Start();
  }
  ~Bzip2Source() override {
    if (m_ready) BZ2_bzDecompressEnd(&m_bz);
  }

  size_t Read(char* buf, size_t n) override {
    // The Read before handed out the bytes ahead of the damage; the failure takes effect now,
    // before more input is touched.
    if (!m_deferred.empty()) Fail(m_deferred);
    if (Failed() || m_done || n == 0) return 0;
    if (n > UINT_MAX) n = UINT_MAX;
    m_bz.next_out = buf;
    m_bz.avail_out = static_cast<unsigned>(n);
    // Goes on until at least one byte is out, because 0 would mean the end: a stream's header, or
    // an empty stream between two others, takes input and yields nothing.
    while (m_bz.avail_out == n) {
      if (!m_ready) {
        if (!NextStream()) return 0;
        continue;
      }
      // At the end of the input libbz2 may still hold output: it is asked
      // with no input until it has none.
      const bool atEnd = m_in.Available() == 0 && !m_in.Refill();
      if (atEnd && m_in.InnerFailed()) {
        FailLike(m_in.Inner());
        return 0;
      }
      m_bz.next_in = atEnd ? nullptr : const_cast<char*>(reinterpret_cast<const char*>(m_in.Data()));
      m_bz.avail_in = atEnd ? 0 : static_cast<unsigned>(m_in.Available());
      const int status = BZ2_bzDecompress(&m_bz);
      // libbz2 lowers avail_in to what it left: of 1000 bytes with 300 left, 700 are consumed. The
      // rest may already belong to the next stream.
      if (!atEnd) m_in.Consume(m_in.Available() - m_bz.avail_in);
      // No input, no output and still BZ_OK: the decoder waits for bytes that will not come. An
      // empty file ends here too.
      if (atEnd && status == BZ_OK && m_bz.avail_out == n) {
        StopAt("bzip2 data cut off");
        return 0;
      }
      if (status == BZ_STREAM_END) {
        BZ2_bzDecompressEnd(&m_bz);
        // Sends the loop to NextStream and keeps the destructor from releasing the state twice.
        m_ready = false;
      } else if (status != BZ_OK) {
        const std::string error = std::string(status == BZ_MEM_ERROR ? "bzip2: out of memory" : "damaged bzip2 data") +
                                  " at byte " + std::to_string(m_in.Offset());
        // What came out before the damage goes out first.
        if (m_bz.avail_out == n) Fail(error);
        else m_deferred = error;
        return n - m_bz.avail_out;
      }
    }
    return n - m_bz.avail_out;
  }

  uint64_t Offset() const override { return m_in.Offset(); }
  int64_t Size() const override { return m_in.Size(); }

 private:
  // Clears the structure, which also selects libbz2's default allocator, but keeps the output
  // position: a following stream starts in the middle of a Read, whose buffer is already set.
  bool Start() {
    char* out = m_bz.next_out;
    const unsigned space = m_bz.avail_out;
    std::memset(&m_bz, 0, sizeof m_bz);
    m_bz.next_out = out;
    m_bz.avail_out = space;
    if (BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK) {
      Fail("bzip2: out of memory");
      return false;
    }
    m_ready = true;
    return true;
  }
  // After a stream's end: true when another stream starts, false at the end
  // of the file or on failure.
  bool NextStream() {
    if (m_in.Available() == 0 && !m_in.Refill()) {
      if (m_in.InnerFailed())
        FailLike(m_in.Inner());
      else
        m_done = true;
      return false;
    }
    // Only the first byte is tested; a wrong one further on is left to libbz2 and is reported as
    // damaged data. Zero padding after a stream fails here.
    if (m_in.Data()[0] != 'B') {
      FailAt("unexpected data after a bzip2 stream");
      return false;
    }
    return Start();
  }
  void FailAt(const char* what) { Fail(std::string(what) + " at byte " + std::to_string(m_in.Offset())); }
  // The input ended before the stream did: the data stop early.
  void StopAt(const char* what) {
    FailStopped(std::string(what) + " at byte " + std::to_string(m_in.Offset()), m_in.Offset());
  }

  InputBuffer m_in;
  bz_stream m_bz;
  bool m_ready = false;
  bool m_done = false;
  std::string m_deferred;  // a failure after bytes that still go out
};

class Bzip2Sink : public ByteSink {
 public:
  explicit Bzip2Sink(std::unique_ptr<ByteSink> inner) : m_inner(std::move(inner)), m_out(kBlock) {
    std::memset(&m_bz, 0, sizeof m_bz);
    if (BZ2_bzCompressInit(&m_bz, kBlock100k, 0, 0) != BZ_OK) {
      Fail("bzip2: out of memory");
      return;
    }
    m_ready = true;
  }
  ~Bzip2Sink() override {
    if (m_ready) BZ2_bzCompressEnd(&m_bz);
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    while (n > 0) {
      const size_t part = n > UINT_MAX ? UINT_MAX : n;
      m_bz.next_in = const_cast<char*>(data);
      m_bz.avail_in = static_cast<unsigned>(part);
      if (!Run(BZ_RUN)) return false;
      data += part;
      n -= part;
    }
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    // No new input: only what libbz2 already holds is written out. Without any Write this still
    // gives a valid, empty stream.
    m_bz.avail_in = 0;
    if (!Run(BZ_FINISH)) return false;
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  bool Run(int action) {
    for (;;) {
      m_bz.next_out = m_out.data();
      m_bz.avail_out = static_cast<unsigned>(m_out.size());
      const int status = BZ2_bzCompress(&m_bz, action);
      if (status < 0) return Fail("bzip2: compression failed");
      const size_t produced = m_out.size() - m_bz.avail_out;
      if (produced > 0 && !m_inner->Write(m_out.data(), produced)) return Fail(m_inner->Error());
      // BZ_RUN is done once the input is taken, even if nothing came out; BZ_FINISH is repeated
      // with an emptied buffer until BZ_STREAM_END, or the tail would be missing.
      if (action == BZ_FINISH ? status == BZ_STREAM_END : m_bz.avail_in == 0) return true;
    }
  }

  std::unique_ptr<ByteSink> m_inner;
  std::vector<char> m_out;
  bz_stream m_bz;
  bool m_ready = false;
};

}  // namespace

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<Bzip2Source>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeBzip2Sink(std::unique_ptr<ByteSink> inner) {
  return std::make_unique<Bzip2Sink>(std::move(inner));
}

}  // namespace codec
