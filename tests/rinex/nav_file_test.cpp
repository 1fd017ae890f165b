#include "rinex/nav_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "job/join_progress.h"
#include "rinex/text_reader.h"
#include "rinex/text_writer.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

std::string AllLinesCrLf(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    out += text.substr(at, stop - at) + "\r\n";
    at = end + 1;
  }
  return out;
}

class NavFileTest : public ::testing::Test {
 protected:
  NavFileTest() {
    RinexGenOptions o;
    o.epochs = 240;  // two hours at 30 s: two record times
    for (int i = 0; i < 3; ++i) {
      m_navs.push_back(MakeRinexNav(o));
      o = FollowingFile(o, 30.0);
    }
  }

  // Joins the navigation files of obs (paths in m_dir) into out.nav.
  std::string Join(const std::vector<std::string>& obsNames, bool expectOk = true) {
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
    m_notices.clear();
    std::string error;
    EXPECT_EQ(JoinNavFiles(sources, writer, reader, progress, m_notices, error), expectOk) << error;
    EXPECT_TRUE(writer.Close());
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
  EXPECT_NE(m_notices[0].find("b.05n"), std::string::npos) << m_notices[0];
}

TEST_F(NavFileTest, MissingOrEmptyFirstFileLetsTheNextSupplyTheHeader) {
  WriteFile(m_dir.File("b.05n"), m_navs[1]);
  WriteFile(m_dir.File("c.05n"), m_navs[2]);
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[1]) + CrLf(DataLines(m_navs[2])));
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
  const std::string joined = Join({"site1.05o", "SITE2.05O", "site3.OBS"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[1])) + CrLf(DataLines(m_navs[2])));
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(NavFileTest, LaterFileWithoutEndOfHeaderGivesNothing) {
  WriteFile(m_dir.File("a.05n"), m_navs[0]);
  WriteFile(m_dir.File("b.05n"), "     2.11           N: GPS NAV DATA\n 3 05  4  2  0  0  0.0\n");
  const std::string joined = Join({"a.05o", "b.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_NE(m_notices[0].find("END OF HEADER"), std::string::npos);
}

TEST_F(NavFileTest, NoNavigationFileAtAllGivesAnEmptyFileAndANotice) {
  EXPECT_EQ(Join({"a.05o", "b.05o"}), "");
  EXPECT_EQ(m_notices, std::vector<std::string>{"No navigation file was found: the joined navigation file is empty"});
}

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
  const std::string joined = Join({"a.05o", "b.05o", "c.05o"});
  EXPECT_EQ(joined, AllLinesCrLf(m_navs[0]) + CrLf(DataLines(m_navs[2])));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_NE(m_notices[0].find("b.05n is a folder"), std::string::npos) << m_notices[0];
}

}  // namespace
