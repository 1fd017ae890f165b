/*
 * Reads a version line, tells where records start, and remembers records by keyed digest. The
 * syntax that ParseNavVersionLine finds selects the test in StartsNavRecord. RecordSet hashes a
 * whole record with SipHash128 and stores the digest alone in an open-addressed table, so a repeat
 * is recognised without keeping the record's text.
 */
#include "rinex/nav_records.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

constexpr std::string_view kVersionLabel = "RINEX VERSION / TYPE";
constexpr size_t kTypeColumn = 20;   // column 21
constexpr size_t kVersionWidth = 9;  // columns 1-9

// SipHash-2-4 (Aumasson and Bernstein), 64- or 128-bit output.
class SipHash {
 public:
  SipHash(const uint64_t key[2], bool wide) : m_wide(wide) {
    m_v[0] = key[0] ^ 0x736f6d6570736575ULL;
    m_v[1] = key[1] ^ 0x646f72616e646f6dULL;
    m_v[2] = key[0] ^ 0x6c7967656e657261ULL;
    m_v[3] = key[1] ^ 0x7465646279746573ULL;
    if (wide) m_v[1] ^= 0xee;
  }
  // Run changes m_v as it goes, so one SipHash object serves one message.
  Digest128 Run(const char* data, size_t size) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t whole = size - size % 8;
    for (size_t at = 0; at < whole; at += 8) Compress(Word(bytes + at, 8));
    // This last word is added even when no bytes are left over. At most 7 remain, so the top byte
    // is free for the size modulo 256: 10 bytes of data give one whole word, then 2 bytes with 10
    // in the top byte.
    Compress(Word(bytes + whole, size % 8) | (static_cast<uint64_t>(size) << 56));
    Digest128 digest;
    m_v[2] ^= m_wide ? 0xee : 0xff;
    Rounds(4);
    digest.low = m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
    if (m_wide) {
      m_v[1] ^= 0xdd;
      Rounds(4);
      digest.high = m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
    }
    return digest;
  }

 private:
  static uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  // Little-endian word of count (at most 8) bytes.
  static uint64_t Word(const unsigned char* p, size_t count) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) word |= static_cast<uint64_t>(p[i]) << (8 * i);
    return word;
  }
  void Rounds(int count) {
    uint64_t* v = m_v;
    for (int i = 0; i < count; ++i) {
      v[0] += v[1];
      v[1] = Rotl(v[1], 13);
      v[1] ^= v[0];
      v[0] = Rotl(v[0], 32);
      v[2] += v[3];
      v[3] = Rotl(v[3], 16);
      v[3] ^= v[2];
      v[0] += v[3];
      v[3] = Rotl(v[3], 21);
      v[3] ^= v[0];
      v[2] += v[1];
      v[1] = Rotl(v[1], 17);
      v[1] ^= v[2];
      v[2] = Rotl(v[2], 32);
    }
  }
  void Compress(uint64_t m) {
    m_v[3] ^= m;
    Rounds(2);
    m_v[0] ^= m;
  }

  uint64_t m_v[4];
  bool m_wide;
};

}  // namespace

NavVersionLine ParseNavVersionLine(const char* text, size_t length) {
  NavVersionLine line;
  const std::string_view view(text, length);
  if (view.find(kVersionLabel) == std::string_view::npos) return line;
  line.labelled = true;
  const std::string_view field = view.substr(0, std::min(length, kVersionWidth));
  for (char c : field)
    if (c != ' ') line.version += c;
  // The label alone fills 20 characters, so a labelled line can still be too short to have column
  // 21. The type then stays ' ', which NotNavigation reports as not navigation.
  if (length > kTypeColumn) line.type = static_cast<char>(std::toupper(static_cast<unsigned char>(text[kTypeColumn])));
  char* end = nullptr;
  // strtod needs a terminated string, which a view does not promise. A field of "     3.04" gives
  // NAV_SYNTAX_3; one without a number leaves the syntax unknown although the line is labelled.
  const std::string digits(field);
  const double version = std::strtod(digits.c_str(), &end);
  if (end == digits.c_str()) return line;
  if (version >= 2.0 && version < 3.0) line.syntax = NAV_SYNTAX_2;
  if (version >= 3.0 && version < 4.0) line.syntax = NAV_SYNTAX_3;
  if (version >= 4.0 && version < 5.0) line.syntax = NAV_SYNTAX_4;
  return line;
}

bool StartsNavRecord(NavSyntax syntax, const char* text, size_t length) {
  switch (syntax) {
    case NAV_SYNTAX_2:
      return length >= 2 && (text[0] == ' ' || IsDigit(text[0])) && IsDigit(text[1]) && (length == 2 || text[2] == ' ');
    case NAV_SYNTAX_3:
      // strchr also matches the terminating zero of its list, so a NUL byte has to be ruled out
      // separately.
      return length >= 3 && std::strchr("GRECJIS", text[0]) != nullptr && text[0] != '\0' && IsDigit(text[1]) &&
             IsDigit(text[2]) && (length == 3 || text[3] == ' ');
    case NAV_SYNTAX_4:
      return length >= 1 && text[0] == '>';
    default:
      return false;
  }
}

Digest128 SipHash128(const uint64_t key[2], const char* data, size_t size) {
  return SipHash(key, true).Run(data, size);
}

uint64_t SipHash64(const uint64_t key[2], const char* data, size_t size) {
  return SipHash(key, false).Run(data, size).low;
}

RecordSet::RecordSet() : m_slots(1024) {
  std::random_device random;
  for (uint64_t& k : m_key) k = (static_cast<uint64_t>(random()) << 32) ^ random();
}

bool RecordSet::Insert(const std::string& record) {
  Digest128 digest = SipHash128(m_key, record.data(), record.size());
  if (digest.low == 0 && digest.high == 0) digest.low = 1;  // {0, 0} marks an empty slot
  if (!Place(digest)) return false;
  // Staying at most half full guarantees the empty slot that ends the search in Place. With 1024
  // slots, the 513th record doubles the table.
  if (++m_nUsed * 2 > m_slots.size()) Grow();
  return true;
}

bool RecordSet::Place(const Digest128& digest) {
  const size_t mask = m_slots.size() - 1;  // the size is a power of two
  // The search starts at the digest's low bits and wraps round at the end. Digests are never
  // removed, so the first empty slot proves that this one is absent.
  for (size_t at = static_cast<size_t>(digest.low) & mask;; at = (at + 1) & mask) {
    Digest128& slot = m_slots[at];
    if (slot.low == digest.low && slot.high == digest.high) return false;
    if (slot.low == 0 && slot.high == 0) {
      slot = digest;
      return true;
    }
  }
}

void RecordSet::Grow() {
  std::vector<Digest128> old(m_slots.size() * 2);
  old.swap(m_slots);
  // A digest's slot depends on the table size, so each is placed again. No record is added, so
  // m_nUsed stays unchanged.
  for (const Digest128& digest : old)
    if (digest.low != 0 || digest.high != 0) Place(digest);
}
