// The command line, run as a separate process: exit statuses, messages and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "io/file_env.h"
#include "support/cli_process.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

#ifdef _WIN32
#include "support/held_file.h"
#else
#include <sys/wait.h>
#endif

namespace {

using testing_support::FileExists;
using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

using testing_support::CliResult;

// The program's path as the system's shell takes it.
std::string CliPath() { return testing_support::ShellPath(SPLICER_CLI_PATH); }

// The tests below start the program through here, except the one on JSON paths, which builds its
// own shell line.
CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::RunProgram(SPLICER_CLI_PATH, dir, args);
}

// Three consecutive 10-minute RINEX pieces at 30 s, named a.05o, b.05o, c.05o.
std::vector<std::string> WriteRinexPieces(const TempDir& dir, std::vector<RinexGenOptions>* optionsOut = nullptr) {
  RinexGenOptions o;
  // 20 epochs at 30 s run from 00:00:00 to 00:09:30, and the next piece begins one interval later,
  // at 00:10:00. Neighbours are thus 30 s apart, within the default maximum of 120 s. Leaving out
  // b.05o puts 630 s between a.05o (end 00:09:30) and c.05o (start 00:20:00), which several tests
  // use as their gap.
  o.epochs = 20;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    // Each piece is derived from the one before, so o must carry over from round to round.
    if (i > 0) o = FollowingFile(o, o.interval);
    std::string obs = dir.File(std::string(1, static_cast<char>('a' + i)) + ".05o");
    EXPECT_TRUE(WriteRinexObs(obs, o));
    // The navigation file differs from its observation file only in the last letter: a.05o gets
    // a.05n.
    EXPECT_TRUE(WriteRinexNav(obs.substr(0, obs.size() - 1) + "n", o));
    paths.push_back(obs);
    if (optionsOut) optionsOut->push_back(o);
  }
  return paths;
}

// Writes two B-files with their E-files, the second starting 10 s after the first. The header in
// second goes to the later file only, so a test can make the pair differ in one fact. The later
// file comes first in the result: index 0 is the later, index 1 the earlier, and joins given in
// that order also test the sorting by time.
std::vector<std::string> WriteBPieces(const TempDir& dir, const bfile_gen::GenHeader& second = {}) {
  bfile_gen::SetOptions set;
  set.folder = dir.Path();
  set.files = 1;
  set.epochsPerFile = 10;
  set.maxSats = 4;
  std::vector<bfile_gen::GenFile> first, next;
  std::string error;
  EXPECT_TRUE(bfile_gen::WriteSet(set, &first, &error)) << error;
  // Set only after the first file is written, which therefore keeps the default header.
  set.header = second;
  // Another site gives other file names (ESITFA.001 beside ESITEA.001), so the second set doesn't
  // overwrite the first.
  set.site = "SITF";
  set.startSecondsOfWeek += 10;
  EXPECT_TRUE(bfile_gen::WriteSet(set, &next, &error)) << error;
  return {next[0].bPath, first[0].bPath};
}

TEST(CliUsageTest, WrongUsageExits64WithAReason) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  WriteFile(dir.File("notes.txt"), "hello\n");
  // The second row passes A.05O beside a.05o: names that differ only in case count as one input,
  // which leaves fewer than two.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{pieces[0]}, "There are fewer than two files in the list, cannot join"},
      {{pieces[0], dir.Path() + "/A.05O"}, "There are fewer than two files in the list, cannot join"},
      {{"-t", "gps", pieces[0], pieces[1]}, "--type"},
      {{"-g", "-1", pieces[0], pieces[1]}, "--max-gap"},
      {{"-g", "1.5", pieces[0], pieces[1]}, "--max-gap"},
      {{pieces[0], dir.File("notes.txt")}, "notes.txt is neither a RINEX observation file nor a B-file"},
      {{dir.File("gone1.05o"), dir.File("gone2.05o")}, "none of the input files was found"},
      {{"--bogus", pieces[0], pieces[1]}, "bogus"},
      {{pieces[0], dir.Path(), pieces[1]}, " is a folder: give the files in it (or use the batch mode)"},
      {{"-o", dir.Path(), pieces[0], pieces[1]}, "The output " + dir.Path() + " is a folder"},
      {{"-f", "-o", dir.Path(), pieces[0], pieces[1]}, "The output " + dir.Path() + " is a folder"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, 64) << c.says;
    // Both streams are searched together, so a row doesn't fix which of them carries the reason.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  // a.NUO is the default output when a.05o is the first input; wrong usage must stop before it is
  // created.
  EXPECT_FALSE(FileExists(dir.File("a.NUO")));
}

TEST(CliUsageTest, AMissingInputIsPassedOverSayingItIsNotFound) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // The two inputs that remain are neighbours, so the join still succeeds. Only when none of the
  // inputs exists is it wrong usage, as in the table above.
  CliResult r = RunCli(dir, {"-o", dir.File("joined.05o"), pieces[0], dir.File("typo.05o"), pieces[1]});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("typo.05o passed over: not found"), std::string::npos) << r.out << r.err;
}

TEST(CliUsageTest, HelpAndVersionExitZero) {
  TempDir dir;
  const CliResult help = RunCli(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // The default maximum gap and every exit status.
  EXPECT_NE(help.out.find("--max-gap INT:INT in [0 - 2147483647]=120"), std::string::npos) << help.out;
  // The texts include the column spacing of the help, so a change of layout fails here as well as
  // a change of wording.
  for (const char* line : {"0        joined", "2        refused: the files overlap", "3        refused: a gap",
                           "4        refused: different receiver types",
                           "5        refused: different capabilities or observation types",
                           "6        refused: different navigation versions",
                           "7        refused: different channel or receiver versions",
                           "9        an input or output error",
                           "10       refused (--strict): something would be left out", "64       wrong usage",
                           "128+n    stopped by signal n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  CliResult v = RunCli(dir, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_NE(v.out.find("splicer-cli"), std::string::npos);
}

TEST(CliUsageTest, MixedTypesAreRefusedNamingBothFiles) {
  TempDir dir;
  auto rinex = WriteRinexPieces(dir);
  auto b = WriteBPieces(dir);
  // No --type is given, so the program has to tell the two kinds apart from the files themselves.
  CliResult r = RunCli(dir, {rinex[0], b[0]});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("mixed file types"), std::string::npos) << r.err;
}

TEST(CliJoinTest, JoinsShuffledRinexPiecesIntoTheDefaultOutput) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // Taken before the run, so that the check at the end compares the inputs with their state before
  // the join.
  InputGuard guard(pieces);
  // Given as c, a, b and then c once more in capitals. The repeat is only a notice, and the count
  // in the summary stays at 3.
  CliResult r = RunCli(dir, {pieces[2], pieces[0], pieces[1], dir.Path() + "/C.05O"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("File is already in the list."), std::string::npos);
  EXPECT_NE(r.out.find("Joined 3 files"), std::string::npos) << r.out;
  const std::string out = dir.File("c.NUO");  // first input cut before its last dot
  ASSERT_TRUE(FileExists(out));
  EXPECT_TRUE(FileExists(dir.File("c.NUN")));
  std::vector<std::string> expected;
  // pieces is in time order although the command line was not, so equality proves that the join
  // sorted the inputs and neither lost nor repeated a data line.
  for (const auto& p : pieces)
    for (const auto& line : DataLines(ReadFile(p))) expected.push_back(line);
  EXPECT_EQ(DataLines(ReadFile(out)), expected);
  guard.ExpectUnchanged();
}

TEST(CliJoinTest, OneInputWrittenWithEitherSeparatorIsOneFile) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // The backslash must count as a separator on POSIX systems too. No folder x is created, so the
  // second path can't be opened as it stands there: the program has to reduce "x/.." as text
  // before it can see that this is b.05o again.
  const std::string backslashed = dir.Path() + "\\a.05o", dotted = dir.Path() + "/x/.././b.05o";
  CliResult r = RunCli(dir, {"-o", dir.File("all.05o"), pieces[0], backslashed, pieces[1], dotted, pieces[2]});
  EXPECT_EQ(r.status, 0) << r.err;
  // The notice repeats the path as the user typed it, not in its reduced form.
  for (const std::string& again : {backslashed, dotted})
    EXPECT_NE(r.err.find("File is already in the list. " + again), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Joined 3 files"), std::string::npos) << r.out;
}

#ifndef _WIN32
TEST(CliJoinTest, OneInputReachedThroughALinkIsOneFile) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  const std::string linked = dir.File("link.05o");
  // The two names have nothing in common as text, so the repeat can only be recognised by asking
  // the file system which file a name leads to.
  ASSERT_EQ(symlink(pieces[1].c_str(), linked.c_str()), 0);
  CliResult r = RunCli(dir, {"-o", dir.File("all.05o"), pieces[0], pieces[1], linked, pieces[2]});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("File is already in the list. " + linked), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Joined 3 files"), std::string::npos) << r.out;
}
#endif

// text without its "PGM / RUN BY / DATE" line, which carries the minute of
// the join.
std::string WithoutRunDate(const std::string& text) {
  // Text without the label comes back unchanged, so the helper can be applied to B-files and
  // E-files as well.
  const size_t label = text.find("PGM / RUN BY / DATE");
  if (label == std::string::npos) return text;
  // When the label is on the first line rfind finds nothing, and npos + 1 wraps to 0, the start of
  // the text.
  const size_t start = text.rfind('\n', label) + 1, end = text.find('\n', label);
  return text.substr(0, start) + text.substr(end == std::string::npos ? text.size() : end + 1);
}

// Folder names outside any ANSI code page: the same inputs join to the same
// bytes as in a folder with a plain name, and the summary names the outputs
// in UTF-8.
TEST(CliJoinTest, FoldersNamedInAnyScriptGiveTheSameOutputs) {
  // The joins in this folder are the reference that the outputs from the other folders are
  // compared with.
  TempDir plain;
  auto rinex = WriteRinexPieces(plain);
  auto b = WriteBPieces(plain);
  ASSERT_EQ(RunCli(plain, {"-q", "-o", plain.File("all.05o"), rinex[2], rinex[0], rinex[1]}).status, 0);
  ASSERT_EQ(RunCli(plain, {"-q", "-o", plain.File("BALL.NEW"), b[0], b[1]}).status, 0);
  for (const char* name : {"Αθήνα", "東京", "Zürich"}) {
    TempDir dir;
    const std::string folder = dir.File(name);
    std::filesystem::create_directory(FsPath(folder));
    std::vector<std::string> copies;
    for (const std::string& path : {rinex[0], rinex[1], rinex[2], b[0], b[1]}) {
      // Drops the folder and the separator after it, leaving the bare file name.
      const std::string file = path.substr(plain.Path().size() + 1);
      WriteFile(folder + "/" + file, ReadFile(path));
      // Written with "/" but passed with "\\", so each name is tested together with the other
      // separator. The copies keep the order a, b, c, later B-file, earlier B-file, which the
      // indices below rely on.
      copies.push_back(folder + "\\" + file);
    }
    // Navigation files and E-files are not named on the command line; the program finds them
    // beside the inputs, so they have to be copied too.
    for (const char* companion : {"a.05n", "b.05n", "c.05n", "ESITEA.001", "ESITFA.001"})
      WriteFile(folder + "/" + companion, ReadFile(plain.File(companion)));

    CliResult r = RunCli(dir, {"-o", folder + "\\all.05o", copies[2], copies[0], copies[1]});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    // The navigation output is named after the -o path, keeping its folder and separator as given;
    // only the last letter changes.
    EXPECT_NE(r.out.find(folder + "\\all.05n"), std::string::npos) << r.out;
    r = RunCli(dir, {"-o", folder + "\\BALL.NEW", copies[3], copies[4]});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    // The run date is cut from both sides because the joins may fall in different minutes. All
    // other bytes must agree.
    for (const char* output : {"all.05o", "all.05n", "BALL.NEW", "EALL.NEW"})
      EXPECT_EQ(WithoutRunDate(ReadFile(folder + "/" + output)), WithoutRunDate(ReadFile(plain.File(output))))
          << name << "/" << output;
  }
}

#ifdef _WIN32
// An input another program holds open without sharing it can be neither
// read nor typed: an input/output error naming it, not "neither ... nor".
TEST(CliJoinTest, AnInputHeldOpenIsAnIoErrorNamingIt) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // Keeps the file open until the end of the test, so it covers the whole run of the program.
  testing_support::HeldFile hold(pieces[1], testing_support::HeldFile::kNoSharing);
  // Without a real hold the join would succeed and the checks below would fail for the wrong
  // reason.
  ASSERT_TRUE(hold.IsHeld());
  CliResult r = RunCli(dir, {pieces[0], pieces[1]});
  // 9 is the status for input and output errors. 64 would blame the command line for a file that
  // is merely in use.
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.err.find(pieces[1] + " cannot be read: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("neither"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir.File("a.NUO")));
}
#endif

TEST(CliJoinTest, ExistingOutputNeedsForceAndIsReplacedOnlyWithIt) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  const std::string out = dir.File("day.05o");
  // A known text in place of a real join, so that the checks below can tell whether the file was
  // touched.
  WriteFile(out, "previous output\n");
  CliResult r = RunCli(dir, {"-o", out, pieces[0], pieces[1]});
  // Refused as wrong usage, although the two inputs could be joined.
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("--force"), std::string::npos);
  EXPECT_EQ(ReadFile(out), "previous output\n");

  // A refused join leaves the previous output as it was, even with --force.
  r = RunCli(dir, {"-f", "-q", "-o", out, pieces[0], pieces[2]});
  // a.05o and c.05o are 630 s apart, over the default maximum of 120 s. --force allows replacing
  // the output but doesn't loosen the join rules.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(ReadFile(out), "previous output\n");

  // Without -q, so that the empty standard error checked below isn't just the effect of that
  // option.
  r = RunCli(dir, {"-f", "-o", out, pieces[0], pieces[1]});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(out), "previous output\n");
  EXPECT_EQ(r.err, "") << "no progress bar when standard error is not a terminal";
}

TEST(CliJoinTest, GapRefusalPrintsTheDialogMessageAndWhichFiles) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // 60 instead of the default 120, so the message must quote the limit in force and not a fixed
  // text.
  CliResult r = RunCli(dir, {"-g", "60", pieces[0], pieces[2]});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("Files are more than 60 seconds apart, cannot join\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a.05o"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("c.05o"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir.File("a.NUO")));
}

// Each row changes one fact of a second file that otherwise continues the first. In the overlap
// row it starts at 00:05:00 while the first ends at 00:09:30. Status 6, for nav versions, is
// covered by the B-file table further down.
TEST(CliJoinTest, EveryRinexRefusalReachesItsExitStatus) {
  struct Case {
    const char* name;
    int status;
    void (*change)(RinexGenOptions&);
  } cases[] = {
      {"overlap", 2, [](RinexGenOptions& o) { o.minute -= 5; }},
      {"receiver type", 4, [](RinexGenOptions& o) { o.receiverType = "ORBIX Z-12"; }},
      {"capability", 5, [](RinexGenOptions& o) { o.types = {"L1", "C1"}; }},
      {"type list", 5, [](RinexGenOptions& o) { o.types = {"L1", "C1", "P2", "L2"}; }},
      {"receiver version", 7, [](RinexGenOptions& o) { o.receiverVersion = "1.25"; }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RinexGenOptions first;
    first.epochs = 20;
    RinexGenOptions second = FollowingFile(first, first.interval);
    // Applied after FollowingFile, so only the second file differs from the first.
    c.change(second);
    ASSERT_TRUE(WriteRinexObs(dir.File("a.05o"), first));
    ASSERT_TRUE(WriteRinexObs(dir.File("b.05o"), second));
    // The later file is given first, so the pair has to be put in time order before it is
    // compared.
    CliResult r = RunCli(dir, {dir.File("b.05o"), dir.File("a.05o")});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("cannot join"), std::string::npos) << c.name;
  }
}

// --overlap keep-first joins an overlapping pair, leaving out the later
// file's repeated epochs (a left-out notice: --strict refuses);
// --allow-firmware-change joins files of two receiver versions, the new
// version carried as an event record. Without them both stay refused.
TEST(CliJoinTest, OverlapAndFirmwareOptionsJoinWhatIsOtherwiseRefused) {
  struct Case {
    const char* name;
    void (*change)(RinexGenOptions&);
    std::vector<std::string> options;
    // 0 for a join, 10 when --strict refuses what would be left out, 64 for a value --overlap
    // doesn't know. The other numbers are the refusal that applies without the option.
    int status;
    const char* says;
  } cases[] = {
      {"overlap", [](RinexGenOptions& o) { o.minute -= 2; }, {}, 2, "cannot join"},
      {"overlap, refuse", [](RinexGenOptions& o) { o.minute -= 2; }, {"--overlap", "refuse"}, 2, "cannot join"},
      {"overlap, keep-first", [](RinexGenOptions& o) { o.minute -= 2; }, {"--overlap", "keep-first"}, 0,
       "b.05o: 4 epochs from 00:08:30 to 00:10:00 are already in a.05o and are left out"},
      {"overlap, keep-first, strict", [](RinexGenOptions& o) { o.minute -= 2; },
       {"--overlap", "keep-first", "--strict"}, 10,
       "b.05o: 4 epochs from 00:08:30 to 00:10:00 are already in a.05o and are left out"},
      {"overlap, another value", [](RinexGenOptions& o) { o.minute -= 2; }, {"--overlap", "keep-last"}, 64,
       "--overlap"},
      {"firmware", [](RinexGenOptions& o) { o.receiverVersion = "1.25"; }, {}, 7, "cannot join"},
      {"firmware, allowed", [](RinexGenOptions& o) { o.receiverVersion = "1.25"; }, {"--allow-firmware-change"}, 0,
       "joined across the firmware change"},
      {"receiver type, firmware allowed", [](RinexGenOptions& o) { o.receiverType = "ORBIX Z-12"; },
       {"--allow-firmware-change"}, 4, "cannot join"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RinexGenOptions first;
    // 21 epochs end at 00:10:00, so the following file starts at 00:10:30, or at 00:08:30 once two
    // minutes are taken off. The epochs at 00:08:30, 00:09:00, 00:09:30 and 00:10:00 are then in
    // both files: the 4 that the messages name.
    first.epochs = 21;
    RinexGenOptions second = FollowingFile(first, first.interval);
    c.change(second);
    ASSERT_TRUE(WriteRinexObs(dir.File("a.05o"), first));
    ASSERT_TRUE(WriteRinexObs(dir.File("b.05o"), second));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", dir.File("out.05o"), dir.File("b.05o"), dir.File("a.05o")});
    const CliResult r = RunCli(dir, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The output must exist exactly when the join succeeded, so a refusal may not leave one
    // behind.
    EXPECT_EQ(FileExists(dir.File("out.05o")), c.status == 0);
    // True only for the row that joins across the firmware change.
    if (c.status == 0 && second.receiverVersion == "1.25") {
      // The new version in the data, after the header.
      const std::string joined = ReadFile(dir.File("out.05o"));
      const size_t data = joined.find("END OF HEADER");
      // Searching from the end of the header skips the header's own receiver line and finds the
      // one in the event record.
      const size_t line = joined.find("REC # / TYPE / VERS", data);
      ASSERT_NE(line, std::string::npos);
      // In a RINEX header line the value stands before its label, hence the search backwards from
      // the label.
      EXPECT_NE(joined.rfind("1.25", line), std::string::npos);
      // The version must lie after the header, otherwise the match would be the header's own. This
      // says something only together with the line above, since npos would also be greater than
      // data.
      EXPECT_GT(joined.rfind("1.25", line), data);
    }
  }
}

TEST(CliJoinTest, NothingReadableIsAnIoError) {
  TempDir dir;
  // Only the label of the first header line, with the 60 columns before it blank: it looks like a
  // RINEX file but has no version to read.
  WriteFile(dir.File("a.05o"), std::string(60, ' ') + "RINEX VERSION / TYPE\n");
  WriteFile(dir.File("b.05o"), std::string(60, ' ') + "RINEX VERSION / TYPE\n");
  // The type is given, so the failure has to come from reading the headers and not from working
  // out what kind of files these are.
  CliResult r = RunCli(dir, {"-t", "rinex", dir.File("a.05o"), dir.File("b.05o")});
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.err.find("An IO Error Occured. If Trimble-Rinex check for bad file Headers"), std::string::npos);
}

TEST(CliJoinTest, BFilesJoinByContentAndTheirRefusalsReachTheirStatus) {
  {
    TempDir dir;
    auto b = WriteBPieces(dir);
    InputGuard guard(b);
    // No --type here: B-files are recognised from what they hold. The E-file output takes its name
    // from the B-file output, BJOIN.NEW giving EJOIN.NEW.
    CliResult r = RunCli(dir, {"-o", dir.File("BJOIN.NEW"), b[0], b[1]});
    EXPECT_EQ(r.status, 0) << r.err;
    // b[1] is the earlier file: its header, then every epoch of both files
    // byte for byte; the E-files one after the other.
    const std::string early = ReadFile(b[1]), late = ReadFile(b[0]);
    // The first 90 bytes of the later file are its header, which the join leaves out.
    EXPECT_EQ(ReadFile(dir.File("BJOIN.NEW")), early + late.substr(90));
    EXPECT_EQ(ReadFile(dir.File("EJOIN.NEW")), ReadFile(dir.File("ESITEA.001")) + ReadFile(dir.File("ESITFA.001")));
    guard.ExpectUnchanged();
  }
  struct Case {
    const char* name;
    int status;
    void (*change)(bfile_gen::GenHeader&);
  } cases[] = {
      {"receiver", 4, [](bfile_gen::GenHeader& h) { h.receiver = "RCV-A"; }},
      {"capability", 5, [](bfile_gen::GenHeader& h) { h.capability = 2; h.measPerSat = 2; }},
      {"nav version", 6, [](bfile_gen::GenHeader& h) { h.navVersion = "2.11"; }},
      {"chan version", 7, [](bfile_gen::GenHeader& h) { h.chanVersion = "1.24"; }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    bfile_gen::GenHeader second;
    // Changes the later file only; the earlier keeps the default header.
    c.change(second);
    auto b = WriteBPieces(dir, second);
    // The type is given here, while the join above had it detected, so both ways are covered.
    CliResult r = RunCli(dir, {"--type", "b", b[0], b[1]});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("cannot join"), std::string::npos) << c.name;
  }
}

// The header of a RINEX text, up to and including its END OF HEADER line: a
// file that holds no observation epoch.
std::string HeaderOnly(const std::string& text) {
  const size_t label = text.find("END OF HEADER");
  // The + 1 keeps the line end. If the label is missing, find gives npos, the sum wraps to 0 and
  // the result is an empty text.
  return text.substr(0, text.find('\n', label) + 1);
}

TEST(CliStrictTest, RefusesWhatWouldLeaveSomethingOutAndJoinsTheRest) {
  struct Case {
    const char* name;
    void (*change)(const TempDir& dir);  // on the pieces a.05o, b.05o, c.05o and their .05n
    std::string leftOut;                 // what the refusal names; "" for a clean join
  } cases[] = {
      {"clean", [](const TempDir&) {}, ""},
      {"header only",
       [](const TempDir& dir) { WriteFile(dir.File("b.05o"), HeaderOnly(ReadFile(dir.File("b.05o")))); },
       "b.05o: holds no observation epoch"},
      {"missing input",
       [](const TempDir& dir) {
         // The navigation file goes too, so that the missing observation file is the only thing
         // there is to report.
         std::filesystem::remove(FsPath(dir.File("b.05o")));
         std::filesystem::remove(FsPath(dir.File("b.05n")));
       },
       "b.05o passed over: not found"},
      {"missing navigation file", [](const TempDir& dir) { std::filesystem::remove(FsPath(dir.File("b.05n"))); },
       "b.05n not found: the navigation records of b.05o are missing from the joined navigation file"},
  };
  for (const auto& c : cases) {
    // The same change is run both ways: what --strict refuses must be just a notice without it.
    // Each run has a folder of its own, so no output carries over.
    for (const bool strict : {true, false}) {
      TempDir dir;
      auto pieces = WriteRinexPieces(dir);
      c.change(dir);
      const std::string out = dir.File("day.05o");
      // An older output shows that a strict refusal leaves it alone. It is also why -f is among
      // the arguments, since an existing output is otherwise wrong usage.
      WriteFile(out, "previous output\n");
      // A gap wide enough for a join without b.05o's epochs.
      std::vector<std::string> args = {"-f", "-g", "1200", "-o", out, pieces[0], pieces[1], pieces[2]};
      if (strict) args.insert(args.begin(), "--strict");
      const CliResult r = RunCli(dir, args);
      const std::string what = std::string(c.name) + (strict ? " with --strict" : " without --strict");
      if (strict && !c.leftOut.empty()) {
        EXPECT_EQ(r.status, 10) << what << ": " << r.err;
        // The item must come directly after the headline, on a line of its own.
        EXPECT_NE(r.err.find("Nothing was joined: something would be left out (--strict)\n" + c.leftOut + "\n"),
                  std::string::npos)
            << what << ": " << r.err;
        // The summary of a join goes to standard output, so a refusal leaves that empty.
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(ReadFile(out), "previous output\n") << what;
        EXPECT_FALSE(FileExists(dir.File("day.05n"))) << what;
        // New output is staged under a name that contains ".day." before it takes its final place.
        // A refusal must clean that up too.
        for (const auto& entry : std::filesystem::directory_iterator(FsPath(dir.Path())))
          EXPECT_EQ(entry.path().filename().string().find(".day."), std::string::npos)
              << what << ": a staged file is left: " << entry.path().string();
      } else {
        // Reached without --strict and by the clean case with it. Where b.05o drops out, the 630 s
        // between a.05o and c.05o pass because of -g 1200.
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_NE(r.out.find("Joined "), std::string::npos) << what << ": " << r.out;
        EXPECT_NE(ReadFile(out), "previous output\n") << what;
        EXPECT_TRUE(FileExists(dir.File("day.05n"))) << what;
        if (!c.leftOut.empty()) {
          // The same sentence as in the refusal, now as a notice behind the program's name.
          EXPECT_NE(r.err.find("splicer-cli: " + c.leftOut + "\n"), std::string::npos) << what;
        }
      }
    }
  }
}

TEST(CliStrictTest, APartialBFileEpochOrEFileRecordRefusesAStrictJoin) {
  // The first round damages the later B-file, the second the earlier file's E-file. Either one
  // alone must be enough for a refusal.
  for (const bool epoch : {true, false}) {
    TempDir dir;
    auto b = WriteBPieces(dir);  // b[1] is the earlier file
    if (epoch) {
      // Three bytes fewer leave the last epoch of the later file incomplete.
      std::filesystem::resize_file(FsPath(b[0]), std::filesystem::file_size(FsPath(b[0])) - 3);
    } else {
      // Two stray bytes can't form a record, hence the "2 bytes" in the expected message.
      WriteFile(dir.File("ESITEA.001"), ReadFile(dir.File("ESITEA.001")) + "xx");
    }
    const std::string says = epoch ? "partial last epoch" : "ESITEA.001: partial last record dropped (2 bytes)";
    CliResult r = RunCli(dir, {"--strict", "-o", dir.File("BJOIN.NEW"), b[0], b[1]});
    EXPECT_EQ(r.status, 10) << says << ": " << r.err;
    EXPECT_NE(r.err.find("Nothing was joined: something would be left out (--strict)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("BJOIN.NEW"))) << says;
    EXPECT_FALSE(FileExists(dir.File("EJOIN.NEW"))) << says;
    // The same inputs without --strict. No -f is needed, because the refusal left no output
    // behind.
    r = RunCli(dir, {"-o", dir.File("BJOIN.NEW"), b[0], b[1]});
    EXPECT_EQ(r.status, 0) << says << ": " << r.err;
    EXPECT_TRUE(FileExists(dir.File("BJOIN.NEW"))) << says;
  }
}

// Neighbours whose observation types differ: refused with the hint, joined
// with --merge-types.
TEST(CliMergeTypesTest, DifferentTypesAreRefusedUnlessMerged) {
  TempDir dir;
  RinexGenOptions a;
  a.epochs = 10;
  a.types = {"L1", "C1", "L2", "P2"};
  RinexGenOptions b = FollowingFile(a, a.interval);
  // Set after FollowingFile, so the second file continues the first in time and differs only in
  // its types: it lacks L2 and adds S1.
  b.types = {"L1", "C1", "P2", "S1"};
  ASSERT_TRUE(WriteRinexObs(dir.File("a.05o"), a));
  ASSERT_TRUE(WriteRinexObs(dir.File("b.05o"), b));
  CliResult r = RunCli(dir, {"-o", dir.File("day.05o"), dir.File("a.05o"), dir.File("b.05o")});
  // The same status as a different capability. The message must list both sets and name the option
  // that would help.
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("a.05o has observation types L1 C1 L2 P2, b.05o has L1 C1 P2 S1: use --merge-types to join "
                       "them with the union of their types"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(dir.File("day.05o")));
  r = RunCli(dir, {"--merge-types", "-o", dir.File("day.05o"), dir.File("a.05o"), dir.File("b.05o")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first file's types keep their order and the new one follows: L1 C1 L2 P2, then S1, 5 in
  // all. The string is the start of the RINEX 2 header line, with the count and each type set to
  // the right in 6 columns.
  EXPECT_NE(testing_support::ReadFile(dir.File("day.05o")).find("     5    L1    C1    L2    P2    S1"),
            std::string::npos);
}

TEST(CliStrictTest, ANoticeThatLeavesNothingOutDoesNotRefuse) {
  // No navigation file beside any input: said, but nothing is missing.
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // All three are removed, not one: a single missing file among others means lost records and
  // refuses a strict join, while none at all means there is no navigation output to be incomplete.
  for (const char* nav : {"a.05n", "b.05n", "c.05n"}) std::filesystem::remove(FsPath(dir.File(nav)));
  const CliResult r = RunCli(dir, {"--strict", "-o", dir.File("day.05o"), pieces[0], pieces[1]});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no navigation files were found beside the inputs"), std::string::npos) << r.err;
  EXPECT_TRUE(FileExists(dir.File("day.05o")));
}

// The document --json prints, as json_summary.cpp lays it out: members one
// per line, each input, skipped input, output and notice on a line of its
// own. inputs: the lines of the inputs, without their indent and commas.
std::string JsonDoc(const std::string& status, int exit, const std::string& message, const std::string& detail,
                    const std::vector<std::string>& inputs, const std::vector<std::string>& skipped,
                    const std::vector<std::string>& outputs, const std::vector<std::string>& notices) {
  // An empty list is "[]" on the member's own line. Otherwise the items are indented by four
  // blanks, with a comma after each but the last, since JSON allows none there.
  const auto list = [](const std::vector<std::string>& items) {
    if (items.empty()) return std::string("[]");
    std::string text = "[\n";
    for (size_t i = 0; i < items.size(); ++i) text += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return text + "  ]";
  };
  // The texts go in as they are. Callers escape message and detail, and give list items as
  // complete JSON values, with quotes around plain strings.
  return "{\n  \"status\": \"" + status + "\",\n  \"exit\": " + std::to_string(exit) + ",\n  \"message\": \"" +
         message + "\",\n  \"detail\": \"" + detail + "\",\n  \"inputs\": " + list(inputs) +
         ",\n  \"skipped\": " + list(skipped) + ",\n  \"outputs\": " + list(outputs) +
         ",\n  \"notices\": " + list(notices) + "\n}\n";
}

// text as it stands inside a JSON string: each "\\" doubled (the
// separators of Windows paths).
std::string InJson(const std::string& text) {
  // Only backslashes are handled. Text with quotes or control characters needs its escapes written
  // out, as the test on JSON paths does.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The line of one piece of WriteRinexPieces: path and its 10 minutes from
// 00:MM:00 to 00:MM+9:30 of 2005-04-02 in GPS time, in UTC: GPS time was 13 s
// ahead of UTC in 2005.
std::string PieceLine(const std::string& path, int minute) {
  char first[32], times[96];
  // 13 s before 00:00:00 falls on the previous day, so the first piece can't use the general form.
  if (minute == 0) {
    std::snprintf(first, sizeof first, "2005-04-01T23:59:47Z");
  } else {
    // Minute 10 stands for 00:10:00 GPS, which is 00:09:47 UTC, hence minute - 1.
    std::snprintf(first, sizeof first, "2005-04-02T00:%02d:47Z", minute - 1);
  }
  // The last epoch is 9 min 30 s after the first: for minute 10 that is 00:19:30 GPS, so 00:19:17
  // UTC. The path must already be escaped by the caller.
  std::snprintf(times, sizeof times, "\"first\": \"%s\", \"last\": \"2005-04-02T00:%02d:17Z\"", first, minute + 9);
  return "{\"path\": \"" + path + "\", " + times + ", \"form\": \"RINEX 2\"}";
}

TEST(CliJsonTest, AJoinPrintsOnlyTheDocumentOnStandardOutput) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  const std::string out = dir.File("day.05o"), nav = dir.File("day.05n");
  // Given out of order: the inputs are listed in join order.
  const CliResult r = RunCli(dir, {"--json", "-o", out, pieces[1], pieces[0], pieces[2]});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so one extra line beside the document fails the test. The
  // message gives observation times in GPS time (00:00:00), the inputs theirs in UTC (23:59:47 the
  // day before).
  EXPECT_EQ(r.out, JsonDoc("joined", 0,
                           "Joined 3 files, first observation 2005-04-02 00:00:00, last observation "
                           "2005-04-02 00:29:30: " + InJson(out) + ", " + InJson(nav),
                           "", {PieceLine(InJson(pieces[0]), 0), PieceLine(InJson(pieces[1]), 10), PieceLine(InJson(pieces[2]), 20)}, {},
                           {"\"" + InJson(out) + "\"", "\"" + InJson(nav) + "\""}, {}));
  // The join has nothing to report, so even standard error stays empty.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(FileExists(out));
  // --quiet leaves the document as it is.
  EXPECT_EQ(RunCli(dir, {"--json", "-q", "-f", "-o", out, pieces[1], pieces[0], pieces[2]}).out, r.out);
}

// A set-up change leaves nothing out: --strict joins, and the document
// lists its notices with the others.
TEST(CliJsonTest, ASetUpChangeIsANoticeThatDoesNotRefuse) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  std::string b = ReadFile(pieces[1]);
  const size_t antenna = b.find("ACMEANT1.00");
  // Checked first because replace would throw on npos.
  ASSERT_NE(antenna, std::string::npos);
  // Exactly 11 characters for 11, so the label behind it stays in its column and the header
  // remains valid.
  b.replace(antenna, 11, "NONAME ANT ");
  WriteFile(pieces[1], b);
  const std::string out = dir.File("day.05o"), nav = dir.File("day.05n");
  const CliResult r = RunCli(dir, {"--json", "--strict", "-o", out, pieces[2], pieces[1], pieces[0]});
  EXPECT_EQ(r.status, 0) << r.err;
  // Changing one file gives two notices: b.05o differs from a.05o, and c.05o, which still has the
  // old antenna, differs from b.05o in turn.
  EXPECT_EQ(r.out, JsonDoc("joined", 0,
                           "Joined 3 files, first observation 2005-04-02 00:00:00, last observation "
                           "2005-04-02 00:29:30: " + InJson(out) + ", " + InJson(nav),
                           "", {PieceLine(InJson(pieces[0]), 0), PieceLine(InJson(pieces[1]), 10), PieceLine(InJson(pieces[2]), 20)}, {},
                           {"\"" + InJson(out) + "\"", "\"" + InJson(nav) + "\""},
                           {"\"b.05o: set-up lines change from a.05o (ANT # / TYPE): carried as an event record\"",
                            "\"c.05o: set-up lines change from b.05o (ANT # / TYPE): carried as an event record\""}));
  // The event record stands at the first epoch of b.05o, 00:10:00. Flag 4 says that header lines
  // follow, and 1 is their number. The 20 blanks are the antenna number field before the type.
  EXPECT_NE(ReadFile(out).find(" 05  4  2  0 10  0.0000000  4  1\r\n                    NONAME ANT "), std::string::npos);
}

TEST(CliJsonTest, ARefusalIsADocumentToo) {
  TempDir dir;
  RinexGenOptions first;
  first.epochs = 20;
  RinexGenOptions second = FollowingFile(first, first.interval);
  // The second file now runs from 00:05:00 to 00:14:30 GPS and overlaps the first, which ends at
  // 00:09:30. In UTC that is 00:04:47 to 00:14:17, as the document must show.
  second.minute -= 5;
  ASSERT_TRUE(WriteRinexObs(dir.File("a.05o"), first));
  ASSERT_TRUE(WriteRinexObs(dir.File("b.05o"), second));
  const CliResult r = RunCli(dir, {"--json", dir.File("b.05o"), dir.File("a.05o")});
  EXPECT_EQ(r.status, 2) << r.err;
  const std::string detail = "a.05o ends 2005-04-02 00:09:30, b.05o begins 2005-04-02 00:05:00";
  // An assertion, because the lines below cut the detail out at this position.
  ASSERT_NE(r.err.find("Files overlap, cannot join\n" + detail), std::string::npos) << r.err;
  const size_t start = r.err.find(detail);
  // The detail goes on after the part spelled out here, so its full line is taken from standard
  // error. The document must carry the same words.
  const std::string fullDetail = r.err.substr(start, r.err.find('\n', start) - start);
  // Inputs are listed in time order, a.05o first, although b.05o was given first. A refusal has no
  // outputs.
  EXPECT_EQ(r.out, JsonDoc("overlap", 2, "Files overlap, cannot join", fullDetail,
                           {PieceLine(InJson(dir.File("a.05o")), 0),
                            "{\"path\": \"" + InJson(dir.File("b.05o")) +
                                "\", \"first\": \"2005-04-02T00:04:47Z\", \"last\": \"2005-04-02T00:14:17Z\", "
                                "\"form\": \"RINEX 2\"}"},
                           {}, {}, {}));
  // The default output is named after the first input given, here b.05o, not after the earliest.
  EXPECT_FALSE(FileExists(dir.File("b.NUO")));
}

TEST(CliJsonTest, ASkippedInputIsListedWithItsReason) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  // The file still exists and has a valid header, so it is found and read, and passed over only
  // for want of epochs.
  WriteFile(pieces[1], HeaderOnly(ReadFile(pieces[1])));
  const std::string out = dir.File("day.05o"), nav = dir.File("day.05n");
  const CliResult r = RunCli(dir, {"--json", "-g", "1200", "-o", out, pieces[0], pieces[1], pieces[2]});
  EXPECT_EQ(r.status, 0) << r.err;
  // The passed-over file appears twice, under skipped with its path and reason and among the
  // notices as a sentence. It isn't counted in "Joined 2 files".
  EXPECT_EQ(r.out, JsonDoc("joined", 0,
                           "Joined 2 files, first observation 2005-04-02 00:00:00, last observation "
                           "2005-04-02 00:29:30: " + InJson(out) + ", " + InJson(nav),
                           "", {PieceLine(InJson(pieces[0]), 0), PieceLine(InJson(pieces[2]), 20)},
                           {"{\"path\": \"" + InJson(pieces[1]) + "\", \"reason\": \"holds no observation epoch\"}"},
                           {"\"" + InJson(out) + "\"", "\"" + InJson(nav) + "\""}, {"\"b.05o: holds no observation epoch\""}));

  // The same under --strict: refused, and the document says what would be left out.
  const CliResult strict =
      RunCli(dir, {"--json", "--strict", "-f", "-g", "1200", "-o", out, pieces[0], pieces[1], pieces[2]});
  // -f is needed in this run because the first one wrote the output; without it the status would
  // be 64 and not 10.
  EXPECT_EQ(strict.status, 10) << strict.err;
  EXPECT_EQ(strict.out, JsonDoc("left-out", 10, "Nothing was joined: something would be left out (--strict)",
                                "b.05o: holds no observation epoch",
                                {PieceLine(InJson(pieces[0]), 0), PieceLine(InJson(pieces[2]), 20)},
                                {"{\"path\": \"" + InJson(pieces[1]) + "\", \"reason\": \"holds no observation epoch\"}"},
                                {}, {"\"b.05o: holds no observation epoch\""}));
}

TEST(CliJsonTest, WrongUsageIsADocumentWithStatusUsage) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  CliResult r = RunCli(dir, {"--json", pieces[0]});
  EXPECT_EQ(r.status, 64);
  // Nothing was read yet, so all the lists are empty, but the members are still present.
  EXPECT_EQ(r.out, JsonDoc("usage", 64, "There are fewer than two files in the list, cannot join", "", {}, {}, {}, {}));
  r = RunCli(dir, {"--json", "--bogus", pieces[0], pieces[1]});
  EXPECT_EQ(r.status, 64);
  const std::string start = "{\n  \"status\": \"usage\",\n  \"exit\": 64,\n";
  // Only the start is compared, so the wording of the complaint about the unknown option is left
  // open apart from the option's name.
  EXPECT_EQ(r.out.compare(0, start.size(), start), 0) << r.out;
  EXPECT_NE(r.out.find("bogus"), std::string::npos) << r.out;
}

#ifndef _WIN32
// A path as the POSIX shell takes it whatever it holds: in single quotes.
std::string ShellQuoted(const std::string& text) {
  // Inside single quotes the shell takes everything literally except the quote itself. That one is
  // written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(CliJsonTest, PathsAreWrittenAsJsonStrings) {
  TempDir dir;
  // A folder named with quotes, a tab and letters outside ASCII; the inputs
  // and the output given with "\\" before their names, as on Windows.
  const std::string folder = dir.Path() + "/say \"hi\"\tZürich 東京";
  std::filesystem::create_directory(FsPath(folder));
  std::vector<std::string> pieces;
  RinexGenOptions o;
  o.epochs = 20;
  for (const char* name : {"a.05o", "b.05o"}) {
    // The first file keeps the default start; the second continues it by one interval.
    if (!pieces.empty()) o = FollowingFile(o, o.interval);
    // Created with "/" but passed to the program with "\\", so it must translate the separator to
    // find the file. No navigation files are written, which accounts for the single notice
    // expected below.
    ASSERT_TRUE(WriteRinexObs(folder + "/" + name, o));
    pieces.push_back(folder + "\\" + name);
  }
  const std::string out = folder + "\\day.05o";
  // Standard output goes to a file so that its exact bytes can be compared, and standard error is
  // dropped.
  const std::string command = ShellQuoted(CliPath()) + " --json -o " + ShellQuoted(out) + " " +
                              ShellQuoted(pieces[0]) + " " + ShellQuoted(pieces[1]) + " >" +
                              ShellQuoted(dir.File("cli.out")) + " 2>/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  // The exit status means something only if the process ended normally, so this has to be settled
  // first.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_TRUE(FileExists(folder + "/day.05o"));
  // What a JSON string must hold for this folder: quotes and the backslash get a backslash before
  // them, the tab becomes \t, and the letters outside ASCII stay as UTF-8.
  const std::string escaped = dir.Path() + "/say \\\"hi\\\"\\tZürich 東京\\\\";
  EXPECT_EQ(ReadFile(dir.File("cli.out")),
            JsonDoc("joined", 0,
                    "Joined 2 files, first observation 2005-04-02 00:00:00, last observation 2005-04-02 00:19:30: " +
                        escaped + "day.05o",
                    "", {PieceLine(escaped + "a.05o", 0), PieceLine(escaped + "b.05o", 10)}, {},
                    {"\"" + escaped + "day.05o\""}, {"\"no navigation files were found beside the inputs\""}));
}
#endif

}  // namespace
