/*
 * Opens a version 5 B-file, works out the GPS times of its first and last epochs, and steps
 * through its epochs one at a time. Opening goes through Opened, which checks the version, reads
 * the header and then finds the start time or both times, closing the file if a step fails. The
 * walk rests on m_nPosition, m_nEpochOffset and m_stop, which SeekFirstEpoch resets and Advance
 * updates after each read. B-file epochs hold only seconds of the week, so the week number is
 * taken from the companion E-file.
 */
#include "bfile/bfile_reader.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "bfile/efile.h"
#include "gps/gps_error.h"
#include "io/path.h"

namespace {

// Indexed by the enum below, so the order of the entries must not change; entry 0 is the class
// title.
const char* const kBFileErrors[] = {
    "CLASS GPSBFil5:",
    "Cannot open file",
    "Could not fill header",
    "Could not read file",
    "Could not get start time",
    "Could not find epoch",
    "Could not find record",
    "Could not open efile",
    "No such print option",
    "Could not allocate memory",
    "Not a version 5 bfile",
    "Efile does not exist",
};
constexpr int kBFileErrorCount = sizeof(kBFileErrors) / sizeof(kBFileErrors[0]);

enum {
  kCannotOpen = 1,
  kCannotRead = 3,
  kNoStartTime = 4,
  kNoEpoch = 5,
  kNoRecord = 6,
  kCannotOpenEFile = 7,
  kNotVersion5 = 10,
  kNoEFile = 11
};

// Capability codes of the "L1" correction.
enum { kCapabilityL1 = 1, kCapabilityCodePhase = 4 };

// The end-of-file search: bytes of a candidate first satellite block.
enum { kMaxPrn = 32, kMaxByte14 = 5, kMinByte16 = 22, kMaxByte16 = 24 };



// Gives at most ten significant digits without trailing zeros, so 302400.0 becomes "302400".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

GPSBFil5::GPSBFil5(const std::string& path) : GPSFile(GPSString(path.c_str()), GPSString("rb")) {
  // Finding the times and the boundary epochs seeks to both ends: a large
  // buffer would read much of the file's end again at each seek. The copy
  // asks for the large one.
  SetStreamBuffer(kSmallBuffer);
}

void GPSBFil5::Error(int severity, int index) const {
  ReportFromTable(kBFileErrors, kBFileErrorCount, severity, index);
}

// Keeps only the first problem since the open, because the deepest step reports first and knows
// most. For a file too short for its tag, DetectVersion's text stays and Opened's later "no valid
// version tag" is not stored.
void GPSBFil5::Fail(int index, const std::string& problem) {
  Error(SEVERITY_DEBUG, index);
  if (m_strProblem.empty()) m_strProblem = problem;
}

std::string GPSBFil5::EFilePath() const { return InputEFilePath(GetName()); }

bool GPSBFil5::OpenAndFindTimes() { return Opened(true); }

bool GPSBFil5::OpenForRead() { return Opened(false); }

bool GPSBFil5::Opened(bool findBoth) {
  m_strProblem.clear();
  if (!Open()) {
    const std::string kind = NotARegularFile(GetName());
    Fail(kCannotOpen, kind.empty() ? "cannot be opened: " + GetOpenProblem() : kind);
    return false;
  }
  // Taken once per open; the search from the end and the test for a clean end both measure against
  // this value.
  m_nSize = GetSize();
  const int version = DetectVersion();
  if (version != BFILE_VERSION) {
    Fail(kNotVersion5, version == 0 ? "is not a version 5 B-file (no valid version tag)"
                                    : "is a version " + std::to_string(version) + " B-file, not version 5");
    static_cast<void>(Close());
    return false;
  }
  const bool ok = ReadFileHeader() && (findBoth ? FindTimes() : FindStartTime());
  if (!ok) static_cast<void>(Close());
  return ok;
}

int GPSBFil5::DetectVersion() {
  unsigned char bytes[BFILE_VERSION_OFFSET + 1];
  if (!Rewind() || !Read(bytes, sizeof bytes, 1)) {
    Fail(kCannotRead, "is shorter than a B-file header");
    return 0;
  }
  static const char kTag[] = "version";
  bool tagged = true;
  for (int i = 0; i < BFILE_TAG_MATCH; ++i) {
    const int c = bytes[i];
    // Folds A to Z by hand, so the match does not depend on the locale.
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kTag[i]) tagged = false;
  }
  if (tagged) {
    // The byte is signed: 3 gives version 5, while 0xFF is -1, gives 1 and is refused.
    const int version = static_cast<signed char>(bytes[BFILE_VERSION_OFFSET]) + BFILE_VERSION_BIAS;
    return version >= 3 && version <= 5 ? version : 0;
  }
  // A size that is a multiple of both units, such as 266162 bytes (377 x 706 and 353 x 754),
  // decides nothing and gives 0.
  const int64_t size = GetSize();
  const bool v1 = size > 0 && size % BFILE_V1_SIZE_UNIT == 0;
  const bool v2 = size > 0 && size % BFILE_V2_SIZE_UNIT == 0;
  if (v1 && !v2) return 1;
  if (v2 && !v1) return 2;
  return 0;
}

bool GPSBFil5::ReadFileHeader() {
  if (!Rewind()) {
    Fail(kCannotRead, "cannot be read");
    return false;
  }
  std::string problem;
  if (!m_header.ReadHeader(*this, &problem)) {
    Fail(kCannotRead, problem);
    return false;
  }
  m_layout = GPSBLayout(m_header);
  // Look at this file's first epoch alone: a fresh buffer, so that a first
  // epoch without satellites (or none at all) finds 0.0 in the slot.
  m_epoch = GPSBEpoch();
  // A failed read is not an error here: the header is still valid, and FindStartTime reads the
  // first epoch again and reports it.
  if (SeekFirstEpoch()) static_cast<void>(ReadNextEpoch());
  // The layout is built from the header, so it must be rebuilt once the capability changes, before
  // any further epoch is read.
  if (m_header.capability.GetCapability() == kCapabilityL1 && m_epoch.sats[0].meas[0].value23 == 0.0) {
    m_header.capability.SetCapability(kCapabilityCodePhase);  // "L1" without pseudoranges
    m_layout = GPSBLayout(m_header);
  }
  return true;
}

bool GPSBFil5::FindStartTime() {
  if (!SeekFirstEpoch()) {
    Fail(kNoEpoch, "cannot be positioned at its first epoch");
    return false;
  }
  const std::string ePath = EFilePath();
  GPSEFile eFile(ePath);
  if (!eFile.Exists()) {
    Fail(kNoEFile, "E-file " + FileNameOf(ePath) + " does not exist");
    return false;
  }
  if (!eFile.Open()) {
    const std::string kind = NotARegularFile(ePath);
    Fail(kCannotOpenEFile,
         "E-file " + FileNameOf(ePath) + " " + (kind.empty() ? "cannot be opened: " + eFile.GetOpenProblem() : kind));
    return false;
  }
  GPSERecord record;
  // A failure here is held back until the first epoch has been read, so a missing epoch is
  // reported before a missing record.
  bool haveRecord = eFile.ReadRecord(record);
  if (!ReadNextEpoch()) {
    Fail(kNoEpoch, "has no complete first epoch");
    return false;
  }
  const double t = m_epoch.header.timeOfWeek;
  // More than half a week apart means the two times may lie in different weeks. With t = 604000
  // and a record at 100, the gap is 603900 s, so that record's week is not used.
  while (!haveRecord || std::fabs(t - record.refSeconds) > BFILE_WEEK_WINDOW) {
    if (!eFile.ReadRecord(record)) {
      Fail(kNoRecord, "E-file " + FileNameOf(ePath) + " has no record within 302400 s of the first epoch (" +
                          Number(t) + " s into the week)");
      return false;
    }
    haveRecord = true;
  }
  if (!m_start.SetWeekSeconds(t, record.week)) {
    Fail(kNoStartTime, "first epoch time (week " + std::to_string(record.week) + ", " + Number(t) +
                           " s) is out of range");
    return false;
  }
  // Reading the epoch moved the file on; callers of OpenForRead get it back at the first epoch.
  return SeekFirstEpoch();
}

bool GPSBFil5::FindTimes() {
  if (!FindStartTime()) {
    Error(SEVERITY_DEBUG, kNoStartTime);
    return false;
  }
  const int64_t block = BSatBlockSize(m_header.measPerSat);
  bool ok = true;
  int found = 0;
  // If the last epoch has k satellites, its blocks fill the final k * block bytes and the byte
  // before them holds k. Each k is tried on that assumption, the largest first.
  for (int k = BFILE_MAX_SATS; k >= 1 && found == 0; --k) {
    // p: where the last epoch's first satellite block would begin.
    const int64_t p = m_nSize - k * block;
    if (p - BEPOCH_HEADER_SIZE < BFILE_FIRST_EPOCH) continue;
    // The epoch header's satCount byte, then the block from p on: its
    // satellite number and bytes 14 and 16 of its first record.
    unsigned char b[1 + BSAT_HEAD_SIZE + BMEAS_OFFSET_16 + 1];
    // b[0] is the count byte, so offsets within the block are shifted by one below. A failed read
    // is remembered in ok, and smaller counts are still tried.
    if (!Seek(0, p - 1) || !Read(b, sizeof b, 1)) {
      ok = false;
      continue;
    }
    const int prn = b[1];
    const int byte14 = b[1 + BSAT_HEAD_SIZE + BMEAS_OFFSET_14];
    const int byte16 = b[1 + BSAT_HEAD_SIZE + BMEAS_OFFSET_16];
    const bool passes = prn >= 1 && prn <= kMaxPrn && byte14 <= kMaxByte14 && byte16 >= kMinByte16 &&
                        byte16 <= kMaxByte16 && static_cast<signed char>(b[0]) == k;
    if (passes) found = k;
  }
  // The byte test can match by chance, so the whole epoch must also decode. This read bypasses
  // Advance, leaving m_nPosition behind the stream: call SeekFirstEpoch before walking on.
  const bool fromEnd = found > 0 && Seek(0, m_nSize - BEpochSize(found, m_header.measPerSat)) &&
                       m_epoch.ReadEpoch(*this, m_layout) == EPOCH_COMPLETE;
  // The search from the end cannot find the last epoch of a file cut off
  // inside an epoch, or of one whose last epoch has no satellites: walk the
  // epochs from the first instead.
  if (!fromEnd) {
    if (!WalkToLastEpoch()) {
      const std::string at = " at byte " + std::to_string(m_nEpochOffset);
      switch (m_stop) {
        case EPOCH_STOP_IMPOSSIBLE:
          Fail(kNoEpoch, "the epoch" + at + " cannot be read (satellite count outside 0 to 12)");
          break;
        case EPOCH_STOP_READ_ERROR:
          Fail(kNoEpoch, "read error" + at);
          break;
        default:
          Fail(kNoEpoch, found == 0 ? "last epoch not found from the end of the file" : "last epoch cannot be read");
          break;
      }
      return false;
    }
    // A candidate that could not be read (past the end, when the blocks are
    // shorter than the bytes tested) no longer matters.
    ok = true;
  }
  const double t = m_epoch.header.timeOfWeek;
  // A start at 604000 s in week 2000 and an end at 3600 s puts the end in week 2001. Equal times,
  // as in a file with one epoch, stay in the same week.
  const int week = m_start.GetWeek() + (m_start.GetSecondsOfWeek() > t ? 1 : 0);
  if (!m_end.SetWeekSeconds(t, week)) {
    Fail(kNoEpoch, "last epoch time (week " + std::to_string(week) + ", " + Number(t) + " s) is out of range");
    return false;
  }
  // ok is false here only when a larger candidate could not be read before a smaller one was
  // accepted; the open then fails although m_end is set.
  if (!ok) Fail(kCannotRead, "cannot be read near its end");
  return ok;
}

bool GPSBFil5::WalkToLastEpoch() {
  if (!SeekFirstEpoch()) return false;
  bool any = false;
  while (ReadNextEpoch()) any = true;  // a failed read leaves the last epoch in the buffer
  // A walk stopped by an impossible epoch or a read error has not shown which epoch is last, so it
  // fails even with a complete one in the buffer.
  return any && (m_stop == EPOCH_STOP_END || m_stop == EPOCH_STOP_PARTIAL);
}

// Walks to find where the epoch begins and ends, then seeks back and reads that range undecoded.
bool GPSBFil5::ReadEpochBytes(bool last, std::vector<unsigned char>& bytes) {
  if (!SeekFirstEpoch() || !ReadNextEpoch()) return false;
  int64_t start = m_nEpochOffset;
  int64_t end = m_nPosition;
  if (last) {
    // The offsets are copied after each success because the read that ends the walk moves
    // m_nEpochOffset past the last complete epoch.
    while (ReadNextEpoch()) {
      start = m_nEpochOffset;
      end = m_nPosition;
    }
    if (m_stop != EPOCH_STOP_END && m_stop != EPOCH_STOP_PARTIAL) return false;
  }
  bytes.resize(static_cast<size_t>(end - start));
  return Seek(0, start) && Read(bytes.data(), bytes.size(), 1);
}

bool GPSBFil5::SeekFirstEpoch() {
  m_stop = EPOCH_STOP_NONE;
  if (!Seek(0, BFILE_FIRST_EPOCH)) return false;
  m_nPosition = BFILE_FIRST_EPOCH;
  m_nEpochOffset = BFILE_FIRST_EPOCH;
  return true;
}

bool GPSBFil5::ReadNextEpoch() {
  m_nEpochOffset = m_nPosition;
  const EpochRead read = m_epoch.ReadEpoch(*this, m_layout);
  // satCount belongs to this epoch only after a complete read; otherwise the buffer still holds an
  // earlier one, so 0 is passed.
  return Advance(read, read == EPOCH_COMPLETE ? BEpochSize(m_epoch.header.satCount, m_layout.measPerSat) : 0);
}

bool GPSBFil5::ReadNextStoredEpoch() {
  m_nEpochOffset = m_nPosition;
  const EpochRead read = m_stored.Read(*this, m_layout);
  // The size counts only when the read was complete; Advance ignores it otherwise.
  return Advance(read, m_stored.size);
}

// On failure m_nPosition stays put, which is what tells a clean end from a cut one: in a 1000-byte
// file, stopping at 1000 is the end, stopping at 900 leaves a partial epoch of 100 bytes. A stream
// error is tested first, since it too would look like a partial epoch.
bool GPSBFil5::Advance(EpochRead read, int64_t size) {
  if (read == EPOCH_COMPLETE) {
    m_nPosition += size;
    m_stop = EPOCH_STOP_NONE;
    return true;
  }
  if (read == EPOCH_IMPOSSIBLE)
    m_stop = EPOCH_STOP_IMPOSSIBLE;
  else if (m_pStream != nullptr && std::ferror(m_pStream))
    m_stop = EPOCH_STOP_READ_ERROR;
  else
    m_stop = m_nPosition >= m_nSize ? EPOCH_STOP_END : EPOCH_STOP_PARTIAL;
  return false;
}
