// Runs a program and measures it: wall time and peak resident memory.
#ifndef SPLICER_BENCH_BENCH_PROCESS_H
#define SPLICER_BENCH_BENCH_PROCESS_H

#include <string>
#include <vector>

struct RunResult {
  bool ok = false;         // started and exited with status 0
  int exitStatus = -1;
  double seconds = 0.0;    // wall time
  long maxRssKiB = 0;      // peak resident set of the child
};

// Runs argv[0] (searched in PATH) with argv, standard output sent to
// stdoutPath (or /dev/null when empty) and standard error to /dev/null.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = "");

// The words for a shell command line, each after a blank and in single
// quotes (so that names with blanks pass).
std::string Quoted(const std::vector<std::string>& words);

// Median of values (0 for none).
double Median(std::vector<double> values);

#endif  // SPLICER_BENCH_BENCH_PROCESS_H
