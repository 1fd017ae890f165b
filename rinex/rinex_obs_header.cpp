/*
 * Turns two-letter observation type names into codes through a fixed table, and reduces the set of
 * codes seen, held as a bit mask, to one capability code.
 */
#include "rinex/rinex_obs_header.h"

#include <cctype>

namespace {

struct TypeCode {
  const char* name;
  int code;
};

// Names must stand in upper case here, since ObsTypeCode raises only the letters it is given
// before comparing.
constexpr TypeCode kTypeCodes[] = {
    {"L1", OBS_CODE_L1}, {"L2", OBS_CODE_L2}, {"C1", OBS_CODE_C1}, {"C2", OBS_CODE_C2},
    {"P1", OBS_CODE_P1}, {"P2", OBS_CODE_P2}, {"D1", OBS_CODE_D1}, {"D2", OBS_CODE_D2},
    {"T1", OBS_CODE_T1}, {"T2", OBS_CODE_T2}, {"PR", OBS_CODE_L1}, {"TD", OBS_CODE_L2},
    {"HR", OBS_CODE_C1}, {"ZW", OBS_CODE_C2},
};

bool Has(unsigned seen, int code) { return (seen & (1u << code)) != 0; }

}  // namespace

int ObsTypeCode(const std::string& name) {
  if (name.size() != 2) return OBS_CODE_NONE;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
  for (const TypeCode& entry : kTypeCodes) {
    if (entry.name[0] == a && entry.name[1] == b) return entry.code;
  }
  return OBS_CODE_NONE;
}

int CapabilityFromCodes(unsigned seen) {
  // Capability codes of GPSObsType: 3 L1CPL2P, 6 L1CL2P, 5 L1CP, 2 L1CL2,
  // 1 L1, 4 CODEPHASE.
  if (Has(seen, OBS_CODE_P1) && Has(seen, OBS_CODE_P2)) return 3;
  // From here the first match wins, so order matters: C2 with P1 (mask 16 + 32 = 48) gives 6, not
  // 5.
  if (Has(seen, OBS_CODE_P2)) return 6;
  if (Has(seen, OBS_CODE_C2)) return 6;
  if (Has(seen, OBS_CODE_P1)) return 5;
  if (Has(seen, OBS_CODE_L2)) return 2;
  if (Has(seen, OBS_CODE_L1)) return 1;
  if (Has(seen, OBS_CODE_C1)) return 4;
  return 0;
}
