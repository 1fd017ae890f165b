/*
 * Searches the PATH folders for convbin, runs it through the shell with its console sent to a log
 * file, and takes the epoch count from that text.
 */
#include "support/convbin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace testing_support {

bool HaveConvbin() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    if (FileExists(dirs.substr(at, end - at) + "/convbin")) return true;
    at = end + 1;
  }
  return false;
}

std::string Convbin(const std::string& args, const TempDir& dir) {
  const std::string log = dir.File("convbin.log");
  // "2>&1" follows the redirection to the log, so standard error lands in the same file.
  const std::string command = "convbin " + args + " > \"" + log + "\" 2>&1";
  const int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << command << "\n" << ReadFile(log);
  return ReadFile(log);
}

int EpochsRead(const std::string& console) {
  static const std::regex summary("O=([0-9]+)");
  int count = -1;
  // Each match replaces the one before: "O=5 O=12" gives 12.
  for (std::sregex_iterator it(console.begin(), console.end(), summary), end; it != end; ++it)
    count = std::stoi((*it)[1]);
  return count;
}

}  // namespace testing_support
