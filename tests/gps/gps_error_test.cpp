/*
 * Checks how GPSError stores its tag, records messages and prints them. Report puts its message in
 * the global g_strLastError, which every later report overwrites, so each check reads it right
 * after the call it concerns. Print writes to standard output instead, and ReportFromTable picks
 * its message from an array by index. Cases that redirect standard output run inside EXPECT_EXIT,
 * where the exit code carries the verdict back, because the parent process cannot see the child's
 * globals.
 */
#include "gps/gps_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_files.h"

namespace {

using testing_support::ReadTextFile;
using testing_support::TempDir;

// Sends standard output to a file for the duration of fn; returns what was
// written. Works in a death-test child too, where the file outlives the exit.
template <typename Fn>
std::string CaptureStdout(const std::string& path, Fn fn) {
  std::fflush(stdout);
  // The marker text is neither empty nor equal to an expected printout, so a failed redirection
  // makes both callers exit with 3 instead of passing unnoticed.
  if (std::freopen(path.c_str(), "w", stdout) == nullptr) return "<cannot redirect>";
  fn();
  // The stream is still open here; without the flush the text could stay in its buffer and the
  // file would read as empty. Standard output remains on the file afterwards, and the callers exit
  // the child right away.
  std::fflush(stdout);
  return ReadTextFile(path);
}

// The limit is 79 characters. A tag of 80 is not cut to fit but replaced whole by a fixed text.
TEST(GPSErrorTag, SeventyNineCharactersAreKeptEightyAreReplaced) {
  const std::string tag79(79, 'T');
  const std::string tag80(80, 'T');
  EXPECT_EQ(std::string(GPSError(tag79.c_str()).GetTag()), tag79);
  EXPECT_STREQ(GPSError(tag80.c_str()).GetTag(), "Error in Error");
  EXPECT_STREQ(GPSError("CLASS GPSFile:").GetTag(), "CLASS GPSFile:");
}

TEST(GPSErrorReport, TwoReportsLeaveOnlyTheSecondMessage) {
  GPSError("CLASS Test:").Report(SEVERITY_DEBUG, "first");
  EXPECT_STREQ(g_strLastError.GetText(), "first");
  GPSError("CLASS Other:").Report(SEVERITY_WARNING, "second");
  EXPECT_STREQ(g_strLastError.GetText(), "second");
}

// The cases that touch standard output run in a child process, so that the
// redirection cannot disturb this one.
TEST(GPSErrorDeathTest, NonFatalReportsPrintNothingAndReturn) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  EXPECT_EXIT(
      {
        const std::string printed = CaptureStdout(path, [] {
          GPSError("CLASS Test:").Report(SEVERITY_DEBUG, "first");
          GPSError("CLASS Test:").Report(SEVERITY_WARNING, "second");
        });
        std::exit(printed.empty() && std::string(g_strLastError.GetText()) == "second" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first report makes g_strLastError non-null, so the null seen afterwards must come from the
// empty message. The 500 characters show that the limit on tags does not apply to messages.
TEST(GPSErrorReport, EmptyMessageLeavesLastErrorNullAndLongMessageIsWhole) {
  GPSError error("CLASS Test:");
  error.Report(SEVERITY_DEBUG, "something");
  error.Report(SEVERITY_DEBUG, "");
  EXPECT_TRUE(g_strLastError.IsNull());

  const std::string longMessage(500, 'm');
  error.Report(SEVERITY_DEBUG, longMessage.c_str());
  EXPECT_EQ(std::string(g_strLastError.GetText()), longMessage);
}

TEST(GPSErrorDeathTest, PrintWritesEmptyLinePrefixedTagAndMessage) {
  struct Case { int severity; const char* expected; };
  const Case cases[] = {
      {SEVERITY_WARNING, "\nWARNING - CLASS Test:\nmessage text\n"},
      {SEVERITY_DEBUG, "\nDEBUG - CLASS Test:\nmessage text\n"},
      {SEVERITY_FATAL, "\nFATAL - CLASS Test:\nmessage text\n"},
  };
  for (const Case& c : cases) {
    // Each severity gets a folder name of its own, so no case reads the printout of another.
    const TempDir dir = TempDir::ForDeathTest(std::to_string(c.severity));
    const std::string path = dir.File("out.txt");
    EXPECT_EXIT(
        {
          const std::string printed =
              CaptureStdout(path, [&] { GPSError("CLASS Test:").Print(c.severity, "message text"); });
          std::exit(printed == c.expected ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << "severity " << c.severity;
  }
}

// Exit code 4 can only be reached if Report returns and the message was recorded; 5 means a wrong
// message and 3 a failed redirection. The parent then reads the file the child left, so both must
// use the same path.
TEST(GPSErrorDeathTest, FatalReportIsRecordedAndReturnsWithoutPrinting) {
  const TempDir dir = TempDir::ForDeathTest("fatal");
  const std::string path = dir.File("fatal.txt");
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::exit(3);
        GPSError("CLASS GPSObsType").Report(SEVERITY_FATAL, "Invalid Capability");
        std::fflush(stdout);
        std::exit(std::string(g_strLastError.GetText()) == "Invalid Capability" ? 4 : 5);
      },
      ::testing::ExitedWithCode(4), "");
  EXPECT_EQ(ReadTextFile(path), "");
}

// With a count of 3, the messages are at 1 and 2. Index 3 lies past the end and index 0 holds the
// class tag, so both give the fallback text.
TEST(GPSErrorTable, ReportsTheNamedEntryOrErrorInError) {
  const char* const table[] = {"CLASS Table:", "one", "two"};
  ReportFromTable(table, 3, SEVERITY_DEBUG, 2);
  EXPECT_STREQ(g_strLastError.GetText(), "two");
  ReportFromTable(table, 3, SEVERITY_DEBUG, 3);
  EXPECT_STREQ(g_strLastError.GetText(), "Error in Error");
  ReportFromTable(table, 3, SEVERITY_DEBUG, 0);
  EXPECT_STREQ(g_strLastError.GetText(), "Error in Error");
}

}  // namespace
