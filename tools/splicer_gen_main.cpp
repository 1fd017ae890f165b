// splicer-gen: writes realistic RINEX and B-file sets, split into consecutive
// files, for trying Splicer out and for benchmarks.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_env.h"
#include "tools/bfile_gen.h"
#include "tools/gen_sets.h"
#include "tools/rinex_gen.h"

// Turns one subcommand into files on disk. CLI11 binds each option to a local variable by
// reference, so parsing fills the option structs directly, and the matching set writer then
// receives them along with the folder. The writers report through two shared outputs: the list of
// paths, printed to stdout one per line on success, and the error text, printed to stderr with
// exit code 1 on failure.
int main(int argc, char** argv) {
  CLI::App app{"Writes realistic RINEX 2.11 or 3 or B-file sets split into consecutive files.", "splicer-gen"};
  // Exactly one subcommand must be given, which is what lets the final else below stand for
  // "sample".
  app.require_subcommand(1);

  // Shared by all three subcommands, since just one of them is parsed per run.
  std::string folder;
  RinexSetOptions rinex;
  auto* rinexCmd = app.add_subcommand("rinex", "RINEX observation and navigation files");
  rinexCmd->add_option("folder", folder, "Where to write (created)")->required();
  rinexCmd->add_option("--files", rinex.files, "Number of files");
  rinexCmd->add_option("--epochs", rinex.epochsPerFile, "Epochs per file");
  rinexCmd->add_option("--interval", rinex.interval, "Seconds between epochs");
  rinexCmd->add_option("--satellites", rinex.satellites, "Satellites per epoch");
  // The comma delimiter makes "--types L1,C1,P2" three entries, kept in that order.
  rinexCmd->add_option("--types", rinex.types, "Observation types, in order")->delimiter(',');
  rinexCmd->add_flag("--no-last-obs", rinex.noTimeOfLastObs, "Leave TIME OF LAST OBS out of the headers");
  rinexCmd->add_option("--site", rinex.site, "4-character site name");
  rinexCmd->add_option("--version", rinex.version, "RINEX version: 2.11, or 3.00 to 3.05 (long names, several systems)");
  rinexCmd->add_option("--systems", rinex.systems, "RINEX 3: system letters (G R E C J S)");
  rinexCmd->add_option("--satellites-per-system", rinex.satellitesPerSystem, "RINEX 3: satellites of each system");
  rinexCmd->add_option("--signals", rinex.signalsPerSystem, "RINEX 3: signals of each system (1 to 16)");

  BFileSetOptions bset;
  auto* bCmd = app.add_subcommand("bfile", "B-files and their E-files");
  bCmd->add_option("folder", folder, "Where to write (created)")->required();
  bCmd->add_option("--files", bset.files, "Number of files");
  bCmd->add_option("--epochs", bset.epochsPerFile, "Epochs per file");
  bCmd->add_option("--interval", bset.interval, "Seconds between epochs");
  bCmd->add_option("--satellites", bset.satellites, "Satellites per epoch (12 at most)");
  bCmd->add_option("--site", bset.site, "4-character site name");

  auto* sampleCmd = app.add_subcommand("sample", "The small sample sets of the README");
  sampleCmd->add_option("folder", folder, "Where to write (created)")->required();

  Utf8Argv arguments(argc, argv);  // folder names in any script on Windows too
  // This macro returns from main on a parse error or --help, so in those cases no folder is
  // created.
  CLI11_PARSE(app, arguments.argc(), arguments.argv());

  std::error_code ec;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // not an error.
  std::filesystem::create_directories(FsPath(folder), ec);
  std::vector<std::string> written;
  std::string error;
  bool ok = true;
  // A CLI11 subcommand converts to true once it has been parsed.
  if (*rinexCmd) {
    ok = WriteRinexSet(folder, rinex, &written, &error);
  } else if (*bCmd) {
    ok = WriteBFileSet(folder, bset, &written, &error);
  } else {
    ok = WriteSampleSets(folder, &written, &error);
  }
  if (!ok) {
    std::fprintf(stderr, "splicer-gen: %s\n", error.c_str());
    return 1;
  }
  for (const auto& w : written) std::printf("%s\n", w.c_str());
  return 0;
}
