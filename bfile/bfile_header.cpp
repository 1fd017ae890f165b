/*
 * Translates the fixed 90-byte file header to and from the fields of GPSBHeader. Decoding checks
 * the capability code and the record count before it assigns, then keeps the raw text fields, code
 * and reserved bytes. Encoding writes a raw field back if the value held still matches it and a
 * fresh one otherwise, so bytes after a text's NUL survive a read and write. ReadHeader and
 * WriteHeader join this to one file read or write.
 */
#include "bfile/bfile_header.h"

#include <cstdint>
#include <cstring>

#include "gps/gps_struct.h"

namespace {

const char kTag[BFILE_TAG_SIZE] = {'V', 'e', 'r', 's', 'i', 'o', 'n', ':', 0, 0};

// True when text equals the stored field up to its first NUL.
bool SameText(const GPSString& text, const unsigned char* field) {
  // A field of ten characters without a NUL counts as ten long, so the stored bytes are never read
  // as a C string.
  const char* held = text.GetText();
  size_t stored = 0;
  while (stored < BFILE_TEXT_SIZE && field[stored] != 0) ++stored;
  return std::strlen(held) == stored && std::memcmp(held, field, stored) == 0;
}

bool WriteRaw(GPSStruct& out, const unsigned char* bytes, int count) {
  bool ok = true;
  // The call stands before && so that it is made for each byte even after a failure; Encode chains
  // its writes in the same way.
  for (int i = 0; i < count; ++i) ok = out.WriteByte(bytes[i]) && ok;
  return ok;
}

}  // namespace

GPSBHeader::GPSBHeader()
    : versionCode(0), chanVersion("Unknown"), navVersion("Unknown"), value43(0), measPerSat(0) {}

bool GPSBHeader::Decode(const unsigned char* bytes, std::string* problem) {
  unsigned char buffer[BFILE_HEADER_SIZE];
  std::memcpy(buffer, bytes, sizeof buffer);
  // GPSStruct reads in sequence, so these calls must follow file order: 10 tag bytes, 1 version
  // byte and 3 texts of 10 put the capability code at byte 41 and value43 at 43.
  GPSStruct in(buffer, BFILE_HEADER_SIZE, 0);
  in.Skip(BFILE_TAG_SIZE);
  const int version = in.ReadByte();
  const GPSString receiver = in.ReadText(BFILE_TEXT_SIZE);
  const GPSString chan = in.ReadText(BFILE_TEXT_SIZE);
  const GPSString nav = in.ReadText(BFILE_TEXT_SIZE);
  const int code = static_cast<int16_t>(in.ReadShort());
  const int v43 = in.ReadLong();
  const int perSat = static_cast<int8_t>(in.ReadByte());
  if (in.Failed()) {
    if (problem) *problem = "file header could not be decoded";
    return false;
  }
  if (!IsValidCapability(code)) {
    if (problem) *problem = "capability code " + std::to_string(code) + " in the file header is not 0 to 7";
    return false;
  }
  if (perSat < 0 || perSat > BFILE_MAX_MEAS) {
    if (problem)
      *problem = "measurements per satellite " + std::to_string(perSat) + " in the file header is not 0 to 3";
    return false;
  }

  // The checks are all behind, so a refused header leaves the object as it was.
  versionCode = version;
  receiverType.SetName(receiver.GetText());
  chanVersion = chan;
  navVersion = nav;
  capability.SetCapability(code);  // checked above: never the fatal path
  value43 = v43;
  measPerSat = perSat;

  m_bRead = true;
  std::memcpy(m_tag, buffer, BFILE_TAG_SIZE);
  std::memcpy(m_receiver, buffer + BFILE_RECEIVER_OFFSET, BFILE_TEXT_SIZE);
  // Encode compares this index, not the name, to tell whether the receiver was changed.
  m_nReceiverIndex = receiverType.GetIndex();
  std::memcpy(m_chanVersion, buffer + BFILE_CHAN_OFFSET, BFILE_TEXT_SIZE);
  std::memcpy(m_navVersion, buffer + BFILE_NAV_OFFSET, BFILE_TEXT_SIZE);
  m_nCapabilityCode = code;
  std::memcpy(m_reserved, buffer + BFILE_RESERVED_OFFSET, BFILE_RESERVED_SIZE);
  return true;
}

bool GPSBHeader::Encode(unsigned char* bytes) const {
  std::memset(bytes, 0, BFILE_HEADER_SIZE);
  GPSStruct out(bytes, BFILE_HEADER_SIZE, 0);
  bool ok = WriteRaw(out, m_bRead ? m_tag : reinterpret_cast<const unsigned char*>(kTag), BFILE_TAG_SIZE);
  ok = out.WriteByte(versionCode) && ok;

  if (m_bRead && receiverType.GetIndex() == m_nReceiverIndex)
    ok = WriteRaw(out, m_receiver, BFILE_TEXT_SIZE) && ok;
  else
    ok = out.WriteText(receiverType.GetName(), BFILE_TEXT_SIZE) && ok;
  if (m_bRead && SameText(chanVersion, m_chanVersion))
    ok = WriteRaw(out, m_chanVersion, BFILE_TEXT_SIZE) && ok;
  else
    ok = out.WriteText(chanVersion, BFILE_TEXT_SIZE) && ok;
  if (m_bRead && SameText(navVersion, m_navVersion))
    ok = WriteRaw(out, m_navVersion, BFILE_TEXT_SIZE) && ok;
  else
    ok = out.WriteText(navVersion, BFILE_TEXT_SIZE) && ok;

  // Codes 0 and 7 both stand for the empty set; the stored one is kept
  // unless the held set was changed after the read.
  int code = capability.GetCapability();
  // The code is checked before a GPSObsType is built from it. After reading 7, an untouched set is
  // written as 7 even if GetCapability gives 0.
  if (m_bRead && IsValidCapability(m_nCapabilityCode) &&
      GPSObsType(m_nCapabilityCode).HasSameObs(capability))
    code = m_nCapabilityCode;
  ok = out.WriteShort(code) && ok;
  ok = out.WriteLong(value43) && ok;
  ok = out.WriteByte(measPerSat) && ok;
  ok = WriteRaw(out, m_reserved, BFILE_RESERVED_SIZE) && ok;
  return ok;
}

bool GPSBHeader::ReadHeader(GPSFile& file, std::string* problem) {
  unsigned char buffer[BFILE_HEADER_SIZE] = {};
  if (!file.Read(buffer, BFILE_HEADER_SIZE, 1)) {
    if (problem) *problem = "file is shorter than its 90-byte header";
    return false;
  }
  return Decode(buffer, problem);
}

bool GPSBHeader::WriteHeader(GPSFile& file) const {
  unsigned char buffer[BFILE_HEADER_SIZE];
  // The buffer is written even if Encode reports a failure; the result is true only when both
  // steps worked.
  const bool encoded = Encode(buffer);
  const bool written = file.Write(buffer, BFILE_HEADER_SIZE, 1);
  return encoded && written;
}
