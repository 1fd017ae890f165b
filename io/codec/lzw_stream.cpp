#include "io/codec/lzw_stream.h"

#include <cstring>
#include <string>
#include <vector>

#include "io/codec/input_buffer.h"

namespace codec {

namespace {

constexpr unsigned char kMagic1 = 0x1f;
constexpr unsigned char kMagic2 = 0x9d;
constexpr unsigned char kBlockMode = 0x80;
constexpr unsigned kBitsMask = 0x1f;
constexpr int kInitBits = 9;
constexpr int kMaxBits = 16;
constexpr long kClear = 256;
constexpr long kFirst = 257;
constexpr size_t kBlock = BlockSize(size_t{1} << 16);

// The largest code of the current size.
long MaxCode(int bits, int maxBits) { return bits == maxBits ? (1L << maxBits) : (1L << bits) - 1; }
constexpr long kInitMaxCode = (1L << kInitBits) - 1;

class LzwSource : public ByteSource {
 public:
  explicit LzwSource(std::unique_ptr<ByteSource> inner)
      : m_in(std::move(inner), kBlock), m_prefix(new uint16_t[1 << kMaxBits]),
        m_suffix(new unsigned char[1 << kMaxBits]),
        m_stack(new unsigned char[kStackSize]) {}

  size_t Read(char* buf, size_t n) override {
    if (Failed() || n == 0) return 0;
    if (!m_started && !Start()) return 0;
    size_t done = 0;
    while (done < n) {
      if (m_pending > 0) {
        size_t take = m_pending < n - done ? m_pending : n - done;
        std::memcpy(buf + done, m_stack.get() + kStackSize - m_pending, take);
        m_pending -= take;
        done += take;
        continue;
      }
      if (m_end || !DecodeOne()) break;
    }
    return done;
  }

  uint64_t Offset() const override { return m_in.Offset(); }
  int64_t Size() const override { return m_in.Size(); }

 private:
  bool ReadByte(unsigned char& byte) {
    if (m_in.Available() == 0 && !m_in.Refill()) return false;
    byte = m_in.Data()[0];
    m_in.Consume(1);
    return true;
  }

  bool Start() {
    m_started = true;
    unsigned char header[3];
    for (unsigned char& byte : header) {
      if (!ReadByte(byte)) return FailInput(".Z header cut off", true);
    }
    if (header[0] != kMagic1 || header[1] != kMagic2) return FailAt("not a .Z file");
    m_maxBits = static_cast<int>(header[2] & kBitsMask);
    m_block = (header[2] & kBlockMode) != 0;
    // A largest code size of 9 bits is read differently by the programs
    // around (the classic one grows to 10 bits once the table is full,
    // others do not): such a file is refused rather than read wrongly.
    if (m_maxBits <= kInitBits || m_maxBits > kMaxBits) return FailAt(".Z file with an unsupported code size");
    m_maxMaxCode = 1L << m_maxBits;
    m_bits = kInitBits;
    m_maxCode = kInitMaxCode;
    m_freeEntry = m_block ? kFirst : 256;
    return true;
  }

  // The next code, or -1 at the end of the codes (m_end set) or on failure.
  long NextCode() {
    if (m_clearPending || m_bitOffset >= m_bitsUsable || m_freeEntry > m_maxCode) {
      // A short group is the last: what a proper end leaves after its last
      // code is less than a byte.
      if (m_groupShort && m_groupSize * 8 - m_bitOffset >= 8) {
        StopAt(".Z data cut off inside a code");
        return -1;
      }
      if (m_freeEntry > m_maxCode) {
        if (m_bits < m_maxBits) ++m_bits;
        m_maxCode = MaxCode(m_bits, m_maxBits);
      }
      if (m_clearPending) {
        m_bits = kInitBits;
        m_maxCode = kInitMaxCode;
        m_clearPending = false;
      }
      m_groupSize = 0;
      while (m_groupSize < m_bits && ReadByte(m_group[m_groupSize])) ++m_groupSize;
      if (m_in.InnerFailed()) {
        FailLike(m_in.Inner());
        return -1;
      }
      const long bits = m_groupSize * 8L;
      if (bits < m_bits) {
        // A proper end leaves fewer than 8 bits after the last code.
        if (bits >= 8) StopAt(".Z data cut off inside a code");
        m_end = true;
        return -1;
      }
      m_bitOffset = 0;
      m_bitsUsable = bits - (m_bits - 1);
      m_groupShort = m_groupSize < m_bits;
    }
    const long at = m_bitOffset;
    m_bitOffset += m_bits;
    uint32_t word = 0;
    const long first = at >> 3;
    for (long i = 0; i < 3 && first + i < m_groupSize; ++i) word |= static_cast<uint32_t>(m_group[first + i]) << (8 * i);
    return static_cast<long>((word >> (at & 7)) & ((1u << m_bits) - 1));
  }

  // Decodes one code into the stack; false at the end or on failure.
  bool DecodeOne() {
    long code = NextCode();
    if (code < 0) return false;
    if (m_oldCode < 0) {
      if (code >= 256) return FailAt("damaged .Z data");
      m_oldCode = code;
      m_finChar = static_cast<unsigned char>(code);
      Push(m_finChar);
      return true;
    }
    if (code == kClear && m_block) {
      m_freeEntry = kFirst - 1;
      m_clearPending = true;
      code = NextCode();
      if (code < 0) return false;
    }
    const long incode = code;
    size_t top = kStackSize;
    if (code >= m_freeEntry) {
      if (code > m_freeEntry) return FailAt("damaged .Z data");
      m_stack[--top] = m_finChar;
      code = m_oldCode;
    }
    while (code >= 256) {
      if (top <= 1) return FailAt("damaged .Z data");
      m_stack[--top] = m_suffix[code];
      code = m_prefix[code];
    }
    m_finChar = static_cast<unsigned char>(code);
    m_stack[--top] = m_finChar;
    m_pending = kStackSize - top;
    if (m_freeEntry < m_maxMaxCode) {
      m_prefix[m_freeEntry] = static_cast<uint16_t>(m_oldCode);
      m_suffix[m_freeEntry] = m_finChar;
      ++m_freeEntry;
    }
    m_oldCode = incode;
    return true;
  }

  void Push(unsigned char c) {
    m_stack[kStackSize - 1] = c;
    m_pending = 1;
  }

  bool FailAt(const char* what) {
    Fail(std::string(what) + " at byte " + std::to_string(m_in.Offset()));
    return false;
  }
  // The codes end inside one: the data stop early.
  bool StopAt(const char* what) {
    FailStopped(std::string(what) + " at byte " + std::to_string(m_in.Offset()), m_in.Offset());
    return false;
  }
  bool FailInput(const char* what, bool stopped) {
    if (m_in.InnerFailed()) {
      FailLike(m_in.Inner());
      return false;
    }
    return stopped ? StopAt(what) : FailAt(what);
  }

  InputBuffer m_in;
  // The string table, left unset: an entry is read only below m_freeEntry,
  // where every entry was set since the last clear.
  static constexpr size_t kStackSize = (size_t{1} << kMaxBits) + 2;
  std::unique_ptr<uint16_t[]> m_prefix;
  std::unique_ptr<unsigned char[]> m_suffix;
  std::unique_ptr<unsigned char[]> m_stack;  // a string is built from its end
  size_t m_pending = 0;                // bytes of the stack's end still to hand out
  bool m_started = false;
  bool m_end = false;
  bool m_block = false;
  bool m_clearPending = false;
  int m_maxBits = kMaxBits;
  int m_bits = kInitBits;
  long m_maxCode = 0;
  long m_maxMaxCode = 0;
  long m_freeEntry = 0;
  long m_oldCode = -1;
  unsigned char m_finChar = 0;
  unsigned char m_group[kMaxBits] = {};
  long m_groupSize = 0;
  bool m_groupShort = false;
  long m_bitOffset = 0;
  long m_bitsUsable = 0;
};

class LzwSink : public ByteSink {
 public:
  explicit LzwSink(std::unique_ptr<ByteSink> inner)
      : m_inner(std::move(inner)) {
    ResizeHash(kFirstHashBits);
    m_out.reserve(kBlock + 2 * kMaxBits);
    const unsigned char header[3] = {kMagic1, kMagic2, static_cast<unsigned char>(kBlockMode | kMaxBits)};
    m_out.insert(m_out.end(), header, header + 3);
    m_maxCode = MaxCode(m_bits, kMaxBits);
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      const unsigned c = p[i];
      ++m_inCount;
      if (m_ent < 0) {
        m_ent = c;
        continue;
      }
      const uint32_t key = (static_cast<uint32_t>(m_ent) << 8 | c) + 1;
      size_t slot = Find(key);
      if (m_keys[slot] == key) {
        m_ent = m_codes[slot];
        continue;
      }
      Output(m_ent);
      m_ent = c;
      if (m_freeEntry < (1L << kMaxBits)) {
        m_keys[slot] = key;
        m_codes[slot] = static_cast<uint16_t>(m_freeEntry++);
        if (static_cast<size_t>(m_freeEntry - kFirst) * 4 > m_hashMask && m_hashBits < kMaxHashBits)
          ResizeHash(m_hashBits + 1);
      } else if (m_inCount >= m_checkpoint) {
        CheckRatio();
      }
    }
    if (m_out.size() >= kBlock) return Flush();
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    if (m_ent >= 0) Output(m_ent);
    m_ent = -1;
    if (m_bitOffset > 0) {
      m_out.insert(m_out.end(), m_group, m_group + (m_bitOffset + 7) / 8);
      m_bitOffset = 0;
    }
    if (!Flush()) return false;
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  // The hash of the strings in the table starts small (a short file, such
  // as a navigation file, needs few codes) and doubles while it is more than
  // a quarter full, up to four slots a code.
  static constexpr int kFirstHashBits = 12;
  static constexpr int kMaxHashBits = kMaxBits + 2;
  static constexpr uint64_t kCheckGap = 10000;

  // The slot of key, or the empty slot where it goes.
  size_t Find(uint32_t key) const {
    size_t slot = (key * 2654435761u) >> (32 - m_hashBits);
    while (m_keys[slot] != 0 && m_keys[slot] != key) slot = (slot + 1) & m_hashMask;
    return slot;
  }

  void ResizeHash(int bits) {
    std::unique_ptr<uint32_t[]> keys = std::move(m_keys);
    std::unique_ptr<uint16_t[]> codes = std::move(m_codes);
    const size_t oldSize = keys ? m_hashMask + 1 : 0;
    m_hashBits = bits;
    m_hashMask = (size_t{1} << bits) - 1;
    m_keys.reset(new uint32_t[m_hashMask + 1]);
    m_codes.reset(new uint16_t[m_hashMask + 1]);
    ClearKeys();
    for (size_t i = 0; i < oldSize; ++i) {
      if (keys[i] == 0) continue;
      const size_t slot = Find(keys[i]);
      m_keys[slot] = keys[i];
      m_codes[slot] = codes[i];
    }
  }

  void Output(long code) {
    const long at = m_bitOffset;
    const uint32_t bits = static_cast<uint32_t>(code) << (at & 7);
    unsigned char* byte = m_group + (at >> 3);
    byte[0] = static_cast<unsigned char>(byte[0] | (bits & 0xff));
    byte[1] = static_cast<unsigned char>(byte[1] | ((bits >> 8) & 0xff));
    byte[2] = static_cast<unsigned char>(byte[2] | ((bits >> 16) & 0xff));
    m_bitOffset += m_bits;
    if (m_bitOffset == m_bits * 8L) {
      m_out.insert(m_out.end(), m_group, m_group + m_bits);
      m_bytesOut += static_cast<uint64_t>(m_bits);
      m_bitOffset = 0;
      std::memset(m_group, 0, sizeof m_group);
    }
    if (m_freeEntry > m_maxCode || m_clearPending) {
      if (m_bitOffset > 0) {
        m_out.insert(m_out.end(), m_group, m_group + m_bits);
        m_bytesOut += static_cast<uint64_t>(m_bits);
        m_bitOffset = 0;
        std::memset(m_group, 0, sizeof m_group);
      }
      if (m_clearPending) {
        m_bits = kInitBits;
        m_clearPending = false;
      } else {
        ++m_bits;
      }
      m_maxCode = MaxCode(m_bits, kMaxBits);
    }
  }

  // Once the table is full: clears it when the ratio of input to output
  // bytes stopped growing since the last check.
  void CheckRatio() {
    m_checkpoint = m_inCount + kCheckGap;
    const uint64_t ratio = m_bytesOut == 0 ? m_inCount << 8 : (m_inCount << 8) / m_bytesOut;
    if (ratio > m_ratio) {
      m_ratio = ratio;
      return;
    }
    m_ratio = 0;
    ClearKeys();
    m_freeEntry = kFirst;
    m_clearPending = true;
    Output(kClear);
  }

  bool Flush() {
    if (m_out.empty()) return true;
    if (!m_inner->Write(reinterpret_cast<const char*>(m_out.data()), m_out.size())) return Fail(m_inner->Error());
    m_out.clear();
    return true;
  }

  std::unique_ptr<ByteSink> m_inner;
  void ClearKeys() { std::memset(m_keys.get(), 0, (m_hashMask + 1) * sizeof m_keys[0]); }

  // The hash of strings seen: a code is read only where its key was set.
  std::unique_ptr<uint32_t[]> m_keys;  // (prefix code << 8 | byte) + 1; 0 = empty
  std::unique_ptr<uint16_t[]> m_codes;
  int m_hashBits = 0;
  size_t m_hashMask = 0;
  std::vector<unsigned char> m_out;
  unsigned char m_group[kMaxBits + 4] = {};
  long m_bitOffset = 0;
  int m_bits = kInitBits;
  long m_maxCode = 0;
  long m_freeEntry = kFirst;
  long m_ent = -1;
  bool m_clearPending = false;
  uint64_t m_inCount = 0;
  uint64_t m_bytesOut = 0;
  uint64_t m_checkpoint = kCheckGap;
  uint64_t m_ratio = 0;
};

}  // namespace

std::unique_ptr<ByteSource> MakeLzwSource(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<LzwSource>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeLzwSink(std::unique_ptr<ByteSink> inner) {
  return std::make_unique<LzwSink>(std::move(inner));
}

}  // namespace codec
