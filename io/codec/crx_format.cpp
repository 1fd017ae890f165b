/*
 * Holds the pieces that reading and writing compact RINEX have in common: strict parsers for
 * counts and fixed-point numbers, text differences in both directions, the rebuilding of epoch
 * lines and the state kept per satellite. ObsLayout must see the header lines before it is asked
 * for type counts. EpochText and SatTable carry state from epoch to epoch, so their calls have to
 * follow the order of the file.
 */
#include "io/codec/crx_format.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace crx {

// Blanks may stand before the number, and one after it ends the reading: " 12" gives 12, "1 2"
// gives 1. No digits, any other character or a value above 999 gives -1.
int ParseCount(const char* text, size_t length) {
  int value = 0;
  bool digits = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (digits) break;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    digits = true;
    value = value * 10 + (c - '0');
    if (value > 999) return -1;
  }
  return digits ? value : -1;
}

std::string Label(const char* line, size_t length) {
  if (length <= 60) return std::string();
  size_t end = length < 80 ? length : 80;
  while (end > 60 && line[end - 1] == ' ') --end;
  return std::string(line + 60, end - 60);
}

void ObsLayout::HeaderLine(const char* line, size_t length) {
  // -1 stands for a system not declared, which differs from one declared with 0 types.
  if (!m_init) {
    for (int& count : m_types3) count = -1;
    m_init = true;
  }
  if (length <= 60) return;
  const std::string label = Label(line, length);
  if (label == "RINEX VERSION / TYPE") {
    // The first digit from 1 to 9 counts as the major version: "     3.04" gives 3.
    for (size_t i = 0; i < 9 && i < length; ++i) {
      if (line[i] >= '1' && line[i] <= '9') {
        m_major = line[i] - '0';
        break;
      }
    }
  } else if (label == "# / TYPES OF OBSERV") {
    const int count = ParseCount(line, 6);
    // Continuation lines leave the count blank, which parses as -1 and must not replace the number
    // already read.
    if (count >= 0) m_types2 = count;
  } else if (label == "SYS / # / OBS TYPES") {
    const unsigned char sys = static_cast<unsigned char>(line[0]);
    // A blank system marks a continuation line; the upper bound keeps the index inside m_types3.
    if (sys != ' ' && sys < 128) {
      const int count = ParseCount(line + 3, 3);
      if (count >= 0) m_types3[sys] = count;
    }
  }
}

int ObsLayout::TypesFor(char sys, bool rinex2) const {
  if (rinex2) return m_types2;
  const unsigned char index = static_cast<unsigned char>(sys);
  if (!m_init || index >= 128) return -1;
  return m_types3[index];
}

// A blank keeps the old character, "&" turns it into a blank, anything else replaces it: "ABC"
// with " X&" becomes "AX ". The text never gets shorter.
void ApplyTextDiff(std::string& text, const char* diff, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  char* out = &text[0];
  for (size_t i = 0; i < length; ++i) {
    const char c = diff[i];
    if (c == ' ') continue;
    out[i] = c == '&' ? ' ' : c;
  }
}

void AppendTextDiff(std::string& out, const std::string& previous, const char* current, size_t length, bool full) {
  const size_t start = out.size();
  // Runs over the longer text so that characters now gone are blanked: "AB C" followed by "AX"
  // gives " X &". With full set, each blank is written as "&" whatever stood there before.
  const size_t total = length > previous.size() ? length : previous.size();
  for (size_t i = 0; i < total; ++i) {
    const char now = i < length ? current[i] : ' ';
    if (full) {
      out += now == ' ' ? '&' : now;
      continue;
    }
    const char before = i < previous.size() ? previous[i] : ' ';
    if (now == before)
      out += ' ';
    else
      out += now == ' ' ? '&' : now;
  }
  size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  out.resize(end);
}

// Reads the number as an integer in units of its last decimal: "-1.250" with 3 decimals gives
// -1250. The point and the exact number of decimals are required, blanks after the number fail,
// and value stays untouched on failure.
bool ParseFixed(const char* text, size_t length, int decimals, int64_t& value) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t result = 0;
  int digits = 0;
  bool point = false;
  int after = 0;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    // 18 digits fit an int64_t, so result cannot overflow.
    if (++digits > 18) return false;
    result = result * 10 + (c - '0');
    if (point) ++after;
  }
  if (!point || after != decimals) return false;
  value = negative ? -result : result;
  return true;
}

void AppendInteger(std::string& out, int64_t value) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

int VersionDigit(const char* line, size_t length) {
  for (size_t i = 0; i < 9 && i < length; ++i) {
    if (line[i] == ' ') continue;
    return line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : -1;
  }
  return -1;
}

// Rebuilds the epoch line in m_text, either from a full line or by applying a difference to the
// text of the call before.
EpochText::Result EpochText::Take(const char* line, size_t length) {
  const char first = length == 0 ? ' ' : line[0];
  if ((m_major == 1 && first == '&') || (m_major == 3 && first == '>')) {
    m_text.assign(line, length);
    if (m_major == 1) m_text[0] = ' ';
  } else {
    if (!m_have) return Result::kDifferenceFirst;
    ApplyTextDiff(m_text, line, length);
  }
  m_have = true;
  // A short line is filled up before the count is read from it.
  if (m_text.size() < m_columns.sats) m_text.resize(m_columns.sats, ' ');
  m_count = ParseCount(m_text.data() + m_columns.count, 3);
  if (m_count < 0) {
    if (!IsEvent()) return Result::kNoCount;
    m_count = 0;
  }
  if (IsEvent()) return Result::kRecord;
  // Trailing blanks were cut: a satellite named with blanks at the end of
  // the list comes back as blanks.
  const size_t needed = m_columns.sats + 3 * static_cast<size_t>(m_count);
  if (m_text.size() < needed) m_text.resize(needed, ' ');
  return Result::kRecord;
}

// Blank and zero tens share a slot: "G 5" and "G05" both give 71 * 100 + 5 = 7105. kDirect itself
// means that the identifier has no slot.
size_t SatTable::DirectIndex(const char* id) {
  const unsigned char sys = static_cast<unsigned char>(id[0]);
  const char tens = id[1] == ' ' ? '0' : id[1];
  if (sys >= 128 || tens < '0' || tens > '9' || id[2] < '0' || id[2] > '9') return kDirect;
  return sys * 100u + static_cast<size_t>(tens - '0') * 10u + static_cast<size_t>(id[2] - '0');
}

SatState& SatTable::Get(const char* id, uint64_t epoch, int types, bool& fresh) {
  // Identifiers are three free characters and type counts are free too: a
  // damaged file could name new satellites forever. Satellites gone for
  // more than an epoch are forgotten when the table grows beyond any real
  // constellation.
  if (m_sats.size() > m_pruneAt || m_arcCount > kMaxArcs) Prune(epoch);
  const size_t direct = DirectIndex(id);
  SatState* found = direct < kDirect ? m_direct[direct] : nullptr;
  if (found == nullptr) {
    found = &m_sats[SatKey(id)];
    if (direct < kDirect) m_direct[direct] = found;
  }
  SatState& state = *found;
  // Seen in epoch 7, a satellite is not fresh in 8 but is in 9. A second call within the same
  // epoch is fresh too.
  fresh = !state.known || state.lastEpoch + 1 != epoch;
  state.known = true;
  if (fresh) state.flags.clear();
  // With an unchanged type count the old arcs stay, even for a fresh satellite; ending them is up
  // to the caller.
  if (state.arcs.size() != static_cast<size_t>(types)) {
    m_arcCount = m_arcCount - state.arcs.size() + static_cast<size_t>(types);
    state.arcs.assign(static_cast<size_t>(types), Arc());
  }
  state.lastEpoch = epoch;
  return state;
}

void SatTable::Prune(uint64_t epoch) {
  for (auto it = m_sats.begin(); it != m_sats.end();) {
    if (it->second.lastEpoch + 1 < epoch) {
      m_arcCount -= it->second.arcs.size();
      it = m_sats.erase(it);
    } else {
      ++it;
    }
  }
  // Doubling the limit when many satellites remain avoids a full pass on every call.
  m_pruneAt = m_sats.size() * 2 > kMaxSats ? m_sats.size() * 2 : kMaxSats;
  // Slots may point to erased entries, so all are cleared; Get fills them again from m_sats.
  std::fill(m_direct.get(), m_direct.get() + kDirect, nullptr);
}

}  // namespace crx
}  // namespace codec
