/*
 * Rebuilds an observation header by walking the input's lines beside their labels and deciding by
 * label whether a line is copied, replaced or dropped. Small formatting helpers make the
 * replacement lines, each filling the 60 columns before its label. Flags record which blocks have
 * been written, so a block spread over several input lines appears once, and time lines the input
 * lacks are added before the end line. WriteObsHeader sends the result to a TextWriter, while
 * FormatHeaderEvent separately wraps header lines in event records for use among the data.
 */
#include "rinex/rinex_header_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "rinex/rinex3_header.h"
#include "io/text_writer.h"

namespace {

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The count takes 6 columns and nine types take 54, which together end exactly where the label
// begins.
constexpr int kTypesPerLine = 9;
// Counted from 0, so this is column 61.
constexpr size_t kLabelColumn = 60;

// The labels keep their trailing blanks to 20 characters because they are compared whole with the
// header's labels.
constexpr const char* kProgramLabel = "PGM / RUN BY / DATE ";
constexpr const char* kTypesLabel = "# / TYPES OF OBSERV ";
constexpr const char* kSystemTypesLabel = "SYS / # / OBS TYPES ";
constexpr const char* kIntervalLabel = "INTERVAL            ";
constexpr const char* kFirstObsLabel = "TIME OF FIRST OBS   ";
constexpr const char* kLastObsLabel = "TIME OF LAST OBS    ";
constexpr const char* kEndLabel = "END OF HEADER       ";
constexpr const char* kSlotsLabel = "GLONASS SLOT / FRQ #";
constexpr const char* kCountLabels[] = {"# OF SATELLITES     ", "PRN / # OF OBS      "};

// snprintf into a string (integers and texts only: those print the same in
// every locale).
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char line[256];
  const int n = std::snprintf(line, sizeof(line), format, args...);
  if (n < 0) return std::string();
  // snprintf returns the length the full text needs, so a longer text is cut to the 255 characters
  // that fit.
  return std::string(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
}

// value with precision decimals, right-justified in width columns, as
// "%width.precisionf" prints it in the C locale.
std::string Fixed(double value, int width, int precision) {
  // Room for the 309 integer digits of the largest double, with sign, point and decimals. If the
  // conversion still fails, the text is empty and becomes width blanks.
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, precision);
  std::string text(digits, result.ec == std::errc() ? result.ptr : digits);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// Also cuts a text longer than width, so that an overlong field cannot push the label out of its
// column.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string TimeLine(const RinexTime& time, const std::string& system, const char* label) {
  const std::string fields = Format("%6d%6d%6d%6d%6d", time.m_nYear, time.m_nMonth, time.m_nDay, time.m_nHour,
                                    time.m_nMinute) +
                             Fixed(time.m_fSecond, 13, 7) + "     " + Padded(system, 3);
  return Padded(fields, kLabelColumn) + label;
}

void AddTypesLines(const std::vector<std::string>& types, std::vector<std::string>& lines) {
  size_t next = 0;
  // Runs at least once, so an empty list still gives a line with the count 0. Eleven types give
  // two lines: the count and nine types, then six blanks and two types.
  do {
    std::string text = next == 0 ? Format("%6d", static_cast<int>(types.size())) : std::string(6, ' ');
    for (int slot = 0; slot < kTypesPerLine && next < types.size(); ++slot, ++next)
      text += Format("%6.6s", types[next].c_str());
    lines.push_back(Padded(text, kLabelColumn) + kTypesLabel);
  } while (next < types.size());
}

// Bytes of line that hold its first columns columns: where the line's label
// stands in columns 61-80 only when counted in characters (non-ASCII text
// before it), UTF-8 sequences count as one column each.
size_t BytesOfColumns(const std::string& line, const std::string& label, size_t columns) {
  // With the label at byte 60, bytes and columns agree. The size test comes first because compare
  // throws when its start lies beyond the end of the string.
  if (line.size() < kLabelColumn || line.compare(kLabelColumn, label.size(), label) == 0)
    return std::min(columns, line.size());
  size_t at = 0;
  for (size_t column = 0; column < columns && at < line.size(); ++column) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The date field (columns 41-60) of the PGM / RUN BY / DATE line for when
// (UTC): RINEX 3 and 4 "yyyymmdd hhmmss UTC ", RINEX 2 "dd - MON - yy hh:mm ".
std::string DateText(const std::tm& when, int version) {
  if (version >= 3) {
    return Format("%04d%02d%02d %02d%02d%02d UTC ", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                  when.tm_min, when.tm_sec);
  }
  // A month outside 0 to 11 falls back to JAN rather than reading past the table.
  const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
  // At least four digits, so that the last two can always be taken: 2005 gives "05".
  const std::string year = Format("%4.4d", when.tm_year + 1900);
  return Format("%02d - %3.3s - %2s %02d:%02d ", when.tm_mday, kMonths[month], year.substr(year.size() - 2).c_str(),
                when.tm_hour, when.tm_min);
}

// The stated system wins; a file of one satellite system that states none keeps the field blank.
std::string TimeSystem(const RinexTime& stated, const RinexObsHeader& header) {
  if (!stated.m_strSystem.empty()) return stated.m_strSystem;
  return header.m_cSatSystem == 'M' ? "GPS" : "";
}

// The time lines (lastLine "" where the header has its own).
void AddTimeLines(const std::string& firstLine, const std::string& lastLine, std::vector<std::string>& lines) {
  lines.push_back(firstLine);
  if (!lastLine.empty()) lines.push_back(lastLine);
}

bool IsCountLabel(const std::string& label) {
  for (const char* count : kCountLabels) {
    if (label == count) return true;
  }
  return false;
}

}  // namespace

// h.m_labels must hold an entry for each of h.m_lines, as both are read with the same index.
std::vector<std::string> FormatObsHeader(const RinexObsHeader& h, const JoinedHeader& joined, const std::tm& when) {
  const std::string firstSystem = TimeSystem(h.m_firstObs, h);
  const std::string lastSystem = h.m_lastObs.m_strSystem.empty() ? firstSystem : h.m_lastObs.m_strSystem;
  const std::string firstLine = TimeLine(joined.firstObs, firstSystem, kFirstObsLabel);
  const std::string lastLine = TimeLine(joined.lastObs, lastSystem, kLastObsLabel);
  bool hasLast = false;
  // Has to be known before the main loop: TIME OF FIRST OBS is usually met first, and must bring
  // the last line along only if the input has none of its own to replace.
  for (const std::string& label : h.m_labels) hasLast = hasLast || label == kLastObsLabel;

  std::vector<std::string> lines;
  bool typesWritten = false;
  bool slotsWritten = false;
  bool timesWritten = false;
  bool ended = false;
  // Lines after END OF HEADER are not copied.
  for (size_t i = 0; i < h.m_lines.size() && !ended; ++i) {
    const std::string& line = h.m_lines[i];
    const std::string& label = h.m_labels[i];
    if (label == kProgramLabel) {
      const std::string kept = line.substr(0, BytesOfColumns(line, label, 40));
      // kept is filled up to 40 columns and the date text takes 20, which puts the label at column
      // 61 again.
      lines.push_back(kept + std::string(kept.size() < 40 ? 40 - kept.size() : 0, ' ') + DateText(when, h.m_nVersion) + label);
    } else if (label == kFirstObsLabel) {
      AddTimeLines(firstLine, hasLast ? "" : lastLine, lines);
      timesWritten = true;
    } else if (label == kLastObsLabel) {
      lines.push_back(lastLine);
    } else if (label == kTypesLabel) {
      // The first line of the list writes all types; its continuation lines are then dropped,
      // since they would repeat them.
      if (!typesWritten) AddTypesLines(joined.mergeTypes ? joined.types.Types() : h.m_obsTypes, lines);
      typesWritten = true;
    } else if (label == kSystemTypesLabel && joined.mergeTypes && h.m_nVersion >= 3) {
      if (!typesWritten) {
        const std::vector<std::string> types = joined.types.SystemTypeLines();
        lines.insert(lines.end(), types.begin(), types.end());
      }
      typesWritten = true;
    } else if (label == "RINEX VERSION / TYPE" && joined.mergeTypes && h.m_nVersion >= 3 && joined.types.Systems().size() > 1 &&
               line.size() > 40 && line[40] != 'M') {
      lines.push_back(line.substr(0, 40) + 'M' + line.substr(41));
    } else if (label == kSlotsLabel && h.m_nVersion >= 3) {
      if (!slotsWritten) {
        const std::vector<std::string> slots = GlonassSlotLines(joined.glonassSlots);
        lines.insert(lines.end(), slots.begin(), slots.end());
      }
      slotsWritten = true;
    } else if (label == kIntervalLabel) {
      if (joined.keepInterval) lines.push_back(line);
    } else if (IsCountLabel(label)) {
      continue;
    } else if (label == kEndLabel) {
      // Slots the other inputs brought in, when this header had no slot line to put them at.
      if (!slotsWritten && h.m_nVersion >= 3 && !joined.glonassSlots.empty()) {
        const std::vector<std::string> slots = GlonassSlotLines(joined.glonassSlots);
        lines.insert(lines.end(), slots.begin(), slots.end());
      }
      if (!timesWritten) AddTimeLines(firstLine, hasLast ? "" : lastLine, lines);
      timesWritten = true;
      // Written clean: whatever stood in its first 60 columns (text, or
      // characters that shift the label) would hide it from other readers.
      lines.push_back(std::string(kLabelColumn, ' ') + kEndLabel);
      ended = true;
    } else {
      lines.push_back(line);
    }
  }
  // The input's lines ran out without an end label, so the time lines, if still due, and the end
  // line are added here.
  if (!ended) {
    if (!timesWritten) AddTimeLines(firstLine, hasLast ? "" : lastLine, lines);
    lines.push_back(std::string(kLabelColumn, ' ') + kEndLabel);
  }
  return lines;
}

bool WriteObsHeader(TextWriter& out, const RinexObsHeader& header, const JoinedHeader& joined, const std::tm* when) {
  std::tm utc{};
  if (when == nullptr) {
    const std::time_t now = std::time(nullptr);
#ifdef _WIN32
    if (gmtime_s(&utc, &now) != 0) utc = std::tm{};
#else
    // gmtime_r takes its arguments in the other order from gmtime_s and reports failure by a null
    // pointer. A failed conversion leaves all fields zero, which DateText prints for RINEX 3 as
    // "19000100 000000 UTC ".
    if (gmtime_r(&now, &utc) == nullptr) utc = std::tm{};
#endif
    when = &utc;
  }
  for (const std::string& line : FormatObsHeader(header, joined, *when)) out.WriteLine(line);
  // Write failures are asked for once, after the last line, not line by line.
  return !out.Failed();
}

std::vector<std::string> FormatHeaderEvent(int version, const RinexTime& time, const std::vector<std::string>& lines) {
  constexpr size_t kMostLines = 999;  // what the three columns of the count hold
  std::vector<std::string> record;
  // 1500 lines give two records, of 999 and 501 lines, each with its own epoch line at the same
  // time. An empty list never enters the loop.
  for (size_t from = 0; from < lines.size(); from += kMostLines) {
    const size_t count = std::min(kMostLines, lines.size() - from);
    // The seconds as the time lines write them (the same in every locale).
    const std::string epoch =
        version >= 3 ? Format("> %04d %02d %02d %02d %02d", time.m_nYear, time.m_nMonth, time.m_nDay, time.m_nHour,
                              time.m_nMinute)
                     : Format(" %02d %2d %2d %2d %2d", time.m_nYear % 100, time.m_nMonth, time.m_nDay, time.m_nHour,
                              time.m_nMinute);
    // The seconds take 11 columns, so 5.25 becomes "  5.2500000". The flag 4 then stands in column
    // 32 for RINEX 3 and 4 and in column 29 for RINEX 2, with the count in the three columns after
    // it.
    record.push_back(epoch + Fixed(time.m_fSecond, 11, 7) + Format("  4%3d", static_cast<int>(count)));
    record.insert(record.end(), lines.begin() + static_cast<std::ptrdiff_t>(from),
                  lines.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  return record;
}
