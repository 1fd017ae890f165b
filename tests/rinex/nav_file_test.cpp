/*
 * Writes small or real RINEX navigation files to a temporary folder, joins them and compares the
 * result with text put together from the same inputs. The expected output follows one pattern: the
 * header of the first usable file, then the records of all files in order, each distinct record
 * once, with CR LF line ends. The fixture's Join looks up the navigation file of each observation
 * name and makes one output, while JoinPlanned first asks for a plan per kind and makes an output
 * for each. Files that are missing or do not fit lead to notices and the join goes on, but a file
 * that fails while being read ends it with an error.
 */
#include "rinex/nav_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "io/progress.h"
#include "io/codec/open_stream.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "support/test_files.h"
#include "tools/gen_sets.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Accepts both kinds of separator. Without one, npos + 1 is 0 and the whole path is returned.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Brings LF, CR LF and a last line without an end to the same form: "a\r\nb" becomes "a\r\nb\r\n",
// and an empty text stays empty. Expected texts go through it because the joined file has CR LF
// whatever its inputs had.
std::string AllLinesCrLf(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // The test against at keeps an empty line at the very start from reading the character before
    // the text.
    if (stop > at && text[stop - 1] == '\r') --stop;
    out += text.substr(at, stop - at) + "\r\n";
    at = end + 1;
  }
  return out;
}


// RINEX 3/4 navigation texts, built line by line (LF line ends).
std::string Label(const std::string& fields, const char* label) {
  std::string line = fields;
  // resize pads short fields and would cut long ones, so the label starts at index 60 in either
  // case.
  line.resize(60, ' ');
  return line + label + "\n";
}

std::string Nav3Header(const char* version, const char* system, const char* ionosphere) {
  // With a version of four characters the file type falls at index 20 and the system at index 40,
  // where a RINEX header has them. The ionosphere text is free, so tests can give each file its
  // own header and see which one was kept.
  return Label(std::string("     ") + version + "           NAVIGATION DATA     " + system, "RINEX VERSION / TYPE") +
         Label("navgen              tester              20240506 000000 UTC", "PGM / RUN BY / DATE") +
         Label(std::string("GPSA   ") + ionosphere, "IONOSPHERIC CORR") +
         Label("    18    18  2185     7GPS", "LEAP SECONDS") + Label("", "END OF HEADER");
}

// A RINEX 3 ephemeris: satellite, hour, and a value that tells versions apart.
std::string Eph3(const char* sat, int hour, const char* value, int lines = 7) {
  // One epoch line and then the given number of further lines: 7 by default, 3 for a GLONASS
  // record. The further lines are the same in all records, so two records differ by satellite,
  // hour, value or length.
  char first[100];
  std::snprintf(first, sizeof first, "%s 2024 05 06 %02d 00 00 %s-3.865352482535e-12 0.000000000000e+00\n", sat, hour,
                value);
  std::string record = first;
  for (int i = 0; i < lines; ++i) record += "     5.900000000000e+01-6.681250000000e+01 3.651580674421e-09 2.337063183399e+00\n";
  return record;
}

// Runs the whole navigation side of a join as the worker does: a plan per
// kind, a writer each. Returns output name -> contents.
struct PlannedJoin {
  // plans and outputs run in parallel: outputs[i] is the text of the file named by plans[i]. The
  // notices of all plans are gathered in one list, in the order of the plans.
  std::vector<NavJoinPlan> plans;
  std::vector<std::string> outputs;
  std::vector<std::string> notices;
};

// EXPECT is used throughout because the ASSERT macros need a function that returns void. The job
// is there to receive progress and is not run.
PlannedJoin JoinPlanned(const std::vector<std::string>& obs, const std::string& output) {
  PlannedJoin result;
  result.plans = PlanNavJoins(obs, output);
  JoinJob job(nullptr, nullptr);
  JoinProgress progress(job, 1000);
  TextReader reader(4096);
  for (const NavJoinPlan& plan : result.plans) {
    // Each plan gets its own writer, while the one reader serves all of them in turn. The writer
    // is closed before the file is read back, so that the text it still holds is on disk.
    TextWriter writer(4096);
    EXPECT_TRUE(writer.Open(plan.output));
    std::string error;
    EXPECT_TRUE(JoinNavFiles(plan.sources, writer, reader, progress, result.notices, error)) << error;
    EXPECT_TRUE(writer.Close());
    result.outputs.push_back(ReadFile(plan.output));
  }
  return result;
}

class NavFileTest : public ::testing::Test {
 protected:
  NavFileTest() {
    RinexGenOptions o;
    o.epochs = 240;  // two hours at 30 s: two record times
    for (int i = 0; i < 3; ++i) {
      // Three files that follow each other in time. Each covers two hours, so the next one brings
      // records of its own and nothing is dropped as a repeat in the tests that join them.
      m_navs.push_back(MakeRinexNav(o));
      o = FollowingFile(o, 30.0);
    }
  }

  // Joins the navigation files of obs (paths in m_dir) into out.nav.
  std::string Join(const std::vector<std::string>& obsNames, bool expectOk = true) {
    // Takes observation names and lets the finder look up the navigation file of each. The
    // observation files need not exist; the tests that call this do not create them.
    std::vector<NavSource> sources;
    NavFileFinder finder;
    for (const auto& n : obsNames) sources.push_back({m_dir.File(n), finder.Find(m_dir.File(n))});
    JoinJob job(nullptr, nullptr);
    JoinProgress progress(job, 1000);
    progress.FinishFile(1000);  // the observation phase is over
    TextWriter writer(4096);
    TextReader reader(4096);
    const std::string out = m_dir.File("out.nav");
    EXPECT_TRUE(writer.Open(out));
    // Cleared on each call, so a test that joins twice sees the notices of its latest join.
    m_notices.clear();
    std::string error;
    EXPECT_EQ(JoinNavFiles(sources, writer, reader, progress, m_notices, error), expectOk) << error;
    EXPECT_TRUE(writer.Close());
    // The reader has to be closed when the join returns, also in the case where a failure is
    // expected.
    EXPECT_FALSE(reader.IsOpen());
    m_progress = job.GetProgress();
    return ReadFile(out);
  }

  TempDir m_dir;
  std::vector<std::string> m_navs;
  std::vector<std::string> m_notices;
  float m_progress = 0.0f;
};

TEST_F(NavFileTest, FirstFileWholeThenTheRecordsOfTheOthers) {
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("b.05n"), m_navs[1]);
  WriteFile(m_dir.File("c.05n"), m_navs[2]);
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  // The first file comes whole with its header, and of the others the data lines alone are added.
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[1])) + CrLf(DataLines(m_navs[2])));
  EXPECT_TRUE(m_notices.empty());
  EXPECT_GT(m_progress, 1.0f);  // the navigation phase goes past the observation total
}

TEST_F(NavFileTest, MissingLaterFileLeavesOnlyItsRecordsOut) {
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("c.05n"), m_navs[2]);
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[2])));
  ASSERT_EQ(m_notices.size(), 1u);
  // The notice gives the name the file was expected to have, although no such file was found.
  EXPECT_NE(m_notices[0].find("b.05n"), std::string::npos) << m_notices[0];
}

TEST_F(NavFileTest, MissingOrEmptyFirstFileLetsTheNextSupplyTheHeader) {
  WriteFile(m_dir.File("b.05n"), m_navs[1]);
  WriteFile(m_dir.File("c.05n"), m_navs[2]);
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[1]) + CrLf(DataLines(m_navs[2])));
  // The one notice is for the missing first file. That the second file then supplies the header is
  // not reported.
  EXPECT_EQ(m_notices.size(), 1u);

  // An empty file has no records to lose: no notice, and no header either.
  WriteFile(m_dir.File("a.05n"), "");
  EXPECT_EQ(Join({"a.05o", "b.05o", "c.05o"}), joined);
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(NavFileTest, NamesAreMatchedWhateverTheirLetterCase) {
  WriteFile(m_dir.File("SITE1.05N"), m_navs[0]);
  WriteFile(m_dir.File("site2.05N"), m_navs[1]);
  WriteFile(m_dir.File("site3.nav"), m_navs[2]);
  // The letter case differs on either side: lower-case observation names with upper-case files and
  // the reverse. The third pair also shows that .nav is found for .OBS.
  const std::string joined = Join({"site1.05o", "SITE2.05O", "site3.OBS"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[1])) + CrLf(DataLines(m_navs[2])));
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(NavFileTest, LaterFileWithoutEndOfHeaderGivesNothing) {
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("b.05n"), "     2.11           N: GPS NAV DATA\n 3 05  4  2  0  0  0.0\n");
  // Without the end of the header its lines cannot be told from records, so nothing is copied from
  // b. The join still succeeds and says so in a notice.
  const std::string joined = Join({"a.05o", "b.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_NE(m_notices[0].find("END OF HEADER"), std::string::npos);
}

TEST_F(NavFileTest, NoNavigationFileAtAllGivesAnEmptyFileAndANotice) {
  EXPECT_EQ(Join({"a.05o", "b.05o"}), "");
  // The lists are compared whole: when no file is found at all, this one sentence stands in place
  // of a notice for each missing file.
  EXPECT_EQ(m_notices, std::vector<std::string>{"No navigation file was found: the joined navigation file is empty"});
}

// A missing file costs its records and the join goes on, but a read error must make it fail.
// Otherwise records would be lost without the caller knowing.
TEST_F(NavFileTest, UnreadableNavigationFileFailsTheJoin) {
#ifdef __linux__
  // A file that opens but whose first read fails (EIO).
  std::filesystem::create_symlink("/proc/self/mem", m_dir.File("b.05n"));
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  Join({"a.05o", "b.05o"}, false);
#else
  GTEST_SKIP() << "needs a file whose reads fail";
#endif
}

TEST_F(NavFileTest, NavigationFileThatIsNotARegularFileIsPassedOverWithANotice) {
  // A folder would open and then fail to read; a FIFO would block the join.
  std::filesystem::create_directory(m_dir.File("b.05n"));
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("c.05n"), m_navs[2]);
  // The folder is treated like a missing file: the records before and after it are joined, and the
  // call succeeds.
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[2])));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_NE(m_notices[0].find("b.05n is a folder"), std::string::npos) << m_notices[0];
}

TEST_F(NavFileTest, RepeatedRinex3RecordsAreWrittenOnceAndDifferingOnesKept) {
  const std::string header = Nav3Header("3.04", "MIXED", "7.4510e-09 -1.4900e-08 -5.9600e-08  1.1920e-07");
  const std::string laterHeader = Nav3Header("3.05", "MIXED", "1.1111e-09 -1.4900e-08 -5.9600e-08  1.1920e-07");
  // Hourly files repeat the ephemerides still valid; Galileo I/NAV and F/NAV
  // give two different records for one satellite and time.
  const std::string e11inav = Eph3("E11", 0, " 1.000000000000e-04");
  const std::string e11fnav = Eph3("E11", 0, " 1.000000000001e-04");
  // Records are compared by their whole text, not by satellite and time. File b repeats two of a's
  // records and adds two, and c repeats those two and adds one, so 3 + 2 + 1 = 6 are written. The
  // GLONASS record has four lines instead of eight, so a record's end cannot be found by counting
  // a fixed number of lines.
  WriteFile(m_dir.File("a.24p"), header + Eph3("G01", 0, " 2.0e-04") + e11inav + Eph3("R05", 0, " 3.0e-05", 3));
  WriteFile(m_dir.File("b.24p"), laterHeader + Eph3("G01", 0, " 2.0e-04") + e11inav + e11fnav + Eph3("G01", 2, " 2.1e-04"));
  WriteFile(m_dir.File("c.24p"), laterHeader + e11fnav + Eph3("G01", 2, " 2.1e-04") + Eph3("G01", 2, " 2.2e-04"));
  std::vector<NavSource> sources;
  for (const char* n : {"a", "b", "c"}) sources.push_back({m_dir.File(std::string(n) + ".24o"), m_dir.File(std::string(n) + ".24p")});
  JoinJob job(nullptr, nullptr);
  JoinProgress progress(job, 1000);
  TextWriter writer(4096);
  TextReader reader(256);
  ASSERT_TRUE(writer.Open(m_dir.File("out.24p")));
  std::string error;
  ASSERT_TRUE(JoinNavFiles(sources, writer, reader, progress, m_notices, error)) << error;
  ASSERT_TRUE(writer.Close());
  // The header is that of a, version 3.04. The later files are 3.05 with other ionosphere values,
  // which neither keeps their records out nor shows in the output.
  EXPECT_EQ(ReadFile(m_dir.File("out.24p")),
            AllLinesCrLf(header + Eph3("G01", 0, " 2.0e-04") + e11inav + Eph3("R05", 0, " 3.0e-05", 3) + e11fnav +
                         Eph3("G01", 2, " 2.1e-04") + Eph3("G01", 2, " 2.2e-04")));
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(NavFileTest, Rinex4RecordsOfEveryTypeAreRecordsLikeAnyOther) {
  const std::string header = Label("     4.00           NAVIGATION DATA     M", "RINEX VERSION / TYPE") +
                             Label("    18    18  1929     7", "LEAP SECONDS") + Label("", "END OF HEADER");
  const std::string eph = "> EPH G01 LNAV\n" + Eph3("G01", 0, " 2.037500962615e-04");
  const std::string sto = "> STO C21 CNVX\n    2024 05 06 00 20 00 BDGA\n     2.286000000000e+03-2.502929419279e-08\n";
  const std::string eop = "> EOP G27 CNVX\n    2024 05 06 16 51 12-4.024982452393e-02\n"
                          "                        3.562908172607e-01 2.602100372314e-03\n";
  const std::string ion = "> ION G12 LNAV\n    2024 05 06 00 08 54 3.259629011154e-08\n     1.310720000000e+05\n";
  // The same STO line under another satellite is another record.
  const std::string sto2 = "> STO C33 CNVX\n    2024 05 06 00 20 00 BDGA\n     2.286000000000e+03-2.502929419279e-08\n";
  WriteFile(m_dir.File("a.nav"), header + eph + sto + eop);
  // Three of the five records repeat those of a, in another order. The ephemeris comes last here
  // but first in a, so repeats must be found among all the records written, not just the latest
  // ones.
  WriteFile(m_dir.File("b.nav"), header + sto + eop + ion + sto2 + eph);
  const std::string joined = Join({"a.obs", "b.obs"});
  EXPECT_EQ(joined, AllLinesCrLf(header + eph + sto + eop + ion + sto2));
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(NavFileTest, RepeatedRinex2RecordsAcrossHourlyFilesAreWrittenOnce) {
  // Hourly files: the record of 00:00 is in both, the one of 02:00 only in
  // the second.
  RinexGenOptions o;
  // 120 epochs at 30 seconds are one hour, half of what the fixture's files cover.
  o.epochs = 120;
  const std::string first = MakeRinexNav(o);
  const std::string second = MakeRinexNav(FollowingFile(o, 30.0));
  const std::vector<std::string> firstLines = DataLines(first);
  const std::vector<std::string> secondLines = DataLines(second);
  // The rest of the test depends on this: both files hold the same data lines, so joining them
  // must give the first file and nothing more.
  ASSERT_EQ(firstLines, secondLines);  // the 01:00 hour still uses the 00:00 records
  WriteFile(m_dir.File("a.05n"), first);
  WriteFile(m_dir.File("b.05n"), second);
  EXPECT_EQ(Join({"a.05o", "b.05o"}), AllLinesCrLf(first));
}

TEST_F(NavFileTest, FilesOfAnotherVersionOrTypeAreLeftOutWithANotice) {
  const std::string nav3 = Nav3Header("3.04", "G", "1.0e-09 1.0e-09 1.0e-09 1.0e-09") + Eph3("G01", 0, " 2.0e-04");
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("b.05n"), nav3);
  WriteFile(m_dir.File("c.05n"), Label("     2.11           M", "RINEX VERSION / TYPE") + Label("", "END OF HEADER") +
                                     " 05  4  2  0  0  0 1013.2\n");
  WriteFile(m_dir.File("d.05n"), m_navs[1]);
  // File d matches a again and is joined in full, so a file that was left out does not affect
  // those after it. The notices come in the order of the files.
  const std::string joined = Join({"a.05o", "b.05o", "c.05o", "d.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[1])));
  EXPECT_EQ(m_notices,
            (std::vector<std::string>{
                "b.05n is RINEX 3.04 navigation data, the joined navigation file RINEX 2.11: none of its records were copied",
                "c.05n is not a navigation file (type M in its first line): none of its records were copied"}));
}

TEST_F(NavFileTest, CompressedNavigationFilesAreReadAsTheTextTheyHold) {
  // b's file gzip-compressed, found under its compressed name.
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  codec::StreamForm gzip;
  gzip.compression = codec::Compression::kGzip;
  codec::SinkOptions options;
  options.pipe = false;
  auto memory = std::make_unique<codec::MemorySink>();
  // The plain pointer is taken before the sink is moved into the stack, which owns it from then
  // on. It may be used as long as the stack exists.
  codec::MemorySink* packed = memory.get();
  auto sink = codec::StackSink(std::move(memory), gzip, options);
  // Finish has to come before the data is taken, since a gzip stream is complete only once its end
  // has been written.
  ASSERT_TRUE(sink->Write(m_navs[1].data(), m_navs[1].size()) && sink->Finish());
  WriteFile(m_dir.File("b.05n.gz"), packed->Data());
  EXPECT_EQ(Join({"a.05o", "b.05o"}), AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[1])));
  EXPECT_TRUE(m_notices.empty());

  // A damaged one stops the join, naming the file and where it fails.
  std::string damaged = packed->Data();
  // Half of the bytes still begin as a valid gzip stream but break off inside it. The join must
  // report this and not accept the text decoded so far as the whole file.
  damaged.resize(damaged.size() / 2);
  WriteFile(m_dir.File("b.05n.gz"), damaged);
  std::vector<NavSource> sources = {{m_dir.File("a.05o"), m_dir.File("a.05n")},
                                    {m_dir.File("b.05o"), m_dir.File("b.05n.gz")}};
  JoinJob job(nullptr, nullptr);
  JoinProgress progress(job, 1000);
  TextWriter writer;
  TextReader reader;
  ASSERT_TRUE(writer.Open(m_dir.File("out.nav")));
  std::string error;
  EXPECT_FALSE(JoinNavFiles(sources, writer, reader, progress, m_notices, error));
  // rfind with a start of 0 looks at the beginning alone, so the message must open with the file's
  // name. The later search for "byte" checks that a position is given too.
  EXPECT_EQ(error.rfind("b.05n.gz cannot be read: ", 0), 0u) << error;
  EXPECT_NE(error.find("byte"), std::string::npos) << error;
}

TEST_F(NavFileTest, EachKindIsJoinedIntoItsOwnOutputWithTheHeaderOfItsEarliestFile) {
  const std::string gps1 = Nav3Header("3.05", "G: GPS", "1.0e-09 1.0e-09 1.0e-09 1.0e-09") + Eph3("G01", 0, " 2.0e-04");
  const std::string gps2 = Nav3Header("3.05", "G: GPS", "2.0e-09 1.0e-09 1.0e-09 1.0e-09") + Eph3("G01", 0, " 2.0e-04") +
                           Eph3("G02", 1, " 2.0e-04");
  const std::string gal2 = Nav3Header("3.05", "E: GALILEO", "3.0e-09 1.0e-09 1.0e-09 1.0e-09") + Eph3("E11", 1, " 1.0e-04");
  // The first hour has no Galileo file; the second has it compressed in name
  // only (decompression comes with the readers).
  WriteFile(m_dir.File("SITE00CCC_R_20241270000_01H_30S_MO.rnx"), "obs\n");
  WriteFile(m_dir.File("SITE00CCC_R_20241270100_01H_30S_MO.rnx"), "obs\n");
  WriteFile(m_dir.File("SITE00CCC_R_20241270000_01H_GN.rnx"), gps1);
  WriteFile(m_dir.File("site00ccc_r_20241270100_01h_gn.rnx"), gps2);
  WriteFile(m_dir.File("SITE00CCC_R_20241270100_01H_EN.rnx"), gal2);
  const PlannedJoin join = JoinPlanned({m_dir.File("SITE00CCC_R_20241270000_01H_30S_MO.rnx"),
                                        m_dir.File("SITE00CCC_R_20241270100_01H_30S_MO.rnx")},
                                       m_dir.File("SITE00CCC_R_20241270000_02H_30S_MO.rnx"));
  ASSERT_EQ(join.plans.size(), 2u);
  EXPECT_EQ(join.plans[0].kind, NAV_GPS);
  // The name comes from the observation output: its span of 02H stays, and the interval and type
  // "30S_MO" give way to the kind, "GN".
  EXPECT_EQ(join.plans[0].output, m_dir.File("SITE00CCC_R_20241270000_02H_GN.rnx"));
  EXPECT_EQ(join.plans[1].kind, NAV_GALILEO);
  EXPECT_EQ(join.plans[1].output, m_dir.File("SITE00CCC_R_20241270000_02H_EN.rnx"));
  // The first hour's file supplies the header and G01. From the second, found under its lower-case
  // name, G02 is added and the repeated G01 left out.
  EXPECT_EQ(join.outputs[0], AllLinesCrLf(gps1 + Eph3("G02", 1, " 2.0e-04")));
  // The second hour holds the earliest Galileo file there is, so that file supplies the header and
  // is copied whole.
  EXPECT_EQ(join.outputs[1], AllLinesCrLf(gal2));
  ASSERT_EQ(join.notices.size(), 1u);  // the first hour's Galileo file
  EXPECT_NE(join.notices[0].find("SITE00CCC_R_20241270000_01H_EN.rnx not found"), std::string::npos) << join.notices[0];
}

TEST_F(NavFileTest, WithoutAnyCompanionThereIsNoNavigationOutput) {
  const PlannedJoin join = JoinPlanned({m_dir.File("a.05o"), m_dir.File("b.05o")}, m_dir.File("j.NUO"));
  // With no plan there is nothing to open, so no empty navigation file appears. JoinNavFiles
  // called directly with no file found does write an empty one, as tested above.
  EXPECT_TRUE(join.plans.empty());
  EXPECT_TRUE(join.notices.empty());
}

// The real navigation files cut into pieces at record starts, each piece
// with the original header and repeating the last records of the piece
// before, join back into the original with each record once.
TEST_F(NavFileTest, RealNavigationFilesCutIntoOverlappingPiecesJoinBackWhole) {
  const std::string data = testing_support::SharedDataDir();
  if (data.empty()) GTEST_SKIP() << "../shared/data is not there: real navigation files not tested";
  for (const char* name : {"nav/AMEL00NLD_R_20210010000_01D_MN.rnx", "nav/BRD400DLR_S_20230710000_01D_MN.rnx.gz",
                           "nav/KMS300DNK_R_20221591000_01H_MN.rnx.gz", "nav/NYA100NOR_S_20241270000_01D_EN.rnx.gz",
                           "nav/cbw10010.21n.gz"}) {
    const std::string source = data + "/" + name;
    // The text the file holds, gzip-compressed or not.
    std::string text;
    auto decoded = codec::OpenSource(source, nullptr, false);
    ASSERT_TRUE(codec::ReadAll(*decoded, text)) << source << ": " << decoded->Error();
    ASSERT_FALSE(text.empty()) << source;
    // The text is brought to CR LF before it is cut, so the pieces and the expected result can be
    // compared with the output directly.
    const std::string crlf = AllLinesCrLf(text);
    const size_t dataAt = crlf.find("\r\n", crlf.find("END OF HEADER")) + 2;
    const std::string header = crlf.substr(0, dataAt);
    // Records by a rule of this test: RINEX 4 records start at ">", the
    // others at a line that does not start with three blanks.
    const bool rinex4 = crlf.compare(0, 9, "     4.00") == 0;
    auto starts = [&](size_t at) {
      return rinex4 ? crlf[at] == '>' : crlf.compare(at, 3, "   ") != 0;
    };
    std::vector<std::string> records;
    for (size_t at = dataAt; at < crlf.size();) {
      size_t end = at;
      // Takes one line and then goes on to the next start of a record. The loop relies on the text
      // ending in CR LF, which AllLinesCrLf ensures; otherwise find would give npos and the
      // position would wrap round.
      do end = crlf.find("\r\n", end) + 2;
      while (end < crlf.size() && !starts(end));
      records.push_back(crlf.substr(at, end - at));
      at = end;
    }
    ASSERT_GE(records.size(), 4u) << source;
    const size_t pieces = 4, step = records.size() / pieces;
    // The overlap is at most one step, so the second piece cannot start before record 0. With 10
    // records step and overlap are both 2, and the pieces are 0-1, 0-3, 2-5 and 4-9.
    const size_t overlap = std::min<size_t>(3, step);
    auto from = [&](size_t p) { return p == 0 ? 0 : p * step - overlap; };
    auto to = [&](size_t p) { return p + 1 == pieces ? records.size() : (p + 1) * step; };
    for (size_t p = 0; p < pieces; ++p) {
      std::string piece = header;
      for (size_t r = from(p); r < to(p); ++r) piece += records[r];
      // All pieces are named as RINEX 2 files, though most of them hold RINEX 3 or 4. The join
      // therefore has to go by the content.
      WriteFile(m_dir.File("piece" + std::to_string(p) + ".21n"), piece);
    }
    // The pieces in an order: each record at its first place, once.
    for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2, 3}, std::vector<size_t>{0, 3, 2, 1}}) {
      std::string expected = header;
      std::set<std::string> written;
      std::vector<std::string> obs;
      for (size_t p : order) {
        obs.push_back("piece" + std::to_string(p) + ".21o");
        for (size_t r = from(p); r < to(p); ++r)
          if (written.insert(records[r]).second) expected += records[r];
      }
      EXPECT_EQ(Join(obs), expected) << source;
    }
    EXPECT_TRUE(m_notices.empty()) << source;
  }
}

TEST_F(NavFileTest, GeneratedHourlyRinex3SetJoinsItsMixedNavigationFilesOnce) {
  RinexSetOptions set;
  set.version = 3.04;
  set.files = 3;
  set.epochsPerFile = 40;  // 20 minutes at 30 s: GPS records repeat, Galileo ones follow each other
  set.interval = 30.0;
  std::vector<std::string> inputs;
  std::string error;
  ASSERT_TRUE(WriteRinexSet(m_dir.Path(), set, &inputs, &error)) << error;
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_TRUE(testing_support::SameName(inputs[1], m_dir.File("SITE00ZZZ_R_20241270020_20M_30S_MO.rnx")));
  // The default name is reduced to its last part and put back into the temporary folder. Three
  // files of 20 minutes make one hour, so the name is expected to say 01H.
  const std::string output = m_dir.File(FileNameOf(DefaultOutputName(inputs, true)));
  EXPECT_TRUE(testing_support::SameName(output, m_dir.File("SITE00ZZZ_R_20241270000_01H_30S_MO.rnx")));
  const PlannedJoin join = JoinPlanned(inputs, output);
  // The files of this set are mixed navigation files, one kind, so there is a single plan and a
  // single output.
  ASSERT_EQ(join.plans.size(), 1u);
  EXPECT_EQ(join.plans[0].output, m_dir.File("SITE00ZZZ_R_20241270000_01H_MN.rnx"));
  EXPECT_TRUE(join.notices.empty());
  // Every record once: the files' record first lines, without repeats.
  std::vector<std::string> expected;
  for (const std::string& input : inputs) {
    for (const NavCompanion& nav : NavCompanionFinder().Find(input))
      for (const std::string& line : DataLines(ReadFile(nav.path)))
        if (line[0] != ' ' && std::find(expected.begin(), expected.end(), line) == expected.end()) expected.push_back(line);
  }
  // Lines that begin with a blank continue a record, so what remains is one line per record. Their
  // bodies are not compared here.
  std::vector<std::string> firsts;
  for (const std::string& line : DataLines(join.outputs[0]))
    if (line[0] != ' ') firsts.push_back(line);
  EXPECT_EQ(firsts, expected);
  EXPECT_GT(expected.size(), 40u);  // more than one file's worth: the Galileo records of each file
}

}  // namespace
