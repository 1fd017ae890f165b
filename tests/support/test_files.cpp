#include "support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path dir = fs::temp_directory_path() /
                 ("splicer-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  m_path = dir.string();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

std::string TempDir::File(const std::string& name) const { return (fs::path(m_path) / name).string(); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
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
  line.resize(60, ' ');
  std::string l = label;
  l.resize(20, ' ');
  return line + l;
}

}  // namespace testing_support
