// Helpers for tests that work on real files.
#ifndef SPLICER_TESTS_SUPPORT_TEST_FILES_H
#define SPLICER_TESTS_SUPPORT_TEST_FILES_H

#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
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
// Writes contents (binary); fails the test on error.
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);

// The lines of text, each without its line end (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);

// A RINEX header line: fields padded (or cut) to 60 columns, then label
// padded to 20.
std::string HeaderLine(const std::string& fields, const std::string& label);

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
