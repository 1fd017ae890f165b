// The file environment with folder names in Greek, Japanese and German: every
// call takes and gives UTF-8, whatever the system's code page.
#include "io/file_env.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Greek letters take two bytes each in UTF-8 and the Japanese ones three, while the German name
// mixes one such letter into ASCII.
const char* const kFolders[] = {"Αθήνα", "東京", "Zürich"};

// dir/<name>/, created through the environment, with "\\" or "/" after it.
std::string MakeFolder(const TempDir& dir, const std::string& name, const char* separator) {
  // Returns the path with the separator at its end, so callers just append a file name. If the
  // folder cannot be created, create_directory throws and the test fails there.
  const std::string folder = dir.File(name);
  fs::create_directory(FsPath(folder));
  return folder + separator;
}

TEST(GPSEnvPaths, NamesInAnyScriptOpenRenameAndGo) {
  for (const char* name : kFolders) {
    TempDir dir;
    const std::string folder = MakeFolder(dir, name, "\\");
    const std::string file = folder + name + ".05o";

    std::string reason;
    std::FILE* out = OpenFile(file, "wb", &reason);
    // Stops the test here, since the lines below write through the pointer.
    ASSERT_NE(out, nullptr) << file << ": " << reason;
    EXPECT_GE(std::fputs("text\n", out), 0) << file;
    // Closing flushes the buffered text; before that the file could still be read as empty.
    std::fclose(out);
    EXPECT_EQ(ReadFile(file), "text\n") << file;
    EXPECT_TRUE(fs::exists(FsPath(file))) << file;
    // Four letters and one line feed: opened with "wb", the file gets no CR added on Windows.
    EXPECT_EQ(fs::file_size(FsPath(file)), 5u) << file;
    EXPECT_EQ(ReadProblem(file), "") << file;

    // The folder lists the name back as it was written.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(FsPath(folder))) listed.push_back(Utf8Path(entry.path().filename()));
    // Compares the whole list, so a second file left under a wrongly converted name would show as
    // well.
    EXPECT_EQ(listed, std::vector<std::string>{std::string(name) + ".05o"}) << file;

    const std::string renamed = folder + "renamed " + name;
    EXPECT_TRUE(RenameOnto(file, renamed, &reason)) << reason;
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(RemoveFile(renamed, &reason)) << reason;
    EXPECT_FALSE(FileExists(renamed));
  }
}

TEST(GPSEnvPaths, MissingFilesFailToOpenWithAReasonButHaveNoReadProblem) {
  TempDir dir;
  // The folder exists and only the file is missing, so the failures below come from the file
  // itself.
  const std::string missing = MakeFolder(dir, "東京", "/") + "none.05o";
  std::string reason;
  EXPECT_EQ(OpenFile(missing, "rb", &reason), nullptr);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(ReadProblem(missing), "");
  EXPECT_TRUE(RemoveFile(missing, nullptr));  // nothing there: removed already
  // Emptied so that the check below sees the reason given by RenameOnto and not the one left by
  // OpenFile.
  reason.clear();
  EXPECT_FALSE(RenameOnto(missing, missing + ".new", &reason));
  EXPECT_FALSE(reason.empty());
}

TEST(GPSEnvPaths, RenameOntoReplacesAnExistingFile) {
  TempDir dir;
  const std::string folder = MakeFolder(dir, "Zürich", "/");
  WriteFile(folder + "old", "old");
  WriteFile(folder + "new", "new");
  std::string reason;
  ASSERT_TRUE(RenameOnto(folder + "new", folder + "old", &reason)) << reason;
  EXPECT_EQ(ReadFile(folder + "old"), "new");
  EXPECT_FALSE(FileExists(folder + "new"));
}

TEST(GPSEnvPaths, AFileKeptAsideComesBackOrGoesWithoutATrace) {
  // Plays through replacing a file both ways: the old one is kept aside, the new one renamed onto
  // the target, and then the kept one is either renamed back or removed.
  for (const bool putBack : {true, false}) {
    TempDir dir;
    const std::string folder = MakeFolder(dir, "Αθήνα", "\\");
    const std::string target = folder + "out.05o", kept = folder + ".out.05o.keep";
    WriteFile(target, "old");
    std::string reason;
    ASSERT_TRUE(KeepAside(target, kept, &reason)) << reason;
    EXPECT_EQ(ReadFile(kept), "old");
    WriteFile(folder + "new", "new");
    // Must come after KeepAside, because from here on the old content exists only under the kept
    // name.
    ASSERT_TRUE(RenameOnto(folder + "new", target, &reason)) << reason;
    if (putBack) {
      // The target holds the new file by now, so putting back is again a rename onto an existing
      // file.
      ASSERT_TRUE(RenameOnto(kept, target, &reason)) << reason;
      EXPECT_EQ(ReadFile(target), "old");
    } else {
      ASSERT_TRUE(RemoveFile(kept, &reason)) << reason;
      EXPECT_EQ(ReadFile(target), "new");
    }
    // Holds for both ways: the rename moves the kept name away and the removal deletes it.
    EXPECT_FALSE(FileExists(kept)) << "put back: " << putBack;
  }
}

// On Windows the arguments come from the wide command line: the command
// line tests start splicer-cli with such names.
#ifndef _WIN32
TEST(GPSEnvArguments, ArgvComesBackAsGivenWhereItIsUtf8Already) {
  char program[] = "splicer-cli", path[] = "Αθήνα/東京/Zürich.05o";
  char* argv[] = {program, path, nullptr};
  Utf8Argv arguments(2, argv);
  ASSERT_EQ(arguments.argc(), 2);
  EXPECT_STREQ(arguments.argv()[1], "Αθήνα/東京/Zürich.05o");
  EXPECT_EQ(arguments.argv()[2], nullptr);
}
#endif

}  // namespace

#ifdef __linux__
namespace {

// A process kept to some processors (taskset, a container's share) counts
// those, not the machine's: the threads it starts for them would otherwise
// outnumber the cores they run on.
TEST(GPSEnvProcessors, CountsTheProcessorsItMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(ProcessorsAvailable(), static_cast<unsigned>(CPU_COUNT(&all)));
  unsigned kept = 0;
  std::thread([&] {
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) kept = ProcessorsAvailable();
  }).join();
  EXPECT_EQ(kept, 1u);
}

// A helper thread takes none of the signals sent to the process, whatever
// its creator lets through; the creator's own mask is as it was.
TEST(GPSEnvThreads, HelperThreadsBlockTheSignalsSentToTheProcess) {
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  std::vector<int> open;
  StartHelperThread([&] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM})
      if (!sigismember(&mask, signal)) open.push_back(signal);
  }).join();
  EXPECT_TRUE(open.empty()) << "signal " << open.front() << " reaches the helper";
  sigset_t after;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal));
}

}  // namespace
#endif
