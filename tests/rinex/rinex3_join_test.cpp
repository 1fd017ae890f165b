// RINEX 3 and 4 observation files: reading their headers and epochs, the
// checks between neighbours, and the joined header.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "join/status.h"
#include "rinex/rinex3_header.h"
#include "rinex/rinex_join.h"
#include "rinex/rinex_obs_file.h"
#include "support/test_files.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

std::string L(const std::string& fields, const std::string& label) {
  return testing_support::HeaderLine(fields, label);
}

// A small RINEX 3 file of one station: a G and an R satellite, epochs every
// 30 s from hour:minute.
struct Rinex3 {
  std::string version = "3.04";
  std::string receiverType = "ACME GEO 500";
  std::string receiverVersion = "5.10";
  Lines gpsTypes = {"C1C", "L1C", "S1C", "C2W", "L2W", "S2W", "C5Q", "L5Q", "S5Q", "C1L", "L1L", "S1L", "C2L", "L2L"};
  Lines phaseShifts = {"G L2W  0.00000"};
  std::string signalUnit = "DBHZ";
  std::string slots = "  2 R01  1 R02 -4";
  int hour = 0;
  int minute = 0;
  int epochs = 4;

  Lines Header() const {
    Lines h = {
        L("     " + version + "           OBSERVATION DATA    M", "RINEX VERSION / TYPE"),
        L("conv 1.0            Survey Office       20240506 101500 UTC", "PGM / RUN BY / DATE"),
        L("SITA", "MARKER NAME"),
        L("GEODETIC", "MARKER TYPE"),
        L("crew                Survey Office", "OBSERVER / AGENCY"),
        L("4711                " + receiverType + std::string(20 - receiverType.size(), ' ') + receiverVersion,
          "REC # / TYPE / VERS"),
        L("99                  ACMEANT1        NONE", "ANT # / TYPE"),
        L("  4027893.7180   307045.6230  4919474.9100", "APPROX POSITION XYZ"),
        L("        0.0750        0.0000        0.0000", "ANTENNA: DELTA H/E/N"),
    };
    char count[8];
    std::snprintf(count, sizeof(count), "G  %3d", static_cast<int>(gpsTypes.size()));
    std::string line = count;
    for (size_t i = 0; i < gpsTypes.size(); ++i) {
      if (i > 0 && i % 13 == 0) {
        h.push_back(L(line, "SYS / # / OBS TYPES"));
        line = "      ";
      }
      line += " " + gpsTypes[i];
    }
    h.push_back(L(line, "SYS / # / OBS TYPES"));
    h.push_back(L("R    4 C1C L1C C2P L2P", "SYS / # / OBS TYPES"));
    h.push_back(L(signalUnit, "SIGNAL STRENGTH UNIT"));
    h.push_back(L("    30.000", "INTERVAL"));
    h.push_back(L("  2024     5     6     0     0    0.0000000     GPS", "TIME OF FIRST OBS"));
    h.push_back(L("     0", "RCV CLOCK OFFS APPL"));
    for (const std::string& p : phaseShifts) h.push_back(L(p, "SYS / PHASE SHIFT"));
    h.push_back(L(slots, "GLONASS SLOT / FRQ #"));
    h.push_back(L("    18    18  2185     7", "LEAP SECONDS"));
    h.push_back(L("", "END OF HEADER"));
    return h;
  }

  Lines Data() const {
    Lines d;
    for (int k = 0; k < epochs; ++k) {
      const int seconds = (hour * 60 + minute) * 60 + 30 * k;
      char epoch[64];
      std::snprintf(epoch, sizeof(epoch), "> 2024 05 06 %02d %02d %10.7f  0  2", seconds / 3600, seconds / 60 % 60,
                    static_cast<double>(seconds % 60));
      d.push_back(epoch);
      d.push_back("G01  23304001.080   122463355.10707        43.250    23304002.300    95426008.50006");
      d.push_back("R01  21374080.880   112321592.85308  21374078.520    87523338.64007");
    }
    return d;
  }

  std::string Text() const {
    std::string text;
    for (const std::string& l : Header()) text += l + "\n";
    for (const std::string& l : Data()) text += l + "\n";
    return text;
  }
};

class Rinex3JoinTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Rinex3& r) {
    const std::string path = m_dir.File(name);
    WriteFile(path, r.Text());
    return path;
  }
  JoinJob* Run(const Lines& inputs) {
    m_job = std::make_unique<JoinJob>(nullptr, JoinRinexFiles);
    m_inputs = inputs;
    m_job->m_pFiles = &m_inputs;
    m_job->m_strOutput = m_dir.File("SITA00XXX_R_20240510000_01H_30S_MO.rnx");
    m_job->m_bRinex = 1;
    JoinRinexFiles(m_job.get());
    return m_job.get();
  }
  TempDir m_dir;
  Lines m_inputs;
  std::unique_ptr<JoinJob> m_job;
};

TEST(Rinex3HeaderTest, ReadsTheListsOfEachSystem) {
  TempDir dir;
  const std::string path = dir.File("a.rnx");
  Rinex3 r;
  r.phaseShifts = {"G L2W  0.00000", "R L2P  0.25000  2 R01 R02"};
  WriteFile(path, r.Text());
  GPSRinexObsFile file(path);
  const auto header = file.ReadObsHeader();
  ASSERT_NE(header, nullptr) << file.GetRejectReason();
  EXPECT_EQ(header->m_nVersion, 3);
  EXPECT_EQ(header->m_systemTypes.size(), 2u);
  EXPECT_EQ(header->m_systemTypes.at('G'), r.gpsTypes);  // over a continuation line
  EXPECT_EQ(header->m_systemTypes.at('R'), (Lines{"C1C", "L1C", "C2P", "L2P"}));
  EXPECT_EQ(header->m_phaseShifts, r.phaseShifts);
  EXPECT_EQ(header->m_strSignalStrengthUnit, "DBHZ");
  EXPECT_EQ(header->m_strClockOffsetsApplied, "     0");
  EXPECT_EQ(header->m_glonassSlots, (std::map<int, int>{{1, 1}, {2, -4}}));
  EXPECT_EQ(header->m_lines, r.Header());
  EXPECT_TRUE(file.GetFirstObs() == GPSTime(2024, 5, 6, 0, 0, 0.0));
  EXPECT_TRUE(file.GetLastObs() == GPSTime(2024, 5, 6, 0, 1, 30.0));
  EXPECT_TRUE(file.GetNotices().empty());

  // Cut inside the last epoch: it is left out.
  const std::string text = r.Text();
  WriteFile(path, text.substr(0, text.size() - 100));
  const auto cut = file.ReadObsHeader();
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(file.GetLastObs() == GPSTime(2024, 5, 6, 0, 1, 0.0));
  ASSERT_EQ(file.GetNotices().size(), 1u);
  EXPECT_EQ(file.GetNotices()[0].text, "a.rnx: its last epoch, 2024-05-06 00:01:30, is incomplete and is left out");
}

TEST(Rinex3HeaderTest, GlonassSlotLinesHoldEightSlotsALine) {
  std::map<int, int> slots;
  for (int slot = 1; slot <= 10; ++slot) slots[slot] = slot % 2 == 0 ? -slot / 2 : slot / 2;
  EXPECT_EQ(GlonassSlotLines(slots),
            (Lines{L(" 10 R01  0 R02 -1 R03  1 R04 -2 R05  2 R06 -3 R07  3 R08 -4", "GLONASS SLOT / FRQ #"),
                   L("    R09  4 R10 -5", "GLONASS SLOT / FRQ #")}));
}

TEST_F(Rinex3JoinTest, JoinsUnderTheEarliestHeaderWithEverySlot) {
  Rinex3 a;
  Rinex3 b;
  b.minute = 2;
  b.slots = "  2 R01  1 R07  5";
  const Lines inputs = {Write("b.rnx", b), Write("a.rnx", a)};
  JoinJob* job = Run(inputs);
  ASSERT_EQ(job->GetStatus(), JOIN_DONE) << job->GetDetail();
  const std::string joined = ReadFile(job->m_strOutput);
  EXPECT_NE(joined.find(L("  3 R01  1 R02 -4 R07  5", "GLONASS SLOT / FRQ #") + "\r\n"), std::string::npos);
  EXPECT_NE(joined.find(L("  2024     5     6     0     3   30.0000000     GPS", "TIME OF LAST OBS") + "\r\n"),
            std::string::npos);
  std::string data;
  for (const Rinex3* r : {&a, &b}) {
    for (const std::string& l : r->Data()) data += l + "\r\n";
  }
  EXPECT_EQ(joined.substr(joined.find("END OF HEADER") + 22), data);
}

TEST_F(Rinex3JoinTest, EachRefusalNamesWhatDiffers) {
  struct Case {
    const char* name;
    void (*change)(Rinex3&);
    int status;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"overlap", [](Rinex3& b) { b.minute = 1; }, JOIN_OVERLAP, "a.rnx ends 2024-05-06 00:01:30, b.rnx begins 2024-05-06 00:01:00"},
      {"gap", [](Rinex3& b) { b.minute = 10; }, JOIN_GAP, "gap 510 s, more than 120 s"},
      {"receiver type", [](Rinex3& b) { b.receiverType = "ACME GEO 600"; }, JOIN_RECEIVER_TYPE,
       "a.rnx has receiver type \"ACME GEO 500\", b.rnx has \"ACME GEO 600\""},
      {"version 3 with 4", [](Rinex3& b) { b.version = "4.01"; }, JOIN_CAPABILITIES,
       "a.rnx is RINEX 3.04, b.rnx is RINEX 4.01"},
      {"types", [](Rinex3& b) { b.gpsTypes.pop_back(); }, JOIN_CAPABILITIES,
       "a.rnx has G observation types C1C L1C S1C C2W L2W S2W C5Q L5Q S5Q C1L L1L S1L C2L L2L, b.rnx has C1C"},
      {"phase shift", [](Rinex3& b) { b.phaseShifts = {"G L2W -0.25000"}; }, JOIN_CAPABILITIES,
       "a.rnx has SYS / PHASE SHIFT \"G L2W  0.00000\", b.rnx has \"G L2W -0.25000\""},
      {"signal strength unit", [](Rinex3& b) { b.signalUnit = "DB"; }, JOIN_CAPABILITIES,
       "a.rnx has SIGNAL STRENGTH UNIT \"DBHZ\", b.rnx has \"DB\""},
      {"glonass frequency", [](Rinex3& b) { b.slots = "  1 R02 -3"; }, JOIN_CAPABILITIES,
       "a.rnx gives GLONASS R02 frequency number -4, b.rnx gives -3"},
      {"receiver version", [](Rinex3& b) { b.receiverVersion = "5.11"; }, JOIN_CHAN_VERSION,
       "a.rnx has receiver version \"5.10\", b.rnx has \"5.11\""},
  };
  for (const Case& c : cases) {
    Rinex3 a;
    Rinex3 b;
    b.minute = 2;
    c.change(b);
    JoinJob* job = Run({Write("a.rnx", a), Write("b.rnx", b)});
    EXPECT_EQ(job->GetStatus(), c.status) << c.name << ": " << job->GetDetail();
    EXPECT_NE(job->GetDetail().find(c.detail), std::string::npos) << c.name << ": " << job->GetDetail();
    EXPECT_FALSE(testing_support::FileExists(job->m_strOutput)) << c.name;
  }
}

TEST_F(Rinex3JoinTest, Rinex2AndRinex3AreNotJoined) {
  Rinex3 b;
  b.minute = 2;
  const std::string rinex2 = m_dir.File("a.24o");
  WriteFile(rinex2, L("     2.11           OBSERVATION DATA    M", "RINEX VERSION / TYPE") + "\n" +
                        L("4711                ACME GEO 500        5.10", "REC # / TYPE / VERS") + "\n" +
                        L("  4027893.7180   307045.6230  4919474.9100", "APPROX POSITION XYZ") + "\n" +
                        L("     2    C1    L1", "# / TYPES OF OBSERV") + "\n" + L("", "END OF HEADER") + "\n" +
                        " 24  5  6  0  1 30.0000000  0  1G01\n  23304001.080   122463355.10707\n");
  JoinJob* job = Run({rinex2, Write("b.rnx", b)});
  EXPECT_EQ(job->GetStatus(), JOIN_CAPABILITIES) << job->GetDetail();
  EXPECT_NE(job->GetDetail().find("a.24o is RINEX 2.11, b.rnx is RINEX 3.04"), std::string::npos)
      << job->GetDetail();
}

}  // namespace

namespace {

// A RINEX 3 navigation file of one system with one record per satellite.
std::string Navigation(char system, const std::string& hour, const Lines& satellites) {
  std::string text = L("     3.04           N: GNSS NAV DATA    " + std::string(1, system), "RINEX VERSION / TYPE") +
                     "\n" + L("conv 1.0            Survey Office       20240506 101500 UTC", "PGM / RUN BY / DATE") +
                     "\n" + L("", "END OF HEADER") + "\n";
  for (const std::string& satellite : satellites) {
    text += satellite + " 2024 05 06 " + hour + " 00 00 1.000000000000E-05-3.400000000000E-12 0.000000000000E+00\n";
    for (int k = 0; k < 7; ++k) text += "     1.000000000000E-03-2.000000000000E-03 3.000000000000E-03\n";
  }
  return text;
}

TEST_F(Rinex3JoinTest, EachKindOfNavigationFileIsJoinedIntoItsOwnOutput) {
  Rinex3 a;
  Rinex3 b;
  b.minute = 2;
  const std::string first = "SITA00XXX_R_20241270000_01H_30S_MO.rnx";
  const std::string second = "SITA00XXX_R_20241270100_01H_30S_MO.rnx";
  // GPS beside both (one ephemeris repeated), Galileo beside the second only.
  WriteFile(m_dir.File("SITA00XXX_R_20241270000_01H_GN.rnx"), Navigation('G', "00", {"G01", "G02"}));
  WriteFile(m_dir.File("sita00xxx_r_20241270100_01h_gn.rnx"), Navigation('G', "00", {"G02", "G03"}));
  WriteFile(m_dir.File("SITA00XXX_R_20241270100_01H_EN.rnx"), Navigation('E', "01", {"E11"}));
  JoinJob* job = Run({Write(second, b), Write(first, a)});
  ASSERT_EQ(job->GetStatus(), JOIN_DONE) << job->GetDetail();
  const std::string gps = m_dir.File("SITA00XXX_R_20240510000_01H_GN.rnx");
  const std::string galileo = m_dir.File("SITA00XXX_R_20240510000_01H_EN.rnx");
  EXPECT_EQ(job->GetSummary().outputs, (Lines{job->m_strOutput, gps, galileo}));
  const std::string joinedGps = ReadFile(gps);
  for (const char* satellite : {"G01", "G02", "G03"}) {
    const size_t at = joinedGps.find(std::string(satellite) + " 2024");
    EXPECT_NE(at, std::string::npos) << satellite;
    EXPECT_EQ(joinedGps.find(std::string(satellite) + " 2024", at + 1), std::string::npos) << satellite << " twice";
  }
  EXPECT_NE(ReadFile(galileo).find("E11 2024"), std::string::npos);
  ASSERT_EQ(job->GetNotices().size(), 1u);  // the first input has no Galileo file
  EXPECT_NE(job->GetNotices()[0].find("SITA00XXX_R_20241270000_01H_EN.rnx not found"), std::string::npos)
      << job->GetNotices()[0];
}

}  // namespace
