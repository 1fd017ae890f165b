/*
 * Turns RINEX text, pushed in pieces of any size, into compact RINEX. Write cuts the pieces into
 * lines; header lines are copied, and data lines are gathered in m_record until the count on the
 * epoch line says the record is whole. EncodeEpoch then writes the epoch text, the clock line and
 * one line per satellite, each as a difference from state kept since the epoch before. That state
 * may change only in ways a reader of the output can repeat. Finish has to end the run, since
 * output is buffered and a last line without LF is handled there.
 */
#include "io/codec/crx_encoder.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "io/codec/crx_format.h"

namespace codec {

namespace {

using crx::Arc;

constexpr size_t kFlushAt = BlockSize(size_t{1} << 18);

// Differences beyond this start a new arc, as the format's own tools do:
// the fields stay short and a jump (a cycle slip, a clock reset) does not
// spread into the following epochs' differences.
constexpr int64_t kLargestDifference = 9999999999LL;

// UTC in the form "05-Mar-24 07:09": 15 characters, within the 20 columns HeaderLine gives the
// date.
std::string NowText() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#if defined(_WIN32)
  // The Windows function takes the result first, the reverse of gmtime_r.
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  // tm_year counts from 1900: 2024 arrives as 124, and the remainder gives 24.
  std::snprintf(text, sizeof text, "%02d-%s-%02d %02d:%02d", parts.tm_mday, kMonths[parts.tm_mon % 12],
                parts.tm_year % 100, parts.tm_hour, parts.tm_min);
  return text;
}

// Cuts as well as pads: a program name longer than its field must not push the label away from
// column 61.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class CrxEncoder : public ByteSink {
 public:
  CrxEncoder(std::unique_ptr<ByteSink> inner, const CrxOptions& options)
      : m_inner(std::move(inner)), m_options(options) {
    m_out.reserve(kFlushAt * 2);
  }

  // Lines may be split anywhere between calls. The rest after the last LF waits in m_partial, and
  // the kMaxLine test keeps input without line ends from growing it forever.
  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    while (n > 0) {
      const void* newline = std::memchr(data, '\n', n);
      if (newline == nullptr) {
        if (m_partial.size() + n > crx::kMaxLine) return FailLine("line too long");
        m_partial.append(data, n);
        break;
      }
      const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - data);
      bool ok;
      // A line that lies whole in the caller's buffer is encoded in place; only one begun in an
      // earlier call is joined in m_partial first.
      if (m_partial.empty()) {
        ok = Line(data, length);
      } else {
        m_partial.append(data, length);
        ok = Line(m_partial.data(), m_partial.size());
        m_partial.clear();
      }
      if (!ok) return false;
      data += length + 1;
      n -= length + 1;
    }
    return Flush(false);
  }

  // The order matters: the unterminated last line may be the one that ends the header or completes
  // the epoch, so it is taken before those two states are tested. Only then is the buffer emptied
  // and the inner sink finished.
  bool Finish() override {
    if (Failed()) return false;
    if (!m_partial.empty()) {
      std::string last;
      last.swap(m_partial);
      if (!Line(last.data(), last.size())) return false;
    }
    if (m_phase == Phase::kHeader) return FailLine("RINEX header without \"END OF HEADER\"");
    if (m_expected > 0) return FailLine("RINEX data cut off inside an epoch");
    if (!Flush(true)) return false;
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  enum class Phase { kHeader, kData };

  bool FailLine(const std::string& what) { return Fail("compact RINEX encoder: " + what + " (RINEX line " + std::to_string(m_lineNo) + ")"); }

  bool Flush(bool always) {
    if (m_out.empty() || (!always && m_out.size() < kFlushAt)) return true;
    if (!m_inner->Write(m_out.data(), m_out.size())) return Fail(m_inner->Error());
    m_out.clear();
    return true;
  }

  // Cuts trailing blanks back to start at most, so a line of blanks becomes an empty line and is
  // still counted as one.
  void EndLine(size_t start) {
    size_t end = m_out.size();
    while (end > start && m_out[end - 1] == ' ') --end;
    m_out.resize(end);
    m_out += '\n';
  }

  bool Line(const char* line, size_t length) {
    ++m_lineNo;
    while (length > 0 && line[length - 1] == '\r') --length;  // CR LF (or more CRs) is a line end
    if (m_phase == Phase::kHeader) return HeaderLine(line, length);
    // A CR left inside a data line could end a compact line, where the
    // decoder reads it as part of the line end.
    if (std::memchr(line, '\r', length) != nullptr) return FailLine("carriage return inside a data line");
    if (m_expected == 0) return StartRecord(line, length);
    // Offsets rather than pointers, because a later append may move the buffer of m_record.
    m_lines.emplace_back(m_record.size(), length);
    m_record.append(line, length);
    // The decrement stands first so that it also runs for event lines. Those go out one by one,
    // while an epoch waits for its last line.
    if (--m_expected == 0 || m_event) return RecordLine();
    return true;
  }

  bool HeaderLine(const char* line, size_t length) {
    // The layout reads the line first, as the version test below relies on Major().
    m_layout.HeaderLine(line, length);
    const std::string label = crx::Label(line, length);
    if (m_lineNo == 1) {
      if (label != "RINEX VERSION / TYPE" || m_layout.Major() < 2 || m_layout.Major() > 4)
        return FailLine("not a RINEX observation file of version 2, 3 or 4");
      m_rinex2 = m_layout.Major() == 2;
      // The two compact header lines go ahead of the first RINEX line. Their fields add up to 60
      // columns (20 + 40, then 40 + 20), which puts the labels at column 61.
      m_out += Padded(m_rinex2 ? "1.0" : "3.0", 20);
      m_out += Padded("COMPACT RINEX FORMAT", 40);
      m_out += crx::kVersionLabel;
      m_out += '\n';
      m_out += Padded(m_options.program, 40);
      m_out += Padded(m_options.date.empty() ? NowText() : m_options.date, 20);
      m_out += crx::kProgramLabel;
      m_out += '\n';
    }
    m_out.append(line, length);
    m_out += '\n';
    if (label == "END OF HEADER") m_phase = Phase::kData;
    return true;
  }

  // An epoch line where a record starts.
  bool StartRecord(const char* line, size_t length) {
    // Offsets from 0. The satellite count takes the three columns after the flag.
    const size_t flagAt = m_rinex2 ? 28 : 31;
    const bool marked = m_rinex2 ? length > 0 && line[0] == ' ' : length > 0 && line[0] == '>';
    const char flag = length > flagAt ? line[flagAt] : ' ';
    if (!marked || flag < '0' || flag > '6') return FailLine("not an epoch line where an epoch starts");
    int count = length > flagAt + 1 ? crx::ParseCount(line + flagAt + 1, length - flagAt - 1 < 3 ? length - flagAt - 1 : 3) : -1;
    // Flags 2 to 5 announce records that are not observations; 0, 1 and 6 are followed by
    // satellite data and are encoded as epochs.
    m_event = flag >= '2' && flag <= '5';
    // An event may leave its count blank and then has no lines after it; for an epoch the count is
    // what tells where the record ends.
    if (count < 0) {
      if (!m_event) return FailLine("epoch line without a satellite count");
      count = 0;
    }
    m_count = count;
    m_record.assign(line, length);
    m_lines.clear();
    m_lines.emplace_back(0, length);
    if (m_event) {
      // Event epochs go out in full, their records as they stand.
      const size_t start = m_out.size();
      if (m_rinex2) {
        // In version 1.0 the "&" in place of the leading blank marks an epoch line written in
        // full. In 3.0 the ">" already there does so.
        m_out += '&';
        m_out.append(line + 1, length - 1);
      } else {
        m_out.append(line, length);
      }
      EndLine(start);
      // With a count of 0 the next line starts a record at once. The event does not enter
      // m_previousEpoch, so m_full makes the next epoch line go out whole.
      m_expected = static_cast<size_t>(count);
      m_full = true;
      return true;
    }
    const int types = m_rinex2 ? m_layout.TypesFor(' ', true) : 0;
    if (m_rinex2 && types < 0) return FailLine("no \"# / TYPES OF OBSERV\" before the data");
    // RINEX 2 puts five values on a line, rounded up: 7 types take (7 + 4) / 5 = 2 lines. RINEX 3
    // has one line per satellite.
    const size_t linesPerSat = m_rinex2 ? (static_cast<size_t>(types) + 4) / 5 : 1;
    // An epoch line of RINEX 2 names 12 satellites: 12 need no continuation, 13 need (13 - 1) / 12
    // = 1.
    const size_t continuation = m_rinex2 && count > 12 ? static_cast<size_t>(count - 1) / 12 : 0;
    // For 14 satellites of 7 types in RINEX 2 this is 1 + 14 * 2 = 29 lines.
    m_expected = continuation + static_cast<size_t>(count) * linesPerSat;
    // No further line will come to trigger RecordLine, so the epoch is encoded here.
    if (m_expected == 0) return EncodeEpoch();
    return true;
  }

  // Called for each line of an event and once a whole epoch is held.
  bool RecordLine() {
    if (m_event) {
      const auto& last = m_lines.back();
      const char* line = m_record.data() + last.first;
      // Header records inside an event can change the number of types, which StartRecord and
      // EncodeSatellite need for the epochs that follow.
      m_layout.HeaderLine(line, last.second);
      m_out.append(line, last.second);
      m_out += '\n';
      return true;
    }
    return EncodeEpoch();
  }

  // Needs the whole record in m_record. The satellite list is gathered first, because the compact
  // epoch line carries all identifiers, and the same list then sets the order of the satellite
  // lines.
  bool EncodeEpoch() {
    const size_t satsAt = m_rinex2 ? 32 : 41;
    const char* line1 = m_record.data();
    const size_t length1 = m_lines[0].second;
    // The epoch text: the line without its clock, the satellites appended.
    m_epoch.assign(line1, length1 < satsAt ? length1 : satsAt);
    // Padded so that the identifiers start at a fixed column even after a short epoch line.
    m_epoch.resize(satsAt, ' ');
    m_ids.clear();
    for (int i = 0; i < m_count; ++i) {
      size_t lineIndex;
      size_t column;
      if (m_rinex2) {
        // In RINEX 2 the 13th satellite (i = 12) is at column 32 of the second line; in RINEX 3
        // each identifier opens its own data line.
        lineIndex = static_cast<size_t>(i / 12);
        column = 32 + 3 * static_cast<size_t>(i % 12);
      } else {
        lineIndex = 1 + static_cast<size_t>(i);
        column = 0;
      }
      const auto& where = m_lines[lineIndex];
      for (size_t c = 0; c < 3; ++c) m_ids += column + c < where.second ? m_record[where.first + column + c] : ' ';
    }
    m_epoch += m_ids;
    size_t values = 0;
    for (int i = 0; i < m_count; ++i) {
      const int types = m_layout.TypesFor(m_ids[3 * static_cast<size_t>(i)], m_rinex2);
      // A system without types adds nothing here; EncodeSatellite reports it.
      values += types > 0 ? static_cast<size_t>(types) : 0;
    }
    if (values > crx::kMaxEpochValues) return FailLine("epoch with more values than any receiver records");
    // The clock offset.
    const size_t clockAt = m_rinex2 ? 68 : 41;
    const size_t clockWidth = m_rinex2 ? 12 : 15;
    bool clock = false;
    int64_t clockValue = 0;
    if (length1 > clockAt) {
      const size_t width = length1 - clockAt < clockWidth ? length1 - clockAt : clockWidth;
      const char* text = line1 + clockAt;
      bool blank = true;
      for (size_t i = 0; i < length1 - clockAt; ++i) blank = blank && text[i] == ' ';
      if (!blank) {
        // Text running past the field is refused rather than cut, since the rest would be lost
        // from the output.
        if (length1 - clockAt > clockWidth || !crx::ParseFixed(text, width, m_rinex2 ? 9 : 12, clockValue))
          return FailLine("clock offset that compact RINEX cannot hold");
        clock = true;
      }
    }
    // "&" marks a character that became a blank: the text itself cannot
    // hold one.
    if (m_epoch.find('&') != std::string::npos) return FailLine("\"&\" in an epoch line");
    size_t start = m_out.size();
    if (m_full) {
      if (m_rinex2) {
        m_out += '&';
        m_out.append(m_epoch, 1, std::string::npos);
      } else {
        m_out += m_epoch;
      }
      EndLine(start);
      m_full = false;
    } else {
      crx::AppendTextDiff(m_out, m_previousEpoch, m_epoch.data(), m_epoch.size(), false);
      m_out += '\n';
    }
    m_previousEpoch.swap(m_epoch);
    // A missing offset leaves an empty clock line, which keeps its place in the epoch, and ends
    // the arc, so the next offset is written in full.
    if (clock)
      EncodeValue(m_clock, clockValue);
    else
      m_clock.order = -1;
    m_out += '\n';
    // Raised before the satellites are looked up: SatTable compares this number with the last one
    // it saw to find gaps. Events do not raise it.
    ++m_epochNo;
    for (int i = 0; i < m_count; ++i) {
      if (!EncodeSatellite(i)) return false;
    }
    return Flush(false);
  }

  // Writes the highest difference the arc allows so far. With order 3 the values 100, 105, 112,
  // 122 give "3&100", then 5, then 7 - 5 = 2, then 3 - 2 = 1. arc.d holds the latest value and its
  // differences, and arc.count the order reached.
  void EncodeValue(Arc& arc, int64_t value) {
    if (arc.order >= 0) {
      int64_t e[crx::kMaxOrder + 1];
      e[0] = value;
      const int m = arc.count + 1 < arc.order ? arc.count + 1 : arc.order;
      bool ok = true;
      for (int k = 1; k <= m && ok; ++k) ok = crx::AddChecked(e[k - 1], -arc.d[k - 1], e[k]);
      // An overflow or too large a difference falls through to a new arc; arc.d is not touched
      // before this test, so nothing half updated remains.
      if (ok && e[m] <= kLargestDifference && e[m] >= -kLargestDifference) {
        crx::AppendInteger(m_out, e[m]);
        for (int k = 0; k <= m; ++k) arc.d[k] = e[k];
        arc.count = m;
        return;
      }
    }
    m_out += static_cast<char>('0' + crx::kWriteOrder);
    m_out += '&';
    crx::AppendInteger(m_out, value);
    arc.order = crx::kWriteOrder;
    arc.count = 0;
    arc.d[0] = value;
  }

  // Compact RINEX 1.0: a missing value carries no flags; they are written
  // as unchanged.
  void KeepFlags(const std::string& previous, int k) {
    for (size_t i = 2 * static_cast<size_t>(k); i < 2 * static_cast<size_t>(k) + 2; ++i)
      m_flags[i] = i < previous.size() ? previous[i] : ' ';
  }

  bool EncodeSatellite(int index) {
    const char* id = m_ids.data() + 3 * index;
    const int types = m_layout.TypesFor(id[0], m_rinex2);
    if (types < 0) return FailLine("satellite " + std::string(id, 3) + " of a system without observation types");
    if (!m_rinex2) {
      const auto& where = m_lines[1 + static_cast<size_t>(index)];
      // Three columns of identifier and 16 per type. Anything but blanks beyond has no type to be
      // stored under.
      const size_t needed = 3 + 16 * static_cast<size_t>(types);
      if (where.second > needed) {
        for (size_t i = needed; i < where.second; ++i)
          if (m_record[where.first + i] != ' ') return FailLine("data line longer than its types");
      }
    }
    bool fresh = false;
    crx::SatState& sat = m_sats.Get(id, m_epochNo, types, fresh);
    // Get may hand back the arcs from before a gap; ending them makes each value start in full.
    if (fresh)
      for (Arc& arc : sat.arcs) arc.order = -1;
    m_flags.assign(2 * static_cast<size_t>(types), ' ');
    const size_t start = m_out.size();
    const size_t linesPerSat = (static_cast<size_t>(types) + 4) / 5;
    for (int k = 0; k < types; ++k) {
      size_t lineIndex;
      size_t column;
      if (m_rinex2) {
        lineIndex = (m_count > 12 ? static_cast<size_t>(m_count - 1) / 12 : 0) + 1 +
                    static_cast<size_t>(index) * linesPerSat + static_cast<size_t>(k / 5);
        column = 16 * static_cast<size_t>(k % 5);
      } else {
        lineIndex = 1 + static_cast<size_t>(index);
        column = 3 + 16 * static_cast<size_t>(k);
      }
      const auto& where = m_lines[lineIndex];
      const char* text = m_record.data() + where.first;
      const size_t length = where.second;
      // Written before missing values too, as a value's type is known only by its place.
      if (k > 0) m_out += ' ';
      Arc& arc = sat.arcs[static_cast<size_t>(k)];
      if (column < length) {
        // A field is 14 columns of value and two of flags; a line with its blanks cut may end
        // inside it.
        const size_t width = length - column < 14 ? length - column : 14;
        bool blank = true;
        for (size_t i = 0; i < width; ++i) blank = blank && text[column + i] == ' ';
        if (blank) {
          arc.order = -1;
          if (m_rinex2) KeepFlags(sat.flags, k);
        } else {
          int64_t value = 0;
          if (!crx::ParseFixed(text + column, width, 3, value) || value > 99999999999999LL || value < -9999999999999LL)
            return FailLine("observation value that compact RINEX cannot hold");
          EncodeValue(arc, value);
        }
        // RINEX 3 keeps the flags of a blank value; for RINEX 2 KeepFlags has already filled them
        // in.
        if (!blank || !m_rinex2) {
          if (column + 14 < length) m_flags[2 * static_cast<size_t>(k)] = text[column + 14];
          if (column + 15 < length) m_flags[2 * static_cast<size_t>(k) + 1] = text[column + 15];
        }
      } else {
        arc.order = -1;
        if (m_rinex2) KeepFlags(sat.flags, k);
      }
    }
    if (m_flags.find('&') != std::string::npos) return FailLine("\"&\" as a flag");
    const size_t before = m_out.size();
    m_out += ' ';
    crx::AppendTextDiff(m_out, sat.flags, m_flags.data(), m_flags.size(), fresh && !m_rinex2);
    // No flag changed, so the separator goes as well.
    if (m_out.size() == before + 1) m_out.resize(before);
    // Compact RINEX 1.0: the flags of a missing value were written as
    // unchanged; both sides keep blanks for them.
    for (int k = 0; k < types && m_rinex2; ++k) {
      if (sat.arcs[static_cast<size_t>(k)].order < 0) {
        m_flags[2 * static_cast<size_t>(k)] = ' ';
        m_flags[2 * static_cast<size_t>(k) + 1] = ' ';
      }
    }
    sat.flags.swap(m_flags);
    EndLine(start);
    return true;
  }

  std::unique_ptr<ByteSink> m_inner;
  CrxOptions m_options;
  std::string m_out;
  std::string m_partial;
  uint64_t m_lineNo = 0;
  Phase m_phase = Phase::kHeader;
  bool m_rinex2 = false;
  crx::ObsLayout m_layout;
  // The record being collected: its lines (offset, length) in m_record.
  std::string m_record;
  std::vector<std::pair<size_t, size_t>> m_lines;
  size_t m_expected = 0;  // lines still to come for the record
  bool m_event = false;
  int m_count = 0;
  bool m_full = true;  // the next epoch line goes out in full
  std::string m_epoch;
  // The text the next epoch line is compared with, satellite list included.
  std::string m_previousEpoch;
  std::string m_ids;
  // Flags of the satellite in hand, two characters per type; swapped into its state when the line
  // is done.
  std::string m_flags;
  Arc m_clock;
  crx::SatTable m_sats;
  uint64_t m_epochNo = 0;
};

}  // namespace

// Takes over inner, which gets its data in blocks and the last of it only at Finish.
std::unique_ptr<ByteSink> MakeCrxEncoder(std::unique_ptr<ByteSink> inner, const CrxOptions& options) {
  return std::make_unique<CrxEncoder>(std::move(inner), options);
}

}  // namespace codec
