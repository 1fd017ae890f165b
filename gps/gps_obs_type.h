// Observation types, capability codes and receiver types.
//
// GPSObsType holds a capability as a set of observation-type indices (0..14)
// and converts between that set and the capability codes 0..7 of B-file
// headers. GPSReceiverType maps a receiver model name to its table index.
#ifndef SPLICER_GPS_GPS_OBS_TYPE_H
#define SPLICER_GPS_GPS_OBS_TYPE_H

#include "gps/gps_string.h"

enum {
  OBS_TYPE_COUNT = 15,      // indices 0..14; 14 is the end-of-list marker
  CAPABILITY_COUNT = 8,     // codes 0..7
  RECEIVER_TYPE_COUNT = 15
};

// Names of the observation-type indices and of the capability codes.
extern const char* const g_obsTypeNames[OBS_TYPE_COUNT];
extern const char* const g_capabilityNames[CAPABILITY_COUNT];
extern const int g_capabilityMasks[CAPABILITY_COUNT];
extern const char* const g_receiverTypeNames[RECEIVER_TYPE_COUNT];

// True for a code that SetCapability accepts (0..7). Readers of file content
// test this first: SetCapability ends the process on any other code.
inline bool IsValidCapability(int code) { return code >= 0 && code < CAPABILITY_COUNT; }

class GPSObsType : public GPSObject {
 public:
  GPSObsType() = default;
  explicit GPSObsType(int capability);
  GPSObsType(const GPSObsType& other);
  GPSObsType& operator=(const GPSObsType& other);
  ~GPSObsType() override;

  // Clears, then adds the indices of code. A code outside 0..7 is a fatal
  // report ("Invalid Capability"): the process ends.
  void SetCapability(int code);
  // The highest code whose mask equals GetObsMask(), else 0; empty gives 7.
  int GetCapability() const;
  int GetObsMask() const;
  bool HasObs(int index) const;
  void AddObs(int index);
  void Clear();
  int GetNumObs() const;
  // The index at position (ascending order); a position outside
  // 0..GetNumObs()-1 is a fatal report ("Invalid Observation Index").
  int GetObsIndex(int position) const;
  bool HasSameObs(const GPSObsType& other) const;
  // 1, +1 with index 1, 4 or 3, +1 more with both 1 and 4.
  int MeasurementsPerSatellite() const;

  void Error(int severity, int index) const;

 private:
  GPSSet m_set;  // of GPSInt, each index at most once
};

// The "L1CL2P" set (code 6), against which B-file epochs place measurements.
extern const GPSObsType g_obsTypeL1CL2P;

class GPSReceiverType {
 public:
  // Exact, case-sensitive match over the whole text; no match gives 0.
  void SetName(const char* text);
  // The table entry of the index; an index outside 0..14 (set through
  // SetIndex from file content) gives "unknown".
  GPSString GetName() const;
  int GetIndex() const { return m_nIndex; }
  void SetIndex(int index) { m_nIndex = index; }

 private:
  int m_nIndex = 0;
};

#endif  // SPLICER_GPS_GPS_OBS_TYPE_H
