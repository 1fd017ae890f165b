#include "io/codec/crx_decoder.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/codec/crx_format.h"
#include "io/codec/input_buffer.h"

namespace codec {

namespace {

using crx::AddChecked;
using crx::Arc;

constexpr size_t kBlock = BlockSize(size_t{1} << 18);
// The first read below asks for a header's worth: a reader that wants only
// the header (to tell the file's kind, to list it) decompresses little more.
constexpr size_t kFirstRead = size_t{16} << 10;

class CrxDecoder : public ByteSource {
 public:
  CrxDecoder(std::unique_ptr<ByteSource> inner, CrxEnd end)
      : m_in(std::move(inner), kBlock, kFirstRead), m_end(end) {
    m_out.reserve(kBlock);
  }

  size_t Read(char* buf, size_t n) override {
    while (m_outPos == m_out.size()) {
      if (Failed() || m_phase == Phase::kEnd) return 0;
      m_out.clear();
      m_outPos = 0;
      Step(n < kBlock ? n : kBlock);
    }
    size_t take = m_out.size() - m_outPos;
    if (take > n) take = n;
    std::memcpy(buf, m_out.data() + m_outPos, take);
    m_outPos += take;
    return take;
  }

  uint64_t Offset() const override { return m_in.Offset(); }
  int64_t Size() const override { return m_in.Size(); }

 private:
  enum class Phase { kVersion, kProgram, kHeader, kData, kEnd };

  // Reads the next line into m_text (see InputBuffer::ReadLine). false at
  // the end of the input (nothing read) or on failure.
  bool NextLine() {
    using LineRead = InputBuffer::LineRead;
    const LineRead read = m_in.ReadLine(m_line, m_text, crx::kMaxLine);
    if (read == LineRead::kTooLong) {
      ++m_lineNo;
      return FailHere("line too long");
    }
    if (read != LineRead::kLine && m_in.InnerFailed()) {
      FailLike(m_in.Inner());
      return false;
    }
    if (read == LineRead::kEnd) return false;
    ++m_lineNo;
    // A last data line without its LF is whole only where the stream below
    // proves its own end (a gzip or bzip2 trailer). Elsewhere (.Z, a plain
    // file) it cannot be told from a line cut short, whose differences would
    // decode to other values: the data stop there, and the record it is part
    // of is left out.
    if (read == LineRead::kUnended && m_end == CrxEnd::kUnchecked) {
      if (m_phase != Phase::kData) return FailHere("compact RINEX header cut off before its END OF HEADER");
      FailStopped("compact RINEX: compact RINEX data cut off (line " + std::to_string(m_lineNo) + ") at byte " +
                      std::to_string(m_in.Offset()),
                  m_in.Offset());
      return false;
    }
    return true;
  }

  // A line that must be there: a missing one is a cut-off file, whose data
  // stop early (the epoch it cuts is left out).
  bool NeedLine() {
    if (NextLine()) return true;
    if (Failed()) return false;
    if (m_phase == Phase::kData) {
      FailStopped("compact RINEX: compact RINEX data cut off (line " + std::to_string(m_lineNo) + ") at byte " +
                      std::to_string(m_in.Offset()),
                  m_in.Offset());
      return false;
    }
    FailHere("compact RINEX data cut off");
    return false;
  }

  bool FailHere(const std::string& what) {
    Fail("compact RINEX: " + what + " (line " + std::to_string(m_lineNo) + ") at byte " + std::to_string(m_in.Offset()));
    return false;
  }

  // Decodes what comes next into m_out: a line of the compact header, the
  // header, or epochs up to want bytes of text (the epoch that reaches it
  // whole).
  void Step(size_t want) {
    switch (m_phase) {
      case Phase::kVersion:
        if (!NeedLine()) return;
        if (crx::Label(m_text.data(), m_text.size()) != crx::kVersionLabel) {
          FailHere("not a compact RINEX file");
          return;
        }
        m_major = crx::VersionDigit(m_text.data(), m_text.size());
        if (m_major != 1 && m_major != 3) {
          FailHere("unsupported compact RINEX version");
          return;
        }
        m_epoch = crx::EpochText(m_major);
        m_phase = Phase::kProgram;
        return;
      case Phase::kProgram:
        if (!NeedLine()) return;
        if (crx::Label(m_text.data(), m_text.size()) != crx::kProgramLabel) {
          FailHere("second line is not \"CRINEX PROG / DATE\"");
          return;
        }
        m_phase = Phase::kHeader;
        return;
      case Phase::kHeader:
        // Header lines go out as they are, a block of them at a time.
        while (m_out.size() < kBlock) {
          if (!NextLine()) {
            if (!Failed()) FailHere("header without \"END OF HEADER\"");
            return;
          }
          m_layout.HeaderLine(m_text.data(), m_text.size());
          m_out.append(m_text.data(), m_text.size());
          m_out += '\n';
          if (crx::Label(m_text.data(), m_text.size()) == "END OF HEADER") {
            m_phase = Phase::kData;
            return;
          }
        }
        return;
      case Phase::kData:
        while (m_out.size() < want && m_phase == Phase::kData && !Failed()) {
          const size_t start = m_out.size();
          DecodeEpoch();
          if (Failed()) m_out.resize(start);  // no part of a damaged epoch goes out
        }
        return;
      case Phase::kEnd:
        return;
    }
  }

  void EndLine(size_t start) {
    size_t end = m_out.size();
    while (end > start && m_out[end - 1] == ' ') --end;
    m_out.resize(end);
    m_out += '\n';
  }

  // Reads a number field that is the whole of text (a clock line) as Field
  // reads one.
  bool Number(const char* text, size_t length, Arc& arc, int64_t& value) {
    if (length == 0 || std::memchr(text, ' ', length) != nullptr) return FailHere("bad number");
    size_t pos = 0;
    bool present = false;
    return Field(text, length, pos, arc, value, present);
  }

  // The number field "M&v" (arc start) or "d" (difference) of a satellite
  // line that starts at pos, up to the blank after it or the end of the
  // line, read in one pass into arc (value gets the current value); pos
  // moves past the blank. present: the field holds a number (an empty one,
  // a lone blank, leaves the value missing).
  bool Field(const char* line, size_t length, size_t& pos, Arc& arc, int64_t& value, bool& present) {
    size_t i = pos;
    present = i < length && line[i] != ' ';
    if (!present) {
      pos = i + 1;
      return true;
    }
    if (i + 1 < length && line[i + 1] == '&') {
      if (line[i] < '0' || line[i] > '0' + crx::kMaxOrder) return FailHere("bad arc start");
      const int order = line[i] - '0';
      i += 2;
      int64_t start = 0;
      if (!IntegerToBlank(line, length, i, start)) return false;
      arc.order = order;
      arc.count = 0;
      arc.d[0] = start;
      value = start;
    } else {
      int64_t difference = 0;
      if (!IntegerToBlank(line, length, i, difference) || !Difference(difference, arc, value)) return false;
    }
    pos = i + 1;
    return true;
  }

  bool Difference(int64_t difference, Arc& arc, int64_t& value) {
    if (arc.order < 0) return FailHere("difference before the start of its arc");
    if (arc.count < arc.order) ++arc.count;
    // Each order's sum feeds the next one down: kept in a register rather
    // than read back from the arc just written.
    int64_t sum = difference;
    arc.d[arc.count] = sum;
    for (int j = arc.count - 1; j >= 0; --j) {
      if (!AddChecked(arc.d[j], sum, sum)) return FailHere("difference overflows");
      arc.d[j] = sum;
    }
    value = sum;
    return true;
  }

  // An integer ("-" and up to 18 digits) over line from i up to the next
  // blank or the end (i ends there).
  bool IntegerToBlank(const char* line, size_t length, size_t& i, int64_t& value) {
    bool negative = false;
    if (i < length && line[i] == '-') {
      negative = true;
      ++i;
    }
    int64_t result = 0;
    size_t digits = 0;
    for (; i < length && line[i] != ' '; ++i) {
      const unsigned digit = static_cast<unsigned char>(line[i]) - unsigned{'0'};
      if (digit > 9 || ++digits > 18) return FailHere("bad number");
      result = result * 10 + static_cast<int64_t>(digit);
    }
    if (digits == 0) return FailHere("bad number");
    value = negative ? -result : result;
    return true;
  }

  void DecodeEpoch() {
    if (!NextLine()) {
      if (!Failed()) m_phase = Phase::kEnd;
      return;
    }
    switch (m_epoch.Take(m_text.data(), m_text.size())) {
      case crx::EpochText::Result::kRecord:
        break;
      case crx::EpochText::Result::kDifferenceFirst:
        FailHere("epoch line given as a difference before any full one");
        return;
      case crx::EpochText::Result::kNoCount:
        FailHere("epoch line without a satellite count");
        return;
    }
    const int count = m_epoch.Count();
    if (m_epoch.IsEvent()) {
      DecodeEvent(count);
      return;
    }
    const size_t sats = m_epoch.Columns().sats;
    m_sats.assign(m_epoch.Text(), sats, 3 * static_cast<size_t>(count));
    size_t values = 0;
    for (int i = 0; i < count; ++i) {
      const int types = m_layout.TypesFor(m_sats[3 * static_cast<size_t>(i)], m_major == 1);
      values += types > 0 ? static_cast<size_t>(types) : 0;
    }
    if (values > crx::kMaxEpochValues) {
      FailHere("epoch with more values than any receiver records");
      return;
    }
    // The clock offset line.
    if (!NeedLine()) return;
    bool clock = false;
    int64_t clockValue = 0;
    if (!m_text.empty()) {
      if (!Number(m_text.data(), m_text.size(), m_clock, clockValue)) return;
      clock = true;
    }
    ++m_epochNo;
    if (!WriteEpochLines(count, clock, clockValue)) return;
    for (int i = 0; i < count; ++i) {
      if (!DecodeSatellite(m_sats.data() + 3 * i)) return;
    }
  }

  void DecodeEvent(int count) {
    size_t start = m_out.size();
    m_out += m_epoch.Text();
    EndLine(start);
    for (int i = 0; i < count; ++i) {
      if (!NeedLine()) return;
      m_layout.HeaderLine(m_text.data(), m_text.size());
      m_out.append(m_text.data(), m_text.size());
      m_out += '\n';
    }
    // A header inside the event may change the types: arcs start afresh.
  }

  bool WriteEpochLines(int count, bool clock, int64_t clockValue) {
    size_t start = m_out.size();
    if (m_major == 1) {
      m_out.append(m_epoch.Text(), 0, m_epoch.Columns().sats);
      const int first = count < 12 ? count : 12;
      m_out.append(m_sats, 0, 3 * static_cast<size_t>(first));
      if (clock) {
        m_out.resize(start + 68, ' ');
        m_out.resize(m_out.size() + 12);
        if (!crx::WriteFixed(&m_out[m_out.size() - 12], clockValue, 9, 12))
          return FailHere("clock offset does not fit its field");
      }
      EndLine(start);
      for (int i = 12; i < count; i += 12) {
        start = m_out.size();
        m_out.append(32, ' ');
        const int n = count - i < 12 ? count - i : 12;
        m_out.append(m_sats, 3 * static_cast<size_t>(i), 3 * static_cast<size_t>(n));
        EndLine(start);
      }
      return true;
    }
    m_out.append(m_epoch.Text(), 0, m_epoch.Columns().sats);
    if (clock) {
      m_out.resize(m_out.size() + 15);
      if (!crx::WriteFixed(&m_out[m_out.size() - 15], clockValue, 12, 15))
        return FailHere("clock offset does not fit its field");
    }
    EndLine(start);
    return true;
  }

  bool DecodeSatellite(const char* idText) {
    const char id[3] = {idText[0], idText[1], idText[2]};
    const int types = m_layout.TypesFor(id[0], m_major == 1);
    if (types < 0) return FailHere("satellite of a system without observation types");
    if (!NeedLine()) return false;
    bool fresh = false;
    crx::SatState& sat = m_satTable.Get(id, m_epochNo, types, fresh);
    m_values.resize(static_cast<size_t>(types));
    m_present.assign(static_cast<size_t>(types), 0);
    const char* line = m_text.data();
    const size_t length = m_text.size();
    size_t pos = 0;
    for (int k = 0; k < types && pos <= length; ++k) {
      bool present = false;
      if (!Field(line, length, pos, sat.arcs[static_cast<size_t>(k)], m_values[static_cast<size_t>(k)], present))
        return false;
      if (present) m_present[static_cast<size_t>(k)] = 1;
    }
    if (pos < length) crx::ApplyTextDiff(sat.flags, line + pos, length - pos);
    // Compact RINEX 1.0: a missing value has no flags, and the next ones are
    // told against blanks. 3.0 keeps the flags as the text has them.
    std::string& flags = sat.flags;
    for (int k = 0; k < types && m_major == 1; ++k) {
      const size_t f = 2 * static_cast<size_t>(k);
      if (m_present[static_cast<size_t>(k)] == 0 && f < flags.size()) {
        flags[f] = ' ';
        if (f + 1 < flags.size()) flags[f + 1] = ' ';
      }
    }
    if (m_major == 1 && types == 0) return true;
    if (flags.size() < 2 * static_cast<size_t>(types)) flags.resize(2 * static_cast<size_t>(types), ' ');
    // RINEX 3/4: one line, the satellite first; RINEX 2: five values a line.
    const int perLine = m_major == 1 ? 5 : types;
    const size_t prefix = m_major == 1 ? 0 : 3;
    int k = 0;
    do {
      const int n = types - k < perLine ? types - k : perLine;
      const size_t start = m_out.size();
      m_out.resize(start + prefix + 16 * static_cast<size_t>(n));
      char* out = &m_out[start];
      if (prefix != 0) {
        std::memcpy(out, id, 3);
        out += 3;
      }
      for (int j = 0; j < n; ++j, ++k, out += 16) {
        const size_t index = static_cast<size_t>(k);
        if (m_present[index] == 0)
          std::memset(out, ' ', 14);
        else if (!crx::WriteObservation(out, m_values[index]))
          return FailHere("value does not fit its field");
        out[14] = flags[2 * index];
        out[15] = flags[2 * index + 1];
      }
      EndLine(start);
    } while (k < types);
    return true;
  }

  InputBuffer m_in;
  std::string m_line;        // a line that lies across input blocks
  std::string_view m_text;  // the current line
  CrxEnd m_end;
  uint64_t m_lineNo = 0;
  std::string m_out;
  size_t m_outPos = 0;
  Phase m_phase = Phase::kVersion;
  int m_major = 0;
  crx::ObsLayout m_layout;
  crx::EpochText m_epoch{1};  // made for the file's version with its first line
  std::string m_sats;
  Arc m_clock;
  crx::SatTable m_satTable;
  uint64_t m_epochNo = 0;
  std::vector<int64_t> m_values;
  std::vector<char> m_present;
};

}  // namespace

std::unique_ptr<ByteSource> MakeCrxDecoder(std::unique_ptr<ByteSource> inner, CrxEnd end) {
  return std::make_unique<CrxDecoder>(std::move(inner), end);
}

}  // namespace codec
