/*
 * These tests pin down the header a joined observation file gets. Header lines kept as text are
 * written to a temporary file and read back through GPSRinexObsFile; the parsed header then goes,
 * with the times of the join and a broken-down date, to FormatObsHeader, whose lines are compared
 * one for one. WriteObsHeader is tested on top of that, against the formatter's own lines, for
 * line ends and for the date taken from the clock. Several tests address lines by index, so the
 * order of lines in RealLookingHeader is part of their contract.
 */
#include "rinex/rinex_header_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "rinex/rinex_obs_file.h"
#include "io/text_writer.h"
#include "support/test_files.h"

namespace {

using Lines = std::vector<std::string>;

// Short so that the tables below stay readable. The tests count on the label starting at column 60
// and filling 20 columns: they look it up with compare(60, ...) and with the last 20 bytes of a
// line.
std::string L(const std::string& fields, const std::string& label) {
  return testing_support::HeaderLine(fields, label);
}

// tm_year counts from 1900 and tm_mon from 0, so 100 and 2 mean March 2000. The seconds stay 0
// unless a test sets them.
std::tm March5th2000At0907() {
  std::tm when{};
  when.tm_year = 100;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  return when;
}

// A header as a receiver's converter writes it, with the lines the join
// must keep and those it must change.
Lines RealLookingHeader() {
  // Tests rely on these positions: 1 is the program and date line, 12 the types, 16 and 17 the
  // first and last times, 18 and 19 the satellite counts. A line added or moved here shifts every
  // index below. The first and last times leave the time system blank, which lets the tests see
  // what the writer fills in.
  return {
      L("     2.11           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE"),
      L("convx 2.4.2 b3      Survey Office       20240506 101500 UTC", "PGM / RUN BY / DATE"),
      L("converted from a log of the field crew", "COMMENT"),
      L("SITA", "MARKER NAME"),
      L("10001M001", "MARKER NUMBER"),
      L("crew 4              Survey Office", "OBSERVER / AGENCY"),
      L("4711                ACME GEO 500        2.3 Feb,17,2004 p4b2", "REC # / TYPE / VERS"),
      L("99                  ACMEANT1        NONE", "ANT # / TYPE"),
      L("  4027893.7180   307045.6230  4919474.9100", "APPROX POSITION XYZ"),
      L("        0.0750        0.0000        0.0000", "ANTENNA: DELTA H/E/N"),
      L("     2     0", "WAVELENGTH FACT L1/2"),
      L("     1     1     3   G14   G15   G16", "WAVELENGTH FACT L1/2"),
      L("     5    C1    L1    L2    P2    S1", "# / TYPES OF OBSERV"),
      L("     1.500", "INTERVAL"),
      L("     1", "RCV CLOCK OFFS APPL"),
      L("    18", "LEAP SECONDS"),
      L("  2024     5     6    10     0    0.0000000", "TIME OF FIRST OBS"),
      L("  2024     5     6    10    59   58.5000000", "TIME OF LAST OBS"),
      L("    12", "# OF SATELLITES"),
      L("   G14   120   120   118   118   120", "PRN / # OF OBS"),
      L("an unknown label is carried", "SOME NEW LABEL"),
      L("", "END OF HEADER"),
  };
}

// The check is an EXPECT because an ASSERT can't be used in a function that returns a value. A
// rejected file therefore still returns null, and each caller has to assert the pointer before it
// uses it.
std::unique_ptr<RinexObsHeader> ReadHeader(const Lines& lines, const Lines& data = {}) {
  testing_support::TempDir dir;
  const std::string path = dir.File("sita1270.24o");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  for (const std::string& l : data) text += l + "\n";
  testing_support::WriteFile(path, text);
  GPSRinexObsFile file(path);
  std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader();
  EXPECT_NE(header, nullptr) << file.GetRejectReason();
  return header;
}

// Observation epochs of 2024-05-06 10:00:00 and 11:30:00 with one satellite.
const Lines kTwoEpochs = {" 24  5  6 10  0  0.0000000  0  1G14", "  21000000.000  110000000.000 7",
                          " 24  5  6 11 30  0.0000000  0  1G14", "  21000000.000  110000000.000 7"};

// The last time, 13:59:59.8, differs both from the header's 10:59:58.5 and from the last epoch of
// the data, 11:30:00, so seeing it in the output proves that it came from here.
JoinedHeader Joined(bool keepInterval = true) {
  JoinedHeader joined;
  joined.firstObs = {2024, 5, 6, 10, 0, 0.0, ""};
  joined.lastObs = {2024, 5, 6, 13, 59, 59.8, ""};
  joined.keepInterval = keepInterval;
  return joined;
}

TEST(RinexHeaderWriterTest, KeepsTheEarliestHeaderChangingOnlyWhatTheJoinMakesUntrue) {
  const auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
  ASSERT_NE(header, nullptr);
  Lines expected = RealLookingHeader();
  // The program and agency fields keep their text; the 20 columns of the date alone change.
  expected[1] = L("convx 2.4.2 b3      Survey Office       05 - MAR - 00 09:07", "PGM / RUN BY / DATE");
  // The input leaves the system blank, and for a mixed file the writer is expected to name GPS.
  expected[16] = L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS");
  expected[17] = L("  2024     5     6    13    59   59.8000000     GPS", "TIME OF LAST OBS");
  // Removes indexes 18 and 19, the two count lines. It comes after the edits by index, which it
  // would otherwise have to allow for.
  expected.erase(expected.begin() + 18, expected.begin() + 20);  // the counts no longer hold
  EXPECT_EQ(FormatObsHeader(*header, Joined(), March5th2000At0907()), expected);
}

TEST(RinexHeaderWriterTest, EditCases) {
  const Lines base = RealLookingHeader();
  // Takes the lines by value, so base stays whole for the next case. erase returns the iterator
  // after the removed line, hence no step forward in that branch. Each line must have at least 60
  // bytes, or compare throws.
  const auto without = [](Lines lines, const std::string& label) {
    for (auto it = lines.begin(); it != lines.end();) {
      it = it->compare(60, label.size(), label) == 0 ? lines.erase(it) : it + 1;
    }
    return lines;
  };
  // Replaces the whole line, label included, wherever the label stands at byte 60. It has to run
  // while the old line still has its label there, which the lines with umlauts no longer do.
  const auto replaced = [](Lines lines, const std::string& label, const std::string& line) {
    for (std::string& l : lines) {
      if (l.compare(60, label.size(), label) == 0) l = line;
    }
    return lines;
  };
  const std::string firstUtc = L("  2024     5     6    10     0    0.0000000     UTC", "TIME OF FIRST OBS");
  struct Case {
    const char* name;
    Lines input;
    bool keepInterval;
    // Lines the output must hold, in this order, with nothing between them.
    Lines run;
    // Labels (or whole lines) that must not appear.
    Lines absent;
  };
  // A run can also prove a removal: with keepInterval false, the types line must be followed at
  // once by the clock offset line, which leaves no room for an INTERVAL between them. The umlauts
  // take two bytes each in UTF-8, so the two lines that hold them are padded by hand and their
  // labels start at byte 62.
  const std::vector<Case> cases = {
      {"no time of last obs: placed after the first",
       without(base, "TIME OF LAST OBS"), true,
       {L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS"),
        L("  2024     5     6    13    59   59.8000000     GPS", "TIME OF LAST OBS"),
        L("an unknown label is carried", "SOME NEW LABEL")},
       {}},
      {"time system as stated", replaced(without(base, "TIME OF LAST OBS"), "TIME OF FIRST OBS", firstUtc), true,
       {L("  2024     5     6    10     0    0.0000000     UTC", "TIME OF FIRST OBS"),
        L("  2024     5     6    13    59   59.8000000     UTC", "TIME OF LAST OBS")},
       {}},
      {"blank system of a GPS file stays blank",
       replaced(base, "RINEX VERSION / TYPE", L("     2.10           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE")),
       true,
       {L("     2.10           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE"),
        L("convx 2.4.2 b3      Survey Office       05 - MAR - 00 09:07", "PGM / RUN BY / DATE")},
       {L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS")}},
      {"differing intervals: no INTERVAL line", base, false, {L("     5    C1    L1    L2    P2    S1", "# / TYPES OF OBSERV"),
        L("     1", "RCV CLOCK OFFS APPL")}, {L("     1.500", "INTERVAL")}},
      {"a sub-second interval as written", replaced(base, "INTERVAL", L("     0.200", "INTERVAL")), true,
       {L("     0.200", "INTERVAL")}, {}},
      {"version 2.00", replaced(base, "RINEX VERSION / TYPE", L("     2.00           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE")),
       true, {L("     2.00           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE")}, {}},
      {"UTF-8 comment and observer",
       replaced(replaced(base, "COMMENT", "Messung am Bärenkopf, Gerät Nr. 3" + std::string(27, ' ') + "COMMENT             "),
                "OBSERVER / AGENCY", "Jörg Müller         Vermessungsamt Süd" + std::string(21, ' ') + "OBSERVER / AGENCY   "),
       true,
       {L("SITA", "MARKER NAME"), L("10001M001", "MARKER NUMBER"),
        "Jörg Müller         Vermessungsamt Süd" + std::string(21, ' ') + "OBSERVER / AGENCY   "},
       {}},
  };
  for (const Case& c : cases) {
    const auto header = ReadHeader(c.input, kTwoEpochs);
    ASSERT_NE(header, nullptr) << c.name;
    const Lines out = FormatObsHeader(*header, Joined(c.keepInterval), March5th2000At0907());
    Lines run;
    for (const std::string& l : c.run) {
      if (!l.empty()) run.push_back(l);
    }
    // std::search finds the run only as one unbroken block, so this checks order and adjacency
    // together. An empty run would match at the start and prove nothing.
    auto at = std::search(out.begin(), out.end(), run.begin(), run.end());
    EXPECT_NE(at, out.end()) << c.name << ": the lines do not stand together in the output";
    for (const std::string& line : c.absent) {
      EXPECT_EQ(std::find(out.begin(), out.end(), line), out.end()) << c.name << ": " << line;
    }
    // Checked in every case, since a join makes these counts untrue whatever else was edited.
    for (const char* label : {"# OF SATELLITES", "PRN / # OF OBS"}) {
      for (const std::string& l : out) EXPECT_EQ(l.find(label), std::string::npos) << c.name;
    }
    EXPECT_EQ(out.back(), L("", "END OF HEADER")) << c.name;
    // Every line of the input other than the changed ones stands in the output.
    for (const std::string& l : c.input) {
      // Counted from the end of the line, because multi-byte characters in the fields push the
      // label past byte 60.
      const std::string label = l.substr(l.size() - 20);
      // "TIME OF" covers both the first and the last time. INTERVAL is excused only when the case
      // drops it; otherwise it must come through as written, which is how 0.200 is held to its
      // exact text.
      if (label.find("PGM / RUN BY") == 0 || label.find("TIME OF") == 0 || label.find("# OF SAT") == 0 ||
          label.find("PRN / #") == 0 || (label.find("INTERVAL") == 0 && !c.keepInterval))
        continue;
      EXPECT_NE(std::find(out.begin(), out.end(), l), out.end()) << c.name << ": lost " << l;
    }
  }
}

TEST(RinexHeaderWriterTest, TypesLinesKeepEveryTypeNinePerLine) {
  struct Case {
    const char* name;
    Lines typeLines;
    Lines expected;
  };
  // The count stands in the first six columns of the first line and each type takes six more; a
  // continuation line leaves the count blank. Ten types spill one onto a second line (9 + 1),
  // while eighteen fill two lines exactly (9 + 9).
  const std::vector<Case> cases = {
      {"ten",
       {L("    10    C1    L1    D1    S1    P1    P2    L2    D2    S2", "# / TYPES OF OBSERV"),
        L("          C2", "# / TYPES OF OBSERV")},
       {L("    10    C1    L1    D1    S1    P1    P2    L2    D2    S2", "# / TYPES OF OBSERV"),
        L("          C2", "# / TYPES OF OBSERV")}},
      {"eighteen",
       {L("    18    L1    L2    C1    C2    P1    P2    D1    D2    S1", "# / TYPES OF OBSERV"),
        L("          S2    L5    C5    D5    S5    T1    T2    L7    C7", "# / TYPES OF OBSERV")},
       {L("    18    L1    L2    C1    C2    P1    P2    D1    D2    S1", "# / TYPES OF OBSERV"),
        L("          S2    L5    C5    D5    S5    T1    T2    L7    C7", "# / TYPES OF OBSERV")}},
  };
  for (const Case& c : cases) {
    Lines input = RealLookingHeader();
    // The single types line at index 12 gives way to the case's lines at the same place, so the
    // rest of the header keeps its order.
    input.erase(input.begin() + 12);
    input.insert(input.begin() + 12, c.typeLines.begin(), c.typeLines.end());
    // An epoch with no satellites needs no observation lines, so the same data suit any number of
    // types.
    const auto header = ReadHeader(input, {" 24  5  6 10  0  0.0000000  0  0"});
    ASSERT_NE(header, nullptr) << c.name;
    const Lines out = FormatObsHeader(*header, Joined(), March5th2000At0907());
    EXPECT_NE(std::search(out.begin(), out.end(), c.expected.begin(), c.expected.end()), out.end()) << c.name;
  }
}

TEST(RinexHeaderWriterTest, HeaderEndedWithoutEndOfHeaderGetsTimesAndEnd) {
  testing_support::TempDir dir;
  const std::string path = dir.File("a.05o");
  Lines lines = RealLookingHeader();
  lines.resize(13);  // up to the types line; then a blank label ends the header
  // Without END OF HEADER the reader finds no data: the header gives the
  // times.
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  // The last time given here is 10:59:58.5, so the 13:59:59.8 expected below shows that the join's
  // time replaces it.
  text += L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS") + "\n" +
          L("  2024     5     6    10    59   58.5000000     GPS", "TIME OF LAST OBS") + "\n" + L("", "") + "\n";
  testing_support::WriteFile(path, text);
  GPSRinexObsFile file(path);
  const auto header = file.ReadObsHeader();
  ASSERT_NE(header, nullptr) << file.GetRejectReason();
  const Lines out = FormatObsHeader(*header, Joined(), March5th2000At0907());
  // The checks below index back from the end; with fewer than three lines the unsigned subtraction
  // would wrap round.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.back(), L("", "END OF HEADER"));
  EXPECT_EQ(out[out.size() - 2], L("  2024     5     6    13    59   59.8000000     GPS", "TIME OF LAST OBS"));
  EXPECT_EQ(out[out.size() - 3], L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS"));
}

TEST(RinexHeaderWriterTest, YearOfTheDateIsItsLastTwoDigits) {
  std::tm when = March5th2000At0907();
  // 2031 - 1900 gives 131, which has to be written as 31.
  when.tm_year = 2031 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 23;
  when.tm_min = 0;
  const auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
  ASSERT_NE(header, nullptr);
  // Columns 0 to 39 hold program and agency; what is left is the 20 columns of the date and the 20
  // of the label.
  EXPECT_EQ(FormatObsHeader(*header, Joined(), when)[1].substr(40), "24 - DEC - 31 23:00 PGM / RUN BY / DATE ");
}

TEST(RinexHeaderWriterTest, DateTakesTheFormOfTheVersion) {
  std::tm when = March5th2000At0907();
  // Seconds show in the form of versions 3 and 4 (090742) and not in that of version 2 (09:07), so
  // a mix-up of the two can't pass.
  when.tm_sec = 42;
  const struct {
    int version;
    const char* date;
  } cases[] = {{2, "05 - MAR - 00 09:07 "}, {3, "20000305 090742 UTC "}, {4, "20000305 090742 UTC "}};
  for (const auto& c : cases) {
    auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
    ASSERT_NE(header, nullptr);
    // Set on the parsed header, so the version is the one thing that differs between the cases.
    header->m_nVersion = c.version;
    const std::string line = FormatObsHeader(*header, Joined(), when)[1];
    EXPECT_EQ(line, L("convx 2.4.2 b3      Survey Office       " + std::string(c.date), "PGM / RUN BY / DATE"))
        << "version " << c.version;
  }
}

#ifndef _WIN32
// Written without a date given, the header is dated by the clock in UTC,
// whatever the local time zone: 14 hours from UTC here, so a local date
// could match neither UTC reading taken around the call.
TEST(RinexHeaderWriterTest, ClockDateIsUtc) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv pointed to. Afterwards old serves
  // only to tell whether TZ was set at all.
  const std::string saved = old != nullptr ? old : "";
  // In the POSIX notation a minus sign means east of Greenwich, so local time is UTC + 14 h. tzset
  // makes the C library take up the change.
  setenv("TZ", "XYZ-14", 1);
  tzset();
  auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
  ASSERT_NE(header, nullptr);
  // The form of version 3 carries the full date and the seconds, which makes the comparison with
  // the clock sharp.
  header->m_nVersion = 3;
  testing_support::TempDir dir;
  TextWriter writer;
  ASSERT_TRUE(writer.Open(dir.File("out.obs")));
  // The second may turn over during the write, so the clock is read on both sides and either
  // reading is accepted.
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(WriteObsHeader(writer, *header, Joined()));
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(writer.Close());
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  std::vector<std::string> expected;
  for (const std::time_t t : {before, after}) {
    std::tm utc{};
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    expected.push_back(FormatObsHeader(*header, Joined(), utc)[1]);
  }
  const std::string line = testing_support::SplitLines(testing_support::ReadFile(dir.File("out.obs")))[1];
  EXPECT_TRUE(line == expected[0] || line == expected[1]) << line << "\n" << expected[0];
}
#endif

TEST(RinexHeaderWriterTest, WritesCrLfLinesToTheStream) {
  testing_support::TempDir dir;
  const std::string path = dir.File("out.obs");
  const auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
  ASSERT_NE(header, nullptr);
  TextWriter writer;
  ASSERT_TRUE(writer.Open(path));
  const std::tm when = March5th2000At0907();
  // With a date passed in, the clock plays no part and the file can be compared byte for byte.
  ASSERT_TRUE(WriteObsHeader(writer, *header, Joined(), &when));
  ASSERT_TRUE(writer.Close());
  std::string expected;
  // The formatter returns lines without ends; the CR LF pairs are added on writing, after the last
  // line too.
  for (const std::string& line : FormatObsHeader(*header, Joined(), when)) expected += line + "\r\n";
  EXPECT_EQ(testing_support::ReadFile(path), expected);
}

TEST(RinexHeaderWriterTest, NumbersUseADotInEveryLocale) {
  const auto header = ReadHeader(RealLookingHeader(), kTwoEpochs);
  ASSERT_NE(header, nullptr);
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The pointer setlocale returns may be overwritten by the next call, so the name is copied
  // first.
  const std::string saved = old ? old : "C";
  // The locale goes by different names on different systems. A failed setlocale changes nothing,
  // so the skip leaves the process as it was.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE") == nullptr)
    GTEST_SKIP() << "no German locale installed";
  const Lines lines = FormatObsHeader(*header, Joined(), March5th2000At0907());
  // Put back before the check, so the German locale covers the formatting alone. With its decimal
  // comma the seconds would read 0,0000000.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(lines[16], L("  2024     5     6    10     0    0.0000000     GPS", "TIME OF FIRST OBS"));
}

}  // namespace
