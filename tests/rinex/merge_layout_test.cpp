// The layout of records rewritten into merged observation types, on small
// made-up files: RINEX 2 satellites over several lines, continuation lines
// of the satellite list and of the type list, blank slots, loss-of-lock and
// signal-strength digits, event records; RINEX 3 a system only one file has.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/progress.h"
#include "io/text_copy.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/obs_type_union.h"
#include "rinex/record_check.h"
#include "rinex/rinex_obs_file.h"
#include "support/test_files.h"

namespace {

using testing_support::HeaderLine;
using testing_support::ReadFile;
using testing_support::SplitLines;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

// An observation slot: the value right-aligned in 14 columns, then the
// loss-of-lock and signal-strength digits.
std::string Slot(const std::string& value, char lli = ' ', char ssi = ' ') {
  return std::string(14 - value.size(), ' ') + value + lli + ssi;
}
const std::string kBlank(16, ' ');

std::string Rinex2(const std::string& typesLines, const Lines& records) {
  std::string text = HeaderLine("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE") + "\n" +
                     HeaderLine("testconv 1.0        Field Crew          20240506 101500 UTC", "PGM / RUN BY / DATE") +
                     "\n" + HeaderLine("SITA", "MARKER NAME") + "\n" +
                     HeaderLine("4711                ACME GEO 500        2.3", "REC # / TYPE / VERS") + "\n" +
                     HeaderLine("99                  ACMEANT1", "ANT # / TYPE") + "\n" +
                     HeaderLine("  4027893.7180   307045.6230  4919474.9100", "APPROX POSITION XYZ") + "\n" +
                     HeaderLine("        0.0000        0.0000        0.0000", "ANTENNA: DELTA H/E/N") + "\n" +
                     HeaderLine("     1     1", "WAVELENGTH FACT L1/2") + "\n" + typesLines +
                     HeaderLine("    30.000", "INTERVAL") + "\n" +
                     HeaderLine("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS") + "\n" +
                     HeaderLine("", "END OF HEADER") + "\n";
  for (const std::string& line : records) text += line + "\n";
  return text;
}

// The data lines of a text (after END OF HEADER).
Lines DataLines(const std::string& text) {
  const Lines lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && lines[i].find("END OF HEADER") != 60) ++i;
  return Lines(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), lines.end());
}

Lines HeaderLines(const std::string& text, const std::string& label) {
  Lines found;
  for (const std::string& line : SplitLines(text)) {
    if (line.size() > 60 && line.compare(60, label.size(), label) == 0) found.push_back(line);
  }
  return found;
}

struct Joined {
  int status = -1;
  std::string detail;
  std::string text;
};

Joined JoinTexts(const TempDir& dir, const std::string& a, const std::string& b, const std::string& suffix) {
  const Lines inputs = {dir.File("a" + suffix), dir.File("b" + suffix)};
  testing_support::WriteFile(inputs[0], a);
  testing_support::WriteFile(inputs[1], b);
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = dir.File("joined" + suffix);
  job.m_bRinex = 1;
  job.m_bMergeTypes = true;
  JoinRinexFiles(&job);
  Joined joined{job.GetStatus(), job.GetDetail(), std::string()};
  if (joined.status == JOIN_DONE) joined.text = ReadFile(dir.File("joined" + suffix));
  return joined;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(MergeLayoutTest, Rinex2SatellitesOverSeveralLinesTakeTheUnionsSlotsFiveALine) {
  // a: 7 types (two lines a satellite); b: 6 types in another order, two of
  // them new. The union: a's 7, then C2 and D2: 9, still two lines.
  const std::string a = Rinex2(HeaderLine("     7    L1    C1    L2    P2    S1    S2    D1", "# / TYPES OF OBSERV") + "\n",
                               {" 24  5  6 10  0  0.0000000  0  1G01",
                                Trimmed(Slot("105100000.123", '1', '7') + Slot("20000000.125") + kBlank +
                                        Slot("20000003.500", ' ', '6') + Slot("45.250")),
                                Trimmed(Slot("40.000") + Slot("-1234.567", ' ', '9'))});
  // b's satellite list needs a continuation line (13 satellites).
  Lines records = {" 24  5  6 10  0 30.0000000  0 13G01G02G03G04G05G06G07G08G09G10G11G12",
                   "                                G13"};
  const std::string typesB = HeaderLine("     6    C1    L1    P2    C2    D2    S1", "# / TYPES OF OBSERV") + "\n";
  for (int k = 1; k <= 13; ++k) {
    const std::string n = std::to_string(k);
    // C1 L1 P2 C2 D2 | S1
    records.push_back(Trimmed(Slot("2000000" + n + ".250", ' ', '5') + Slot("10510000" + n + ".750", '4', '8') +
                              (k == 2 ? kBlank : Slot("2000000" + n + ".500")) + Slot("2100000" + n + ".125", '1', ' ') +
                              Slot("-" + n + ".500")));
    records.push_back(Trimmed(Slot("4" + n.substr(0, 1) + ".000", ' ', '1')));
  }
  // An event record in b: copied as it stands.
  records.push_back(" 24  5  6 10  0 45.0000000  4  1");
  records.push_back(HeaderLine("an event comment", "COMMENT"));
  records.push_back(" 24  5  6 10  1  0.0000000  0  1G05");
  records.push_back(Trimmed(kBlank + Slot("105100009.000", '2', ' ') + kBlank + kBlank + kBlank));
  records.push_back("");
  const std::string b = Rinex2(typesB, records);

  TempDir dir;
  const Joined joined = JoinTexts(dir, a, b, ".24o");
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(HeaderLines(joined.text, "# / TYPES OF OBSERV"),
            Lines{HeaderLine("     9    L1    C1    L2    P2    S1    S2    D1    C2    D2", "# / TYPES OF OBSERV")});

  const Lines data = DataLines(joined.text);
  // a's records, rewritten too (its list is shorter than the union's).
  ASSERT_GE(data.size(), 3u + 2u + 26u + 2u + 3u);
  EXPECT_EQ(data[0], " 24  5  6 10  0  0.0000000  0  1G01");
  // a lacks C2 and D2: blank; its own slots as written.
  EXPECT_EQ(data[1], Trimmed(Slot("105100000.123", '1', '7') + Slot("20000000.125") + kBlank +
                             Slot("20000003.500", ' ', '6') + Slot("45.250")));
  EXPECT_EQ(data[2], Trimmed(Slot("40.000") + Slot("-1234.567", ' ', '9')));
  EXPECT_EQ(data[3], " 24  5  6 10  0 30.0000000  0 13G01G02G03G04G05G06G07G08G09G10G11G12");
  EXPECT_EQ(data[4], "                                G13");
  // b's G02 (P2 blank): L1 C1 L2 P2 S1 | S2 D1 C2 D2.
  EXPECT_EQ(data[7], Trimmed(Slot("105100002.750", '4', '8') + Slot("20000002.250", ' ', '5') + kBlank + kBlank +
                             Slot("42.000", ' ', '1')));
  EXPECT_EQ(data[8], Trimmed(kBlank + kBlank + Slot("21000002.125", '1', ' ') + Slot("-2.500")));
  EXPECT_EQ(data[29], Trimmed(Slot("1051000013.750", '4', '8') + Slot("200000013.250", ' ', '5') + kBlank +
                              Slot("200000013.500") + Slot("41.000", ' ', '1')));
  EXPECT_EQ(data[31], " 24  5  6 10  0 45.0000000  4  1");
  EXPECT_EQ(data[32], HeaderLine("an event comment", "COMMENT"));
  EXPECT_EQ(data[33], " 24  5  6 10  1  0.0000000  0  1G05");
  EXPECT_EQ(data[34], Trimmed(Slot("105100009.000", '2', ' ')));
  EXPECT_EQ(data[35], "");
  for (const std::string& line : data) EXPECT_LE(line.size(), 80u) << line;
}

TEST(MergeLayoutTest, Rinex2TypeListsOverNineTakeContinuationLines) {
  const std::string a = Rinex2(HeaderLine("     9    L1    C1    L2    P2    S1    S2    D1    D2    C2", "# / TYPES OF OBSERV") + "\n",
                               {" 24  5  6 10  0  0.0000000  0  1G01", Slot("1.000"), ""});
  const std::string b = Rinex2(HeaderLine("     2    P1    L5", "# / TYPES OF OBSERV") + "\n",
                               {" 24  5  6 10  0 30.0000000  0  1G01", Trimmed(Slot("5.000", '1', '2') + Slot("6.000"))});
  TempDir dir;
  const Joined joined = JoinTexts(dir, a, b, ".24o");
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(HeaderLines(joined.text, "# / TYPES OF OBSERV"),
            (Lines{HeaderLine("    11    L1    C1    L2    P2    S1    S2    D1    D2    C2", "# / TYPES OF OBSERV"),
                   HeaderLine("          P1    L5", "# / TYPES OF OBSERV")}));
  const Lines data = DataLines(joined.text);
  ASSERT_EQ(data.size(), 8u);
  // a's one satellite now takes three lines, the last two blank.
  EXPECT_EQ(data[1], Trimmed(Slot("1.000")));
  EXPECT_EQ(data[2], "");
  EXPECT_EQ(data[3], "");
  // b's P1 is the union's tenth type (the end of the second line), L5 the
  // eleventh (the third line).
  EXPECT_EQ(data[5], "");
  EXPECT_EQ(data[6], Trimmed(kBlank + kBlank + kBlank + kBlank + Slot("5.000", '1', '2')));
  EXPECT_EQ(data[7], Trimmed(Slot("6.000")));
}

std::string Rinex3(const Lines& typeLines, const Lines& records, char system = 'M') {
  std::string text = HeaderLine(std::string("     3.04           OBSERVATION DATA    ") + system, "RINEX VERSION / TYPE") + "\n" +
                     HeaderLine("testconv 1.0        Field Crew          20240506 101500 UTC", "PGM / RUN BY / DATE") +
                     "\n" + HeaderLine("SITA", "MARKER NAME") + "\n" +
                     HeaderLine("4711                ACME GEO 500        2.3", "REC # / TYPE / VERS") + "\n" +
                     HeaderLine("99                  ACMEANT1", "ANT # / TYPE") + "\n";
  for (const std::string& line : typeLines) text += line + "\n";
  text += HeaderLine("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS") + "\n" +
          HeaderLine("", "END OF HEADER") + "\n";
  for (const std::string& line : records) text += line + "\n";
  return text;
}

TEST(MergeLayoutTest, Rinex3ASystemOneFileLacksIsAddedAfterTheOthers) {
  const std::string a =
      Rinex3({HeaderLine("G    3 C1C L1C S1C", "SYS / # / OBS TYPES")},
             {"> 2024 05 06 10 00  0.0000000  0  1", "G01" + Slot("20000000.125", ' ', '7') + Slot("1.500", '1', '7') + Slot("45.000")},
             'G');
  // b: G in another order with one more, and E, which a lacks: 14 types,
  // a continuation line.
  const std::string e14 = "E   14 C1X L1X S1X C5X L5X S5X C6X L6X S6X C7X L7X S7X C8X";
  const std::string b = Rinex3({HeaderLine("G    4 L1C C1C C2W S1C", "SYS / # / OBS TYPES"), HeaderLine(e14, "SYS / # / OBS TYPES"),
                                HeaderLine("       L8X", "SYS / # / OBS TYPES")},
                               {"> 2024 05 06 10 00 30.0000000  0  2",
                                "G01" + Slot("2.500", '1', '6') + Slot("20000001.000") + kBlank + Slot("44.000"),
                                "E11" + Slot("1.000") + kBlank + Slot("3.000", ' ', '9')});
  TempDir dir;
  const Joined joined = JoinTexts(dir, a, b, ".rnx");
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(HeaderLines(joined.text, "SYS / # / OBS TYPES"),
            (Lines{HeaderLine("G    4 C1C L1C S1C C2W", "SYS / # / OBS TYPES"), HeaderLine(e14, "SYS / # / OBS TYPES"),
                   HeaderLine("       L8X", "SYS / # / OBS TYPES")}));
  // Two systems now: a mixed file.
  EXPECT_EQ(SplitLines(joined.text)[0].substr(40, 1), "M");
  const Lines data = DataLines(joined.text);
  ASSERT_EQ(data.size(), 5u);
  // a lacks C2W: its slots as they were, the line ending after the last
  // non-blank column.
  EXPECT_EQ(data[1], Trimmed("G01" + Slot("20000000.125", ' ', '7') + Slot("1.500", '1', '7') + Slot("45.000")));
  // b's G01 in the union's order, its blank C2W slot at the end left off;
  // E as it stands.
  EXPECT_EQ(data[3], Trimmed("G01" + Slot("20000001.000") + Slot("2.500", '1', '6') + Slot("44.000")));
  EXPECT_EQ(data[4], "E11" + Slot("1.000") + kBlank + Slot("3.000", ' ', '9'));
}

TEST(MergeLayoutTest, Rinex3ANewSystemAloneChangesTheHeaderNotTheRecords) {
  const std::string g01 = "G01" + Slot("20000000.125", ' ', '7') + Slot("1.500", '1', '7') + Slot("45.000");
  const std::string a = Rinex3({HeaderLine("G    3 C1C L1C S1C", "SYS / # / OBS TYPES")},
                               {"> 2024 05 06 10 00  0.0000000  0  1", g01}, 'G');
  const std::string b = Rinex3({HeaderLine("G    3 C1C L1C S1C", "SYS / # / OBS TYPES"),
                                HeaderLine("E    2 C1X L1X", "SYS / # / OBS TYPES")},
                               {"> 2024 05 06 10 00 30.0000000  0  2", g01, "E11" + Slot("1.000") + Slot("2.000")});
  TempDir dir;
  const Joined joined = JoinTexts(dir, a, b, ".rnx");
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(HeaderLines(joined.text, "SYS / # / OBS TYPES"),
            (Lines{HeaderLine("G    3 C1C L1C S1C", "SYS / # / OBS TYPES"),
                   HeaderLine("E    2 C1X L1X", "SYS / # / OBS TYPES")}));
  EXPECT_EQ(SplitLines(joined.text)[0].substr(40, 1), "M");
  // Both files' records are in the union's layout already: copied as they
  // stand, trailing blanks and all.
  EXPECT_EQ(DataLines(joined.text), (Lines{"> 2024 05 06 10 00  0.0000000  0  1", g01,
                                           "> 2024 05 06 10 00 30.0000000  0  2", g01, "E11" + Slot("1.000") + Slot("2.000")}));
}

// The epoch both files hold (one ends where the next begins) is the same
// when its values are, whatever the order of the types: written once.
TEST(MergeLayoutTest, AnEpochBothFilesHoldIsComparedInTheUnionsLayout) {
  const std::string c1c = Slot("20000000.125", ' ', '7'), l1c = Slot("1.500", '1', '7');
  const std::string a = Rinex3({HeaderLine("G    2 C1C L1C", "SYS / # / OBS TYPES")},
                               {"> 2024 05 06 10 00  0.0000000  0  1", "G01" + c1c + l1c,
                                "> 2024 05 06 10 00 30.0000000  0  1", "G01" + c1c + l1c},
                               'G');
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same values" : "different values");
    const std::string b = Rinex3({HeaderLine("G    2 L1C C1C", "SYS / # / OBS TYPES")},
                                 {"> 2024 05 06 10 00 30.0000000  0  1", "G01" + l1c + (same ? c1c : Slot("2.000")),
                                  "> 2024 05 06 10 01  0.0000000  0  1", "G01" + l1c + c1c},
                                 'G');
    TempDir dir;
    const Joined joined = JoinTexts(dir, a, b, ".rnx");
    if (!same) {
      EXPECT_EQ(joined.status, JOIN_OVERLAP) << joined.detail;
      continue;
    }
    ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
    EXPECT_EQ(DataLines(joined.text),
              (Lines{"> 2024 05 06 10 00  0.0000000  0  1", "G01" + c1c + l1c, "> 2024 05 06 10 00 30.0000000  0  1",
                     "G01" + c1c + l1c, "> 2024 05 06 10 01  0.0000000  0  1", Trimmed("G01" + c1c + l1c)}));
  }
}

struct NoProgress : ProgressSink {
  void SetFraction(double) override {}
  bool IsCancelRequested() const override { return false; }
};

// The records of the file at path copied through the check and the rewrite
// into the types of merged, reading blocks of blockSize.
std::string RewrittenCopy(const TempDir& dir, const std::string& path, const ObsTypeUnion& merged, size_t blockSize) {
  GPSRinexObsFile file(path);
  std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader();
  EXPECT_NE(header, nullptr);
  if (header == nullptr) return std::string();
  TextReader reader(blockSize);
  TextWriter writer;
  const std::string output = dir.File("copy.obs");
  std::FILE* out = std::fopen(output.c_str(), "wb");
  EXPECT_TRUE(reader.Open(path) && out != nullptr && writer.Adopt(out, codec::StreamForm(), "copy.obs"));
  RinexRecordCheck check(*header, "b.24o", header->m_lines.size() + 1);
  ObsTypeRewriter rewriter(*header, merged);
  NoProgress sink;
  JoinProgress progress(sink, 0);
  EXPECT_EQ(CopyTextRange(reader, writer, header->m_nDataStart, UINT64_MAX, progress, &check, &rewriter), COPY_DONE);
  EXPECT_TRUE(writer.Close());
  reader.Close();
  return ReadFile(output);
}

// Lines that span reading blocks, CR LF line ends, a damaged record left
// out between sound ones: the same rewritten records whatever the block
// size.
TEST(MergeLayoutTest, TheRewriteIsTheSameWhateverTheBlockSize) {
  const std::string types = HeaderLine("     6    C1    L1    P2    C2    D2    S1", "# / TYPES OF OBSERV") + "\n";
  const std::string g = Trimmed(Slot("20000001.250", ' ', '5') + Slot("105100001.750", '4', '8') + kBlank +
                                Slot("21000001.125", '1', ' ') + Slot("-1.500"));
  const std::string b = Rinex2(types, {" 24  5  6 10  0 30.0000000  0  2G01G02", g, Slot("41.000", ' ', '1'), g, "",
                                       " 24  5  6 10  0 60.0000000  0  2G01G02", g, "\x01" "damaged",
                                       " 24  5  6 10  1 30.0000000  0  1G03", g, Slot("43.000")});
  TempDir dir;
  testing_support::WriteFile(dir.File("a.24o"), Rinex2(HeaderLine("     3    L1    C1    L2", "# / TYPES OF OBSERV") + "\n",
                                                        {" 24  5  6 10  0  0.0000000  0  1G01", Slot("1.000")}));
  GPSRinexObsFile fileA(dir.File("a.24o"));
  std::unique_ptr<RinexObsHeader> a = fileA.ReadObsHeader();
  ASSERT_NE(a, nullptr);
  // Also without the last line end: the last record is then held to the
  // end of the text and written from there.
  for (const int form : {0, 1, 2, 3}) {
    const bool crlf = (form & 1) != 0;
    std::string text = (form & 2) != 0 ? b.substr(0, b.size() - 1) : b;
    if (crlf) {
      const std::string lf = text;
      text.clear();
      for (const char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    testing_support::WriteFile(dir.File("b.24o"), text);
    GPSRinexObsFile fileB(dir.File("b.24o"));
    std::unique_ptr<RinexObsHeader> header = fileB.ReadObsHeader();
    ASSERT_NE(header, nullptr);
    ObsTypeUnion merged;
    merged.Add(*a);
    merged.Add(*header);
    // L1 C1 L2 | P2 C2 D2 S1: two lines a satellite.
    const std::string expected =
        std::string(" 24  5  6 10  0 30.0000000  0  2G01G02\r\n") +
        Trimmed(Slot("105100001.750", '4', '8') + Slot("20000001.250", ' ', '5') + kBlank + kBlank +
                Slot("21000001.125", '1', ' ')) + "\r\n" + Trimmed(Slot("-1.500") + Slot("41.000", ' ', '1')) + "\r\n" +
        Trimmed(Slot("105100001.750", '4', '8') + Slot("20000001.250", ' ', '5') + kBlank + kBlank +
                Slot("21000001.125", '1', ' ')) + "\r\n" + Trimmed(Slot("-1.500")) + "\r\n" +
        " 24  5  6 10  1 30.0000000  0  1G03\r\n" +
        Trimmed(Slot("105100001.750", '4', '8') + Slot("20000001.250", ' ', '5') + kBlank + kBlank +
                Slot("21000001.125", '1', ' ')) + "\r\n" + Trimmed(Slot("-1.500") + Slot("43.000")) + "\r\n";
    // Blocks of 256 bytes (the smallest) to 336: each line end falls at a
    // block's end for one of them.
    for (size_t block = 256; block <= 336; ++block) {
      SCOPED_TRACE((crlf ? "CR LF" : "LF") + std::string((form & 2) != 0 ? " unended" : "") + ", block " +
                   std::to_string(block));
      EXPECT_EQ(RewrittenCopy(dir, dir.File("b.24o"), merged, block), expected);
    }
    EXPECT_EQ(RewrittenCopy(dir, dir.File("b.24o"), merged, size_t{1} << 20), expected);
  }
}

}  // namespace
