/*
 * Reads and writes the fields of a record one after another through a cursor. Numbers pass a
 * bounds test, Take for reads and Fits for writes, and then go through Get or Put, which settle
 * the byte order and advance the cursor. Texts are copied unswapped and advance it themselves. A
 * failed test sets a flag that nothing here clears, so a caller can process a whole record and ask
 * Failed once at the end.
 */
#include "gps/gps_struct.h"

#include <cstdint>
#include <cstring>

#include "gps/gps_error.h"

namespace {

const char* const kStructErrors[] = {
    "CLASS GPSStruct:",
    "Cannot read or write past end of buffer",
};
constexpr int kStructErrorCount = sizeof(kStructErrors) / sizeof(kStructErrors[0]);
// Index into kStructErrors; it has to follow any change in the table's order.
constexpr int kPastEnd = 1;

bool HostIsLittleEndian() {
  const uint16_t probe = 1;
  unsigned char first = 0;
  // Copies the byte at the lowest address, which is 1 only where the low byte comes first.
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

}  // namespace

GPSStruct::GPSStruct(unsigned char* buffer, int size, int swap)
    : m_pBuffer(buffer), m_nSize(size), m_bySwap(swap == 1 ? 1 : 0) {}

void GPSStruct::Error(int severity, int index) {
  ReportFromTable(kStructErrors, kStructErrorCount, severity, index);
}

bool GPSStruct::Skip(int n) {
  const long long target = static_cast<long long>(m_nPosition) + n;
  // The end itself is refused: with size 10 and the cursor at 8, Skip(2) fails, although ReadShort
  // succeeds there and leaves the cursor at 10.
  if (target < 0 || target >= m_nSize) {
    Error(SEVERITY_DEBUG, kPastEnd);
    m_bFailed = true;
    return false;
  }
  m_nPosition = static_cast<int>(target);
  return true;
}

bool GPSStruct::Fits(int end) {
  if (end < 0 || end > m_nSize) {
    Error(SEVERITY_DEBUG, kPastEnd);
    m_bFailed = true;
    return false;
  }
  return true;
}

bool GPSStruct::Take(int width) {
  const long long end = static_cast<long long>(m_nPosition) + width;
  // A negative width would pass the end test, so it is refused separately; ReadText hands its
  // count here unchecked.
  if (width < 0 || m_nPosition < 0 || end > m_nSize) {
    Error(SEVERITY_DEBUG, kPastEnd);
    m_bFailed = true;
    return false;
  }
  return true;
}

void GPSStruct::Put(const void* value, int width) {
  const auto* bytes = static_cast<const unsigned char*>(value);
  unsigned char* out = m_pBuffer + m_nPosition;
  // File order is little-endian, or big-endian with the swap flag.
  const bool reverse = HostIsLittleEndian() == (m_bySwap == 1);
  // Reversal is needed when host and file order differ. On a little-endian host 0x1234 lies in
  // memory as 34 12; without the flag it is copied as it is, with the flag it goes out as 12 34.
  for (int i = 0; i < width; ++i) out[i] = bytes[reverse ? width - 1 - i : i];
  m_nPosition += width;
}

void GPSStruct::Get(void* value, int width) {
  auto* bytes = static_cast<unsigned char*>(value);
  const unsigned char* in = m_pBuffer + m_nPosition;
  const bool reverse = HostIsLittleEndian() == (m_bySwap == 1);
  for (int i = 0; i < width; ++i) bytes[reverse ? width - 1 - i : i] = in[i];
  m_nPosition += width;
}

uint8_t GPSStruct::ReadByte() {
  uint8_t value = 0;
  if (Take(1)) Get(&value, 1);
  return value;
}

uint16_t GPSStruct::ReadShort() {
  uint16_t value = 0;
  if (Take(2)) Get(&value, 2);
  return value;
}

int32_t GPSStruct::ReadLong() {
  int32_t value = 0;
  if (Take(4)) Get(&value, 4);
  return value;
}

float GPSStruct::ReadFloat() {
  static_assert(sizeof(float) == 4, "records hold 32-bit IEEE floats");
  float value = 0.0f;
  if (Take(4)) Get(&value, 4);
  return value;
}

double GPSStruct::ReadDouble() {
  static_assert(sizeof(double) == 8, "records hold 64-bit IEEE doubles");
  double value = 0.0;
  if (Take(8)) Get(&value, 8);
  return value;
}

GPSString GPSStruct::ReadText(int n) {
  if (n == 0) return GPSString();
  if (!Take(n)) return GPSString();
  GPSString text(reinterpret_cast<const char*>(m_pBuffer + m_nPosition), n);
  m_nPosition += n;
  return text;
}

bool GPSStruct::WriteByte(int v) {
  if (!Fits(m_nPosition + 1)) return false;
  // Keeps the low 8 bits: 300 is stored as 44 and -1 as 255. WriteShort likewise keeps the low 16.
  const auto value = static_cast<uint8_t>(v);
  Put(&value, 1);
  return true;
}

bool GPSStruct::WriteShort(int v) {
  if (!Fits(m_nPosition + 2)) return false;
  const auto value = static_cast<uint16_t>(v);
  Put(&value, 2);
  return true;
}

bool GPSStruct::WriteLong(int32_t v) {
  if (!Fits(m_nPosition + 4)) return false;
  Put(&v, 4);
  return true;
}

bool GPSStruct::WriteFloat(float v) {
  if (!Fits(m_nPosition + 4)) return false;
  Put(&v, 4);
  return true;
}

bool GPSStruct::WriteDouble(double v) {
  if (!Fits(m_nPosition + 8)) return false;
  Put(&v, 8);
  return true;
}

bool GPSStruct::WriteText(const GPSString& string, int n) {
  // Tested in 64 bits: n may be any int.
  if (n < 0 || static_cast<long long>(m_nPosition) + n > m_nSize) {
    Error(SEVERITY_DEBUG, kPastEnd);
    m_bFailed = true;
    return false;
  }
  const char* text = string.GetText();
  const size_t length = std::strlen(text);
  // With n = 4, "AB" copies 2 bytes and leaves 2 to zero, which clears old buffer contents;
  // "ABCDE" copies 4 and leaves none.
  const size_t copied = length < static_cast<size_t>(n) ? length : static_cast<size_t>(n);
  unsigned char* out = m_pBuffer + m_nPosition;
  std::memcpy(out, text, copied);
  std::memset(out + copied, 0, static_cast<size_t>(n) - copied);
  m_nPosition += n;
  return true;
}
