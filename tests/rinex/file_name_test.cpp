/*
 * Checks how a path is split and rebuilt, and how the name of a navigation file is derived from
 * that of an observation file. The first three tests work on strings alone and need no files. The
 * last one writes files to a temporary directory, because the search depends on which names exist
 * there.
 */
#include "rinex/file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rinex/nav_file.h"
#include "support/test_files.h"

namespace {

// The four parts joined in order give back path, so separators and the dot stay in their parts:
// "a\\b/", "c.d" and ".e".
struct SplitCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* name;
  const char* extension;
};

TEST(FileNameTest, SplitsDriveDirectoryNameAndExtension) {
  const std::vector<SplitCase> cases = {
      {"C:\\DATA\\SITE.99O", "C:", "\\DATA\\", "SITE", ".99O"},
      {"/data/site0920.05o", "", "/data/", "site0920", ".05o"},
      {"data.old/site", "", "data.old/", "site", ""},
      {"c:site.obs", "c:", "", "site", ".obs"},
      {"a\\b/c.d.e", "", "a\\b/", "c.d", ".e"},
      {"joined.", "", "", "joined", "."},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    CFileName name(c.path);
    EXPECT_EQ(name.GetDrive(), c.drive) << c.path;
    EXPECT_EQ(name.GetDirectory(), c.directory) << c.path;
    EXPECT_EQ(name.GetName(), c.name) << c.path;
    EXPECT_EQ(name.GetExtension(), c.extension) << c.path;
  }
}

// The calls share one object, so each replaces the extension left by the one before.
TEST(FileNameTest, SetExtensionRebuildsThePath) {
  CFileName name("C:\\DATA\\SITE.99O");
  EXPECT_EQ(name.SetExtension(".NEW"), "C:\\DATA\\SITE.NEW");
  EXPECT_EQ(name.GetFilePath(), "C:\\DATA\\SITE.NEW");
  EXPECT_EQ(name.SetExtension("nav"), "C:\\DATA\\SITE.nav");  // the dot is added
  EXPECT_EQ(name.SetExtension(""), "C:\\DATA\\SITE");
  EXPECT_EQ(name.GetExtension(), "");
}

TEST(FileNameTest, NavigationNameKeepsTheCaseOfWhatItReplaces) {
  // An obs extension changes letter by letter (.Obs gives .Nav), while .99O changes only its last
  // character. A digit has no case to keep: .001 gives .00N.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"C:\\DATA\\SITE.99O", "C:\\DATA\\SITE.99N"},
      {"site.99o", "site.99n"},
      {"/d/site.obs", "/d/site.nav"},
      {"/d/SITE.OBS", "/d/SITE.NAV"},
      {"/d/site.Obs", "/d/site.Nav"},
      {"C:\\DATA\\SITE.NUO", "C:\\DATA\\SITE.NUN"},
      {"data.old/site.05o", "data.old/site.05n"},
      {"data.old\\site", "data.old\\site.nav"},  // no extension
      {"joined", "joined.nav"},
      {"joined.", "joined.nav"},
      {"x.05n", "x.05n.nav"},  // would be the path itself
      {"X.05N", "X.05N.NAV"},
      {"x.001", "x.00N"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NavFileName(c.first), c.second) << c.first;
    EXPECT_NE(NavFileName(c.first), c.first) << c.first;
  }
}

TEST(FileNameTest, NavigationFileIsFoundWhateverItsLetterCase) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("SITE.05N"), "nav\n");
  testing_support::WriteFile(dir.File("b.05n"), "nav\n");
  // Where file names ignore case, this overwrites b.05n; the lookup of b.05o below holds either
  // way.
  testing_support::WriteFile(dir.File("B.05N"), "nav\n");
  NavFileFinder finder;
  EXPECT_TRUE(testing_support::SameName(finder.Find(dir.File("site.05o")), dir.File("SITE.05N")));
  EXPECT_EQ(finder.Find(dir.File("b.05o")), dir.File("b.05n"));  // the exact name first
  EXPECT_TRUE(testing_support::SameName(finder.Find(dir.Path() + "\\Site.05o"), dir.Path() + "\\SITE.05N"));
  // A returned path is therefore no proof that the file exists.
  EXPECT_EQ(finder.Find(dir.File("other.05o")), dir.File("other.05n"));  // none: the derived name
}

}  // namespace
