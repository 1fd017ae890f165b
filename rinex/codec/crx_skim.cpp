/*
 * Yields the epoch lines of a Compact RINEX text one by one without decoding the observations.
 * Next reads the header on its first call, restores each epoch line from the one before it, takes
 * the flag and count from it, and passes over the lines that follow by number alone. The restored
 * line is carried from call to call, so a record that cannot be followed ends the walk for good
 * through Stop.
 */
#include "rinex/codec/crx_skim.h"

#include <cstring>

#include "rinex/codec/crx_format.h"

namespace codec {

namespace {

constexpr size_t kBlock = BlockSize(size_t{1} << 18);

void CutTrailingBlanks(std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  text.resize(end);
}

}  // namespace

CrxEpochSkimmer::CrxEpochSkimmer(std::unique_ptr<ByteSource> text) : m_in(std::move(text), kBlock) {}

// Returns false so that Next can return it directly. A failed source overrides clean, since
// NextLine and SkipLines report a failure and the end of the data alike.
bool CrxEpochSkimmer::Stop(bool clean) {
  m_stopped = true;
  m_clean = clean && !m_in.InnerFailed();
  return false;
}

// Joins a line that spans blocks. On false, m_line keeps whatever was read of an unfinished line,
// by which Next tells a clean end from a cut one.
bool CrxEpochSkimmer::NextLine() {
  m_line.clear();
  m_lineEnded = false;
  for (;;) {
    if (m_in.Available() == 0 && !m_in.Refill()) return false;
    const unsigned char* data = m_in.Data();
    const size_t available = m_in.Available();
    const void* newline = std::memchr(data, '\n', available);
    const size_t take =
        newline != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(newline) - data) : available;
    m_line.append(reinterpret_cast<const char*>(data), take);
    m_in.Consume(take + (newline != nullptr ? 1 : 0));
    if (m_line.size() > crx::kMaxLine) return false;
    if (newline != nullptr) break;
  }
  while (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
  m_lineEnded = true;
  return true;
}

// Passes over count lines, each ended by LF, without keeping them.
bool CrxEpochSkimmer::SkipLines(long count) {
  while (count > 0) {
    if (m_in.Available() == 0 && !m_in.Refill()) return false;
    const unsigned char* data = m_in.Data();
    const size_t available = m_in.Available();
    const void* newline = std::memchr(data, '\n', available);
    // The line runs on into the next block, so it is not counted until its LF is met.
    if (newline == nullptr) {
      m_in.Consume(available);
      continue;
    }
    m_in.Consume(static_cast<size_t>(static_cast<const unsigned char*>(newline) - data) + 1);
    --count;
  }
  return true;
}

bool CrxEpochSkimmer::ReadHeader() {
  if (!NextLine() || crx::Label(m_line.data(), m_line.size()) != crx::kVersionLabel) return false;
  for (size_t i = 0; i < 9 && i < m_line.size(); ++i) {
    if (m_line[i] == ' ') continue;
    m_major = m_line[i] == '1' ? 1 : m_line[i] == '3' ? 3 : 0;
    break;
  }
  if (m_major == 0) return false;
  if (!NextLine() || crx::Label(m_line.data(), m_line.size()) != crx::kProgramLabel) return false;
  while (NextLine()) {
    if (crx::Label(m_line.data(), m_line.size()) == "END OF HEADER") return true;
  }
  return false;
}

bool CrxEpochSkimmer::Next(std::string& epochLine) {
  if (m_stopped) return false;
  if (!m_started) {
    m_started = true;
    if (!ReadHeader()) return Stop(false);
  }
  if (!NextLine()) {
    // The end: clean when nothing at all followed the last record.
    return Stop(m_line.empty() && !m_lineEnded);
  }
  const crx::EpochColumns& columns = m_major == 1 ? crx::kColumns1 : crx::kColumns3;
  const char first = m_line.empty() ? ' ' : m_line[0];
  if ((m_major == 1 && first == '&') || (m_major == 3 && first == '>')) {
    m_epoch = m_line;
    // With a blank for the mark, the line has the plain layout, and later differences build on
    // that.
    if (m_major == 1) m_epoch[0] = ' ';
  } else {
    // A difference has no line to apply to yet.
    if (!m_haveEpoch) return Stop(false);
    crx::ApplyTextDiff(m_epoch, m_line.data(), m_line.size());
  }
  m_haveEpoch = true;
  if (m_epoch.size() < columns.sats) m_epoch.resize(columns.sats, ' ');
  const char flag = m_epoch[columns.flag];
  const bool event = flag >= '2' && flag <= '5';
  int count = crx::ParseCount(m_epoch.data() + columns.count, 3);
  // An event without a readable count has no special records to pass over; for any other record
  // the number of lines would be unknown.
  if (count < 0 && event) count = 0;
  if (count < 0) return Stop(false);
  if (event) {
    // The special records as they stand.
    epochLine = m_epoch;
    // Only the copy is trimmed; m_epoch keeps its columns for the next difference.
    CutTrailingBlanks(epochLine);
    if (!SkipLines(count)) return Stop(false);
    return true;
  }
  // With 14 satellites the list takes 42 characters; version 1 hands out the first 36, and 15
  // lines are then skipped.
  const size_t needed = columns.sats + 3 * static_cast<size_t>(count);
  if (m_epoch.size() < needed) m_epoch.resize(needed, ' ');
  if (m_major == 1) {
    // The first line of the satellite list holds 12.
    epochLine.assign(m_epoch, 0, columns.sats + 3 * static_cast<size_t>(count < 12 ? count : 12));
  } else {
    epochLine.assign(m_epoch, 0, columns.sats);
  }
  CutTrailingBlanks(epochLine);
  // The clock line, then a line a satellite.
  if (!SkipLines(1L + count)) return Stop(false);
  return true;
}

}  // namespace codec
