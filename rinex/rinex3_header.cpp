/*
 * Reads the header lines that only RINEX 3 and 4 have into a RinexObsHeader, and writes GLONASS
 * slot lines back out. ApplyRinex3Label picks the reader by label; a type list can run over
 * several lines, so the same state must be passed for each line of one header, in file order.
 */
#include "rinex/rinex3_header.h"

#include <cstdio>

#include "rinex/rinex_fields.h"

namespace {

constexpr int kTypesPerLine = 13;
constexpr int kSlotsPerLine = 8;

// Text of blanks only becomes empty: npos + 1 is 0, so everything is erased.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void ReadTypes(const std::string& c, RinexObsHeader& header, Rinex3HeaderState& state) {
  const char* t = c.data();
  const size_t n = c.size();
  const std::string head = ColumnsAt(t, n, 1, 6);
  if (head[0] != ' ') {
    state.typesSystem = head[0];
    state.typesExpected = IntegerAt(t, n, 4, 3);
    // A system stated a second time starts its list again, so the later list wins.
    header.m_systemTypes[state.typesSystem].clear();
  } else if (state.typesSystem == '\0' || head != "      ") {
    return;  // a line that continues no list
  }
  std::vector<std::string>& types = header.m_systemTypes[state.typesSystem];
  // The stated count ends the list: with 15 types, 13 come from the first line and 2 from its
  // continuation. A count of 0 or less reads none.
  for (int k = 0; k < kTypesPerLine && static_cast<int>(types.size()) < state.typesExpected; ++k) {
    const std::string type = ColumnsAt(t, n, 8 + 4 * k, 3);
    if (type == "   ") break;
    types.push_back(type);
  }
}

void ReadSlots(const std::string& c, RinexObsHeader& header) {
  const char* t = c.data();
  const size_t n = c.size();
  for (int k = 0; k < kSlotsPerLine; ++k) {
    const int column = 5 + 7 * k;
    const std::string satellite = ColumnsAt(t, n, column, 3);
    // Skips the entry but goes on, so a gap does not hide the entries after it.
    if (satellite[0] != 'R') continue;
    const int slot = IntegerAt(t, n, column + 1, 2);
    if (slot <= 0) continue;
    header.m_glonassSlots[slot] = IntegerAt(t, n, column + 4, 2);
  }
}

}  // namespace

bool ApplyRinex3Label(const std::string& label, const std::string& columns, RinexObsHeader& header,
                      Rinex3HeaderState& state) {
  const std::string fields = Trimmed(ColumnsAt(columns.data(), columns.size(), 1, 60));
  if (label == "SYS / # / OBS TYPES ") {
    ReadTypes(columns, header, state);
  } else if (label == "SYS / PHASE SHIFT   ") {
    header.m_phaseShifts.push_back(fields);
  } else if (label == "SYS / SCALE FACTOR  ") {
    header.m_scaleFactors.push_back(fields);
  } else if (label == "SIGNAL STRENGTH UNIT") {
    header.m_strSignalStrengthUnit = Trimmed(ColumnsAt(columns.data(), columns.size(), 1, 20));
  } else if (label == "RCV CLOCK OFFS APPL ") {
    header.m_strClockOffsetsApplied = Trimmed(ColumnsAt(columns.data(), columns.size(), 1, 6));
  } else if (label == "GLONASS SLOT / FRQ #") {
    ReadSlots(columns, header);
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> GlonassSlotLines(const std::map<int, int>& slots) {
  std::vector<std::string> lines;
  std::string text;
  int onLine = 0;
  char entry[16];
  for (const auto& [slot, frequency] : slots) {
    if (onLine == 0) {
      // Only the first line carries the count; 24 slots give three lines, the later two starting
      // with four blanks. A full line is 4 + 8 * 7 = 60 columns, right up to the label.
      if (lines.empty() && text.empty()) {
        std::snprintf(entry, sizeof(entry), "%3d ", static_cast<int>(slots.size()) % 1000);
        text = entry;
      } else {
        text = "    ";
      }
    }
    std::snprintf(entry, sizeof(entry), "R%02d %2d ", slot % 100, frequency % 100);
    text += entry;
    if (++onLine == kSlotsPerLine) {
      text.resize(60, ' ');
      lines.push_back(text + "GLONASS SLOT / FRQ #");
      text.clear();
      onLine = 0;
    }
  }
  // Writes a part-filled last line; exactly 8 slots leave nothing over. An empty map still gives
  // one line, with count 0.
  if (onLine > 0 || slots.empty()) {
    if (slots.empty()) text = "  0 ";
    text.resize(60, ' ');
    lines.push_back(text + "GLONASS SLOT / FRQ #");
  }
  return lines;
}
