// A real hour cut into three pieces, each piece with one of the everyday
// imperfections of sub-daily files, joined by the command line with --json
// and with --json --strict: what each exits with, what it says, and what
// the joined file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "io/file_env.h"
#include "support/cli_process.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::CliResult;
using testing_support::FileExists;
using testing_support::Piece;
using testing_support::ReadFile;
using testing_support::Records;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

CliResult RunCli(const TempDir& dir, const Lines& args) {
  return testing_support::RunProgram(SPLICER_CLI_PATH, dir, args);
}

// The value of a member of the --json document: its text up to the end of
// its line (numbers), or the whole list that follows it (arrays).
std::string Member(const std::string& doc, const std::string& name) {
  const size_t at = doc.find("\"" + name + "\": ");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 4;
  if (doc.compare(start, 2, "[]") == 0) return "[]";
  if (doc.compare(start, 1, "[") == 0) return doc.substr(start, doc.find("\n  ]", start) + 4 - start);
  std::string value = doc.substr(start, doc.find('\n', start) - start);
  if (!value.empty() && value.back() == ',') value.pop_back();
  return value;
}

// Data lines without line ends and trailing blanks.
Lines Data(const std::string& text) {
  Lines lines = DataLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// The pieces of one case: three texts and how they are stored.
struct Pieces {
  std::string text[3];
  std::string stored[3];  // the bytes written; text when empty
  const char* suffix[3] = {"", "", ""};
  bool nav = true;
};

struct Case {
  const char* name;
  std::function<void(const Records&, Pieces&)> change;
  int exit;          // without --strict
  int strictExit;    // with --strict
  std::string says;  // in the notices (or the detail of a refusal)
  // The data the joined file holds, from the records of the whole hour and
  // the pieces as changed; empty: nothing is checked.
  std::function<Lines(const Records&, const Pieces&)> data;
};

// Records [from, to) of the hour, as data lines.
Lines RecordData(const Records& hour, size_t from, size_t to) {
  Records part;
  part.header = "END OF HEADER\n";
  for (size_t k = from; k < to; ++k) part.records.push_back(hour.records[k]);
  return Data(Piece(part, 0, part.records.size()));
}

TEST(RealDayTest, EachImperfectionJoinsOrIsRefusedAsToldWithAndWithoutStrict) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "../shared/data is not there: the real-day cases are not tested";
  const std::string original = shared + "/rinex/07590920.05o";
  if (!FileExists(original)) GTEST_SKIP() << original << " is missing: the real-day cases are not tested";
  const std::string nav = ReadFile(shared + "/rinex/07590920.05n");
  const Records hour = testing_support::SplitRecords(ReadFile(original));
  ASSERT_EQ(hour.records.size(), 120u);
  const auto whole = [](const Records& h, const Pieces&) { return RecordData(h, 0, h.records.size()); };

  const Case cases[] = {
      {"clean", [](const Records&, Pieces&) {}, 0, 0, "", whole},
      {"the boundary epoch in both pieces",
       [](const Records& h, Pieces& p) { p.text[1] = Piece(h, 39, 80); }, 0, 0,
       "b0920.05o: its first epoch 2005-04-02 00:19:30.001 is also the last of a0920.05o and is written once", whole},
      {"the boundary epoch in both pieces, one value differs",
       [](const Records& h, Pieces& p) {
         std::string changed = h.records[39];
         changed[changed.find('.', changed.find('\n')) - 1] ^= 1;
         Records one = h;
         one.records[39] = changed;
         p.text[1] = Piece(one, 39, 80);
       },
       2, 2, "a0920.05o and b0920.05o both hold the epoch 2005-04-02 00:19:30.001, with different data", {}},
      {"a piece with its header alone",
       [](const Records& h, Pieces& p) { p.text[1] = Piece(h, 0, 0); }, 0, 10, "b0920.05o: holds no observation epoch",
       [](const Records& h, const Pieces&) {
         Lines data = RecordData(h, 0, 40), last = RecordData(h, 80, 120);
         data.insert(data.end(), last.begin(), last.end());
         return data;
       }},
      {"positions of 0, 0, 0",
       [](const Records&, Pieces& p) {
         for (std::string& text : p.text)
           text = std::regex_replace(text, std::regex(".*APPROX POSITION XYZ"),
                                     "        0.0000        0.0000        0.0000                  APPROX POSITION XYZ");
       },
       0, 0, "", whole},
      {"the last piece without its last line end",
       [](const Records&, Pieces& p) { p.text[2].pop_back(); }, 0, 0, "", whole},
      {"no navigation file", [](const Records&, Pieces& p) { p.nav = false; }, 0, 0,
       "no navigation files were found beside the inputs", whole},
      {"a gzip piece cut off",
       [](const Records&, Pieces& p) {
         codec::StreamForm gzip;
         gzip.compression = codec::Compression::kGzip;
         const std::string bytes = testing_support::EncodedAs(p.text[1], gzip);
         p.stored[1] = bytes.substr(0, bytes.size() * 2 / 3);
         p.suffix[1] = ".gz";
       },
       0, 10, "b0920.05o.gz: the compressed data stop at byte ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pieces pieces;
    pieces.text[0] = Piece(hour, 0, 40);
    pieces.text[1] = Piece(hour, 40, 80);
    pieces.text[2] = Piece(hour, 80, 120);
    c.change(hour, pieces);
    TempDir dir;
    Lines inputs;
    for (int k = 0; k < 3; ++k) {
      const std::string base = std::string(1, static_cast<char>('a' + k)) + "0920.05";
      inputs.push_back(dir.File(base + "o" + pieces.suffix[k]));
      WriteFile(inputs.back(), pieces.stored[k].empty() ? pieces.text[k] : pieces.stored[k]);
      if (pieces.nav) WriteFile(dir.File(base + "n"), nav);
    }
    const std::string out = dir.File("day0920.05o");
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(strict ? "--strict" : "without --strict");
      Lines args = {"--json", "-f", "-g", "1800", "-o", out, inputs[2], inputs[0], inputs[1]};
      if (strict) args.insert(args.begin(), "--strict");
      std::filesystem::remove(FsPath(out));
      std::filesystem::remove(FsPath(dir.File("day0920.05n")));
      const CliResult r = RunCli(dir, args);
      const int expected = strict ? c.strictExit : c.exit;
      EXPECT_EQ(r.status, expected) << r.out << r.err;
      EXPECT_EQ(Member(r.out, "exit"), std::to_string(expected)) << r.out;
      if (!c.says.empty()) {
        EXPECT_NE((Member(r.out, "notices") + Member(r.out, "detail")).find(c.says), std::string::npos) << r.out;
      } else {
        EXPECT_EQ(Member(r.out, "notices"), "[]") << r.out;
      }
      EXPECT_EQ(FileExists(out), expected == 0) << r.out;
      EXPECT_EQ(FileExists(dir.File("day0920.05n")), expected == 0 && pieces.nav) << r.out;
      if (expected != 0) continue;
      const std::string joined = ReadFile(out);
      ASSERT_GE(joined.size(), 2u);
      EXPECT_EQ(joined.substr(joined.size() - 2), "\r\n");
      if (c.data) {
        EXPECT_EQ(Data(joined), c.data(hour, pieces));
      } else {
        // The cut piece: the first piece, then the epochs the cut piece
        // holds in whole, then the last piece.
        const Lines data = Data(joined), first = RecordData(hour, 0, 40), last = RecordData(hour, 80, 120),
                    middle = RecordData(hour, 40, 80);
        ASSERT_GT(data.size(), first.size() + last.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
        EXPECT_TRUE(std::equal(last.rbegin(), last.rend(), data.rbegin()));
        const size_t kept = data.size() - first.size() - last.size();
        EXPECT_LT(kept, middle.size());
        EXPECT_TRUE(std::equal(middle.begin(), middle.begin() + kept, data.begin() + first.size()));
        EXPECT_TRUE(testing_support::IsEpochLine(middle[kept] + "\n")) << "a record cut in two: " << middle[kept];
      }
    }
  }
}

// A RINEX 3 file cut in two joins back into its data, under a header whose
// PGM / RUN BY / DATE line gives the date as RINEX 3 writes it, in UTC.
TEST(RealDayTest, ARinex3JoinDatesItsHeaderTheRinex3Way) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "../shared/data is not there: the RINEX 3 date form is not tested here";
  const std::string original = shared + "/rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx";
  if (!FileExists(original)) GTEST_SKIP() << original << " is missing";
  const Records file = testing_support::SplitRecords(ReadFile(original));
  ASSERT_GE(file.records.size(), 4u);
  const size_t half = file.records.size() / 2;
  TempDir dir;
  WriteFile(dir.File("ACOR00ESP_R_20213550000_01H_30S_MO.rnx"), Piece(file, 0, half));
  WriteFile(dir.File("ACOR00ESP_R_20213550100_01H_30S_MO.rnx"), Piece(file, half, file.records.size()));
  const std::string out = dir.File("joined.rnx");
  const CliResult r = RunCli(dir, {"--json", "-o", out, dir.File("ACOR00ESP_R_20213550100_01H_30S_MO.rnx"),
                                   dir.File("ACOR00ESP_R_20213550000_01H_30S_MO.rnx")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string joined = ReadFile(out);
  const size_t label = joined.find("PGM / RUN BY / DATE");
  ASSERT_NE(label, std::string::npos);
  const std::string line = joined.substr(label - 60, 80);
  EXPECT_TRUE(std::regex_match(line.substr(40, 20), std::regex("20[0-9]{6} [0-9]{6} UTC ")))
      << "[" << line << "]";
  EXPECT_EQ(Data(joined), Data(Piece(file, 0, file.records.size())));
}

}  // namespace
