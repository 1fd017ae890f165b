#include "rinex/rinex_obs_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "io/file_env.h"
#include "io/path.h"
#include "rinex/epoch_scan.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex3_header.h"
#include "rinex/rinex_fields.h"
#include "io/text_reader.h"

namespace {

enum LabelAction {
  LABEL_VERSION,
  LABEL_PROGRAM,
  LABEL_KEPT,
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

// The labels of RINEX 2 observation headers; any other label is carried
// along unread.
constexpr LabelEntry kLabels[] = {
    {"RINEX VERSION / TYPE", LABEL_VERSION},
    {"PGM / RUN BY / DATE ", LABEL_PROGRAM},
    {"COMMENT             ", LABEL_KEPT},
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
    {"RCV CLOCK OFFS APPL ", LABEL_KEPT},
    {"# OF SATELLITES     ", LABEL_KEPT},
    {"PRN / # OF OBS      ", LABEL_KEPT},
    {"END OF HEADER       ", LABEL_END},
    {"LEAP SECONDS        ", LABEL_KEPT},
    {"                    ", LABEL_END},
};

// Stands for a label that the RINEX 3 reading handled.
constexpr LabelEntry kRinex3Known = {"", LABEL_KEPT};

constexpr int kTypesPerLine = 9;
constexpr size_t kLabelColumn = 60;      // the label starts after 60 columns
constexpr size_t kLabelWidth = 20;
constexpr size_t kLongestHeaderLine = 4096;  // longer: no header line
// Far above any real header (a few kilobytes): a file whose header goes on
// past it is passed over instead of being held in memory. Fuzzing builds
// bound it at 4 KiB, so that short inputs reach the bound.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr size_t kMostHeaderBytes = size_t{4} << 10;
#else
constexpr size_t kMostHeaderBytes = size_t{1} << 20;
#endif

const LabelEntry* FindLabel(const std::string& label) {
  for (const LabelEntry& entry : kLabels) {
    if (label == entry.label) return &entry;
  }
  return nullptr;
}

// Reads one whole line (without its line end) into line. False at the end of
// the file, and for a line longer than kLongestHeaderLine (too long tells
// which).
bool ReadWholeLine(TextReader& reader, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  TextPiece piece;
  bool any = false;
  while (reader.ReadPiece(piece)) {
    any = true;
    if (line.size() + piece.length > kLongestHeaderLine) {
      tooLong = true;
      return false;
    }
    line.append(piece.text, piece.length);
    if (piece.newline) break;
  }
  return any;
}

void ReadTime(const std::string& c, RinexTime& time) {
  const char* t = c.data();
  const size_t n = c.size();
  time.m_nYear = IntegerAt(t, n, 1);
  time.m_nMonth = IntegerAt(t, n, 7);
  time.m_nDay = IntegerAt(t, n, 13);
  time.m_nHour = IntegerAt(t, n, 19);
  time.m_nMinute = IntegerAt(t, n, 25);
  time.m_fSecond = RealAt(t, n, 31);
  std::string system = ColumnsAt(t, n, 49, 3);
  system.erase(system.find_last_not_of(' ') + 1);
  time.m_strSystem = system.find_first_not_of(' ') == std::string::npos ? std::string() : system;
}

std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

GPSTime ToGpsTime(const RinexTime& calendar) {
  // An impossible date is not refused here: the neighbour checks of the join
  // compare the times it gives like any other.
  GPSTime time;
  const bool valid = time.SetCalendar(calendar.m_nYear, calendar.m_nMonth, calendar.m_nDay, calendar.m_nHour,
                                      calendar.m_nMinute, calendar.m_fSecond);
  static_cast<void>(valid);
  return time;
}

bool IsAscii(const std::string& text, size_t upTo) {
  for (size_t i = 0; i < std::min(upTo, text.size()); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// The line with every UTF-8 sequence as one "?"; false when it is no UTF-8.
bool CharactersAsColumns(const std::string& line, std::string& columns) {
  columns.clear();
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    size_t length = 1;
    if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    } else if (c >= 0xE0) {
      length = c <= 0xEF ? 3 : 0;
    } else if (c >= 0xC2) {
      length = 2;
    } else if (c >= 0x80) {
      length = 0;
    }
    if (length == 0 || i + length > line.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
    }
    columns.push_back(length == 1 ? line[i] : '?');
    i += length;
  }
  return true;
}

// True when the text of reader from offset on holds nothing but blank
// lines (spaces, tabs, end-of-file marks), or nothing at all.
bool BlankFrom(TextReader& reader, uint64_t offset) {
  if (!reader.Seek(offset)) return !reader.Failed();
  TextPiece piece;
  while (reader.ReadPiece(piece)) {
    for (size_t i = 0; i < piece.length; ++i) {
      const char c = piece.text[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\x1a' && c != '\0') return false;
    }
  }
  return true;
}

}  // namespace

std::string FormatVersion(double version) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", version);
  return text;
}

std::string GPSRinexObsFile::LabelOf(const std::string& line, std::string& columns) {
  columns = line;
  std::replace(columns.begin(), columns.end(), '\0', ' ');
  std::string label = ColumnsAt(columns.data(), columns.size(), kLabelColumn + 1, kLabelWidth);
  if (FindLabel(label) != nullptr || IsAscii(line, kLabelColumn + kLabelWidth)) return label;
  std::string byCharacters;
  if (!CharactersAsColumns(columns, byCharacters)) return label;
  const std::string other = ColumnsAt(byCharacters.data(), byCharacters.size(), kLabelColumn + 1, kLabelWidth);
  if (FindLabel(other) == nullptr) return label;
  columns = byCharacters;
  return other;
}

bool GPSRinexObsFile::ParseTypesLine(const std::string& columns, RinexObsHeader& header, unsigned& codesSeen) {
  const char* t = columns.data();
  const size_t n = columns.size();
  const bool pending = static_cast<int>(header.m_obsTypes.size()) < header.m_nNumObsTypes;
  // A continuation line leaves the count columns blank and goes on with the
  // list its first line began.
  const bool continuation = pending && ColumnsAt(t, n, 1, 6) == "      ";
  if (!continuation) {
    // The count is an I6 field followed by four blanks: digits running on
    // past it are no count (and no types either).
    const std::string count = ColumnsAt(t, n, 1, 10);
    const size_t first = count.find_first_not_of(' ');
    const size_t digitsEnd = first == std::string::npos ? first : count.find_first_not_of("0123456789", first);
    const bool isCount = first < 6 && digitsEnd > first && digitsEnd <= 10 &&
                         count.find_first_not_of(' ', digitsEnd) == std::string::npos && digitsEnd <= 6;
    if (!isCount) {
      if (m_strFieldProblem.empty())
        m_strFieldProblem = "its # / TYPES OF OBSERV count \"" + WithoutTrailingBlanks(count) + "\" is not a number of 6 columns";
      header.m_nNumObsTypes = 0;
      header.m_obsTypes.clear();
      return false;
    }
    header.m_nNumObsTypes = IntegerAt(t, n, 1, 6);
    header.m_obsTypes.clear();
    codesSeen = 0;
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

GPSRinexObsFile::ParseEnd GPSRinexObsFile::ParseObsHeader(TextReader& reader, RinexObsHeader& header) {
  std::string line;
  std::string columns;
  bool tooLong = false;
  if (!ReadWholeLine(reader, line, tooLong)) return PARSE_NOT_OBSERVATION;
  LabelOf(line, columns);
  if (columns.size() < 21) return PARSE_NOT_OBSERVATION;
  const char fileType = columns[20];
  const char system = ColumnsAt(columns.data(), columns.size(), 41, 1)[0];
  if (fileType != 'O' && fileType != 'o') {
    std::string type = ColumnsAt(columns.data(), columns.size(), 21, 20);
    std::transform(type.begin(), type.end(), type.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    if (type.find("NAV") != std::string::npos) return PARSE_NAVIGATION;
    if (system != 'G' && system != ' ') return PARSE_NOT_OBSERVATION;
  }

  const bool rinex3 = RealAt(columns.data(), columns.size(), 1) >= 3.0;
  Rinex3HeaderState rinex3State;
  unsigned codesSeen = 0;
  bool usable = true;
  size_t headerBytes = 0;
  for (;;) {
    headerBytes += line.size() + 1;
    if (headerBytes > kMostHeaderBytes) return PARSE_TOO_LONG;
    const std::string label = LabelOf(line, columns);
    if (columns.size() < kLabelColumn) return PARSE_HEADER_END;
    const LabelEntry* entry = FindLabel(label);
    if (entry != nullptr && entry->action == LABEL_END && label != "END OF HEADER       ") return PARSE_HEADER_END;
    header.m_lines.push_back(line);
    header.m_labels.push_back(label);
    const char* t = columns.data();
    const size_t n = columns.size();
    if (rinex3 && ApplyRinex3Label(label, columns, header, rinex3State)) entry = &kRinex3Known;
    // The lists of RINEX 2 mean nothing in a RINEX 3 header.
    if (rinex3 && entry != nullptr && (entry->action == LABEL_TYPES || entry->action == LABEL_WAVELENGTH))
      entry = &kRinex3Known;
    switch (entry == nullptr ? LABEL_KEPT : entry->action) {
      case LABEL_VERSION:
        header.m_fVersion = RealAt(t, n, 1);
        header.m_nVersion = IntegerAt(t, n, 1);
        header.m_cSatSystem = ColumnsAt(t, n, 41, 1)[0];
        break;
      case LABEL_PROGRAM:
        header.m_strProgram = ColumnsAt(t, n, 1, 20);
        header.m_strRunBy = ColumnsAt(t, n, 21, 20);
        header.m_strDate = ColumnsAt(t, n, 41, 20);
        break;
      case LABEL_KEPT:
        if (entry == nullptr && m_strUnknownLabel.empty() && !rinex3)
          m_strUnknownLabel = WithoutTrailingBlanks(label);
        break;
      case LABEL_MARKER_NAME:
        // As written, non-ASCII text included.
        header.m_strMarkerName = columns.size() == line.size() ? ColumnsAt(t, n, 1, 60)
                                                                : line.substr(0, line.rfind(label));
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
        usable = ParseTypesLine(columns, header, codesSeen);
        break;
      case LABEL_INTERVAL:
        header.m_fInterval = RealAt(t, n, 1);
        break;
      case LABEL_FIRST_OBS:
        ReadTime(columns, header.m_firstObs);
        break;
      case LABEL_LAST_OBS:
        ReadTime(columns, header.m_lastObs);
        break;
      case LABEL_END:
        header.m_nDataStart = reader.Consumed();
        return usable ? PARSE_HEADER_END : PARSE_NO_USABLE_TYPES;
    }
    if (!ReadWholeLine(reader, line, tooLong)) break;
  }
  return usable ? PARSE_HEADER_END : PARSE_NO_USABLE_TYPES;
}

bool GPSRinexObsFile::IsEpochLine(const char* text, size_t length) {
  const int count = IntegerAt(text, length, 31, 2);
  if (count <= 0) return false;
  for (int k = 0; k < count; ++k) {
    if (IntegerAt(text, length, 34 + 3 * k, 2) <= 0) return false;
  }
  return true;
}

void GPSRinexObsFile::ScanData(TextReader& reader, RinexObsHeader& header) {
  const std::string name = m_strName.substr(FileNameOffset(m_strName));
  // Up to the end, where the end of a compressed file is not known yet.
  header.m_nDataEnd = reader.CanSeek() ? reader.Size() : UINT64_MAX;
  EpochExtent extent;
  const Rinex2EpochSyntax rinex2(header.m_nNumObsTypes);
  const Rinex3EpochSyntax rinex3;
  const bool isRinex3 = header.m_nVersion >= 3;
  const EpochSyntax& syntax = isRinex3 ? static_cast<const EpochSyntax&>(rinex3) : rinex2;
  // Compact RINEX: the epoch lines alone tell the times where the records
  // are regular, so that the observations are decoded once, when copied.
  const bool skimmed = reader.IsCompact() && header.m_nDataStart != 0 && SkimCompactRecords(m_strName, syntax, extent);
  if (!skimmed && (header.m_nDataStart == 0 || !WalkEpochRecords(reader, header.m_nDataStart, syntax, extent))) {
    // A header followed by blank lines at most: no epoch to join.
    if (header.m_nDataStart != 0 && BlankFrom(reader, header.m_nDataStart)) {
      m_bNoEpoch = true;
      return;
    }
    // No record could be made out: the epoch lines as the loose scan finds
    // them (RINEX 2 only), the data up to the end of the file.
    if (!header.m_lastObs.IsKnown() && !isRinex3) ScanEpochTimes(reader, header.m_nDataStart, header);
    return;
  }
  header.m_nDataEnd = extent.dataEnd;
  if (extent.records == 0 && !extent.haveFirst) {
    m_bNoEpoch = true;
    return;
  }
  // Data that stop early are told of once, by where they stop (see
  // ReadObsHeader): a record they cut is part of what is left out.
  const bool stopped = reader.StoppedEarly();
  if (extent.cutOff && !stopped) {
    if (extent.cutHasTime) {
      m_notices.push_back(LeftOut(name + ": its last epoch, " + FormatCalendarTime(ToGpsTime(extent.cutTime)) +
                                  ", is incomplete and is left out"));
    } else {
      m_notices.push_back(LeftOut(name + ": the " + std::to_string(extent.fileEnd - extent.cutAt) +
                                  " bytes from byte " + std::to_string(extent.cutAt) +
                                  " on hold no complete epoch and are left out"));
    }
  }
  if (extent.haveFirst) {
    const std::string system = header.m_firstObs.m_strSystem;
    header.m_firstObs = extent.first;
    header.m_firstObs.m_strSystem = system;
  }
  if (extent.haveLast) {
    const RinexTime stated = header.m_lastObs;
    header.m_lastObs = extent.last;
    header.m_lastObs.m_strSystem = stated.m_strSystem;
    // Epoch times may carry the receiver clock's offset (00:59:30.005 for
    // 00:59:30); anything further apart is another epoch.
    // A header that names the epoch left out has been told of already.
    const double tolerance = header.m_fInterval > 0.0 ? std::min(0.5, header.m_fInterval / 2.0) : 0.05;
    const auto apart = [](const RinexTime& a, const RinexTime& b) {
      return std::fabs((ToGpsTime(a) - ToGpsTime(b)).GetTotalSeconds());
    };
    const bool namesTheCut =
        extent.cutOff && !stopped && extent.cutHasTime && apart(stated, extent.cutTime) < tolerance;
    // Some writers state the end of the span (23:59:59 for a day at 30 s):
    // only a whole interval or more tells of epochs that are not there.
    const double missing = header.m_fInterval > 0.0 ? header.m_fInterval * 0.999 : 0.5;
    if (stated.IsKnown() && !namesTheCut && apart(stated, extent.last) >= missing) {
      m_notices.push_back(name + ": TIME OF LAST OBS says " + FormatCalendarTime(ToGpsTime(stated)) +
                          ", but its last complete epoch is " + FormatCalendarTime(ToGpsTime(extent.last)) +
                          "; the data's time is used");
    }
  }
}

std::unique_ptr<RinexObsHeader> GPSRinexObsFile::ReadObsHeader(TextReader* reader, TextStandIns* standIns) {
  m_nStatus = OBS_HEADER_NOT_ACCEPTED;
  m_bValid = false;
  m_strReason.clear();
  m_strUnknownLabel.clear();
  m_strFieldProblem.clear();
  m_notices.clear();
  m_strStop.clear();
  m_form = codec::StreamForm();
  m_standIn.reset();
  m_bNoEpoch = false;

  TextReader ownReader(size_t{64} << 10);
  TextReader& in = reader != nullptr ? *reader : ownReader;
  // The header, and the epoch lines of a compact file, are read without
  // decoding ahead; a walk through a decoded file's data is the rare case.
  if (!in.Open(m_strName, false)) {
    m_strReason = NotARegularFile(m_strName);
    std::error_code missing;
    if (m_strReason.empty()) m_strReason = std::filesystem::exists(FsPath(m_strName), missing) ? "cannot be opened" : "not found";
    return nullptr;
  }
  m_form = in.Form();
  auto header = std::make_unique<RinexObsHeader>();
  const ParseEnd end = ParseObsHeader(in, *header);
  if (end == PARSE_HEADER_END && standIns != nullptr &&
      (m_form.compression != codec::Compression::kNone || m_form.crxVersion != 0)) {
    // Its data are read once: the text decoded into a stand-in serves the
    // search for its epochs here and every pass the join makes later.
    m_standIn = standIns->Make(m_strName);
    std::FILE* text = m_standIn != nullptr ? m_standIn->OpenStream() : nullptr;
    if (text == nullptr || !in.OpenStandIn(text, m_standIn->FileSize(), false)) {
      m_standIn.reset();
      if (!in.IsOpen() && !in.Open(m_strName, false)) {
        m_strReason = "cannot be opened";
        return nullptr;
      }
    }
  }
  if (end == PARSE_HEADER_END) ScanData(in, *header);
  // Compressed or compact data that stop early are read like a plain file
  // cut at that point; only other read errors refuse the file.
  const bool readError = in.ReadFailed();
  const std::string readProblem = in.Error();
  const bool stopped = in.StoppedEarly() && !readError;
  if (stopped) m_strStop = "the compressed data stop at byte " + std::to_string(in.StopOffset());
  in.Close();

  if (readError) {
    m_strReason = readProblem.empty() ? "cannot be read" : "cannot be read: " + readProblem;
  } else if (end == PARSE_NOT_OBSERVATION) {
    m_strReason = "not a RINEX observation file";
  } else if (end == PARSE_NAVIGATION) {
    m_strReason = "a navigation file, not an observation file";
  } else if (!m_strFieldProblem.empty()) {
    m_strReason = m_strFieldProblem;
  } else if (end == PARSE_TOO_LONG) {
    m_strReason = "no END OF HEADER in its first 1 MiB";
  } else if (header->m_nDataStart == 0 && !m_strUnknownLabel.empty()) {
    m_strReason = "unknown label \"" + m_strUnknownLabel + "\"";
  } else if (header->m_nVersion >= 5) {
    m_strReason = "RINEX version " + FormatVersion(header->m_fVersion) + " is not supported";
  } else if (end == PARSE_NO_USABLE_TYPES ||
             (header->m_nVersion >= 3 ? header->m_systemTypes.empty() : header->m_nCapability == 0)) {
    m_strReason = "no usable observation types";
  } else if (m_bNoEpoch) {
    m_strReason = "holds no observation epoch";
  } else if (!header->m_firstObs.IsKnown()) {
    m_strReason = "no time of first observation";
  } else if (!header->m_lastObs.IsKnown()) {
    m_strReason = "no time of last observation";
  }
  if (!m_strReason.empty()) {
    if (stopped) m_strReason += " (" + m_strStop + ")";
    m_notices.clear();
    return nullptr;
  }
  if (stopped) {
    // The last epoch kept is the data's last complete one.
    m_notices.insert(m_notices.begin(),
                     LeftOut(m_strName.substr(FileNameOffset(m_strName)) + ": " + m_strStop + "; the epochs after " +
                             FormatCalendarTime(ToGpsTime(header->m_lastObs)) + " are left out"));
  }

  m_nStatus = OBS_HEADER_ACCEPTED;
  m_bValid = true;
  m_firstObs = ToGpsTime(header->m_firstObs);
  m_lastObs = ToGpsTime(header->m_lastObs);
  m_fApproxX = header->m_fApproxX;
  m_fApproxY = header->m_fApproxY;
  m_fApproxZ = header->m_fApproxZ;
  m_fInterval = header->m_fInterval;
  return header;
}

bool GPSRinexObsFile::CheckHeader() { return ReadObsHeader() != nullptr; }

bool GPSRinexObsFile::ReadHeaderAndFirstEpoch(RinexObsHeader* header) {
  m_nStatus = OBS_HEADER_NOT_ACCEPTED;
  m_bValid = false;
  m_strReason.clear();
  m_strUnknownLabel.clear();
  m_strFieldProblem.clear();
  m_notices.clear();
  m_strStop.clear();
  m_bNoEpoch = false;
  m_bNotObservation = false;
  *header = RinexObsHeader();
  TextReader in(size_t{64} << 10);
  if (!in.Open(m_strName, false)) {
    m_strReason = NotARegularFile(m_strName);
    std::error_code missing;
    if (m_strReason.empty())
      m_strReason = std::filesystem::exists(FsPath(m_strName), missing) ? "cannot be opened" : "not found";
    return false;
  }
  m_form = in.Form();
  const ParseEnd end = ParseObsHeader(in, *header);
  RinexTime first = header->m_firstObs;
  bool blank = false;
  if (end == PARSE_HEADER_END && header->m_nDataStart != 0) {
    const Rinex2EpochSyntax rinex2(header->m_nNumObsTypes);
    const Rinex3EpochSyntax rinex3;
    const EpochSyntax& syntax = header->m_nVersion >= 3 ? static_cast<const EpochSyntax&>(rinex3) : rinex2;
    RecordSpan record;
    TextPiece piece;
    EpochLine epoch;
    if (FindFirstObservationRecord(in, header->m_nDataStart, syntax, record) && in.Seek(record.start) &&
        in.ReadPiece(piece) && syntax.Parse(piece.text, piece.length, epoch) && epoch.IsObservation()) {
      first = epoch.time;
      first.m_strSystem = header->m_firstObs.m_strSystem;
    } else if (!in.Failed()) {
      blank = BlankFrom(in, header->m_nDataStart);
    }
  }
  const bool readError = in.ReadFailed();
  const std::string readProblem = in.Error();
  in.Close();
  m_bNotObservation = !readError && (end == PARSE_NOT_OBSERVATION || end == PARSE_NAVIGATION);
  if (readError) {
    m_strReason = readProblem.empty() ? "cannot be read" : "cannot be read: " + readProblem;
  } else if (end == PARSE_NOT_OBSERVATION) {
    m_strReason = "not a RINEX observation file";
  } else if (end == PARSE_NAVIGATION) {
    m_strReason = "a navigation file, not an observation file";
  } else if (end == PARSE_TOO_LONG) {
    m_strReason = "no END OF HEADER in its first 1 MiB";
  } else if (blank) {
    m_bNoEpoch = true;
    m_strReason = "holds no observation epoch";
  } else if (!first.IsKnown()) {
    m_strReason = "no time of first observation";
  }
  if (!m_strReason.empty()) return false;
  m_firstObs = ToGpsTime(first);
  header->m_firstObs = first;
  return true;
}

int GPSRinexObsFile::ResetInterval() {
  m_fInterval = 0.0;
  return 0;
}
