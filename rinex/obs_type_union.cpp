/*
 * Merges the observation type lists of several headers and rearranges an input's data lines to
 * match the merged list. Every header has to go through ObsTypeUnion::Add before a rewriter is
 * built, because ObsTypeRewriter works out its slot mapping once, in its constructor. Its Line
 * method then follows the epochs line by line: observation lines are rearranged, with blanks where
 * the input lacks a type, and other lines are copied as they stand.
 */
#include "rinex/obs_type_union.h"

#include <algorithm>
#include <cstdio>

#include "io/path.h"

namespace {

constexpr size_t kSlot = 16;            // F14.3, loss of lock, signal strength
constexpr int kRinex2SlotsPerLine = 5;
constexpr int kRinex3TypesPerLine = 13;
constexpr const char* kSystemTypesLabel = "SYS / # / OBS TYPES ";

int FindIgnoringCase(const std::vector<std::string>& types, const std::string& type) {
  for (size_t i = 0; i < types.size(); ++i) {
    if (EqualsIgnoringCase(types[i], type)) return static_cast<int>(i);
  }
  return -1;
}

int Find(const std::vector<std::string>& types, const std::string& type) {
  const auto at = std::find(types.begin(), types.end(), type);
  return at == types.end() ? -1 : static_cast<int>(at - types.begin());
}

}  // namespace

// Systems come in the order of their header lines, then those that only m_systemTypes holds. Lines
// starting with a blank continue the system above and are skipped. Each result is a key of
// m_systemTypes, which lets Add use at() on it.
std::string SystemOrder(const RinexObsHeader& header) {
  std::string order;
  for (size_t i = 0; i < header.m_lines.size() && i < header.m_labels.size(); ++i) {
    const std::string& line = header.m_lines[i];
    if (header.m_labels[i] != kSystemTypesLabel || line.empty() || line[0] == ' ') continue;
    if (order.find(line[0]) == std::string::npos && header.m_systemTypes.count(line[0]) != 0) order += line[0];
  }
  for (const auto& entry : header.m_systemTypes) {
    if (order.find(entry.first) == std::string::npos) order += entry.first;
  }
  return order;
}

// The first header with a nonzero version decides which lists are used. Types already present keep
// their places and new ones go to the end: C1 L1 followed by C1 P2 L1 gives C1 L1 P2. Letter case
// is ignored for RINEX 2 only.
void ObsTypeUnion::Add(const RinexObsHeader& header) {
  if (m_nVersion == 0) m_nVersion = header.m_nVersion;
  if (!IsRinex3()) {
    for (const std::string& type : header.m_obsTypes) {
      if (FindIgnoringCase(m_types, type) < 0) m_types.push_back(type);
    }
    return;
  }
  for (char system : SystemOrder(header)) {
    auto at = std::find_if(m_systems.begin(), m_systems.end(), [&](const auto& entry) { return entry.first == system; });
    if (at == m_systems.end()) at = m_systems.insert(m_systems.end(), {system, {}});
    for (const std::string& type : header.m_systemTypes.at(system)) {
      if (Find(at->second, type) < 0) at->second.push_back(type);
    }
  }
}

// Order matters as well as content, since a type's position decides its slot in the data lines.
// For RINEX 3, a system that only the union has does not call for a rewrite.
bool ObsTypeUnion::NeedsRewrite(const RinexObsHeader& header) const {
  if (!IsRinex3()) {
    if (header.m_obsTypes.size() != m_types.size()) return true;
    for (size_t i = 0; i < m_types.size(); ++i) {
      if (!EqualsIgnoringCase(header.m_obsTypes[i], m_types[i])) return true;
    }
    return false;
  }
  for (const auto& entry : header.m_systemTypes) {
    const char system = entry.first;
    const auto at = std::find_if(m_systems.begin(), m_systems.end(), [system](const auto& own) { return own.first == system; });
    if (at == m_systems.end() || at->second != entry.second) return true;
  }
  return false;
}

bool ObsTypeUnion::ListsAsIn(const RinexObsHeader& header) const {
  if (NeedsRewrite(header)) return false;
  // NeedsRewrite has already matched each system of the header to one in the union, so equal
  // counts mean that both hold the same systems.
  return !IsRinex3() || header.m_systemTypes.size() == m_systems.size();
}

std::vector<std::string> ObsTypeUnion::SystemTypeLines() const {
  std::vector<std::string> lines;
  for (const auto& [system, types] : m_systems) {
    size_t next = 0;
    // The body runs at least once, so a system without types still gets its line with a count of
    // 0. With 15 types, the first line holds 13 and the second, headed by six blanks, holds 2.
    do {
      char head[8];
      if (next == 0) {
        std::snprintf(head, sizeof(head), "%c  %3d", system, static_cast<int>(types.size()) % 1000);
      } else {
        std::snprintf(head, sizeof(head), "      ");
      }
      std::string text = head;
      for (int k = 0; k < kRinex3TypesPerLine && next < types.size(); ++k, ++next) text += " " + types[next];
      text.resize(60, ' ');
      lines.push_back(text + kSystemTypesLabel);
    } while (next < types.size());
  }
  return lines;
}

// The mappings run from merged position to input slot, with -1 for a type the input lacks. Input
// C1 L1 P2 and merged L1 C1 S1 P2 give 1, 0, -1, 2.
ObsTypeRewriter::ObsTypeRewriter(const RinexObsHeader& header, const ObsTypeUnion& merged)
    : m_bRinex3(header.m_nVersion >= 3) {
  if (m_bRinex3) {
    m_syntax = std::make_unique<Rinex3EpochSyntax>();
    m_systemFrom.resize(256);
    for (const auto& [system, types] : merged.Systems()) {
      const auto own = header.m_systemTypes.find(system);
      if (own == header.m_systemTypes.end()) continue;  // no records of it
      std::vector<int>& from = m_systemFrom[static_cast<unsigned char>(system)];
      for (const std::string& type : types) from.push_back(Find(own->second, type));
    }
    return;
  }
  m_nInputTypes = static_cast<int>(header.m_obsTypes.size());
  m_syntax = std::make_unique<Rinex2EpochSyntax>(m_nInputTypes);
  // Rounds up to whole lines: 7 types take (7 + 4) / 5 = 2 lines. A satellite takes one line even
  // when there are no types.
  m_nLinesPerSatellite = m_nInputTypes <= 0 ? 1 : (m_nInputTypes + kRinex2SlotsPerLine - 1) / kRinex2SlotsPerLine;
  for (const std::string& type : merged.Types()) m_from.push_back(FindIgnoringCase(header.m_obsTypes, type));
  m_slots.assign(kSlot * static_cast<size_t>(m_nInputTypes), ' ');
}

ObsTypeRewriter::~ObsTypeRewriter() = default;

void ObsTypeRewriter::WriteTrimmed(std::string& line, LineOutput& out) {
  const size_t last = line.find_last_not_of(' ');
  line.resize(last == std::string::npos ? 0 : last + 1);
  out.WriteLine(line.data(), line.size());
}

// A full line is written just before the next slot is added, not right after its fifth, so 10
// types give two lines and no empty third.
void ObsTypeRewriter::WriteSatellite(const std::vector<int>& from, LineOutput& out) {
  // RINEX 2: the slots of m_slots, five a line (the last line may be empty).
  m_line.clear();
  for (size_t k = 0; k < from.size(); ++k) {
    if (k > 0 && k % kRinex2SlotsPerLine == 0) {
      WriteTrimmed(m_line, out);
      m_line.clear();
    }
    if (from[k] < 0) {
      m_line.append(kSlot, ' ');
    } else {
      m_line.append(m_slots, kSlot * static_cast<size_t>(from[k]), kSlot);
    }
  }
  WriteTrimmed(m_line, out);
}

// Takes an input's lines one at a time, in order. m_nLeft counts what remains in the current
// state: lines, or satellites for observations. It must be above zero in every state but kBetween,
// because it is decremented before it is tested.
void ObsTypeRewriter::Line(const char* text, size_t length, LineOutput& out) {
  switch (m_state) {
    case kBetween: {
      EpochLine epoch;
      if (m_syntax->Parse(text, length, epoch)) {
        // Lines under flag 6 have the observation layout too, so they are rearranged like those
        // under flags 0 and 1.
        const bool observations = epoch.flag <= 1 || epoch.flag == 6;
        if (epoch.continuationLines > 0) {
          m_state = kContinuation;
          m_nLeft = static_cast<uint64_t>(epoch.continuationLines);
        } else {
          m_state = observations ? kObservations : kSpecial;
          m_nLeft = observations ? static_cast<uint64_t>(epoch.count) : epoch.bodyLines;
        }
        if (m_state == kContinuation) {
          // The satellites follow the continuation lines.
          m_pendingSatellites = observations ? static_cast<uint64_t>(epoch.count) : 0;
          m_pendingSpecial = observations ? 0 : epoch.bodyLines;
        }
        // An epoch that announces nothing has no line to end it, so the next line must be read as
        // an epoch line again.
        if (m_nLeft == 0) m_state = kBetween;
        m_nLinesSeen = 0;
      }
      out.WriteLine(text, length);
      return;
    }
    case kContinuation:
      out.WriteLine(text, length);
      if (--m_nLeft == 0) {
        // At most one of the two pending counts is nonzero, so a pending special count is enough
        // to tell the states apart.
        m_state = m_pendingSpecial > 0 ? kSpecial : kObservations;
        m_nLeft = m_pendingSpecial > 0 ? m_pendingSpecial : m_pendingSatellites;
        if (m_nLeft == 0) m_state = kBetween;
      }
      return;
    case kSpecial:
      out.WriteLine(text, length);
      if (--m_nLeft == 0) m_state = kBetween;
      return;
    case kObservations:
      break;
  }
  if (m_bRinex3) {
    const std::vector<int>& from = m_systemFrom[length > 0 ? static_cast<unsigned char>(text[0]) : 0];
    // No mapping means that the input's header does not list this system or the merged list for it
    // is empty; the line passes unchanged.
    if (from.empty()) {
      out.WriteLine(text, length);
    } else {
      m_line.assign(text, std::min<size_t>(length, 3));
      m_line.resize(3, ' ');
      for (int slot : from) {
        const size_t at = 3 + kSlot * static_cast<size_t>(slot);
        // Trailing blanks may be cut from a line, so a slot can be partly or wholly absent. Slot 2
        // starts at 3 + 32 = 35; a line of 45 characters supplies 10 of its characters and blanks
        // fill the other 6. The test for a negative slot comes first because at is meaningless
        // then.
        const size_t have = slot < 0 || at >= length ? 0 : std::min(kSlot, length - at);
        m_line.append(text + (have > 0 ? at : 0), have);
        m_line.append(kSlot - have, ' ');
      }
      WriteTrimmed(m_line, out);
    }
    if (--m_nLeft == 0) m_state = kBetween;
    return;
  }
  // RINEX 2: the line's slots into the satellite's, five a line.
  const size_t first = kSlot * kRinex2SlotsPerLine * static_cast<size_t>(m_nLinesSeen);
  for (size_t k = 0; k < kRinex2SlotsPerLine && first + kSlot * k < m_slots.size(); ++k) {
    const size_t at = kSlot * k;
    const size_t have = at >= length ? 0 : std::min(kSlot, length - at);
    // Absent characters are overwritten with blanks; otherwise values of the satellite before
    // would remain in m_slots and be written for this one.
    for (size_t j = 0; j < kSlot; ++j) m_slots[first + at + j] = j < have ? text[at + j] : ' ';
  }
  // Nothing is written until the satellite's last line is in, because a merged line may draw on
  // slots from any of its input lines.
  if (++m_nLinesSeen < m_nLinesPerSatellite) return;
  m_nLinesSeen = 0;
  WriteSatellite(m_from, out);
  if (--m_nLeft == 0) m_state = kBetween;
}
