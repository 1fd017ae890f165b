/*
 * Keeps observation types as a set of small indices and translates that set to and from capability
 * codes through fixed tables. A code selects a row of indices that are added one by one; in the
 * other direction the set is folded into a bit mask, which is searched for among the known masks.
 * Lookups probe the set from index 0 upward, so results ascend whatever the order of adding.
 * Errors are recorded and control returns, so callers go on with an empty set or an out-of-range
 * index.
 */
#include "gps/gps_obs_type.h"

#include <cstring>

#include "gps/gps_error.h"

const char* const g_obsTypeNames[OBS_TYPE_COUNT] = {
    "CA Carrier",    "P1 Carrier",    "Z1 Carrier",    "L2 Codeless",   "P2 Carrier",
    "Z2 Carrier",    "CA Code Phase", "P1 Code Phase", "Z1 Code Phase", "P2 Code Phase",
    "Z2 Code Phase", "CA Doppler",    "P1 Doppler",    "P2 Doppler",    "End of List",
};

const char* const g_capabilityNames[CAPABILITY_COUNT] = {
    "UNKNOWN", "L1", "L1CL2", "L1CPL2P", "CODEPHASE", "L1CP", "L1CL2P", "Position only",
};

// Each mask is the sum of 1 << index over the same row of kCapabilityIndices, so the two tables
// must change together. Code 1 holds 0, 6 and 11: 1 + 64 + 2048 = 2113.
const int g_capabilityMasks[CAPABILITY_COUNT] = {0, 2113, 2121, 15059, 64, 6339, 10833, 0};

const char* const g_receiverTypeNames[RECEIVER_TYPE_COUNT] = {
    "unknown", "RCV-A", "RCV-B", "RCV-C", "RCV-E", "RCV-F", "RCV-G", "RCV-H",
    "RCV-J",   "RCV-K", "RCV-N", "RCV-T", "RCV-U", "RCV-V", "RCV-W",
};

namespace {

const char* const kObsTypeErrors[] = {
    "CLASS GPSObsType",
    "Invalid Capability",
    "Invalid Observation Index",
};
constexpr int kObsTypeErrorCount = sizeof(kObsTypeErrors) / sizeof(kObsTypeErrors[0]);
constexpr int kInvalidCapability = 1;
constexpr int kInvalidObsIndex = 2;

// Observation-type indices of each capability code, ascending, -1 ended.
const int kCapabilityIndices[CAPABILITY_COUNT][10] = {
    {-1},
    {0, 6, 11, -1},
    {0, 3, 6, 11, -1},
    {0, 1, 4, 6, 7, 9, 11, 12, 13, -1},
    {6, -1},
    {0, 1, 6, 7, 11, 12, -1},
    {0, 4, 6, 9, 11, 13, -1},
    {-1},
};

}  // namespace

// Built by a constructor at startup; static objects in other source files must not use it in their
// own initialisation, as the order between files is not fixed.
const GPSObsType g_obsTypeL1CL2P(6);

GPSObsType::GPSObsType(int capability) { SetCapability(capability); }

GPSObsType::GPSObsType(const GPSObsType& other) : GPSObject() { *this = other; }

GPSObsType& GPSObsType::operator=(const GPSObsType& other) {
  // Without this test, Clear would empty the source of a self-assignment before it is copied.
  if (this == &other) return *this;
  Clear();
  for (int index = 0; index < OBS_TYPE_COUNT; ++index) {
    if (other.HasObs(index)) AddObs(index);
  }
  return *this;
}

GPSObsType::~GPSObsType() { Clear(); }

void GPSObsType::Error(int severity, int index) const {
  ReportFromTable(kObsTypeErrors, kObsTypeErrorCount, severity, index);
}

void GPSObsType::SetCapability(int code) {
  Clear();
  if (!IsValidCapability(code)) {
    Error(SEVERITY_FATAL, kInvalidCapability);  // the set stays empty
    return;
  }
  for (const int* index = kCapabilityIndices[code]; *index >= 0; ++index) AddObs(*index);
}

int GPSObsType::GetCapability() const {
  const int mask = GetObsMask();
  // Codes 0 and 7 share mask 0 and the search runs downward, so a set made from code 0 reads back
  // as 7. A mask that matches no row gives 0.
  for (int code = CAPABILITY_COUNT - 1; code >= 0; --code) {
    if (g_capabilityMasks[code] == mask) return code;
  }
  return 0;
}

int GPSObsType::GetObsMask() const {
  int mask = 0;
  const int count = GetNumObs();
  for (int position = 0; position < count; ++position) {
    const int index = GetObsIndex(position);
    // The count covers every member of the set, but GetObsIndex finds only 0 to 14; for a member
    // outside that range it returns OBS_TYPE_COUNT, which sets no bit.
    if (index < OBS_TYPE_COUNT) mask |= 1 << index;
  }
  return mask;
}

bool GPSObsType::HasObs(int index) const {
  const GPSInt probe(index);
  return m_set.Contains(probe) == 1;
}

void GPSObsType::AddObs(int index) {
  auto* item = new GPSInt(index);
  if (m_set.Add(item) == nullptr) delete item;  // set full: nothing to keep
}

void GPSObsType::Clear() { m_set.Clear(); }

int GPSObsType::GetNumObs() const { return m_set.GetCount(); }

int GPSObsType::GetObsIndex(int position) const {
  if (position < 0 || position >= GetNumObs()) {
    Error(SEVERITY_FATAL, kInvalidObsIndex);
    return OBS_TYPE_COUNT;
  }
  int held = 0;
  // With 0, 3 and 6 in the set, position 1 counts 0 as the first and 3 as the second, and returns
  // 3.
  for (int index = 0; index < OBS_TYPE_COUNT; ++index) {
    if (HasObs(index) && ++held == position + 1) return index;
  }
  return OBS_TYPE_COUNT;
}

bool GPSObsType::HasSameObs(const GPSObsType& other) const {
  // With equal counts and no duplicates, checking one direction is enough.
  if (GetNumObs() != other.GetNumObs()) return false;
  for (int index = 0; index < OBS_TYPE_COUNT; ++index) {
    if (HasObs(index) && !other.HasObs(index)) return false;
  }
  return true;
}

// Code 1 has none of 1, 3 and 4 and gives 1; code 6 has 4 and gives 2; code 3 has both 1 and 4 and
// gives 3.
int GPSObsType::MeasurementsPerSatellite() const {
  const bool p1 = HasObs(1);
  const bool p2 = HasObs(4);
  int count = 1;
  if (p1 || p2 || HasObs(3)) ++count;
  if (p1 && p2) ++count;
  return count;
}

void GPSReceiverType::SetName(const char* text) {
  // Reset first, so that null or an unmatched name does not leave the previous index.
  m_nIndex = 0;
  if (text == nullptr) return;
  for (int index = 0; index < RECEIVER_TYPE_COUNT; ++index) {
    if (std::strcmp(text, g_receiverTypeNames[index]) == 0) {
      m_nIndex = index;
      return;
    }
  }
}

GPSString GPSReceiverType::GetName() const {
  const bool known = m_nIndex >= 0 && m_nIndex < RECEIVER_TYPE_COUNT;
  return GPSString(g_receiverTypeNames[known ? m_nIndex : 0]);
}
