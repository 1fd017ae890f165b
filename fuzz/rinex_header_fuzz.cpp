// Fuzz target: the RINEX observation header reader (GPSRinexObsFile), with
// its scan of the data lines for the epoch times.
//
// Besides not crashing, the reader must give the same result however the
// file is cut into read blocks (256 bytes, or its own 64 KiB), and an accepted header must meet the
// acceptance test (RINEX 2: a capability, RINEX 3 and 4: observation types;
// both observation times, X or Z), hold no more header than the bound
// (4 KiB in fuzzing builds), and the joined header made from it must hold
// together.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rinex/rinex_header_writer.h"
#include "rinex/rinex_obs_file.h"
#include "io/text_reader.h"

namespace {

// The header bound of fuzzing builds (4 KiB; 1 MiB in production): the
// reader keeps no more header than that, and says so past it.
constexpr size_t kFuzzHeaderBound = size_t{4} << 10;

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameTime(const RinexTime& a, const RinexTime& b) {
  return a.m_nYear == b.m_nYear && a.m_nMonth == b.m_nMonth && a.m_nDay == b.m_nDay && a.m_nHour == b.m_nHour &&
         a.m_nMinute == b.m_nMinute && SameNumber(a.m_fSecond, b.m_fSecond);
}

bool SameHeader(const RinexObsHeader& a, const RinexObsHeader& b) {
  return a.m_nVersion == b.m_nVersion && a.m_cSatSystem == b.m_cSatSystem && a.m_strProgram == b.m_strProgram &&
         a.m_strRunBy == b.m_strRunBy && a.m_strDate == b.m_strDate && a.m_strMarkerName == b.m_strMarkerName &&
         a.m_strMarkerNumber == b.m_strMarkerNumber && a.m_strObserver == b.m_strObserver &&
         a.m_strAgency == b.m_strAgency && a.m_strReceiverNumber == b.m_strReceiverNumber &&
         a.m_strReceiverType == b.m_strReceiverType && a.m_strReceiverVersion == b.m_strReceiverVersion &&
         a.m_strAntennaNumber == b.m_strAntennaNumber && a.m_strAntennaType == b.m_strAntennaType &&
         SameNumber(a.m_fApproxX, b.m_fApproxX) && SameNumber(a.m_fApproxY, b.m_fApproxY) &&
         SameNumber(a.m_fApproxZ, b.m_fApproxZ) && SameNumber(a.m_fDeltaH, b.m_fDeltaH) &&
         SameNumber(a.m_fDeltaE, b.m_fDeltaE) && SameNumber(a.m_fDeltaN, b.m_fDeltaN) &&
         a.m_nWavelengthL1 == b.m_nWavelengthL1 && a.m_nWavelengthL2 == b.m_nWavelengthL2 &&
         a.m_nNumObsTypes == b.m_nNumObsTypes && a.m_obsTypes == b.m_obsTypes &&
         a.m_nCapability == b.m_nCapability && SameNumber(a.m_fInterval, b.m_fInterval) &&
         a.m_lines == b.m_lines && a.m_labels == b.m_labels && a.m_nDataStart == b.m_nDataStart &&
         a.m_nDataEnd == b.m_nDataEnd && a.m_systemTypes == b.m_systemTypes && a.m_phaseShifts == b.m_phaseShifts &&
         a.m_scaleFactors == b.m_scaleFactors && a.m_glonassSlots == b.m_glonassSlots &&
         SameTime(a.m_firstObs, b.m_firstObs) && SameTime(a.m_lastObs, b.m_lastObs);
}

struct Reading {
  std::unique_ptr<RinexObsHeader> header;
  int status = 0;
  std::string reason;
};

Reading Read(const std::string& path, TextReader* reader) {
  GPSRinexObsFile file(path);
  Reading reading;
  reading.header = file.ReadObsHeader(reader);
  reading.status = file.GetStatus();
  reading.reason = file.GetRejectReason();
  fuzz::Check((reading.header != nullptr) == (reading.status == OBS_HEADER_ACCEPTED), "status and record agree");
  fuzz::Check(file.IsValid() == (reading.header != nullptr), "valid flag and record agree");
  fuzz::Check(reading.reason.empty() == (reading.header != nullptr), "a reason exactly for a rejected header");
  if (reading.header != nullptr) {
    const RinexObsHeader& h = *reading.header;
    fuzz::Check((h.m_nVersion >= 3 ? !h.m_systemTypes.empty() : h.m_nCapability != 0) && h.m_firstObs.IsKnown() && h.m_lastObs.IsKnown(),
                "an accepted header passes the acceptance test");
    fuzz::Check(SameNumber(file.GetInterval(), h.m_fInterval), "the summary holds the interval");
    fuzz::Check(h.m_lines.size() == h.m_labels.size(), "a label for every kept line");
    size_t kept = 0;
    for (const std::string& line : h.m_lines) kept += line.size() + 1;
    fuzz::Check(kept <= kFuzzHeaderBound, "an accepted header holds no more than the bound");
    fuzz::Check(h.m_nDataStart <= h.m_nDataEnd || h.m_nDataStart == 0, "the data end after they start");
    JoinedHeader joined;
    joined.firstObs = h.m_firstObs;
    joined.lastObs = h.m_lastObs;
    const std::tm when{};
    const std::vector<std::string> lines = FormatObsHeader(h, joined, when);
    fuzz::Check(!lines.empty() && lines.back().find("END OF HEADER") == 60, "the joined header ends its header");
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteFile("site0920.05o", data, size);
  static TextReader small(256);  // reused, as the join reuses its reader
  const Reading own = Read(path, nullptr);
  const Reading cut = Read(path, &small);
  for (const Reading* other : {&cut}) {
    fuzz::Check(other->status == own.status && other->reason == own.reason, "same outcome for any block size");
    fuzz::Check(own.header == nullptr || SameHeader(*own.header, *other->header), "same record for any block size");
  }
  return 0;
}
