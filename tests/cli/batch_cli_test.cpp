// splicer-cli batch, run as a separate process on real files cut into
// pieces: a network's pieces into one file per station and day, each the
// file a single join of its group writes; refusals kept to their group;
// reruns that change nothing; the planned command lines run by a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "io/codec/byte_stream.h"
#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"
#include "support/cli_process.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::DecodedFile;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

#ifndef _WIN32
// Runs a shell command line, standard input empty; its exit status.
int RunShell(std::string command) {
  command += " </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::RunProgram(SPLICER_CLI_PATH, dir, args);
}


// The text without its PGM / RUN BY / DATE line (the time of the join).
std::string WithoutRunDate(std::string text) {
  const size_t label = text.find("PGM / RUN BY / DATE");
  if (label == std::string::npos) return text;
  const size_t start = text.rfind('\n', label);
  const size_t end = text.find('\n', label);
  return text.erase(start == std::string::npos ? 0 : start, end - (start == std::string::npos ? 0 : start));
}

void WriteInForm(const std::string& path, const std::string& text, codec::Compression compression, bool compact) {
  codec::StreamForm form;
  form.compression = compression;
  form.crxVersion = compact ? 3 : 0;
  codec::SinkOptions options;
  options.pipe = false;
  auto sink = codec::OpenSink(path, form, options);
  ASSERT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << path << ": " << sink->Error();
}

// A RINEX text taken apart at its epoch lines.
struct Pieces {
  std::string header;               // up to and including END OF HEADER
  std::vector<std::string> epochs;  // each record with its lines
};

Pieces Cut(const std::string& text, bool rinex3) {
  Pieces pieces;
  const size_t end = text.find('\n', text.find("END OF HEADER")) + 1;
  pieces.header = text.substr(0, end);
  size_t at = end;
  while (at < text.size()) {
    size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    const std::string line = text.substr(at, next - at);
    // RINEX 3: ">"; RINEX 2: " yy mm dd" with the event flag in column 29.
    const bool epoch = rinex3 ? line[0] == '>'
                              : line.size() > 32 && line[0] == ' ' && line[3] == ' ' && line[28] == '0' &&
                                    line[29] == ' ';
    if (epoch || pieces.epochs.empty()) pieces.epochs.push_back(std::string());
    pieces.epochs.back() += line;
    at = next;
  }
  return pieces;
}

std::string Records(const Pieces& pieces, size_t from, size_t count) {
  std::string text = pieces.header;
  for (size_t i = from; i < from + count && i < pieces.epochs.size(); ++i) text += pieces.epochs[i];
  return text;
}

// The records of the hour of a day's file (30 s epochs).
std::string Hour(const Pieces& pieces, int hour) { return Records(pieces, static_cast<size_t>(hour) * 120, 120); }

struct Network {
  std::string in;                                         // the folder of every piece
  std::map<std::string, std::vector<std::string>> groups;  // output name -> its inputs, in time order
};

// Hourly and quarter-hour pieces of real files, in mixed forms:
// - NYA100NOR (RINEX 3, long names): 22:00 and 23:00 of day 127, 00:00 and
//   01:00 of day 128 (two days, so two outputs), compact gzip and plain;
// - 0759 (RINEX 2, short names): four quarters of its hour, plain, gzip and
//   compact .Z, each with its navigation file;
// - 3040: its quarters without the second: a gap, refused.
Network WriteNetwork(const TempDir& dir, const std::string& shared) {
  Network net;
  net.in = dir.File("in put's");
  fs::create_directories(FsPath(net.in));
  const Pieces day127 = Cut(DecodedFile(shared + "/crx/NYA100NOR_S_20241270000_01D_30S_MO.crx.gz"), true);
  const Pieces day128 = Cut(DecodedFile(shared + "/crx/NYA100NOR_S_20241280000_01D_30S_MO.crx.gz"), true);
  const std::string nya[] = {"NYA100NOR_S_20241272200_01H_30S_MO.crx.gz", "NYA100NOR_S_20241272300_01H_30S_MO.crx.gz",
                             "NYA100NOR_S_20241280000_01H_30S_MO.crx.gz", "NYA100NOR_S_20241280100_01H_30S_MO.rnx"};
  WriteInForm(net.in + "/" + nya[0], Hour(day127, 22), codec::Compression::kGzip, true);
  WriteInForm(net.in + "/" + nya[1], Hour(day127, 23), codec::Compression::kGzip, true);
  WriteInForm(net.in + "/" + nya[2], Hour(day128, 0), codec::Compression::kGzip, true);
  WriteFile(net.in + "/" + nya[3], Hour(day128, 1));
  net.groups["NYA100NOR_S_20241270000_01D_30S_MO.crx.gz"] = {nya[0], nya[1]};
  net.groups["NYA100NOR_S_20241280000_01D_30S_MO.crx.gz"] = {nya[2], nya[3]};

  const Pieces s0759 = Cut(ReadFile(shared + "/rinex/07590920.05o"), false);
  const std::string nav0759 = ReadFile(shared + "/rinex/07590920.05n");
  const std::string q0759[] = {"0759092a00.05o", "0759092a15.05o.gz", "0759092a30.05d.Z", "0759092a45.05o"};
  WriteFile(net.in + "/" + q0759[0], Records(s0759, 0, 30));
  WriteInForm(net.in + "/" + q0759[1], Records(s0759, 30, 30), codec::Compression::kGzip, false);
  WriteInForm(net.in + "/" + q0759[2], Records(s0759, 60, 30), codec::Compression::kCompress, true);
  WriteFile(net.in + "/" + q0759[3], Records(s0759, 90, 30));
  for (const std::string& name : q0759) WriteFile(net.in + "/" + name.substr(0, 13) + "n", nav0759);
  net.groups["07590920.05o"] = {q0759[0], q0759[1], q0759[2], q0759[3]};

  const Pieces s3040 = Cut(ReadFile(shared + "/rinex/30400920.05o"), false);
  WriteFile(net.in + "/3040092a00.05o", Records(s3040, 0, 30));
  WriteFile(net.in + "/3040092a30.05o", Records(s3040, 60, 30));
  WriteFile(net.in + "/3040092a45.05o", Records(s3040, 90, 30));
  return net;
}

// Every file in folder (not below it), by name, with its contents.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files[Utf8Path(it->path().filename())] = ReadFile(Utf8Path(it->path()));
  return files;
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(BatchCliTest, EachStationDayIsItsSingleJoinTheGapRefusesOnlyItsGroupAndARerunChangesNothing) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  TempDir dir;
  const Network net = WriteNetwork(dir, shared);
  // The output folder inside the input folder: what is written there is
  // never taken as an input.
  const std::string out = net.in + "/out";
  const std::string report = dir.File("report.json");
  CliResult r = RunCli(dir, {"batch", "-j", "2", "-O", out, "--report", report, net.in});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string lines[] = {
      "NYA100NOR 2024-05-06/P1D 2 inputs joined " + out + "/NYA100NOR_S_20241270000_01D_30S_MO.crx.gz",
      "NYA100NOR 2024-05-07/P1D 2 inputs joined " + out + "/NYA100NOR_S_20241280000_01D_30S_MO.crx.gz",
      "0759 2005-04-02/P1D 4 inputs joined " + out + "/07590920.05o",
      "3040 2005-04-02/P1D 3 inputs refused Files are more than 120 seconds apart, cannot join: "
      "3040092a00.05o ends 2005-04-02 00:14:29.999, 3040092a30.05o begins 2005-04-02 00:29:59.998: gap "
      "929.999 s, more than 120 s",
      "4 groups: 3 joined, 1 refused, 0 failed, 0 skipped"};
  for (const std::string& line : lines) EXPECT_TRUE(Has(r.out, line + "\n")) << line << "\n---\n" << r.out;
  // Progress and notices on standard error, each notice after its group.
  EXPECT_TRUE(Has(r.err, "splicer-cli batch: 4 of 4 groups done\n")) << r.err;
  EXPECT_TRUE(Has(r.err, "splicer-cli: NYA100NOR 2024-05-06/P1D: no navigation files were found beside the inputs"))
      << r.err;

  // Each output as a single join of its group writes it, and the
  // navigation file beside it.
  const std::string single = dir.File("single");
  fs::create_directories(FsPath(single));
  for (const auto& group : net.groups) {
    std::vector<std::string> args = {"-q", "-o", single + "/" + group.first};
    for (const std::string& input : group.second) args.push_back(net.in + "/" + input);
    const CliResult alone = RunCli(dir, args);
    ASSERT_EQ(alone.status, 0) << alone.err;
  }
  const std::map<std::string, std::string> written = Contents(out);
  const std::map<std::string, std::string> expected = Contents(single);
  std::vector<std::string> names, expectedNames;
  for (const auto& file : written) names.push_back(file.first);
  for (const auto& file : expected) expectedNames.push_back(file.first);
  EXPECT_EQ(names, expectedNames);
  EXPECT_TRUE(written.count("07590920.05n") == 1);
  for (const auto& file : expected)
    EXPECT_EQ(WithoutRunDate(DecodedFile(out + "/" + file.first)), WithoutRunDate(DecodedFile(single + "/" + file.first)))
        << file.first;

  // The report: each group with its inputs, status, notices and time.
  const std::string json = ReadFile(report);
  EXPECT_TRUE(Has(json, "\"station\": \"3040\", \"period\": \"2005-04-02/P1D\"")) << json;
  EXPECT_TRUE(Has(json, "\"status\": \"refused\", \"reason\": \"gap\"")) << json;
  EXPECT_TRUE(Has(json, "\"station\": \"0759\", \"period\": \"2005-04-02/P1D\", \"inputs\": [")) << json;
  EXPECT_TRUE(Has(json, "\"summary\": {\"groups\": 4, \"joined\": 3, \"refused\": 1, \"failed\": 0, \"skipped\": 0"))
      << json;
  EXPECT_TRUE(Has(json, "no navigation files were found beside the inputs")) << json;

  // Again: the outputs exist and stay as they are, nothing else is joined.
  const std::string csv = dir.File("again.csv");
  r = RunCli(dir, {"batch", "-O", out, "--report", csv, net.in});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "0759 2005-04-02/P1D 4 inputs exists " + out + "/07590920.05o\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "4 groups: 0 joined, 1 refused, 0 failed, 3 skipped\n")) << r.out;
  EXPECT_EQ(Contents(out), written);
  const std::string table = ReadFile(csv);
  EXPECT_EQ(table.substr(0, table.find('\n')),
            "station,period,inputs,status,reason,output,outputs,message,detail,notices,seconds");
  EXPECT_TRUE(Has(table, "\n0759,2005-04-02/P1D,")) << table;
  EXPECT_TRUE(Has(table, ",exists,exists,")) << table;
}

TEST(BatchCliTest, ThePlannedCommandLinesRunByAShellWriteWhatTheBatchWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "the planned command lines are for a POSIX shell";
#else
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  TempDir dir;
  const Network net = WriteNetwork(dir, shared);
  const std::string out = dir.File("out"), planned = dir.File("planned out");
  CliResult r = RunCli(dir, {"batch", "-g", "300", "-O", out, net.in});
  EXPECT_EQ(r.status, 1) << r.err;
  r = RunCli(dir, {"batch", "--plan", "-g", "300", "-O", planned, net.in});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = testing_support::SplitLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (const std::string& line : lines) EXPECT_TRUE(Has(line, " --max-gap 300 -o ")) << line;
  const std::string script = dir.File("plan.sh");
  WriteFile(script, r.out);
  // The gapped group's join is refused there as in the batch (status 3).
  RunShell("sh \"" + script + "\" >/dev/null 2>&1");
  const std::map<std::string, std::string> batch = Contents(out);
  const std::map<std::string, std::string> shell = Contents(planned);
  ASSERT_EQ(batch.size(), shell.size());
  for (const auto& file : batch) {
    ASSERT_EQ(shell.count(file.first), 1u) << file.first;
    EXPECT_EQ(WithoutRunDate(DecodedFile(planned + "/" + file.first)), WithoutRunDate(DecodedFile(out + "/" + file.first)))
        << file.first;
  }
  // An option of the single join given to the batch reaches every planned line.
  r = RunCli(dir, {"batch", "--plan", "--merge-types", "-O", dir.File("merged"), net.in});
  lines = testing_support::SplitLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (const std::string& line : lines) EXPECT_TRUE(Has(line, " --merge-types ")) << line;
  // Planned again, the groups whose outputs exist are left out.
  r = RunCli(dir, {"batch", "--plan", "-O", planned, net.in});
  EXPECT_EQ(testing_support::SplitLines(r.out).size(), 1u) << r.out;
  EXPECT_TRUE(Has(r.err, "07590920.05o exists")) << r.err;
#endif
}

// --overlap and --allow-firmware-change reach every join of a batch and the
// command lines it plans.
TEST(BatchCliTest, OverlapAndFirmwareOptionsReachTheJoinsAndThePlan) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  TempDir dir;
  const std::string in = dir.File("in");
  fs::create_directories(FsPath(in));
  // Two quarters of one hour, the second beginning 5 epochs early.
  const Pieces s0759 = Cut(ReadFile(shared + "/rinex/07590920.05o"), false);
  WriteFile(in + "/0759092a00.05o", Records(s0759, 0, 30));
  WriteFile(in + "/0759092a15.05o", Records(s0759, 25, 35));

  CliResult r = RunCli(dir, {"batch", "-O", dir.File("refused"), in});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "0759 2005-04-02/P1D 2 inputs refused")) << r.out;

  r = RunCli(dir, {"batch", "--plan", "--overlap", "keep-first", "--allow-firmware-change", "-O", dir.File("out"), in});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = testing_support::SplitLines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_TRUE(Has(lines[0], " --overlap keep-first --allow-firmware-change -o ")) << lines[0];

  r = RunCli(dir, {"batch", "--overlap", "keep-first", "-O", dir.File("out"), in});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "0759 2005-04-02/P1D 2 inputs joined")) << r.out;
  EXPECT_TRUE(Has(r.err, "0759092a15.05o: 5 epochs from ")) << r.err;
  // The first quarter's epochs, then the second's from its sixth (the
  // output ends its lines with CR LF).
  std::string joined = DecodedFile(dir.File("out") + "/07590920.05o");
  joined.erase(std::remove(joined.begin(), joined.end(), '\r'), joined.end());
  const std::vector<std::string> epochs = Cut(joined, false).epochs;
  EXPECT_TRUE(epochs == std::vector<std::string>(s0759.epochs.begin(), s0759.epochs.begin() + 60))
      << epochs.size() << " epochs";
}

TEST(BatchCliTest, WrongUsageExits64) {
  TempDir dir;
  WriteFile(dir.File("file"), "x");
  fs::create_directories(FsPath(dir.File("in")));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"batch", dir.File("in")}, "--output-dir is required"},
      {{"batch", "-O", dir.File("out"), "--period", "2D", dir.File("in")}, "--period"},
      {{"batch", "-O", dir.File("out"), "-j", "0", dir.File("in")}, "--jobs"},
      {{"batch", "-O", dir.File("out"), "--report", dir.File("r.txt"), dir.File("in")}, "must end .csv or .json"},
      {{"batch", "-O", dir.File("file"), dir.File("in")}, "is not a folder"},
      {{"batch", "-O", dir.File("out"), dir.File("gone")}, "gone: not found"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, 64) << c.says << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << c.says << "\n" << r.err;
  }
}

}  // namespace
