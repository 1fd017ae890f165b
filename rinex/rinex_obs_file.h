// Observation files and the RINEX observation header reader.
//
// GPSObsFile holds what the join needs to know of any observation file (its
// name, first and last observation time, approximate position, interval);
// GPSObsFileReader adds the outcome of reading its header; GPSRinexObsFile
// reads a RINEX observation header into a RinexObsHeader. The object holds
// no open file between calls.
//
// Header reading: the first line must be at least 21 characters long, with
// "O" or "o" in column 21 unless column 41 is "G" or blank (a navigation
// file, "NAV" in columns 21-40, is named as such). From there on every line
// is kept as it stands and handled by its label (columns 61-80, counted in
// characters where non-ASCII text stands before them); labels the reader
// does not know are carried along. A line shorter than 60 characters, a
// blank label or END OF HEADER ends the header. A "# / TYPES OF OBSERV" line
// with blank count columns continues the list its previous line began; the
// capability is derived after each types line.
#ifndef SPLICER_RINEX_RINEX_OBS_FILE_H
#define SPLICER_RINEX_RINEX_OBS_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "io/codec/open_stream.h"
#include "io/text_stand_in.h"
#include "join/notice.h"
#include "rinex/rinex_obs_header.h"

class TextReader;

// Header status of a GPSObsFileReader.
enum {
  OBS_HEADER_ACCEPTED = 1,
  OBS_HEADER_NOT_ACCEPTED = 3  // not read yet, or not usable
};

// A RINEX version for messages: "2.11", "3.04".
std::string FormatVersion(double version);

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
  double GetInterval() const { return m_fInterval; }  // seconds; 0: not stated

 protected:
  std::string m_strName;
  GPSTime m_firstObs;
  GPSTime m_lastObs;
  double m_fApproxX = 0.0;
  double m_fApproxY = 0.0;
  double m_fApproxZ = 0.0;
  double m_fInterval = 0.0;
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

  // Reads the header into a new record, owned by the caller, and walks the
  // data records (WalkEpochRecords) for the first observation epoch, the last
  // complete one, and where the data to copy end. The data's times win over
  // TIME OF FIRST/LAST OBS; a header whose TIME OF LAST OBS is not the data's
  // last epoch, and an incomplete last epoch (left out of the data to copy),
  // each add a notice. Where no record can be made out, the epoch lines are
  // looked for as loosely as ScanEpochTimes does, and the data are taken up
  // to the end of the file.
  // The header is accepted when its observation types give a capability and
  // both observation times are known (a missing or 0,0,0 APPROX POSITION XYZ
  // does not matter: the line is copied as it stands): then status OBS_HEADER_ACCEPTED, valid, the summary filled, and
  // the record returned. Otherwise status OBS_HEADER_NOT_ACCEPTED, no record,
  // and GetRejectReason() says why.
  // reader: an optional reader to use (its buffer is reused; it is closed on
  // return); without one the call uses its own.
  // standIns: where given, a compressed or compact file whose header was
  // read is decoded once into a stand-in (GetStandIn()), whose plain text
  // the rest of the reading (and of the join) uses; a file that gets none
  // is read as it is.
  std::unique_ptr<RinexObsHeader> ReadObsHeader(TextReader* reader = nullptr, TextStandIns* standIns = nullptr);
  bool CheckHeader() override;
  int ResetInterval() override;

  // A quick look for sorting many files: the header and the first
  // observation epoch only, nothing after its record read (a compressed or
  // compact file decoded no further). True with GetFirstObs() set from the
  // data's first observation epoch (the header's TIME OF FIRST OBS where no
  // record can be made out) and *header filled; false with
  // GetRejectReason() saying why ("not a RINEX observation file", "holds no
  // observation epoch", ...). The last epoch is not looked for: GetLastObs()
  // means nothing after this call.
  bool ReadHeaderAndFirstEpoch(RinexObsHeader* header);
  // After ReadHeaderAndFirstEpoch failed: true when the file is no
  // observation file at all (a navigation file, another RINEX type).
  bool IsNavigationOrOther() const { return m_bNotObservation; }

  // Why the last ReadObsHeader did not accept the header, for the user:
  // "cannot be opened", "is a folder", "is not a regular file" (a device, a
  // FIFO), "cannot be read", "not a RINEX observation file",
  // "a navigation file, not an observation file", "unknown label \"...\""
  // (a header without END OF HEADER), "no usable observation types",
  // "holds no observation epoch" (nothing but blank lines after the header:
  // HoldsNoEpoch()), "no time of first observation",
  // "no time of last observation". Empty after an accepted header.
  const std::string& GetRejectReason() const { return m_strReason; }
  // True when the last ReadObsHeader found a header followed by no epoch
  // record at all (blank lines at most); its header is then not accepted,
  // whatever times it states.
  bool HoldsNoEpoch() const { return m_bNoEpoch; }
  // "the compressed data stop at byte N" when the last ReadObsHeader found
  // the file's compressed or compact data cut off (read up to there like a
  // plain file cut at that point); "" otherwise. A refusal's reason ends
  // with it in brackets, an accepted file's first notice tells it with the
  // last epoch kept.
  const std::string& GetStop() const { return m_strStop; }
  // The form the last ReadObsHeader found the file in (compression and
  // compact RINEX; none for a plain file).
  const codec::StreamForm& GetForm() const { return m_form; }
  // The stand-in the last ReadObsHeader made of the file's text (see
  // standIns there); null when none was made.
  const std::shared_ptr<TextStandIn>& GetStandIn() const { return m_standIn; }
  // What the user should know of an accepted file (compressed or compact
  // data that stop early, "NAME: the compressed data stop at byte N; the
  // epochs after T are left out", first, and an incomplete last epoch left
  // out: left-out notices; a TIME OF LAST OBS the data do not bear out),
  // each naming the file.
  const Notices& GetNotices() const { return m_notices; }

  // Epoch-line test of the loose scan for a line without a "G": the integer
  // in columns 31-32 is positive and so is each of that many two-digit
  // satellite numbers at columns 34-35, 37-38, 40-41, ...
  static bool IsEpochLine(const char* text, size_t length);

  // The label of a header line (20 columns) and the column line to read its
  // fields from: the line itself, or, where non-ASCII text puts a known
  // label in columns 61-80 only when counted in characters, the line with
  // each such character as one "?".
  static std::string LabelOf(const std::string& line, std::string& columns);

 private:
  // How the header parse ended.
  enum ParseEnd {
    PARSE_NOT_OBSERVATION,  // no first line, or not an observation file
    PARSE_NAVIGATION,       // a navigation file
    PARSE_HEADER_END,       // END OF HEADER, a blank label, a short line or the end of the file
    PARSE_NO_USABLE_TYPES,  // a complete types list without L1, L2, C1, C2, P1, P2
    PARSE_TOO_LONG          // no END OF HEADER within kMostHeaderBytes
  };

  ParseEnd ParseObsHeader(TextReader& reader, RinexObsHeader& header);
  // Applies a "# / TYPES OF OBSERV " line (its column line); false when the
  // list is complete and holds none of the six usable types, or when its
  // count is no number of its six columns (m_strFieldProblem then says so).
  bool ParseTypesLine(const std::string& columns, RinexObsHeader& header, unsigned& codesSeen);
  // Finds the data's first and last epochs and the end of the data to copy.
  void ScanData(TextReader& reader, RinexObsHeader& header);

  std::string m_strReason;
  std::string m_strUnknownLabel;
  std::string m_strFieldProblem;  // a count field that holds no number of its width
  Notices m_notices;
  std::string m_strStop;
  codec::StreamForm m_form;
  std::shared_ptr<TextStandIn> m_standIn;
  bool m_bNoEpoch = false;
  bool m_bNotObservation = false;
};

#endif  // SPLICER_RINEX_RINEX_OBS_FILE_H
