// splicer-bench: times splicer-cli against cat on a day of 1-second data and
// checks the speed and memory targets. Ratios of medians measured side by
// side, alternating, mean something on a machine whose speed drifts; single
// timings do not.
#include <CLI/CLI.hpp>

#include <sys/utsname.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "tools/gen_sets.h"

namespace fs = std::filesystem;

namespace {

struct Set {
  std::string name;
  std::string folder;
  std::vector<std::string> inputs;  // in time order
  std::string output;
  int64_t bytes = 0;
};

struct Row {
  std::string what;
  double sizeMB = 0;
  double catSeconds = 0;
  double splicerSeconds = 0;
  double ratio = 0;
  double target = 0;   // largest ratio allowed; 0: none
  double rssMiB = 0;
  bool met = true;
  bool informational = false;  // a reference program, not splicer-cli
};

// Generates a set once; later runs find it in the cache (a "complete" marker
// is written last).
bool EnsureSet(Set& set, bool rinex, const RinexSetOptions& r, const BFileSetOptions& b) {
  const std::string marker = set.folder + "/complete";
  std::vector<std::string> written;
  std::string error;
  if (!fs::exists(marker)) {
    std::fprintf(stderr, "generating %s ...\n", set.folder.c_str());
    fs::remove_all(set.folder);
    fs::create_directories(set.folder);
    bool ok = rinex ? WriteRinexSet(set.folder, r, &written, &error) : WriteBFileSet(set.folder, b, &written, &error);
    if (!ok) {
      std::fprintf(stderr, "splicer-bench: %s\n", error.c_str());
      return false;
    }
    std::ofstream(set.folder + "/inputs") << [&] {
      std::ostringstream s;
      for (const auto& w : written) s << w << "\n";
      return s.str();
    }();
    std::ofstream(marker) << "ok\n";
  }
  std::ifstream list(set.folder + "/inputs");
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) set.inputs.push_back(line);
  }
  set.bytes = 0;
  for (const auto& in : set.inputs) set.bytes += static_cast<int64_t>(fs::file_size(in));
  return !set.inputs.empty();
}

std::vector<std::string> CatArgs(const Set& set) {
  std::vector<std::string> args = {"cat"};
  args.insert(args.end(), set.inputs.begin(), set.inputs.end());
  return args;
}

std::vector<std::string> SplicerArgs(const std::string& cli, const Set& set) {
  std::vector<std::string> args = {cli, "-q", "-f", "-o", set.output};
  args.insert(args.end(), set.inputs.begin(), set.inputs.end());
  return args;
}

// Removes a join's outputs: the observation file and its navigation file
// (".05o" / ".05n"), or the B-file and its E-file ("BJOINED.NEW" /
// "EJOINED.NEW").
void RemoveOutputs(const std::string& output) {
  fs::path out(output);
  std::string companion = out.filename().string();
  if (!companion.empty() && companion.back() == 'o') {
    companion.back() = 'n';
  } else if (!companion.empty()) {
    companion.front() = 'E';
  }
  fs::remove(out);
  fs::remove(out.parent_path() / companion);
}

// Alternates cat and splicer-cli runs times each, after one warm-up of each.
// Each run writes a fresh file: replacing a large file costs the file system
// extra work on some systems (ext4 flushes a file renamed over another one),
// which would measure the disk rather than the programs.
bool Compare(const std::string& cli, const Set& set, int runs, double target, Row& row) {
  const std::string catOut = set.folder + "/../cat.out";
  auto runCat = [&] {
    fs::remove(catOut);
    return RunProgram(CatArgs(set), catOut);
  };
  auto runSplicer = [&] {
    RemoveOutputs(set.output);
    return RunProgram(SplicerArgs(cli, set));
  };
  runCat();
  runSplicer();
  std::vector<double> cat, splicer;
  double rss = 0;
  for (int i = 0; i < runs; ++i) {
    RunResult c = runCat();
    RunResult s = runSplicer();
    if (!c.ok || !s.ok) {
      std::fprintf(stderr, "splicer-bench: a run of %s failed (cat %d, splicer-cli %d)\n", set.name.c_str(),
                   c.exitStatus, s.exitStatus);
      return false;
    }
    cat.push_back(c.seconds);
    splicer.push_back(s.seconds);
    rss = std::max(rss, s.maxRssKiB / 1024.0);
  }
  fs::remove(catOut);
  row.what = set.name;
  row.sizeMB = set.bytes / 1e6;
  row.catSeconds = Median(cat);
  row.splicerSeconds = Median(splicer);
  row.ratio = row.splicerSeconds / row.catSeconds;
  row.target = target;
  row.rssMiB = rss;
  row.met = row.ratio <= target && rss <= 16.0;
  return true;
}

// For scale: RTKLIB's convbin reading the same RINEX files as one (no
// target). Skipped when convbin is not installed.
bool TimeConvbin(const Set& set, int runs, double catSeconds, Row& row) {
  const std::string out = set.folder + "/../convbin.obs";
  std::vector<double> seconds;
  double rss = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove(out);
    RunResult r = RunProgram({"convbin", "-r", "rinex", "-o", out, set.folder + "/*.05o"});
    if (!r.ok) {
      std::fprintf(stderr, "splicer-bench: convbin not run (%d); its row is left out\n", r.exitStatus);
      return false;
    }
    seconds.push_back(r.seconds);
    rss = std::max(rss, r.maxRssKiB / 1024.0);
  }
  fs::remove(out);
  row.what = "for scale: RTKLIB convbin -r rinex reading the first set";
  row.sizeMB = set.bytes / 1e6;
  row.catSeconds = catSeconds;
  row.splicerSeconds = Median(seconds);
  row.ratio = row.splicerSeconds / catSeconds;
  row.rssMiB = rss;
  row.informational = true;
  return true;
}

std::string MachineLine() {
  struct utsname u {};
  uname(&u);
  std::string cpu = "unknown CPU";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ostringstream s;
  s << u.sysname << " " << u.release << " " << u.machine << ", " << cpu << ", "
    << std::thread::hardware_concurrency() << " cores";
  return s.str();
}

// The dialog's user-interface thread during one join of set, measured by the
// dialog_bench program: its CPU share (target below 5% of a core) and how
// often the progress bar moves (target at least 10 changes a second). False
// when the program fails or prints no figures.
struct DialogRow {
  std::string what;
  double sizeMB = 0;
  double seconds = 0;          // the join's wall time as the dialog saw it
  double cpuPercent = 0;       // of one core
  double changesPerSecond = 0;
  double longestMs = 0;        // longest time the bar stood still
  bool met = false;
};

bool MeasureDialog(const std::string& program, const Set& set, DialogRow& row) {
  const std::string out = set.folder + "/../dialog_bench.out";
  // A fresh output, as the dialog's proposed name usually is: renaming the
  // joined file over an earlier 1 GB one can stall the filesystem for seconds
  // with the bar already full, which says nothing about the dialog.
  RemoveOutputs(set.output);
  std::vector<std::string> args = {program, "--bfile", "--output", set.output};
  args.insert(args.end(), set.inputs.begin(), set.inputs.end());
  RunResult res = RunProgram(args, out);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  in.close();
  fs::remove(out);
  char status[32] = "";
  if (!res.ok || std::sscanf(line.c_str(),
                             "ui_cpu_percent=%lf progress_changes_per_second=%lf wall_seconds=%lf status=%31s "
                             "progress_changes=%*d longest_change_interval_ms=%lf",
                             &row.cpuPercent, &row.changesPerSecond, &row.seconds, status, &row.longestMs) != 5) {
    std::fprintf(stderr, "splicer-bench: %s failed (%d): %s\n", program.c_str(), res.exitStatus, line.c_str());
    return false;
  }
  row.what = "Dialog UI thread during a join (" + set.name + ")";
  row.sizeMB = set.bytes / 1e6;
  row.met = row.cpuPercent < 5.0 && row.changesPerSecond >= 10.0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Times splicer-cli against cat and checks the speed and memory targets.", "splicer-bench"};
  std::string cache = "bench/cache", cli = "build/cli/splicer-cli", results = "bench/RESULTS.md";
  std::string dialogBench = "build/tests/app/dialog_bench";
  int runs = 5;
  int convbinRuns = 1;
  bool large = true;
  app.add_option("--cache", cache, "Where the generated sets are kept");
  app.add_option("--cli", cli, "The splicer-cli to measure");
  app.add_option("--runs", runs, "Timed runs of each program per set")->check(CLI::Range(1, 100));
  app.add_option("--results", results, "The report to write");
  app.add_option("--convbin-runs", convbinRuns, "Runs of RTKLIB's convbin for scale (0: none)")
      ->check(CLI::Range(0, 100));
  app.add_flag("!--no-large", large, "Skip the 1 GB memory check");
  app.add_option("--dialog-bench", dialogBench, "The dialog_bench program (the dialog's UI thread row)");
  CLI11_PARSE(app, argc, argv);
  cli = fs::absolute(cli).string();
  fs::create_directories(cache);

  RinexSetOptions day;  // 24 hourly files of 1 s data, 11 satellites, L1 L2 C1 P2 S1 S2
  RinexSetOptions dayScan = day;
  dayScan.noTimeOfLastObs = true;
  BFileSetOptions bday;  // 24 hourly files, 12 satellites, 3 records each

  std::vector<Row> rows;
  Set dialogSet;  // the largest B-file set measured: the dialog row joins it
  struct Timed {
    const char* name;
    bool rinex;
    RinexSetOptions r;
    double target;
  } timed[] = {
      {"RINEX, TIME OF LAST OBS in headers", true, day, 2.5},
      {"RINEX, no TIME OF LAST OBS (data scanned)", true, dayScan, 3.5},
      {"B-files, 12 satellites x 3 records", false, day, 3.0},
  };
  const char* folders[] = {"rinex-day", "rinex-day-scan", "bfile-day"};
  int i = 0;
  for (const auto& t : timed) {
    Set set;
    set.name = t.name;
    set.folder = cache + "/" + folders[i++];
    set.output = cache + (t.rinex ? "/joined.05o" : "/BJOINED.NEW");
    if (!EnsureSet(set, t.rinex, t.r, bday)) return 1;
    if (!t.rinex) dialogSet = set;
    Row row;
    if (!Compare(cli, set, runs, t.target, row)) return 1;
    rows.push_back(row);
    if (t.rinex && !t.r.noTimeOfLastObs && convbinRuns > 0) {
      Row reference;
      if (TimeConvbin(set, convbinRuns, row.catSeconds, reference)) rows.push_back(reference);
    }
  }

  // A RINEX 3 day of hourly multi-GNSS files. A first join tells whether
  // splicer-cli takes RINEX 3 observation files; while it refuses them the
  // row is left out with a note saying so.
  std::string rinex3Note;
  {
    RinexSetOptions r3;  // 24 hourly files at 1 s: G R E C, 10 satellites and 4 signals each
    r3.version = 3.04;
    Set set;
    set.name = "RINEX 3, G R E C x 10 satellites x 4 signals";
    set.folder = cache + "/rinex3-day";
    set.output = cache + "/joined3.24o";
    if (!EnsureSet(set, true, r3, bday)) return 1;
    RemoveOutputs(set.output);
    const RunResult probe = RunProgram(SplicerArgs(cli, set));
    if (!probe.ok) {
      rinex3Note = "RINEX 3 day (" + std::to_string(set.inputs.size()) +
                   " hourly files): not measured, splicer-cli does not join the set (exit status " +
                   std::to_string(probe.exitStatus) + "); RINEX 3 observation files are not accepted yet.";
      std::fprintf(stderr, "splicer-bench: %s\n", rinex3Note.c_str());
    } else {
      Row row;
      if (!Compare(cli, set, runs, 2.5, row)) return 1;
      rows.push_back(row);
    }
    RemoveOutputs(set.output);
  }

  // Memory must not grow with the input: a 10 MB and a 1 GB join of each kind.
  struct Sized {
    const char* name;
    const char* folder;
    bool rinex;
    int files;
    int epochs;
    double version;  // RINEX version of the set
  } sized[] = {
      {"RINEX 10 MB (scan)", "rinex-10mb", true, 24, 360, 2.11},
      {"RINEX 3 10 MB", "rinex3-10mb", true, 24, 150, 3.04},
      {"B-files 10 MB", "bfile-10mb", false, 24, 340, 0.0},
      {"RINEX 1 GB (scan)", "rinex-1gb", true, 240, 3600, 2.11},
      {"RINEX 3 1 GB", "rinex3-1gb", true, 240, 1550, 3.04},
      {"B-files 1 GB", "bfile-1gb", false, 240, 3600, 0.0},
  };
  for (const auto& s : sized) {
    if (!large && s.files > 24) continue;
    Set set;
    set.name = s.name;
    set.folder = cache + "/" + s.folder;
    set.output = cache + (s.rinex ? "/joined.05o" : "/BJOINED.NEW");
    RinexSetOptions r = s.version >= 3.0 ? RinexSetOptions() : dayScan;
    r.version = s.version;
    r.files = s.files;
    r.epochsPerFile = s.epochs;
    BFileSetOptions b = bday;
    b.files = s.files;
    b.epochsPerFile = s.epochs;
    if (!EnsureSet(set, s.rinex, r, b)) return 1;
    if (!s.rinex && set.bytes > dialogSet.bytes) dialogSet = set;
    RemoveOutputs(set.output);
    RunResult res = RunProgram(SplicerArgs(cli, set));
    if (!res.ok) {
      std::fprintf(stderr, "splicer-bench: the join of %s failed (%d)\n", s.name, res.exitStatus);
      return 1;
    }
    Row row;
    row.what = s.name;
    row.sizeMB = set.bytes / 1e6;
    row.splicerSeconds = res.seconds;
    row.rssMiB = res.maxRssKiB / 1024.0;
    row.met = row.rssMiB <= 16.0;
    rows.push_back(row);
  }
  DialogRow dialog;
  std::string dialogNote;
  if (!fs::exists(dialogBench)) {
    dialogNote = "Dialog UI thread during a join: skipped, " + dialogBench + " not found (build with the app).";
  } else if (!MeasureDialog(fs::absolute(dialogBench).string(), dialogSet, dialog)) {
    return 1;
  }
  fs::remove(cache + "/joined.05o");
  fs::remove(cache + "/joined.05n");
  fs::remove(cache + "/BJOINED.NEW");
  fs::remove(cache + "/EJOINED.NEW");

  std::ostringstream table;
  table << "| input | size MB | cat s (median) | splicer-cli s (median) | ratio | target | max RSS MiB | met |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---|\n";
  bool all = true;
  char line[512];
  for (const auto& r : rows) {
    all = all && r.met;
    if (r.informational) {
      std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.3f (convbin) | %.1fx | | %.1f | |\n",
                    r.what.c_str(), r.sizeMB, r.catSeconds, r.splicerSeconds, r.ratio, r.rssMiB);
    } else if (r.target > 0) {
      std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.3f | %.2fx | %.1fx | %.1f | %s |\n", r.what.c_str(),
                    r.sizeMB, r.catSeconds, r.splicerSeconds, r.ratio, r.target, r.rssMiB, r.met ? "yes" : "NO");
    } else {
      std::snprintf(line, sizeof line, "| %s | %.1f | | %.3f | | | %.1f | %s |\n", r.what.c_str(), r.sizeMB,
                    r.splicerSeconds, r.rssMiB, r.met ? "yes" : "NO");
    }
    table << line;
  }
  if (dialogNote.empty()) {
    all = all && dialog.met;
    table << "\n| input | size MB | join s | UI thread CPU % | target | progress changes/s | target |"
          << " longest still ms | met |\n|---|---:|---:|---:|---:|---:|---:|---:|---|\n";
    std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.2f | < 5 | %.1f | >= 10 | %.0f | %s |\n",
                  dialog.what.c_str(), dialog.sizeMB, dialog.seconds, dialog.cpuPercent, dialog.changesPerSecond,
                  dialog.longestMs, dialog.met ? "yes" : "NO");
    table << line;
  } else {
    table << "\n" << dialogNote << "\n";
  }
  if (!rinex3Note.empty()) table << "\n" << rinex3Note << "\n";
  std::string verdict = all ? "All targets met." : "Some targets NOT met.";
  std::printf("%s\n%s\n", table.str().c_str(), verdict.c_str());

  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ofstream out(results);
  out << "# Benchmark results\n\n"
      << "Written by `bench/run` (" << runs << " alternating runs of each program per set, page cache warm;"
      << " max RSS of the splicer-cli process; RSS target 16 MiB).\n\n"
      << "- Machine: " << MachineLine() << "\n- Date: " << date << "\n\n"
      << table.str() << "\n" << verdict << "\n";
  return all ? 0 : 2;
}
