// Faults that Windows users meet: an output or an input held open by another
// program, and a read-only old output. Whatever happens, a join that does not
// end with JOIN_DONE leaves the folder exactly as it found it, and a join
// that does leaves no hidden file beside its outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bfile/bfile_join.h"
#include "faults/folder_state.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/rinex_join.h"
#include "support/held_file.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

using faults::FolderState;
using testing_support::HeldFile;
using testing_support::IsReadOnly;
using testing_support::ReadFile;
using testing_support::SetReadOnly;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// Two consecutive inputs of one kind with their companions, and the two
// outputs of their join, written before the join with old contents.
struct JoinSet {
  // Only used to label failure messages, whereas rinex selects the join through JoinJob::m_bRinex.
  const char* kind;
  bool rinex;
  Lines inputs;
  // The job is never given this list. Join passes only the inputs, so the join has to find each
  // companion itself. The list is here so that a test can hold one open.
  Lines companions;  // of the inputs: navigation files or E-files
  // JoinJob receives only output, so outputCompanion must be the name that the join itself derives
  // from it: joined.05n for joined.05o, EJOIN.NEW for BJOIN.NEW. If WriteSet chose any other name,
  // the old companion would never be touched and the tests on it would prove nothing.
  std::string output, outputCompanion;
};

// The generated files live in dir, which must outlast the returned set. Because the function
// returns a value, it can use only EXPECT checks, not ASSERT ones: a failed generation is
// recorded, but the calling test goes on.
JoinSet WriteSet(const TempDir& dir, bool rinex) {
  JoinSet set{rinex ? "RINEX" : "B-file", rinex, {}, {}, {}, {}};
  if (rinex) {
    RinexGenOptions o;
    o.epochs = 10;
    for (const char* name : {"a", "b"}) {
      set.inputs.push_back(dir.File(std::string(name) + ".05o"));
      set.companions.push_back(dir.File(std::string(name) + ".05n"));
      WriteFile(set.inputs.back(), MakeRinexObs(o));
      WriteFile(set.companions.back(), MakeRinexNav(o));
      // Moves the options on to the file that follows by one interval, so that b continues a and
      // the two can be joined as consecutive files.
      o = FollowingFile(o, o.interval);
    }
    set.output = dir.File("joined.05o");
    set.outputCompanion = dir.File("joined.05n");
  } else {
    bfile_gen::SetOptions o;
    o.folder = dir.Path();
    o.files = 2;
    o.epochsPerFile = 6;
    o.maxSats = 4;
    std::vector<bfile_gen::GenFile> files;
    std::string error;
    EXPECT_TRUE(bfile_gen::WriteSet(o, &files, &error)) << error;
    for (const auto& f : files) {
      set.inputs.push_back(f.bPath);
      set.companions.push_back(f.ePath);
    }
    set.output = dir.File("BJOIN.NEW");
    set.outputCompanion = dir.File("EJOIN.NEW");
  }
  // Old outputs must exist before the join, since the tests are about replacing them. The known
  // text lets a test see whether the replacement took place.
  WriteFile(set.output, "old output");
  WriteFile(set.outputCompanion, "old companion");
  return set;
}

// The status starts at -1 and is then overwritten with the result of JoinJob::Start; detail
// carries the text in which the tests look for file names and reasons.
struct Outcome {
  int status = -1;
  std::string detail;
};

Outcome Join(const JoinSet& set) {
  JoinJob job(JoinBFiles, JoinRinexFiles);
  job.m_bRinex = set.rinex;
  // The job keeps a pointer to the caller's list, so set has to stay alive until Start has
  // returned.
  job.m_pFiles = &set.inputs;
  job.m_strOutput = set.output;
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  Outcome outcome;
  outcome.status = job.Start(true);
  outcome.detail = job.GetDetail();
  return outcome;
}

// Accepts both separators. Without any, find_last_of gives npos, and npos + 1 wraps to 0, so the
// whole text is returned.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WindowsFaults, AnOutputHeldOpenIsNotReplacedAndNothingIsLeft) {
  for (const bool rinex : {true, false}) {
    for (const bool companion : {false, true}) {
      // Two kinds, two files and two sharing modes make eight runs, each in a fresh folder, and
      // all must fail in the same way.
      for (const auto sharing : {HeldFile::kNoSharing, HeldFile::kReadWriteOnly}) {
        TempDir dir;
        const JoinSet set = WriteSet(dir, rinex);
        const std::string held = companion ? set.outputCompanion : set.output;
        const std::string what = std::string(set.kind) + ", " + NameOf(held) + " held, sharing " +
                                 std::to_string(sharing);
        const FolderState before(dir.Path());  // read before the file is held
        HeldFile hold(held, sharing);
        ASSERT_TRUE(hold.IsHeld()) << what;
        const Outcome outcome = Join(set);
        // Released before the second snapshot, which has to read the file again.
        hold.Release();
        EXPECT_EQ(outcome.status, JOIN_IO_ERROR) << what;
        EXPECT_TRUE(Contains(outcome.detail, NameOf(held))) << what << ": " << outcome.detail;
        EXPECT_TRUE(Contains(outcome.detail, "cannot be put in place: ")) << what << ": " << outcome.detail;
        // Only one of the two outputs is held. The other could be replaced, so an unchanged folder
        // also shows that the join does not leave a new file paired with an old one.
        EXPECT_EQ(FolderState(dir.Path()).ChangesSince(before), Lines{}) << what;
      }
    }
  }
}

TEST(WindowsFaults, ReadOnlyOldOutputsAreReplacedWithoutATrace) {
  for (const bool rinex : {true, false}) {
    TempDir dir;
    const JoinSet set = WriteSet(dir, rinex);
    ASSERT_TRUE(SetReadOnly(set.output, true));
    ASSERT_TRUE(SetReadOnly(set.outputCompanion, true));
    const FolderState before(dir.Path());
    const Outcome outcome = Join(set);
    EXPECT_EQ(outcome.status, JOIN_DONE) << set.kind << ": " << outcome.detail;
    Lines expected = {"changed " + NameOf(set.output), "changed " + NameOf(set.outputCompanion)};
    // For RINEX this swaps the two entries, because joined.05n sorts before joined.05o; BJOIN.NEW
    // and EJOIN.NEW are already in order.
    std::sort(expected.begin(), expected.end());  // the changes come in name order
    // The exact comparison also fails if an input changed or an extra file stayed behind.
    EXPECT_EQ(FolderState(dir.Path()).ChangesSince(before), expected) << set.kind;
    EXPECT_NE(ReadFile(set.output), "old output") << set.kind;
    EXPECT_FALSE(IsReadOnly(set.output)) << set.kind;
  }
}

TEST(WindowsFaults, AReadOnlyCompanionIsReplacedAndAHeldOneLeavesTheReadOnlyOutputAsItWas) {
  for (const bool rinex : {true, false}) {
    TempDir dir;
    const JoinSet set = WriteSet(dir, rinex);
    // Set before the snapshot, so that the attribute belongs to the state the failed join must
    // preserve.
    ASSERT_TRUE(SetReadOnly(set.output, true));
    const FolderState before(dir.Path());
    HeldFile hold(set.outputCompanion, HeldFile::kNoSharing);
    ASSERT_TRUE(hold.IsHeld());
    EXPECT_EQ(Join(set).status, JOIN_IO_ERROR) << set.kind;
    hold.Release();
    EXPECT_EQ(FolderState(dir.Path()).ChangesSince(before), Lines{}) << set.kind;
    EXPECT_TRUE(IsReadOnly(set.output)) << set.kind << ": put back without its read-only attribute";
  }
}

TEST(WindowsFaults, AnInputHeldOpenIsAnIoErrorNamingItAndTheReason) {
  for (const bool rinex : {true, false}) {
    for (const bool companion : {false, true}) {
      TempDir dir;
      const JoinSet set = WriteSet(dir, rinex);
      // The second input or its companion is held, so the join meets the fault after a first pair
      // that can be opened.
      const std::string held = companion ? set.companions[1] : set.inputs[1];
      const FolderState before(dir.Path());
      HeldFile hold(held, HeldFile::kNoSharing);
      ASSERT_TRUE(hold.IsHeld());
      const Outcome outcome = Join(set);
      EXPECT_EQ(outcome.status, JOIN_IO_ERROR) << NameOf(held);
      EXPECT_TRUE(Contains(outcome.detail, NameOf(held) + " cannot be opened: ")) << outcome.detail;
      // The detail may repeat the full path with some punctuation, so it must be longer than the
      // prefix, the path and 3 characters together. For /tmp/x/b.05o that is 24 + 12 + 3 = 39, and
      // only a text of 40 or more passes.
      EXPECT_GT(outcome.detail.size(), (NameOf(held) + " cannot be opened: ").size() + held.size() + 3)
          << "no reason given: " << outcome.detail;
      hold.Release();
      EXPECT_EQ(FolderState(dir.Path()).ChangesSince(before), Lines{}) << NameOf(held);
    }
  }
}

}  // namespace
