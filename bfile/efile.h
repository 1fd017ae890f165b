// E-files: the companions of B-files, made of fixed 129-byte records, each
// stamped with a GPS week and a reference time in that week. Their names, the
// record GPSERecord and the file class GPSEFile.
#ifndef SPLICER_BFILE_EFILE_H
#define SPLICER_BFILE_EFILE_H

#include <cstdint>
#include <string>

#include "bfile/bfile_format.h"
#include "gps/gps_file.h"
#include "gps/gps_string.h"

// The E-file of an input B-file: the B-file's path with the first character
// of its file name replaced by "E" ("e" when it was "b"), then looked up with
// FindFileIgnoringCase, so bsitea.001 finds esitea.001 or ESITEA.001 on a
// case-sensitive file system. Paths may use "\" or "/". The result may not
// exist; GPSFile::Exists tells.
std::string InputEFilePath(const std::string& bfilePath);

// The E-file of a joined output B-file: a first letter "b" of the file name
// becomes "e" and "B" becomes "E"; any other file name gets "E" put in front
// of it (joined.new -> Ejoined.new). Never equal to outputPath.
std::string OutputEFilePath(const std::string& outputPath);

// One 129-byte record; fields named by offset except the few the system uses.
// Read and written back, it is identical to its stored bytes.
class GPSERecord : public GPSObject {
 public:
  GPSERecord();  // all zero except tail[1], which is 255

  // A record whose time (refSeconds of week) is equal (GPSTime equality) to
  // other's gives 0, an earlier one -1, else 1. Another kind of object
  // compares by identity.
  int Compare(const GPSObject& other) const override;
  // 1 when week, keyValue and keyByte are all the same, else 0.
  int Equals(const GPSObject& other) const override;

  // Decodes/encodes 129 bytes; false only when the record buffer refused a
  // field (the record unchanged on a failed Decode).
  bool Decode(const unsigned char* bytes);
  bool Encode(unsigned char* bytes) const;
  // Needs file open for writing: encodes and writes 129 bytes with one write.
  bool WriteRecord(GPSFile& file) const;

  int keyByte = 0;     // unsigned 8-bit at 0
  int week = 0;        // GPS week, 16-bit at 1, signed
  int refSeconds = 0;  // reference time, seconds into week, signed 32-bit at 3
  float value7 = 0.0f;
  int keyValue = 0;    // signed 32-bit at 11
  int value15 = 0;
  float value19 = 0.0f, value23 = 0.0f, value27 = 0.0f;
  int value31 = 0;
  float value35 = 0.0f;
  double value39 = 0.0, value47 = 0.0, value55 = 0.0;
  int value63 = 0;
  float value67 = 0.0f, value71 = 0.0f, value75 = 0.0f, value79 = 0.0f, value83 = 0.0f, value87 = 0.0f;
  double value91 = 0.0, value99 = 0.0, value107 = 0.0;
  float value115 = 0.0f, value119 = 0.0f;
  unsigned char tail[ERECORD_TAIL_SIZE] = {0, 255, 0, 0, 0, 0};  // bytes 123..128, kept as stored
};

// An E-file opened for reading (mode "rb" until changed with SetMode).
class GPSEFile : public GPSObject, public virtual GPSFile {
 public:
  explicit GPSEFile(const std::string& path);

  // Reads the next 129 bytes into record. False, the record unchanged, at the
  // end of the file, on a partial last record, or when the file is not open.
  virtual bool ReadRecord(GPSERecord& record);
};

// Needs input open. Copies every complete record of input, in file order, to
// output (open for writing) and closes input. False when a write failed (the
// copy stops there). *copied (when given) is the number of records written.
bool CopyRecords(GPSEFile& input, GPSFile& output, int64_t* copied = nullptr);

#endif  // SPLICER_BFILE_EFILE_H
