// Faults around a RINEX join: a disk that fills up, outputs that cannot be
// written or are files the join reads, inputs that vanish during the join or
// are not regular files. Whatever happens, the inputs stay as they were, and
// a join that does not end with JOIN_DONE leaves the output folder exactly as
// it found it.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "faults/folder_state.h"
#include "faults/join_runner.h"
#include "faults/open_trap.h"
#include "join/status.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

namespace fs = std::filesystem;
using faults::FolderState;
using faults::JoinOutcome;
using faults::JoinRequest;
using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// Planted at the output paths before a join, so that an old output left alone can be told from one
// that was replaced or removed.
const char kOldObs[] = "old observations\r\n";
const char kOldNav[] = "old navigation\r\n";

// Consecutive observation files a.05o, b.05o, ... (30 s apart) with their
// navigation files a.05n, b.05n, ...
struct RinexSet {
  Lines obs;
  Lines nav;
  // Observation files come first, then navigation files, both in the order written. The
  // vanishing-input test picks files by their index in this list, so the order matters.
  Lines All() const {
    Lines all = obs;
    all.insert(all.end(), nav.begin(), nav.end());
    return all;
  }
};

// navPadding: lines of 80 characters added after each navigation file's
// header, to make the joined navigation file the larger output.
RinexSet WriteSet(const TempDir& dir, int files, int epochs, int navPadding = 0) {
  RinexSet set;
  RinexGenOptions o;
  o.epochs = epochs;
  for (int i = 0; i < files; ++i) {
    // The letter counts up from 'a', so i = 2 gives c.05o and c.05n. More than 26 files would run
    // past 'z'.
    const std::string name(1, static_cast<char>('a' + i));
    set.obs.push_back(dir.File(name + ".05o"));
    set.nav.push_back(dir.File(name + ".05n"));
    WriteFile(set.obs.back(), MakeRinexObs(o));
    std::string nav = MakeRinexNav(o);
    for (int k = 0; k < navPadding; ++k) nav += std::string(79, static_cast<char>('0' + k % 10)) + "\n";
    WriteFile(set.nav.back(), nav);
    o = FollowingFile(o, 30.0);
  }
  return set;
}

// A request carries just the first of these paths. The tests expect the navigation output beside
// it, under the same name with N as its last letter.
std::string Output(const TempDir& dir) { return dir.File("joined.NUO"); }
std::string OutputNav(const TempDir& dir) { return dir.File("joined.NUN"); }

// maxGap keeps its default of 120 seconds, so the 30 seconds between the files of a set stay
// within it.
JoinRequest Request(const Lines& inputs, const std::string& output) {
  JoinRequest request;
  request.rinex = true;
  request.inputs = inputs;
  request.output = output;
  return request;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool AnyContains(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return Contains(line, part); });
}

// ASSERT_EQ needs a function that returns void. When it fails it leaves MakeFifo, not the test
// that called it, which goes on with the failure recorded.
void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

// The two outputs of a complete join of a set, for comparison.
struct Reference {
  Lines data;       // data lines of the observation output
  std::string nav;  // the navigation output
  size_t obsSize = 0;
  size_t navSize = 0;
};

// Joins the same kind of set in this process, without a size limit and in a folder of its own. The
// sizes it returns become exact byte limits, so they hold only if a later join of an equal set
// writes the same number of bytes. A join that fails here is reported by EXPECT, because ASSERT
// cannot be used in a function that returns a value.
Reference JoinedReference(int files, int epochs, int navPadding) {
  TempDir dir;
  const RinexSet set = WriteSet(dir, files, epochs, navPadding);
  InputGuard guard(set.All());
  const JoinOutcome joined = faults::RunJoin(Request(set.obs, Output(dir)));
  EXPECT_EQ(joined.status, JOIN_DONE) << joined.detail;
  guard.ExpectUnchanged();
  Reference reference;
  const std::string obs = ReadFile(Output(dir));
  reference.data = DataLines(obs);
  reference.nav = ReadFile(OutputNav(dir));
  reference.obsSize = obs.size();
  reference.navSize = reference.nav.size();
  return reference;
}

// Each case derives a file-size limit from the reference sizes, joins in a child under that limit
// and compares the folder before and after. The limits sit just below and exactly at the size
// needed, so an error of one byte in either direction shows.
TEST(RinexFaults, WriteThatFailsPartWayLeavesNothingAndKeepsOldOutputs) {
  // Two sets: one whose observation output is the larger, one whose
  // navigation output is, so that a limit between the two sizes lets the
  // observation output be written completely before the navigation output
  // fails.
  const int kEpochs[] = {20, 4};
  const int kPadding[] = {0, 300};
  const Reference references[] = {JoinedReference(2, kEpochs[0], kPadding[0]),
                                  JoinedReference(2, kEpochs[1], kPadding[1])};
  // The cases rely on which output is the larger, so the test stops here if a change to the
  // generator turns that round.
  ASSERT_GT(references[0].obsSize, references[0].navSize);
  ASSERT_LT(references[1].obsSize, references[1].navSize);

  struct Case {
    const char* edge;
    int set;  // index into references
    // The limit holds for each file by itself, not for their sum, so both outputs fit when it
    // equals the larger size. With sizes of 5000 and 2000, a limit of 5000 lets both through and
    // 4999 stops the first.
    std::function<long long(const Reference&)> limit;
    int status;
  };
  const Case cases[] = {
      {"no byte can be written", 0, [](const Reference&) { return 0LL; }, JOIN_IO_ERROR},
      {"observation output cut in the middle", 0,
       [](const Reference& r) { return static_cast<long long>(r.obsSize / 2); }, JOIN_IO_ERROR},
      {"observation output one byte short", 0,
       [](const Reference& r) { return static_cast<long long>(r.obsSize) - 1; }, JOIN_IO_ERROR},
      {"observations complete, navigation output one byte short", 1,
       [](const Reference& r) { return static_cast<long long>(r.navSize) - 1; }, JOIN_IO_ERROR},
      {"navigation output cut in the middle", 1,
       [](const Reference& r) { return static_cast<long long>(r.navSize / 2); }, JOIN_IO_ERROR},
      {"both outputs fit exactly", 0,
       [](const Reference& r) { return static_cast<long long>(std::max(r.obsSize, r.navSize)); }, JOIN_DONE},
      {"both outputs fit exactly, navigation the larger", 1,
       [](const Reference& r) { return static_cast<long long>(std::max(r.obsSize, r.navSize)); }, JOIN_DONE},
  };
  // Unnamed staged outputs, and the named ones of file systems without them.
  for (const Case& c : cases) for (bool unnamed : {true, false}) {
    SCOPED_TRACE(std::string(c.edge) + (unnamed ? ", unnamed" : ", named"));
    const Reference& reference = references[c.set];
    TempDir dir;
    const RinexSet set = WriteSet(dir, 2, kEpochs[c.set], kPadding[c.set]);
    WriteFile(Output(dir), kOldObs);
    WriteFile(OutputNav(dir), kOldNav);
    // Taken after the inputs and old outputs are written. Anything created later than this would
    // count as a change made by the join.
    const FolderState before(dir.Path());
    InputGuard guard(set.All());

    JoinRequest request = Request(set.obs, Output(dir));
    // The limit can be tried only in a child: set in the test process, it would also cut the files
    // that the later cases write.
    request.fileSizeLimit = c.limit(reference);
    request.unnamedStaging = unnamed;
    const JoinOutcome joined = faults::RunJoinInChild(request);

    // A child ended by the watchdog has no status of its own, so the checks below would mean
    // nothing.
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, c.status) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    if (c.status == JOIN_DONE) {
      // The comparison covers the whole list, so a staging file left behind fails the test as
      // surely as an output that did not change.
      EXPECT_EQ(after.ChangesSince(before), (Lines{"changed joined.NUN", "changed joined.NUO"}));
      EXPECT_EQ(DataLines(ReadFile(Output(dir))), reference.data);
      // Compared inside EXPECT_TRUE so that a mismatch does not print two whole files.
      EXPECT_TRUE(ReadFile(OutputNav(dir)) == reference.nav);
    } else {
      // "File too large" is the system's text for EFBIG. The join gets to report it because the
      // child ignores SIGXFSZ, whose default action would kill it.
      EXPECT_TRUE(Contains(joined.detail, "cannot be written: File too large")) << joined.detail;
      EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
    }
  }
}

TEST(RinexFaults, OutputsThatCannotBeWrittenAreRefusedWithNothingTouched) {
  struct Case {
    const char* edge;
    std::function<std::string(const TempDir&)> prepare;  // returns the output path
    // Looked for as a part of the join's detail. Most cases ask only for the name of the output
    // that was refused, which leaves the rest of the wording free.
    const char* detail;
  };
  const Case cases[] = {
      {"output folder does not exist", [](const TempDir& d) { return d.File("missing/joined.NUO"); },
       "joined.NUO cannot be created: No such file or directory"},
      {"output is a folder",
       [](const TempDir& d) {
         fs::create_directory(d.File("joined.NUO"));
         return Output(d);
       },
       "joined.NUO"},
      {"navigation output's place is taken by a folder",
       [](const TempDir& d) {
         // The observation output could be written here, so the case also shows that it keeps its
         // old content when the navigation output is refused.
         WriteFile(Output(d), kOldObs);
         fs::create_directory(OutputNav(d));
         return Output(d);
       },
       "joined.NUN"},
      {"output is a FIFO",
       [](const TempDir& d) {
         MakeFifo(Output(d));
         return Output(d);
       },
       "joined.NUO"},
      {"navigation output is a FIFO",
       [](const TempDir& d) {
         WriteFile(Output(d), kOldObs);
         MakeFifo(OutputNav(d));
         return Output(d);
       },
       "joined.NUN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 2, 5);
    const std::string output = c.prepare(dir);
    // The snapshot follows prepare, so the folder, FIFO or old output put in the way belongs to
    // the state that must survive.
    const FolderState before(dir.Path());
    InputGuard guard(set.All());
    // Opening a FIFO for writing waits until someone reads it. A join that tried this would be
    // ended by the watchdog after 60 seconds and fail the ASSERT below.
    JoinRequest request = Request(set.obs, output);
    request.watchdogSeconds = 60;
    const JoinOutcome joined = faults::RunJoinInChild(request);  // a FIFO must not stall it
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    EXPECT_TRUE(Contains(joined.detail, c.detail)) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
  }
}

// Each case names a file the join reads by a path whose text differs from the input's, so
// comparing path strings would not find the clash. The join must refuse before it writes, since
// replacing the output would destroy its own input.
TEST(RinexFaults, OutputThatIsAFileTheJoinReadsIsRefusedHoweverItIsSpelled) {
  struct Case {
    const char* edge;
    std::function<std::string(const TempDir&, const RinexSet&)> output;
  };
  const Case cases[] = {
      {"input through a dot folder",
       [](const TempDir& d, const RinexSet&) { return d.Path() + "/./b.05o"; }},
      {"input through a folder and back",
       [](const TempDir& d, const RinexSet&) {
         // The folder has to exist, because the system looks up "sub" before it follows the ".."
         // back out of it.
         fs::create_directory(d.File("sub"));
         return d.Path() + "/sub/../a.05o";
       }},
      {"hard link to an input",
       [](const TempDir& d, const RinexSet& s) {
         // A hard link is a second name for the same file, with no target to follow. Resolving the
         // path cannot reveal it; the file's identity (device and inode) can.
         fs::create_hard_link(s.obs[1], d.File("joined.05o"));
         return d.File("joined.05o");
       }},
      {"symbolic link to an input",
       [](const TempDir& d, const RinexSet& s) {
         fs::create_symlink(s.obs[0], d.File("joined.05o"));
         return d.File("joined.05o");
       }},
      {"navigation output is a hard link to an input's navigation file",
       [](const TempDir& d, const RinexSet& s) {
         // The output path itself is new and harmless. The clash lies in the navigation path
         // expected from it: joined.05o leads to joined.05n, which is b.05n under another name. In
         // the next case a.05x leads to a.05n in the same way.
         fs::create_hard_link(s.nav[1], d.File("joined.05n"));
         return d.File("joined.05o");
       }},
      {"navigation output is an input's navigation file",
       [](const TempDir& d, const RinexSet&) { return d.File("a.05x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 2, 5);
    const std::string output = c.output(dir, set);
    const FolderState before(dir.Path());
    InputGuard guard(set.All());
    const JoinOutcome joined = faults::RunJoin(Request(set.obs, output));
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    // Asks only that the detail says the output is some other file, without fixing which name it
    // uses.
    EXPECT_TRUE(Contains(joined.detail, " is ")) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
  }
}

// The join runs in this process because the trap keeps its state in memory: in a forked child it
// would fire in the child's copy, and FiredOn here would stay empty.
TEST(RinexFaults, InputThatVanishesBetweenTheChecksAndTheCopy) {
  if (!open_trap::Available()) GTEST_SKIP() << "needs fopen interposition (Linux, glibc)";
  // The file is removed inside the worker's creation of the observation
  // output: every header has been read and every check passed, nothing has
  // been copied yet.
  struct Case {
    const char* edge;
    int removed;  // index into RinexSet::All(): a.05o, b.05o, c.05o, a.05n, b.05n, c.05n
    // A lost observation file fails the join, while a lost navigation file only costs a notice and
    // the join still ends with JOIN_DONE.
    int status;
    const char* said;  // in the detail, or in a notice after JOIN_DONE
  };
  const Case cases[] = {
      {"the last input", 2, JOIN_IO_ERROR, "c.05o cannot be opened to copy its data"},
      {"the earliest input", 0, JOIN_IO_ERROR, "a.05o cannot be opened to copy its data"},
      {"a later input's navigation file", 4, JOIN_DONE, "b.05n not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 3, 5);
    const Lines all = set.All();
    Lines kept = all;
    // The file the trap removes must not be guarded, or its planned removal would be reported as
    // damage to an input.
    kept.erase(kept.begin() + c.removed);
    WriteFile(Output(dir), kOldObs);
    WriteFile(OutputNav(dir), kOldNav);
    const FolderState before(dir.Path());
    InputGuard guard(kept);
    const std::string removed = all[static_cast<size_t>(c.removed)];
    // Mode "w" lets the reads of the headers pass without firing. The path is captured by value,
    // and the removal runs on the thread that opens the output.
    open_trap::Arm(dir.Path(), "w", [removed] { fs::remove(removed); });
    // The inputs are listed as b, c, a, so the earliest file in time, a.05o, is the last in the
    // list.
    const JoinOutcome joined = faults::RunJoin(Request({set.obs[1], set.obs[2], set.obs[0]}, Output(dir)));
    // Disarmed before any check can leave the test, so a trap that never fired cannot remove a
    // file during a later open. Disarm keeps the path that FiredOn returns.
    open_trap::Disarm();
    ASSERT_NE(open_trap::FiredOn(), "") << "the output was never created";
    EXPECT_FALSE(testing_support::FileExists(removed));
    EXPECT_EQ(joined.status, c.status) << joined.detail;
    guard.ExpectUnchanged();
    const std::string name = removed.substr(removed.rfind('/') + 1);
    const FolderState after(dir.Path());
    if (c.status == JOIN_DONE) {
      EXPECT_TRUE(AnyContains(joined.notices, c.said)) << testing::PrintToString(joined.notices);
      // The removal made by the trap is part of the expected difference, next to the two replaced
      // outputs. In the failing cases below it must be the only one.
      EXPECT_EQ(after.ChangesSince(before), (Lines{"removed " + name, "changed joined.NUN", "changed joined.NUO"}));
    } else {
      EXPECT_TRUE(Contains(joined.detail, c.said)) << joined.detail;
      EXPECT_EQ(after.ChangesSince(before), (Lines{"removed " + name})) << after.DescribeChangesSince(before);
    }
  }
}

TEST(RinexFaults, InputChangedBetweenTheChecksAndTheCopyIsRefused) {
  if (!open_trap::Available()) GTEST_SKIP() << "needs fopen interposition (Linux, glibc)";
  // Inside the worker's creation of the observation output, with every
  // check passed: a download still writing an input, another file put in
  // an input's place, a navigation file rewritten. What the join read is no
  // longer what it would copy: refused, nothing written.
  struct Case {
    const char* edge;
    int changed;  // index into RinexSet::All(): a.05o, b.05o, c.05o, a.05n, b.05n, c.05n
    bool replaced;  // another file renamed onto it; else written at its end
  };
  const Case cases[] = {
      {"the last input, written to", 2, false},
      {"the earliest input, replaced", 0, true},
      {"a later input's navigation file, written to", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 3, 5);
    const Lines all = set.All();
    WriteFile(Output(dir), kOldObs);
    WriteFile(OutputNav(dir), kOldNav);
    const FolderState before(dir.Path());
    const std::string changed = all[static_cast<size_t>(c.changed)];
    const std::string text = ReadFile(changed);
    open_trap::Arm(dir.Path(), "w", [&] {
      if (c.replaced) {
        WriteFile(changed + ".new", text);
        fs::rename(changed + ".new", changed);
      } else {
        std::ofstream(changed, std::ios::app | std::ios::binary) << text.substr(text.size() - 81);
      }
    });
    const JoinOutcome joined = faults::RunJoin(Request({set.obs[1], set.obs[2], set.obs[0]}, Output(dir)));
    open_trap::Disarm();
    ASSERT_NE(open_trap::FiredOn(), "") << "the output was never created";
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    const std::string name = changed.substr(changed.rfind('/') + 1);
    EXPECT_EQ(joined.detail, name + " changed while it was being joined: nothing was written (" + changed + ")");
    // Nothing else changed (a file put in place with the same text, not
    // even that one: the join cannot tell, and refuses all the same).
    const FolderState after(dir.Path());
    EXPECT_EQ(after.ChangesSince(before), c.replaced ? Lines{} : Lines{"changed " + name})
        << after.DescribeChangesSince(before);
  }
}

TEST(RinexFaults, InputsThatAreNotRegularFilesArePassedOverWithoutStalling) {
  // The odd input sits between two good ones; a FIFO has no writer, so any
  // read of it would wait for ever.
  struct Case {
    const char* edge;
    std::function<std::string(const TempDir&)> make;  // returns the odd input's path
    const char* named;                                 // in the notice
  };
  const Case cases[] = {
      {"a folder",
       [](const TempDir& d) {
         fs::create_directory(d.File("folder.05o"));
         return d.File("folder.05o");
       },
       "folder.05o passed over: is a folder"},
      {"a FIFO",
       [](const TempDir& d) {
         MakeFifo(d.File("fifo.05o"));
         return d.File("fifo.05o");
       },
       "fifo.05o passed over: is not a regular file"},
      {"the null device", [](const TempDir&) { return std::string("/dev/null"); },
       "null passed over: is not a regular file"},
      {"a symbolic link to nothing",
       [](const TempDir& d) {
         // The target is never created, so the link exists in the folder while opening it fails.
         fs::create_symlink(d.File("nothing.05o"), d.File("dangling.05o"));
         return d.File("dangling.05o");
       },
       "dangling.05o passed over: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 2, 5);
    const std::string odd = c.make(dir);
    InputGuard guard(set.All());
    JoinRequest request = Request({set.obs[0], odd, set.obs[1]}, Output(dir));
    // A join that waits on the FIFO is killed after 60 seconds and shows up as not ended, instead
    // of hanging the whole test program.
    request.watchdogSeconds = 60;
    const JoinOutcome joined = faults::RunJoinInChild(request);
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, JOIN_DONE) << joined.detail;
    EXPECT_TRUE(AnyContains(joined.notices, c.named)) << testing::PrintToString(joined.notices);
    guard.ExpectUnchanged();
    // The good inputs' data lines, one file after the other, must make up the whole output. The
    // odd input may neither add a line nor cut off the file listed after it.
    Lines expected = DataLines(ReadFile(set.obs[0]));
    const Lines second = DataLines(ReadFile(set.obs[1]));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DataLines(ReadFile(Output(dir))), expected);
  }
}

// Here the observation files are sound and the first one's navigation file is the odd one. The
// join is expected to finish, name that file in a notice and build its navigation output from the
// second file alone.
TEST(RinexFaults, NavigationFilesThatAreNotRegularFilesArePassedOverWithoutStalling) {
  struct Case {
    const char* edge;
    std::function<void(const std::string&)> replace;  // turns the navigation file into something else
  };
  const Case cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { MakeFifo(p); }},
      {"a link to the null device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const RinexSet set = WriteSet(dir, 2, 5);
    const std::string secondNav = ReadFile(set.nav[1]);
    // The name must be free first: a folder, a FIFO or a link cannot be created where a file
    // already stands.
    fs::remove(set.nav[0]);
    c.replace(set.nav[0]);
    // a.05n is left out, as it is no longer the file WriteSet wrote.
    InputGuard guard({set.obs[0], set.obs[1], set.nav[1]});
    JoinRequest request = Request(set.obs, Output(dir));
    request.watchdogSeconds = 60;
    const JoinOutcome joined = faults::RunJoinInChild(request);
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, JOIN_DONE) << joined.detail;
    EXPECT_TRUE(AnyContains(joined.notices, "a.05n")) << testing::PrintToString(joined.notices);
    guard.ExpectUnchanged();
    // The second navigation file supplies the header, as the first one that
    // could be read.
    std::string expectedNav;
    // The joined file ends its lines with CR LF where the generated one has a bare newline, so
    // "END\n" is expected as "END\r\n". Other characters must come through unchanged.
    for (char ch : secondNav) expectedNav += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(ReadFile(OutputNav(dir)) == expectedNav) << "the joined navigation file is not the second one's";
  }
}

}  // namespace
