// GPSBHeader: the 90-byte file header of a version 5 B-file.
//
//   0  10  tag "Version:" + 2 NUL      41  2  capability code (signed 16)
//  10   1  versionCode (version - 2)   43  4  value43 (signed 32)
//  11  10  receiver type name          47  1  measPerSat (signed 8)
//  21  10  chanVersion                 48 42  reserved
//  31  10  navVersion
//
// A header read from a file is written back byte for byte: the tag, the
// bytes after a NUL in a text field, a receiver name missing from the
// receiver table, capability code 0 and the reserved bytes are kept from the
// stored bytes. A field whose held value has been changed since the read (the
// capability a reader corrects from "L1" to "CODEPHASE", for instance) is
// written from the held value instead. A header that was never read is
// written from its fields: tag "Version:", receiverType.GetName(), the two
// texts, capability.GetCapability() (7 for the empty set) and 42 zero bytes.
#ifndef SPLICER_BFILE_BFILE_HEADER_H
#define SPLICER_BFILE_BFILE_HEADER_H

#include <string>

#include "bfile/bfile_format.h"
#include "gps/gps_file.h"
#include "gps/gps_obs_type.h"
#include "gps/gps_string.h"

class GPSBHeader {
 public:
  // versionCode 0, receiverType 0 ("unknown"), both texts "Unknown", an empty
  // capability, value43 0, measPerSat 0.
  GPSBHeader();

  // Decodes 90 stored bytes. A capability code outside 0..7 or a measPerSat
  // outside 0..3 cannot be held: false, the header unchanged, and *problem
  // (when given) says which field is wrong. Never ends the process.
  bool Decode(const unsigned char* bytes, std::string* problem = nullptr);
  // Encodes into 90 bytes. False when a field could not be put in the buffer.
  bool Encode(unsigned char* bytes) const;

  // Needs file open and positioned at the header. Reads 90 bytes and decodes
  // them; false, the header unchanged, when the bytes cannot be read (problem
  // "file is shorter than its 90-byte header") or Decode refuses them.
  bool ReadHeader(GPSFile& file, std::string* problem = nullptr);
  // Needs file open for writing. Encodes and writes 90 bytes at the current
  // position; false when encoding or the write failed.
  bool WriteHeader(GPSFile& file) const;

  int versionCode;              // stored version minus 2, 0..255
  GPSReceiverType receiverType;
  GPSString chanVersion;
  GPSString navVersion;
  GPSObsType capability;
  int value43;                  // carried through, not interpreted
  int measPerSat;               // measurement records per satellite block, 0..3

 private:
  bool m_bRead = false;  // the raw fields below hold the bytes last decoded
  unsigned char m_tag[BFILE_TAG_SIZE] = {};
  unsigned char m_receiver[BFILE_TEXT_SIZE] = {};
  int m_nReceiverIndex = 0;  // what m_receiver reads as in the receiver table
  unsigned char m_chanVersion[BFILE_TEXT_SIZE] = {};
  unsigned char m_navVersion[BFILE_TEXT_SIZE] = {};
  int m_nCapabilityCode = 0;
  unsigned char m_reserved[BFILE_RESERVED_SIZE] = {};
};

#endif  // SPLICER_BFILE_BFILE_HEADER_H
