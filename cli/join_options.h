// The options of a join, defined once for the single join (splicer-cli
// INPUT...) and for the batch (splicer-cli batch), so that an option added
// here reaches both, and the command lines a batch plans (--plan).
#ifndef SPLICER_CLI_JOIN_OPTIONS_H
#define SPLICER_CLI_JOIN_OPTIONS_H

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/cli_run.h"

// What the options hold once parsed.
struct JoinOptionValues {
  std::string type = "auto";
  long long maxGap = 120;
  std::string compression;
  bool crx = false;
  bool noCrx = false;
  bool force = false;
  bool quiet = false;
  bool strict = false;
  std::string overlap = "refuse";
  bool allowFirmwareChange = false;
  bool mergeTypes = false;
};

// Adds -t, -g, -z, --crx, --no-crx, -f, -q, --strict, --overlap,
// --allow-firmware-change and --merge-types to app, storing into
// values (which must outlive the parse). Returns the options added, in that
// order.
std::vector<CLI::Option*> AddJoinOptions(CLI::App& app, JoinOptionValues& values);

// The parsed values into options (kind, maxGap, compression, compact,
// force, quiet, strict, overlap, allowFirmwareChange, mergeTypes).
void ApplyJoinOptions(const JoinOptionValues& values, CliOptions& options);

// The words that give the options of added that were on the command line
// again, each by its longest name ("--max-gap", "300", "--strict"), in the
// order added: the options of a planned single join.
std::vector<std::string> GivenOptionWords(const std::vector<CLI::Option*>& added);

#endif  // SPLICER_CLI_JOIN_OPTIONS_H
