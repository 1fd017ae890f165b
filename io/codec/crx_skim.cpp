#include "io/codec/crx_skim.h"

#include <cstring>

#include "io/codec/crx_format.h"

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

bool CrxEpochSkimmer::Stop(bool clean) {
  m_stopped = true;
  m_clean = clean && !m_in.InnerFailed();
  return false;
}

bool CrxEpochSkimmer::NextLine() {
  m_lastRead = m_in.ReadLine(m_line, m_text, crx::kMaxLine);
  return m_lastRead == InputBuffer::LineRead::kLine;
}

// Passes over count lines, each ended by LF, without keeping them.
bool CrxEpochSkimmer::SkipLines(long count) {
  while (count > 0) {
    if (m_in.Available() == 0 && !m_in.Refill()) return false;
    const unsigned char* data = m_in.Data();
    const size_t available = m_in.Available();
    const void* newline = std::memchr(data, '\n', available);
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
  if (!NextLine() || crx::Label(m_text.data(), m_text.size()) != crx::kVersionLabel) return false;
  const int major = crx::VersionDigit(m_text.data(), m_text.size());
  if (major != 1 && major != 3) return false;
  m_epoch = crx::EpochText(major);
  if (!NextLine() || crx::Label(m_text.data(), m_text.size()) != crx::kProgramLabel) return false;
  while (NextLine()) {
    if (crx::Label(m_text.data(), m_text.size()) == "END OF HEADER") return true;
  }
  return false;
}

bool CrxEpochSkimmer::Next(std::string& epochLine) {
  if (m_stopped) return false;
  if (!m_started) {
    m_started = true;
    if (!ReadHeader()) return Stop(false);
  }
  // The end: clean when nothing at all followed the last record.
  if (!NextLine()) return Stop(m_lastRead == InputBuffer::LineRead::kEnd);
  if (m_epoch.Take(m_text.data(), m_text.size()) != crx::EpochText::Result::kRecord) return Stop(false);
  const std::string& epoch = m_epoch.Text();
  const size_t sats = m_epoch.Columns().sats;
  const int count = m_epoch.Count();
  if (m_epoch.IsEvent()) {
    // The special records as they stand.
    epochLine = epoch;
  } else if (m_epoch.Major() == 1) {
    // RINEX 2: the first line of the satellite list holds 12.
    epochLine.assign(epoch, 0, sats + 3 * static_cast<size_t>(count < 12 ? count : 12));
  } else {
    epochLine.assign(epoch, 0, sats);
  }
  CutTrailingBlanks(epochLine);
  // An event's special records; an observation epoch's clock line, then a
  // line a satellite.
  if (!SkipLines(m_epoch.IsEvent() ? count : 1L + count)) return Stop(false);
  return true;
}

}  // namespace codec
