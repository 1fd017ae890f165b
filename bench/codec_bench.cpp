// splicer-codec-bench: the byte stream layer against the usual programs, on
// real compressed compact RINEX files (the NYA100 days of ../shared/data by
// default). Rows, each a ratio of medians of runs taken side by side:
//   decode:  splicer-codec cat (the inputs to plain RINEX, /dev/null)
//            against zcat of the same inputs             (target 4x)
//   encode:  splicer-codec cat to .crx.gz                (target 1.5x)
//            against zcat of the inputs piped into gzip -6
// Peak memory of the splicer-codec runs is shown beside them.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App app{"splicer-codec-bench: compressed and compact RINEX against zcat and gzip"};
  std::string codecPath;
  int runs = 5;
  std::vector<std::string> inputs;
  std::string scratch = "/tmp";
  app.add_option("--codec", codecPath, "splicer-codec to time")->required();
  app.add_option("--runs", runs, "runs of each program (median)");
  app.add_option("--scratch", scratch, "folder for the .crx.gz outputs");
  app.add_option("inputs", inputs, "compressed compact RINEX files, in time order")->required();
  CLI11_PARSE(app, argc, argv);

  uintmax_t bytes = 0;
  for (const std::string& in : inputs) bytes += fs::file_size(in);
  const std::string out = scratch + "/splicer-codec-bench.crx.gz";
  const std::string ref = scratch + "/splicer-codec-bench-ref.gz";

  struct Row {
    const char* what;
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
    double target;
    std::vector<double> oursTimes;
    std::vector<double> theirsTimes;
    long rss = 0;
  };
  std::vector<std::string> decode = {codecPath, "cat", "/dev/null", "plain"};
  decode.insert(decode.end(), inputs.begin(), inputs.end());
  std::vector<std::string> encode = {codecPath, "cat", out, "crx.gz"};
  encode.insert(encode.end(), inputs.begin(), inputs.end());
  std::vector<std::string> zcat = {"zcat"};
  zcat.insert(zcat.end(), inputs.begin(), inputs.end());
  std::vector<Row> rows = {
      {"decode to plain RINEX / zcat", decode, zcat, 4.0, {}, {}},
      {"encode to .crx.gz / zcat + gzip -6", encode, {"sh", "-c", "zcat" + Quoted(inputs) + " | gzip -6 > '" + ref + "'"},
       1.5, {}, {}},
  };
  bool met = true;
  std::printf("%zu inputs, %.1f MB compressed\n\n", inputs.size(), static_cast<double>(bytes) / 1e6);
  std::printf("| row | splicer-codec s | reference s | ratio | target | peak MiB |\n|---|---:|---:|---:|---:|---:|\n");
  for (Row& row : rows) {
    for (int i = 0; i < runs; ++i) {
      const RunResult a = RunProgram(row.ours);
      const RunResult b = RunProgram(row.theirs);
      if (!a.ok || !b.ok) {
        std::fprintf(stderr, "splicer-codec-bench: a run failed (%s)\n", row.what);
        return 1;
      }
      row.oursTimes.push_back(a.seconds);
      row.theirsTimes.push_back(b.seconds);
      if (a.maxRssKiB > row.rss) row.rss = a.maxRssKiB;
    }
    const double ours = Median(row.oursTimes);
    const double theirs = Median(row.theirsTimes);
    const double ratio = theirs > 0 ? ours / theirs : 0;
    met = met && ratio <= row.target;
    std::printf("| %s | %.3f | %.3f | %.2f | %.1f | %.1f |\n", row.what, ours, theirs, ratio, row.target,
                static_cast<double>(row.rss) / 1024.0);
  }
  fs::remove(out);
  fs::remove(ref);
  return met ? 0 : 1;
}
