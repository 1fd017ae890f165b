/*
 * Declares the join options on a CLI11 parser and carries the parsed values on in two forms: as
 * settings for RunJoin and as command-line words. AddJoinOptions must run before the parse, which
 * fills the values object through the references bound there; the other two functions read its
 * results afterwards. The checks attached to the options confine the text values to the words that
 * ApplyJoinOptions can look up.
 */
#include "cli/join_options.h"

#include <climits>
#include <map>

std::vector<CLI::Option*> AddJoinOptions(CLI::App& app, JoinOptionValues& values) {
  std::vector<CLI::Option*> added;
  added.push_back(app.add_option("-t,--type", values.type,
                                 "File type: rinex, b or auto (decided from the files' content)")
                      ->check(CLI::IsMember({"rinex", "b", "auto"})));
  // The upper limit is INT_MAX because RunJoin casts the gap to int for the job; a larger number
  // is refused at the parse instead of being cut there.
  added.push_back(app.add_option("-g,--max-gap", values.maxGap, "Largest gap allowed between files, in seconds")
                      ->check(CLI::Range(0LL, static_cast<long long>(INT_MAX)))
                      ->capture_default_str());
  added.push_back(app.add_option("-z,--compress", values.compression,
                                 "RINEX outputs compressed as none, gz, Z or bz2 (default: as the output's name "
                                 "ends: .gz, .Z, .bz2)")
                      ->check(CLI::IsMember({"none", "gz", "Z", "bz2"})));
  // Kept in a variable because --no-crx names it in excludes, which makes the parse fail when both
  // are given.
  CLI::Option* crx = app.add_flag("--crx", values.crx,
                                  "Write the observation output in compact RINEX (default: for names ending .crx "
                                  "or a short name of type d, as in site0920.05d)");
  added.push_back(crx);
  added.push_back(
      app.add_flag("--no-crx", values.noCrx, "Write the observation output as plain RINEX whatever its name")
          ->excludes(crx));
  added.push_back(app.add_flag("-f,--force", values.force, "Replace existing output files"));
  added.push_back(app.add_flag("-q,--quiet", values.quiet, "No progress bar and no summary"));
  added.push_back(app.add_flag("--strict", values.strict,
                               "Refuse the join, writing nothing, when any input, epoch, record or navigation file "
                               "would be left out"));
  added.push_back(app.add_option("--overlap", values.overlap,
                                 "A file that begins before the one before it ends: refuse the join, or keep-first "
                                 "(its epochs up to that end are left out, with a notice)")
                      ->check(CLI::IsMember({"refuse", "keep-first"}))
                      ->capture_default_str());
  added.push_back(app.add_flag("--allow-firmware-change", values.allowFirmwareChange,
                               "Join files whose receiver versions differ (the new version carried as an event "
                               "record in RINEX)"));
  added.push_back(app.add_flag("--merge-types", values.mergeTypes,
                               "Join RINEX files whose observation types differ: the output lists the union of "
                               "their types, each record rewritten to it (blank where its file lacks a type)"));
  return added;
}

void ApplyJoinOptions(const JoinOptionValues& values, CliOptions& options) {
  static const std::map<std::string, FileKind> kinds = {
      {"auto", FileKind::kAuto}, {"rinex", FileKind::kRinex}, {"b", FileKind::kBFile}};
  // at() throws for a word not in the map, so a type added to the option's IsMember list needs an
  // entry here too.
  options.kind = kinds.at(values.type);
  options.maxGap = values.maxGap;
  static const std::map<std::string, int> compressions = {{"none", 0}, {"gz", 1}, {"Z", 2}, {"bz2", 3}};
  // An empty value means that -z was not given: compression then keeps its -1, by which the
  // output's name decides. The map has no entry for the empty word.
  if (!values.compression.empty()) options.compression = compressions.at(values.compression);
  // With neither flag compact is left as it was, -1 by default, so again the name decides.
  if (values.crx) options.compact = 1;
  if (values.noCrx) options.compact = 0;
  options.force = values.force;
  options.quiet = values.quiet;
  options.strict = values.strict;
  options.overlap = values.overlap == "keep-first" ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse;
  options.allowFirmwareChange = values.allowFirmwareChange;
  options.mergeTypes = values.mergeTypes;
}

// Rebuilds the words from the parser's own record, not from the values, so defaults that were not
// typed stay out. For example, "--strict -g 300" comes back as "--max-gap", "300", "--strict". The
// words are not quoted for a shell.
std::vector<std::string> GivenOptionWords(const std::vector<CLI::Option*>& added) {
  std::vector<std::string> words;
  for (const CLI::Option* option : added) {
    if (option->count() == 0) continue;
    const std::vector<std::string>& names = option->get_lnames();
    const std::string name = names.empty() ? "-" + option->get_snames().front() : "--" + names.front();
    // A flag takes no value, so its name stands alone, once however often it was given; the result
    // the parser stores for it must not become a word.
    if (option->get_expected_max() == 0) {  // a flag
      words.push_back(name);
      continue;
    }
    for (const std::string& value : option->results()) {
      words.push_back(name);
      words.push_back(value);
    }
  }
  return words;
}
