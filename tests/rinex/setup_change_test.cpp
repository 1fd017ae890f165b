// Set-up lines (antenna, receiver serial, marker, observer, position) that
// change from one input to the next are carried in the joined data as an
// event record with flag 4 before the changing input's first record; the
// joined header stays the earliest input's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/rinex_header_writer.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::HeaderLine;
using testing_support::ReadFile;
using testing_support::SplitLines;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

const char kNoNav[] = "no navigation files were found beside the inputs";

struct Outcome {
  int status = -1;
  std::string detail;
  Lines notices;  // but the one that says no navigation file was found
};

Outcome Join(const Lines& inputs, const std::string& output) {
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = output;
  job.m_nMaxGap = 120;
  job.m_bRinex = 1;
  JoinRinexFiles(&job);
  Outcome o{job.GetStatus(), job.GetDetail(), job.GetNotices()};
  o.notices.erase(std::remove(o.notices.begin(), o.notices.end(), kNoNav), o.notices.end());
  return o;
}

// The label of a header line, without trailing blanks.
std::string LabelOf(const std::string& line) {
  if (line.size() <= 60) return std::string();
  std::string label = line.substr(60);
  label.erase(label.find_last_not_of(' ') + 1);
  return label;
}

// One change made to a generated header.
struct Edit {
  const char* label;
  const char* fields;    // nullptr: the line is taken out
  bool trimmed = false;  // the line written without its trailing blanks
};

// text with its header line of label replaced as edit says, or, where it
// has none, the new line put before END OF HEADER.
std::string Edited(const std::string& text, const Edit& edit) {
  Lines lines = SplitLines(text);
  std::string line = edit.fields == nullptr ? std::string() : HeaderLine(edit.fields, edit.label);
  if (edit.trimmed) line.erase(line.find_last_not_of(' ') + 1);
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    const std::string label = LabelOf(lines[i]);
    if (label == edit.label || label == "END OF HEADER") {
      if (label == edit.label && edit.fields == nullptr) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (label == edit.label) {
        lines[i] = line;
      } else {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), line);
      }
      done = true;
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The header lines of text whose labels are among labels, in its order.
Lines LinesOf(const std::string& text, const Lines& labels) {
  Lines found;
  for (const std::string& line : SplitLines(text)) {
    const std::string label = LabelOf(line);
    if (label == "END OF HEADER") break;
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) found.push_back(line);
  }
  return found;
}

// The epoch line of a flag-4 record of count lines at 2005-04-02 00:MM:SS.
std::string EventLine(double version, int minute, int second, size_t count) {
  char text[64];
  if (version >= 3) {
    std::snprintf(text, sizeof(text), "> 2005 04 02 00 %02d %2d.0000000  4%3d", minute, second, static_cast<int>(count));
  } else {
    std::snprintf(text, sizeof(text), " 05  4  2  0 %2d %2d.0000000  4%3d", minute, second, static_cast<int>(count));
  }
  return text;
}

std::string Notice(const std::string& changing, const std::string& before, const std::string& labels) {
  return changing + ": set-up lines change from " + before + " (" + labels + "): carried as an event record";
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string PhaseCenter(const char* fields) { return HeaderLine(fields, "ANTENNA: PHASECENTER"); }

struct Case {
  const char* name;
  double version;
  std::vector<Edit> b, c;  // changes to the headers of b and c
  Lines extraA, extraB, extraC;  // lines added to each header
  Lines carriedB, carriedC;  // the labels of the record before b and c; none for no record
  Lines notices;
};

// a, b, c of 20 epochs at 30 s, one after the other (b from 00:10:00, c from
// 00:20:00), the headers changed as each case says.
TEST(SetupChange, ChangedLinesGoBeforeTheChangingFileAsAnEventRecord) {
  const Edit otherAntenna{"ANT # / TYPE", "                    NONAME ANT"};
  const Edit raisedAntenna{"ANTENNA: DELTA H/E/N", "        1.5000        0.0000        0.0000"};
  const Edit movedMarker{"APPROX POSITION XYZ", " -3976218.0000  3382372.5671  3652512.9849"};
  const Lines pcA = {PhaseCenter("G L1C  0.0010  0.0020  0.0030"), PhaseCenter("G L2W  0.0010  0.0020  0.0030")};
  const Lines pcB = {PhaseCenter("G L1C  0.0010  0.0020  0.0030"), PhaseCenter("G L2W  0.0010  0.0020  0.0040"),
                     HeaderLine("        0.1000        0.2000        0.3000", "ANTENNA: DELTA X/Y/Z"),
                     HeaderLine("        0.0000        0.0000        1.0000", "ANTENNA: B.SIGHT XYZ"),
                     HeaderLine("       90.0000", "ANTENNA: ZERODIR AZI"),
                     HeaderLine("        0.0000        1.0000        0.0000", "ANTENNA: ZERODIR XYZ")};
  const Case cases[] = {
      {"RINEX 2, antenna and its height",
       2.11,
       {otherAntenna, raisedAntenna},
       {otherAntenna, raisedAntenna},
       {},
       {},
       {},
       {"ANT # / TYPE", "ANTENNA: DELTA H/E/N"},
       {},
       {Notice("b.05o", "a.05o", "ANT # / TYPE, ANTENNA: DELTA H/E/N")}},
      {"RINEX 3, position",
       3.04,
       {movedMarker},
       {movedMarker},
       {},
       {},
       {},
       {"APPROX POSITION XYZ"},
       {},
       {Notice("b.05o", "a.05o", "APPROX POSITION XYZ")}},
      {"RINEX 2, changed and changed back",
       2.11,
       {otherAntenna},
       {},
       {},
       {},
       {},
       {"ANT # / TYPE"},
       {"ANT # / TYPE"},
       {Notice("b.05o", "a.05o", "ANT # / TYPE"), Notice("c.05o", "b.05o", "ANT # / TYPE")}},
      {"RINEX 2, marker, its number, observer and receiver serial",
       2.11,
       {{"MARKER NAME", "SITB"},
        {"MARKER NUMBER", "12345M001"},
        {"OBSERVER / AGENCY", "someone             ACME SURVEYS"},
        {"REC # / TYPE / VERS", "4711                ACME GEO 500        1.24"}},
       {{"MARKER NAME", "SITB"}, {"MARKER NUMBER", "12345M001"}},
       {},
       {},
       {},
       {"MARKER NAME", "MARKER NUMBER", "OBSERVER / AGENCY", "REC # / TYPE / VERS"},
       {"OBSERVER / AGENCY", "REC # / TYPE / VERS"},
       {Notice("b.05o", "a.05o", "MARKER NAME, MARKER NUMBER, OBSERVER / AGENCY, REC # / TYPE / VERS"),
        Notice("c.05o", "b.05o", "OBSERVER / AGENCY, REC # / TYPE / VERS")}},
      // b states no position: the position in effect stays a's, against
      // which c's counts as a change.
      {"RINEX 2, trailing blanks and a line left out change nothing",
       2.11,
       {{"ANT # / TYPE", "                    ACMEANT1.00", true}, {"APPROX POSITION XYZ", nullptr}},
       {movedMarker},
       {},
       {},
       {},
       {},
       {"APPROX POSITION XYZ"},
       {Notice("c.05o", "b.05o", "APPROX POSITION XYZ")}},
      {"RINEX 3, every line of the antenna labels that change",
       3.04,
       {},
       {},
       pcA,
       pcB,
       pcB,
       {"ANTENNA: DELTA X/Y/Z", "ANTENNA: PHASECENTER", "ANTENNA: B.SIGHT XYZ", "ANTENNA: ZERODIR AZI",
        "ANTENNA: ZERODIR XYZ"},
       {},
       {Notice("b.05o", "a.05o",
               "ANTENNA: DELTA X/Y/Z, ANTENNA: PHASECENTER, ANTENNA: B.SIGHT XYZ, ANTENNA: ZERODIR AZI, "
               "ANTENNA: ZERODIR XYZ")}},
      {"RINEX 3, nothing changes", 3.04, {}, {}, pcA, pcA, pcA, {}, {}, {}},
      // The record takes its time from b's data, not from its header.
      {"RINEX 2, a header stating another first epoch",
       2.11,
       {otherAntenna, {"TIME OF FIRST OBS", "  2005     4     2     0    12    0.0000000     GPS"}},
       {otherAntenna},
       {},
       {},
       {},
       {"ANT # / TYPE"},
       {},
       {Notice("b.05o", "a.05o", "ANT # / TYPE")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RinexGenOptions a;
    a.version = c.version;
    a.epochs = 20;
    a.extraHeaderLines = c.extraA;
    RinexGenOptions b = FollowingFile(a, 30.0);
    b.extraHeaderLines = c.extraB;
    RinexGenOptions cc = FollowingFile(b, 30.0);
    cc.extraHeaderLines = c.extraC;
    std::string texts[3] = {MakeRinexObs(a), MakeRinexObs(b), MakeRinexObs(cc)};
    for (const Edit& edit : c.b) texts[1] = Edited(texts[1], edit);
    for (const Edit& edit : c.c) texts[2] = Edited(texts[2], edit);
    const Lines files = {dir.File("a.05o"), dir.File("b.05o"), dir.File("c.05o")};
    for (size_t k = 0; k < 3; ++k) WriteFile(files[k], texts[k]);

    const Outcome o = Join({files[2], files[0], files[1]}, dir.File("joined.05o"));
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    EXPECT_EQ(o.notices, c.notices);

    Lines recordB, recordC;
    const Lines linesB = LinesOf(texts[1], c.carriedB), linesC = LinesOf(texts[2], c.carriedC);
    if (!c.carriedB.empty()) recordB = Concat({{EventLine(c.version, 10, 0, linesB.size())}, linesB});
    if (!c.carriedC.empty()) recordC = Concat({{EventLine(c.version, 20, 0, linesC.size())}, linesC});
    const std::string joined = ReadFile(dir.File("joined.05o"));
    EXPECT_EQ(DataLines(joined), Concat({DataLines(texts[0]), recordB, DataLines(texts[1]), recordC,
                                         DataLines(texts[2])}));
    // The header is a's: its set-up lines stand unchanged.
    const Lines setup = {"MARKER NAME",         "MARKER NUMBER",        "OBSERVER / AGENCY",
                         "REC # / TYPE / VERS", "ANT # / TYPE",         "APPROX POSITION XYZ",
                         "ANTENNA: DELTA H/E/N", "ANTENNA: PHASECENTER"};
    EXPECT_EQ(LinesOf(joined, setup), LinesOf(texts[0], setup));
    // Every line ends with CR LF, those of the record too.
    EXPECT_EQ(joined.find("\n"), joined.find("\r\n") + 1);
    size_t bare = 0;
    for (size_t i = 0; i < joined.size(); ++i) bare += joined[i] == '\n' && (i == 0 || joined[i - 1] != '\r');
    EXPECT_EQ(bare, 0u);
  }
}

// The RINEX text a file holds, whatever its form.
std::string Decoded(const std::string& path) {
  auto source = codec::OpenSource(path, nullptr, false);
  std::string text;
  EXPECT_TRUE(codec::ReadAll(*source, text)) << source->Error();
  return text;
}

// The data lines, trailing blanks aside (compact RINEX does not keep them).
Lines Data(const std::string& text) {
  Lines lines = DataLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// b begins with the epoch a ends with (the same data): that epoch is written
// once, from a, and b's record follows it, before b's next epoch. In plain
// and compact output, RINEX 2 and 3.
TEST(SetupChange, AfterARepeatedEpochLeftOutTheRecordComesFirst) {
  struct Form {
    double version;
    const char* output;
  };
  for (const Form form : {Form{2.11, "joined.05o"}, Form{2.11, "joined.05d"}, Form{3.04, "joined.crx"},
                          Form{3.04, "joined.crx.gz"}}) {
    SCOPED_TRACE(form.output);
    TempDir dir;
    RinexGenOptions whole;
    whole.version = form.version;
    whole.epochs = 39;
    whole.timeOfLastObs = false;
    const Lines lines = SplitLines(MakeRinexObs(whole));
    const auto end = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return LabelOf(l) == "END OF HEADER"; });
    ASSERT_NE(end, lines.end());
    const Lines header(lines.begin(), end + 1);
    const Lines data = DataLines(MakeRinexObs(whole));
    const size_t perEpoch = data.size() / 39;  // the generator's epochs all have as many lines
    std::string headerText;
    for (const std::string& l : header) headerText += l + "\n";
    std::string a = headerText;
    for (size_t i = 0; i < 20 * perEpoch; ++i) a += data[i] + "\n";
    std::string b = Edited(Edited(headerText, {"ANT # / TYPE", "                    NONAME ANT"}),
                           {"ANTENNA: DELTA H/E/N", "        1.5000        0.0000        0.0000"});
    for (size_t i = 19 * perEpoch; i < data.size(); ++i) b += data[i] + "\n";
    WriteFile(dir.File("a.05o"), a);
    WriteFile(dir.File("b.05o"), b);

    const Outcome o = Join({dir.File("b.05o"), dir.File("a.05o")}, dir.File(form.output));
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    ASSERT_EQ(o.notices.size(), 2u) << o.notices.front();
    EXPECT_NE(o.notices[0].find("is written once"), std::string::npos) << o.notices[0];
    EXPECT_EQ(o.notices[1], Notice("b.05o", "a.05o", "ANT # / TYPE, ANTENNA: DELTA H/E/N"));

    // Timed at b's first epoch, the one left out: 00:09:30.
    const Lines carried = LinesOf(b, {"ANT # / TYPE", "ANTENNA: DELTA H/E/N"});
    ASSERT_EQ(carried.size(), 2u);
    Lines expected = Concat({Lines(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(20 * perEpoch)),
                             {EventLine(form.version, 9, 30, 2)}, carried,
                             Lines(data.begin() + static_cast<std::ptrdiff_t>(20 * perEpoch), data.end())});
    for (std::string& line : expected) line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(Data(Decoded(dir.File(form.output))), expected);
  }
}

TEST(SetupChange, MoreThan999LinesTakeSeveralRecords) {
  RinexTime time;
  time.m_nYear = 2021;
  time.m_nMonth = 1;
  time.m_nDay = 1;
  time.m_nHour = 23;
  time.m_nMinute = 59;
  time.m_fSecond = 59.5;
  Lines lines;
  for (int i = 0; i < 1000; ++i) lines.push_back(HeaderLine("G L1C  " + std::to_string(i), "ANTENNA: PHASECENTER"));
  const Lines record = FormatHeaderEvent(3, time, lines);
  ASSERT_EQ(record.size(), 1002u);
  EXPECT_EQ(record[0], "> 2021 01 01 23 59 59.5000000  4999");
  EXPECT_EQ(Lines(record.begin() + 1, record.begin() + 1000), Lines(lines.begin(), lines.begin() + 999));
  EXPECT_EQ(record[1000], "> 2021 01 01 23 59 59.5000000  4  1");
  EXPECT_EQ(record[1001], lines[999]);
  EXPECT_EQ(FormatHeaderEvent(2, time, {lines[0]}), (Lines{" 21  1  1 23 59 59.5000000  4  1", lines[0]}));
  EXPECT_TRUE(FormatHeaderEvent(2, time, {}).empty());
}

}  // namespace
