#include "rinex/rinex_obs_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gps/gps_path.h"
#include "rinex/epoch_scan.h"
#include "rinex/rinex_fields.h"
#include "rinex/text_reader.h"

namespace {

enum LabelAction {
  LABEL_VERSION,
  LABEL_PROGRAM,
  LABEL_IGNORED,
  LABEL_MARKER_NAME,
  LABEL_MARKER_NUMBER,
  LABEL_OBSERVER,
  LABEL_RECEIVER,
  LABEL_ANTENNA,
  LABEL_POSITION,
  LABEL_DELTA,
  LABEL_WAVELENGTH,
  LABEL_TYPES,
  LABEL_INTERVAL,
  LABEL_FIRST_OBS,
  LABEL_LAST_OBS,
  LABEL_END
};

struct LabelEntry {
  const char* label;  // exactly 20 columns
  LabelAction action;
};

// The labels the reader knows, in table order; any other label stops it.
constexpr LabelEntry kLabels[] = {
    {"RINEX VERSION / TYPE", LABEL_VERSION},
    {"PGM / RUN BY / DATE ", LABEL_PROGRAM},
    {"COMMENT             ", LABEL_IGNORED},
    {"MARKER NAME         ", LABEL_MARKER_NAME},
    {"MARKER NUMBER       ", LABEL_MARKER_NUMBER},
    {"OBSERVER / AGENCY   ", LABEL_OBSERVER},
    {"REC # / TYPE / VERS ", LABEL_RECEIVER},
    {"ANT # / TYPE        ", LABEL_ANTENNA},
    {"APPROX POSITION XYZ ", LABEL_POSITION},
    {"ANTENNA: DELTA H/E/N", LABEL_DELTA},
    {"WAVELENGTH FACT L1/2", LABEL_WAVELENGTH},
    {"# / TYPES OF OBSERV ", LABEL_TYPES},
    {"INTERVAL            ", LABEL_INTERVAL},
    {"TIME OF FIRST OBS   ", LABEL_FIRST_OBS},
    {"TIME OF LAST OBS    ", LABEL_LAST_OBS},
    {"# OF SATELLITES     ", LABEL_IGNORED},
    {"PRN / # OF OBS      ", LABEL_IGNORED},
    {"END OF HEADER       ", LABEL_END},
    {"LEAP SECONDS        ", LABEL_IGNORED},
    {"                    ", LABEL_END},
};

constexpr int kTypesPerLine = 9;
constexpr size_t kHeaderLineMin = 61;  // 60 characters and the newline


void ReadTime(const char* t, size_t n, RinexTime& time) {
  time.m_nYear = IntegerAt(t, n, 1);
  time.m_nMonth = IntegerAt(t, n, 7);
  time.m_nDay = IntegerAt(t, n, 13);
  time.m_nHour = IntegerAt(t, n, 19);
  time.m_nMinute = IntegerAt(t, n, 25);
  time.m_fSecond = RealAt(t, n, 31);
}

std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string WithoutTrailingBlanks(const std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

void SetFromCalendar(GPSTime& time, const RinexTime& calendar) {
  // An impossible date is not refused here: the neighbour checks of the join
  // compare the times it gives like any other.
  const bool valid = time.SetCalendar(calendar.m_nYear, calendar.m_nMonth, calendar.m_nDay,
                                      calendar.m_nHour, calendar.m_nMinute, calendar.m_fSecond);
  static_cast<void>(valid);
}

}  // namespace

bool GPSRinexObsFile::ReadHeaderLine(TextReader& reader, HeaderLine& line) {
  TextPiece piece;
  if (!reader.ReadPiece(piece)) return false;
  line.length = std::min(piece.length, sizeof(line.text));
  line.newline = piece.newline;
  std::memcpy(line.text, piece.text, line.length);
  std::replace(line.text, line.text + line.length, '\0', ' ');
  return true;
}

int GPSRinexObsFile::LookupLabel(const std::string& label) {
  for (size_t i = 0; i < sizeof(kLabels) / sizeof(kLabels[0]); ++i) {
    if (label == kLabels[i].label) return static_cast<int>(i);
  }
  return -1;
}

bool GPSRinexObsFile::ParseTypesLine(const HeaderLine& line, RinexObsHeader& header,
                                     unsigned& codesSeen) {
  const char* t = line.text;
  const size_t n = line.length;
  const bool pending = static_cast<int>(header.m_obsTypes.size()) < header.m_nNumObsTypes;
  // A continuation line leaves the count columns blank and goes on with the
  // list its first line began.
  const bool continuation = pending && ColumnsAt(t, n, 1, 6) == "      ";
  if (!continuation) {
    header.m_nNumObsTypes = IntegerAt(t, n, 1);
    header.m_obsTypes.clear();
  }
  for (int slot = 0; slot < kTypesPerLine; ++slot) {
    if (static_cast<int>(header.m_obsTypes.size()) >= header.m_nNumObsTypes) break;
    std::string name = ColumnsAt(t, n, 11 + 6 * slot, 2);
    const int code = ObsTypeCode(name);
    if (code >= OBS_CODE_L1 && code <= OBS_CODE_P2) codesSeen |= 1u << code;
    header.m_obsTypes.push_back(std::move(name));
  }
  header.m_nCapability = CapabilityFromCodes(codesSeen);
  const bool complete = static_cast<int>(header.m_obsTypes.size()) >= header.m_nNumObsTypes;
  return header.m_nCapability != 0 || !complete;
}

GPSRinexObsFile::ParseEnd GPSRinexObsFile::ParseObsHeader(TextReader& reader,
                                                          RinexObsHeader& header) {
  HeaderLine line;
  if (!ReadHeaderLine(reader, line) || line.CountedLength() < 21) return PARSE_NOT_OBSERVATION;
  const char fileType = ColumnsAt(line.text, line.length, 21, 1)[0];
  const char system = ColumnsAt(line.text, line.length, 41, 1)[0];
  if (fileType != 'O' && fileType != 'o' && system != 'G' && system != ' ')
    return PARSE_NOT_OBSERVATION;

  unsigned codesSeen = 0;
  while (line.CountedLength() >= kHeaderLineMin) {
    const char* t = line.text;
    const size_t n = line.length;
    const std::string label = ColumnsAt(t, n, 61, 20);
    const int entry = LookupLabel(label);
    if (entry < 0) {
      m_strUnknownLabel = WithoutTrailingBlanks(label);
      return PARSE_UNKNOWN_LABEL;
    }
    switch (kLabels[entry].action) {
      case LABEL_VERSION:
        header.m_nVersion = IntegerAt(t, n, 1);
        header.m_cSatSystem = system;
        break;
      case LABEL_PROGRAM:
        header.m_strProgram = ColumnsAt(t, n, 1, 20);
        header.m_strRunBy = ColumnsAt(t, n, 21, 20);
        header.m_strDate = ColumnsAt(t, n, 41, 20);
        break;
      case LABEL_IGNORED:
        break;
      case LABEL_MARKER_NAME:
        header.m_strMarkerName = ColumnsAt(t, n, 1, 60);
        break;
      case LABEL_MARKER_NUMBER:
        header.m_strMarkerNumber = ColumnsAt(t, n, 1, 20);
        break;
      case LABEL_OBSERVER:
        header.m_strObserver = ColumnsAt(t, n, 1, 20);
        header.m_strAgency = ColumnsAt(t, n, 21, 40);
        break;
      case LABEL_RECEIVER:
        header.m_strReceiverNumber = ColumnsAt(t, n, 1, 20);
        header.m_strReceiverType = WithoutLeadingBlanks(ColumnsAt(t, n, 21, 20));
        header.m_strReceiverVersion = ColumnsAt(t, n, 41, 20);
        break;
      case LABEL_ANTENNA:
        header.m_strAntennaNumber = ColumnsAt(t, n, 1, 20);
        header.m_strAntennaType = ColumnsAt(t, n, 21, 20);
        break;
      case LABEL_POSITION:
        header.m_fApproxX = RealAt(t, n, 1);
        header.m_fApproxY = RealAt(t, n, 15);
        header.m_fApproxZ = RealAt(t, n, 29);
        break;
      case LABEL_DELTA:
        header.m_fDeltaH = static_cast<float>(RealAt(t, n, 1));
        header.m_fDeltaE = static_cast<float>(RealAt(t, n, 15));
        header.m_fDeltaN = static_cast<float>(RealAt(t, n, 29));
        break;
      case LABEL_WAVELENGTH:
        header.m_nWavelengthL1 = IntegerAt(t, n, 1);
        header.m_nWavelengthL2 = IntegerAt(t, n, 7);
        break;
      case LABEL_TYPES:
        if (!ParseTypesLine(line, header, codesSeen)) return PARSE_NO_USABLE_TYPES;
        break;
      case LABEL_INTERVAL:
        header.m_nInterval = IntegerAt(t, n, 1);
        break;
      case LABEL_FIRST_OBS:
        ReadTime(t, n, header.m_firstObs);
        break;
      case LABEL_LAST_OBS:
        ReadTime(t, n, header.m_lastObs);
        break;
      case LABEL_END:
        if (label == "END OF HEADER       ") m_nHeaderEnd = reader.Consumed();
        return PARSE_HEADER_END;
    }
    if (!ReadHeaderLine(reader, line)) return PARSE_HEADER_END;
  }
  return PARSE_HEADER_END;
}

bool GPSRinexObsFile::IsEpochLine(const char* text, size_t length) {
  const int count = IntegerAt(text, length, 31, 2);
  if (count <= 0) return false;
  for (int k = 0; k < count; ++k) {
    if (IntegerAt(text, length, 34 + 3 * k, 2) <= 0) return false;
  }
  return true;
}

std::unique_ptr<RinexObsHeader> GPSRinexObsFile::ReadObsHeader(TextReader* reader) {
  m_nStatus = OBS_HEADER_NOT_ACCEPTED;
  m_bValid = false;
  m_strReason.clear();
  m_strUnknownLabel.clear();
  m_nHeaderEnd = 0;

  TextReader ownReader(size_t{64} << 10);
  TextReader& in = reader != nullptr ? *reader : ownReader;
  if (!in.Open(m_strName)) {
    m_strReason = NotARegularFile(m_strName);
    if (m_strReason.empty()) m_strReason = "cannot be opened";
    return nullptr;
  }
  auto header = std::make_unique<RinexObsHeader>();
  const ParseEnd end = ParseObsHeader(in, *header);
  if (!header->m_lastObs.IsKnown() && end != PARSE_UNKNOWN_LABEL) ScanEpochTimes(in, m_nHeaderEnd, *header);
  const bool readError = in.Failed();
  in.Close();

  if (readError) {
    m_strReason = "cannot be read";
  } else if (header->m_nInterval == 0 || !header->m_firstObs.IsKnown() ||
             !header->m_lastObs.IsKnown() ||
             (header->m_fApproxX == 0.0 && header->m_fApproxZ == 0.0)) {
    // Rejected: name the first cause, the reason the parse stopped if any.
    if (end == PARSE_NOT_OBSERVATION) {
      m_strReason = "not a RINEX observation file";
    } else if (end == PARSE_UNKNOWN_LABEL) {
      m_strReason = "unknown label \"" + m_strUnknownLabel + "\"";
    } else if (end == PARSE_NO_USABLE_TYPES) {
      m_strReason = "no usable observation types";
    } else if (header->m_nInterval == 0) {
      m_strReason = "no interval";
    } else if (!header->m_firstObs.IsKnown()) {
      m_strReason = "no time of first observation";
    } else if (!header->m_lastObs.IsKnown()) {
      m_strReason = "no time of last observation";
    } else {
      m_strReason = "no position";
    }
  }
  if (!m_strReason.empty()) return nullptr;

  m_nStatus = OBS_HEADER_ACCEPTED;
  m_bValid = true;
  SetFromCalendar(m_firstObs, header->m_firstObs);
  SetFromCalendar(m_lastObs, header->m_lastObs);
  m_fApproxX = header->m_fApproxX;
  m_fApproxY = header->m_fApproxY;
  m_fApproxZ = header->m_fApproxZ;
  m_nInterval = header->m_nInterval;
  return header;
}

bool GPSRinexObsFile::CheckHeader() { return ReadObsHeader() != nullptr; }

int GPSRinexObsFile::ResetInterval() {
  m_nInterval = 0;
  return 0;
}
