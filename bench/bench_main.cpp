// splicer-bench: times splicer-cli against cat on a day of 1-second data and
// checks the speed and memory targets. Ratios of medians measured side by
// side, alternating, mean something on a machine whose speed drifts; single
// timings do not.
#include <CLI/CLI.hpp>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "tools/gen_sets.h"

namespace fs = std::filesystem;

namespace {

struct Set {
  std::string name;
  std::string folder;
  std::vector<std::string> inputs;  // in time order
  std::string output;               // in the outputs folder (see RemoveOutputs)
  int64_t bytes = 0;
  // The program splicer-cli is measured against, its standard output to a
  // file: cat of the inputs unless set.
  std::vector<std::string> reference;
  double rssLimitMiB = 16.0;
  std::vector<std::string> options;  // splicer-cli options beside -q -f -o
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
  // With a previous build (--previous): its median, measured in the same
  // rounds, and whether every output it writes is the same (see SameOutputs).
  double previousSeconds = 0;
  std::string sameAsPrevious;  // "yes", or what differs; "" when not compared
  // A speed goal beyond the target: the largest ratio to the reference
  // (goalOfPrevious: to the previous build) allowed; 0: none.
  double goal = 0;
  bool goalOfPrevious = false;
};

// Reads the input list a generated set keeps in its folder, and the size of
// the inputs. False when it names none.
bool LoadInputs(Set& set) {
  std::ifstream list(set.folder + "/inputs");
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) set.inputs.push_back(line);
  }
  set.bytes = 0;
  for (const auto& in : set.inputs) set.bytes += static_cast<int64_t>(fs::file_size(in));
  return !set.inputs.empty();
}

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
  return LoadInputs(set);
}

std::vector<std::string> ReferenceArgs(const Set& set) {
  if (!set.reference.empty()) return set.reference;
  std::vector<std::string> args = {"cat"};
  args.insert(args.end(), set.inputs.begin(), set.inputs.end());
  return args;
}

// Writes the text of the file at from (whatever its form) to a new file at
// to in form. False, with the reason on stderr, when either fails.
bool StoreAs(const std::string& from, const std::string& to, const codec::StreamForm& form) {
  auto source = codec::OpenSource(from);
  auto sink = codec::OpenSink(to, form);
  std::vector<char> block(size_t{1} << 20);
  for (size_t got; (got = source->Read(block.data(), block.size())) > 0;) {
    if (!sink->Write(block.data(), got)) break;
  }
  if (source->Failed() || !sink->Finish()) {
    std::fprintf(stderr, "splicer-bench: %s: %s%s\n", to.c_str(), source->Error().c_str(), sink->Error().c_str());
    return false;
  }
  return true;
}

// A set of plain RINEX compressed with gzip, made once from a plain set:
// each of its files (observation and navigation) as NAME.gz.
bool EnsureGzipSet(const Set& plain, Set& set) {
  const std::string marker = set.folder + "/complete";
  if (!fs::exists(marker)) {
    std::fprintf(stderr, "generating %s ...\n", set.folder.c_str());
    fs::remove_all(set.folder);
    fs::create_directories(set.folder);
    codec::StreamForm form;
    form.compression = codec::Compression::kGzip;
    for (const auto& entry : fs::directory_iterator(plain.folder)) {
      const std::string name = entry.path().filename().string();
      if (name == "inputs" || name == "complete") continue;
      if (!StoreAs(entry.path().string(), set.folder + "/" + name + ".gz", form)) return false;
    }
    std::ofstream list(set.folder + "/inputs");
    for (const auto& in : plain.inputs) list << set.folder << "/" << fs::path(in).filename().string() << ".gz\n";
    list.close();
    std::ofstream(marker) << "ok\n";
  }
  return LoadInputs(set);
}

// A set in compact RINEX compressed with gzip, made once from a plain RINEX
// 3 set: each observation file as .crx.gz, each navigation file as .rnx.gz
// (RINEX 3 long names: ..._MO.rnx -> ..._MO.crx.gz).
bool EnsureCompactSet(const Set& plain, Set& set) {
  const std::string marker = set.folder + "/complete";
  if (!fs::exists(marker)) {
    std::fprintf(stderr, "generating %s ...\n", set.folder.c_str());
    fs::remove_all(set.folder);
    fs::create_directories(set.folder);
    std::ofstream list(set.folder + "/inputs");
    for (const auto& entry : fs::directory_iterator(plain.folder)) {
      const std::string name = entry.path().filename().string();
      const bool obs = name.size() > 7 && name.compare(name.size() - 7, 7, "_MO.rnx") == 0;
      const bool nav = name.size() > 7 && name.compare(name.size() - 7, 7, "_MN.rnx") == 0;
      if (!obs && !nav) continue;
      codec::StreamForm form;
      form.compression = codec::Compression::kGzip;
      form.crxVersion = obs ? 3 : 0;
      const std::string out = set.folder + "/" + name.substr(0, name.size() - 4) + (obs ? ".crx.gz" : ".rnx.gz");
      if (!StoreAs(entry.path().string(), out, form)) return false;
    }
    // The observation files in time order: their names sort so.
    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(set.folder)) {
      const std::string path = entry.path().string();
      if (path.size() > 7 && path.compare(path.size() - 7, 7, ".crx.gz") == 0) inputs.push_back(path);
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& in : inputs) list << in << "\n";
    list.close();
    std::ofstream(marker) << "ok\n";
  }
  return LoadInputs(set);
}

// A plain RINEX 3 set of which every second file lacks one GPS signal (the
// second type of the G list, taken out of the header and of every G
// satellite's line), made once from plain: a day whose tracking set-up
// changes hour by hour.
bool EnsureMissingSignalSet(const Set& plain, Set& set) {
  const std::string marker = set.folder + "/complete";
  if (!fs::exists(marker)) {
    std::fprintf(stderr, "generating %s ...\n", set.folder.c_str());
    fs::remove_all(set.folder);
    fs::create_directories(set.folder);
    std::ofstream list(set.folder + "/inputs");
    for (size_t k = 0; k < plain.inputs.size(); ++k) {
      const std::string out = set.folder + "/" + fs::path(plain.inputs[k]).filename().string();
      list << out << "\n";
      if (k % 2 == 0) {
        fs::copy_file(plain.inputs[k], out);
        continue;
      }
      std::ifstream in(plain.inputs[k], std::ios::binary);
      std::ofstream to(out, std::ios::binary);
      bool header = true;
      constexpr size_t kSlot = 16, kGone = 1;  // the second G type
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header && line.size() > 60 && line.compare(60, 19, "SYS / # / OBS TYPES") == 0 && line[0] == 'G') {
          // "G   nn" then the types at columns 8, 12, ...: one fewer.
          const int count = std::stoi(line.substr(3, 3)) - 1;
          std::string types = line.substr(6, 54);
          types.erase(4 * kGone, 4);
          char head[16];
          std::snprintf(head, sizeof head, "G  %3d", count % 1000);
          line = head + types + std::string(4, ' ') + line.substr(60);
        } else if (header && line.size() > 60 && line.compare(60, 13, "END OF HEADER") == 0) {
          header = false;
        } else if (!header && !line.empty() && line[0] == 'G' && line.size() > 3 + kSlot * kGone) {
          line.erase(3 + kSlot * kGone, std::min(kSlot, line.size() - 3 - kSlot * kGone));
        }
        to << line << "\n";
      }
      if (!in.eof() || !to) {
        std::fprintf(stderr, "splicer-bench: %s cannot be written\n", out.c_str());
        return false;
      }
    }
    list.close();
    std::ofstream(marker) << "ok\n";
  }
  return LoadInputs(set);
}

// A RINEX observation file in gzip whose header never ends: megabytes of
// COMMENT lines and no END OF HEADER, made once. A join must pass it over
// without holding its header.
bool EnsureHeaderBomb(const std::string& path, int64_t megabytes) {
  if (fs::exists(path + ".complete")) return true;
  std::fprintf(stderr, "generating %s ...\n", path.c_str());
  codec::StreamForm form;
  form.compression = codec::Compression::kGzip;
  auto sink = codec::OpenSink(path, form);
  // Header lines: the text in columns 1-60, the label from column 61.
  auto line = [](const std::string& text, const std::string& label) {
    return (text + std::string(60 - text.size(), ' ') + label) + "\n";
  };
  const std::string version = line("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");
  std::string block;
  while (block.size() < (size_t{1} << 20)) block += line("A header that goes on and on", "COMMENT");
  bool ok = sink->Write(version.data(), version.size());
  for (int64_t written = 0; ok && written < megabytes * 1000000; written += static_cast<int64_t>(block.size())) {
    ok = sink->Write(block.data(), block.size());
  }
  if (!sink->Finish()) {
    std::fprintf(stderr, "splicer-bench: %s: %s\n", path.c_str(), sink->Error().c_str());
    return false;
  }
  std::ofstream(path + ".complete") << "ok\n";
  return true;
}

std::vector<std::string> SplicerArgs(const std::string& cli, const Set& set) {
  std::vector<std::string> args = {cli, "-q", "-f", "-o", set.output};
  args.insert(args.end(), set.options.begin(), set.options.end());
  args.insert(args.end(), set.inputs.begin(), set.inputs.end());
  return args;
}

// Removes a join's outputs: everything in the folder the outputs are
// written to (the observation file and its navigation files of every kind,
// or the B-file and its E-file).
void RemoveOutputs(const std::string& output) {
  const fs::path folder = fs::path(output).parent_path();
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// A file's text for comparing two builds' outputs, a block at a time (the
// bench keeps no output whole: its children would start with its memory):
// decompressed (compact RINEX left as it is), the "PGM / RUN BY / DATE" line
// (which holds the time of the join) left out of the first block.
class ComparableText {
 public:
  explicit ComparableText(const std::string& path) : m_source(codec::OpenSource(path, nullptr, false, false)) {}
  // The next block; empty at the end.
  std::string Next() {
    std::string block(size_t{1} << 16, '\0');
    size_t got = 0;
    while (got < block.size()) {
      const size_t n = m_source->Read(&block[got], block.size() - got);
      if (n == 0) break;
      got += n;
    }
    block.resize(got);
    if (m_bFirst) {
      m_bFirst = false;
      const size_t label = block.find("PGM / RUN BY / DATE");
      if (label != std::string::npos) {
        const size_t from = block.rfind('\n', label);
        const size_t to = block.find('\n', label);
        block.erase(from == std::string::npos ? 0 : from + 1, to == std::string::npos ? std::string::npos : to - from);
      }
    }
    return block;
  }
  bool Failed() const { return m_source->Failed(); }

 private:
  std::unique_ptr<codec::ByteSource> m_source;
  bool m_bFirst = true;
};

bool SameText(const std::string& a, const std::string& b) {
  ComparableText x(a), y(b);
  std::string left, right;
  for (;;) {
    if (left.empty()) left = x.Next();
    if (right.empty()) right = y.Next();
    if (left.empty() || right.empty()) return left.empty() && right.empty() && !x.Failed() && !y.Failed();
    const size_t n = std::min(left.size(), right.size());
    if (left.compare(0, n, right, 0, n) != 0) return false;
    left.erase(0, n);
    right.erase(0, n);
  }
}

// Joins set with cli and with previous and compares every output they
// write: "yes" when each is the same (see ComparableText), else what differs.
std::string SameOutputs(const std::string& cli, const std::string& previous, const Set& set) {
  const fs::path folder = fs::path(set.output).parent_path();
  const fs::path kept = folder.string() + "-previous";
  RemoveOutputs(set.output);
  if (!RunProgram(SplicerArgs(previous, set)).ok) return "the previous build's join failed";
  fs::remove_all(kept);
  fs::rename(folder, kept);
  RemoveOutputs(set.output);
  if (!RunProgram(SplicerArgs(cli, set)).ok) return "the join failed";
  std::vector<std::string> names, previousNames;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  for (const auto& entry : fs::directory_iterator(kept)) previousNames.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::sort(previousNames.begin(), previousNames.end());
  std::string verdict = names == previousNames ? "yes" : "other files";
  for (size_t i = 0; verdict == "yes" && i < names.size(); ++i) {
    if (!SameText((folder / names[i]).string(), (kept / names[i]).string())) verdict = names[i] + " differs";
  }
  fs::remove_all(kept);
  return verdict;
}

// Alternates cat and splicer-cli runs times each, after one warm-up of each;
// with previous (an earlier build's splicer-cli), that build runs in the
// same rounds too, and the outputs of both are compared (SameOutputs).
// Each run writes a fresh file: replacing a large file costs the file system
// extra work on some systems (ext4 flushes a file renamed over another one),
// which would measure the disk rather than the programs.
bool Compare(const std::string& cli, const Set& set, int runs, double target, Row& row,
             const std::string& previous = std::string()) {
  const std::string catOut = set.folder + "/../cat.out";
  auto runCat = [&] {
    fs::remove(catOut);
    return RunProgram(ReferenceArgs(set), catOut);
  };
  auto runSplicer = [&](const std::string& program) {
    RemoveOutputs(set.output);
    return RunProgram(SplicerArgs(program, set));
  };
  runCat();
  runSplicer(cli);
  if (!previous.empty()) runSplicer(previous);
  std::vector<double> cat, splicer, before;
  double rss = 0;
  for (int i = 0; i < runs; ++i) {
    RunResult c = runCat();
    RunResult s = runSplicer(cli);
    RunResult p = previous.empty() ? RunResult{true, 0, 0.0, 0} : runSplicer(previous);
    if (!c.ok || !s.ok || !p.ok) {
      std::fprintf(stderr, "splicer-bench: a run of %s failed (cat %d, splicer-cli %d, previous %d)\n",
                   set.name.c_str(), c.exitStatus, s.exitStatus, p.exitStatus);
      return false;
    }
    cat.push_back(c.seconds);
    splicer.push_back(s.seconds);
    before.push_back(p.seconds);
    rss = std::max(rss, s.maxRssKiB / 1024.0);
  }
  fs::remove(catOut);
  if (!previous.empty()) {
    row.previousSeconds = Median(before);
    row.sameAsPrevious = SameOutputs(cli, previous, set);
  }
  row.what = set.name;
  row.sizeMB = set.bytes / 1e6;
  row.catSeconds = Median(cat);
  row.splicerSeconds = Median(splicer);
  row.ratio = row.splicerSeconds / row.catSeconds;
  row.target = target;
  row.rssMiB = rss;
  row.met = row.ratio <= target && rss <= set.rssLimitMiB;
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
    << ProcessorsAvailable() << " cores";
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

// The dialog's user-interface thread while its timeline reads the times of
// inputs (dialog_bench --timeline): its CPU share from the moment the
// inputs are listed until the last one's times have arrived, target below
// 5% of a core. False when the program fails or prints no figures.
struct TimelineRow {
  std::string what;
  double sizeMB = 0;
  double seconds = 0;     // until every input's times were there
  double cpuPercent = 0;  // of one core
  bool met = false;
};

bool MeasureTimeline(const std::string& program, const std::vector<std::string>& inputs, const std::string& scratch,
                     TimelineRow& row) {
  const std::string out = scratch + "/timeline_bench.out";
  std::vector<std::string> args = {program, "--timeline", "--rinex"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  RunResult res = RunProgram(args, out);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  in.close();
  fs::remove(out);
  int listed = 0, unreadable = -1;
  if (!res.ok || std::sscanf(line.c_str(), "ui_cpu_percent=%lf wall_seconds=%lf inputs=%d unreadable=%d",
                             &row.cpuPercent, &row.seconds, &listed, &unreadable) != 4) {
    std::fprintf(stderr, "splicer-bench: %s --timeline failed (%d): %s\n", program.c_str(), res.exitStatus,
                 line.c_str());
    return false;
  }
  row.sizeMB = 0;
  for (const auto& input : inputs) row.sizeMB += static_cast<double>(fs::file_size(input)) / 1e6;
  row.what = "Dialog UI thread while its timeline reads " + std::to_string(listed) +
             " inputs (RINEX 2 with and without TIME OF LAST OBS, RINEX 3, .crx.gz)";
  row.met = row.cpuPercent < 5.0 && unreadable == 0 && listed == static_cast<int>(inputs.size());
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
  std::string previous;
  app.add_option("--previous", previous,
                 "An earlier build's splicer-cli: timed beside this one, and every output compared with its own");
  CLI11_PARSE(app, argc, argv);
  cli = fs::absolute(cli).string();
  if (!previous.empty()) previous = fs::absolute(previous).string();
  fs::create_directories(cache);
  const std::string outputs = cache + "/out";  // every join writes here

  RinexSetOptions day;  // 24 hourly files of 1 s data, 11 satellites, L1 L2 C1 P2 S1 S2
  RinexSetOptions dayScan = day;
  dayScan.noTimeOfLastObs = true;
  BFileSetOptions bday;  // 24 hourly files, 12 satellites, 3 records each

  std::vector<Row> rows;
  Set dialogSet;  // the largest B-file set measured: the dialog row joins it
  std::vector<std::string> timelineInputs;  // the RINEX day sets' inputs: the timeline row reads 100 of them
  // Targets, and the goals of the speed work on plain joins: at most 1.5x
  // the time cat takes.
  struct Timed {
    const char* name;
    bool rinex;
    RinexSetOptions r;
    double target;
    double goal;
  } timed[] = {
      {"RINEX, TIME OF LAST OBS in headers", true, day, 2.5, 1.5},
      {"RINEX, no TIME OF LAST OBS (data scanned)", true, dayScan, 3.5, 1.5},
      {"B-files, 12 satellites x 3 records", false, day, 3.0, 1.5},
  };
  const char* folders[] = {"rinex-day", "rinex-day-scan", "bfile-day"};
  Set rinexDay;  // the first set: the gzip row reads it compressed
  int i = 0;
  for (const auto& t : timed) {
    Set set;
    set.name = t.name;
    set.folder = cache + "/" + folders[i++];
    set.output = outputs + (t.rinex ? "/joined.05o" : "/BJOINED.NEW");
    if (!EnsureSet(set, t.rinex, t.r, bday)) return 1;
    if (!t.rinex) dialogSet = set;
    if (i == 1) rinexDay = set;
    if (t.rinex) timelineInputs.insert(timelineInputs.end(), set.inputs.begin(), set.inputs.end());
    Row row;
    if (!Compare(cli, set, runs, t.target, row, previous)) return 1;
    row.goal = t.goal;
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
  Set rinex3Day;
  {
    RinexSetOptions r3;  // 24 hourly files at 1 s: G R E C, 10 satellites and 4 signals each
    r3.version = 3.04;
    Set& set = rinex3Day;
    set.name = "RINEX 3, G R E C x 10 satellites x 4 signals";
    set.folder = cache + "/rinex3-day";
    set.output = outputs + "/joined3.24o";
    if (!EnsureSet(set, true, r3, bday)) return 1;
    timelineInputs.insert(timelineInputs.end(), set.inputs.begin(), set.inputs.end());
    RemoveOutputs(set.output);
    const RunResult probe = RunProgram(SplicerArgs(cli, set));
    if (!probe.ok) {
      rinex3Note = "RINEX 3 day (" + std::to_string(set.inputs.size()) +
                   " hourly files): not measured, splicer-cli does not join the set (exit status " +
                   std::to_string(probe.exitStatus) + "); RINEX 3 observation files are not accepted yet.";
      std::fprintf(stderr, "splicer-bench: %s\n", rinex3Note.c_str());
    } else {
      Row row;
      if (!Compare(cli, set, runs, 2.5, row, previous)) return 1;
      row.goal = 1.5;
      rows.push_back(row);
    }
    RemoveOutputs(set.output);
  }

  // The same day with one GPS signal missing from every second hour, joined
  // with --merge-types: the records of those hours are rewritten into the
  // union's layout on their way through.
  if (rinex3Note.empty()) {
    Set set;
    set.name = "RINEX 3 day, 12 of 24 hours lacking one signal, --merge-types";
    set.folder = cache + "/rinex3-day-merge";
    set.output = outputs + "/merged3.24o";
    set.options = {"--merge-types"};
    if (!EnsureMissingSignalSet(rinex3Day, set)) return 1;
    Row row;
    if (!Compare(cli, set, runs, 4.0, row, previous)) return 1;
    rows.push_back(row);
    RemoveOutputs(set.output);
  }

  // The same day as compact RINEX in gzip (.crx.gz), as archives hand it
  // out: joined into one .crx.gz against zcat of the inputs piped into
  // gzip -6 (a plain recompression of the same data), and into plain RINEX
  // against zcat of the inputs.
  if (rinex3Note.empty()) {
    Set compact;
    compact.folder = cache + "/rinex3-day-crxgz";
    if (!EnsureCompactSet(rinex3Day, compact)) return 1;
    timelineInputs.insert(timelineInputs.end(), compact.inputs.begin(), compact.inputs.end());
    compact.rssLimitMiB = 32.0;
    const std::string zcat = "zcat" + Quoted(compact.inputs);
    // Goals: the .crx.gz output at most 0.6x a recompression on one core;
    // the plain output in half the time the previous build needs.
    struct Compressed {
      const char* name;
      const char* output;
      std::vector<std::string> reference;
      double target;
      double goal;
      bool goalOfPrevious;
    } compressed[] = {
        {"RINEX 3 day as .crx.gz, into .crx.gz (reference: zcat | gzip -6)",
         "/SITE00ZZZ_R_20241270000_01D_01S_MO.crx.gz", {"sh", "-c", zcat + " | gzip -6"}, 1.5, 0.6, false},
        {"RINEX 3 day as .crx.gz, into plain RINEX (reference: zcat)", "/SITE00ZZZ_R_20241270000_01D_01S_MO.rnx",
         {"sh", "-c", zcat}, 4.0, 0.5, true},
    };
    for (const auto& c : compressed) {
      Set set = compact;
      set.name = c.name;
      set.output = outputs + c.output;
      set.reference = c.reference;
      Row row;
      if (!Compare(cli, set, runs, c.target, row, previous)) return 1;
      row.goal = c.goal;
      row.goalOfPrevious = c.goalOfPrevious;
      rows.push_back(row);
      RemoveOutputs(set.output);
    }
  }

  // The RINEX 2 day compressed with gzip, as stations deliver it, joined
  // into plain RINEX against zcat of the inputs: each input is decompressed
  // once (the previous build did it twice, to find its last epoch and to
  // copy it).
  {
    Set set;
    set.name = "RINEX 2 day as .gz, into plain RINEX (reference: zcat)";
    set.folder = cache + "/rinex-day-gz";
    set.output = outputs + "/joined.05o";
    if (!EnsureGzipSet(rinexDay, set)) return 1;
    set.rssLimitMiB = 32.0;
    set.reference = {"sh", "-c", "zcat" + Quoted(set.inputs)};
    Row row;
    if (!Compare(cli, set, runs, 4.0, row, previous)) return 1;
    rows.push_back(row);
    RemoveOutputs(set.output);
  }

  // The RINEX 2 day joined into bzip2 against cat of the inputs piped into
  // bzip2 -9 (the block size the output has) on one core. Goal: 0.6x, the
  // blocks compressed on every core. Memory: a compressor at work takes
  // 7.6 MB, one on each core beside the join's own.
  {
    Set set = rinexDay;
    set.name = "RINEX 2 day, into .bz2 (reference: cat | bzip2 -9)";
    set.output = outputs + "/joined.05o.bz2";
    set.rssLimitMiB = 16.0 + 8.0 * ProcessorsAvailable();
    set.reference = {"sh", "-c", "cat" + Quoted(set.inputs) + " | bzip2 -9"};
    Row row;
    if (!Compare(cli, set, runs, 1.5, row, previous)) return 1;
    row.goal = 0.6;
    rows.push_back(row);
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
  std::vector<Set> rinex3Sized;  // made compact below
  for (const auto& s : sized) {
    if (!large && s.files > 24) continue;
    Set set;
    set.name = s.name;
    set.folder = cache + "/" + s.folder;
    set.output = outputs + (s.rinex ? "/joined.05o" : "/BJOINED.NEW");
    RinexSetOptions r = s.version >= 3.0 ? RinexSetOptions() : dayScan;
    r.version = s.version;
    r.files = s.files;
    r.epochsPerFile = s.epochs;
    BFileSetOptions b = bday;
    b.files = s.files;
    b.epochsPerFile = s.epochs;
    if (!EnsureSet(set, s.rinex, r, b)) return 1;
    if (!s.rinex && set.bytes > dialogSet.bytes) dialogSet = set;
    if (s.rinex && s.files <= 24) timelineInputs.insert(timelineInputs.end(), set.inputs.begin(), set.inputs.end());
    if (s.version >= 3.0) rinex3Sized.push_back(set);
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
  // A header bomb among the 10 MB RINEX set's inputs: passed over, the
  // others joined, within the memory budget of compressed inputs (the
  // header is read up to its limit, never whole).
  {
    Set set;
    set.folder = cache + "/rinex-10mb";
    set.output = outputs + "/joined.05o";
    const std::string bomb = cache + "/header-bomb/bomb0010.05o.gz";
    fs::create_directories(cache + "/header-bomb");
    if (!LoadInputs(set) || !EnsureHeaderBomb(bomb, 500)) return 1;
    set.inputs.insert(set.inputs.begin() + static_cast<std::ptrdiff_t>(set.inputs.size() / 2), bomb);
    RemoveOutputs(set.output);
    const RunResult res = RunProgram(SplicerArgs(cli, set));
    Row row;
    row.what = "RINEX 10 MB with a 500 MB header bomb (.gz, no END OF HEADER) among the inputs";
    row.sizeMB = (set.bytes + static_cast<int64_t>(fs::file_size(bomb))) / 1e6;
    row.splicerSeconds = res.seconds;
    row.rssMiB = res.maxRssKiB / 1024.0;
    row.met = res.ok && row.rssMiB <= 64.0;
    if (!res.ok) std::fprintf(stderr, "splicer-bench: the join with the header bomb failed (%d)\n", res.exitStatus);
    rows.push_back(row);
  }
  // The RINEX 3 sets as .crx.gz, joined into .crx.gz and into plain RINEX
  // (10 MB and 1 GB of RINEX text): both the decoding and the encoding
  // stacks with their threads.
  for (const Set& plain : rinex3Sized) {
    Set compact;
    compact.folder = plain.folder + "-crxgz";
    if (!EnsureCompactSet(plain, compact)) return 1;
    for (const char* output : {"/SITE00ZZZ_R_20241270000_01D_01S_MO.crx.gz", "/SITE00ZZZ_R_20241270000_01D_01S_MO.rnx"}) {
      compact.output = outputs + output;
      RemoveOutputs(compact.output);
      const RunResult res = RunProgram(SplicerArgs(cli, compact));
      if (!res.ok) {
        std::fprintf(stderr, "splicer-bench: the join of %s as .crx.gz failed (%d)\n", plain.name.c_str(),
                     res.exitStatus);
        return 1;
      }
      Row row;
      row.what = plain.name + " as .crx.gz, into " + (compact.output.back() == 'z' ? ".crx.gz" : "plain RINEX");
      row.sizeMB = compact.bytes / 1e6;
      row.splicerSeconds = res.seconds;
      row.rssMiB = res.maxRssKiB / 1024.0;
      row.met = row.rssMiB <= 32.0;
      rows.push_back(row);
    }
  }
  DialogRow dialog;
  std::string dialogNote;
  if (!fs::exists(dialogBench)) {
    dialogNote = "Dialog UI thread during a join: skipped, " + dialogBench + " not found (build with the app).";
  } else if (!MeasureDialog(fs::absolute(dialogBench).string(), dialogSet, dialog)) {
    return 1;
  }
  TimelineRow timeline;
  if (timelineInputs.size() > 100) timelineInputs.resize(100);
  if (dialogNote.empty() &&
      !MeasureTimeline(fs::absolute(dialogBench).string(), timelineInputs, cache, timeline)) {
    return 1;
  }
  fs::remove_all(outputs);

  std::ostringstream table;
  table << "| input | size MB | reference s (median) | splicer-cli s (median) | ratio | target | max RSS MiB | met |"
        << " previous build s (median) | outputs as the previous build's | goal | goal met |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---|---:|---|---:|---|\n";
  bool all = true;
  bool goals = true;  // every goal that could be judged is met
  char line[768];
  for (const auto& r : rows) {
    all = all && r.met;
    // The previous build and the goal.
    std::string more;
    if (r.previousSeconds > 0) {
      std::snprintf(line, sizeof line, " %.3f |", r.previousSeconds);
      more += line;
    } else {
      more += " |";
    }
    more += " " + r.sameAsPrevious + " |";
    if (r.goal > 0 && (!r.goalOfPrevious || r.previousSeconds > 0)) {
      const double ratio = r.goalOfPrevious ? r.splicerSeconds / r.previousSeconds : r.ratio;
      const bool met = ratio <= r.goal && (r.sameAsPrevious.empty() || r.sameAsPrevious == "yes");
      goals = goals && met;
      std::snprintf(line, sizeof line, " %.1fx%s | %.2fx: %s |", r.goal, r.goalOfPrevious ? " of the previous" : "",
                    ratio, met ? "yes" : "NO");
      more += line;
    } else if (r.goal > 0) {
      std::snprintf(line, sizeof line, " %.1fx of the previous | (no previous build) |", r.goal);
      more += line;
    } else {
      more += " | |";
    }
    if (r.informational) {
      std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.3f (convbin) | %.1fx | | %.1f | | | | | |\n",
                    r.what.c_str(), r.sizeMB, r.catSeconds, r.splicerSeconds, r.ratio, r.rssMiB);
      table << line;
      continue;
    }
    if (r.target > 0) {
      std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.3f | %.2fx | %.1fx | %.1f | %s |", r.what.c_str(),
                    r.sizeMB, r.catSeconds, r.splicerSeconds, r.ratio, r.target, r.rssMiB, r.met ? "yes" : "NO");
    } else {
      std::snprintf(line, sizeof line, "| %s | %.1f | | %.3f | | | %.1f | %s |", r.what.c_str(), r.sizeMB,
                    r.splicerSeconds, r.rssMiB, r.met ? "yes" : "NO");
    }
    table << line << more << "\n";
  }
  if (dialogNote.empty()) {
    all = all && dialog.met;
    table << "\n| input | size MB | join s | UI thread CPU % | target | progress changes/s | target |"
          << " longest still ms | met |\n|---|---:|---:|---:|---:|---:|---:|---:|---|\n";
    std::snprintf(line, sizeof line, "| %s | %.1f | %.3f | %.2f | < 5 | %.1f | >= 10 | %.0f | %s |\n",
                  dialog.what.c_str(), dialog.sizeMB, dialog.seconds, dialog.cpuPercent, dialog.changesPerSecond,
                  dialog.longestMs, dialog.met ? "yes" : "NO");
    table << line;
    all = all && timeline.met;
    std::snprintf(line, sizeof line, "| %s | %.1f | %.3f (reading) | %.2f | < 5 | | | | %s |\n", timeline.what.c_str(),
                  timeline.sizeMB, timeline.seconds, timeline.cpuPercent, timeline.met ? "yes" : "NO");
    table << line;
  } else {
    table << "\n" << dialogNote << "\n";
  }
  if (!rinex3Note.empty()) table << "\n" << rinex3Note << "\n";
  std::string verdict = all ? "All targets met." : "Some targets NOT met.";
  verdict += goals ? " Every goal judged is met." : " Some goals NOT met.";
  std::printf("%s\n%s\n", table.str().c_str(), verdict.c_str());

  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ofstream out(results);
  out << "# Benchmark results\n\n"
      << "Written by `bench/run` (" << runs << " alternating runs of each program per set, page cache warm;"
      << " the reference program is cat of the inputs unless the row names another;"
      << " max RSS of the splicer-cli process; RSS target 16 MiB, 32 MiB for compressed inputs, 64 MiB with the header bomb, 16 MiB and 8 MiB a core for bzip2 output;"
      << " size: the inputs as stored"
      << (previous.empty() ? std::string()
                           : "; the previous build (" + previous + ") timed in the same rounds, its outputs compared"
                             " with this build's, the PGM / RUN BY / DATE line aside and compressed ones decompressed")
      << ").\n\n"
      << "- Machine: " << MachineLine() << "\n- Date: " << date << "\n\n"
      << table.str() << "\n" << verdict << "\n";
  return all ? 0 : 2;
}
