// RinexObsHeader: what the header of one RINEX 2 observation file says, as
// the join needs it; and the observation-type codes.
//
// Text fields hold their columns exactly as they stand in the file, trailing
// blanks included (empty when the file has no such line). A new record has
// every number 0, no observation types, and both observation times unknown.
#ifndef SPLICER_RINEX_RINEX_OBS_HEADER_H
#define SPLICER_RINEX_RINEX_OBS_HEADER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Observation-type codes. Several RINEX names share a code (PR and L1, ...).
enum {
  OBS_CODE_NONE = 0,
  OBS_CODE_L1 = 1,
  OBS_CODE_L2 = 2,
  OBS_CODE_C1 = 3,
  OBS_CODE_C2 = 4,
  OBS_CODE_P1 = 5,
  OBS_CODE_P2 = 6,
  OBS_CODE_D1 = 7,
  OBS_CODE_D2 = 8,
  OBS_CODE_T1 = 9,
  OBS_CODE_T2 = 10
};

// Code of a two-letter observation type, letters compared without regard to
// case: L1 1, L2 2, C1 3, C2 4, P1 5, P2 6, D1 7, D2 8, T1 9, T2 10, PR 1,
// TD 2, HR 3, ZW 4; anything else 0.
int ObsTypeCode(const std::string& name);

// Receiver capability code derived from the set of codes 1 to 6 seen
// (bit 1 << code for each): P1 and P2 3, P2 alone 6, C2 6, P1 5, L2 2, L1 1,
// C1 4; 0 when none of the six was seen. Codes are those of GPSObsType.
int CapabilityFromCodes(unsigned codesSeen);

// Calendar time of an observation as a header or an epoch line states it.
struct RinexTime {
  int m_nYear = -1;  // four digits; -1 = unknown
  int m_nMonth = 0;
  int m_nDay = 0;
  int m_nHour = 0;
  int m_nMinute = 0;
  double m_fSecond = 0.0;
  std::string m_strSystem;  // time system as written after the time (3 columns), "" where none
  bool IsKnown() const { return m_nYear != -1; }
};

struct RinexObsHeader {
  // The header lines as they stand in the file (line ends not included),
  // from the first line up to and including END OF HEADER, and the label
  // each was read with (20 columns; where non-ASCII text comes before it,
  // the columns counted in characters).
  std::vector<std::string> m_lines;
  std::vector<std::string> m_labels;
  double m_fVersion = 0.0;       // the RINEX version as written (2.11)
  int m_nVersion = 0;            // integer part of the RINEX version
  char m_cSatSystem = '\0';      // column 41 of the version line
  std::string m_strProgram;      // 20 columns
  std::string m_strRunBy;        // 20 columns
  std::string m_strDate;         // 20 columns, as written in the file
  std::string m_strMarkerName;   // 60 columns
  std::string m_strMarkerNumber; // 20 columns
  std::string m_strObserver;     // 20 columns
  std::string m_strAgency;       // 40 columns
  std::string m_strReceiverNumber;   // 20 columns
  std::string m_strReceiverType;     // 20 columns, leading blanks removed
  std::string m_strReceiverVersion;  // 20 columns
  std::string m_strAntennaNumber;    // 20 columns
  std::string m_strAntennaType;      // 20 columns
  double m_fApproxX = 0.0;       // approximate position, metres
  double m_fApproxY = 0.0;
  double m_fApproxZ = 0.0;
  float m_fDeltaH = 0.0f;        // antenna delta, metres
  float m_fDeltaE = 0.0f;
  float m_fDeltaN = 0.0f;
  int m_nWavelengthL1 = 0;       // as read; the writer derives its own
  int m_nWavelengthL2 = 0;
  int m_nNumObsTypes = 0;        // the count stated by the types line
  // Every observation type listed, two letters each as written, in file
  // order (continuation lines included).
  std::vector<std::string> m_obsTypes;
  int m_nCapability = 0;         // derived from the types; 0 = none derived
  // RINEX 3 and 4: the observation types of each system ("G", "R", ...), in
  // file order (continuation lines included), and what else changes the
  // meaning of the values: SYS / PHASE SHIFT and SYS / SCALE FACTOR lines
  // (their columns 1-60 without trailing blanks, in order), SIGNAL STRENGTH
  // UNIT and RCV CLOCK OFFS APPL (their fields without trailing blanks), and
  // the frequency number of each GLONASS slot.
  std::map<char, std::vector<std::string>> m_systemTypes;
  std::vector<std::string> m_phaseShifts;
  std::vector<std::string> m_scaleFactors;
  std::string m_strSignalStrengthUnit;
  std::string m_strClockOffsetsApplied;
  std::map<int, int> m_glonassSlots;
  double m_fInterval = 0.0;      // seconds between epochs; 0: not stated
  RinexTime m_firstObs;
  RinexTime m_lastObs;
  // The data section: from just past END OF HEADER (0: the header did not
  // end with one) up to the end of its last complete record.
  uint64_t m_nDataStart = 0;
  uint64_t m_nDataEnd = 0;
};

#endif  // SPLICER_RINEX_RINEX_OBS_HEADER_H
