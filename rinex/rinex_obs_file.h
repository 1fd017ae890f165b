// Observation files and the RINEX 2 observation header reader.
//
// GPSObsFile holds what the join needs to know of any observation file (its
// name, first and last observation time, approximate position, interval);
// GPSObsFileReader adds the outcome of reading its header; GPSRinexObsFile
// reads a RINEX 2 observation header into a RinexObsHeader. The object holds
// no open file between calls.
//
// Header reading: lines are read in pieces of at most 99 characters (see
// TextReader). The first line must be at least 21 characters long, with "O"
// or "o" in column 21 unless column 41 is "G" or blank. From there on, every
// line of at least 60 characters is handled by its label (columns 61-80,
// matched exactly against the labels the reader knows); a shorter line, a
// blank label or END OF HEADER ends the header, and an unknown label stops
// the reading for good. A "# / TYPES OF OBSERV" line with blank count
// columns continues the list its previous line began; the capability is
// derived after each types line, and a complete list without L1, L2, C1, C2,
// P1 or P2 ends the header.
#ifndef SPLICER_RINEX_RINEX_OBS_FILE_H
#define SPLICER_RINEX_RINEX_OBS_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gps/gps_time.h"
#include "rinex/rinex_obs_header.h"

class TextReader;

// Header status of a GPSObsFileReader.
enum {
  OBS_HEADER_ACCEPTED = 1,
  OBS_HEADER_NOT_ACCEPTED = 3  // not read yet, or not usable
};

class GPSObsFile {
 public:
  explicit GPSObsFile(const std::string& name) : m_strName(name) {}
  virtual ~GPSObsFile() = default;

  const std::string& GetName() const { return m_strName; }
  const GPSTime& GetFirstObs() const { return m_firstObs; }
  const GPSTime& GetLastObs() const { return m_lastObs; }
  double GetApproxX() const { return m_fApproxX; }  // metres
  double GetApproxY() const { return m_fApproxY; }
  double GetApproxZ() const { return m_fApproxZ; }
  int GetInterval() const { return m_nInterval; }  // seconds

 protected:
  std::string m_strName;
  GPSTime m_firstObs;
  GPSTime m_lastObs;
  double m_fApproxX = 0.0;
  double m_fApproxY = 0.0;
  double m_fApproxZ = 0.0;
  int m_nInterval = 0;
};

class GPSObsFileReader : public GPSObsFile {
 public:
  using GPSObsFile::GPSObsFile;

  // Reads the header; true when it is accepted (GetStatus() tells the same).
  virtual bool CheckHeader() = 0;
  // Sets the interval to 0 and returns 0.
  virtual int ResetInterval() = 0;

  int GetStatus() const { return m_nStatus; }
  bool IsValid() const { return m_bValid; }

 protected:
  int m_nStatus = OBS_HEADER_NOT_ACCEPTED;
  bool m_bValid = false;
};

class GPSRinexObsFile : public GPSObsFileReader {
 public:
  // name: the file's path ("\" or "/" separators), copied.
  explicit GPSRinexObsFile(const std::string& name) : GPSObsFileReader(name) {}

  // Reads the header into a new record, owned by the caller. When the header
  // does not state the time of the last observation (and its parse did not
  // stop at an unknown label), the data lines are scanned for the epochs:
  // from the first line holding "END OF HEADER" on, a line with a capital
  // "G" or one that IsEpochLine accepts is read in free format as two-digit
  // year, month, day, hour, minute, seconds (year 80 or less is 20yy, else
  // 19yy; values the line lacks are the previous epoch line's). A line whose
  // values are no epoch time (month 1-12, day 1-31, hour 0-23, minute 0-59,
  // seconds 0 to under 61) is not an epoch line: data lines can pass the
  // satellite test. The first epoch sets a missing first time, the last one
  // the last time.
  // The header is accepted when it gives a non-zero interval, both
  // observation times, and an approximate position whose X or Z is not 0:
  // then status OBS_HEADER_ACCEPTED, valid, the summary filled, and the
  // record returned. Otherwise status OBS_HEADER_NOT_ACCEPTED, no record, and
  // GetRejectReason() says why.
  // reader: an optional reader to use (its buffer is reused; it is closed on
  // return); without one the call uses its own.
  std::unique_ptr<RinexObsHeader> ReadObsHeader(TextReader* reader = nullptr);
  bool CheckHeader() override;
  int ResetInterval() override;

  // Why the last ReadObsHeader did not accept the header, for the user:
  // "cannot be opened", "is a folder", "is not a regular file" (a device, a
  // FIFO), "cannot be read", "not a RINEX observation file",
  // "unknown label \"...\"", "no usable observation types", "no interval",
  // "no time of first observation", "no time of last observation",
  // "no position". Empty after an accepted header.
  const std::string& GetRejectReason() const { return m_strReason; }

  // Epoch-line test of the data scan for a line without a "G": the integer in
  // columns 31-32 is positive and so is each of that many two-digit
  // satellite numbers at columns 34-35, 37-38, 40-41, ...
  static bool IsEpochLine(const char* text, size_t length);

 private:
  // How the header parse ended.
  enum ParseEnd {
    PARSE_NOT_OBSERVATION,  // no first line, or not an observation file
    PARSE_HEADER_END,       // END OF HEADER, a blank label, a short line or the end of the file
    PARSE_UNKNOWN_LABEL,    // stopped; nothing more is read from the file
    PARSE_NO_USABLE_TYPES   // a complete types list without L1, L2, C1, C2, P1, P2
  };
  // One header line: text (no line end), NUL bytes replaced by blanks.
  struct HeaderLine {
    char text[100];  // a piece is at most 99 characters
    size_t length = 0;
    bool newline = false;
    size_t CountedLength() const { return length + (newline ? 1 : 0); }
  };

  static bool ReadHeaderLine(TextReader& reader, HeaderLine& line);
  ParseEnd ParseObsHeader(TextReader& reader, RinexObsHeader& header);
  // Index of label (20 columns, exact) in the label table, or -1.
  static int LookupLabel(const std::string& label);
  // Applies a "# / TYPES OF OBSERV " line; false when the list is complete
  // and holds none of the six usable types.
  static bool ParseTypesLine(const HeaderLine& line, RinexObsHeader& header, unsigned& codesSeen);
  std::string m_strReason;
  uint64_t m_nHeaderEnd = 0;  // just past the END OF HEADER line; 0: none
  std::string m_strUnknownLabel;
};

#endif  // SPLICER_RINEX_RINEX_OBS_FILE_H
