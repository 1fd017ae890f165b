// Files that overlap, joined with the later file's repeated epochs left out
// (OverlapPolicy::kKeepFirst): real files of RINEX 2, 3 and 4 cut into
// overlapping pieces, in every stored form; the joined data are the first
// piece's records followed by the later piece's later records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "io/codec/bzip2_stream.h"
#include "io/codec/open_stream.h"
#include "io/path.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/rinex_join.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"

namespace {

using testing_support::FileExists;
using testing_support::Piece;
using testing_support::Records;
using testing_support::SplitRecords;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

struct Outcome {
  int status = -1;
  std::string detail;
  Lines notices;
};

Outcome Join(const Lines& inputs, const std::string& output, bool keepFirst, bool strict = false) {
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = output;
  job.m_nMaxGap = 120;
  job.m_bRinex = 1;
  job.m_bStrict = strict;
  job.m_overlap = keepFirst ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse;
  JoinRinexFiles(&job);
  return Outcome{job.GetStatus(), job.GetDetail(), job.GetNotices()};
}

// The text of a real file (decoded), or "" when the shared data are missing.
std::string RealText(const std::string& relative) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty() || !FileExists(shared + "/" + relative)) return std::string();
  return testing_support::DecodedFile(shared + "/" + relative);
}

// Each line of the records, trailing blanks aside (compact RINEX keeps
// none).
Lines RecordLines(const std::vector<std::string>& records) {
  Lines lines;
  for (const std::string& record : records) {
    size_t at = 0;
    while (at < record.size()) {
      size_t end = record.find('\n', at);
      if (end == std::string::npos) end = record.size();
      std::string line = record.substr(at, end - at);
      line.erase(line.find_last_not_of(" \r") + 1);
      lines.push_back(line);
      at = end + 1;
    }
  }
  return lines;
}

// The record with the last digit of its second line changed.
std::string Changed(std::string record) {
  const size_t secondLineEnd = record.find('\n', record.find('\n') + 1);
  const size_t digit = record.find_last_of("0123456789", secondLineEnd);
  record[digit] = record[digit] == '9' ? '8' : static_cast<char>(record[digit] + 1);
  return record;
}

// The time of a record's epoch line as notices give times of day.
std::string TimeOfDay(const std::string& record) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0.0;
  const bool rinex3 = record.compare(0, 1, ">") == 0;
  std::sscanf(record.c_str() + (rinex3 ? 1 : 0), "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &s);
  GPSTime t;
  static_cast<void>(t.SetCalendar(y < 80 ? y + 2000 : (y < 100 ? y + 1900 : y), mo, d, h, mi, s));
  return FormatCalendarTime(t).substr(11);
}

codec::StreamForm Form(codec::Compression compression, int crx) {
  codec::StreamForm form;
  form.compression = compression;
  form.crxVersion = crx;
  return form;
}

struct Case {
  const char* name;
  const char* file;  // under the shared data folder
  const char* suffix;  // of the pieces' names
  codec::StreamForm form;
  const char* output;
  size_t cut;       // a holds records [0, cut)
  size_t repeated;  // b begins this many records before cut
  bool changed;     // b's repeated records differ from a's
};

TEST(Overlap, KeepFirstJoinsTheFirstFileThenTheLaterEpochsOfTheNext) {
  using C = codec::Compression;
  const Case cases[] = {
      {"RINEX 2, the same data", "rinex/07590920.05o", ".05o", Form(C::kNone, 0), "joined.05o", 40, 3, false},
      {"RINEX 2, other data", "rinex/07590920.05o", ".05o", Form(C::kNone, 0), "joined.05o", 40, 3, true},
      {"RINEX 2 compact, other data", "rinex/07590920.05o", ".05d", Form(C::kNone, 1), "joined.05o.gz", 60, 5, true},
      {"RINEX 2 gzip, compact output", "rinex/javad_20110115.obs", ".obs.gz", Form(C::kGzip, 0), "joined.05d", 50,
       4, true},
      {"RINEX 2 bzip2", "rinex/ubx_20080526.obs", ".obs.bz2", Form(C::kBzip2, 0), "joined.obs", 100, 7, false},
      {"RINEX 2 compress", "rinex/oemv_200911218.obs", ".obs.Z", Form(C::kCompress, 0), "joined.obs", 20, 2, true},
      {"RINEX 3, other data", "rinex3/pdel0010.21o", ".rnx", Form(C::kNone, 0), "joined.rnx", 30, 4, true},
      {"RINEX 3, the boundary epoch with other data", "rinex3/pdel0010.21o", ".rnx", Form(C::kNone, 0), "joined.rnx",
       30, 1, true},
      {"RINEX 3 compact gzip, the same data", "rinex3/pdel0010.21o", ".crx.gz", Form(C::kGzip, 3), "joined.crx", 30,
       4, false},
      {"RINEX 4 compact, other data", "crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", ".crx", Form(C::kNone, 3),
       "joined.rnx", 10, 3, true},
  };
  bool any = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.form.compression == C::kBzip2 && !codec::Bzip2Available()) continue;  // a build without libbz2
    const std::string text = RealText(c.file);
    if (text.empty()) continue;
    any = true;
    const Records whole = SplitRecords(text);
    ASSERT_GT(whole.records.size(), c.cut + 1);
    Records later = whole;
    if (c.changed) {
      for (size_t k = c.cut - c.repeated; k < c.cut; ++k) later.records[k] = Changed(later.records[k]);
    }
    TempDir dir;
    const std::string a = dir.File(std::string("a") + c.suffix);
    const std::string b = dir.File(std::string("b") + c.suffix);
    WriteFile(a, testing_support::EncodedAs(Piece(whole, 0, c.cut), c.form));
    WriteFile(b, testing_support::EncodedAs(Piece(later, c.cut - c.repeated, later.records.size()), c.form));
    const std::string output = dir.File(c.output);

    // Refused without the option, as before.
    const Outcome refused = Join({b, a}, output, false);
    EXPECT_EQ(refused.status, JOIN_OVERLAP) << refused.detail;
    EXPECT_FALSE(FileExists(output));

    const Outcome o = Join({b, a}, output, true);
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    const std::string notice =
        c.repeated == 1 ? FileNameOf(b) + ": 1 epoch at " + TimeOfDay(whole.records[c.cut - 1]) + " is already in " +
                              FileNameOf(a) + " and is left out"
                        : FileNameOf(b) + ": " + std::to_string(c.repeated) + " epochs from " +
                              TimeOfDay(whole.records[c.cut - c.repeated]) + " to " +
                              TimeOfDay(whole.records[c.cut - 1]) + " are already in " + FileNameOf(a) +
                              " and are left out";
    EXPECT_EQ(std::count(o.notices.begin(), o.notices.end(), notice), 1) << ::testing::PrintToString(o.notices);
    // a's records, then b's from its first later epoch: the whole file's.
    EXPECT_EQ(RecordLines(SplitRecords(testing_support::DecodedFile(output)).records), RecordLines(whole.records));

    // Under --strict the repeated epochs count as left out: nothing is written.
    const std::string strictOutput = dir.File(std::string("strict-") + c.output);
    const Outcome strict = Join({a, b}, strictOutput, true, true);
    EXPECT_EQ(strict.status, JOIN_LEFT_OUT) << strict.detail;
    EXPECT_NE(strict.detail.find(notice), std::string::npos) << strict.detail;
    EXPECT_FALSE(FileExists(strictOutput));
  }
  if (!any) GTEST_SKIP() << "the shared data folder is missing";
}

// The notice in its exact words, for a file with epochs on whole seconds.
TEST(Overlap, NoticeNamesTheFilesTheCountAndTheSpan) {
  const std::string text = RealText("crx/KMS300DNK_R_20221591000_01H_30S_MO.crx");
  if (text.empty()) GTEST_SKIP() << "the shared data folder is missing";
  const Records whole = SplitRecords(text);
  TempDir dir;
  const Lines inputs = {dir.File("a.rnx"), dir.File("b.rnx")};
  WriteFile(inputs[0], Piece(whole, 0, 10));
  WriteFile(inputs[1], Piece(whole, 7, whole.records.size()));
  const Outcome o = Join(inputs, dir.File("joined.rnx"), true);
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  // (The pieces keep the hour's TIME OF LAST OBS: a notice says so first.)
  const std::string notice = "b.rnx: 3 epochs from 10:03:30 to 10:04:30 are already in a.rnx and are left out";
  EXPECT_EQ(std::count(o.notices.begin(), o.notices.end(), notice), 1) << ::testing::PrintToString(o.notices);
}

// A file all of whose epochs lie within its predecessor's is left out whole;
// the file after it follows the predecessor (its repeated epochs left out
// against that one). An equal boundary epoch needs no option.
TEST(Overlap, FileWithinItsPredecessorIsLeftOut) {
  const std::string text = RealText("rinex/07590920.05o");
  if (text.empty()) GTEST_SKIP() << "the shared data folder is missing";
  const Records whole = SplitRecords(text);
  ASSERT_EQ(whole.records.size(), 120u);
  TempDir dir;
  const Lines inputs = {dir.File("a0920.05o"), dir.File("b0920.05o"), dir.File("c0920.05o"), dir.File("d0920.05o")};
  WriteFile(inputs[0], Piece(whole, 0, 60));
  WriteFile(inputs[1], Piece(whole, 20, 40));
  WriteFile(inputs[2], Piece(whole, 50, 90));
  WriteFile(inputs[3], Piece(whole, 89, 120));  // shares c's last epoch, the same data
  const std::string output = dir.File("joined.05o");
  EXPECT_EQ(Join(inputs, output, false).status, JOIN_OVERLAP);
  const Outcome o = Join(inputs, output, true);
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  EXPECT_EQ(o.notices, (Lines{"b0920.05o: its epochs from " + TimeOfDay(whole.records[20]) + " to " +
                                  TimeOfDay(whole.records[39]) + " are all within those of a0920.05o: the file is "
                                                                 "left out",
                              "c0920.05o: 10 epochs from " + TimeOfDay(whole.records[50]) + " to " +
                                  TimeOfDay(whole.records[59]) + " are already in a0920.05o and are left out",
                              "d0920.05o: its first epoch 2005-04-02 " + TimeOfDay(whole.records[89]) +
                                  " is also the last of c0920.05o and is written once",
                              "no navigation files were found beside the inputs"}));
  EXPECT_EQ(RecordLines(SplitRecords(testing_support::DecodedFile(output)).records), RecordLines(whole.records));
}

// A later file with another antenna whose first epochs are left out: its
// set-up lines are carried before its first epoch kept, dated there.
TEST(Overlap, SetUpChangeIsDatedAtTheFirstEpochKept) {
  const std::string text = RealText("rinex/07590920.05o");
  if (text.empty()) GTEST_SKIP() << "the shared data folder is missing";
  const Records whole = SplitRecords(text);
  const std::string antenna = "                    TRM29659.00                             ANT # / TYPE";
  const std::string other = "                    NONAME ANT                              ANT # / TYPE";
  ASSERT_NE(whole.header.find(antenna), std::string::npos);
  Records later = whole;
  later.header.replace(later.header.find(antenna), antenna.size(), other);
  TempDir dir;
  const Lines inputs = {dir.File("a0920.05o"), dir.File("b0920.05o")};
  WriteFile(inputs[0], Piece(whole, 0, 60));
  WriteFile(inputs[1], Piece(later, 50, 120));
  const std::string output = dir.File("joined.05o");
  const Outcome o = Join(inputs, output, true);
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  Lines expected = RecordLines(std::vector<std::string>(whole.records.begin(), whole.records.begin() + 60));
  expected.push_back(whole.records[60].substr(0, 26) + "  4  1");
  expected.push_back(other);
  const Lines rest = RecordLines(std::vector<std::string>(whole.records.begin() + 60, whole.records.end()));
  expected.insert(expected.end(), rest.begin(), rest.end());
  Lines got = RecordLines(SplitRecords(testing_support::DecodedFile(output)).records);
  EXPECT_EQ(got, expected);
}

}  // namespace
