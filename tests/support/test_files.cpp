/*
 * Makes and removes temporary folders, reads and writes whole files, and checks that input files
 * kept their bytes. A TempDir owns the folder named by m_path; an empty m_path, as a move leaves
 * it, means there is nothing to remove. Paths are held as UTF-8 strings and turned into filesystem
 * paths only for the calls that need them.
 */
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>

#include "io/file_env.h"
#include "io/path.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  // The counter keeps folders of one process apart even when two are made within one clock tick.
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path dir = fs::temp_directory_path() /
                 ("splicer-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  m_path = Utf8Path(dir);
}

// Must be called from a running test, since current_test_info() is null outside one.
TempDir TempDir::ForDeathTest(const std::string& tag) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("splicer-death-") + test->test_suite_name() + "." + test->name() + "-" + tag;
  TempDir dir;
  std::error_code ec;
  // The constructor has already made a fresh folder. It goes now, because the destructor will
  // remove only the folder m_path names by then.
  fs::remove_all(FsPath(dir.m_path), ec);
  const fs::path stable = fs::temp_directory_path() / name;
  fs::create_directories(stable);
  dir.m_path = Utf8Path(stable);
  return dir;
}

TempDir::~TempDir() {
  // With an error_code a failed removal is ignored instead of thrown out of the destructor.
  std::error_code ec;
  if (!m_path.empty()) fs::remove_all(FsPath(m_path), ec);
}

std::string TempDir::File(const std::string& name) const { return Utf8Path(FsPath(m_path) / FsPath(name)); }

namespace {

std::string ReadWhole(const std::string& path, const char* mode) {
  std::string contents;
  std::FILE* in = OpenFile(path, mode);
  if (in == nullptr) return contents;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) contents.append(block, got);
  std::fclose(in);
  return contents;
}

}  // namespace

std::string ReadFile(const std::string& path) { return ReadWhole(path, "rb"); }

std::string ReadTextFile(const std::string& path) { return ReadWhole(path, "r"); }

void WriteFile(const std::string& path, const std::string& contents) {
  std::FILE* out = OpenFile(path, "wb");
  ASSERT_NE(out, nullptr) << "cannot create " << path;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
  // fclose writes out what fwrite left in the buffer, so a full disk may show only here.
  const bool closed = std::fclose(out) == 0;
  ASSERT_TRUE(written && closed) << "cannot write " << path;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(FsPath(path), ec);
}

::testing::AssertionResult SameName(const std::string& found, const std::string& expected) {
  if (kNamesIgnoreCase ? IsSamePath(found, expected) : found == expected)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "found \"" << found << "\", expected \"" << expected << "\"";
}

std::string SharedDataDir() {
  std::error_code ec;
  if (fs::is_directory(SPLICER_SHARED_DATA_DIR, ec)) return SPLICER_SHARED_DATA_DIR;
  return "";
}

InputGuard::InputGuard(const std::vector<std::string>& paths) {
  for (const auto& p : paths) m_files.emplace_back(p, ReadFile(p));
}

void InputGuard::ExpectUnchanged() const {
  for (const auto& f : m_files) EXPECT_EQ(ReadFile(f.first), f.second) << f.first << " was changed";
}

// A last line without a line end is kept, and a final line end adds no empty line: "a\r\nb\n"
// gives "a" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string HeaderLine(const std::string& fields, const std::string& label) {
  std::string line = fields;
  // resize both pads and cuts, so the result is 80 columns, without a line end.
  line.resize(60, ' ');
  std::string l = label;
  l.resize(20, ' ');
  return line + l;
}

}  // namespace testing_support
