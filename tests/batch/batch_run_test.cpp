// Running a batch: several joins at once write what each writes alone,
// refusals stay with their group, outputs that exist are left alone, and a
// cancel request stops the joins and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "io/codec/byte_stream.h"
#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"
#include "join/status.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The text the file holds (decompressed, compact RINEX decoded) without its
// PGM / RUN BY / DATE line (it holds the time of the join).
std::string WithoutRunDate(const std::string& path) {
  auto source = codec::OpenSource(path, nullptr, false);
  std::string text;
  EXPECT_TRUE(codec::ReadAll(*source, text)) << path << ": " << source->Error();
  const size_t label = text.find("PGM / RUN BY / DATE");
  // A file without that label, such as a B-file, is compared whole.
  if (label == std::string::npos) return text;
  const size_t start = text.rfind('\n', label);
  // The first part ends before the newline that precedes the line, and the second begins with the
  // newline that ends it, so the neighbouring lines stay separated by exactly one.
  return text.substr(0, start == std::string::npos ? 0 : start) + text.substr(text.find('\n', label));
}

// Three 6-minute RINEX pieces of each station (the middle one missing for
// gapped), with their navigation files, the fourth station's in compact
// RINEX with gzip (decoded on threads of their own); and two B-files of
// site SITB.
void WriteNetwork(const std::string& folder, const std::vector<std::string>& stations, const std::string& gapped) {
  fs::create_directories(FsPath(folder));
  for (size_t s = 0; s < stations.size(); ++s) {
    RinexGenOptions o;
    o.epochs = 12;
    o.marker = stations[s];
    // A seed for each station gives them different data, so output written under the wrong station
    // would show in a comparison.
    o.seed = static_cast<unsigned>(s + 1);
    for (int piece = 0; piece < 3; ++piece) {
      // This comes before the skip below, so time moves on over the missing piece. With 12 epochs
      // 30 s apart the first piece ends at 330 s and the third begins at 720 s, which leaves the
      // gap of 390 s that the refusal reports.
      if (piece > 0) o = FollowingFile(o, o.interval);
      if (stations[s] == gapped && piece == 1) continue;
      const std::string stem = stations[s] + "092" + static_cast<char>('a' + piece) + ".05";
      // Reached only when the caller gives four stations; with fewer, the observation files are
      // all plain text.
      if (s == 3) {
        codec::StreamForm form;
        form.compression = codec::Compression::kGzip;
        form.crxVersion = 1;
        auto sink = codec::OpenSink(folder + "/" + stem + "d.gz", form);
        const std::string text = MakeRinexObs(o);
        ASSERT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << sink->Error();
      } else {
        ASSERT_TRUE(WriteRinexObs(folder + "/" + stem + "o", o));
      }
      // The navigation file is plain text for the fourth station too.
      ASSERT_TRUE(WriteRinexNav(folder + "/" + stem + "n", o));
    }
  }
  // These two files form one more group, so a plan has one group more than there are stations.
  bfile_gen::SetOptions set;
  set.folder = folder;
  set.site = "SITB";
  set.files = 2;
  set.epochsPerFile = 10;
  set.maxSats = 4;
  std::vector<bfile_gen::GenFile> written;
  std::string error;
  ASSERT_TRUE(bfile_gen::WriteSet(set, &written, &error)) << error;
}

// Goes through the same steps as a real batch: find the files, survey them, group them by day. It
// writes nothing, and out need not exist yet; the callers create it before they run the batch.
std::vector<BatchGroup> Plan(const std::string& in, const std::string& out) {
  std::vector<std::string> problems;
  const std::vector<std::string> files = FindBatchFiles({in}, out, &problems);
  EXPECT_TRUE(problems.empty());
  return GroupInputs(SurveyInputs(files, FileKind::kAuto, 2), BatchPeriod::kDay, out);
}

TEST(BatchRunTest, JoinsAtOnceWriteWhatEachWritesAloneAndARefusalStaysWithItsGroup) {
  TempDir dir;
  WriteNetwork(dir.File("in"), {"aaaa", "bbbb", "cccc", "dddd"}, "cccc");
  // Both plans come from the same inputs and differ only in the output folder, so group i of one
  // can be compared with group i of the other.
  const std::vector<BatchGroup> alone = Plan(dir.File("in"), dir.File("one"));
  const std::vector<BatchGroup> together = Plan(dir.File("in"), dir.File("four"));
  // Four stations and the B-files of SITB.
  ASSERT_EQ(alone.size(), 5u);
  fs::create_directories(FsPath(dir.File("one")));
  fs::create_directories(FsPath(dir.File("four")));

  const std::atomic<bool> noCancel{false};
  const std::vector<GroupResult> one = RunBatch(alone, BatchJoinOptions(), 1, noCancel, nullptr);
  // The map has no lock of its own, although four joins run at once: the test relies on RunBatch
  // making these calls one at a time.
  std::map<size_t, int> calls;
  std::atomic<double> fraction{0.0};
  const std::vector<GroupResult> four = RunBatch(
      together, BatchJoinOptions(), 4, noCancel, [&](size_t index, const GroupResult&) { ++calls[index]; },
      &fraction);
  ASSERT_EQ(four.size(), together.size());
  EXPECT_EQ(calls.size(), together.size());
  // Each group is reported exactly once, the refused one included.
  for (const auto& call : calls) EXPECT_EQ(call.second, 1) << call.first;
  // A refused group counts as done, so the fraction still reaches 1. The tolerance allows for
  // rounding when shares are added up.
  EXPECT_NEAR(fraction.load(), 1.0, 1e-9);

  for (size_t i = 0; i < together.size(); ++i) {
    const std::string name = FileNameOf(together[i].output);
    EXPECT_EQ(FileNameOf(alone[i].output), name);
    if (together[i].station == "cccc") {
      EXPECT_EQ(four[i].outcome, GroupOutcome::kRefused);
      EXPECT_EQ(four[i].status, JOIN_GAP);
      // 120 s is the limit that default options set. The first piece's last epoch is at 330 s and
      // the next one present is at 720 s.
      EXPECT_NE(four[i].detail.find("gap 390 s, more than 120 s"), std::string::npos) << four[i].detail;
      EXPECT_FALSE(FileExists(together[i].output));
      continue;
    }
    ASSERT_EQ(four[i].outcome, GroupOutcome::kJoined) << name << ": " << four[i].detail;
    // Must hold before the loop, which uses one index for both lists of outputs.
    ASSERT_EQ(one[i].outputs.size(), four[i].outputs.size()) << name;
    for (size_t k = 0; k < four[i].outputs.size(); ++k) {
      EXPECT_EQ(FileNameOf(one[i].outputs[k]), FileNameOf(four[i].outputs[k]));
      // The run date is cut out because the two joins may happen at different seconds; everything
      // else must be equal, whatever ran beside it.
      EXPECT_EQ(WithoutRunDate(four[i].outputs[k]), WithoutRunDate(one[i].outputs[k])) << four[i].outputs[k];
    }
  }
  // The B-files under the earliest one's name, with its E-file.
  EXPECT_TRUE(FileExists(dir.File("four/BSITBA.001")));
  EXPECT_TRUE(FileExists(dir.File("four/ESITBA.001")));
  EXPECT_TRUE(FileExists(dir.File("four/aaaa0920.05n")));
  EXPECT_TRUE(FileExists(dir.File("four/dddd0920.05d.gz")));
}

TEST(BatchRunTest, AnOutputThatExistsIsLeftAloneUnlessForced) {
  TempDir dir;
  WriteNetwork(dir.File("in"), {"aaaa", "bbbb"}, "");
  const std::vector<BatchGroup> groups = Plan(dir.File("in"), dir.File("out"));
  fs::create_directories(FsPath(dir.File("out")));
  // Only the navigation output of aaaa is there.
  WriteFile(dir.File("out/aaaa0920.05n"), "older\n");
  const std::atomic<bool> noCancel{false};
  BatchJoinOptions options;
  std::vector<GroupResult> results = RunBatch(groups, options, 2, noCancel, nullptr);
  // Ties index 0 to aaaa for the checks below, both here and after the second run.
  ASSERT_EQ(groups[0].station, "aaaa");
  // One existing output is enough to hold back the whole group: the observation file is not
  // written either, though nothing stood in its place. The detail gives the path of the file
  // found.
  EXPECT_EQ(results[0].outcome, GroupOutcome::kExists);
  EXPECT_EQ(FileNameOf(results[0].detail), "aaaa0920.05n");
  EXPECT_EQ(ReadFile(dir.File("out/aaaa0920.05n")), "older\n");
  EXPECT_FALSE(FileExists(dir.File("out/aaaa0920.05o")));
  // The other group is not held back by it.
  EXPECT_EQ(results[1].outcome, GroupOutcome::kJoined);

  options.force = true;
  // Both groups now find outputs in place, those of bbbb from the first run, and force has the
  // aaaa files replaced.
  results = RunBatch(groups, options, 2, noCancel, nullptr);
  EXPECT_EQ(results[0].outcome, GroupOutcome::kJoined);
  EXPECT_NE(ReadFile(dir.File("out/aaaa0920.05n")), "older\n");
  EXPECT_TRUE(FileExists(dir.File("out/aaaa0920.05o")));
}

TEST(BatchRunTest, ACancelRequestStartsNoFurtherJoinAndLeavesNothingOfTheStoppedOnes) {
  TempDir dir;
  WriteNetwork(dir.File("in"), {"aaaa", "bbbb", "cccc"}, "");
  const std::vector<BatchGroup> groups = Plan(dir.File("in"), dir.File("out"));
  fs::create_directories(FsPath(dir.File("out")));
  // Asked for as the first group ends: one join at a time, so the others have
  // not begun.
  std::atomic<bool> cancel{false};
  // With one join at a time, the callback for aaaa sets the flag before the second group starts.
  // The first result is already complete by then and stays joined.
  const std::vector<GroupResult> results =
      RunBatch(groups, BatchJoinOptions(), 1, cancel, [&](size_t, const GroupResult&) { cancel.store(true); });
  // Three stations and the B-files. Groups that were not begun still get a result, so results and
  // groups keep the same indexes.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].outcome, GroupOutcome::kJoined) << results[0].detail;
  for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i].outcome, GroupOutcome::kCancelled) << i;
  // Lists the whole folder instead of testing for expected names, so a partial or temporary file
  // under any name would be noticed.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(FsPath(dir.File("out"))))
    left.push_back(Utf8Path(entry.path().filename()));
  // The order of a directory iteration is unspecified.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"aaaa0920.05n", "aaaa0920.05o"}));
}

TEST(BatchRunTest, AGroupOfOneInputOrWithAnotherGroupsOutputIsNotJoined) {
  TempDir dir;
  RinexGenOptions o;
  o.epochs = 4;
  ASSERT_TRUE(WriteRinexObs(dir.File("site092a.05o"), o));
  BatchGroup single;
  single.station = "site";
  single.inputs = {dir.File("site092a.05o")};
  single.output = dir.File("site0920.05o");
  // Copied before the second input is added, so both groups share one output path and the last
  // check covers both.
  BatchGroup taken = single;
  // This file is not created. The result must carry the conflict text and not a read error, which
  // shows that the conflict is what decides.
  taken.inputs.push_back(dir.File("site092b.05o"));
  taken.conflict = "its output site0920.05o is also that of SITE 2005-04-02/P1D: join these files alone";
  const std::atomic<bool> noCancel{false};
  const std::vector<GroupResult> results = RunBatch({single, taken}, BatchJoinOptions(), 2, noCancel, nullptr);
  // A lone input is an outcome of its own, not a failure, and no copy of it is written.
  EXPECT_EQ(results[0].outcome, GroupOutcome::kSingle);
  EXPECT_EQ(results[0].message, "one input only, nothing to join");
  EXPECT_EQ(results[1].outcome, GroupOutcome::kFailed);
  EXPECT_EQ(results[1].detail, taken.conflict);
  EXPECT_FALSE(FileExists(single.output));
}

}  // namespace
