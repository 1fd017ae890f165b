#include "rinex/rinex_header_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "rinex/text_writer.h"
#include "support/test_files.h"

namespace {

// An expected line: fields padded to 60 columns, then the 20-column label.
std::string L(const std::string& fields, const std::string& label) {
  std::string line = fields;
  line.resize(60, ' ');
  std::string l = label;
  l.resize(20, ' ');
  return line + l;
}

std::string Pad(const std::string& text, size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

RinexObsHeader SampleRecord() {
  RinexObsHeader h;
  h.m_nVersion = 2;
  h.m_cSatSystem = 'M';
  h.m_strProgram = Pad("teqc", 20);
  h.m_strRunBy = Pad("GSI", 20);
  h.m_strDate = Pad("20050404", 20);
  h.m_strMarkerName = Pad("0759", 60);
  h.m_strMarkerNumber = Pad("12345", 20);
  h.m_strObserver = Pad("OBS", 20);
  h.m_strAgency = Pad("GSI, JAPAN", 40);
  h.m_strReceiverNumber = Pad("00000", 20);
  h.m_strReceiverType = Pad("TRIMBLE 5700", 20);
  h.m_strReceiverVersion = Pad("1.24.00017", 20);  // ten characters
  h.m_strAntennaNumber = Pad("", 20);
  h.m_strAntennaType = Pad("TRM29659.00", 20);
  h.m_fApproxX = -3976219.5082;
  h.m_fApproxY = 3382372.5671;
  h.m_fApproxZ = 3652512.9849;
  h.m_nWavelengthL1 = 7;  // not used by the writer
  h.m_obsTypes = {"L1", "L2", "S1"};
  h.m_nNumObsTypes = 3;
  h.m_nCapability = 2;
  h.m_nInterval = 30;
  h.m_firstObs = {1999, 12, 31, 23, 59, 30.0};
  h.m_lastObs = {2000, 1, 1, 0, 59, 30.005};
  return h;
}

std::tm March5th2000At0907() {
  std::tm when{};
  when.tm_year = 100;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  return when;
}

TEST(RinexHeaderWriterTest, LinesColumnByColumn) {
  const std::vector<std::string> expected = {
      "     2              OBSERVATION DATA    M                   RINEX VERSION / TYPE",
      L("teqc                GSI                 05 - MAR - 00 09:07", "PGM / RUN BY / DATE"),
      L("", "COMMENT"),
      L("0759", "MARKER NAME"),
      L("12345", "MARKER NUMBER"),
      L("OBS                 GSI, JAPAN", "OBSERVER / AGENCY"),
      L("00000               TRIMBLE 5700        1.24.00", "REC # / TYPE / VERS"),
      L("                    TRM29659.00", "ANT # / TYPE"),
      L(" -3976219.5082  3382372.5671  3652512.9849", "APPROX POSITION XYZ"),
      L("        0.0000        0.0000        0.0000", "ANTENNA: DELTA H/E/N"),
      L("     1     2", "WAVELENGTH FACT L1/2"),
      L("     3    L1    L2    S1", "# / TYPES OF OBSERV"),
      L("    30", "INTERVAL"),
      L("  1999    12    31    23    59   30.000000", "TIME OF FIRST OBS"),
      L("  2000     1     1     0    59   30.005000", "TIME OF LAST OBS"),
      L("", "END OF HEADER"),
  };
  const std::vector<std::string> lines = FormatObsHeader(SampleRecord(), March5th2000At0907());
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(lines[i].size(), 80u) << "line " << i + 1;
  }
}

TEST(RinexHeaderWriterTest, TypesLinesKeepEveryTypeNinePerLine) {
  struct Case {
    const char* name;
    std::vector<std::string> types;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, {L("     0", "# / TYPES OF OBSERV")}},
      {"ten", {"C1", "L1", "D1", "S1", "P1", "P2", "L2", "D2", "S2", "C2"},
       {L("    10    C1    L1    D1    S1    P1    P2    L2    D2    S2", "# / TYPES OF OBSERV"),
        L("          C2", "# / TYPES OF OBSERV")}},
      {"eighteen",
       {"L1", "L2", "C1", "C2", "P1", "P2", "D1", "D2", "S1", "S2", "L5", "C5", "D5", "S5", "T1", "T2", "L7", "C7"},
       {L("    18    L1    L2    C1    C2    P1    P2    D1    D2    S1", "# / TYPES OF OBSERV"),
        L("          S2    L5    C5    D5    S5    T1    T2    L7    C7", "# / TYPES OF OBSERV")}},
  };
  for (const Case& c : cases) {
    RinexObsHeader h = SampleRecord();
    h.m_obsTypes = c.types;
    const std::vector<std::string> lines = FormatObsHeader(h, March5th2000At0907());
    ASSERT_EQ(lines.size(), 15 + c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(lines[11 + i], c.expected[i]) << c.name;
    EXPECT_EQ(lines[11 + c.expected.size()], L("    30", "INTERVAL")) << c.name;
  }
}

TEST(RinexHeaderWriterTest, WavelengthFactorsFollowTheCapability) {
  const int factors[7][2] = {{1, 2}, {1, 0}, {1, 2}, {1, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int capability = 0; capability < 7; ++capability) {
    RinexObsHeader h = SampleRecord();
    h.m_nCapability = capability;
    char fields[16];
    std::snprintf(fields, sizeof(fields), "%6d%6d", factors[capability][0], factors[capability][1]);
    EXPECT_EQ(FormatObsHeader(h, March5th2000At0907())[10], L(fields, "WAVELENGTH FACT L1/2")) << capability;
  }
}

TEST(RinexHeaderWriterTest, MissingSatelliteSystemIsBlank) {
  RinexObsHeader h = SampleRecord();
  h.m_cSatSystem = '\0';
  EXPECT_EQ(FormatObsHeader(h, March5th2000At0907())[0],
            "     2              OBSERVATION DATA                        RINEX VERSION / TYPE");
}

TEST(RinexHeaderWriterTest, YearOfTheDateIsItsLastTwoDigits) {
  std::tm when = March5th2000At0907();
  when.tm_year = 2031 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 23;
  when.tm_min = 0;
  EXPECT_EQ(FormatObsHeader(SampleRecord(), when)[1].substr(40), "24 - DEC - 31 23:00 PGM / RUN BY / DATE ");
}

TEST(RinexHeaderWriterTest, WritesCrLfLinesToTheStream) {
  testing_support::TempDir dir;
  const std::string path = dir.File("out.obs");
  TextWriter writer;
  ASSERT_TRUE(writer.Open(path));
  const std::tm when = March5th2000At0907();
  ASSERT_TRUE(WriteObsHeader(writer, SampleRecord(), &when));
  ASSERT_TRUE(writer.Close());
  std::string expected;
  for (const std::string& line : FormatObsHeader(SampleRecord(), when)) expected += line + "\r\n";
  EXPECT_EQ(testing_support::ReadFile(path), expected);
}

TEST(RinexHeaderWriterTest, NumbersUseADotInEveryLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE") == nullptr)
    GTEST_SKIP() << "no German locale installed";
  const std::vector<std::string> lines = FormatObsHeader(SampleRecord(), March5th2000At0907());
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(lines[8], L(" -3976219.5082  3382372.5671  3652512.9849", "APPROX POSITION XYZ"));
  EXPECT_EQ(lines[13], L("  1999    12    31    23    59   30.000000", "TIME OF FIRST OBS"));
}

}  // namespace
