// The data scan of the RINEX header reader: the times of the first and last
// epoch lines of a file whose header does not give them.
//
// Lines are examined from the first line that contains "END OF HEADER". An
// examined line is an epoch line when it holds a capital "G" or passes
// GPSRinexObsFile::IsEpochLine. Its free-format year, month, day, hour,
// minute and seconds replace those of the previous epoch line; values it
// does not supply stay as they were, and a line is ignored while no year has
// been read at all, or when its values are no epoch time.
#ifndef SPLICER_RINEX_EPOCH_SCAN_H
#define SPLICER_RINEX_EPOCH_SCAN_H

#include <cstdint>
#include <string>

#include "gps/gps_time.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex_obs_header.h"
#include "io/text_reader.h"

class EpochScan {
 public:
  // examining: the pieces fed start past the first "END OF HEADER" line.
  // midFile: the pieces start somewhere in the data, with the previous epoch
  // line unknown; lines are then taken only from the first epoch line that
  // supplies all six values on, which makes every later result the same as a
  // scan from the start of the file would give.
  EpochScan(bool examining, bool midFile) : m_bExamining(examining), m_bMidFile(midFile) {}

  // Examines one piece (NUL bytes end its text).
  void Feed(const TextPiece& piece);

  bool HaveEpoch() const { return m_bHaveEpoch; }
  const RinexTime& First() const { return m_first; }
  const RinexTime& Last() const { return m_last; }

 private:
  bool m_bExamining;
  bool m_bMidFile;
  bool m_bHaveYear = false;
  bool m_bHaveEpoch = false;
  int m_fields[5] = {0, 0, 0, 0, 0};
  double m_second = 0.0;
  RinexTime m_first;
  RinexTime m_last;
};

// Fills header's unknown first and/or last observation times from the data
// lines of the file open in reader. headerEnd: the offset just past the
// header's "END OF HEADER" line, or 0 when the header did not end with one.
// When the header ended with that label and the file is more than twice
// tailBytes long, the last epoch is looked for in the file's last tailBytes
// first (reading the whole file only when that part holds no epoch line with
// all six values); the result is the same as a scan of the whole file,
// whatever tailBytes. Read errors show in reader.Failed().
constexpr uint64_t kEpochTailBytes = uint64_t{64} << 10;
void ScanEpochTimes(TextReader& reader, uint64_t headerEnd, RinexObsHeader& header,
                    uint64_t tailBytes = kEpochTailBytes);

// Where one record lies in a file's text: from the first byte of its epoch
// line up to just past the line end of its last line.
struct RecordSpan {
  uint64_t start = 0;
  uint64_t end = 0;
};

// What the record walk found in a file's data section.
struct EpochExtent {
  int records = 0;          // complete records (epochs and events)
  bool haveFirst = false;   // the first observation epoch (flag 0 or 1)
  RinexTime first;
  bool haveLast = false;    // the last complete observation epoch
  RinexTime last;
  uint64_t dataEnd = 0;     // the data to copy end here (a record's end, or the file's)
  // Bytes after dataEnd that are no complete record are left out: an epoch
  // cut off by the end of the file (cutHasTime: its epoch line gave cutTime)
  // or lines that belong to no record. Blank lines at the end are left out
  // without this flag.
  bool cutOff = false;
  bool cutHasTime = false;
  RinexTime cutTime;
  uint64_t cutAt = 0;       // where the left-out bytes start
  uint64_t fileEnd = 0;     // the text's end: its size in bytes
  // Where the record of the last complete observation epoch lies (from its
  // epoch line up to past its last line end), when the walk kept in step
  // with every record it followed up to there and none of them ended early.
  bool haveLastRecord = false;
  RecordSpan lastRecord;
};

// Walks the records of the data section of the file open in reader, which
// starts at dataStart (just past the header), with syntax: the first
// observation epoch, the last complete one, and where the last complete
// record ends. The last record counts as complete when its epoch line and
// every line it announces are there (an unterminated last line counts).
// When the walk loses step with the records before the end (lines that fit
// no record, records shorter than announced), the count of lines is not
// trusted: nothing is left out, and the last epoch is the last epoch line
// found. The last records are looked for in the last tailBytes first and
// the whole data section is walked only when that part does not show them
// clearly. False when no record was found (extent then holds nothing); read
// errors show in reader.Failed().
bool WalkEpochRecords(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, EpochExtent& extent,
                      uint64_t tailBytes = kEpochTailBytes);

// The record of the first observation epoch (flag 0 or 1) of the data
// section that starts at dataStart in the file open in reader, walked as
// WalkEpochRecords walks it from there. True when that record is complete
// and the walk keeps in step past it: the next line is an epoch line, a
// blank line or the end of the text, and no record before it ended early.
// Reads no further than the line after the record (and the blank lines
// before it).
bool FindFirstObservationRecord(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, RecordSpan& record);

// The records of a data section that come before its first observation
// epoch later than a given time.
struct RecordsThrough {
  uint64_t end = 0;    // where that epoch's record starts: the records before it end here
  uint64_t lines = 0;  // the lines before it
  int epochs = 0;      // the observation epochs before it (complete records)
  RinexTime first;     // the first and last of them (when epochs > 0)
  RinexTime last;
  RinexTime next;      // the time of that later epoch
};

// The records of the data section that starts at dataStart in the file open
// in reader (walked as WalkEpochRecords walks it from there) up to the
// first observation epoch line later than through. True when that line was
// found and every record before it is whole and in step; reads no further
// than that line.
bool FindRecordsThrough(TextReader& reader, uint64_t dataStart, const EpochSyntax& syntax, const GPSTime& through,
                        RecordsThrough& records);

// The records of the compact RINEX file at path read from their epoch lines
// alone (the observations are decoded only when the data are copied), with
// syntax for the RINEX text it decodes to. True when its text holds
// complete records up to its very end: extent then holds the records, the
// first and last observation epochs, and dataEnd UINT64_MAX (the decoded
// text to its end). False for anything else, or a file that is not compact
// RINEX: the walk over the decoded text then judges it.
bool SkimCompactRecords(const std::string& path, const EpochSyntax& syntax, EpochExtent& extent);

#endif  // SPLICER_RINEX_EPOCH_SCAN_H
