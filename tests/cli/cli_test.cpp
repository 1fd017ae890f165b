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

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The program's path as the system's shell takes it.
std::string CliPath() {
  std::string path = SPLICER_CLI_PATH;
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "\"" + CliPath() + "\"";
  for (const auto& a : args) command += " \"" + a + "\"";
  const std::string out = dir.File("cli.out"), err = dir.File("cli.err");
  command += " >\"" + out + "\" 2>\"" + err + "\"";
  CliResult r;
#ifdef _WIN32
  // cmd.exe takes a line that starts with a quote in one more pair of
  // quotes; the wide call keeps names outside the ANSI code page.
  command = "\"" + command + " <NUL\"";
  r.status = _wsystem(FsPath(command).wstring().c_str());
#else
  command += " </dev/null";
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  // Text as the program meant it: on Windows its "\n" reach the files as CR LF.
  r.out = testing_support::ReadTextFile(out);
  r.err = testing_support::ReadTextFile(err);
  return r;
}

// Three consecutive 10-minute RINEX pieces at 30 s, named a.05o, b.05o, c.05o.
std::vector<std::string> WriteRinexPieces(const TempDir& dir, std::vector<RinexGenOptions>* optionsOut = nullptr) {
  RinexGenOptions o;
  o.epochs = 20;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) o = FollowingFile(o, o.interval);
    std::string obs = dir.File(std::string(1, static_cast<char>('a' + i)) + ".05o");
    EXPECT_TRUE(WriteRinexObs(obs, o));
    EXPECT_TRUE(WriteRinexNav(obs.substr(0, obs.size() - 1) + "n", o));
    paths.push_back(obs);
    if (optionsOut) optionsOut->push_back(o);
  }
  return paths;
}

std::vector<std::string> WriteBPieces(const TempDir& dir, const bfile_gen::GenHeader& second = {}) {
  bfile_gen::SetOptions set;
  set.folder = dir.Path();
  set.files = 1;
  set.epochsPerFile = 10;
  set.maxSats = 4;
  std::vector<bfile_gen::GenFile> first, next;
  std::string error;
  EXPECT_TRUE(bfile_gen::WriteSet(set, &first, &error)) << error;
  set.header = second;
  set.site = "SITF";
  set.startSecondsOfWeek += 10;
  EXPECT_TRUE(bfile_gen::WriteSet(set, &next, &error)) << error;
  return {next[0].bPath, first[0].bPath};
}

TEST(CliUsageTest, WrongUsageExits64WithAReason) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  WriteFile(dir.File("notes.txt"), "hello\n");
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
      {{pieces[0], dir.Path(), pieces[1]}, " is a folder: give the files in it"},
      {{"-o", dir.Path(), pieces[0], pieces[1]}, "The output " + dir.Path() + " is a folder"},
      {{"-f", "-o", dir.Path(), pieces[0], pieces[1]}, "The output " + dir.Path() + " is a folder"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, 64) << c.says;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  EXPECT_FALSE(FileExists(dir.File("a.NUO")));
}

TEST(CliUsageTest, AMissingInputIsPassedOverSayingItIsNotFound) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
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
  for (const char* line : {"0        joined", "2        refused: the files overlap", "3        refused: a gap",
                           "4        refused: different receiver types",
                           "5        refused: different capabilities or observation types",
                           "6        refused: different navigation versions",
                           "7        refused: different channel or receiver versions",
                           "9        an input or output error", "64       wrong usage",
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
  CliResult r = RunCli(dir, {rinex[0], b[0]});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("mixed file types"), std::string::npos) << r.err;
}

TEST(CliJoinTest, JoinsShuffledRinexPiecesIntoTheDefaultOutput) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  InputGuard guard(pieces);
  CliResult r = RunCli(dir, {pieces[2], pieces[0], pieces[1], dir.Path() + "/C.05O"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("File is already in the list."), std::string::npos);
  EXPECT_NE(r.out.find("Joined 3 files"), std::string::npos) << r.out;
  const std::string out = dir.File("c.NUO");  // first input cut before its last dot
  ASSERT_TRUE(FileExists(out));
  EXPECT_TRUE(FileExists(dir.File("c.NUN")));
  std::vector<std::string> expected;
  for (const auto& p : pieces)
    for (const auto& line : DataLines(ReadFile(p))) expected.push_back(line);
  EXPECT_EQ(DataLines(ReadFile(out)), expected);
  guard.ExpectUnchanged();
}

TEST(CliJoinTest, OneInputWrittenWithEitherSeparatorIsOneFile) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  const std::string backslashed = dir.Path() + "\\a.05o", dotted = dir.Path() + "/x/.././b.05o";
  CliResult r = RunCli(dir, {"-o", dir.File("all.05o"), pieces[0], backslashed, pieces[1], dotted, pieces[2]});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& again : {backslashed, dotted})
    EXPECT_NE(r.err.find("File is already in the list. " + again), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Joined 3 files"), std::string::npos) << r.out;
}

#ifndef _WIN32
TEST(CliJoinTest, OneInputReachedThroughALinkIsOneFile) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  const std::string linked = dir.File("link.05o");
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
  const size_t label = text.find("PGM / RUN BY / DATE");
  if (label == std::string::npos) return text;
  const size_t start = text.rfind('\n', label) + 1, end = text.find('\n', label);
  return text.substr(0, start) + text.substr(end == std::string::npos ? text.size() : end + 1);
}

// Folder names outside any ANSI code page: the same inputs join to the same
// bytes as in a folder with a plain name, and the summary names the outputs
// in UTF-8.
TEST(CliJoinTest, FoldersNamedInAnyScriptGiveTheSameOutputs) {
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
      const std::string file = path.substr(plain.Path().size() + 1);
      WriteFile(folder + "/" + file, ReadFile(path));
      copies.push_back(folder + "\\" + file);
    }
    for (const char* companion : {"a.05n", "b.05n", "c.05n", "ESITEA.001", "ESITFA.001"})
      WriteFile(folder + "/" + companion, ReadFile(plain.File(companion)));

    CliResult r = RunCli(dir, {"-o", folder + "\\all.05o", copies[2], copies[0], copies[1]});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_NE(r.out.find(folder + "\\all.05n"), std::string::npos) << r.out;
    r = RunCli(dir, {"-o", folder + "\\BALL.NEW", copies[3], copies[4]});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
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
  testing_support::HeldFile hold(pieces[1], testing_support::HeldFile::kNoSharing);
  ASSERT_TRUE(hold.IsHeld());
  CliResult r = RunCli(dir, {pieces[0], pieces[1]});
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
  WriteFile(out, "previous output\n");
  CliResult r = RunCli(dir, {"-o", out, pieces[0], pieces[1]});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("--force"), std::string::npos);
  EXPECT_EQ(ReadFile(out), "previous output\n");

  // A refused join leaves the previous output as it was, even with --force.
  r = RunCli(dir, {"-f", "-q", "-o", out, pieces[0], pieces[2]});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(ReadFile(out), "previous output\n");

  r = RunCli(dir, {"-f", "-o", out, pieces[0], pieces[1]});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(out), "previous output\n");
  EXPECT_EQ(r.err, "") << "no progress bar when standard error is not a terminal";
}

TEST(CliJoinTest, GapRefusalPrintsTheDialogMessageAndWhichFiles) {
  TempDir dir;
  auto pieces = WriteRinexPieces(dir);
  CliResult r = RunCli(dir, {"-g", "60", pieces[0], pieces[2]});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("Files are more than 60 seconds apart, cannot join\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a.05o"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("c.05o"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir.File("a.NUO")));
}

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
    c.change(second);
    ASSERT_TRUE(WriteRinexObs(dir.File("a.05o"), first));
    ASSERT_TRUE(WriteRinexObs(dir.File("b.05o"), second));
    CliResult r = RunCli(dir, {dir.File("b.05o"), dir.File("a.05o")});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("cannot join"), std::string::npos) << c.name;
  }
}

TEST(CliJoinTest, NothingReadableIsAnIoError) {
  TempDir dir;
  WriteFile(dir.File("a.05o"), std::string(60, ' ') + "RINEX VERSION / TYPE\n");
  WriteFile(dir.File("b.05o"), std::string(60, ' ') + "RINEX VERSION / TYPE\n");
  CliResult r = RunCli(dir, {"-t", "rinex", dir.File("a.05o"), dir.File("b.05o")});
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.err.find("An IO Error Occured. If Trimble-Rinex check for bad file Headers"), std::string::npos);
}

TEST(CliJoinTest, BFilesJoinByContentAndTheirRefusalsReachTheirStatus) {
  {
    TempDir dir;
    auto b = WriteBPieces(dir);
    InputGuard guard(b);
    CliResult r = RunCli(dir, {"-o", dir.File("BJOIN.NEW"), b[0], b[1]});
    EXPECT_EQ(r.status, 0) << r.err;
    // b[1] is the earlier file: its header, then every epoch of both files
    // byte for byte; the E-files one after the other.
    const std::string early = ReadFile(b[1]), late = ReadFile(b[0]);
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
    c.change(second);
    auto b = WriteBPieces(dir, second);
    CliResult r = RunCli(dir, {"--type", "b", b[0], b[1]});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("cannot join"), std::string::npos) << c.name;
  }
}

}  // namespace
