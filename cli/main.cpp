// splicer-cli: joins GPS receiver files from the command line.
#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "cli/cli_run.h"
#include "gps/gps_env.h"
#include "splicer_revision.h"
#include "splicer_version.h"

int main(int argc, char** argv) {
  // Paths are UTF-8 from here on, whatever the system's code page.
  UseUtf8Console();
  Utf8Argv arguments(argc, argv);
  CLI::App app{
      "Joins GPS receiver data files recorded one after another by the same receiver\n"
      "(B-files with their E-files, or RINEX 2, 3 and 4 observation files (versions\n"
      "2.xx, 3.00 to 3.05, 4.00 to 4.02) with their navigation files) into one\n"
      "continuous file.",
      "splicer-cli"};
  CliOptions options;
  std::string type = "auto";
  app.add_option("inputs", options.inputs, "Input files, in any order")->required();
  app.add_option("-o,--output", options.output,
                 "Output path (default: the first input's name with .NUO for RINEX, .NEW for B-files)");
  app.add_option("-t,--type", type, "File type: rinex, b or auto (decided from the files' content)")
      ->check(CLI::IsMember({"rinex", "b", "auto"}));
  app.add_option("-g,--max-gap", options.maxGap, "Largest gap allowed between files, in seconds")
      ->check(CLI::Range(0LL, static_cast<long long>(INT_MAX)));
  std::string compression;
  app.add_option("-z,--compress", compression,
                 "RINEX outputs compressed as none, gz, Z or bz2 (default: as the output's name ends: "
                 ".gz, .Z, .bz2)")
      ->check(CLI::IsMember({"none", "gz", "Z", "bz2"}));
  bool crx = false, noCrx = false;
  auto* crxFlag = app.add_flag("--crx", crx,
                               "Write the observation output in compact RINEX (default: for names ending .crx "
                               "or a short name of type d, as in site0920.05d)");
  app.add_flag("--no-crx", noCrx, "Write the observation output as plain RINEX whatever its name")->excludes(crxFlag);
  app.add_flag("-f,--force", options.force, "Replace existing output files");
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
  // "splicer-cli 4.0", and " (git 1a2b3c4d5e)" when built from a git checkout.
  std::string version = std::string("splicer-cli ") + SPLICER_VERSION;
  if (*SPLICER_REVISION != '\0') version += std::string(" (git ") + SPLICER_REVISION + ")";
  app.set_version_flag("--version", version);

  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : EXIT_USAGE;
  }
  static const std::map<std::string, FileKind> kinds = {
      {"auto", FileKind::kAuto}, {"rinex", FileKind::kRinex}, {"b", FileKind::kBFile}};
  options.kind = kinds.at(type);
  static const std::map<std::string, int> compressions = {{"none", 0}, {"gz", 1}, {"Z", 2}, {"bz2", 3}};
  if (!compression.empty()) options.compression = compressions.at(compression);
  if (crx) options.compact = 1;
  if (noCrx) options.compact = 0;
  return RunJoin(options);
}
