// Batch joins: the observation files of many stations, each station's files
// of one period (an hour, a day, a week) joined into one file per station
// and period. These functions find the inputs, tell each one's station and
// first epoch, group them, name the outputs, and write the single-join
// command line of each group; batch_run.h runs the groups.
//
// Station: from a RINEX 3/4 long name the 9-character ID, from a short name
// the 4-character ID (letter case ignored when grouping); from a B-file the
// site its first epoch names; from the MARKER NAME of a RINEX file whose name
// follows neither convention. Period: the one that holds the input's first
// epoch, in the time the file states its epochs in (GPS time for GPS and
// mixed files, as their names are): hours and days from 00:00, weeks as
// GPS weeks (from Sunday 00:00).
#ifndef SPLICER_BATCH_BATCH_PLAN_H
#define SPLICER_BATCH_BATCH_PLAN_H

#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "join/request.h"

enum class BatchPeriod { kHour, kDay, kWeek };

// "1H", "1D" or "7D" (letter case free); false for anything else.
bool ParseBatchPeriod(const std::string& text, BatchPeriod* period);
// The start of the period of kind that holds time.
GPSTime PeriodStart(const GPSTime& time, BatchPeriod period);
// A period for people and reports, as an ISO 8601 interval of start and
// length: "2005-04-02/P1D", "2005-04-02T01:00/PT1H", "2005-04-03/P7D".
std::string PeriodText(const GPSTime& start, BatchPeriod period);

// One file as the batch sees it.
struct BatchInput {
  std::string path;
  // kRinex or kBFile: an observation input; kAuto: any other file (a
  // navigation file, an E-file, ...), which a join finds beside its
  // observation file when it needs it and which is no input of its own.
  FileKind kind = FileKind::kAuto;
  // An observation input whose station or first epoch cannot be told: why
  // ("holds no observation epoch", ...). Such an input is in no group.
  std::string problem;
  std::string station;     // as written in the name or header
  std::string stationKey;  // what groups: upper case, blanks at the ends taken off
  GPSTime first;           // first epoch, in the file's own time
  bool compact = false;    // RINEX: compact RINEX, found from the content
};

// Reads what grouping needs of the file at path: its kind from its content
// (kAuto for other files and for any file of another kind than only, when
// only is not kAuto), then its station and its first epoch from its name
// and the start of its data (RINEX: the header and the first epoch record;
// B-files: the header, the first epoch and the E-file's week).
BatchInput SurveyInput(const std::string& path, FileKind only = FileKind::kAuto);
// SurveyInput of every path, jobs at a time (at least 1), in the order given.
std::vector<BatchInput> SurveyInputs(const std::vector<std::string>& paths, FileKind only, int jobs);

// The files under paths: a file as given, a folder searched through all its
// subfolders (entries in name order; symbolic links to folders are not
// followed, so that a link to a folder above cannot loop), skipping the
// folder skipDir (however its path is written; "" skips none) and what lies
// below it. The same file
// reached twice (IsSameInput) is listed once. A path that is neither a file
// nor a folder adds "PATH: not found" (or the reason) to *problems.
std::vector<std::string> FindBatchFiles(const std::vector<std::string>& paths, const std::string& skipDir,
                                        std::vector<std::string>* problems);

// One join of the batch: the inputs of one station in one period.
struct BatchGroup {
  FileKind kind = FileKind::kRinex;
  std::string station;  // as the earliest input writes it
  GPSTime start;        // the period's start
  BatchPeriod period = BatchPeriod::kDay;
  std::vector<std::string> inputs;  // by first epoch, then by path
  std::string output;               // the joined file, in the output folder
  // Set when an earlier group has the same output (two stations whose
  // names give one file name): this group is not joined, and this says why.
  std::string conflict;
};

// The output file name (no folder) of a group whose earliest input is
// earliest, for the period of kind period starting at start:
// - a RINEX long name: the same station, source, sampling, content,
//   extension and compression, the period's start and span (01H, 01D, 07D):
//   "NYA100NOR_S_20241270000_01D_30S_MO.crx.gz";
// - a RINEX short name: ssssDDDp.YYt and the compression suffix, where ssss
//   are the name's first four characters, DDD the day of year of the start,
//   p "0" for days and weeks or the hour letter a to x for hours, YY the
//   year's last two digits and t the input's type letter ("site0920.05o",
//   "KOSG001A.95D.Z"; the letters take the case of the type letter);
// - another RINEX name: a short name from the first four characters of the
//   station (letters and digits, others "_"), in lower case, type "d" for a
//   compact input, else "o", and the name's compression suffix;
// - a B-file: the earliest input's name.
std::string BatchOutputName(const BatchInput& earliest, const GPSTime& start, BatchPeriod period);

// Groups the observation inputs (those with a kind and no problem) by kind,
// station key and period, names each group's output in outputDir, and
// orders the groups by station key, then period. An input that is one of
// the planned outputs (or their navigation files or E-files, IsSamePath) is
// left out of every group, and the names are worked out again without it.
// A group whose output is that of an earlier group (letter case aside) gets
// its conflict set.
std::vector<BatchGroup> GroupInputs(const std::vector<BatchInput>& inputs, BatchPeriod period,
                                    const std::string& outputDir);

// text quoted for a POSIX shell: as it stands when it holds only characters
// no shell treats specially, else in single quotes ("'" written '\'').
std::string ShellQuote(const std::string& text);

// The single join of group as one command line for a POSIX shell: program,
// then options (each word quoted), then -o OUTPUT and the inputs.
std::string GroupCommandLine(const std::string& program, const std::vector<std::string>& options,
                             const BatchGroup& group);

#endif  // SPLICER_BATCH_BATCH_PLAN_H
