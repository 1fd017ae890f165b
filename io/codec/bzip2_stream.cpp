#include "io/codec/bzip2_stream.h"

#include <bzlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/codec/input_buffer.h"
#include "io/codec/ordered_work.h"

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

// One bzip2 stream whose blocks are compressed each on its own, on worker
// threads while the writer goes on. bzip2's blocks are independent of each
// other already: the sink cuts the text where a block of the format is
// full, has libbz2 compress each piece as a stream of one block, takes the
// block's bits out of that stream and writes them one after another behind
// a single stream header, then the end of the stream with the CRC combined
// from the blocks'. The file is one ordinary stream (a reader that stops
// after its first stream reads it whole), the same bytes whatever the
// number of threads, and the size of the library's own stream of the text
// to within a few bytes a block.

// The format's first stage writes a run of 4 to 255 equal bytes as the
// first 4 and a count; a block holds 100000 * level bytes of that, a
// little less in libbz2. A piece is cut with room to spare for that.
constexpr size_t kBlockText = size_t{100000} * kBlock100k - 1000;
// A piece of text that is mostly runs is cut sooner, so that the memory
// the pieces take stays bounded.
constexpr size_t kMaxPiece = 2 * kBlockText;

constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;

// The bits of a bzip2 stream, most significant first.
class BitReader {
 public:
  explicit BitReader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
  uint64_t Bits() const { return 8 * static_cast<uint64_t>(m_bytes.size()); }
  // count (at most 64) bits from bit at.
  uint64_t Get(uint64_t at, int count) const {
    uint64_t value = 0;
    for (int k = 0; k < count; ++k, ++at) value = value << 1 | ((m_bytes[at >> 3] >> (7 - (at & 7))) & 1u);
    return value;
  }

 private:
  const std::vector<unsigned char>& m_bytes;
};

struct CompressedBlock {
  std::vector<unsigned char> stream;  // libbz2's stream of the one block
  uint64_t endBit = 0;                // where the block's bits end (they start at bit 32)
  uint32_t crc = 0;
};

struct Bzip2Job {
  std::vector<char> text;
  std::vector<CompressedBlock> blocks;  // in text order
  bool ok = true;
};

// Compresses text as one libbz2 stream and finds the block in it: false
// when the stream does not hold exactly one block.
bool CompressOneBlock(const char* text, size_t n, CompressedBlock& block, bool& failed) {
  bz_stream bz;
  std::memset(&bz, 0, sizeof bz);
  if (BZ2_bzCompressInit(&bz, kBlock100k, 0, 0) != BZ_OK) {
    failed = true;
    return false;
  }
  // libbz2's own bound: 1 % more than the text and 600 bytes.
  block.stream.resize(n + n / 100 + 600);
  bz.next_in = const_cast<char*>(text);
  bz.avail_in = static_cast<unsigned>(n);
  bz.next_out = reinterpret_cast<char*>(block.stream.data());
  bz.avail_out = static_cast<unsigned>(block.stream.size());
  const int status = BZ2_bzCompress(&bz, BZ_FINISH);
  const size_t produced = block.stream.size() - bz.avail_out;
  BZ2_bzCompressEnd(&bz);
  if (status != BZ_STREAM_END) {
    failed = true;
    return false;
  }
  block.stream.resize(produced);
  block.stream.shrink_to_fit();  // held until written: only what it needs
  // "BZh", the level, the block's magic and its CRC; at the end the end
  // magic and the stream's CRC (a one-block stream's is the block's), then
  // up to 7 zero bits to the byte.
  const BitReader bits(block.stream);
  if (produced < 4 + 6 + 4 + 10 || bits.Get(32, 48) != kBlockMagic) return false;
  block.crc = static_cast<uint32_t>(bits.Get(80, 32));
  for (uint64_t pad = 0; pad < 8; ++pad) {
    const uint64_t end = bits.Bits() - pad;
    if (bits.Get(end, static_cast<int>(pad)) != 0) break;
    if (bits.Get(end - 80, 48) == kEndMagic && bits.Get(end - 32, 32) == block.crc) {
      block.endBit = end - 80;
      return block.endBit > 112;
    }
  }
  return false;
}

// The blocks of text: one, unless libbz2 made more of it than one block
// (then each half on its own).
void CompressBlocks(const char* text, size_t n, Bzip2Job& job) {
  CompressedBlock block;
  bool failed = false;
  if (CompressOneBlock(text, n, block, failed)) {
    job.blocks.push_back(std::move(block));
  } else if (failed || n < 2) {
    job.ok = false;
  } else {
    CompressBlocks(text, n / 2, job);
    CompressBlocks(text + n / 2, n - n / 2, job);
  }
}

// Bits in, bytes out, most significant bit first.
class BitWriter {
 public:
  void Put(uint64_t value, int count) {
    while (count > 0) {
      const int part = count > 32 ? 32 : count;
      count -= part;
      m_acc = m_acc << part | ((value >> count) & ((uint64_t{1} << part) - 1));
      m_held += part;
      while (m_held >= 8) {
        m_held -= 8;
        m_bytes.push_back(static_cast<unsigned char>(m_acc >> m_held));
      }
    }
  }
  // The bits [from, to) of bytes.
  void PutRange(const std::vector<unsigned char>& bytes, uint64_t from, uint64_t to) {
    for (; from < to && (from & 7) != 0; ++from) Put((bytes[from >> 3] >> (7 - (from & 7))) & 1u, 1);
    for (; from + 8 <= to; from += 8) Put(bytes[from >> 3], 8);
    for (; from < to; ++from) Put((bytes[from >> 3] >> (7 - (from & 7))) & 1u, 1);
  }
  // Zero bits to the next byte.
  void Align() {
    if (m_held > 0) Put(0, 8 - m_held);
  }
  // The whole bytes so far, handed out and forgotten.
  std::vector<unsigned char>& Bytes() { return m_bytes; }

 private:
  std::vector<unsigned char> m_bytes;
  uint64_t m_acc = 0;
  int m_held = 0;  // bits of m_acc not yet in m_bytes
};

class Bzip2Sink : public ByteSink {
 public:
  Bzip2Sink(std::unique_ptr<ByteSink> inner, unsigned threads)
      : m_inner(std::move(inner)),
        m_maxPending(threads + 1),
        m_work(threads, [] {
          return [](Bzip2Job& job) {
            if (!job.text.empty()) CompressBlocks(job.text.data(), job.text.size(), job);
            std::vector<char>().swap(job.text);  // not needed any more while the job waits its turn
          };
        }) {
    m_writer.Put('B', 8);
    m_writer.Put('Z', 8);
    m_writer.Put('h', 8);
    m_writer.Put('0' + kBlock100k, 8);
    m_piece.reserve(kBlockText);
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t taken = 0;
    while (taken < n) {
      // Counted as the first stage encodes them; each byte adds at most 2.
      size_t k = taken;
      for (; k < n && m_encoded + 2 <= kBlockText && m_piece.size() + (k - taken) < kMaxPiece; ++k) {
        const unsigned char c = bytes[k];
        if (c == m_runByte && m_run < 255) {
          ++m_run;
          m_encoded += m_run < 4 ? 1 : (m_run == 4 ? 2 : 0);
        } else {
          m_runByte = c;
          m_run = 1;
          ++m_encoded;
        }
      }
      m_piece.insert(m_piece.end(), data + taken, data + k);
      taken = k;
      if (taken < n && !Submit()) return false;
    }
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    if (!m_piece.empty() && !Submit()) return false;
    while (m_work.Pending() > 0) {
      if (!WriteOldest()) return false;
    }
    m_writer.Put(kEndMagic, 48);
    m_writer.Put(m_crc, 32);
    m_writer.Align();
    if (!Flush()) return false;
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  // Hands the piece gathered to a worker (or compresses it here), keeping
  // at most m_maxPending pieces between the writer and the file.
  bool Submit() {
    auto job = std::make_unique<Bzip2Job>();
    job->text.swap(m_piece);
    m_piece.clear();
    m_piece.reserve(kBlockText);
    m_encoded = 0;
    m_run = 0;
    m_work.Submit(std::move(job));
    while (m_work.OverLimit(m_maxPending)) {
      if (!WriteOldest()) return false;
    }
    return true;
  }

  // Waits for the oldest piece and writes its blocks' bits.
  bool WriteOldest() {
    const std::unique_ptr<Bzip2Job> job = m_work.TakeOldest();
    if (!job->ok) return Fail("bzip2: compression failed");
    for (const CompressedBlock& block : job->blocks) {
      m_writer.PutRange(block.stream, 32, block.endBit);
      m_crc = ((m_crc << 1) | (m_crc >> 31)) ^ block.crc;
    }
    return Flush();
  }

  bool Flush() {
    std::vector<unsigned char>& bytes = m_writer.Bytes();
    if (!bytes.empty() && !m_inner->Write(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      return Fail(m_inner->Error());
    bytes.clear();
    return true;
  }

  std::unique_ptr<ByteSink> m_inner;
  std::vector<char> m_piece;
  size_t m_encoded = 0;  // m_piece's size after the first stage, its last run as it stands
  unsigned m_runByte = 256;
  unsigned m_run = 0;
  BitWriter m_writer;
  uint32_t m_crc = 0;  // the blocks' CRCs combined
  size_t m_maxPending;
  OrderedWork<Bzip2Job> m_work;  // last: its workers stop before the rest goes
};

}  // namespace

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<Bzip2Source>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeBzip2Sink(std::unique_ptr<ByteSink> inner, unsigned threads) {
  return std::make_unique<Bzip2Sink>(std::move(inner), threads);
}

}  // namespace codec
