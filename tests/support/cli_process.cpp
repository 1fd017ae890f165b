#include "support/cli_process.h"

#include <algorithm>
#include <cstdlib>

#include "io/file_env.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testing_support {

std::string ShellPath(std::string program) {
#ifdef _WIN32
  std::replace(program.begin(), program.end(), '/', '\\');
#endif
  return program;
}

CliResult RunProgram(const std::string& program, const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "\"" + ShellPath(program) + "\"";
  for (const auto& a : args) command += " \"" + a + "\"";
  const std::string out = dir.File("cli.out"), err = dir.File("cli.err");
  command += " >\"" + out + "\" 2>\"" + err + "\"";
  CliResult r;
#ifdef _WIN32
  // cmd.exe takes a line that starts with a quote in one more pair of
  // quotes; the wide call keeps names outside the ANSI code page.
  command = "\"" + command + " <NUL\"";
  r.status = _wsystem(FsPath(command).wstring().c_str());
#else
  command += " </dev/null";
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  // Text as the program meant it: on Windows its "\n" reach the files as CR LF.
  r.out = ReadTextFile(out);
  r.err = ReadTextFile(err);
  return r;
}

}  // namespace testing_support
