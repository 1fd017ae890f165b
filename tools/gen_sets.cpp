/*
 * Writes runs of observation files that follow one another in time, as RINEX or as B-files, and
 * collects their paths for a later join. The RINEX loop carries one RinexGenOptions along: each
 * round moves its start past the previous file, derives the file names from that start and then
 * hands it to the writers. The B-file function translates its options and leaves the rest to
 * bfile_gen. WriteSampleSets makes the two subfolders and runs both with small fixed sizes.
 */
#include "tools/gen_sets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "io/file_env.h"
#include "gps/gps_time.h"
#include "rinex/rinex_names.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

// "<site><day of year><hour letter>.<yy>o" for a file starting at t; a file
// that does not start on the hour gets its minute after the letter.
std::string RinexName(const std::string& site, const GPSTime& t) {
  int y, m, d, h, mi;
  double s;
  t.GetCalendar(y, m, d, h, mi, s);
  const GPSTime newYear(y, 1, 1, 0, 0, 0.0);
  // Whole days since 1 January, plus one: 6 May 2024 lies 126 days on, giving 127. The hour letter
  // runs from 'a' for hour 0 to 'x' for hour 23; seconds do not enter the name.
  const int doy = 1 + static_cast<int>((t - newYear).GetTotalSeconds() / 86400.0);
  std::string lower = site;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char name[64];
  if (mi == 0) {
    std::snprintf(name, sizeof name, "%.4s%03d%c.%02do", lower.c_str(), doy, 'a' + h, y % 100);
  } else {
    std::snprintf(name, sizeof name, "%.4s%03d%c%02d.%02do", lower.c_str(), doy, 'a' + h, mi, y % 100);
  }
  return name;
}

// The RINEX 3 long names of an observation file of options starting at t
// and of its mixed navigation file.
void LongNames(const RinexSetOptions& options, const GPSTime& t, std::string& obs, std::string& nav) {
  int y, m, d, h, mi;
  double s;
  t.GetCalendar(y, m, d, h, mi, s);
  const GPSTime newYear(y, 1, 1, 0, 0, 0.0);
  const int doy = 1 + static_cast<int>((t - newYear).GetTotalSeconds() / 86400.0);
  std::string station = options.site.substr(0, 4);
  station.resize(4, 'X');
  for (char& c : station) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The span includes the interval after the last epoch: 40 epochs at 30 s count as 20 minutes,
  // not 19.5.
  const long long minutes = std::llround(options.epochsPerFile * options.interval / 60.0);
  const int rate = static_cast<int>(std::lround(options.interval));
  char start[80];
  std::snprintf(start, sizeof start, "%s00ZZZ_R_%04d%03d%02d%02d_%s_", station.c_str(), y, doy, h, mi,
                PeriodField(minutes).c_str());
  char frequency[16];
  // Below 100 s the field is in seconds (30 gives "30S"), above that in whole minutes (120 gives
  // "02M"), held to 99 so that it stays three characters wide.
  if (rate < 100)
    std::snprintf(frequency, sizeof frequency, "%02dS", rate);
  else
    std::snprintf(frequency, sizeof frequency, "%02dM", std::min(99, rate / 60));
  obs = std::string(start) + frequency + "_MO.rnx";
  nav = std::string(start) + "MN.rnx";
}

}  // namespace

bool WriteRinexSet(const std::string& folder, const RinexSetOptions& options,
                   std::vector<std::string>* written, std::string* error) {
  RinexGenOptions file;
  file.epochs = options.epochsPerFile;
  file.interval = options.interval;
  file.satellites = options.satellites;
  file.types = options.types;
  file.timeOfLastObs = !options.noTimeOfLastObs;
  file.marker = options.site;
  file.version = options.version;
  file.systems = options.systems;
  file.satellitesPerSystem = options.satellitesPerSystem;
  file.signalsPerSystem = options.signalsPerSystem;
  if (options.version >= 3.0) file.year = 2024, file.month = 5, file.day = 6;
  for (int i = 0; i < options.files; ++i) {
    // The start is computed from the previous file's state, so file must not be reset between
    // rounds. With 40 epochs at 30 s it moves on by 20 minutes.
    if (i > 0) file = FollowingFile(file, options.interval);
    file.seed = static_cast<unsigned>(i + 1);
    std::string obs = folder + "/" + RinexName(options.site, EpochTime(file, 0));
    std::string nav = obs.substr(0, obs.size() - 1) + "n";
    if (options.version >= 3.0) {
      LongNames(options, EpochTime(file, 0), obs, nav);
      obs = folder + "/" + obs;
      nav = folder + "/" + nav;
    }
    // A failure ends the set at once; the observation files finished before it stay on disk and in
    // *written.
    if (!WriteRinexObs(obs, file) || !WriteRinexNav(nav, file)) {
      *error = "cannot write " + obs;
      return false;
    }
    written->push_back(obs);
  }
  return true;
}

bool WriteBFileSet(const std::string& folder, const BFileSetOptions& options,
                   std::vector<std::string>* written, std::string* error) {
  bfile_gen::SetOptions set;
  set.folder = folder;
  set.site = options.site;
  set.files = options.files;
  set.epochsPerFile = options.epochsPerFile;
  set.interval = options.interval;
  set.header.capability = 3;  // L1CPL2P: three records per satellite
  set.header.measPerSat = 3;
  // Equal bounds keep the satellite count the same at every epoch.
  set.minSats = options.satellites;
  set.maxSats = options.satellites;
  std::vector<bfile_gen::GenFile> files;
  // Paths are handed over after the whole set succeeded, so a failure leaves *written as it was.
  if (!bfile_gen::WriteSet(set, &files, error)) return false;
  for (const auto& f : files) written->push_back(f.bPath);
  return true;
}

bool WriteSampleSets(const std::string& folder, std::vector<std::string>* written, std::string* error) {
  // With an error code the calls report a failed creation without throwing; the writers then meet
  // the missing folder.
  std::error_code ec;
  std::filesystem::create_directories(FsPath(folder + "/rinex"), ec);
  std::filesystem::create_directories(FsPath(folder + "/bfile"), ec);
  RinexSetOptions rinex;
  rinex.files = 3;
  rinex.epochsPerFile = 40;
  rinex.interval = 30.0;
  rinex.satellites = 8;
  BFileSetOptions bfile;
  bfile.files = 3;
  bfile.epochsPerFile = 40;
  bfile.interval = 30.0;
  bfile.satellites = 8;
  // RINEX paths come first in *written; if that set fails, no B-file is made.
  return WriteRinexSet(folder + "/rinex", rinex, written, error) &&
         WriteBFileSet(folder + "/bfile", bfile, written, error);
}
