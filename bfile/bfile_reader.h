// GPSBFil5: a version 5 B-file opened for reading. Recognises the version,
// reads the file header, finds the GPS times of the first and last epochs
// (the week comes from the companion E-file) and walks the epochs.
//
// Calling order: construct; OpenAndFindTimes or OpenForRead; SeekFirstEpoch
// and ReadNextEpoch until it returns false; Close. The file may be opened
// again any number of times; header, epoch buffer and times persist.
//
// Failures report through the class's table ("CLASS GPSBFil5:", always
// SEVERITY_DEBUG: g_strLastError only) and return false or 0; GetProblem then
// says in words what went wrong, for the user.
#ifndef SPLICER_BFILE_BFILE_READER_H
#define SPLICER_BFILE_BFILE_READER_H

#include <cstdint>
#include <string>
#include <vector>

#include "bfile/bfile_epoch.h"
#include "bfile/bfile_header.h"
#include "gps/gps_file.h"
#include "gps/gps_obs_type.h"
#include "gps/gps_time.h"

// Why the last ReadNextEpoch returned false.
enum EpochStop {
  EPOCH_STOP_NONE = 0,    // it did not: the epoch was read
  EPOCH_STOP_END,         // clean end: no byte after the last epoch
  EPOCH_STOP_PARTIAL,     // the file ends inside an epoch: those bytes are dropped
  EPOCH_STOP_IMPOSSIBLE,  // an epoch the records cannot hold (satCount outside 0..12)
  EPOCH_STOP_READ_ERROR   // the system failed to read bytes that are there
};

class GPSBFil5 : public GPSFile {
 public:
  // Mode "rb"; nothing is opened. path may use "\" or "/".
  explicit GPSBFil5(const std::string& path);

  // Open, require version 5, read the header, find the start and end times.
  // True with the file open. False on any failure, with the file closed; a
  // time not found keeps its previous value (the default GPSTime, day 0, for
  // a new object).
  bool OpenAndFindTimes();
  // Open, require version 5, read the header, find the start time. True
  // with the file open; false with it closed.
  bool OpenForRead();

  // Needs the file open. 1 to 5, or 0 when the version is not recognised: a
  // "Version" tag (any case) gives the signed byte at offset 10 plus 2 (3..5
  // valid); without one, the size tells version 1 (multiple of 706 only) from
  // version 2 (multiple of 754 only).
  int DetectVersion();
  // Needs the file open. Reads the header and the first epoch; an "L1" file
  // whose first epoch's first measurement (satellite 0, slot 0) holds 0.0 at
  // offset 23, or that has no such measurement, reads as "CODEPHASE".
  bool ReadFileHeader();
  // Needs the file open and its header read. Takes the week from the first
  // E-file record within 302400 s of the first epoch's time of week. Fails
  // when the E-file is missing or cannot be opened, the file has no complete
  // first epoch, the E-file has no such record, or the time is out of range.
  bool FindStartTime();
  // FindStartTime, then the last epoch, searched from the end of the file:
  // the largest k in 12..1 whose candidate first satellite block passes the
  // byte test (and whose epoch header says k satellites); candidates before
  // the end of the first epoch's header are never taken. The end lies in the
  // start's week, or the next one when its time of week is smaller. When no
  // candidate passes or the one found cannot be read (a file cut off inside
  // its last epoch, a last epoch without satellites), the last complete
  // epoch is found by walking the epochs from the first.
  bool FindTimes();

  // Positions the file at the first epoch (offset 90).
  bool SeekFirstEpoch();
  // Needs SeekFirstEpoch or a successful ReadNextEpoch just before. Reads the
  // next epoch into the epoch buffer; false (GetEpochStop says why, the
  // buffer unchanged) at the end of the file or on an epoch it cannot read.
  bool ReadNextEpoch();
  // The same, the epoch read as it is stored (see StoredEpoch), not decoded:
  // for copying it unchanged.
  bool ReadNextStoredEpoch();
  EpochStop GetEpochStop() const { return m_stop; }
  // Needs the file open and its header read. The stored bytes of its first
  // epoch or, with last, of the last complete epoch a walk from the first
  // reaches (the epoch a copy of the file writes last); the epoch buffer
  // then holds that epoch. False when there is none, the walk stops at an
  // epoch it cannot read, or the bytes cannot be read.
  bool ReadEpochBytes(bool last, std::vector<unsigned char>& bytes);
  // Offset of the epoch the last ReadNextEpoch began at.
  int64_t GetEpochOffset() const { return m_nEpochOffset; }
  // Offset just after the last complete epoch read (bytes consumed).
  int64_t GetPosition() const { return m_nPosition; }
  // Size in bytes measured when the file was last opened.
  int64_t GetOpenSize() const { return m_nSize; }

  GPSObsType Capability() const { return m_header.capability; }
  GPSString ReceiverTypeName() const { return m_header.receiverType.GetName(); }
  GPSString NavVersion() const { return m_header.navVersion; }
  GPSString ChanVersion() const { return m_header.chanVersion; }
  GPSTime StartTime() const { return m_start; }
  GPSTime EndTime() const { return m_end; }
  const GPSBHeader& Header() const { return m_header; }
  const GPSBLayout& Layout() const { return m_layout; }
  const GPSBEpoch& Epoch() const { return m_epoch; }
  // The epoch the last ReadNextStoredEpoch read.
  const GPSBStoredEpoch& StoredEpoch() const { return m_stored; }
  // The companion E-file's path (found ignoring letter case).
  std::string EFilePath() const;
  // The first thing that went wrong since the last Open*, in words
  // ("E-file ESITEA.001 does not exist"); empty when nothing did.
  const std::string& GetProblem() const { return m_strProblem; }

  void Error(int severity, int index) const;

 private:
  bool Opened(bool findBoth);
  void Fail(int index, const std::string& problem);
  // Reads every epoch from the first; true with the last complete one in the
  // epoch buffer when the walk ended at the end of the file or in a partial
  // epoch after at least one complete epoch.
  bool WalkToLastEpoch();
  // After an epoch of size bytes was read (read) or not: the position and
  // the stop; the result of ReadNextEpoch.
  bool Advance(EpochRead read, int64_t size);

  GPSBHeader m_header;
  GPSBLayout m_layout;
  GPSBEpoch m_epoch;
  GPSBStoredEpoch m_stored;
  GPSTime m_start;
  GPSTime m_end;
  int64_t m_nSize = -1;
  int64_t m_nPosition = 0;
  int64_t m_nEpochOffset = 0;
  EpochStop m_stop = EPOCH_STOP_NONE;
  std::string m_strProblem;
};

#endif  // SPLICER_BFILE_BFILE_READER_H
