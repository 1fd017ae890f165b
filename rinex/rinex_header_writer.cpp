#include "rinex/rinex_header_writer.h"

#include <charconv>
#include <cstdio>

#include "rinex/text_writer.h"

namespace {

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kBlanks =
    "                                                                                ";
constexpr int kTypesPerLine = 9;

struct WavelengthFactors {
  int l1;
  int l2;
};
// By capability code 0..6 (GPSObsType codes).
constexpr WavelengthFactors kFactors[7] = {{1, 2}, {1, 0}, {1, 2}, {1, 1}, {0, 0}, {1, 0}, {1, 1}};

// snprintf into a string (integers and texts only: those print the same in
// every locale).
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char line[256];
  const int n = std::snprintf(line, sizeof(line), format, args...);
  if (n < 0) return std::string();
  return std::string(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
}

// value with precision decimals, right-justified in width columns, as
// "%width.precisionf" prints it in the C locale.
std::string Fixed(double value, int width, int precision) {
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, precision);
  std::string text(digits, result.ec == std::errc() ? result.ptr : digits);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

std::string TimeLine(const RinexTime& time, const char* label) {
  return Format("%6d%6d%6d%6d%6d", time.m_nYear, time.m_nMonth, time.m_nDay, time.m_nHour, time.m_nMinute) +
         Fixed(time.m_fSecond, 12, 6) + Format("%18.18s%20.20s", kBlanks, label);
}

void AddTypesLines(const RinexObsHeader& header, std::vector<std::string>& lines) {
  const std::vector<std::string>& types = header.m_obsTypes;
  size_t next = 0;
  do {
    std::string text = next == 0 ? Format("%6d", static_cast<int>(types.size())) : std::string(6, ' ');
    for (int slot = 0; slot < kTypesPerLine && next < types.size(); ++slot, ++next)
      text += Format("%6.6s", types[next].c_str());
    lines.push_back(Format("%-60.60s%20.20s", text.c_str(), "# / TYPES OF OBSERV "));
  } while (next < types.size());
}

}  // namespace

std::vector<std::string> FormatObsHeader(const RinexObsHeader& h, const std::tm& when) {
  std::vector<std::string> lines;
  const char system = h.m_cSatSystem == '\0' ? ' ' : h.m_cSatSystem;
  lines.push_back(Format("%6s              %20.20s%c                   %20.20s", "     2",
                         "OBSERVATION DATA    ", system, "RINEX VERSION / TYPE"));

  const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
  const std::string year = Format("%4.4d", when.tm_year + 1900);
  lines.push_back(Format("%20.20s%-20.20s%02d - %3.3s - %2s %02d:%02d %20.20s", h.m_strProgram.c_str(),
                         h.m_strRunBy.c_str(), when.tm_mday, kMonths[month],
                         year.substr(year.size() - 2).c_str(), when.tm_hour, when.tm_min,
                         "PGM / RUN BY / DATE "));
  lines.push_back(Format("%-60c%20.20s", ' ', "COMMENT             "));
  lines.push_back(Format("%-60.60s%20.20s", h.m_strMarkerName.c_str(), "MARKER NAME         "));
  lines.push_back(Format("%-20.20s%40c%20.20s", h.m_strMarkerNumber.c_str(), ' ', "MARKER NUMBER       "));
  lines.push_back(Format("%-20.20s%-40.40s%20.20s", h.m_strObserver.c_str(), h.m_strAgency.c_str(),
                         "OBSERVER / AGENCY   "));
  lines.push_back(Format("%-20.20s%-20.20s%-7.7s             %20.20s", h.m_strReceiverNumber.c_str(),
                         h.m_strReceiverType.c_str(), h.m_strReceiverVersion.c_str(),
                         "REC # / TYPE / VERS "));
  lines.push_back(Format("%-20.20s%-20.20s                    %20.20s", h.m_strAntennaNumber.c_str(),
                         h.m_strAntennaType.c_str(), "ANT # / TYPE        "));
  lines.push_back(Fixed(h.m_fApproxX, 14, 4) + Fixed(h.m_fApproxY, 14, 4) + Fixed(h.m_fApproxZ, 14, 4) +
                  Format("                  %20.20s", "APPROX POSITION XYZ "));
  lines.push_back(Fixed(h.m_fDeltaH, 14, 4) + Fixed(h.m_fDeltaE, 14, 4) + Fixed(h.m_fDeltaN, 14, 4) +
                  Format("                  %20.20s", "ANTENNA: DELTA H/E/N"));
  const WavelengthFactors factors =
      h.m_nCapability >= 0 && h.m_nCapability < 7 ? kFactors[h.m_nCapability] : kFactors[0];
  lines.push_back(Format("%6d%6d%48.48s%20.20s", factors.l1, factors.l2, kBlanks, "WAVELENGTH FACT L1/2"));
  AddTypesLines(h, lines);
  lines.push_back(Format("%6d%54.54s%20.20s", h.m_nInterval, kBlanks, "INTERVAL            "));
  lines.push_back(TimeLine(h.m_firstObs, "TIME OF FIRST OBS   "));
  lines.push_back(TimeLine(h.m_lastObs, "TIME OF LAST OBS    "));
  lines.push_back(Format("%60.60s%20.20s", kBlanks, "END OF HEADER       "));
  return lines;
}

bool WriteObsHeader(TextWriter& out, const RinexObsHeader& header, const std::tm* when) {
  std::tm local{};
  if (when == nullptr) {
    const std::time_t now = std::time(nullptr);
#ifdef _WIN32
    if (localtime_s(&local, &now) != 0) local = std::tm{};
#else
    if (localtime_r(&now, &local) == nullptr) local = std::tm{};
#endif
    when = &local;
  }
  for (const std::string& line : FormatObsHeader(header, *when)) out.WriteLine(line);
  return !out.Failed();
}
