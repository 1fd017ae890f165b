/*
 * Checks how GPSRinexObsFile reads and judges an observation file: which headers it accepts, what
 * reason it gives for refusing one, and where it finds the data to end. Most tests take
 * BaseHeader, change single lines with Edit, add records from Epochs and hand the joined text to
 * ReadText, which writes a temporary file, reads it and returns the results as a Read. A refused
 * header is a null pointer there, so tests assert on it before looking inside. The remaining tests
 * cover epoch line detection, type codes, capabilities and the state of the file object itself.
 */
#include "rinex/rinex_obs_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// The fields fill the first 60 columns and the label follows, which is where Edit looks for it.
std::string L(const std::string& fields, const std::string& label) {
  return testing_support::HeaderLine(fields, label);
}

// The order of these lines matters: tests insert at fixed positions such as begin() + 5 or end() -
// 1, and one reads the marker's label as m_labels[3]. The stated times run from 00:00:00 to
// 00:59:30, so data ending elsewhere bring a notice unless TIME OF LAST OBS is removed.
Lines BaseHeader() {
  return {
      L("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE"),
      L("conv                SVY                 20050404", "PGM / RUN BY / DATE"),
      L("a comment with G 06  1  1  0  0  0.0", "COMMENT"),
      L("SITA", "MARKER NAME"),
      L("00000               ACME GEO 500        1.24", "REC # / TYPE / VERS"),
      L(" -3976219.5082  3382372.5671  3652512.9849", "APPROX POSITION XYZ"),
      L("     4    L1    C1    L2    P2", "# / TYPES OF OBSERV"),
      L("    30.000", "INTERVAL"),
      L("  2005     4     2     0     0    0.0000000     GPS", "TIME OF FIRST OBS"),
      L("  2005     4     2     0    59   30.0000000     GPS", "TIME OF LAST OBS"),
      L("", "END OF HEADER"),
  };
}

// Epochs of 2005-04-02 at the given times "hh mm ss[.fff]", two satellites
// each.
Lines Epochs(const std::vector<std::string>& times) {
  Lines lines;
  for (const std::string& t : times) {
    int hour = 0, minute = 0;
    double second = 0.0;
    std::sscanf(t.c_str(), "%d %d %lf", &hour, &minute, &second);
    char line[64];
    // The widths are those of a RINEX 2 epoch line, whose fields are found by column: seconds take
    // 11 characters with 7 decimals, then come flag 0 and a count of 2 satellites.
    std::snprintf(line, sizeof(line), " 05  4  2 %2d %2d%11.7f  0  2G 3G 7", hour, minute, second);
    lines.push_back(line);
    // One line per satellite is right for the four types of BaseHeader, since a line holds five
    // observations. With more than five types these records are too short, which one test uses on
    // purpose.
    lines.push_back("  24767686.375    55923622.1601   24767684.822    43647388.2421");
    lines.push_back("  24361933.475     -691177.8981   24361930.599     -537007.1401");
  }
  return lines;
}

// lines without the one labelled label, or with it replaced by replacement.
Lines Edit(Lines lines, const std::string& label, const std::string& replacement = "") {
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    // The length check comes first because compare throws when its start lies past the end of the
    // string. Just as many characters as label has are compared, so the blanks that pad the label
    // do not matter.
    if (it->size() >= 60 && it->compare(60, label.size(), label) == 0) {
      // An empty replacement means removal. Erasing invalidates the iterator, so the function
      // returns at once and changes the first match alone.
      if (replacement.empty()) lines.erase(it);
      else *it = replacement;
      return lines;
    }
  }
  // A misspelt label fails the test here; otherwise it would go on with an unchanged header and
  // might pass for the wrong reason.
  ADD_FAILURE() << "no line labelled " << label;
  return lines;
}

// The line end follows each line, the last one too, so the size of the text is also the byte
// offset at which its data end. Tests compare that size with m_nDataEnd.
std::string Join(const Lines& header, const Lines& data = {}, const char* eol = "\n") {
  std::string text;
  for (const auto& l : header) text += l + eol;
  for (const auto& l : data) text += l + eol;
  return text;
}

// Holds what the file object reported, so that tests can look at it after the object and its
// temporary directory are gone. header is null when the file was refused, and reason then says
// why. notices and leftOut run in parallel, one entry per notice.
struct Read {
  std::unique_ptr<RinexObsHeader> header;
  int status = 0;
  bool valid = false;
  std::string reason;
  GPSTime first, last;
  double interval = 0.0;
  std::vector<std::string> notices;
  std::vector<bool> leftOut;  // of each notice: does it tell of data left out
};

Read ReadText(const std::string& text) {
  TempDir dir;
  // This name appears in the expected notices, which begin with "site0920.05o: ".
  const std::string path = dir.File("site0920.05o");
  WriteFile(path, text);
  GPSRinexObsFile file(path);
  Read r;
  // Reading comes before the getters, because they report what it found. Until a header has been
  // read the status is OBS_HEADER_NOT_ACCEPTED.
  r.header = file.ReadObsHeader();
  r.status = file.GetStatus();
  r.valid = file.IsValid();
  r.reason = file.GetRejectReason();
  r.first = file.GetFirstObs();
  r.last = file.GetLastObs();
  r.interval = file.GetInterval();
  for (const Notice& notice : file.GetNotices()) {
    r.notices.push_back(notice.text);
    r.leftOut.push_back(notice.IsLeftOut());
  }
  return r;
}

// Leaves the time system unchecked; tests that care compare m_strSystem themselves.
void ExpectTime(const RinexTime& t, int y, int mo, int d, int h, int mi, double s) {
  EXPECT_EQ(t.m_nYear, y);
  EXPECT_EQ(t.m_nMonth, mo);
  EXPECT_EQ(t.m_nDay, d);
  EXPECT_EQ(t.m_nHour, h);
  EXPECT_EQ(t.m_nMinute, mi);
  EXPECT_DOUBLE_EQ(t.m_fSecond, s);
}

TEST(RinexObsFileTest, ReadsTheHeaderFieldsAndKeepsItsLines) {
  const Lines header = BaseHeader();
  const Read r = ReadText(Join(header, Epochs({" 0  0  0", " 0 59 30"})));
  ASSERT_NE(r.header, nullptr) << r.reason;
  EXPECT_EQ(r.status, OBS_HEADER_ACCEPTED);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.reason, "");
  EXPECT_TRUE(r.notices.empty());
  const RinexObsHeader& h = *r.header;
  // The lines are kept as they stood in the file, without their line ends.
  EXPECT_EQ(h.m_lines, header);
  EXPECT_EQ(h.m_nVersion, 2);
  EXPECT_DOUBLE_EQ(h.m_fVersion, 2.11);
  EXPECT_EQ(h.m_cSatSystem, 'G');
  // Text fields keep their trailing blanks up to the full column width: 20 characters here, 60 for
  // the marker name.
  EXPECT_EQ(h.m_strProgram, "conv                ");
  EXPECT_EQ(h.m_strRunBy, "SVY                 ");
  EXPECT_EQ(h.m_strMarkerName, "SITA" + std::string(56, ' '));
  EXPECT_EQ(h.m_strReceiverType, "ACME GEO 500        ");
  EXPECT_EQ(h.m_strReceiverVersion, "1.24                ");
  EXPECT_DOUBLE_EQ(h.m_fApproxX, -3976219.5082);
  EXPECT_DOUBLE_EQ(h.m_fApproxZ, 3652512.9849);
  EXPECT_EQ(h.m_nNumObsTypes, 4);
  EXPECT_EQ(h.m_obsTypes, (std::vector<std::string>{"L1", "C1", "L2", "P2"}));
  // L1, C1, L2 and P2 give 6; the tests of the types list and of the type codes show how other
  // sets turn out.
  EXPECT_EQ(h.m_nCapability, 6);
  EXPECT_DOUBLE_EQ(h.m_fInterval, 30.0);
  ExpectTime(h.m_firstObs, 2005, 4, 2, 0, 0, 0.0);
  ExpectTime(h.m_lastObs, 2005, 4, 2, 0, 59, 30.0);
  EXPECT_EQ(h.m_firstObs.m_strSystem, "GPS");
  EXPECT_TRUE(r.first == GPSTime(2005, 4, 2, 0, 0, 0.0));
  EXPECT_TRUE(r.last == GPSTime(2005, 4, 2, 0, 59, 30.0));
  EXPECT_DOUBLE_EQ(r.interval, 30.0);
}

TEST(RinexObsFileTest, TheDataWinOverTheHeaderTimes) {
  // The file was cut short after its header was written: TIME OF LAST OBS
  // says 00:59:30, the data end at 00:30:00.
  const Read r = ReadText(Join(BaseHeader(), Epochs({" 0  0  0", " 0 30  0"})));
  ASSERT_NE(r.header, nullptr) << r.reason;
  ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 30, 0.0);
  // The time is replaced by the data's, but the system name read from the header line stays.
  EXPECT_EQ(r.header->m_lastObs.m_strSystem, "GPS");
  EXPECT_TRUE(r.last == GPSTime(2005, 4, 2, 0, 30, 0.0));
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0],
            "site0920.05o: TIME OF LAST OBS says 2005-04-02 00:59:30, but its last complete epoch is "
            "2005-04-02 00:30:00; the data's time is used");
  EXPECT_FALSE(r.leftOut[0]) << "nothing of the data is left out";
  // A receiver clock offset in the epoch times is no disagreement.
  const Read offset = ReadText(Join(BaseHeader(), Epochs({" 0  0  0", " 0 59 30.005"})));
  ASSERT_NE(offset.header, nullptr) << offset.reason;
  EXPECT_TRUE(offset.notices.empty());
}

TEST(RinexObsFileTest, TakesMissingTimesFromTheFirstAndLastEpochLines) {
  // Both times are removed, so they can come from nothing but the epoch lines. The last epoch has
  // a fraction of a second, which must survive into the header and the GPSTime.
  Lines header = Edit(Edit(BaseHeader(), "TIME OF FIRST OBS"), "TIME OF LAST OBS");
  const Read both = ReadText(Join(header, Epochs({" 1  0  0", " 1  0 30", " 1  1  0.005"})));
  ASSERT_NE(both.header, nullptr) << both.reason;
  ExpectTime(both.header->m_firstObs, 2005, 4, 2, 1, 0, 0.0);
  ExpectTime(both.header->m_lastObs, 2005, 4, 2, 1, 1, 0.005);
  EXPECT_TRUE(both.last == GPSTime(2005, 4, 2, 1, 1, 0.005));

  // The data's first epoch wins over a stated one too; the stated time
  // system stays.
  header = Edit(BaseHeader(), "TIME OF LAST OBS");
  // The header still states 00:00:00 as its first time while the data begin at 01:00:00, and the
  // later time is expected.
  const Read last = ReadText(Join(header, Epochs({" 1  0  0", " 1  0 30"})));
  ASSERT_NE(last.header, nullptr) << last.reason;
  ExpectTime(last.header->m_firstObs, 2005, 4, 2, 1, 0, 0.0);
  EXPECT_EQ(last.header->m_firstObs.m_strSystem, "GPS");
  ExpectTime(last.header->m_lastObs, 2005, 4, 2, 1, 0, 30.0);
}

TEST(RinexObsFileTest, TwoDigitEpochYearsPivotAt80) {
  const Lines header = Edit(Edit(BaseHeader(), "TIME OF FIRST OBS"), "TIME OF LAST OBS");
  // 80 is the last year counted as 20xx and 81 the first counted as 19xx, so the two neighbours
  // fix the boundary.
  const std::vector<std::pair<const char*, int>> cases = {{"80", 2080}, {"81", 1981}, {"00", 2000}, {"99", 1999}};
  for (const auto& c : cases) {
    // The data are a single epoch line without the observation line of its satellite. That is
    // enough for a first time and for the header to be accepted.
    const Read r = ReadText(Join(header, {" " + std::string(c.first) + "  4  2  0  0  0.0000000  0  1G 3"}));
    ASSERT_NE(r.header, nullptr) << c.first;
    EXPECT_EQ(r.header->m_firstObs.m_nYear, c.second) << c.first;
  }
}

TEST(RinexObsFileTest, AnIncompleteLastEpochIsLeftOutWhereverTheFileIsCut) {
  // Three epochs; the last has 14 satellites (a continuation line) and six
  // types (two lines per satellite). Cut the file at every line of the last
  // epoch, and inside its lines.
  Lines header = Edit(Edit(BaseHeader(), "TIME OF LAST OBS"), "# / TYPES OF OBSERV",
                      L("     6    L1    C1    L2    P2    S1    S2", "# / TYPES OF OBSERV"));
  Lines data;
  // Six types need two lines: five observations on the first and the sixth on the second.
  const std::string obs1 = "  24767686.375    55923622.1601   24767684.822    43647388.2421        45.000";
  const std::string obs2 = "        40.000";
  for (const char* time : {" 0  0  0.0000000  0  2G 3G 7", " 0  0 30.0000000  0  2G 3G 7"}) {
    data.push_back(std::string(" 05  4  2 ") + time);
    for (int k = 0; k < 2; ++k) {
      data.push_back(obs1);
      data.push_back(obs2);
    }
  }
  // The two epochs so far take 1 + 2 * 2 = 5 lines each, so the last one starts at index 10. It
  // has 30 lines: the epoch line, its continuation and two for each of 14 satellites.
  const size_t lastStart = data.size();
  // An epoch line has room for 12 satellites, so the other two go on a continuation line that
  // starts with 32 blanks.
  data.push_back(" 05  4  2  0  1  0.0000000  0 14G01G02G03G04G05G06G07G08G09G10G11G12");
  data.push_back("                                G13G14");
  for (int k = 0; k < 14; ++k) {
    data.push_back(obs1);
    // The lines for even k are blank. The last satellite has k = 13, so the file ends in obs2 and
    // its final cut falls after real data.
    data.push_back(k % 2 == 0 ? std::string() : obs2);  // a blank second line counts too
  }
  const std::string head = Join(header);
  std::string complete = head;
  // lineEnds[i] is the offset in the whole file, header included, just past the line end of
  // data[i].
  std::vector<size_t> lineEnds;
  for (const std::string& l : data) {
    complete += l + "\n";
    lineEnds.push_back(complete.size());
  }
  // The end of the second epoch, where the kept data must stop whatever part of the third one
  // remains.
  const size_t keptEnd = lineEnds[lastStart - 1];
  {
    const Read whole = ReadText(complete);
    ASSERT_NE(whole.header, nullptr) << whole.reason;
    ExpectTime(whole.header->m_lastObs, 2005, 4, 2, 0, 1, 0.0);
    EXPECT_EQ(whole.header->m_nDataEnd, complete.size());
    EXPECT_TRUE(whole.notices.empty());
  }
  // Cut after each line of the last epoch but its last, and in the middle
  // of each of its lines (a line end lost, too).
  std::vector<size_t> cuts;
  // The last line is passed over, because a cut after it would leave the file whole.
  for (size_t i = lastStart; i + 1 < data.size(); ++i) cuts.push_back(lineEnds[i]);
  for (size_t i = lastStart; i + 1 < data.size(); ++i) {
    if (data[i].size() > 4) cuts.push_back(lineEnds[i] - 1 - data[i].size() / 2);
  }
  cuts.push_back(keptEnd + 20);  // inside the epoch line's time: no time to name
  for (size_t cut : cuts) {
    const Read r = ReadText(complete.substr(0, cut));
    ASSERT_NE(r.header, nullptr) << "cut at " << cut << ": " << r.reason;
    ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 0, 30.0);
    EXPECT_TRUE(r.last == GPSTime(2005, 4, 2, 0, 0, 30.0)) << cut;
    EXPECT_EQ(r.header->m_nDataEnd, keptEnd) << "cut at " << cut;
    // The header states no time of last observation, so no notice about a disagreement can join
    // the one about the lost epoch.
    ASSERT_EQ(r.notices.size(), 1u) << "cut at " << cut;
    // A cut 20 bytes into the epoch line falls within its seconds. With no time to show, the
    // notice gives the number of bytes and their offset instead.
    const std::string expected = cut == keptEnd + 20
                                     ? "site0920.05o: the 20 bytes from byte " + std::to_string(keptEnd) +
                                           " on hold no complete epoch and are left out"
                                     : "site0920.05o: its last epoch, 2005-04-02 00:01:00, is incomplete and is left out";
    EXPECT_EQ(r.notices[0], expected) << "cut at " << cut;
    EXPECT_TRUE(r.leftOut[0]) << "cut at " << cut;
  }
  // A last observation line without its line end is complete.
  const Read unterminated = ReadText(complete.substr(0, complete.size() - 1));
  ASSERT_NE(unterminated.header, nullptr);
  ExpectTime(unterminated.header->m_lastObs, 2005, 4, 2, 0, 1, 0.0);
  EXPECT_TRUE(unterminated.notices.empty());
}

TEST(RinexObsFileTest, EventRecordsAndBlankLinesAreNoEpochs) {
  const Lines header = Edit(Edit(BaseHeader(), "TIME OF FIRST OBS"), "TIME OF LAST OBS");
  Lines data = Epochs({" 0  0  0", " 0  0 30"});
  // Flag 4 announces header lines, and the number after it says how many. The event has no time of
  // its own.
  data.push_back("                            4  2");  // two header lines follow
  data.push_back(L("an operator's remark", "COMMENT"));
  // The text of this comment reads like an epoch of 09:00 with two satellites. It has to be passed
  // over by the count of the event, not judged by its looks.
  data.push_back(L(" 05  4  2  9  0  0.0000000  0  2G 3G 7", "COMMENT"));
  // This event does carry a time, 00:01:00, but flag 3 makes it a record of one header line and
  // not an epoch with observations.
  data.push_back(" 05  4  2  0  1  0.0000000  3  1");  // new site occupation, one line
  data.push_back(L("SITB", "MARKER NAME"));
  // An ordinary epoch after the events shows that reading is in step again; its time must become
  // the last one.
  const Lines tail = Epochs({" 0  1 30"});
  data.insert(data.end(), tail.begin(), tail.end());
  // Two blank lines are two bytes, the 2 taken off the size at the end.
  data.push_back("");
  data.push_back("");
  const Read r = ReadText(Join(header, data));
  ASSERT_NE(r.header, nullptr) << r.reason;
  ExpectTime(r.header->m_firstObs, 2005, 4, 2, 0, 0, 0.0);
  ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 1, 30.0);
  EXPECT_TRUE(r.notices.empty());
  // Trailing blank lines are not data: the data end before them.
  EXPECT_EQ(r.header->m_nDataEnd, Join(header, data).size() - 2);
}

TEST(RinexObsFileTest, WithoutRecordsInStepNothingIsLeftOut) {
  // A writer that leaves out the blank second line of each satellite: the
  // records are shorter than the types promise, so no count is trusted.
  const Lines header = Edit(Edit(BaseHeader(), "TIME OF LAST OBS"), "# / TYPES OF OBSERV",
                            L("     6    L1    C1    L2    P2    S1    S2", "# / TYPES OF OBSERV"));
  // Two satellites with six types promise five lines per epoch, and Epochs writes three. Five
  // lines on from the first epoch line stands an observation line of the second epoch, so counting
  // cannot find the epochs here.
  const Lines data = Epochs({" 0  0  0", " 0  0 30", " 0  1  0"});
  const std::string text = Join(header, data);
  const Read r = ReadText(text);
  ASSERT_NE(r.header, nullptr) << r.reason;
  ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 1, 0.0);
  EXPECT_EQ(r.header->m_nDataEnd, text.size());
  EXPECT_TRUE(r.notices.empty());
}

TEST(RinexObsFileTest, IsEpochLineNeedsAPositiveCountAndThatManyPositiveSatellites) {
  // In the fifth row columns 30 to 32 read 01 and columns 33 to 35 read 2, which looks like one
  // satellite with the number 2. A true result therefore does not prove that a line is an epoch
  // line; its place among the records has to agree as well.
  const std::vector<std::pair<std::string, bool>> cases = {
      {" 05  4  2  0  0  0.0000000  0  3  3  7  8", true},
      {" 05  4  2  0  0  0.0000000  0  3  3  7", false},  // third satellite missing
      {" 05  4  2  0  0  0.0000000  0  0", false},
      {"  55923622.160    24767686.375    43647388.2424   24767684.8224", false},
      // A data line with a flag in column 31 and a large third value passes.
      {"  24767686.375    55923622.1601   24767684.822    43647388.2421", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GPSRinexObsFile::IsEpochLine(c.first.data(), c.first.size()), c.second) << c.first;
}

TEST(RinexObsFileTest, SatelliteContinuationLinesDoNotDisturbTheLastEpoch) {
  RinexGenOptions o;
  o.satellites = 14;  // each epoch line has a continuation line of G satellites
  // Without this header line the last time has to come from the data, past the continuation lines.
  // The fifth epoch is expected at 00:02:00, four steps of 30 seconds after midnight.
  o.timeOfLastObs = false;
  o.epochs = 5;
  const Read r = ReadText(MakeRinexObs(o));
  ASSERT_NE(r.header, nullptr) << r.reason;
  ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 2, 0.0);
}

// reason is compared as a whole, so a changed wording in the reader has to be changed here too.
struct RejectCase {
  const char* name;
  std::string text;
  const char* reason;
};

TEST(RinexObsFileTest, RejectedHeadersSayWhy) {
  const Lines base = BaseHeader();
  const Lines data = Epochs({" 0  0  0"});
  const std::string interval = L("    30.000", "INTERVAL");
  // INTERVAL moves to the place just before END OF HEADER, so cases built on this header meet the
  // types line first.
  Lines typesFirst = Edit(base, "INTERVAL");
  typesFirst.insert(typesFirst.end() - 1, interval);  // INTERVAL after the types line
  // The lower-case label is unknown to the reader. An unknown label alone does not refuse a file,
  // as the test of accepted headers shows; here END OF HEADER is missing too, and the reason names
  // the label.
  Lines unended = Edit(typesFirst, "INTERVAL", L("    30.000", "interval"));
  unended.pop_back();  // no END OF HEADER
  unended.push_back(L("", ""));
  Lines endless = base;  // END OF HEADER only after 1.6 MB of comments
  // 20000 lines of 80 characters and a line end make 1,620,000 bytes, more than the 1,048,576 of 1
  // MiB.
  endless.insert(endless.end() - 1, 20000, L("a comment that never ends", "COMMENT"));
  // Several rows fix which reason is given when more than one could be. With no data, or blank
  // lines alone, the file holds no epoch, even if the header states its times; with a line of
  // other text, the reason is the missing time. The 60-character row has no label, so the header
  // stops there and the types line after it goes unread.
  const std::vector<RejectCase> cases = {
      {"no first time, no epoch line in its data", Join(Edit(Edit(base, "TIME OF FIRST OBS"), "TIME OF LAST OBS"), {"no epoch here"}), "no time of first observation"},
      {"no last time, no epoch line in its data", Join(Edit(base, "TIME OF LAST OBS"), {"no epoch here"}), "no time of last observation"},
      {"header only, times stated", Join(base), "holds no observation epoch"},
      {"header and blank lines", Join(base, {"", "   ", "\t", ""}), "holds no observation epoch"},
      {"header only, no times", Join(Edit(Edit(base, "TIME OF FIRST OBS"), "TIME OF LAST OBS")), "holds no observation epoch"},
      {"unknown label and no END OF HEADER", Join(unended), "unknown label \"interval\""},
      {"no usable types", Join(Edit(typesFirst, "# / TYPES OF OBSERV", L("     2    D1    S1", "# / TYPES OF OBSERV")), data), "no usable observation types"},
      {"no types line", Join(Edit(base, "# / TYPES OF OBSERV"), data), "no usable observation types"},
      {"60-character line ends the header", Join(Edit(base, "MARKER NAME", std::string(60, 'x')), data), "no usable observation types"},
      {"navigation file", Join(Edit(base, "RINEX VERSION / TYPE", L("     2.11           N: GPS NAV DATA", "RINEX VERSION / TYPE")), data), "a navigation file, not an observation file"},
      {"GLONASS navigation file", Join(Edit(base, "RINEX VERSION / TYPE", L("     2.11           G: GLONASS NAV DATA", "RINEX VERSION / TYPE")), data), "a navigation file, not an observation file"},
      {"meteorological file", Join(Edit(base, "RINEX VERSION / TYPE", L("     2.11           METEOROLOGICAL DATA R", "RINEX VERSION / TYPE")), data), "not a RINEX observation file"},
      {"first line shorter than 21", "     2.11\n", "not a RINEX observation file"},
      {"empty file", "", "not a RINEX observation file"},
      {"header past 1 MiB", Join(endless, data), "no END OF HEADER in its first 1 MiB"},
      {"types count running past its columns",
       Join(Edit(base, "# / TYPES OF OBSERV", L("99999999999999999999    C1    P2", "# / TYPES OF OBSERV")), data),
       "its # / TYPES OF OBSERV count \"9999999999\" is not a number of 6 columns"},
      {"types count that is no number", Join(Edit(base, "# / TYPES OF OBSERV", L("     x    C1    P2", "# / TYPES OF OBSERV")), data),
       "its # / TYPES OF OBSERV count \"     x\" is not a number of 6 columns"},
  };
  for (const RejectCase& c : cases) {
    const Read r = ReadText(c.text);
    // A refusal must show in four ways at once: no header, the status, IsValid and the reason.
    EXPECT_EQ(r.header, nullptr) << c.name;
    EXPECT_EQ(r.status, OBS_HEADER_NOT_ACCEPTED) << c.name;
    EXPECT_FALSE(r.valid) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
  }
}

TEST(RinexObsFileTest, MissingFileIsNotFound) {
  // The directory is new and nothing is written to it, so the name cannot exist.
  TempDir dir;
  GPSRinexObsFile file(dir.File("missing.05o"));
  EXPECT_FALSE(file.CheckHeader());
  EXPECT_EQ(file.GetStatus(), OBS_HEADER_NOT_ACCEPTED);
  EXPECT_EQ(file.GetRejectReason(), "not found");
}

TEST(RinexObsFileTest, AcceptsEveryHeaderTheFormatAllows) {
  const Lines base = BaseHeader();
  Lines unknownLate = base;
  // The place before END OF HEADER lies after everything the reader needs; the next header puts
  // its unknown label third, ahead of the types and the times.
  unknownLate.insert(unknownLate.end() - 1, L("G    3", "SYS / # / OBS TYPES"));
  Lines unknownEarly = base;
  unknownEarly.insert(unknownEarly.begin() + 2, L("a label of a later version", "MARKER TYPE"));
  Lines clockOffsets = base;
  clockOffsets.insert(clockOffsets.begin() + 8, L("     1", "RCV CLOCK OFFS APPL"));
  // The text is 20 characters but 21 bytes, as ä takes two in UTF-8. The label therefore starts
  // one byte later than in a plain ASCII line and must still be found.
  const std::string utf8Comment = "Messung am Bärenkopf" + std::string(40, ' ') + "COMMENT             ";
  const std::string latin1Comment = "Messung am B\xe4renkopf" + std::string(39, ' ') + "COMMENT             ";
  struct Case {
    const char* name;
    Lines header;
    double interval;
  };
  // interval is the value expected in m_fInterval: a number without decimals is read as it stands,
  // and a missing line gives 0.
  const std::vector<Case> cases = {
      {"x zero, z not", Edit(base, "APPROX POSITION XYZ", L("        0.0000        0.0000        5.0000", "APPROX POSITION XYZ")), 30.0},
      {"z zero, x not", Edit(base, "APPROX POSITION XYZ", L("        5.0000        0.0000        0.0000", "APPROX POSITION XYZ")), 30.0},
      {"position 0, 0, 0", Edit(base, "APPROX POSITION XYZ", L("        0.0000        0.0000        0.0000", "APPROX POSITION XYZ")), 30.0},
      {"no position line", Edit(base, "APPROX POSITION XYZ"), 30.0},
      {"interval without decimals", Edit(base, "INTERVAL", L("     1", "INTERVAL")), 1.0},
      {"no interval line", Edit(base, "INTERVAL"), 0.0},
      {"half a second", Edit(base, "INTERVAL", L("     0.500", "INTERVAL")), 0.5},
      {"5 Hz", Edit(base, "INTERVAL", L("     0.200", "INTERVAL")), 0.2},
      {"unknown label after everything needed", unknownLate, 30.0},
      {"unknown label before the rest", unknownEarly, 30.0},
      {"clock offsets applied before the times", clockOffsets, 30.0},
      {"UTF-8 comment", Edit(base, "COMMENT", utf8Comment), 30.0},
      {"Latin-1 comment", Edit(base, "COMMENT", latin1Comment), 30.0},
      {"a 120-character line", Edit(base, "MARKER NAME", L("SITA", "MARKER NAME") + std::string(40, ' ')), 30.0},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(Join(c.header, Epochs({" 0  0  0", " 0 59 30"})));
    ASSERT_NE(r.header, nullptr) << c.name << ": " << r.reason;
    EXPECT_DOUBLE_EQ(r.header->m_fInterval, c.interval) << c.name;
    // Keeping the lines must not trim or convert them, which covers the long line and both
    // encodings as well.
    EXPECT_EQ(r.header->m_lines, c.header) << c.name;
    EXPECT_EQ(r.header->m_obsTypes.size(), 4u) << c.name;
    ExpectTime(r.header->m_lastObs, 2005, 4, 2, 0, 59, 30.0);
  }
}

TEST(RinexObsFileTest, NonAsciiTextBeforeTheLabelIsReadByCharacters) {
  // 13 characters and 47 blanks fill the 60 columns, but ä and ü take two bytes each, so the field
  // is 62 bytes long. Cutting at byte 60 would leave two blanks of it in front of the label.
  const std::string marker = "Bärenkopf Süd" + std::string(47, ' ') + "MARKER NAME         ";
  const Read r = ReadText(Join(Edit(BaseHeader(), "MARKER NAME", marker), Epochs({" 0  0  0"})));
  ASSERT_NE(r.header, nullptr) << r.reason;
  EXPECT_EQ(r.header->m_strMarkerName, "Bärenkopf Süd" + std::string(47, ' '));
  EXPECT_EQ(r.header->m_labels[3], "MARKER NAME         ");
}

TEST(RinexObsFileTest, ReceiverTypeLosesLeadingBlanksOnly) {
  // The type field is columns 21 to 40 and starts here with three blanks. Without them 17 of its
  // 20 characters remain, the five trailing blanks included.
  const Read r = ReadText(Join(Edit(BaseHeader(), "REC # / TYPE / VERS",
                                    L("00000                  ACME GEO 500     1.24", "REC # / TYPE / VERS")),
                               Epochs({" 0  0  0"})));
  ASSERT_NE(r.header, nullptr);
  EXPECT_EQ(r.header->m_strReceiverType, "ACME GEO 500     ");
  EXPECT_EQ(r.header->m_strReceiverNumber, "00000               ");
}

TEST(RinexObsFileTest, VersionLineGivesIntegerVersionAndSystem) {
  const Read r = ReadText(Join(Edit(BaseHeader(), "RINEX VERSION / TYPE",
                                    L("     2.10           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE")),
                               Epochs({" 0  0  0"})));
  ASSERT_NE(r.header, nullptr);
  EXPECT_EQ(r.header->m_nVersion, 2);
  // The system letter stands in column 41, the M in front of "(MIXED)".
  EXPECT_EQ(r.header->m_cSatSystem, 'M');
}

TEST(RinexObsFileTest, TypesListKeepsEveryTypeAcrossContinuationLines) {
  struct Case {
    const char* name;
    Lines typeLines;
    std::vector<std::string> types;
    int capability;
  };
  // A types line holds nine names, so the tenth goes on a second line whose count is blank. In the
  // second row L1 stands there alone among types that give no capability, so judging the first
  // line by itself would refuse the file. S1 has no code, yet it stays in the list, because the
  // position of a type tells which observation column is its own.
  const std::vector<Case> cases = {
      {"ten types", {L("    10    C1    L1    D1    S1    P1    P2    L2    D2    S2", "# / TYPES OF OBSERV"), L("          C2", "# / TYPES OF OBSERV")},
       {"C1", "L1", "D1", "S1", "P1", "P2", "L2", "D2", "S2", "C2"}, 3},
      {"usable type on the continuation line", {L("    10    S1    S2    D1    D2    T1    T2    S1    S2    D1", "# / TYPES OF OBSERV"), L("          L1", "# / TYPES OF OBSERV")},
       {"S1", "S2", "D1", "D2", "T1", "T2", "S1", "S2", "D1", "L1"}, 1},
      {"unknown names kept", {L("     3    L1    L2    S1", "# / TYPES OF OBSERV")}, {"L1", "L2", "S1"}, 2},
      {"L1 L2 P2", {L("     3    L1    L2    P2", "# / TYPES OF OBSERV")}, {"L1", "L2", "P2"}, 6},
      {"L1 C1", {L("     2    L1    C1", "# / TYPES OF OBSERV")}, {"L1", "C1"}, 1},
      {"C1 P2", {L("     2    C1    P2", "# / TYPES OF OBSERV")}, {"C1", "P2"}, 6},
      {"lower-case names", {L("     4    l1    l2    p1    p2", "# / TYPES OF OBSERV")}, {"l1", "l2", "p1", "p2"}, 3},
      {"C1 only", {L("     1    C1", "# / TYPES OF OBSERV")}, {"C1"}, 4},
  };
  for (const Case& c : cases) {
    Lines header = Edit(BaseHeader(), "# / TYPES OF OBSERV");
    // With the old types line removed, position 5 is that of APPROX POSITION XYZ, so the new lines
    // go in front of it, in their order.
    header.insert(header.begin() + 5, c.typeLines.begin(), c.typeLines.end());
    const Read r = ReadText(Join(header, Epochs({" 0  0  0"})));
    ASSERT_NE(r.header, nullptr) << c.name << ": " << r.reason;
    EXPECT_EQ(r.header->m_obsTypes, c.types) << c.name;
    EXPECT_EQ(r.header->m_nNumObsTypes, static_cast<int>(c.types.size())) << c.name;
    EXPECT_EQ(r.header->m_nCapability, c.capability) << c.name;
  }
}

TEST(RinexObsFileTest, ObservationTypeCodesAndCapabilities) {
  // Letter case does not matter, and PR, TD, HR and ZW share the codes 1 to 4 with L1, L2, C1 and
  // C2. Code 0 stands for a name without a code, such as S1 or L5.
  const std::vector<std::pair<const char*, int>> codes = {
      {"L1", 1}, {"l2", 2}, {"C1", 3}, {"C2", 4}, {"P1", 5}, {"P2", 6}, {"D1", 7}, {"D2", 8},
      {"T1", 9}, {"T2", 10}, {"PR", 1}, {"TD", 2}, {"HR", 3}, {"ZW", 4}, {"S1", 0}, {"L5", 0}, {"", 0}};
  for (const auto& c : codes) EXPECT_EQ(ObsTypeCode(c.first), c.second) << c.first;
  // Builds the set CapabilityFromCodes takes, with bit number code set for each type present. With
  // the codes of the table above, P1, P2 and L1 give 32 + 64 + 2 = 98.
  auto seen = [](std::initializer_list<int> list) {
    unsigned bits = 0;
    for (int code : list) bits |= 1u << code;
    return bits;
  };
  EXPECT_EQ(CapabilityFromCodes(seen({OBS_CODE_P1, OBS_CODE_P2, OBS_CODE_L1})), 3);
  EXPECT_EQ(CapabilityFromCodes(seen({OBS_CODE_C2, OBS_CODE_L1})), 6);
  EXPECT_EQ(CapabilityFromCodes(seen({OBS_CODE_P1, OBS_CODE_L2})), 5);
  EXPECT_EQ(CapabilityFromCodes(seen({})), 0);
}

TEST(RinexObsFileTest, NulBytesInHeaderLinesReadAsBlanks) {
  std::string marker = L("SITA", "MARKER NAME");
  // The byte lies inside the marker name field, after "SITA". The expected name is as long as
  // ever, so the byte is replaced and neither ends the text nor drops out.
  marker[10] = '\0';
  const Read r = ReadText(Join(Edit(BaseHeader(), "MARKER NAME", marker), Epochs({" 0  0  0"})));
  ASSERT_NE(r.header, nullptr) << r.reason;
  EXPECT_EQ(r.header->m_strMarkerName, "SITA" + std::string(56, ' '));
}

TEST(RinexObsFileTest, CrLfFileReadsLikeLfFile) {
  // Without TIME OF LAST OBS the last time comes from the data, so the line ends of the records
  // are tested along with those of the header.
  const Lines header = Edit(BaseHeader(), "TIME OF LAST OBS");
  const Read lf = ReadText(Join(header, Epochs({" 0  0  0", " 0 59 30"}), "\n"));
  const Read crlf = ReadText(Join(header, Epochs({" 0  0  0", " 0 59 30"}), "\r\n"));
  ASSERT_NE(lf.header, nullptr);
  ASSERT_NE(crlf.header, nullptr);
  EXPECT_EQ(crlf.header->m_strReceiverVersion, lf.header->m_strReceiverVersion);
  EXPECT_EQ(crlf.header->m_obsTypes, lf.header->m_obsTypes);
  ExpectTime(crlf.header->m_lastObs, 2005, 4, 2, 0, 59, 30.0);
}

TEST(RinexObsFileTest, AbsurdYearOfLastObservationIsHeldWithoutOverflow) {
  // Found by fuzzing (rinex_header_fuzz), minimised: TIME OF LAST OBS in the
  // year 20990000 and 30 hours past midnight overflowed the day count.
  const std::string input(
      "  NVBIN 2.4.                             7                  APPROX POSITION XYZ T\n"
      "     1    L1                                                # / TYPES OF OBSERV \n"
      "     1.000                                 \x01\x00\x00\x00             INTERVAL \n"
      "  2008    03    26    05    59   29.9990000     GPS         TIME OF FIRST OBS\n"
      "  20990000         26 06    03   25.9# OF SAT>\x00\x00\x00\x00\x00\x00\x00       TIME OF LAST OBS",
      388);
  const Read r = ReadText(input);
  // Asserting on the status stops the test before r.header is dereferenced.
  ASSERT_EQ(r.status, OBS_HEADER_ACCEPTED) << r.reason;
  EXPECT_EQ(r.header->m_lastObs.m_nYear, 20990000);
  // A day count that had wrapped round could put the last time before the first, so both the
  // comparison and the difference are checked.
  EXPECT_TRUE(r.last > r.first);
  EXPECT_GT((r.last - r.first).GetTotalSeconds(), 0.0);
}

TEST(RinexObsFileTest, ResetIntervalClearsTheInterval) {
  TempDir dir;
  const std::string path = dir.File("a.05o");
  WriteFile(path, Join(BaseHeader(), Epochs({" 0  0  0"})));
  GPSRinexObsFile file(path);
  // Constructing the object reads no header: the file is there and its content is good, yet the
  // status changes only with CheckHeader.
  EXPECT_EQ(file.GetStatus(), OBS_HEADER_NOT_ACCEPTED);
  EXPECT_FALSE(file.IsValid());
  ASSERT_TRUE(file.CheckHeader());
  EXPECT_EQ(file.GetInterval(), 30);
  // Returns the interval after the reset, which is 0, the same value a header without an INTERVAL
  // line gives.
  EXPECT_EQ(file.ResetInterval(), 0);
  EXPECT_EQ(file.GetInterval(), 0);
}

}  // namespace
