/*
 * Checks the path helpers first on plain strings, then on small trees of real files that the tests
 * build in a TempDir of their own. Two ideas of sameness run through the later tests: what the
 * disk says, which sees through links, and the normalised text, which ignores case and also works
 * for names that do not exist. The batch routes are held to the single ones: KeysOfFiles must
 * agree with KeyOfFile, and InputSet with IsSameInput. Backslashes appear throughout because they
 * must separate folders even on systems that treat them as ordinary characters.
 */
#include "io/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef __unix__
#include <sys/stat.h>
#endif

#include "io/file_env.h"
#include "support/test_files.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::SameName;
using testing_support::TempDir;
using testing_support::WriteFile;

// The last separator of either kind decides, so both mixed paths give 4. In "C:\\data\\x.b" the
// second backslash is at 7, hence 8. A trailing separator gives the string's length, meaning an
// empty name, and no separator gives 0.
TEST(GPSPathNames, FileNameOffsetAfterEitherSeparator) {
  struct Case { const char* path; size_t offset; };
  const Case cases[] = {
      {"C:\\data\\x.b", 8}, {"a/b", 2}, {"name", 0}, {"dir\\", 4}, {"", 0}, {"a\\b/c", 4}, {"a/b\\c", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameOffset(c.path), c.offset) << c.path;
}

TEST(GPSPathNames, EqualsIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoringCase("SITE0910.05O", "site0910.05o"));
  EXPECT_TRUE(EqualsIgnoringCase("", ""));
  // A prefix must not count as equal, so a comparison that stops at the end of the shorter string
  // fails here.
  EXPECT_FALSE(EqualsIgnoringCase("abc", "abcd"));
  EXPECT_FALSE(EqualsIgnoringCase("abc", "abd"));
}

#ifndef _WIN32
TEST(GPSPathNames, NativePathTurnsBackslashesIntoSlashes) {
  // Only the separators change: the drive prefix stays as plain text and is not mapped to
  // anything.
  EXPECT_EQ(NativePath("C:\\data\\x.b"), "C:/data/x.b");
  EXPECT_EQ(NativePath("/tmp/x.b"), "/tmp/x.b");
  EXPECT_EQ(NativePath(""), "");
}
#endif

TEST(GPSPathFind, ExactNameLooseCaseOrUnchanged) {
  TempDir dir;
  WriteFile(dir.File("Site.B"), "b");
  WriteFile(dir.File("exact.e"), "e");
  const std::string folder = dir.Path() + "/";
  EXPECT_EQ(FindFileIgnoringCase(folder + "exact.e"), folder + "exact.e");
  EXPECT_TRUE(SameName(FindFileIgnoringCase(folder + "site.b"), folder + "Site.B"));
  EXPECT_TRUE(SameName(FindFileIgnoringCase(folder + "SITE.B"), folder + "Site.B"));
  // Without a match the argument comes back unchanged, not empty. The same holds for a path that
  // ends in a separator, which has no file name to look for.
  EXPECT_EQ(FindFileIgnoringCase(folder + "none.b"), folder + "none.b");
  EXPECT_EQ(FindFileIgnoringCase(folder), folder);
}

TEST(GPSPathFind, SeveralMatchesGiveTheFirstInNameOrder) {
  TempDir dir;
  WriteFile(dir.File("a.TXT"), "2");
  // Capital A sorts before small a, so "A.txt" must win although it is written second; neither
  // stored name equals "a.txt" exactly. This keeps the result independent of the order in which
  // the folder lists its entries.
  WriteFile(dir.File("A.txt"), "1");
  const std::string folder = dir.Path() + "/";
  EXPECT_TRUE(SameName(FindFileIgnoringCase(folder + "a.txt"), folder + "A.txt"));
}

TEST(GPSPathFind, BackslashFolderIsKeptAsWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  WriteFile(dir.File("sub/Nav.05N"), "n");
  // Only the file name is corrected to its stored case. The folder part must come back with its
  // backslashes, even where the lookup itself needs slashes.
  const std::string windowsStyle = dir.Path() + "\\sub\\";
  EXPECT_TRUE(SameName(FindFileIgnoringCase(windowsStyle + "nav.05n"), windowsStyle + "Nav.05N"));
}

TEST(GPSPathSame, SameFileByDiskOrByNormalisedName) {
  TempDir dir;
  WriteFile(dir.File("a.b"), "a");
  WriteFile(dir.File("b.b"), "b");
  EXPECT_TRUE(IsSameFile(dir.File("a.b"), dir.Path() + "/./a.b"));
  EXPECT_TRUE(IsSameFile(dir.File("a.b"), dir.Path() + "\\a.b"));
  EXPECT_FALSE(IsSameFile(dir.File("a.b"), dir.File("b.b")));
  // Names of files that do not exist compare normalised and ignoring case.
  EXPECT_TRUE(IsSameFile(dir.File("new.b"), dir.Path() + "/x/../NEW.B"));
  EXPECT_FALSE(IsSameFile(dir.File("new.b"), dir.File("new2.b")));
}

// Keys made for many paths at once (each folder resolved once) are the keys
// made one path at a time, whatever the path: existing or not, through "..",
// "\\", a file or a folder that is a link.
TEST(GPSPathSame, KeysOfManyPathsAreTheKeysOfEach) {
  TempDir dir;
  WriteFile(dir.File("a.b"), "a");
  std::filesystem::create_directories(FsPath(dir.File("sub")));
  WriteFile(dir.File("sub/c.b"), "c");
  std::vector<std::string> paths = {dir.File("a.b"),
                                    dir.Path() + "/./a.b",
                                    dir.Path() + "\\a.b",
                                    dir.File("new.b"),
                                    dir.Path() + "/x/../NEW.B",
                                    dir.Path() + "/sub/../sub/c.b",
                                    dir.File("sub/missing/d.b"),
                                    dir.File("sub/."),
                                    dir.Path() + "/sub/",
                                    "relative.b"};
#ifndef _WIN32
  std::error_code ec;
  std::filesystem::create_symlink(FsPath(dir.File("a.b")), FsPath(dir.File("link.b")), ec);
  ASSERT_FALSE(ec) << ec.message();
  std::filesystem::create_directory_symlink(FsPath(dir.File("sub")), FsPath(dir.File("sublink")), ec);
  ASSERT_FALSE(ec) << ec.message();
  // One level deeper than sub on purpose. The parent of sub is also the folder that holds sublink,
  // so ".." gives the same place on the disk and as text; for innerlink the two differ.
  std::filesystem::create_directories(FsPath(dir.File("sub/inner")));
  std::filesystem::create_directory_symlink(FsPath(dir.File("sub/inner")), FsPath(dir.File("innerlink")), ec);
  ASSERT_FALSE(ec) << ec.message();
  // "innerlink/../c.b" is sub/c.b on the disk, c.b as text.
  for (const char* more : {"link.b", "sublink/c.b", "sublink/../a.b", "sublink/new.b", "innerlink/../c.b"})
    paths.push_back(dir.File(more));
#endif
  const std::vector<FileKey> keys = KeysOfFiles(paths);
  // Must stop the test on failure, because the loop below indexes keys by positions in paths.
  ASSERT_EQ(keys.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const FileKey one = KeyOfFile(paths[i]);
    EXPECT_EQ(keys[i].identity, one.identity) << paths[i];
    EXPECT_EQ(keys[i].normal, one.normal) << paths[i];
  }
}

TEST(GPSPathSame, OneInputHoweverItIsReached) {
  TempDir dir;
  WriteFile(dir.File("a.05o"), "a");
  WriteFile(dir.File("b.05o"), "b");
  std::error_code ec;
  // A hard link has an unrelated name, so only the identity of the file on disk can show that it
  // is the same input.
  std::filesystem::create_hard_link(FsPath(dir.File("a.05o")), FsPath(dir.File("hard.05o")), ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(IsSameInput(dir.File("a.05o"), dir.File("hard.05o")));
  EXPECT_TRUE(IsSameInput(dir.File("a.05o"), dir.Path() + "/x/../A.05O"));  // written two ways
  EXPECT_FALSE(IsSameInput(dir.File("a.05o"), dir.File("b.05o")));
  EXPECT_FALSE(IsSameInput(dir.File("a.05o"), dir.File("missing.05o")));
#ifndef _WIN32
  std::filesystem::create_symlink(FsPath(dir.File("a.05o")), FsPath(dir.File("link.05o")), ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_TRUE(IsSameInput(dir.File("link.05o"), dir.File("a.05o")));
#endif
  // A list built one input at a time says the same.
  InputSet set;
  // Add returns true only for an input not yet in the set, so the order matters: a.05o goes in
  // first and its other names are then refused.
  EXPECT_TRUE(set.Add(dir.File("a.05o")));
  EXPECT_FALSE(set.Add(dir.File("hard.05o")));
  EXPECT_FALSE(set.Add(dir.Path() + "/x/../A.05O"));
  EXPECT_TRUE(set.Add(dir.File("b.05o")));
  EXPECT_TRUE(set.Add(dir.File("missing.05o")));
  EXPECT_FALSE(set.Add(dir.Path() + "/./MISSING.05o"));  // not on the disk: its path alone
#ifndef _WIN32
  EXPECT_FALSE(set.Add(dir.File("link.05o")));
#endif
}

TEST(GPSPathSame, OnePathWrittenTwoWaysIsFoundFromTheTextAlone) {
  // Nothing of these exists: the decision needs no disk.
  const std::string here = Utf8Path(std::filesystem::current_path());
  // Example: "./a/x/../B.05O" loses the dot, x cancels with "..", and ignoring case leaves
  // "a/b.05o". By the same steps "a/../b.05o" becomes "b.05o", which differs. Accents still count,
  // so Zürich is not Zurich.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"a/b.05o", "a\\b.05o", true},
      {"a/b.05o", "./a/x/../B.05O", true},
      {"a//b.05o", "a/./b.05o", true},
      {"a/b.05o", here + "/a/b.05o", true},
      {"a/b.05o", here + "\\a\\B.05o", true},
      {"a/b.05o", "a/b.05o0", false},
      {"a/b.05o", "b/b.05o", false},
      {"a/b.05o", "a/../b.05o", false},
      {"Αθήνα/東京/x.05o", "Αθήνα\\東京\\X.05O", true},
      {"Zürich/x.05o", "Zurich/x.05o", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSamePath(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(GPSPathKind, OnlyRegularFilesAndMissingPathsCanBeDataFiles) {
  TempDir dir;
  WriteFile(dir.File("file"), "x");
  std::filesystem::create_directory(dir.File("folder"));
  // kind is the exact text expected from NotARegularFile; an empty string means that the path is
  // acceptable.
  struct Case {
    std::string path;
    const char* kind;
  };
  std::vector<Case> cases = {
      {dir.File("file"), ""},
      {dir.File("missing"), ""},
      {dir.Path() + "\\file", ""},
      {dir.File("folder"), "is a folder"},
  };
#ifdef __unix__
  // Links are judged by what they point to, so a link to a folder is reported as a folder.
  std::filesystem::create_symlink(dir.File("file"), dir.File("link-to-file"));
  std::filesystem::create_symlink(dir.File("folder"), dir.File("link-to-folder"));
  cases.push_back({dir.File("link-to-file"), ""});
  cases.push_back({dir.File("link-to-folder"), "is a folder"});
  // Opening a fifo for reading normally waits for a writer, so a check that opened the path to
  // find its kind would hang here.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  cases.push_back({dir.File("fifo"), "is not a regular file"});
  cases.push_back({"/dev/null", "is not a regular file"});
#endif
  for (const Case& c : cases) EXPECT_EQ(NotARegularFile(c.path), c.kind) << c.path;
}

}  // namespace
