// Helpers for tests that work on real files.
#ifndef SPLICER_TESTS_SUPPORT_TEST_FILES_H
#define SPLICER_TESTS_SUPPORT_TEST_FILES_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away. Paths are UTF-8, as everywhere in the
// program.
class TempDir {
 public:
  TempDir();
  // The folder named after the running test and tag, the same in a death
  // test's child process as in the test itself (on Windows the child runs
  // the test again from its start, and a fresh folder would differ). The
  // child ends with exit, so only the parent removes it.
  static TempDir ForDeathTest(const std::string& tag);
  TempDir(TempDir&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Path of name inside the folder.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
};

// Whole file contents; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The same read as text: on Windows a CR LF comes back as LF, as a program
// that wrote "\n" to a text stream meant it.
std::string ReadTextFile(const std::string& path);
// Writes contents (binary); fails the test on error.
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);

// The lines of text, each without its line end (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);

// A RINEX header line: fields padded (or cut) to 60 columns, then label
// padded to 20.
std::string HeaderLine(const std::string& fields, const std::string& label);

// True when the file system ignores letter case in names (Windows), so that a
// file is found under any case and a search for its "real" name returns the
// name as asked.
constexpr bool kNamesIgnoreCase =
#ifdef _WIN32
    true;
#else
    false;
#endif

// found equals expected; where names ignore case, found and expected need
// only be one path (IsSamePath: letter case and separators aside).
::testing::AssertionResult SameName(const std::string& found, const std::string& expected);

// The shared real-data folder, or "" when it is not beside the project.
std::string SharedDataDir();

// Remembers the contents of files and checks later that they did not change.
class InputGuard {
 public:
  explicit InputGuard(const std::vector<std::string>& paths);
  // Adds a GoogleTest failure for every file whose bytes changed.
  void ExpectUnchanged() const;

 private:
  std::vector<std::pair<std::string, std::string>> m_files;
};

}  // namespace testing_support

#endif  // SPLICER_TESTS_SUPPORT_TEST_FILES_H
