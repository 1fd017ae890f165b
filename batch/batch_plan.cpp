/*
 * Turns a list of paths into planned joins. FindBatchFiles expands folders and drops repeats,
 * SurveyInputs reads kind, station and first epoch of each file on several threads, and
 * GroupInputs sorts the usable ones into groups and names their outputs through BatchOutputName.
 * Trouble with one file travels as text in its problem field, and trouble with one group in its
 * conflict field, so the rest of the batch goes on. GroupCommandLine then writes a group as a
 * shell command. Apart from the survey's threads, which share one counter, the functions keep no
 * state between calls.
 */
#include "batch/batch_plan.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "bfile/bfile_reader.h"
#include "bfile/efile.h"
#include "io/file_env.h"
#include "io/path.h"
#include "join/detect.h"
#include "rinex/rinex_names.h"
#include "rinex/rinex_obs_file.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  // The cast matters: toupper is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Text of blanks alone gives an empty string, which SetStation relies on to notice a missing
// station.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

bool IsLowerLetter(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

// The file name of path without its compression suffix.
std::string BareName(const std::string& path) {
  const std::string name = FileNameOf(path);
  return name.substr(0, name.size() - CompressionSuffix(name).size());
}

// Keeps the station as written, for naming, beside the key that groups. " site " and "SITE" share
// the key "SITE". An empty key sets problem, which keeps the input out of every group.
void SetStation(BatchInput& input, const std::string& station) {
  input.station = station;
  input.stationKey = Upper(Trimmed(station));
  if (input.stationKey.empty()) input.problem = "no station in its name or header";
}

void SurveyRinex(BatchInput& input) {
  GPSRinexObsFile file(input.path);
  RinexObsHeader header;
  if (!file.ReadHeaderAndFirstEpoch(&header)) {
    // A navigation file (or another RINEX file that holds no observations)
    // is a companion, no input.
    if (file.IsNavigationOrOther()) input.kind = FileKind::kAuto;
    else input.problem = file.GetRejectReason();
    return;
  }
  input.first = file.GetFirstObs();
  input.compact = file.GetForm().crxVersion != 0;
  // The name decides before the header does: the marker name is used only when the path follows
  // neither naming convention.
  RinexLongName longName;
  if (ParseLongName(input.path, longName)) {
    SetStation(input, longName.station);
  } else if (IsShortName(input.path)) {
    SetStation(input, FileNameOf(input.path).substr(0, 4));
  } else {
    SetStation(input, header.m_strMarkerName);
  }
}

void SurveyBFile(BatchInput& input) {
  GPSBFil5 file(input.path);
  if (!file.OpenForRead()) {
    input.problem = file.GetProblem().empty() ? "cannot be read" : file.GetProblem();
    return;
  }
  input.first = file.StartTime();
  const GPSString site = file.Epoch().header.Site().GetName();
  static_cast<void>(file.Close());
  std::string station = site.IsNull() ? std::string() : std::string(site.GetText());
  // Keeps what stands before the first NUL; without one, find returns npos and substr keeps the
  // whole text.
  station = station.substr(0, station.find('\0'));
  SetStation(input, station);
}

// Day of the year (1 to 366) of time.
int DayOfYear(const GPSTime& time) {
  int year, month, day, hour, minute;
  double second;
  time.GetCalendar(year, month, day, hour, minute, second);
  // Both day numbers come from the same count, so their difference is the days since 1 January,
  // and adding 1 makes that day 1. For 2 April 2005 it is 91 + 1 = 92.
  return time.GetDay() - GPSTime(year, 1, 1, 0, 0, 0.0).GetDay() + 1;
}

const char* SpanField(BatchPeriod period) {
  switch (period) {
    case BatchPeriod::kHour:
      return "01H";
    case BatchPeriod::kWeek:
      return "07D";
    case BatchPeriod::kDay:
      break;
  }
  return "01D";
}

// ssssDDDp.YYt: station (four characters), the start's day, p, year.
std::string ShortName(const std::string& station, const GPSTime& start, BatchPeriod period, char type) {
  int year, month, day, hour, minute;
  double second;
  start.GetCalendar(year, month, day, hour, minute, second);
  const bool lower = IsLowerLetter(type);
  char session = '0';
  // Hours 0 to 23 become a to x, in the case of the type letter: hour 1 gives 'b' with type 'o'
  // and 'B' with type 'D'. Days and weeks keep '0'.
  if (period == BatchPeriod::kHour) session = static_cast<char>((lower ? 'a' : 'A') + hour);
  char text[32];
  // A day starting on 2 April 2005 with type 'o' gives "0920.05o". The remainders hold the day to
  // three digits and the year to two.
  std::snprintf(text, sizeof text, "%03d%c.%02d%c", DayOfYear(start) % 1000, session, year % 100, type);
  return station + text;
}

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// An entry of a folder listing: its path as the batch writes it.
std::string Joined(const std::string& folder, const std::string& name) {
  return EndsWithSeparator(folder) ? folder + name : folder + "/" + name;
}

void SearchFolder(const std::string& folder, const std::string& skipDir, std::vector<std::string>* files) {
  std::error_code ec;
  std::vector<std::string> names;
  // The iteration order of a directory is unspecified, so the names are gathered first and sorted
  // below. The error_code forms do not throw; an error ends the loop with the names read so far.
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(Utf8Path(it->path().filename()));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = Joined(folder, name);
    std::error_code kind;
    // symlink_status looks at the link itself, so a link to a folder can be told from a real
    // folder and passed over. A link to a file goes on to the else branch and is listed under its
    // own path.
    const fs::file_status status = fs::symlink_status(FsPath(path), kind);
    if (fs::is_symlink(status) && fs::is_directory(FsPath(path), kind)) continue;
    if (fs::is_directory(status)) {
      // Tested at every level, because the skipped folder may lie anywhere below the starting one.
      if (!skipDir.empty() && IsSameInput(path, skipDir)) continue;
      SearchFolder(path, skipDir, files);
    } else {
      files->push_back(path);
    }
  }
}

}  // namespace

// *period is written only on success, so a caller's default survives a refused text.
bool ParseBatchPeriod(const std::string& text, BatchPeriod* period) {
  const std::string upper = Upper(text);
  if (upper == "1H") *period = BatchPeriod::kHour;
  else if (upper == "1D") *period = BatchPeriod::kDay;
  else if (upper == "7D") *period = BatchPeriod::kWeek;
  else return false;
  return true;
}

GPSTime PeriodStart(const GPSTime& time, BatchPeriod period) {
  // The work is done within the week, which begins on Sunday at 00:00, so hours and days line up
  // with its start. Monday 02:00 is second 93600: the day unit gives floor(93600 / 86400) * 86400
  // = 86400, the hour unit gives 93600 and the week unit 0.
  const int week = time.GetWeek();
  const double secondsOfWeek = time.GetSecondsOfWeek();
  double unit = GPS_SECONDS_PER_WEEK;
  if (period == BatchPeriod::kDay) unit = GPS_SECONDS_PER_DAY;
  if (period == BatchPeriod::kHour) unit = 3600.0;
  // An epoch a hair before a whole unit (a receiver clock's offset) still
  // belongs to the unit it is written in.
  return GPSTime(std::floor((secondsOfWeek + GPS_TIME_TOLERANCE) / unit) * unit, week);
}

std::string PeriodText(const GPSTime& start, BatchPeriod period) {
  int year, month, day, hour, minute;
  double second;
  start.GetCalendar(year, month, day, hour, minute, second);
  char text[48];
  // The minutes are a fixed 00 because PeriodStart puts an hour period on the full hour.
  if (period == BatchPeriod::kHour)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:00/PT1H", year, month, day, hour);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d/P%dD", year, month, day, period == BatchPeriod::kWeek ? 7 : 1);
  return text;
}

BatchInput SurveyInput(const std::string& path, FileKind only) {
  BatchInput input;
  input.path = path;
  input.kind = DetectKind(path);
  // A file of an unwanted kind becomes kAuto here, before the surveys, so neither of them opens
  // it.
  if (only != FileKind::kAuto && input.kind != only) input.kind = FileKind::kAuto;
  if (input.kind == FileKind::kRinex) SurveyRinex(input);
  if (input.kind == FileKind::kBFile) SurveyBFile(input);
  return input;
}

std::vector<BatchInput> SurveyInputs(const std::vector<std::string>& paths, FileKind only, int jobs) {
  // Sized in advance so that the threads write to separate elements and the vector never
  // reallocates under them. This also keeps the results in the order of paths, whichever thread
  // finishes first.
  std::vector<BatchInput> inputs(paths.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // fetch_add hands each index to exactly one thread; a thread stops when it draws an index past
    // the end.
    for (size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) inputs[i] = SurveyInput(paths[i], only);
  };
  std::vector<std::thread> workers;
  const size_t threads = std::min(paths.size(), static_cast<size_t>(std::max(jobs, 1)));
  // Counting starts at 1 because the calling thread is a worker too: 10 paths with 4 jobs start 3
  // threads, and a single path starts none.
  for (size_t t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  work();
  // The threads use next, inputs and the arguments by reference, so they must all end before this
  // function returns.
  for (std::thread& worker : workers) worker.join();
  return inputs;
}

std::vector<std::string> FindBatchFiles(const std::vector<std::string>& paths, const std::string& skipDir,
                                        std::vector<std::string>* problems) {
  std::vector<std::string> found;
  for (const std::string& path : paths) {
    std::error_code ec;
    // status follows links, unlike the search below a folder, so a link to a folder that is named
    // directly in paths is searched.
    const fs::file_status status = fs::status(FsPath(path), ec);
    if (fs::is_directory(status)) {
      if (!skipDir.empty() && IsSameInput(path, skipDir)) continue;
      SearchFolder(path, skipDir, &found);
    } else if (fs::exists(status)) {
      found.push_back(path);
    } else {
      problems->push_back(path + ": not found");
    }
  }
  std::vector<std::string> files;
  InputSet seen;
  // Repeats are dropped across all paths together, and the first spelling found is the one kept.
  for (const std::string& file : found)
    if (seen.Add(file)) files.push_back(file);
  return files;
}

std::string BatchOutputName(const BatchInput& earliest, const GPSTime& start, BatchPeriod period) {
  if (earliest.kind == FileKind::kBFile) return FileNameOf(earliest.path);
  RinexLongName name;
  // Only the start and span fields are replaced; the other parsed fields pass unchanged into
  // FormatLongName.
  if (ParseLongName(earliest.path, name)) {
    int year, month, day, hour, minute;
    double second;
    start.GetCalendar(year, month, day, hour, minute, second);
    name.year = year;
    name.dayOfYear = DayOfYear(start);
    name.hour = hour;
    name.minute = 0;
    name.period = SpanField(period);
    return FormatLongName(name);
  }
  const std::string compression = CompressionSuffix(FileNameOf(earliest.path));
  if (IsShortName(earliest.path)) {
    // The compression suffix has to come off first, so that the last character is the type letter:
    // "site0920.05o.gz" gives 'o'. The suffix is put back at the end.
    const std::string bare = BareName(earliest.path);
    return ShortName(bare.substr(0, 4), start, period, bare.back()) + compression;
  }
  // Here the name gives no station code, so one is made from the station text: "AB-12" becomes
  // "ab_1", and "AB" is padded to "ab__".
  std::string station = Lower(Trimmed(earliest.station)).substr(0, 4);
  for (char& c : station)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  station.append(4 - station.size(), '_');
  return ShortName(station, start, period, earliest.compact ? 'd' : 'o') + compression;
}

std::vector<BatchGroup> GroupInputs(const std::vector<BatchInput>& inputs, BatchPeriod period,
                                    const std::string& outputDir) {
  std::vector<bool> excluded(inputs.size(), false);
  // Each pass groups and names everything from scratch, since leaving out an input can change a
  // group's earliest file and thus its output name. A pass repeats only after excluding at least
  // one more input, so the loop ends.
  for (;;) {
    using Key = std::tuple<std::string, int, long long, int>;  // station, day, second of day, kind
    std::map<Key, std::vector<size_t>> byKey;
    for (size_t i = 0; i < inputs.size(); ++i) {
      const BatchInput& input = inputs[i];
      if (excluded[i] || input.kind == FileKind::kAuto || !input.problem.empty()) continue;
      const GPSTime start = PeriodStart(input.first, period);
      // The map's order becomes the order of the groups: station first, then period. Rounding to
      // whole seconds gives an integer that compares exactly, and the kind keeps RINEX files and
      // B-files of one station apart.
      byKey[Key(input.stationKey, start.GetDay(), std::llround(start.GetSecondsOfDay()), static_cast<int>(input.kind))]
          .push_back(i);
    }
    std::vector<BatchGroup> groups;
    for (auto& entry : byKey) {
      std::vector<size_t>& members = entry.second;
      std::sort(members.begin(), members.end(), [&](size_t a, size_t b) {
        if (inputs[a].first < inputs[b].first) return true;
        if (inputs[b].first < inputs[a].first) return false;
        // Equal first epochs fall back to the path, so the earliest input, and the output name
        // taken from it, do not depend on the order of the arguments.
        return inputs[a].path < inputs[b].path;
      });
      const BatchInput& earliest = inputs[members.front()];
      BatchGroup group;
      group.kind = earliest.kind;
      group.station = Trimmed(earliest.station);
      group.start = PeriodStart(earliest.first, period);
      group.period = period;
      for (size_t index : members) group.inputs.push_back(inputs[index].path);
      group.output = Joined(outputDir, BatchOutputName(earliest, group.start, period));
      groups.push_back(std::move(group));
    }
    // An input that a group would write (an earlier run's output given
    // again) is no input: leave it out and name the outputs again.
    std::unordered_map<std::string, std::vector<std::string>> planned;
    for (const BatchGroup& group : groups) {
      // Outputs are filed under their lower-case file names, so each input is compared only with
      // the outputs that share its name.
      planned[Lower(FileNameOf(group.output))].push_back(group.output);
      if (group.kind == FileKind::kBFile) {
        const std::string efile = OutputEFilePath(group.output);
        planned[Lower(FileNameOf(efile))].push_back(efile);
      }
    }
    bool changed = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (excluded[i]) continue;
      const auto hit = planned.find(Lower(FileNameOf(inputs[i].path)));
      if (hit == planned.end()) continue;
      for (const std::string& output : hit->second) {
        if (IsSamePath(inputs[i].path, output) || IsSameInput(inputs[i].path, output)) {
          excluded[i] = true;
          changed = true;
        }
      }
    }
    if (changed) continue;
    std::unordered_map<std::string, const BatchGroup*> named;
    for (BatchGroup& group : groups) {
      // emplace keeps the first group of a name, so only later ones get a conflict. Stations
      // "ABCD1" and "ABCD2", both taken from marker names, can meet at "abcd0920.05o". The stored
      // pointers stay valid because groups no longer grows.
      const auto first = named.emplace(Lower(FileNameOf(group.output)), &group);
      if (!first.second)
        group.conflict = "its output " + FileNameOf(group.output) + " is also that of " +
                         first.first->second->station + " " + PeriodText(first.first->second->start, period) +
                         ": join these files alone";
    }
    return groups;
  }
}

std::string ShellQuote(const std::string& text) {
  static const std::string kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  // Empty text must be quoted as '' or the shell would drop the argument.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string::npos) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string GroupCommandLine(const std::string& program, const std::vector<std::string>& options,
                             const BatchGroup& group) {
  std::string line = ShellQuote(program);
  for (const std::string& option : options) line += " " + ShellQuote(option);
  line += " -o " + ShellQuote(group.output);
  // Quoting does not help with a leading '-', since the shell removes the quotes before the
  // program sees the word. The "--" marks the end of the options instead.
  bool dashed = false;
  for (const std::string& input : group.inputs) dashed = dashed || (!input.empty() && input[0] == '-');
  if (dashed) line += " --";
  for (const std::string& input : group.inputs) line += " " + ShellQuote(input);
  return line;
}
