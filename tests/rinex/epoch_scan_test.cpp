// The data scan's quick search from the end of the file must give exactly
// what a scan of the whole file gives.
#include "rinex/epoch_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "io/text_reader.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex_fields.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The header end of a generated file: just past its END OF HEADER line.
uint64_t HeaderEnd(const std::string& text) {
  const size_t at = text.find("END OF HEADER");
  return at == std::string::npos ? 0 : text.find('\n', at) + 1;
}

// Every piece of the file through one scan from the start.
EpochScan FullScan(const std::string& path) {
  TextReader reader;
  EXPECT_TRUE(reader.Open(path));
  EpochScan scan(false, false);
  TextPiece piece;
  while (reader.ReadPiece(piece)) scan.Feed(piece);
  return scan;
}

void ExpectSameTime(const RinexTime& a, const RinexTime& b, const std::string& what) {
  EXPECT_EQ(a.m_nYear, b.m_nYear) << what;
  EXPECT_EQ(a.m_nMonth, b.m_nMonth) << what;
  EXPECT_EQ(a.m_nDay, b.m_nDay) << what;
  EXPECT_EQ(a.m_nHour, b.m_nHour) << what;
  EXPECT_EQ(a.m_nMinute, b.m_nMinute) << what;
  EXPECT_EQ(a.m_fSecond, b.m_fSecond) << what;
}

// Scans text as the header reader would (both times unknown) and checks the
// result against the whole-file scan.
void ExpectScanMatchesWholeFile(const std::string& text, const std::string& what) {
  TempDir dir;
  const std::string path = dir.File("scan.05o");
  WriteFile(path, text);
  const EpochScan whole = FullScan(path);
  ASSERT_TRUE(whole.HaveEpoch()) << what;

  TextReader reader;
  ASSERT_TRUE(reader.Open(path));
  RinexObsHeader header;
  ScanEpochTimes(reader, HeaderEnd(text), header);
  EXPECT_FALSE(reader.Failed());
  ExpectSameTime(header.m_firstObs, whole.First(), what + ": first");
  ExpectSameTime(header.m_lastObs, whole.Last(), what + ": last");
}

RinexGenOptions LongFile() {
  RinexGenOptions o;
  o.interval = 1.0;
  o.epochs = 1500;  // several hundred KiB: the quick search applies
  o.timeOfFirstObs = false;
  o.timeOfLastObs = false;
  return o;
}

TEST(EpochScanTest, QuickSearchFromTheEndMatchesTheWholeFile) {
  struct Case {
    const char* name;
    void (*change)(RinexGenOptions&);
  } cases[] = {
      {"GPS with letters", [](RinexGenOptions&) {}},
      {"blank satellite letters", [](RinexGenOptions& o) { o.blankSatelliteLetters = true; o.system = ' '; }},
      {"continuation lines past 12 satellites", [](RinexGenOptions& o) { o.satellites = 18; }},
      {"mixed system", [](RinexGenOptions& o) { o.system = 'M'; o.satellites = 14; }},
      {"ten types, CR LF", [](RinexGenOptions& o) {
         o.types = {"C1", "L1", "D1", "S1", "P2", "L2", "D2", "S2", "C2", "P1"};
         o.crlf = true;
       }},
      {"fractional seconds", [](RinexGenOptions& o) { o.second = 59.999; }},
  };
  for (const auto& c : cases) {
    RinexGenOptions o = LongFile();
    c.change(o);
    ExpectScanMatchesWholeFile(MakeRinexObs(o), c.name);
  }
}

TEST(EpochScanTest, QuickSearchMatchesTheWholeFileWhereverTheSearchedPartStarts) {
  // A small file and every size of the part searched from the end, so that
  // the part starts at every byte: inside epoch lines, continuation lines,
  // data lines and CR LF pairs.
  RinexGenOptions o = LongFile();
  o.epochs = 6;
  o.satellites = 14;
  o.crlf = true;
  const std::string text = MakeRinexObs(o);
  TempDir dir;
  const std::string path = dir.File("scan.05o");
  WriteFile(path, text);
  const EpochScan whole = FullScan(path);
  ASSERT_TRUE(whole.HaveEpoch());
  TextReader reader(256);
  ASSERT_TRUE(reader.Open(path));
  for (uint64_t tail = 1; tail <= text.size() - HeaderEnd(text); ++tail) {
    RinexObsHeader header;
    ScanEpochTimes(reader, HeaderEnd(text), header, tail);
    const std::string what = "searched part of " + std::to_string(tail) + " bytes";
    ExpectSameTime(header.m_firstObs, whole.First(), what + ": first");
    ExpectSameTime(header.m_lastObs, whole.Last(), what + ": last");
    if (HasFailure()) break;
  }
}

TEST(EpochScanTest, LastEpochLineOutsideTheTailFallsBackToTheWholeFile) {
  std::string text = MakeRinexObs(LongFile());
  // 70 KiB of lines that are no epoch lines (no "G", no satellite count).
  for (int i = 0; i < 900; ++i) text += std::string(79, 'x') + "\n";
  ExpectScanMatchesWholeFile(text, "no epoch line near the end");
}

TEST(EpochScanTest, PartialLastEpochLineTakesItsOtherValuesFromTheOneBefore) {
  std::string text = MakeRinexObs(LongFile());
  // A last epoch line that gives only year, month and day (and a "G").
  text += " 05  4  3G\n";
  ExpectScanMatchesWholeFile(text, "partial last line");
  // The same line as the only epoch line of the tail: its other values come
  // from before the tail, so the whole file must be scanned.
  std::string far = MakeRinexObs(LongFile());
  for (int i = 0; i < 900; ++i) far += std::string(79, 'x') + "\n";
  far += " 05  4  3G\n";
  ExpectScanMatchesWholeFile(far, "partial line alone in the tail");
}

TEST(EpochScanTest, NulHidingTheEndOfHeaderLabelHidesItFromTheQuickSearchToo) {
  // Found by fuzzing (rinex_scan_fuzz), minimised: a header of one label
  // line with a NUL in column 4, 1700 filler lines, one epoch line; the first
  // time is known. A scan from the start examines nothing before a line
  // holding "END OF HEADER" ahead of any NUL; the quick search from the end
  // took the epoch line after the filler. (Kept in the layout the target
  // read then: two bytes giving where the filler goes, a flag byte, the file.)
  const std::string input(
      "\x51\x00\x01"
      "   \0                                                        END OF HEADER       \n"
      " 09 12 18 23 07 00.0000000  0  1G03\n",
      3 + 81 + 36);
  std::string text = input.substr(3);
  text.insert(static_cast<unsigned char>(input[0]), [] {
    std::string filler;
    for (int i = 0; i < 1700; ++i) filler += std::string(79, '-') + "\n";
    return filler;
  }());
  TempDir dir;
  const std::string path = dir.File("scan.05o");
  WriteFile(path, text);
  EXPECT_FALSE(FullScan(path).HaveEpoch());
  TextReader reader;
  ASSERT_TRUE(reader.Open(path));
  RinexObsHeader header;
  header.m_firstObs.m_nYear = 2009;  // the header gave the first time
  ScanEpochTimes(reader, 81, header);
  EXPECT_FALSE(header.m_lastObs.IsKnown());
}

}  // namespace

// Where the records of the first and the last observation epochs lie: found
// where the walk keeps in step with the records, and not where a record has
// more or fewer lines than its epoch line announces.
TEST(EpochScanTest, BoundaryRecordsAreFoundWhereTheRecordsKeepInStep) {
  RinexGenOptions small;
  small.version = 3.04;
  small.systems = "G";
  small.satellitesPerSystem = 2;
  small.signalsPerSystem = 2;
  small.epochs = 3;
  const Rinex3EpochSyntax rinex3;
  struct Case {
    const char* name;
    RinexGenOptions options;
    std::string (*change)(const std::string& text, size_t secondEpoch);
    bool firstFound;
  };
  const auto same = [](const std::string& text, size_t) { return text; };
  const Case cases[] = {
      {"as written", small, same, true},
      {"a line too many in the first record",
       small, [](const std::string& text, size_t second) { return text.substr(0, second) + "G99 1.0\n" + text.substr(second); },
       false},
      {"a line too few in the first record",
       small, [](const std::string& text, size_t second) {
         const size_t lastLine = text.rfind('\n', second - 2) + 1;
         return text.substr(0, lastLine) + text.substr(second);
       },
       false},
      {"a long file: the last record from the end", [] {
         RinexGenOptions o = LongFile();
         o.version = 3.04;
         o.systems = "G";
         return o;
       }(), same, true},
  };
  for (const Case& c : cases) {
    const std::string generated = MakeRinexObs(c.options);
    const uint64_t dataStart = HeaderEnd(generated);
    const std::string text = c.change(generated, generated.find("\n>", dataStart) + 1);
    const uint64_t second = text.find("\n>", dataStart) + 1;
    const uint64_t last = text.rfind("\n>") + 1;
    TempDir dir;
    const std::string path = dir.File("records.rnx");
    WriteFile(path, text);
    TextReader reader;
    ASSERT_TRUE(reader.Open(path)) << c.name;
    RecordSpan first;
    EXPECT_EQ(FindFirstObservationRecord(reader, dataStart, rinex3, first), c.firstFound) << c.name;
    if (c.firstFound) {
      EXPECT_EQ(first.start, dataStart) << c.name;
      EXPECT_EQ(first.end, second) << c.name;
    }
    EpochExtent extent;
    ASSERT_TRUE(WalkEpochRecords(reader, dataStart, rinex3, extent)) << c.name;
    EXPECT_EQ(extent.haveLastRecord, c.firstFound) << c.name;
    if (c.firstFound) {
      EXPECT_EQ(extent.lastRecord.start, last) << c.name;
      EXPECT_EQ(extent.lastRecord.end, text.size()) << c.name;
    }
  }
}

// The seconds of an epoch line are the value the decimal text stands for,
// as reading the text as a number gives it, in every form the field takes.
TEST(EpochSyntaxTest, SecondsAreTheValueOfTheirText) {
  const Rinex2EpochSyntax rinex2(2);
  const Rinex3EpochSyntax rinex3;
  std::vector<std::string> fields = {" 0.0000000", "59.9999999", "30.0050000", " 1.1000000", "60.0000000",
                                     "        .5", "12.", "00000.0001", " 7.1234567", "  .1234567"};
  // And many more: every hundred-thousandth step through a minute's first
  // seconds, with every number of decimals.
  for (int n = 0; n < 20000; ++n) {
    char text[16];
    const int decimals = 1 + n % 7;
    std::snprintf(text, sizeof text, "%11.*f", decimals, n * 0.00037 + n % 7 * 0.1);
    fields.push_back(std::string(text).substr(std::string(text).size() - 11));
  }
  for (std::string field : fields) {
    field = std::string(11 - std::min<size_t>(field.size(), 11), ' ') + field.substr(0, 11);
    const double expected = RealAt(field.c_str(), field.size(), 1);
    EpochLine two, three;
    const std::string line2 = " 05  4  2  0 59" + field + "  0  1G01";
    const std::string line3 = "> 2024 05 06 00 59" + field + "  0  1";
    ASSERT_TRUE(rinex2.Parse(line2.data(), line2.size(), two)) << line2;
    ASSERT_TRUE(rinex3.Parse(line3.data(), line3.size(), three)) << line3;
    EXPECT_EQ(two.time.m_fSecond, expected) << line2;
    EXPECT_EQ(three.time.m_fSecond, expected) << line3;
  }
}
