/*
 * Takes staged outputs through creation, writing, commit and discard, and checks what is left on
 * the disk. New contents go to a file apart from the target, and CommitAll puts them in place, for
 * one output or for several that must succeed or be undone together. Folder entries are counted
 * beside the content checks, because a stray hidden file would not show in the target itself.
 * Later tests sweep hidden files left behind by ended processes, which are recognised by the
 * process id in their names.
 */
#include "io/staged_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_env.h"
#include "support/test_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Counts hidden files too, since the iterator skips only "." and "..", so a named staged file
// shows up here. Subfolders count as one entry and are not entered.
size_t EntriesIn(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

// Creates output and writes text into it through a stream of its own.
void Stage(StagedOutput& output, const std::string& text) {
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with an output
  // that was not staged.
  ASSERT_TRUE(output.Create()) << output.Target() << ": " << output.Reason();
  std::FILE* stream = output.OpenStream("wb");
  ASSERT_NE(stream, nullptr) << output.Reason();
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
  // Closing flushes the buffered text, so it must happen before the commit for the whole contents
  // to be in the file.
  EXPECT_EQ(std::fclose(stream), 0);
}

// Every test runs with unnamed staged files (where the file system has them)
// and with the named hidden files used where it does not.
class StagedOutputTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AllowUnnamedStaging(GetParam()); }
  // The switch is a setting outside the fixture, so it is put back for the tests that do not take
  // the parameter.
  void TearDown() override { AllowUnnamedStaging(true); }
};

TEST_P(StagedOutputTest, CommitReplacesTargetAndLeavesNothingElse) {
  TempDir dir;
  const std::string target = dir.File("out.b");
  WriteFile(target, "old contents");
  {
    StagedOutput staged(target);
    EXPECT_EQ(staged.Target(), target);
    Stage(staged, "new");
    EXPECT_EQ(ReadFile(target), "old contents");
    // Only this direction is certain: with unnamed files allowed, the file system may still refuse
    // them and a named file is used.
    if (!GetParam()) {
      EXPECT_FALSE(staged.IsUnnamed());
    }
    // Only a named staged file can be seen before the commit.
    EXPECT_EQ(EntriesIn(dir.Path()), staged.IsUnnamed() ? 1u : 2u);
    EXPECT_TRUE(CommitAll({&staged}));
    EXPECT_TRUE(staged.IsCommitted());
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST_P(StagedOutputTest, WithoutCommitNothingIsLeftAndTargetIsKept) {
  TempDir dir;
  const std::string target = dir.File("out.b");
  WriteFile(target, "old");
  {
    // The inner block ends the life of the output without a commit, so its destructor has to do
    // the cleaning up.
    StagedOutput staged(target);
    Stage(staged, "partial");
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);

  StagedOutput discarded(dir.File("fresh.b"));
  Stage(discarded, "partial");
  discarded.Discard();
  // A second Discard must be harmless, and the commit below must then fail without creating the
  // target.
  discarded.Discard();
  EXPECT_FALSE(FileExists(dir.File("fresh.b")));
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  EXPECT_FALSE(CommitAll({&discarded}));
  EXPECT_FALSE(FileExists(dir.File("fresh.b")));
}

TEST_P(StagedOutputTest, FailuresCarryTheSystemsReason) {
  TempDir dir;
  StagedOutput noFolder(dir.File("missing/out.b"));
  EXPECT_FALSE(noFolder.Create());
#ifdef _WIN32
  EXPECT_FALSE(noFolder.Reason().empty());  // the system's own words ("Path not found")
#else
  EXPECT_EQ(noFolder.Reason(), SystemReason(ENOENT));
#endif
  // After a failed Create there is no file to open, so the stream is null.
  EXPECT_EQ(noFolder.OpenStream("wb"), nullptr);

  StagedOutput never(dir.File("never.b"));
  // No output can have the index 99, so reading 0 afterwards proves that CommitAll stored the
  // position itself.
  size_t failed = 99;
  EXPECT_FALSE(CommitAll({&never}, &failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_FALSE(never.Reason().empty());
  EXPECT_FALSE(FileExists(dir.File("never.b")));
  EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

TEST_P(StagedOutputTest, OutputsArePutInPlaceTogetherOrNotAtAll) {
  // An output cannot replace its target when a folder holding a file has
  // the target's name.
  struct Case {
    const char* name;
    std::vector<bool> existed;  // per output: a file was at the target
    int blocked;                // output whose target is such a folder, or -1
    int notCreated;             // output never created, or -1
    bool committed;
    size_t failed;
  } cases[] = {
      {"all replaced", {true, true, true}, -1, -1, true, 0},
      {"all created", {false, false, false}, -1, -1, true, 0},
      {"first was never created", {true, true, false}, -1, 0, false, 0},
      {"second blocked, first restored", {true, true}, 1, -1, false, 1},
      {"second blocked, new first removed", {false, true}, 1, -1, false, 1},
      {"third blocked, both before restored", {true, false, true}, 2, -1, false, 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> targets;
    for (size_t i = 0; i < c.existed.size(); ++i) {
      targets.push_back(dir.File("out" + std::to_string(i) + ".b"));
      // Tested before existed, so for a blocked output the existed flag has no effect. The file
      // inside keeps the folder from being empty and shows later that it was not touched.
      if (static_cast<int>(i) == c.blocked) {
        fs::create_directory(targets[i]);
        WriteFile(targets[i] + "/keep", "x");
      } else if (c.existed[i]) {
        WriteFile(targets[i], "old " + std::to_string(i));
      }
    }
    // Taken before anything is staged; a failed commit must bring the folder back to this count.
    const size_t before = EntriesIn(dir.Path());
    {
      // Owns the outputs, while the list below only lends them to CommitAll. Both end with this
      // block, so the destructors have run before the folder is examined.
      std::vector<std::unique_ptr<StagedOutput>> owned;
      std::vector<StagedOutput*> outputs;
      for (size_t i = 0; i < targets.size(); ++i) {
        owned.push_back(std::make_unique<StagedOutput>(targets[i]));
        outputs.push_back(owned.back().get());
        if (static_cast<int>(i) != c.notCreated) Stage(*owned.back(), "new " + std::to_string(i));
      }
      size_t failed = 99;
      EXPECT_EQ(CommitAll(outputs, &failed), c.committed) << c.name;
      if (!c.committed) {
        EXPECT_EQ(failed, c.failed) << c.name;
        EXPECT_FALSE(outputs[failed]->Reason().empty()) << c.name;
      }
    }
    // Example: in "third blocked" output 0 is replaced and output 1 is created before output 2
    // fails. Undoing them gives "old 0" back and removes output 1, leaving two entries, out0.b and
    // the folder out2.b, as before.
    for (size_t i = 0; i < targets.size(); ++i) {
      const std::string what = std::string(c.name) + ", output " + std::to_string(i);
      if (c.committed) {
        EXPECT_EQ(ReadFile(targets[i]), "new " + std::to_string(i)) << what;
      } else if (static_cast<int>(i) == c.blocked) {
        EXPECT_EQ(ReadFile(targets[i] + "/keep"), "x") << what;
      } else if (c.existed[i]) {
        EXPECT_EQ(ReadFile(targets[i]), "old " + std::to_string(i)) << what;
      } else {
        EXPECT_FALSE(FileExists(targets[i])) << what;
      }
    }
    // No staged file and no kept copy is left beside the targets.
    EXPECT_EQ(EntriesIn(dir.Path()), c.committed ? targets.size() : before) << c.name;
  }
}

TEST_P(StagedOutputTest, TwoOutputsForOneTargetDoNotCollide) {
  TempDir dir;
  StagedOutput first(dir.File("out.b"));
  StagedOutput second(dir.File("out.b"));
  Stage(first, "first");
  // Both staged files may lie in the same folder for the same target, so they need different
  // names. Discarding the second must not take the first one's file with it.
  Stage(second, "second");
  second.Discard();
  EXPECT_TRUE(CommitAll({&first}));
  EXPECT_EQ(ReadFile(dir.File("out.b")), "first");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST_P(StagedOutputTest, StreamForReadingAndWritingStartsAtTheBeginning) {
  TempDir dir;
  StagedOutput staged(dir.File("out.b"));
  Stage(staged, "abc");
  // With fopen this mode would empty the file. Here it must keep the staged bytes and start at 0,
  // although the earlier stream ended at 3.
  std::FILE* stream = staged.OpenStream("w+b");
  ASSERT_NE(stream, nullptr) << staged.Reason();
  // The fourth byte stays zero and ends the string after the three bytes read.
  char read[4] = {};
  EXPECT_EQ(std::fread(read, 1, 3, stream), 3u);
  EXPECT_EQ(std::string(read), "abc");
  EXPECT_EQ(std::fclose(stream), 0);
  EXPECT_TRUE(CommitAll({&staged}));
  EXPECT_EQ(ReadFile(dir.File("out.b")), "abc");
}

INSTANTIATE_TEST_SUITE_P(Staging, StagedOutputTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Becomes the last part of the test name, so the two values must give
                           // different names made of letters and digits.
                           return info.param ? std::string("Unnamed") : std::string("Named");
                         });

TEST(StagedLeftovers, HiddenNamesCarryTheProcessId) {
  const std::string name = HiddenSiblingName("/data/out.b", "part");
  // The hidden file stays in the target's folder, where a rename does not have to cross file
  // systems. Only the start of the name is compared, up to the dash after the process id.
  const std::string head = "/data/.out.b.part-" + std::to_string(CurrentProcessId()) + "-";
  EXPECT_EQ(name.compare(0, head.size(), head), 0) << name;
}

#ifndef _WIN32
// The id of a process that has ended: a child forked and reaped.
unsigned long EndedProcessId() {
  const pid_t pid = fork();
  // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited from
  // the test program.
  if (pid == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child still holds its id, so the process would not yet be
  // gone.
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return static_cast<unsigned long>(pid);
}

TEST(StagedLeftovers, SweepClearsWhatEndedProcessesLeftAndNothingElse) {
  const std::string dead = std::to_string(EndedProcessId());
  const std::string own = std::to_string(CurrentProcessId());
  // The system may give the id to a new process, so this is checked before the cases rely on it.
  ASSERT_TRUE(ProcessIsGone(std::stoul(dead)));
  ASSERT_FALSE(ProcessIsGone(CurrentProcessId()));
  // A kept copy goes back only when the target is missing; beside an existing target it is
  // removed. Names must fit completely: "-17" without a second number, or with ".txt" after it,
  // belongs to the user and stays. Files of a running process stay as well, even when the target
  // is missing.
  struct Case {
    const char* what;
    bool targetThere;         // out.b holds "older" before the sweep
    std::string leftover;     // a hidden file beside out.b holding "kept"
    const char* targetAfter;  // out.b's contents afterwards; nullptr: none
    bool leftoverStays;
  };
  const Case cases[] = {
      {"staged file of an ended process", true, ".out.b.part-" + dead + "-17-0", "older", false},
      {"staged file, no target", false, ".out.b.part-" + dead + "-17-0", nullptr, false},
      {"kept copy beside its target", true, ".out.b.keep-" + dead + "-17-1", "older", false},
      {"kept copy of a target moved aside", false, ".out.b.keep-" + dead + "-17-1", "kept", false},
      {"staged file of this process", true, ".out.b.part-" + own + "-17-0", "older", true},
      {"kept copy of this process", false, ".out.b.keep-" + own + "-17-1", nullptr, true},
      {"another output's staged file", true, ".other.b.part-" + dead + "-17-0", "older", true},
      {"a user's file of a like name", true, ".out.b.part-" + dead + "-17", "older", true},
      {"a user's file with a suffix", true, ".out.b.keep-" + dead + "-17-1.txt", "older", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string target = dir.File("out.b");
    if (c.targetThere) WriteFile(target, "older");
    WriteFile(dir.File(c.leftover), "kept");
    const size_t swept = SweepStagedLeftovers(target);
    // A kept copy moved back to the target counts as swept, just like a file that is deleted.
    EXPECT_EQ(swept, c.leftoverStays ? 0u : 1u) << c.what;
    EXPECT_EQ(FileExists(dir.File(c.leftover)), c.leftoverStays) << c.what;
    if (c.targetAfter == nullptr) {
      EXPECT_FALSE(FileExists(target)) << c.what;
    } else {
      EXPECT_EQ(ReadFile(target), c.targetAfter) << c.what;
    }
  }
}

TEST(StagedLeftovers, OnlyOneKeptCopyGoesBackAndTheRestAreRemoved) {
  const std::string dead = std::to_string(EndedProcessId());
  TempDir dir;
  const std::string target = dir.File("out.b");
  // Both copies hold the same text because the test does not fix which of them goes back.
  WriteFile(dir.File(".out.b.keep-" + dead + "-5-0"), "kept");
  WriteFile(dir.File(".out.b.keep-" + dead + "-5-1"), "kept");
  WriteFile(dir.File(".out.b.part-" + dead + "-5-2"), "new");
  // Three means one copy moved back, the other removed, and the staged file removed; the only
  // entry left is out.b.
  EXPECT_EQ(SweepStagedLeftovers(target), 3u);
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}
#endif

#ifdef __linux__
TEST(StagedOutputLinux, UnnamedFileLeavesNoEntryUntilCommitted) {
  TempDir dir;
  StagedOutput staged(dir.File("out.b"));
  Stage(staged, "data");
  // Being refused by the file system is no failure, and the skip also ends the test before the
  // count, which a named file would raise to 1.
  if (!staged.IsUnnamed()) GTEST_SKIP() << "the temporary folder's file system refuses unnamed files";
  EXPECT_EQ(EntriesIn(dir.Path()), 0u);
  EXPECT_TRUE(CommitAll({&staged}));
  EXPECT_EQ(ReadFile(dir.File("out.b")), "data");
}
#endif

}  // namespace
