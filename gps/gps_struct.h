// GPSStruct: a cursor over a caller-owned buffer holding one fixed-size record.
//
// Multi-byte values are little-endian, or byte-reversed when the swap flag is
// exactly 1. Every read and write tests the buffer's bounds: an access that
// would end past the buffer reports "Cannot read or write past end of buffer"
// (SEVERITY_DEBUG), leaves buffer and cursor unchanged, returns false (writes)
// or 0 / a null string (reads), and sets the sticky failed flag.
#ifndef SPLICER_GPS_GPS_STRUCT_H
#define SPLICER_GPS_GPS_STRUCT_H

#include <cstdint>
#include <cstring>

#include "gps/gps_string.h"

class GPSStruct {
 public:
  // buffer is not owned and must outlive this object.
  GPSStruct(unsigned char* buffer, int size, int swap);

  int GetPosition() const { return m_nPosition; }
  int GetSize() const { return m_nSize; }
  // True once any access or skip of this cursor failed.
  bool Failed() const { return m_bFailed; }

  // Moves the cursor by n; the new position must lie in 0..size-1.
  bool Skip(int n);
  // True when 0 <= end <= size; otherwise reports, marks the cursor failed
  // and returns false.
  bool Fits(int end);

  uint8_t ReadByte();
  uint16_t ReadShort();
  int32_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  // A counted text of n bytes (length n, text up to the first zero byte);
  // null when n is 0 or the field does not fit.
  GPSString ReadText(int n);

  bool WriteByte(int v);
  bool WriteShort(int v);
  bool WriteLong(int32_t v);
  bool WriteFloat(float v);  // 32-bit IEEE single; used by the E-file and epoch writers
  bool WriteDouble(double v);
  // Copies the text (a null string writes as empty) into n bytes, zero-filled
  // after it; a text of n or more characters fills the field with no NUL.
  bool WriteText(const GPSString& string, int n);

  // The class's report operation (tag "CLASS GPSStruct:").
  static void Error(int severity, int index);

 private:
  // Bounds test for a read of width bytes at the cursor; reports and marks
  // the cursor failed when it does not fit.
  bool Take(int width);
  // Copy width bytes between a host-order value and the buffer at the cursor
  // in file byte order, then advance the cursor. The caller has tested the
  // bounds.
  void Put(const void* value, int width);
  void Get(void* value, int width);

  unsigned char* m_pBuffer;
  int m_nPosition = 0;
  int m_nSize;
  unsigned char m_bySwap;
  bool m_bFailed = false;
};

#endif  // SPLICER_GPS_GPS_STRUCT_H
