/*
 * Derives E-file paths from B-file paths and moves E-file records between stored bytes and fields.
 * Decode and Encode walk the same field list through a GPSStruct, and the order of the calls alone
 * gives each field its offset, so a change in one must be mirrored in the other. CopyRecords ties
 * them together: ReadRecord fills one reused GPSERecord and WriteRecord encodes it again for the
 * output, until a read or a write fails.
 */
#include "bfile/efile.h"

#include <cstring>

#include "io/path.h"
#include "gps/gps_struct.h"
#include "gps/gps_time.h"

namespace {

// The path with the first character of its file name replaced by the letter
// case-matched to it ("e" for "b", "E" otherwise); "E" in front when
// prefixOthers and that character is neither "b" nor "B".
std::string ReplaceFirstLetter(const std::string& path, bool prefixOthers) {
  const size_t at = FileNameOffset(path);
  std::string result = path;
  // With no file name to change, as for an empty path, "E" is appended; path[at] below needs at to
  // lie inside the path.
  if (at >= path.size()) return result + "E";
  const char first = path[at];
  if (first == 'b') {
    result[at] = 'e';
  } else if (first == 'B' || !prefixOthers) {
    // Without prefixOthers any other first letter is overwritten, so data.001 gives Eata.001; with
    // it the insert below gives Edata.001.
    result[at] = 'E';
  } else {
    result.insert(at, "E");
  }
  return result;
}

}  // namespace

std::string InputEFilePath(const std::string& bfilePath) {
  return FindFileIgnoringCase(ReplaceFirstLetter(bfilePath, false));
}

std::string OutputEFilePath(const std::string& outputPath) { return ReplaceFirstLetter(outputPath, true); }

GPSERecord::GPSERecord() = default;

int GPSERecord::Compare(const GPSObject& other) const {
  const auto* record = dynamic_cast<const GPSERecord*>(&other);
  if (record == nullptr) return GPSObject::Compare(other);
  const GPSTime mine(static_cast<double>(refSeconds), week);
  const GPSTime theirs(static_cast<double>(record->refSeconds), record->week);
  if (mine == theirs) return 0;
  return mine < theirs ? -1 : 1;
}

// Compare looks at the time alone and Equals at week and keys without refSeconds, so two records
// can give Compare 0 and Equals 0. One cannot stand in for the other.
int GPSERecord::Equals(const GPSObject& other) const {
  const auto* record = dynamic_cast<const GPSERecord*>(&other);
  if (record == nullptr) return GPSObject::Equals(other);
  return week == record->week && keyValue == record->keyValue && keyByte == record->keyByte ? 1 : 0;
}

bool GPSERecord::Decode(const unsigned char* bytes) {
  unsigned char buffer[ERECORD_SIZE];
  // Takes ERECORD_SIZE bytes from the caller whatever they hold; the copy gives GPSStruct a
  // writable buffer while the input stays const.
  std::memcpy(buffer, bytes, sizeof buffer);
  GPSStruct in(buffer, ERECORD_SIZE, 0);
  // Fields go into a local record that replaces this one only after the last read, which is how a
  // failed Decode leaves the object as it was.
  GPSERecord r;
  r.keyByte = in.ReadByte();
  // The cast keeps the week signed: stored bits FFFF become -1, not 65535.
  r.week = static_cast<int16_t>(in.ReadShort());
  r.refSeconds = in.ReadLong();
  r.value7 = in.ReadFloat();
  r.keyValue = in.ReadLong();
  r.value15 = in.ReadLong();
  r.value19 = in.ReadFloat();
  r.value23 = in.ReadFloat();
  r.value27 = in.ReadFloat();
  r.value31 = in.ReadLong();
  r.value35 = in.ReadFloat();
  r.value39 = in.ReadDouble();
  r.value47 = in.ReadDouble();
  r.value55 = in.ReadDouble();
  r.value63 = in.ReadLong();
  r.value67 = in.ReadFloat();
  r.value71 = in.ReadFloat();
  r.value75 = in.ReadFloat();
  r.value79 = in.ReadFloat();
  r.value83 = in.ReadFloat();
  r.value87 = in.ReadFloat();
  r.value91 = in.ReadDouble();
  r.value99 = in.ReadDouble();
  r.value107 = in.ReadDouble();
  r.value115 = in.ReadFloat();
  r.value119 = in.ReadFloat();
  // value119 ends at byte 122, so these six bytes fill 123 to 128 and complete the 129.
  for (unsigned char& b : r.tail) b = in.ReadByte();
  if (in.Failed()) return false;
  *this = r;
  return true;
}

bool GPSERecord::Encode(unsigned char* bytes) const {
  // Clearing first means that a refused field leaves zeros rather than whatever the caller's
  // buffer held.
  std::memset(bytes, 0, ERECORD_SIZE);
  GPSStruct out(bytes, ERECORD_SIZE, 0);
  bool ok = out.WriteByte(keyByte);
  // The write stands left of && so that it runs even after an earlier failure; swapped, one
  // refused field would skip all later ones.
  ok = out.WriteShort(week) && ok;
  ok = out.WriteLong(refSeconds) && ok;
  ok = out.WriteFloat(value7) && ok;
  ok = out.WriteLong(keyValue) && ok;
  ok = out.WriteLong(value15) && ok;
  ok = out.WriteFloat(value19) && ok;
  ok = out.WriteFloat(value23) && ok;
  ok = out.WriteFloat(value27) && ok;
  ok = out.WriteLong(value31) && ok;
  ok = out.WriteFloat(value35) && ok;
  ok = out.WriteDouble(value39) && ok;
  ok = out.WriteDouble(value47) && ok;
  ok = out.WriteDouble(value55) && ok;
  ok = out.WriteLong(value63) && ok;
  ok = out.WriteFloat(value67) && ok;
  ok = out.WriteFloat(value71) && ok;
  ok = out.WriteFloat(value75) && ok;
  ok = out.WriteFloat(value79) && ok;
  ok = out.WriteFloat(value83) && ok;
  ok = out.WriteFloat(value87) && ok;
  ok = out.WriteDouble(value91) && ok;
  ok = out.WriteDouble(value99) && ok;
  ok = out.WriteDouble(value107) && ok;
  ok = out.WriteFloat(value115) && ok;
  ok = out.WriteFloat(value119) && ok;
  for (unsigned char b : tail) ok = out.WriteByte(b) && ok;
  return ok;
}

bool GPSERecord::WriteRecord(GPSFile& file) const {
  unsigned char buffer[ERECORD_SIZE];
  const bool encoded = Encode(buffer);
  const bool written = file.Write(buffer, ERECORD_SIZE, 1);
  return encoded && written;
}

GPSEFile::GPSEFile(const std::string& path) : GPSFile(GPSString(path.c_str()), GPSString("rb")) {}

bool GPSEFile::ReadRecord(GPSERecord& record) {
  unsigned char buffer[ERECORD_SIZE];
  if (!Read(buffer, ERECORD_SIZE, 1)) return false;
  return record.Decode(buffer);
}

bool CopyRecords(GPSEFile& input, GPSFile& output, int64_t* copied) {
  int64_t count = 0;
  bool ok = true;
  GPSERecord record;
  while (input.ReadRecord(record)) {
    if (!record.WriteRecord(output)) {
      ok = false;
      break;
    }
    ++count;
  }
  if (input.IsOpen()) static_cast<void>(input.Close());  // read only: nothing to lose
  // Set after a failed write too, without counting that record: if the third write fails, *copied
  // is 2.
  if (copied) *copied = count;
  return ok;
}
