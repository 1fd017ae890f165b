// The command line's join: options in, a JoinJob run, an exit status out.
#ifndef SPLICER_CLI_CLI_RUN_H
#define SPLICER_CLI_CLI_RUN_H

#include <string>
#include <vector>

#include "join/observer.h"
#include "join/request.h"

enum {
  EXIT_JOINED = 0,
  EXIT_USAGE = 64  // wrong usage; a refused or failed join exits with its JoinStatus
};

struct CliOptions {
  std::vector<std::string> inputs;  // in the order given
  std::string output;               // empty: the default name
  FileKind kind = FileKind::kAuto;
  long long maxGap = 120;           // seconds
  bool force = false;
  bool quiet = false;
  // Refuse the join (exit JOIN_LEFT_OUT) when anything would be left out.
  bool strict = false;
  OverlapPolicy overlap = OverlapPolicy::kRefuse;  // --overlap
  bool allowFirmwareChange = false;                // --allow-firmware-change
  // Join RINEX files whose observation types differ (JoinRequest::mergeTypes).
  bool mergeTypes = false;
  // The summary as a JSON document on standard output (json_summary.h),
  // whatever the outcome, instead of the prose line.
  bool json = false;
  // RINEX outputs: -1 as the output's name says; compression 0 none, 1
  // gzip, 2 Unix compress, 3 bzip2; compact 0 plain RINEX, 1 compact RINEX.
  int compression = -1;
  int compact = -1;
  // Follows the join on its worker thread (may be null): see main.cpp.
  JoinObserver* observer = nullptr;
};

// Runs one join as the options say, printing to standard output and error.
// Returns the process exit status. An input given twice, however its path is
// written (IsSamePath), is dropped with a message; an input that exists but
// cannot be read ends the run with JOIN_IO_ERROR and the system's reason
// before any type is decided. A folder given as an input, or as the output
// (with or without force), is wrong usage: EXIT_USAGE with a message.
int RunJoin(const CliOptions& options);

#endif  // SPLICER_CLI_CLI_RUN_H
