// An epoch in both files: a file that begins with the epoch its predecessor
// ends with has that epoch written once when both hold the same data for
// it (line ends and trailing blanks aside), in every input and output form,
// and the join is refused as an overlap when they do not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"
#include "io/path.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/rinex_join.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

using testing_support::Piece;
using testing_support::Records;
using testing_support::SplitRecords;
using testing_support::WithoutProgramLine;

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every line of record with three blanks after it.
std::string WithTrailingBlanks(const std::string& record) {
  std::string out;
  for (char c : record) {
    if (c == '\n') out += "   ";
    out += c;
  }
  return out;
}

enum class Form { kPlain, kGzip, kCompact };

std::string Encoded(const std::string& text, Form form) {
  if (form == Form::kPlain) return text;
  codec::StreamForm stream;
  stream.compression = form == Form::kGzip ? codec::Compression::kGzip : codec::Compression::kNone;
  stream.crxVersion = form == Form::kCompact ? 3 : 0;
  return testing_support::EncodedAs(text, stream);
}

std::string Decoded(const std::string& path) { return testing_support::DecodedFile(path); }

// The data lines, trailing blanks aside (compact RINEX does not keep them).
Lines Data(const std::string& text) {
  Lines lines = DataLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Outcome {
  int status = -1;
  std::string detail;
  Lines notices;
};

Outcome Join(const Lines& inputs, const std::string& output) {
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = output;
  job.m_nMaxGap = 120;
  job.m_bRinex = 1;
  JoinRinexFiles(&job);
  return Outcome{job.GetStatus(), job.GetDetail(), job.GetNotices()};
}

// How b's copy of the shared epoch stands beside a's.
enum class Copy {
  kSame,
  kTrailingBlanksCrLf,  // b written with CR LF, the epoch's lines with trailing blanks
  kOtherValue,          // one digit of one observation differs
  kTwoEpochs            // b begins one epoch earlier still: an overlap of two epochs
};

struct Case {
  const char* name;
  double version;
  Copy copy;
  Form formA;
  Form formB;
  bool compactOut;
};

const char* Suffix(Form form) {
  switch (form) {
    case Form::kPlain: return ".05o";
    case Form::kGzip: return ".05o.gz";
    case Form::kCompact: return ".05d";
  }
  return "";
}

// Files of 20 epochs cut from one of 39 at 30 s: a holds epochs 0 to 19, b
// epochs 19 to 38.
TEST(BoundaryEpoch, WrittenOnceWhenTheSameAndRefusedWhenNot) {
  const Case cases[] = {
      {"RINEX 2, the same", 2.11, Copy::kSame, Form::kPlain, Form::kPlain, false},
      {"RINEX 2, trailing blanks and CR LF", 2.11, Copy::kTrailingBlanksCrLf, Form::kPlain, Form::kPlain, false},
      {"RINEX 2, another value", 2.11, Copy::kOtherValue, Form::kPlain, Form::kPlain, false},
      {"RINEX 2, two epochs in both", 2.11, Copy::kTwoEpochs, Form::kPlain, Form::kPlain, false},
      {"RINEX 2, gzip and compact inputs", 2.11, Copy::kSame, Form::kGzip, Form::kCompact, false},
      {"RINEX 2, compact inputs, compact output", 2.11, Copy::kSame, Form::kCompact, Form::kCompact, true},
      {"RINEX 2, compact input, another value", 2.11, Copy::kOtherValue, Form::kPlain, Form::kCompact, false},
      {"RINEX 3, the same", 3.04, Copy::kSame, Form::kPlain, Form::kPlain, false},
      {"RINEX 3, trailing blanks and CR LF", 3.04, Copy::kTrailingBlanksCrLf, Form::kPlain, Form::kPlain, false},
      {"RINEX 3, another value", 3.04, Copy::kOtherValue, Form::kPlain, Form::kPlain, false},
      {"RINEX 3, compact input, compact output", 3.04, Copy::kSame, Form::kPlain, Form::kCompact, true},
      {"RINEX 3, gzip input, compact output", 3.04, Copy::kSame, Form::kGzip, Form::kPlain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RinexGenOptions options;
    options.version = c.version;
    options.epochs = 39;
    options.interval = 30.0;
    options.timeOfLastObs = false;  // the pieces' data tell their times
    const std::string wholeText = MakeRinexObs(options);
    const Records whole = SplitRecords(wholeText);
    ASSERT_EQ(whole.records.size(), 39u);
    const std::string shared = whole.records[19];

    std::string textB;
    std::string textBWithoutShared = Piece(whole, 20, 39);
    switch (c.copy) {
      case Copy::kSame:
        textB = Piece(whole, 19, 39);
        break;
      case Copy::kTrailingBlanksCrLf:
        textB = WithCrLf(whole.header + WithTrailingBlanks(shared) + Piece(whole, 20, 39).substr(whole.header.size()));
        textBWithoutShared = WithCrLf(textBWithoutShared);
        break;
      case Copy::kOtherValue: {
        // The last digit of the record's second line, one more (or one less).
        std::string changed = shared;
        const size_t secondLineEnd = changed.find('\n', changed.find('\n') + 1);
        const size_t digit = changed.find_last_of("0123456789", secondLineEnd);
        changed[digit] = changed[digit] == '9' ? '8' : static_cast<char>(changed[digit] + 1);
        textB = whole.header + changed + Piece(whole, 20, 39).substr(whole.header.size());
        break;
      }
      case Copy::kTwoEpochs:
        textB = Piece(whole, 18, 39);
        break;
    }

    TempDir dir;
    const std::string pathA = dir.File(std::string("a") + Suffix(c.formA));
    const std::string pathB = dir.File(std::string("b") + Suffix(c.formB));
    WriteFile(pathA, Encoded(Piece(whole, 0, 20), c.formA));
    WriteFile(pathB, Encoded(textB, c.formB));
    const std::string output = dir.File(c.compactOut ? "joined.05d" : "joined.05o");
    const Outcome o = Join({pathB, pathA}, output);

    const std::string epochTime = "2005-04-02 00:09:30";
    const std::string nameA = FileNameOf(pathA);
    const std::string nameB = FileNameOf(pathB);
    if (c.copy == Copy::kOtherValue) {
      EXPECT_EQ(o.status, JOIN_OVERLAP) << o.detail;
      EXPECT_NE(o.detail.find(nameA + " and " + nameB + " both hold the epoch " + epochTime + ", with different data"),
                std::string::npos)
          << o.detail;
      EXPECT_FALSE(FileExists(output));
      continue;
    }
    if (c.copy == Copy::kTwoEpochs) {
      EXPECT_EQ(o.status, JOIN_OVERLAP) << o.detail;
      EXPECT_NE(o.detail.find(nameA + " ends 2005-04-02 00:09:30, " + nameB + " begins 2005-04-02 00:09:00: overlap 30 s"),
                std::string::npos)
          << o.detail;
      EXPECT_FALSE(FileExists(output));
      continue;
    }
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    const std::string notice =
        nameB + ": its first epoch " + epochTime + " is also the last of " + nameA + " and is written once";
    EXPECT_EQ(o.notices, (Lines{notice, "no navigation files were found beside the inputs"}));
    const std::string joined = Decoded(output);
    // Every epoch of the whole file once, in order.
    EXPECT_EQ(Data(joined), Data(wholeText));
    const std::string epochLine = shared.substr(0, shared.find('\n'));
    EXPECT_EQ(Count(joined, epochLine.substr(0, epochLine.find_last_not_of(' ') + 1)), 1u);

    // The same bytes as the join of a and b without the shared epoch.
    TempDir other;
    const std::string otherA = other.File(nameA);
    const std::string otherB = other.File(nameB);
    WriteFile(otherA, ReadFile(pathA));
    WriteFile(otherB, Encoded(textBWithoutShared, c.formB));
    const std::string otherOutput = other.File(c.compactOut ? "joined.05d" : "joined.05o");
    const Outcome plain = Join({otherA, otherB}, otherOutput);
    ASSERT_EQ(plain.status, JOIN_DONE) << plain.detail;
    EXPECT_EQ(plain.notices, (Lines{"no navigation files were found beside the inputs"}));
    EXPECT_EQ(WithoutProgramLine(joined), WithoutProgramLine(Decoded(otherOutput)));

    // And the same as the whole file joined alone: its header's TIME OF
    // FIRST OBS and TIME OF LAST OBS included.
    TempDir alone;
    const std::string wholePath = alone.File(nameA);
    WriteFile(wholePath, Encoded(wholeText, c.formA));
    const std::string aloneOutput = alone.File(c.compactOut ? "joined.05d" : "joined.05o");
    const Outcome single = Join({wholePath}, aloneOutput);
    ASSERT_EQ(single.status, JOIN_DONE) << single.detail;
    const std::string joinedAlone = Decoded(aloneOutput);
    EXPECT_EQ(WithoutProgramLine(joined), WithoutProgramLine(joinedAlone));
    EXPECT_NE(joinedAlone.find("TIME OF LAST OBS"), std::string::npos);
  }
}

// An event record before the shared epoch in b stays; the epoch is left out.
TEST(BoundaryEpoch, AnEventRecordBeforeTheSharedEpochIsKept) {
  RinexGenOptions options;
  options.epochs = 39;
  options.timeOfLastObs = false;
  const Records whole = SplitRecords(MakeRinexObs(options));
  ASSERT_EQ(whole.records.size(), 39u);
  const std::string event = std::string(28, ' ') + "4  1\n" +
                            testing_support::HeaderLine("A NOTE BETWEEN THE FILES", "COMMENT") + "\n";
  TempDir dir;
  const Lines inputs = {dir.File("a.05o"), dir.File("b.05o")};
  WriteFile(inputs[0], Piece(whole, 0, 20));
  WriteFile(inputs[1], whole.header + event + whole.records[19] + Piece(whole, 20, 39).substr(whole.header.size()));
  const Outcome o = Join(inputs, dir.File("joined.05o"));
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  EXPECT_EQ(o.notices[0], "b.05o: its first epoch 2005-04-02 00:09:30 is also the last of a.05o and is written once");
  const Lines expected = DataLines(Piece(whole, 0, 20) + event + Piece(whole, 20, 39).substr(whole.header.size()));
  EXPECT_EQ(DataLines(ReadFile(dir.File("joined.05o"))), expected);
}

// A file of the shared epoch alone between two others: it adds nothing, and
// the third file's copy of the epoch is left out as well.
TEST(BoundaryEpoch, AFileOfTheSharedEpochAloneAddsNothing) {
  RinexGenOptions options;
  options.epochs = 39;
  options.timeOfLastObs = false;
  const std::string wholeText = MakeRinexObs(options);
  const Records whole = SplitRecords(wholeText);
  TempDir dir;
  const Lines inputs = {dir.File("a.05o"), dir.File("b.05o"), dir.File("c.05o")};
  WriteFile(inputs[0], Piece(whole, 0, 20));
  WriteFile(inputs[1], Piece(whole, 19, 20));
  WriteFile(inputs[2], Piece(whole, 19, 39));
  const Outcome o = Join({inputs[2], inputs[1], inputs[0]}, dir.File("joined.05o"));
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  EXPECT_EQ(o.notices,
            (Lines{"b.05o: its first epoch 2005-04-02 00:09:30 is also the last of a.05o and is written once",
                   "c.05o: its first epoch 2005-04-02 00:09:30 is also the last of b.05o and is written once",
                   "no navigation files were found beside the inputs"}));
  EXPECT_EQ(DataLines(ReadFile(dir.File("joined.05o"))), DataLines(wholeText));
}

// A real file cut into two pieces with the epoch at the cut in both: the
// join gives back the original's data.
TEST(BoundaryEpoch, RealFilesCutWithTheEpochInBothJoinToTheOriginal) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "../shared/data is not there: real files cut with an epoch in both not tested";
  struct Real {
    const char* path;
    Form formB;      // the second piece's form (the first is plain)
    bool compactOut;
  };
  const Real reals[] = {
      {"/rinex/07590920.05o", Form::kPlain, false},
      {"/rinex/javad_20110115.obs", Form::kGzip, false},
      // RINEX 4 in compact RINEX: the pieces from its decoded text.
      {"/crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", Form::kCompact, true},
  };
  std::string missing;
  for (const Real& real : reals) {
    SCOPED_TRACE(real.path);
    const std::string path = shared + real.path;
    if (!FileExists(path)) {
      missing += std::string(" ") + real.path;
      continue;
    }
    const std::string text = Decoded(path);
    const Records records = SplitRecords(text);
    ASSERT_GE(records.records.size(), 4u);
    const size_t cut = records.records.size() / 2;
    TempDir dir;
    const Lines inputs = {dir.File("first.obs"), dir.File(real.formB == Form::kCompact ? "second.crx" : "second.obs")};
    WriteFile(inputs[0], Piece(records, 0, cut + 1));
    WriteFile(inputs[1], Encoded(Piece(records, cut, records.records.size()), real.formB));
    const std::string output = dir.File(real.compactOut ? "joined.crx" : "joined.obs");
    const Outcome o = Join(inputs, output);
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    bool told = false;
    for (const std::string& notice : o.notices)
      told = told || (notice.find("second") == 0 && notice.find("is also the last of first.obs and is written once") !=
                                                        std::string::npos);
    EXPECT_TRUE(told) << ::testing::PrintToString(o.notices);
    EXPECT_EQ(Data(Decoded(output)), Data(text));
  }
  if (!missing.empty()) GTEST_SKIP() << "not in ../shared/data, not tested:" << missing;
}

}  // namespace
