// splicer-cli: joins GPS receiver files from the command line.
#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "cli/cli_run.h"
#include "gps/gps_env.h"

int main(int argc, char** argv) {
  // Paths are UTF-8 from here on, whatever the system's code page.
  UseUtf8Console();
  Utf8Argv arguments(argc, argv);
  CLI::App app{
      "Joins GPS receiver data files recorded one after another by the same receiver\n"
      "(B-files with their E-files, or RINEX 2 observation files with their navigation\n"
      "files) into one continuous file.",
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
  app.add_flag("-f,--force", options.force, "Replace existing output files");
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
  app.set_version_flag("--version", "splicer-cli 4.0");

  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : EXIT_USAGE;
  }
  static const std::map<std::string, FileKind> kinds = {
      {"auto", FileKind::kAuto}, {"rinex", FileKind::kRinex}, {"b", FileKind::kBFile}};
  options.kind = kinds.at(type);
  return RunJoin(options);
}
