// Runs a program of this project as a separate process, its standard output
// and error caught in files of a temporary folder.
#ifndef SPLICER_TESTS_SUPPORT_CLI_PROCESS_H
#define SPLICER_TESTS_SUPPORT_CLI_PROCESS_H

#include <string>
#include <vector>

#include "support/test_files.h"

namespace testing_support {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// program's path as the system's shell takes it ("\\" on Windows).
std::string ShellPath(std::string program);

// Runs program with args (each one argument, quoted), standard input empty;
// its output goes to cli.out and cli.err in dir.
CliResult RunProgram(const std::string& program, const TempDir& dir, const std::vector<std::string>& args);

}  // namespace testing_support

#endif  // SPLICER_TESTS_SUPPORT_CLI_PROCESS_H
