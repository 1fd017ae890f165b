// Faults around a B-file join: a disk that fills up, outputs that cannot be
// written or are files the join reads, inputs and E-files that vanish during
// the join or are not regular files. Whatever happens, the inputs stay as
// they were, and a join that does not end with JOIN_DONE leaves the output
// folder exactly as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "faults/folder_state.h"
#include "faults/join_runner.h"
#include "faults/open_trap.h"
#include "join/status.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

namespace fs = std::filesystem;
using bfile_gen::GenFile;
using bfile_gen::SetOptions;
using faults::FolderState;
using faults::JoinOutcome;
using faults::JoinRequest;
using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// Planted at the output paths before a join. A complete join writes other bytes there, so a
// replaced file shows as "changed" in a FolderState comparison and a kept one does not show at
// all.
const char kOldB[] = "old output";
const char kOldE[] = "old E-file";

// Two or three consecutive B-files BSITEA.001, BSITEB.001, ... with their
// E-files; eRecords records in each E-file.
std::vector<GenFile> WriteSet(const TempDir& dir, int files, int eRecords = 4) {
  SetOptions o;
  o.folder = dir.Path();
  o.files = files;
  o.epochsPerFile = 6;
  o.maxSats = 4;
  o.eRecords = eRecords;
  std::vector<GenFile> set;
  std::string error;
  // A failed write is recorded but does not stop the caller, which then goes on with whatever is
  // in the set.
  EXPECT_TRUE(bfile_gen::WriteSet(o, &set, &error)) << error;
  return set;
}

Lines BPaths(const std::vector<GenFile>& set) {
  Lines paths;
  for (const GenFile& f : set) paths.push_back(f.bPath);
  return paths;
}

// B-files come first, then the E-files in the same order, so the E-file of file i is at index
// files + i. With three files, index 4 is ESITEB.001; the indexes in the vanishing-input test rest
// on this order.
Lines AllPaths(const std::vector<GenFile>& set) {
  Lines paths = BPaths(set);
  for (const GenFile& f : set) paths.push_back(f.ePath);
  return paths;
}

std::string Output(const TempDir& dir) { return dir.File("BOUT.NEW"); }
// Never handed to the join: a request carries only the B-file output, and the join finds the
// E-file's place from that name.
std::string OutputE(const TempDir& dir) { return dir.File("EOUT.NEW"); }

JoinRequest Request(const Lines& inputs, const std::string& output) {
  JoinRequest request;
  request.rinex = false;
  request.inputs = inputs;
  request.output = output;
  return request;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ASSERT_EQ needs a void function and leaves only this helper when it fails, so the calling test
// still runs on with the failure recorded.
void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

// The two outputs of a complete join of a set.
struct Reference {
  std::string b;
  std::string e;
};

// Joins a fresh set in a folder of its own, with no limit, and reads both outputs before the
// folder goes away. Its bytes are later compared with joins of another set made with the same
// options elsewhere, so neither the generator nor the join may let the folder or the time of the
// run into the outputs.
Reference JoinedReference(int eRecords) {
  TempDir dir;
  const std::vector<GenFile> set = WriteSet(dir, 2, eRecords);
  InputGuard guard(AllPaths(set));
  const JoinOutcome joined = faults::RunJoin(Request(BPaths(set), Output(dir)));
  EXPECT_EQ(joined.status, JOIN_DONE) << joined.detail;
  guard.ExpectUnchanged();
  return {ReadFile(Output(dir)), ReadFile(OutputE(dir))};
}

TEST(BFileFaults, WriteThatFailsPartWayLeavesNothingAndKeepsOldOutputs) {
  // Two sets: one whose B-file output is the larger, one whose E-file output
  // is, so that a limit between the two sizes lets the B-file be written
  // completely before the E-file fails.
  const int kRecords[] = {4, 60};
  const Reference references[] = {JoinedReference(kRecords[0]), JoinedReference(kRecords[1])};
  // The cases below count on these sizes. In the second set B is smaller than E, so a limit of E's
  // size minus one still holds all of B: with B at 900 bytes and E at 1000, a limit of 999 lets B
  // finish and cuts only E.
  ASSERT_GT(references[0].b.size(), references[0].e.size());
  ASSERT_LT(references[1].b.size(), references[1].e.size());

  struct Case {
    const char* edge;
    int set;
    // Works out the limit from the reference outputs of the case's own set, so the edges stay
    // exact if the generated files change size. The limit applies to each file by itself, not to
    // the two together, which is why the larger of the two sizes is enough for both to fit.
    std::function<long long(const Reference&)> limit;
    int status;
  };
  const auto size = [](const std::string& s) { return static_cast<long long>(s.size()); };
  const Case cases[] = {
      {"no byte can be written", 0, [](const Reference&) { return 0LL; }, JOIN_IO_ERROR},
      {"B-file cut inside its header", 0, [](const Reference&) { return 45LL; }, JOIN_IO_ERROR},
      {"B-file cut in the middle", 0, [&](const Reference& r) { return size(r.b) / 2; }, JOIN_IO_ERROR},
      {"B-file one byte short", 0, [&](const Reference& r) { return size(r.b) - 1; }, JOIN_IO_ERROR},
      {"B-file complete, E-file one byte short", 1, [&](const Reference& r) { return size(r.e) - 1; },
       JOIN_IO_ERROR},
      {"E-file cut in the middle", 1, [&](const Reference& r) { return size(r.e) / 2; }, JOIN_IO_ERROR},
      {"both outputs fit exactly", 0, [&](const Reference& r) { return std::max(size(r.b), size(r.e)); },
       JOIN_DONE},
      {"both outputs fit exactly, E-file the larger", 1,
       [&](const Reference& r) { return std::max(size(r.b), size(r.e)); }, JOIN_DONE},
  };
  // Unnamed staged outputs, and the named ones of file systems without them.
  for (const Case& c : cases) for (bool unnamed : {true, false}) {
    SCOPED_TRACE(std::string(c.edge) + (unnamed ? ", unnamed" : ", named"));
    const Reference& reference = references[c.set];
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 2, kRecords[c.set]);
    WriteFile(Output(dir), kOldB);
    WriteFile(OutputE(dir), kOldE);
    // Taken after the old outputs are planted and before the join, so that inputs, old outputs and
    // nothing else count as the starting state.
    const FolderState before(dir.Path());
    InputGuard guard(AllPaths(set));

    JoinRequest request = Request(BPaths(set), Output(dir));
    request.fileSizeLimit = c.limit(reference);
    request.unnamedStaging = unnamed;
    // Run in a child so that the size limit stays away from this process, which still has to write
    // the files of the next cases.
    const JoinOutcome joined = faults::RunJoinInChild(request);

    // Status and detail mean something only if the child came to its end by itself. A failure here
    // leaves the whole test, not just this case.
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, c.status) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    if (c.status == JOIN_DONE) {
      // The exact list also rules out leftovers, since a staged file would add an "added" line.
      // Changes come in name order, so BOUT.NEW stands before EOUT.NEW.
      EXPECT_EQ(after.ChangesSince(before), (Lines{"changed BOUT.NEW", "changed EOUT.NEW"}));
      // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
      EXPECT_TRUE(ReadFile(Output(dir)) == reference.b);
      EXPECT_TRUE(ReadFile(OutputE(dir)) == reference.e);
    } else {
      // "File too large" is the system's text for EFBIG, the error of a write past the file size
      // limit.
      EXPECT_TRUE(Contains(joined.detail, "cannot be written: File too large")) << joined.detail;
      // Covers the case where B was written completely and E failed: the finished B must not have
      // replaced the old one.
      EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
    }
  }
}

TEST(BFileFaults, OutputsThatCannotBeWrittenAreRefusedWithNothingTouched) {
  struct Case {
    const char* edge;
    // Runs before the snapshot, so the folders and FIFOs it makes belong to the state that must be
    // kept.
    std::function<std::string(const TempDir&)> prepare;  // returns the output path
    const char* detail;
  };
  const Case cases[] = {
      {"output folder does not exist", [](const TempDir& d) { return d.File("missing/BOUT.NEW"); },
       "BOUT.NEW cannot be created: No such file or directory"},
      {"output is a folder",
       [](const TempDir& d) {
         fs::create_directory(Output(d));
         return Output(d);
       },
       "BOUT.NEW"},
      {"E-file output's place is taken by a folder",
       [](const TempDir& d) {
         // An old B-file stands beside the unusable E-file place, so a join that replaced B before
         // finding E blocked would show as "changed BOUT.NEW".
         WriteFile(Output(d), kOldB);
         fs::create_directory(OutputE(d));
         return Output(d);
       },
       "EOUT.NEW"},
      {"output is a FIFO",
       [](const TempDir& d) {
         MakeFifo(Output(d));
         return Output(d);
       },
       "BOUT.NEW"},
      {"E-file output is a FIFO",
       [](const TempDir& d) {
         WriteFile(Output(d), kOldB);
         MakeFifo(OutputE(d));
         return Output(d);
       },
       "EOUT.NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 2);
    const std::string output = c.prepare(dir);
    const FolderState before(dir.Path());
    InputGuard guard(AllPaths(set));
    JoinRequest request = Request(BPaths(set), output);
    // Opening a FIFO for writing normally waits until someone opens it for reading, and nobody
    // does here. The watchdog bounds that wait, and the check of ended below reports it.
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

// Comparing path texts is not enough for these cases: the output has to be matched by the file it
// leads to, against the B-files and their E-files alike, and for both output paths.
TEST(BFileFaults, OutputThatIsAFileTheJoinReadsIsRefusedHoweverItIsSpelled) {
  struct Case {
    const char* edge;
    std::function<std::string(const TempDir&, const std::vector<GenFile>&)> output;
  };
  const Case cases[] = {
      {"input through a dot folder",
       [](const TempDir& d, const std::vector<GenFile>&) { return d.Path() + "/./BSITEB.001"; }},
      {"input through a folder and back",
       [](const TempDir& d, const std::vector<GenFile>&) {
         // The folder has to exist, because the system walks into sub before it takes the ".."
         // back out.
         fs::create_directory(d.File("sub"));
         return d.Path() + "/sub/../BSITEA.001";
       }},
      {"hard link to an input",
       [](const TempDir& d, const std::vector<GenFile>& s) {
         // Both names are equal entries for one file, so resolving the path to a canonical form
         // would not reveal the clash; the identity of the file does.
         fs::create_hard_link(s[1].bPath, Output(d));
         return Output(d);
       }},
      {"symbolic link to an input's E-file",
       [](const TempDir& d, const std::vector<GenFile>& s) {
         fs::create_symlink(s[0].ePath, Output(d));
         return Output(d);
       }},
      {"output E-file is a hard link to an input's E-file",
       [](const TempDir& d, const std::vector<GenFile>& s) {
         // Here BOUT.NEW itself is free and only the E-file's place clashes, so a join that began
         // with the B-file would leave "added BOUT.NEW".
         fs::create_hard_link(s[1].ePath, OutputE(d));
         return Output(d);
       }},
      {"output E-file is an input", [](const TempDir& d, const std::vector<GenFile>&) { return d.File("SITEA.001"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 2);
    const std::string output = c.output(dir, set);
    const FolderState before(dir.Path());
    InputGuard guard(AllPaths(set));
    const JoinOutcome joined = faults::RunJoin(Request(BPaths(set), output));
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    EXPECT_TRUE(Contains(joined.detail, " is ")) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
  }
}

TEST(BFileFaults, InputThatVanishesBetweenTheChecksAndTheCopy) {
  if (!open_trap::Available()) GTEST_SKIP() << "needs fopen interposition (Linux, glibc)";
  // The file is removed inside the worker's creation of the output B-file:
  // every input has been read, tested and measured, nothing copied yet.
  struct Case {
    const char* edge;
    int removed;  // index into AllPaths: BSITEA, BSITEB, BSITEC, ESITEA, ESITEB, ESITEC
    const char* detail;
  };
  const Case cases[] = {
      {"the last B-file", 2, "BSITEC.001: cannot be opened"},
      {"the earliest B-file", 0, "BSITEA.001: cannot be opened"},
      {"a later input's E-file", 4, "BSITEB.001: E-file ESITEB.001 does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 3);
    const Lines all = AllPaths(set);
    // The guard gets only the files that should survive, while the full list keeps its indexes for
    // looking up the removed one.
    Lines kept = all;
    kept.erase(kept.begin() + c.removed);
    WriteFile(Output(dir), kOldB);
    WriteFile(OutputE(dir), kOldE);
    const FolderState before(dir.Path());
    InputGuard guard(kept);
    const std::string removed = all[static_cast<size_t>(c.removed)];
    // Armed only after the test's own writes into the folder, so that the first matching open is
    // the join's.
    open_trap::Arm(dir.Path(), "w", [removed] { fs::remove(removed); });
    // Listed as C, A, B, out of time order, so "earliest" and "last" in the cases refer to the
    // files' times and not to their places in the list.
    const JoinOutcome joined = faults::RunJoin(Request({set[2].bPath, set[0].bPath, set[1].bPath}, Output(dir)));
    open_trap::Disarm();
    // Without this check a trap that never fired would leave the case testing an ordinary join.
    ASSERT_NE(open_trap::FiredOn(), "") << "the output was never created";
    EXPECT_FALSE(testing_support::FileExists(removed));
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    EXPECT_TRUE(Contains(joined.detail, c.detail)) << joined.detail;
    guard.ExpectUnchanged();
    const std::string name = removed.substr(removed.rfind('/') + 1);
    const FolderState after(dir.Path());
    // The one change allowed is the trap's own removal: old outputs are still there and the output
    // the join had begun is gone.
    EXPECT_EQ(after.ChangesSince(before), (Lines{"removed " + name})) << after.DescribeChangesSince(before);
  }
}

TEST(BFileFaults, InputChangedBetweenTheChecksAndTheCopyIsRefused) {
  if (!open_trap::Available()) GTEST_SKIP() << "needs fopen interposition (Linux, glibc)";
  // Inside the worker's creation of the output B-file, every input read and
  // checked: a B-file the receiver still writes, another file put in a
  // B-file's place, an E-file written to. Refused, nothing written.
  struct Case {
    const char* edge;
    int changed;    // index into AllPaths: BSITEA, BSITEB, BSITEC, ESITEA, ESITEB, ESITEC
    bool replaced;  // another file renamed onto it; else written at its end
  };
  const Case cases[] = {
      {"the last B-file, written to", 2, false},
      {"the earliest B-file, replaced", 0, true},
      {"a later input's E-file, written to", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 3);
    const Lines all = AllPaths(set);
    WriteFile(Output(dir), kOldB);
    WriteFile(OutputE(dir), kOldE);
    const FolderState before(dir.Path());
    const std::string changed = all[static_cast<size_t>(c.changed)];
    const std::string bytes = ReadFile(changed);
    open_trap::Arm(dir.Path(), "w", [&] {
      if (c.replaced) {
        WriteFile(changed + ".new", bytes);
        fs::rename(changed + ".new", changed);
      } else {
        std::ofstream(changed, std::ios::app | std::ios::binary) << bytes.substr(bytes.size() / 2);
      }
    });
    const JoinOutcome joined = faults::RunJoin(Request({set[2].bPath, set[0].bPath, set[1].bPath}, Output(dir)));
    open_trap::Disarm();
    ASSERT_NE(open_trap::FiredOn(), "") << "the output was never created";
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << joined.detail;
    const std::string name = changed.substr(changed.rfind('/') + 1);
    EXPECT_EQ(joined.detail, name + " changed while it was being joined: nothing was written (" + changed + ")");
    const FolderState after(dir.Path());
    EXPECT_EQ(after.ChangesSince(before), c.replaced ? Lines{} : Lines{"changed " + name})
        << after.DescribeChangesSince(before);
  }
}

TEST(BFileFaults, InputsThatAreNotRegularFilesAreNamedWithoutStalling) {
  // The odd input is listed between two good ones. It has no times, so the
  // join stops at the gap test and names it; a FIFO has no writer, so any
  // read of it would wait for ever.
  struct Case {
    const char* edge;
    std::function<std::string(const TempDir&)> make;  // returns the odd input's path
    const char* named;                                 // in the detail
  };
  const Case cases[] = {
      {"a folder",
       [](const TempDir& d) {
         fs::create_directory(d.File("BFOLDER.001"));
         return d.File("BFOLDER.001");
       },
       "BFOLDER.001: is a folder"},
      {"a FIFO",
       [](const TempDir& d) {
         MakeFifo(d.File("BFIFO.001"));
         return d.File("BFIFO.001");
       },
       "BFIFO.001: is not a regular file"},
      {"the null device", [](const TempDir&) { return std::string("/dev/null"); }, "null: is not a regular file"},
      {"a symbolic link to nothing",
       [](const TempDir& d) {
         // BNOTHING.001 is never created, so the link exists as an entry but opening it fails.
         fs::create_symlink(d.File("BNOTHING.001"), d.File("BDANGLING.001"));
         return d.File("BDANGLING.001");
       },
       "BDANGLING.001: cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 2);
    const std::string odd = c.make(dir);
    const FolderState before(dir.Path());
    InputGuard guard(AllPaths(set));
    JoinRequest request = Request({set[0].bPath, odd, set[1].bPath}, Output(dir));
    request.watchdogSeconds = 60;
    const JoinOutcome joined = faults::RunJoinInChild(request);
    ASSERT_TRUE(joined.ended) << joined.Describe();
    EXPECT_EQ(joined.status, JOIN_GAP) << joined.detail;
    EXPECT_TRUE(Contains(joined.detail, c.named)) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
  }
}

TEST(BFileFaults, EFilesThatAreNotRegularFilesAreNamedWithoutStalling) {
  struct Case {
    const char* edge;
    std::function<void(const std::string&)> replace;  // turns the E-file into something else
    const char* named;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "BSITEB.001: E-file ESITEB.001 is a folder"},
      {"a FIFO", [](const std::string& p) { MakeFifo(p); }, "BSITEB.001: E-file ESITEB.001 is not a regular file"},
      {"a link to the null device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
       "BSITEB.001: E-file ESITEB.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    const std::vector<GenFile> set = WriteSet(dir, 2);
    // The name must be free first: mkfifo and the creation of a folder or link all fail on an
    // existing file.
    fs::remove(set[1].ePath);
    c.replace(set[1].ePath);
    const FolderState before(dir.Path());
    // The replaced E-file is left out of the guard; the folder snapshot watches it by its kind
    // instead.
    InputGuard guard({set[0].bPath, set[1].bPath, set[0].ePath});
    JoinRequest request = Request(BPaths(set), Output(dir));
    request.watchdogSeconds = 60;
    const JoinOutcome joined = faults::RunJoinInChild(request);
    ASSERT_TRUE(joined.ended) << joined.Describe();
    // An E-file already unusable when the join looks at it ends in JOIN_GAP, unlike one that
    // vanishes after the checks, which ends in JOIN_IO_ERROR.
    EXPECT_EQ(joined.status, JOIN_GAP) << joined.detail;
    EXPECT_TRUE(Contains(joined.detail, c.named)) << joined.detail;
    guard.ExpectUnchanged();
    const FolderState after(dir.Path());
    EXPECT_TRUE(after.ChangesSince(before).empty()) << after.DescribeChangesSince(before);
  }
}

}  // namespace
