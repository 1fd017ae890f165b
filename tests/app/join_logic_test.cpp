// The join commands driven through a scripted stand-in for the window.
#include "app/join_logic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/file_filter.h"
#include "app/resource.h"
#include "join/outputs.h"
#include "join/status.h"
#include "scripted_join_ui.h"
#include "support/test_files.h"

namespace {

using Strings = std::vector<std::string>;
using app_test::ScriptedUi;

// What the test's workers do, and what they saw. The worker writes `seen`
// before its status, so the test may read it once OnJoin has returned.
struct WorkerScript {
  // JOIN_DONE by default, so a test that sets nothing gets a successful join, which empties the
  // list; tests that need the list to survive script a failure such as JOIN_OVERLAP.
  int status = JOIN_DONE;
  float early = 0.5f;     // progress reported before the hold; < 0: none
  float progress = 1.0f;  // progress reported at the end
  std::string detail;
  Strings notices;
  // Atomic, as is `release`, because the worker spins on them while the test's thread sets
  // `release` from the pump callback. The other fields are plain, so they have to be set before
  // the join starts.
  std::atomic<bool> hold{false};  // wait for release before finishing
  std::atomic<bool> release{false};
  bool honourCancel = false;      // a cancel request ends the join as the real workers end it

  // A copy of what the job held when the worker started. The file list is copied through the job's
  // pointer, so it can still be checked after a successful join has emptied the window's list.
  struct Seen {
    std::string worker;
    Strings files;
    std::string output;
    int maxGap = 0;
    OverlapPolicy overlap = OverlapPolicy::kRefuse;
    bool allowFirmwareChange = false;
    bool mergeTypes = false;
  };
  std::vector<Seen> seen;
};
// Workers are plain functions that receive nothing but the job, so the script reaches them through
// this global. The fixture sets it around each test, which allows one script at a time.
WorkerScript* g_script = nullptr;

// Body shared by both fake workers. It records the job, reports early progress, waits while held,
// reports final progress, and then ends either as cancelled or with the scripted status. It opens
// no files, so tests can join paths that do not exist.
unsigned RunScript(void* p, const char* name) {
  auto* job = static_cast<JoinJob*>(p);
  WorkerScript& s = *g_script;
  s.seen.push_back({name, *job->m_pFiles, job->m_strOutput, job->m_nMaxGap, job->m_overlap,
                    job->m_bAllowFirmwareChange, job->m_bMergeTypes});
  // A negative value skips the early report, so the job keeps its starting progress for as long as
  // the worker is held.
  if (s.early >= 0) job->SetProgress(s.early);
  while (s.hold && !s.release) std::this_thread::yield();
  job->SetProgress(s.progress);
  // The request is looked at once, after the hold, so a cancel made while the worker was held is
  // seen here. With `honourCancel` off, the worker finishes as scripted despite the request.
  if (s.honourCancel && job->IsCancelRequested()) {
    job->SetDetail(kJoinCancelledDetail);
    job->SetStatus(JOIN_IO_ERROR);
    return 0;
  }
  // Detail and notices go in ahead of the status, because setting the status is what tells the
  // other side that the job's results may be read.
  if (!s.detail.empty()) job->SetDetail(s.detail);
  for (const std::string& notice : s.notices) job->AddNotice(notice);
  // The script is the test's again once the status is set.
  const int status = s.status;
  job->SetStatus(status);
  // The return value is 0 for any status but JOIN_DONE, even one that the window logic treats as
  // success; the tests judge the outcome by the status.
  return status == JOIN_DONE ? 1 : 0;
}
unsigned FakeBFiles(void* job) { return RunScript(job, "B"); }
unsigned FakeRinex(void* job) { return RunScript(job, "RINEX"); }

class JoinLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { g_script = &script; }
  void TearDown() override { g_script = nullptr; }

  // Lists files as if the user had added them one by one.
  void List(const Strings& files) {
    // Queues one dialog answer per command, so each OnAddFile finds exactly one file chosen.
    for (const std::string& f : files) {
      ui.openAnswers.push_back(Strings{f});
      logic.OnAddFile();
    }
    // Compares the whole list, so the list must be empty when this helper is called. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(ui.list, files);
  }
  // Lists two files and joins them into output.
  void JoinTwo(const std::string& output) {
    // Needs an empty list, as List does. It can be repeated after a successful join, which clears
    // the list, but not after a refused one; tests that loop over failures list their files once
    // and call OnJoin themselves.
    List({dir.File("BSITEA.99"), dir.File("BSITEB.99")});
    ui.saveAnswers.push_back(output);
    logic.OnJoin();
  }

  // The order of these members matters: `logic` is built from `ui` and its workers use `script`,
  // so it is declared last, constructed after them and destroyed before them.
  testing_support::TempDir dir;
  WorkerScript script;
  ScriptedUi ui;
  JoinLogic logic{ui, FakeBFiles, FakeRinex};
};

// --- Adding files ---------------------------------------------------------

TEST_F(JoinLogicTest, AddSingleFileAppendsItAndEnablesJoinAndRemove) {
  ui.openAnswers.push_back(Strings{"C:\\DATA\\BSITEA.99"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"C:\\DATA\\BSITEA.99"}));
  EXPECT_TRUE(ui.joinRemoveEnabled);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JoinLogicTest, AddMultipleSelectionKeepsTheDialogsOrderUnsorted) {
  ui.openAnswers.push_back(Strings{"C:\\D\\B3.99", "C:\\D\\B1.99", "C:\\D\\B2.99"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"C:\\D\\B3.99", "C:\\D\\B1.99", "C:\\D\\B2.99"}));
}

TEST_F(JoinLogicTest, AddManyLongPathsHasNoSelectionLengthLimit) {
  Strings many;
  // The paths are 49 or 50 characters long, 1990 in all for the 40 files, far more than a short
  // fixed selection buffer would hold.
  for (int i = 0; i < 40; ++i) many.push_back("/a/rather/long/folder/name/for/gps/data/BSITE" + std::to_string(i) + ".99");
  ui.openAnswers.push_back(many);
  logic.OnAddFile();
  EXPECT_EQ(ui.list, many);
}

TEST_F(JoinLogicTest, AddDuplicateIgnoringCaseShowsMessageAndAddsNothing) {
  List({"C:\\DATA\\BSITEA.99"});
  ui.openAnswers.push_back(Strings{"c:\\data\\bsitea.99"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"C:\\DATA\\BSITEA.99"}));
  EXPECT_EQ(ui.MessageTexts(), Strings({"File is already in the list."}));
}

TEST_F(JoinLogicTest, AddTheSamePathWrittenAnotherWayShowsMessageAndAddsNothing) {
  List({"C:\\DATA\\BSITEA.99", "a/b.05o"});
  // The first three spell the first listed file with other slashes, with `.` and `x\..` steps, and
  // with a doubled slash and other case. The last two do the same for the relative `a/b.05o`, so
  // comparison has to normalise separators, dot steps and case together.
  const Strings sameAgain = {"C:/DATA/BSITEA.99", "C:\\DATA\\.\\x\\..\\BSITEA.99", "c:/data//bsitea.99",
                             "a\\b.05o", "./a/B.05O"};
  for (const std::string& again : sameAgain) ui.openAnswers.push_back(Strings{again});
  for (size_t i = 0; i < sameAgain.size(); ++i) logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"C:\\DATA\\BSITEA.99", "a/b.05o"}));
  EXPECT_EQ(ui.messages.size(), sameAgain.size()) << "one message per duplicate";
}

TEST_F(JoinLogicTest, AddComparesWholePathsOnly) {
  List({"C:\\DATA\\BSITEA.99"});
  // The listed path is a prefix of this one, so a comparison that stopped at the shorter length
  // would wrongly call it a duplicate.
  ui.openAnswers.push_back(Strings{"C:\\DATA\\BSITEA.990"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list.size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JoinLogicTest, AddThreeWithOneListedAddsTheOtherTwoInOrderWithOneMessage) {
  List({"C:\\D\\B2.99"});
  // The duplicate, differing only in case, sits in the middle to show that a rejected file does
  // not stop the rest of the selection from being added.
  ui.openAnswers.push_back(Strings{"C:\\D\\B1.99", "C:\\D\\b2.99", "C:\\D\\B3.99"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"C:\\D\\B2.99", "C:\\D\\B1.99", "C:\\D\\B3.99"}));
  EXPECT_EQ(ui.MessageTexts(), Strings({"File is already in the list."}));
}

TEST_F(JoinLogicTest, AddCountsFilesAddedEarlierInTheSameSelection) {
  // The list starts empty, so the second and third paths can only clash with the first one of this
  // same selection. Each file must therefore be checked against the list as it grows, not as it
  // was when the dialog opened.
  ui.openAnswers.push_back(Strings{"/d/B1.99", "/d/b1.99", "/d/B1.99", "/d/B2.99"});
  logic.OnAddFile();
  EXPECT_EQ(ui.list, Strings({"/d/B1.99", "/d/B2.99"}));
  EXPECT_EQ(ui.messages.size(), 2u) << "one message per duplicate";
}

TEST_F(JoinLogicTest, AddCancelledChangesNothing) {
  ui.openAnswers.push_back(std::nullopt);
  logic.OnAddFile();
  EXPECT_TRUE(ui.list.empty());
  EXPECT_FALSE(ui.joinRemoveEnabled);
}

TEST_F(JoinLogicTest, AddOffersTheFilterOfTheCurrentType) {
  // Both dialogs are cancelled, since only the filter offered matters. The list stays empty, so
  // the type change between them asks no question.
  ui.openAnswers = {std::nullopt, std::nullopt};
  logic.OnAddFile();
  logic.OnRinexFiles();
  logic.OnAddFile();
  ASSERT_EQ(ui.openFilters.size(), 2u);
  EXPECT_EQ(ui.openFilters[0], FilterForFileType(IDC_BFILES));
  EXPECT_EQ(ui.openFilters[1], FilterForFileType(IDC_RINEX));
  EXPECT_NE(ui.openFilters[0], ui.openFilters[1]);
}

// --- Removing files -------------------------------------------------------

TEST_F(JoinLogicTest, RemoveWithoutSelectionDoesNothingSilently) {
  List({"/d/B1.99", "/d/B2.99"});
  // -1 stands for no selected entry.
  ui.selection = -1;
  logic.OnRemoveFile();
  EXPECT_EQ(ui.list.size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.joinRemoveEnabled);
}

TEST_F(JoinLogicTest, RemoveDeletesTheSelectedEntryOnly) {
  List({"/d/B1.99", "/d/B2.99", "/d/B3.99"});
  ui.selection = 1;
  logic.OnRemoveFile();
  EXPECT_EQ(ui.list, Strings({"/d/B1.99", "/d/B3.99"}));
  EXPECT_TRUE(ui.joinRemoveEnabled);
}

TEST_F(JoinLogicTest, RemovingTheLastEntryDisablesJoinAndRemove) {
  List({"/d/B1.99"});
  ui.selection = 0;
  logic.OnRemoveFile();
  EXPECT_TRUE(ui.list.empty());
  EXPECT_FALSE(ui.joinRemoveEnabled);
}

// --- File type ------------------------------------------------------------

TEST_F(JoinLogicTest, TypeChangeWithEmptyListAsksNothingAndSetsTheWorker) {
  logic.OnRinexFiles();
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(logic.GetFileType(), IDC_RINEX);
  EXPECT_TRUE(logic.GetJob().m_bRinex);
  logic.OnBFiles();
  EXPECT_EQ(logic.GetFileType(), IDC_BFILES);
  EXPECT_FALSE(logic.GetJob().m_bRinex);
}

// The list and the type change together or not at all: after a No, the radio button has to be put
// back, or the window would show RINEX while the job still joined B-files.
TEST_F(JoinLogicTest, TypeChangeAnsweredNoKeepsListAndReselectsCurrentType) {
  List({"/d/B1.99", "/d/B2.99"});
  ui.checkedType = IDC_RINEX;  // the radio button checked itself when clicked
  ui.yesNoAnswers.push_back(false);
  logic.OnRinexFiles();
  EXPECT_EQ(ui.questions, Strings({"Changing the file type will clear all files selected. Proceed?"}));
  EXPECT_EQ(ui.list.size(), 2u);
  EXPECT_EQ(ui.checkedType, IDC_BFILES);
  EXPECT_EQ(logic.GetFileType(), IDC_BFILES);
  EXPECT_FALSE(logic.GetJob().m_bRinex);
}

TEST_F(JoinLogicTest, TypeChangeAnsweredYesClearsListButLeavesButtonsEnabled) {
  List({"/d/B1.99", "/d/B2.99"});
  ui.yesNoAnswers.push_back(true);
  logic.OnRinexFiles();
  EXPECT_TRUE(ui.list.empty());
  EXPECT_EQ(logic.GetFileType(), IDC_RINEX);
  EXPECT_TRUE(logic.GetJob().m_bRinex);
  EXPECT_TRUE(ui.joinRemoveEnabled);
  // With the buttons still enabled, Join reports too few files and Remove does nothing.
  logic.OnJoin();
  logic.OnRemoveFile();
  EXPECT_EQ(ui.MessageTexts(), Strings({"There are fewer than two files in the list, cannot join"}));
}

// Unlike a change to the other type, clicking the type already chosen empties the list with no
// question.
TEST_F(JoinLogicTest, ClickingTheCurrentTypeClearsTheListWithoutAsking) {
  List({"/d/B1.99", "/d/B2.99"});
  logic.OnBFiles();
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.list.empty());
  EXPECT_EQ(logic.GetFileType(), IDC_BFILES);
}

// --- Join: before the worker ----------------------------------------------

TEST_F(JoinLogicTest, JoinWithFewerThanTwoFilesRefusesBeforeTheSaveDialog) {
  // Runs with zero files and then with one, the two counts below the minimum. The empty
  // `saveProposals` shows that the count is checked before an output name is asked for.
  for (int files = 0; files < 2; ++files) {
    SCOPED_TRACE(files);
    ui.messages.clear();
    if (files == 1) List({"/d/B1.99"});
    logic.OnJoin();
    EXPECT_EQ(ui.MessageTexts(), Strings({"There are fewer than two files in the list, cannot join"}));
    EXPECT_TRUE(ui.saveProposals.empty());
  }
  EXPECT_TRUE(script.seen.empty());
}

// The cut is at the last dot of the whole path, with no regard to separators. `C:\DATA.OLD\BSITEA`
// keeps `C:\DATA` and becomes `C:\DATA.NEW`; a path with no dot keeps nothing, which leaves the
// bare extension. `SITE.A.99O` loses only `.99O`.
TEST(JoinLogicDefaultName, CutsAtTheLastDotAndAddsTheTypesExtension) {
  struct Case {
    const char* first;
    int type;
    const char* expected;
  } cases[] = {
      {"C:\\DATA\\BSITEA.99", IDC_BFILES, "C:\\DATA\\BSITEA.NEW"},
      {"C:\\DATA\\SITE.99O", IDC_RINEX, "C:\\DATA\\SITE.NUO"},
      {"C:\\DATA\\SITE.A.99O", IDC_RINEX, "C:\\DATA\\SITE.A.NUO"},
      {"C:\\DATA\\BSITEA", IDC_BFILES, ".NEW"},                 // no dot at all
      {"C:\\DATA\\SITE", IDC_RINEX, ".NUO"},
      {"C:\\DATA.OLD\\BSITEA", IDC_BFILES, "C:\\DATA.NEW"},     // a directory's dot counts
      {"/home/gps/data.v2/bsitea", IDC_BFILES, "/home/gps/data.NEW"},
      {"/home/gps/bsitea.99", IDC_BFILES, "/home/gps/bsitea.NEW"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinLogic::DefaultOutputName({c.first}, c.type), c.expected) << c.first;
}

TEST_F(JoinLogicTest, JoinProposesTheDefaultNameAndCancelChangesNothing) {
  List({"C:\\DATA\\BSITEA.99", "C:\\DATA\\BSITEB.99"});
  ui.saveAnswers.push_back(std::nullopt);
  logic.OnJoin();
  EXPECT_EQ(ui.saveProposals, Strings({"C:\\DATA\\BSITEA.NEW"}));
  EXPECT_TRUE(script.seen.empty());
  EXPECT_EQ(ui.list.size(), 2u);
  EXPECT_TRUE(ui.messages.empty());
  // The window was not switched into its joining state at all, not switched in and back out, which
  // would count 2.
  EXPECT_EQ(ui.joiningChanges, 0);
}

// The output is compared with the inputs ignoring case, and also with the E-file that belongs to a
// B-file: joining BSITEB.99 makes ESITEB.99 off limits too. The three outputs tried are an input
// as listed, an input in other case, and such a companion.
TEST_F(JoinLogicTest, JoinRefusesAnOutputThatNamesAnInputOrItsCompanion) {
  const std::string a = dir.File("BSITEA.99"), b = dir.File("BSITEB.99");
  testing_support::WriteFile(a, "first");
  testing_support::WriteFile(b, "second");
  testing_support::WriteFile(dir.File("ESITEB.99"), "e-file");
  for (const std::string& output : {a, dir.File("bsiteb.99"), dir.File("ESITEB.99")}) {
    SCOPED_TRACE(output);
    ui.messages.clear();
    ui.saveAnswers.push_back(output);
    // Listed on the first pass only, because a refused join keeps the list and List needs an empty
    // one.
    if (ui.list.empty()) List({a, b});
    logic.OnJoin();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The output file would overwrite a file to be joined, cannot join");
    EXPECT_NE(ui.messages[0].more.find(output), std::string::npos) << ui.messages[0].more;
  }
  EXPECT_TRUE(script.seen.empty());
  EXPECT_EQ(testing_support::ReadFile(a), "first");
  EXPECT_EQ(testing_support::ReadFile(dir.File("ESITEB.99")), "e-file");
  EXPECT_EQ(ui.list.size(), 2u);
}

// The fake worker writes nothing, so this shows that the window logic itself does not delete or
// empty the old output after a Yes to replacing it; a refusal by the worker then costs the user
// nothing.
TEST_F(JoinLogicTest, RefusedJoinKeepsAnExistingOutput) {
  const std::string output = dir.File("BSITEA.NEW");
  testing_support::WriteFile(output, "previous join");
  script.status = JOIN_OVERLAP;
  ui.confirmAnswers.push_back(true);  // replace it
  JoinTwo(output);
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(testing_support::ReadFile(output), "previous join");
}

// --- Join: the job and its outcome ----------------------------------------

TEST_F(JoinLogicTest, JoinHandsListOutputAndGapToTheChosenWorker) {
  logic.SetMaxGap(300);
  JoinTwo(dir.File("OUT.NEW"));
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].worker, "B");
  EXPECT_EQ(script.seen[0].files, Strings({dir.File("BSITEA.99"), dir.File("BSITEB.99")}));
  EXPECT_EQ(script.seen[0].output, dir.File("OUT.NEW"));
  EXPECT_EQ(script.seen[0].maxGap, 300);

  // The first join succeeded and emptied the list, so this type change asks nothing and the next
  // List starts from empty.
  logic.OnRinexFiles();
  List({dir.File("SITE1.99O"), dir.File("SITE2.99O")});
  ui.saveAnswers.push_back(dir.File("OUT.NUO"));
  logic.OnJoin();
  ASSERT_EQ(script.seen.size(), 2u);
  EXPECT_EQ(script.seen[1].worker, "RINEX");
  EXPECT_EQ(ui.saveProposals.back(), dir.File("SITE1.NUO"));
}

// The two check boxes of the options reach the worker as set, off until set.
TEST_F(JoinLogicTest, OverlapAndFirmwareSettingsReachTheWorker) {
  EXPECT_FALSE(logic.GetKeepFirst());
  EXPECT_FALSE(logic.GetAllowFirmwareChange());
  const struct {
    bool keepFirst, firmware;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keepFirst << c.firmware);
    // Keeps index 0 pointing at the current case's join.
    script.seen.clear();
    logic.SetKeepFirst(c.keepFirst);
    logic.SetAllowFirmwareChange(c.firmware);
    JoinTwo(dir.File("OUT.NEW"));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].overlap, c.keepFirst ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse);
    EXPECT_EQ(script.seen[0].allowFirmwareChange, c.firmware);
  }
}

TEST_F(JoinLogicTest, MergeTypesReachesTheWorkerOnlyOnceSet) {
  EXPECT_FALSE(logic.GetMergeTypes());
  logic.OnRinexFiles();
  // The setting is off in the first join and on in the second, so `seen[0]` and `seen[1]` hold the
  // two cases in that order.
  for (const bool merge : {false, true}) {
    logic.SetMergeTypes(merge);
    List({dir.File("SITE1.99O"), dir.File("SITE2.99O")});
    ui.saveAnswers.push_back(dir.File(merge ? "MERGED.NUO" : "PLAIN.NUO"));
    logic.OnJoin();
  }
  ASSERT_EQ(script.seen.size(), 2u);
  EXPECT_FALSE(script.seen[0].mergeTypes);
  EXPECT_TRUE(script.seen[1].mergeTypes);
}

TEST_F(JoinLogicTest, GapAboveTheSignedRangeReachesTheWorkerAsTheLargestGap) {
  // 4000000000 does not fit a signed 32-bit gap. A plain conversion would typically wrap to
  // -294967296; the expected result is the limit, 2147483647.
  logic.SetMaxGap(4000000000u);
  JoinTwo(dir.File("OUT.NEW"));
  ASSERT_EQ(script.seen.size(), 1u);
  EXPECT_EQ(script.seen[0].maxGap, 2147483647);
}

TEST_F(JoinLogicTest, SuccessfulJoinClearsTheListSilentlyAndKeepsButtonsEnabled) {
  JoinTwo(dir.File("OUT.NEW"));
  EXPECT_TRUE(ui.list.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.joinRemoveEnabled);
  EXPECT_FALSE(ui.joining);
  // One change into the joining state and one out of it.
  EXPECT_EQ(ui.joiningChanges, 2);
  EXPECT_EQ(ui.waitDepth, 0);
  EXPECT_EQ(ui.waitBegun, 1);
  EXPECT_GE(ui.waitRestored, 1);
  ASSERT_FALSE(ui.progress.empty());
  // The bar starts at 0 and ends at 100, whatever the timer or thread timing shows in between.
  EXPECT_EQ(ui.progress.front(), 0);
  EXPECT_EQ(ui.progress.back(), 100);
}

// Notices do not make a join fail: the status is still JOIN_DONE, so the list is cleared. They
// turn the silent success into an information message, one notice per line in the order added.
TEST_F(JoinLogicTest, JoinThatPassedInputsOverClearsTheListAndListsTheNotices) {
  script.notices = {"BSITEA.99 was passed over: unreadable header", "BSITEB.99: 3 bytes dropped"};
  JoinTwo(dir.File("OUT.NEW"));
  EXPECT_TRUE(ui.list.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, MESSAGE_INFORMATION);
  EXPECT_EQ(ui.messages[0].more, "BSITEA.99 was passed over: unreadable header\nBSITEB.99: 3 bytes dropped");
}

TEST_F(JoinLogicTest, EveryFailureStatusShowsItsMessageWithDetailAndKeepsTheList) {
  const struct {
    int status;
    const char* message;
  } cases[] = {
      {JOIN_OVERLAP, "Files overlap, cannot join"},
      {JOIN_GAP, "Files are more than 300 seconds apart, cannot join"},
      {JOIN_RECEIVER_TYPE, "Different receiver types in files, cannot join"},
      {JOIN_CAPABILITIES, "Different capabilities in files, cannot join"},
      {JOIN_NAV_VERSION, "Different nav versions in files, cannot join"},
      {JOIN_CHAN_VERSION, "Different chan versions in files, cannot join"},
      {JOIN_IO_ERROR, "An IO Error Occured. If Trimble-Rinex check for bad file Headers"},
  };
  // The gap message quotes the configured limit, so 300 here has to agree with the text expected
  // for JOIN_GAP.
  logic.SetMaxGap(300);
  List({dir.File("BSITEA.99"), dir.File("BSITEB.99")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ui.messages.clear();
    script.status = c.status;
    script.detail = "detail of " + std::to_string(c.status);
    script.notices = {"a notice"};
    ui.saveAnswers.push_back(dir.File("OUT.NEW"));
    logic.OnJoin();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MESSAGE_WARNING);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].more, script.detail + "\na notice");
    EXPECT_EQ(ui.list.size(), 2u);
  }
}

TEST_F(JoinLogicTest, StatusWithoutAMessageCountsAsSuccess) {
  // A status with no message of its own; only the statuses that have one count as failures.
  script.status = 8;
  JoinTwo(dir.File("OUT.NEW"));
  EXPECT_TRUE(ui.list.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JoinLogicTest, ProgressPositionIsTruncatedAndKeptWithinTheBar) {
  const struct {
    float fraction;
    // 0.999 gives 99.9 and is cut to 99, so the bar does not show 100 before the work is complete.
    // 1.7 and -0.5 are clamped to 100 and 0. NaN is neither below 0 nor above 1 and cannot be
    // converted to an integer meaningfully, so it needs its own handling to become 0.
    int position;
  } cases[] = {{0.999f, 99}, {0.0f, 0}, {1.7f, 100}, {-0.5f, 0}, {std::nanf(""), 0}};
  List({dir.File("BSITEA.99"), dir.File("BSITEB.99")});
  script.status = JOIN_OVERLAP;  // a failed join shows where the worker stopped
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    // Drops the previous case's positions, so `back()` is this join's last one.
    ui.progress.clear();
    script.progress = c.fraction;
    ui.saveAnswers.push_back(dir.File("OUT.NEW"));
    logic.OnJoin();
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), c.position);
    for (int p : ui.progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  }
}

TEST_F(JoinLogicTest, WhileJoiningTheWindowStaysLiveButEveryCommandIsRefused) {
  script.hold = true;
  bool triedCommands = false;
  // Called from inside OnJoin while it waits for the worker, which is how a click during a join
  // would arrive. The commands below therefore re-enter the logic in mid-join.
  ui.onPump = [&] {
    EXPECT_TRUE(ui.joining);
    EXPECT_TRUE(logic.IsJoining());
    // The callback runs on every pass of the wait, so the commands are tried on the first pass
    // only.
    if (!triedCommands) {
      triedCommands = true;
      ui.checkedType = IDC_RINEX;  // a click on the other radio button
      logic.OnRinexFiles();
      // A refused type change still has to restore the radio button, which has already checked
      // itself.
      EXPECT_EQ(ui.checkedType, IDC_BFILES);
      logic.OnAddFile();
      logic.OnJoin();
      ui.selection = 0;
      logic.OnRemoveFile();
      logic.OnBFiles();
      EXPECT_EQ(ui.list.size(), 2u);
      EXPECT_TRUE(ui.questions.empty());
      EXPECT_TRUE(ui.messages.empty());
    }
    // Let the worker finish once the bar has shown its half-way report.
    if (ui.progress.back() == 50 || ui.pumps > 1000000) script.release = true;
  };
  JoinTwo(dir.File("OUT.NEW"));
  EXPECT_TRUE(triedCommands);
  // Reaching the limit means the half-way report was never shown. The callback then releases the
  // worker anyway, so the test fails here instead of hanging.
  EXPECT_LE(ui.pumps, 1000000);
  EXPECT_EQ(ui.saveProposals.size(), 1u) << "no second join started";
  EXPECT_EQ(script.seen.size(), 1u);
  EXPECT_FALSE(logic.IsJoining());
  EXPECT_EQ(ui.waitRestored, ui.pumps + 1) << "the busy cursor is re-asserted every pass";
  EXPECT_TRUE(ui.list.empty());
}

// Guards against the first polls of a join showing what the last one left behind. The first join
// ends at 100; the second worker reports nothing while held, so any 100 seen before the release
// would be a leftover.
TEST_F(JoinLogicTest, NextJoinPollsFromZeroNotFromThePreviousJoinsEnd) {
  JoinTwo(dir.File("OUT.NEW"));
  ASSERT_EQ(ui.progress.back(), 100);
  ui.progress.clear();
  script.early = -1.0f;  // the worker reports nothing until released
  script.hold = true;
  std::vector<int> beforeRelease;
  // The first pass copies the positions shown so far and then releases the worker. Later passes
  // find `release` set and leave the copy alone.
  ui.onPump = [&] {
    if (!script.release) beforeRelease = ui.progress;
    script.release = true;
  };
  JoinTwo(dir.File("OUT2.NEW"));
  ASSERT_GE(beforeRelease.size(), 2u);
  for (int p : beforeRelease) EXPECT_EQ(p, 0);
  EXPECT_EQ(script.seen.size(), 2u);
}

// --- Replacing outputs, cancelling, refusals -----------------------------

TEST_F(JoinLogicTest, JoinAsksOnceAboutTheOutputsThatExistAndNoStartsNothing) {
  // Joining B-files also produces an E-file, named like the output with its leading B changed to
  // E, so either may already exist.
  const std::string output = dir.File("BVELK.NEW"), eFile = dir.File("EVELK.NEW");
  const struct {
    const char* what;
    Strings existing;
    bool answer;
  } cases[] = {
      {"none exists: no question", {}, true},
      {"the B-file exists, answered No", {output}, false},
      {"both exist, answered No", {output, eFile}, false},
      {"both exist, answered Yes", {output, eFile}, true},
  };
  List({dir.File("BVELKA.99"), dir.File("BVELKB.99")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.confirmations.clear();
    ui.statuses.clear();
    script.seen.clear();
    // Clears what earlier cases wrote, so that just the files named in `existing` are there.
    for (const std::string& path : {output, eFile}) std::remove(path.c_str());
    for (const std::string& path : c.existing) testing_support::WriteFile(path, "earlier");
    if (!c.existing.empty()) ui.confirmAnswers.push_back(c.answer);
    ui.saveAnswers.push_back(output);
    script.status = JOIN_OVERLAP;  // the list stays for the next case
    logic.OnJoin();
    if (c.existing.empty()) {
      EXPECT_TRUE(ui.confirmations.empty());
    } else {
      ASSERT_EQ(ui.confirmations.size(), 1u);
      EXPECT_EQ(ui.confirmations[0].text, "These files exist and will be replaced:");
      std::string lines;
      // The question lists the existing files one per line, B-file first.
      for (const std::string& path : c.existing) lines += (lines.empty() ? "" : "\n") + path;
      EXPECT_EQ(ui.confirmations[0].more, lines);
    }
    // `answer` is true in the case without a question, so it tells in all four cases whether the
    // worker should have run.
    EXPECT_EQ(script.seen.size(), c.answer ? 1u : 0u);
    if (!c.answer) {
      EXPECT_EQ(ui.statuses, Strings({"Join cancelled"}));
      // The count runs on over the cases, so an even number is checked: each switch into joining
      // has been matched by one out.
      EXPECT_EQ(ui.joiningChanges % 2, 0);
      for (const std::string& path : c.existing) EXPECT_EQ(testing_support::ReadFile(path), "earlier");
    }
  }
}

// A Yes only requests the cancel; the worker decides how the join ends. If it had passed its last
// check, it ends with JOIN_DONE, the join stands, the list is cleared and the status line says
// that the cancel came too late.
TEST_F(JoinLogicTest, CancelAsksAndYesEndsTheJoinKeepingTheList) {
  const struct {
    const char* what;
    bool yes;
    bool honoured;  // false: the worker had passed its last look at the request
    bool cleared;
    std::string status;
  } cases[] = {
      {"Yes", true, true, false, "Join cancelled"},
      {"No", false, true, true, "Joined into OUT"},
      {"Yes too late", true, false, true, "Joined into OUT: the join had ended before it could be cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Yes case leaves its files listed, and List needs an empty list.
    ui.list.clear();
    ui.messages.clear();
    ui.statuses.clear();
    ui.confirmations.clear();
    List({dir.File("BSITEA.99"), dir.File("BSITEB.99")});
    script.hold = true;
    // The case before left this true, which would let the worker finish without waiting for the
    // cancel.
    script.release = false;
    script.honourCancel = c.honoured;
    script.status = JOIN_DONE;
    bool asked = false;
    ui.onPump = [&] {
      // The worker is still held at this point, so the request is in place before it looks for
      // one.
      if (!asked) {
        asked = true;
        ui.confirmAnswers.push_back(c.yes);
        logic.OnCancelJoin();
        EXPECT_EQ(logic.IsCancelling(), c.yes);
        EXPECT_EQ(logic.GetJob().IsCancelRequested(), c.yes);
        if (c.yes) logic.OnCancelJoin();  // a cancel asked for is not asked again
      }
      script.release = true;
    };
    ui.saveAnswers.push_back("OUT");
    logic.OnJoin();
    // The callback refers to `asked` and `c`, which end with this pass of the loop, so it must not
    // stay installed.
    ui.onPump = nullptr;
    EXPECT_TRUE(asked);
    ASSERT_EQ(ui.confirmations.size(), 1u);
    EXPECT_EQ(ui.confirmations[0].text, "Cancel the join?");
    // A cancelled join ends with JOIN_IO_ERROR, which would normally bring up a warning. Here it
    // is reported on the status line alone.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.list.empty(), c.cleared);
    EXPECT_EQ(ui.statuses.back(), c.status);
    EXPECT_FALSE(logic.IsCancelling());
  }
  // Outside a join there is nothing to cancel and nothing is asked.
  ui.confirmations.clear();
  logic.OnCancelJoin();
  EXPECT_TRUE(ui.confirmations.empty());
}

TEST_F(JoinLogicTest, ARefusalMarksItsPairAndNamesSameNamedInputsByPath) {
  List({"/north/TARN0920.05O", "/d/TARN0921.05O", "/south/TARN0920.05O"});
  // Entries 0 and 2 have the same file name, so the name cannot tell them apart. Their times can:
  // the detail quotes the end of entry 0, 00:59:30, and the start of entry 2, 00:30:00, which
  // overlap by 29 min 30 s, or 1770 s.
  ui.entryTimes[0] = {"2005-04-02 00:00:00", "2005-04-02 00:59:30"};
  ui.entryTimes[2] = {"2005-04-02 00:30:00", "2005-04-02 01:29:30"};
  script.status = JOIN_OVERLAP;
  script.detail = "TARN0920.05O ends 2005-04-02 00:59:30, TARN0920.05O begins 2005-04-02 00:30:00: overlap 1770 s";
  ui.saveAnswers.push_back(dir.File("OUT.NEW"));
  logic.OnJoin();
  ASSERT_EQ(ui.messages.size(), 1u);
  // Both bare names are replaced by full paths, since the user could not otherwise tell which file
  // is meant.
  EXPECT_EQ(ui.messages[0].more,
            "/north/TARN0920.05O ends 2005-04-02 00:59:30, /south/TARN0920.05O begins 2005-04-02 00:30:00: "
            "overlap 1770 s");
  ASSERT_FALSE(ui.highlights.empty());
  // Positions in the list, counted from 0; the file listed between the two is not marked.
  EXPECT_EQ(ui.highlights.back(), std::vector<int>({0, 2}));
  // An input/output error names no pair: nothing is marked.
  script.status = JOIN_IO_ERROR;
  script.detail = "TARN0921.05O cannot be read (/d/TARN0921.05O)";
  ui.saveAnswers.push_back(dir.File("OUT.NEW"));
  logic.OnJoin();
  // The last highlight is an empty set, so the marks of the refused join before it are gone too.
  EXPECT_TRUE(ui.highlights.back().empty());
  // This detail reaches the message unchanged, with no path put in place of the name.
  EXPECT_EQ(ui.messages.back().more, script.detail);
}

}  // namespace
