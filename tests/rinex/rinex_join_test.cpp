/*
 * Checks the RINEX join from outside: the tests generate observation and navigation files in a
 * temporary folder, run JoinRinexFiles on them and compare status, notices, message text and the
 * bytes written. The fixture's Run fills a JoinJob, calls the join directly and copies the results
 * into an Outcome, so nothing in a test depends on the job afterwards. Generated files form a time
 * series through FollowingFile, which places one file a given number of seconds after another. The
 * expected output is built from the inputs' own data lines. Inputs are often listed out of time
 * order, so that the sorting is tested as well.
 */
#include "rinex/rinex_join.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "io/path.h"
#include "job/join_job.h"
#include "rinex/rinex_obs_file.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;
using testing_support::SplitLines;

// Order and repeated lines are kept, because the result is compared line for line with the joined
// data.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Navigation data lines of the generator's GPS files (8-line records) with
// each record that repeats an earlier one left out, as the join writes them:
// files of one 2-hour span carry the same ephemerides.
Lines DistinctNavRecords(const Lines& lines) {
  // The step rests on records of exactly eight lines. A file with another record length would be
  // cut at the wrong places, and repeats would then go unnoticed.
  constexpr size_t kRecordLines = 8;
  Lines out;
  std::set<Lines> seen;
  for (size_t at = 0; at < lines.size(); at += kRecordLines) {
    // The end is clamped to the number of lines, so a short last block is taken as it is instead
    // of reading past the end.
    const Lines record(lines.begin() + static_cast<std::ptrdiff_t>(at),
                       lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), at + kRecordLines)));
    // insert reports true only the first time a record is seen, so the first copy stays in its
    // place and later ones drop out: records A B A C give A B C. The set serves just as a memory,
    // since its own order is not the file's.
    if (seen.insert(record).second) out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// Looks at each line feed and the character before it, so "a\r\nb\n" fails at the second one. A
// carriage return standing alone inside a line is accepted. Empty text passes, but text that stops
// without a final line feed fails.
bool EveryLineEndsWithCrLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return text.empty() || text.back() == '\n';
}

// What one run of the join left behind, copied out of the job. The starting result of 99 is
// neither the 1 expected of a successful join nor the 0 expected of a refused one.
struct Outcome {
  int status = -1;
  unsigned result = 99;
  std::string detail;
  Lines notices;
  float progress = 0.0f;
};

// GoogleTest builds a new fixture for each test, so tests share neither folder nor options. Cases
// looped inside one test do share m_dir, which is why loops that count or list the folder's
// entries make a TempDir of their own.
class RinexJoinTest : public ::testing::Test {
 protected:
  // Twenty epochs 30 s apart run from 00:00:00 to 19 * 30 = 570 s, that is 00:09:30. The times
  // written out in the expected messages depend on this count.
  RinexJoinTest() { m_base.epochs = 20; }

  // Writes name (observation file) and, with nav, its navigation file.
  std::string Make(const std::string& name, const RinexGenOptions& o, bool nav = true) {
    // The navigation name is the observation name with its last letter replaced, a.05o giving
    // a.05n, so name must not be empty. EXPECT is used because ASSERT returns without a value and
    // cannot stand in a function that returns one.
    const std::string path = m_dir.File(name);
    EXPECT_TRUE(WriteRinexObs(path, o));
    if (nav) {
      std::string navName = name;
      navName.back() = 'n';
      EXPECT_TRUE(WriteRinexNav(m_dir.File(navName), o));
    }
    return path;
  }

  // a.05o, b.05o, c.05o one after the other (30 s apart), with navigation files.
  Lines MakeThree() {
    // With the 20 epochs of m_base, a covers 00:00:00 to 00:09:30, b 00:10:00 to 00:19:30 and c
    // 00:20:00 to 00:29:30.
    const RinexGenOptions b = FollowingFile(m_base, 30.0);
    return {Make("a.05o", m_base), Make("b.05o", b), Make("c.05o", FollowingFile(b, 30.0))};
  }

  // Runs the join in the calling thread and returns when it is finished, so the results can be
  // read at once without waiting for a job to end.
  Outcome Run(const Lines& inputs, const std::string& output, int maxGap = 120) {
    JoinJob job(nullptr, JoinRinexFiles);
    // The job gets a pointer to the caller's list. A list written in the call itself lives until
    // the end of that full expression, which is long enough because the Outcome holds nothing that
    // points back to it.
    job.m_pFiles = &inputs;
    job.m_strOutput = output;
    job.m_nMaxGap = maxGap;
    job.m_bRinex = 1;
    Outcome o;
    o.result = JoinRinexFiles(&job);
    o.status = job.GetStatus();
    o.detail = job.GetDetail();
    o.notices = job.GetNotices();
    o.progress = job.GetProgress();
    return o;
  }

  // A directory is listed in no fixed order, so the names are sorted before they are compared with
  // a written-out list.
  Lines Entries() const {
    Lines names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The join is given this name alone. It derives the navigation name from it, joined.NUO leading
  // to joined.NUN, and OutNav must agree with that rule.
  std::string Out() const { return m_dir.File("joined.NUO"); }
  std::string OutNav() const { return m_dir.File("joined.NUN"); }

  TempDir m_dir;
  // Tests copy these options and change the copy; after the constructor nothing writes to them, so
  // m_base still describes the first file of a series when expected values are worked out.
  RinexGenOptions m_base;
};

TEST_F(RinexJoinTest, ShuffledInputsAreJoinedInTimeOrder) {
  const Lines files = MakeThree();
  const Lines navs = {m_dir.File("a.05n"), m_dir.File("b.05n"), m_dir.File("c.05n")};
  InputGuard guard(Concat({files, navs}));
  // Listed as c, a, b, so neither the given order nor its reverse is the time order.
  const Outcome o = Run({files[2], files[0], files[1]}, Out());
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  EXPECT_EQ(o.result, 1u);
  EXPECT_TRUE(o.notices.empty());
  EXPECT_GE(o.progress, 1.0f);

  const std::string joined = ReadFile(Out());
  EXPECT_TRUE(EveryLineEndsWithCrLf(joined));
  EXPECT_EQ(DataLines(joined),
            Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[1])), DataLines(ReadFile(files[2]))}));

  // The rebuilt header runs from the first epoch of a to the last of c.
  GPSRinexObsFile out(Out());
  std::unique_ptr<RinexObsHeader> header = out.ReadObsHeader();
  ASSERT_NE(header, nullptr) << out.GetRejectReason();
  EXPECT_TRUE(out.GetFirstObs() == EpochTime(m_base, 0));
  GPSRinexObsFile last(files[2]);
  // The expected end is taken from c itself, by reading its header before asking for the last
  // observation, rather than from a time written into the test.
  ASSERT_TRUE(last.CheckHeader());
  EXPECT_TRUE(out.GetLastObs() == last.GetLastObs());
  EXPECT_EQ(header->m_obsTypes, m_base.types);
  // The value is compared with its padding: 12 characters and 8 blanks fill the 20-character
  // header field.
  EXPECT_EQ(header->m_strReceiverType, "ACME GEO 500        ");

  const std::string nav = ReadFile(OutNav());
  EXPECT_TRUE(EveryLineEndsWithCrLf(nav));
  EXPECT_EQ(DataLines(nav), DistinctNavRecords(Concat({DataLines(ReadFile(navs[0])), DataLines(ReadFile(navs[1])),
                                                        DataLines(ReadFile(navs[2]))})));
  // The first header line must be that of a's navigation file, the earliest in time, although c
  // was listed first.
  EXPECT_EQ(nav.substr(0, 80), ReadFile(navs[0]).substr(0, 80));

  guard.ExpectUnchanged();
  // Six inputs and two outputs: the exact list also shows that no working file stays behind.
  EXPECT_EQ(Entries(), (Lines{"a.05n", "a.05o", "b.05n", "b.05o", "c.05n", "c.05o", "joined.NUN", "joined.NUO"}));
}

// One way to make two files unfit for joining. The change may edit either file's options or
// replace b altogether, and detail need only occur somewhere in the job's message.
struct RefusalCase {
  const char* name;
  std::function<void(RinexGenOptions& a, RinexGenOptions& b)> change;
  int status;
  const char* detail;
};

TEST_F(RinexJoinTest, RefusedJoinsNameThePairAndWriteNothing) {
  const std::vector<RefusalCase> cases = {
      {"overlap", [](RinexGenOptions& a, RinexGenOptions& b) { b = FollowingFile(a, -30.0); }, JOIN_OVERLAP,
       // Listed b first: a ends after b begins, so b is placed first.
       "a.05o ends 2005-04-02 00:09:30, b.05o begins 2005-04-02 00:09:00: overlap 30 s"},
      {"gap", [](RinexGenOptions& a, RinexGenOptions& b) { b = FollowingFile(a, 121.0); }, JOIN_GAP,
       "a.05o ends 2005-04-02 00:09:30, b.05o begins 2005-04-02 00:11:31: gap 121 s, more than 120 s"},
      {"receiver type case", [](RinexGenOptions&, RinexGenOptions& b) { b.receiverType = "Acme Geo 500"; },
       JOIN_RECEIVER_TYPE, "a.05o has receiver type \"ACME GEO 500\", b.05o has \"Acme Geo 500\""},
      {"capability",
       [](RinexGenOptions& a, RinexGenOptions& b) {
         // Both lists are replaced so that the capabilities themselves differ: a is reported as L1
         // and b as L1CPL2P. The two cases after this one differ in the order or number of types
         // instead.
         a.types = {"L1", "C1"};
         b.types = {"L1", "L2", "P1", "P2"};
       },
       JOIN_CAPABILITIES, "a.05o has capability L1 (types L1 C1), b.05o has L1CPL2P (types L1 L2 P1 P2)"},
      {"type order", [](RinexGenOptions&, RinexGenOptions& b) { b.types = {"L1", "L2", "C1", "P2"}; },
       JOIN_CAPABILITIES, "a.05o has observation types L1 C1 L2 P2, b.05o has L1 L2 C1 P2"},
      {"extra type", [](RinexGenOptions&, RinexGenOptions& b) { b.types = {"L1", "C1", "L2", "P2", "S1"}; },
       JOIN_CAPABILITIES, "b.05o has L1 C1 L2 P2 S1"},
      {"receiver version after 7 characters",
       [](RinexGenOptions& a, RinexGenOptions& b) {
         // The two versions agree in their first eight characters and differ in the ninth, so a
         // comparison that stopped after seven would let this pair through.
         a.receiverVersion = "1.24.0001";
         b.receiverVersion = "1.24.0002";
       },
       JOIN_CHAN_VERSION, "a.05o has receiver version \"1.24.0001\", b.05o has \"1.24.0002\""},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    RinexGenOptions a = m_base;
    RinexGenOptions b = FollowingFile(m_base, 30.0);
    // b is derived before the change is applied, so an edit to a does not reach b. The overlap and
    // gap cases therefore build b anew: 121 s after 00:09:30 makes it begin at 00:11:31.
    c.change(a, b);
    const Lines files = {dir.File("a.05o"), dir.File("b.05o")};
    ASSERT_TRUE(WriteRinexObs(files[0], a));
    ASSERT_TRUE(WriteRinexObs(files[1], b));
    // With a navigation file beside a, a join that went ahead would have something to write to
    // joined.NUN, which gives the check for its absence a meaning.
    ASSERT_TRUE(WriteRinexNav(dir.File("a.05n"), a));
    // An older output stands there beforehand and is put under the guard: a refused join must
    // leave it as it was, not empty or delete it.
    WriteFile(dir.File("joined.NUO"), "an older joined file\n");
    InputGuard guard(Concat({files, {dir.File("a.05n"), dir.File("joined.NUO")}}));

    const Outcome o = Run({files[1], files[0]}, dir.File("joined.NUO"));
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.result, 0u) << c.name;
    EXPECT_NE(o.detail.find(c.detail), std::string::npos) << c.name << ": " << o.detail;
    guard.ExpectUnchanged();
    EXPECT_FALSE(testing_support::FileExists(dir.File("joined.NUN"))) << c.name;
    // The two observation files, a.05n and the older joined.NUO make four. A fifth entry would be
    // something the refused join left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4) << c.name;
  }
}

// Pins both edges of the permitted gap. The maximum itself is still joined, 120 s with a limit of
// 120, while 121 s is refused. The 300 s case shows that the limit comes from the job, and with a
// limit of 0 equal times count as an overlap, not as a gap.
TEST_F(RinexJoinTest, EqualTimesAndTheMaximumGapAreJoined) {
  struct Case {
    double gap;  // seconds from a's last epoch to b's first
    int maxGap;
    int status;
  };
  // Gap 0: b begins with the epoch a ends with, and the generator gives it
  // other values there, so that it is an overlap (the same epoch with the
  // same data is written once: boundary_epoch_test.cpp).
  const std::vector<Case> cases = {{0.0, 120, JOIN_OVERLAP}, {0.0, 0, JOIN_OVERLAP}, {120.0, 120, JOIN_DONE},
                                   {121.0, 120, JOIN_GAP}, {30.0, 0, JOIN_GAP},   {300.0, 300, JOIN_DONE}};
  for (const Case& c : cases) {
    TempDir dir;
    const Lines files = {dir.File("a.05o"), dir.File("b.05o")};
    ASSERT_TRUE(WriteRinexObs(files[0], m_base));
    ASSERT_TRUE(WriteRinexObs(files[1], FollowingFile(m_base, c.gap)));
    // Listed later-first: an equal time must still put a first.
    const Outcome o = Run({files[1], files[0]}, dir.File("joined.NUO"), c.maxGap);
    EXPECT_EQ(o.status, c.status) << "gap " << c.gap << ", maximum " << c.maxGap << ": " << o.detail;
    // A refused case has no joined file to read, so the data are compared only after success.
    if (o.status == JOIN_DONE) {
      EXPECT_EQ(DataLines(ReadFile(dir.File("joined.NUO"))),
                Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[1]))}));
    }
  }
}

TEST_F(RinexJoinTest, UnusableMiddleInputIsPassedOverWithANotice) {
  const RinexGenOptions b = FollowingFile(m_base, 30.0);
  RinexGenOptions bad = b;
  bad.types = {"D1", "S1"};
  // c is placed after b's unchanged options and so keeps usable observation types, while its times
  // still leave room for b.
  const Lines files = {Make("a.05o", m_base), Make("b.05o", bad), Make("c.05o", FollowingFile(b, 30.0))};
  // b's navigation file gets a record of its own, so that leaving it out shows.
  RinexGenOptions moreSatellites = bad;
  // One satellite more gives b's navigation file a record that a and c lack. Without it the
  // removal of repeated records would hide whether b's file had been joined.
  moreSatellites.satellites = m_base.satellites + 1;
  WriteFile(m_dir.File("b.05n"), MakeRinexNav(moreSatellites));

  // a and c are checked against each other: 10 minutes apart.
  const Outcome refused = Run(files, Out());
  // With b out of the way, a ends at 00:09:30 and c begins at 00:20:00, which is 630 s and over
  // the default limit of 120 s. The notice about b is expected even though the join is refused.
  EXPECT_EQ(refused.status, JOIN_GAP);
  EXPECT_NE(refused.detail.find("a.05o ends 2005-04-02 00:09:30, c.05o begins 2005-04-02 00:20:00: gap 630 s"), std::string::npos)
      << refused.detail;
  EXPECT_EQ(refused.notices, (Lines{"b.05o passed over: no usable observation types"}));

  // A limit of 3600 s admits the 630 s gap, so the same inputs now show what is written without b.
  const Outcome joined = Run(files, Out(), 3600);
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(joined.notices, (Lines{"b.05o passed over: no usable observation types"}));
  EXPECT_EQ(DataLines(ReadFile(Out())), Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[2]))}));
  // Its navigation file is not joined either.
  EXPECT_EQ(DataLines(ReadFile(OutNav())),
            DistinctNavRecords(Concat({DataLines(ReadFile(m_dir.File("a.05n"))), DataLines(ReadFile(m_dir.File("c.05n")))})));
}

// The header line of label ("" when there is none).
std::string HeaderLine(const std::string& text, const std::string& label) {
  // Labels begin at column 60, counted from 0, so the same words elsewhere in a line do not match.
  // The search stops at END OF HEADER and does not run into the data, but that line is tested
  // first and can itself be asked for.
  for (const std::string& line : SplitLines(text)) {
    if (line.find(label) == 60) return line;
    if (line.find("END OF HEADER") == 60) break;
  }
  return "";
}

// Removes the header line of label.
std::string WithoutLine(const std::string& text, const std::string& label) {
  // Goes through the whole text and drops each line with the label at column 60. The lines kept
  // are written with a line feed, so the last one gets it too.
  std::string out;
  for (const std::string& line : SplitLines(text)) {
    if (line.find(label) != 60) out += line + "\n";
  }
  return out;
}

TEST_F(RinexJoinTest, PositionZeroOrMissingIsCopiedAsItStands) {
  RinexGenOptions zero = m_base;
  zero.approxX = zero.approxY = zero.approxZ = 0.0;
  struct Case {
    const char* name;
    bool dropLine;  // the APPROX POSITION XYZ line taken out of every input
  };
  for (const Case& c : {Case{"0, 0, 0", false}, Case{"no line", true}}) {
    const RinexGenOptions b = FollowingFile(zero, 30.0);
    const Lines files = {Make("a.05o", zero), Make("b.05o", b), Make("c.05o", FollowingFile(b, 30.0))};
    if (c.dropLine) {
      // The line is removed after generation, from all three inputs, so that they still agree with
      // each other.
      for (const std::string& f : files) WriteFile(f, WithoutLine(ReadFile(f), "APPROX POSITION XYZ"));
    }
    const Outcome o = Run(files, Out());
    ASSERT_EQ(o.status, JOIN_DONE) << c.name << ": " << o.detail;
    // The text after << is evaluated only when the check fails. The list is then not empty, so
    // front() has an element to return.
    EXPECT_TRUE(o.notices.empty()) << c.name << ": " << o.notices.front();
    const std::string joined = ReadFile(Out());
    EXPECT_EQ(HeaderLine(joined, "APPROX POSITION XYZ"), HeaderLine(ReadFile(files[0]), "APPROX POSITION XYZ")) << c.name;
    // Guards the comparison before it: two empty strings would also be equal, so the line must be
    // present in the zero case and absent in the other.
    EXPECT_EQ(HeaderLine(joined, "APPROX POSITION XYZ").empty(), c.dropLine) << c.name;
    EXPECT_EQ(DataLines(joined),
              Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[1])), DataLines(ReadFile(files[2]))}))
        << c.name;
  }
}

// Shows when a navigation file is written and which notice is given. With no navigation file
// beside any input there is one notice for the whole join and no output; with a file beside b
// alone, the output is written and a and c are each named.
TEST_F(RinexJoinTest, NavigationIsWrittenOnlyWhenSomeInputHasIt) {
  struct Case {
    const char* name;
    double version;
    std::string output;
    std::vector<bool> nav;  // a navigation file beside a, b, c
    Lines entries;          // the folder afterwards
    Lines notices;
  };
  const Lines inputs = {"a.05o", "b.05o", "c.05o"};
  const std::vector<Case> cases = {
      {"RINEX 2, none", 2.11, "joined.NUO", {false, false, false}, Concat({inputs, {"joined.NUO"}}),
       {"no navigation files were found beside the inputs"}},
      {"RINEX 2 gzip, none", 2.11, "joined.05o.gz", {false, false, false}, Concat({inputs, {"joined.05o.gz"}}),
       {"no navigation files were found beside the inputs"}},
      {"RINEX 3, none", 3.04, "joined.NUO", {false, false, false}, Concat({inputs, {"joined.NUO"}}),
       {"no navigation files were found beside the inputs"}},
      {"RINEX 2, the middle one", 2.11, "joined.NUO", {false, true, false},
       {"a.05o", "b.05n", "b.05o", "c.05o", "joined.NUN", "joined.NUO"},
       {"a.05n not found: the navigation records of a.05o are missing from the joined navigation file",
        "c.05n not found: the navigation records of c.05o are missing from the joined navigation file"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RinexGenOptions o = m_base;
    o.version = c.version;
    Lines files;
    for (size_t i = 0; i < inputs.size(); ++i) {
      files.push_back(dir.File(inputs[i]));
      ASSERT_TRUE(WriteRinexObs(files.back(), o));
      if (c.nav[i]) {
        // The first four characters of a.05o are "a.05", so this gives a.05n, the name under which
        // the navigation file is looked for.
        ASSERT_TRUE(WriteRinexNav(dir.File(inputs[i].substr(0, 4) + "n"), o));
      }
      // The options move on after the file is written, so each input begins 30 s after the end of
      // the one before.
      o = FollowingFile(o, 30.0);
    }
    const Outcome out = Run(files, dir.File(c.output));
    ASSERT_EQ(out.status, JOIN_DONE) << c.name << ": " << out.detail;
    EXPECT_EQ(out.notices, c.notices) << c.name;
    Lines names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The complete listing shows that joined.NUN, or its counterpart for the gzip output, is not
    // created when there is nothing to put in it.
    EXPECT_EQ(names, c.entries) << c.name;
  }
}

TEST_F(RinexJoinTest, EveryInputPassedOverIsAnIoErrorWithANoticeEach) {
  const std::string nav = m_dir.File("a.05n");
  ASSERT_TRUE(WriteRinexNav(nav, m_base));
  RinexGenOptions noTypes = m_base;
  noTypes.types = {"D1", "S1"};
  // Three different reasons for being passed over: a file that was not created, a navigation file
  // given as an observation file, and a file with just D1 and S1. The notices are expected in the
  // order of the inputs.
  const Lines files = {m_dir.File("missing.05o"), nav, Make("p.05o", noTypes, false)};
  const Outcome o = Run(files, Out());
  EXPECT_EQ(o.status, JOIN_IO_ERROR);
  EXPECT_EQ(o.result, 0u);
  EXPECT_NE(o.detail.find("None of the 3 input files"), std::string::npos) << o.detail;
  EXPECT_EQ(o.notices, (Lines{"missing.05o passed over: not found",
                              "a.05n passed over: a navigation file, not an observation file", "p.05o passed over: no usable observation types"}));
  EXPECT_FALSE(testing_support::FileExists(Out()));
}

TEST_F(RinexJoinTest, OutputThatIsAFileTheJoinReadsIsRefused) {
  const Lines files = MakeThree();
  struct Case {
    std::string output;
    const char* detail;
  };
  // Each output collides in another way: by letters of another case, by a backslash as separator,
  // by naming a navigation file directly, and through the derived name, since a.05x leads to
  // a.05n, which the join reads.
  const std::vector<Case> cases = {
      {m_dir.File("A.05O"), "A.05O is the input a.05o"},
      {m_dir.Path() + "\\b.05o", "is the input b.05o"},
      {m_dir.File("c.05n"), "c.05n is c.05n, the navigation file of the input c.05o"},
      {m_dir.File("a.05x"), "a.05n is a.05n, the navigation file of the input a.05o"},
  };
  const Lines before = Entries();
  InputGuard guard(Concat({files, {m_dir.File("a.05n"), m_dir.File("b.05n"), m_dir.File("c.05n")}}));
  for (const Case& c : cases) {
    const Outcome o = Run(files, c.output);
    EXPECT_EQ(o.status, JOIN_IO_ERROR) << c.output;
    EXPECT_NE(o.detail.find(c.detail), std::string::npos) << c.output << ": " << o.detail;
  }
  guard.ExpectUnchanged();
  EXPECT_EQ(Entries(), before);
}

TEST_F(RinexJoinTest, OutputThatCannotBeCreatedIsAnIoError) {
  const Lines files = MakeThree();
  const Outcome o = Run(files, m_dir.File("no-such-folder/joined.NUO"));
  EXPECT_EQ(o.status, JOIN_IO_ERROR);
  EXPECT_NE(o.detail.find("cannot be created"), std::string::npos) << o.detail;
  // The three observation and three navigation files remain. A folder created for the output would
  // be a seventh entry.
  EXPECT_EQ(Entries().size(), 6u);
}

TEST_F(RinexJoinTest, ExistingOutputsAreReplacedOnSuccess) {
  const Lines files = MakeThree();
  WriteFile(Out(), "old observations\n");
  WriteFile(OutNav(), "old navigation\n");
  ASSERT_EQ(Run(files, Out()).status, JOIN_DONE);
  // Three times the lines of one input leaves no room for the older content, and also shows that
  // replacing did not append.
  EXPECT_EQ(DataLines(ReadFile(Out())).size(), 3 * DataLines(ReadFile(files[0])).size());
  EXPECT_NE(ReadFile(OutNav()), "old navigation\n");
}

TEST_F(RinexJoinTest, LinesAreCopiedByteForByteWithOnlyTheirEndsChanged) {
  RinexGenOptions crlf = FollowingFile(m_base, 30.0);
  // a has plain line feeds and b has CR LF, so both kinds of line end have to come out as CR LF,
  // without a second carriage return in b's lines.
  crlf.crlf = true;
  const std::string a = Make("a.05o", m_base);
  const std::string b = Make("b.05o", crlf);
  // Odd lines at the end of a, in an event record (four header lines): a
  // tab and the end-of-file mark, a lone CR, a line of the longest length
  // a RINEX 2 line has, and no newline after the last line. (NUL bytes and
  // longer lines are damage: record_check_test.)
  const std::string odd = std::string(28, ' ') + "4  4\n" + "tab\there\x1a\n" + "lone\rcr\n" +
                          std::string(80, 'w') + "\n" + "last";
  // The text is added to a's end and a is the earlier file, so the odd lines land just before b's
  // first line.
  WriteFile(a, ReadFile(a) + odd);
  ASSERT_EQ(Run({b, a}, Out()).status, JOIN_DONE);
  const std::string joined = ReadFile(Out());
  const std::string expectedOdd = std::string(28, ' ') + "4  4\r\n" + "tab\there\x1a\r\n" + "lone\rcr\r\n" +
                                  std::string(80, 'w') + "\r\n" + "last\r\n";
  const Lines bData = DataLines(ReadFile(b));
  // "last" has no line end in the input. Joined without one, it would run together with b's first
  // epoch line, so the search covers both lines and the CR LF between them.
  EXPECT_NE(joined.find(expectedOdd + bData.front() + "\r\n"), std::string::npos);
  EXPECT_EQ(DataLines(joined), Concat({DataLines(ReadFile(a)), bData}));
  EXPECT_TRUE(EveryLineEndsWithCrLf(joined));
}

TEST_F(RinexJoinTest, HeaderKeepsTheSystemAndEveryObservationType) {
  RinexGenOptions o = m_base;
  o.system = 'M';
  o.satellites = 14;
  // Eleven types do not fit in one header line, which holds nine in RINEX 2. C2 and L5 go to a
  // second line whose count field is blank, and the expected text below shows both lines.
  o.types = {"C1", "L1", "D1", "S1", "P1", "P2", "L2", "D2", "S2", "C2", "L5"};
  const Lines files = {Make("a.05o", o), Make("b.05o", FollowingFile(o, 30.0))};
  ASSERT_EQ(Run(files, Out()).status, JOIN_DONE);
  const std::string joined = ReadFile(Out());
  // Index 40 is the 41st column of the first header line, where RINEX keeps the satellite system.
  EXPECT_EQ(joined[40], 'M');
  EXPECT_NE(joined.find("    11    C1    L1    D1    S1    P1    P2    L2    D2    S2# / TYPES OF OBSERV \r\n"
                        "          C2    L5                                          # / TYPES OF OBSERV \r\n"),
            std::string::npos);
  GPSRinexObsFile out(Out());
  std::unique_ptr<RinexObsHeader> header = out.ReadObsHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->m_obsTypes, o.types);
  EXPECT_EQ(DataLines(joined), Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[1]))}));
}

TEST_F(RinexJoinTest, SingleInputKeepsItsHeader) {
  RinexGenOptions o = m_base;
  // Without this line in the input, the join has to add it from the data, which makes the output
  // header one line longer.
  o.timeOfLastObs = false;
  // Both lines are padded by hand to put their labels at column 60: 20 characters and 40 blanks,
  // then 6 and 54.
  o.extraHeaderLines = {std::string("a remark of the crew") + std::string(40, ' ') + "COMMENT             ",
                        std::string("    18") + std::string(54, ' ') + "LEAP SECONDS        "};
  const std::string a = Make("a.05o", o);
  const Outcome o1 = Run({a}, Out());
  ASSERT_EQ(o1.status, JOIN_DONE) << o1.detail;
  const std::string joined = ReadFile(Out());
  EXPECT_EQ(DataLines(joined), DataLines(ReadFile(a)));
  // Every input header line stands in the output, in order, but the date of
  // PGM / RUN BY / DATE; TIME OF LAST OBS follows TIME OF FIRST OBS.
  Lines input = SplitLines(ReadFile(a));
  // Cuts the list just after END OF HEADER: find_if gives the index of that line, and one more
  // includes it.
  input.resize(static_cast<size_t>(std::find_if(input.begin(), input.end(), [](const std::string& l) {
                                     return l.find("END OF HEADER") != std::string::npos;
                                   }) - input.begin()) + 1);
  Lines output = SplitLines(joined);
  // One line more than the input header, for the added TIME OF LAST OBS.
  output.resize(input.size() + 1);
  for (size_t i = 0, j = 0; i < input.size(); ++i, ++j) {
    if (input[i].find("PGM / RUN BY / DATE") != std::string::npos) {
      // The first 40 characters, program and agency, must stay. The date after them is that of the
      // join and cannot be foretold.
      EXPECT_EQ(output[j].substr(0, 40), input[i].substr(0, 40));
      continue;
    }
    EXPECT_EQ(output[j], input[i]) << "line " << i + 1;
    if (input[i].find("TIME OF FIRST OBS") != std::string::npos) {
      // The extra step of j passes over the added line, so the two headers are in step again for
      // the next one. The time is that of the last of 20 epochs, 570 s after midnight.
      EXPECT_EQ(output[++j], "  2005     4     2     0     9   30.0000000     GPS         TIME OF LAST OBS    ");
    }
  }
}

TEST_F(RinexJoinTest, InputWhoseHeaderEndsWithABlankLineGivesNoDataLines) {
  const Lines files = MakeThree();
  std::string text = ReadFile(files[1]);
  const size_t end = text.find("END OF HEADER");
  ASSERT_NE(end, std::string::npos);
  // Thirteen blanks replace the thirteen letters, so the length of the line and the position of
  // what follows do not change.
  text.replace(end, 13, std::string(13, ' '));
  WriteFile(files[1], text);
  const Outcome o = Run(files, Out());
  // The join succeeds under the default limit of 120 s although a and c alone lie 630 s apart, so
  // b still counts as standing between them even though it adds no data.
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  EXPECT_EQ(o.notices, (Lines{"b.05o has no END OF HEADER line: none of its data lines were copied"}));
  EXPECT_EQ(DataLines(ReadFile(Out())), Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[2]))}));
}

TEST_F(RinexJoinTest, InputsWithoutTimeOfLastObsAreScannedAndJoined) {
  RinexGenOptions o = m_base;
  o.timeOfLastObs = false;
  o.timeOfFirstObs = false;
  o.interval = 1.0;
  o.epochs = 3000;  // over a megabyte each: several read blocks
  o.satellites = 10;
  const Lines files = {Make("a.05o", o), Make("b.05o", FollowingFile(o, 1.0))};
  // a ends at 00:49:59 and b begins at 00:50:00. With a limit of 1 s, a scan that found an end one
  // epoch too early would see 2 s and refuse, so success shows that the times found are exact.
  const Outcome out = Run({files[1], files[0]}, Out(), 1);
  ASSERT_EQ(out.status, JOIN_DONE) << out.detail;
  EXPECT_EQ(DataLines(ReadFile(Out())), Concat({DataLines(ReadFile(files[0])), DataLines(ReadFile(files[1]))}));
}

TEST_F(RinexJoinTest, FifteenHundredOneMinuteFilesNeedOneOpenFileAtATime) {
#if defined(__unix__) || defined(__APPLE__)
  // Fewer open files allowed than there are inputs.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // Only the soft limit is lowered, which an ordinary process may raise again up to the hard
  // limit. A limit already below 200 is left as it is.
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 200);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
#endif
  RinexGenOptions o = m_base;
  // 1500 files of one minute cover 25 hours, so the series also passes midnight.
  o.epochs = 2;  // 00 and 30 s: one minute a file
  o.satellites = 4;
  Lines files;
  for (int i = 0; i < 1500; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "s%04d.05o", i);
    // Every hundredth file gets a navigation file, from s0000 to s1400: 15 in all, which leaves
    // 1485 missing.
    files.push_back(Make(name, o, i % 100 == 0));
    o = FollowingFile(o, 30.0);
  }
  Lines expected;
  for (const std::string& f : files) {
    const Lines data = DataLines(ReadFile(f));
    expected.insert(expected.end(), data.begin(), data.end());
  }
  // The expected lines were gathered in time order beforehand, so the join has to undo this
  // reversal.
  std::reverse(files.begin(), files.end());
  const Outcome out = Run(files, Out());
#if defined(__unix__) || defined(__APPLE__)
  // Put back before the next ASSERT, since a failing ASSERT leaves the test at once and the low
  // limit would stay for the tests after it.
  setrlimit(RLIMIT_NOFILE, &saved);
#endif
  ASSERT_EQ(out.status, JOIN_DONE) << out.detail;
  EXPECT_EQ(DataLines(ReadFile(Out())), expected);
  // The 1,485 missing navigation files share one notice.
  ASSERT_EQ(out.notices.size(), 1u);
  // rfind from position 0 gives 0 only if the notice begins with this text. The five names are the
  // earliest in time, although the files were listed in reverse, and 5 + 1480 makes 1485.
  EXPECT_EQ(out.notices[0].rfind("1485 navigation files were not found (s0001.05n, s0002.05n, s0003.05n, s0004.05n, s0005.05n and 1480 more)", 0), 0u)
      << out.notices[0];
}

}  // namespace

namespace {

TEST_F(RinexJoinTest, IntervalsAndMarkersOfTheInputs) {
  struct Case {
    const char* name;
    double intervalA, intervalB;  // 0: no INTERVAL line
    const char* markerB;
    const char* intervalLine;     // expected in the joined header, "" for none
    Lines notices;
  };
  const std::vector<Case> cases = {
      {"same sub-second interval", 0.2, 0.2, "SITE", "     0.200", {}},
      {"one states none", 1.0, 0.0, "SITE", "     1.000", {}},
      {"different intervals", 1.0, 2.0, "SITE", "",
       {"The inputs state different intervals (a.05o: 1 s, b.05o: 2 s): the joined header has no INTERVAL line"}},
      {"another station", 1.0, 1.0, "SITB", "     1.000",
       {"b.05o: set-up lines change from a.05o (MARKER NAME): carried as an event record"}},
  };
  for (const Case& c : cases) {
    RinexGenOptions a = m_base;
    // A case value of 0 means that the line is left out, not that the epochs have no spacing: they
    // are then generated 1 s apart.
    a.interval = c.intervalA > 0 ? c.intervalA : 1.0;
    a.intervalLine = c.intervalA > 0;
    RinexGenOptions b = FollowingFile(a, a.interval);
    // Set after b's start has been fixed, so another interval changes b's own epochs and not the
    // gap after a.
    b.interval = c.intervalB > 0 ? c.intervalB : a.interval;
    b.intervalLine = c.intervalB > 0;
    b.marker = c.markerB;
    const Lines files = {Make("a.05o", a), Make("b.05o", b)};
    const Outcome o = Run(files, Out());
    ASSERT_EQ(o.status, JOIN_DONE) << c.name << ": " << o.detail;
    EXPECT_EQ(o.notices, c.notices) << c.name;
    const std::string joined = ReadFile(Out());
    // The label with its padding and CR LF is matched as a whole. It begins 60 characters into its
    // line, so at - 60 is the start of the line, and the value fills the first ten characters.
    const size_t at = joined.find("INTERVAL            \r\n");
    if (*c.intervalLine == '\0') {
      EXPECT_EQ(at, std::string::npos) << c.name;
    } else {
      ASSERT_NE(at, std::string::npos) << c.name;
      EXPECT_EQ(joined.substr(at - 60, 10), c.intervalLine) << c.name;
    }
    // Another marker is carried before b's data: b's MARKER NAME line.
    const Lines marker = std::string(c.markerB) == "SITE"
                             ? Lines{}
                             : Lines{" 05  4  2  0  0 20.0000000  4  1", HeaderLine(ReadFile(files[1]), "MARKER NAME")};
    EXPECT_EQ(HeaderLine(joined, "MARKER NAME"), HeaderLine(ReadFile(files[0]), "MARKER NAME")) << c.name;
    EXPECT_EQ(DataLines(joined), Concat({DataLines(ReadFile(files[0])), marker, DataLines(ReadFile(files[1]))}))
        << c.name;
  }
}

TEST_F(RinexJoinTest, ACutOffLastEpochNeverReachesTheOutput) {
  const Lines files = MakeThree();
  // b ends in the middle of its last epoch: that epoch is left out, and b
  // ends (for the gap check and the order) at the epoch before.
  const std::string b = ReadFile(files[1]);
  // Taking 100 characters off the end damages only the last epoch. b then ends at 00:19:00, and
  // the 60 s to c's first epoch are still within the limit of 120 s.
  WriteFile(files[1], b.substr(0, b.size() - 100));
  const Outcome o = Run(files, Out());
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  ASSERT_EQ(o.notices.size(), 1u);
  EXPECT_EQ(o.notices[0], "b.05o: its last epoch, 2005-04-02 00:19:30, is incomplete and is left out");
  // Taken from the text read before the cut, so the expected lines do not depend on the damaged
  // file.
  Lines bData = DataLines(b);
  bData.resize(bData.size() - 9);  // the epoch line and its 8 satellites
  EXPECT_EQ(DataLines(ReadFile(Out())),
            Concat({DataLines(ReadFile(files[0])), bData, DataLines(ReadFile(files[2]))}));
}

// The header of a RINEX text: up to and with its END OF HEADER line.
std::string HeaderOf(const std::string& text) {
  // Text without the label comes back whole.
  const size_t label = text.find("END OF HEADER");
  const size_t end = text.find('\n', label);
  return label == std::string::npos ? text : text.substr(0, end + 1);
}

// A header-only input holds no epoch: it is passed over with a notice, its
// stated times and header lines are not used, and the files that hold data
// are checked against each other.
TEST_F(RinexJoinTest, InputWithoutEpochsIsPassedOverWherever) {
  struct Case {
    const char* name;
    size_t empty;      // which of a, b, c holds no epoch
    double version;
    const char* tail;  // what follows its header
  };
  // One of the three files is reduced to its header in each case. Some cases add blank lines after
  // it, which must not be taken for data either.
  const Case cases[] = {
      {"first", 0, 2.11, ""},
      {"middle", 1, 2.11, ""},
      {"last", 2, 2.11, "\n   \n\n"},
      {"first, RINEX 3", 0, 3.04, "\n\n"},
      {"middle, RINEX 3", 1, 3.04, ""},
      {"last, RINEX 3", 2, 3.04, ""},
  };
  for (const Case& c : cases) {
    // The cases share one folder, and the middle case expects no output, so what an earlier case
    // wrote has to go first.
    std::filesystem::remove(Out());
    RinexGenOptions a = m_base;
    a.version = c.version;
    a.epochs = 120;  // hourly files
    const RinexGenOptions b = FollowingFile(a, 30.0);
    const Lines files = {Make("a.05o", a), Make("b.05o", b), Make("c.05o", FollowingFile(b, 30.0))};
    const std::string emptied = ReadFile(files[c.empty]);
    // Its header says more than the others': an extra comment.
    std::string header = HeaderOf(emptied);
    // The label stands 60 characters into its line, so this position is the start of the END OF
    // HEADER line, and the comment becomes the last line before it.
    header.insert(header.rfind("END OF HEADER") - 60,
                  testing_support::HeaderLine("ONLY IN THE EMPTY ONE", "COMMENT") + "\n");
    WriteFile(files[c.empty], header + c.tail);
    Lines full;
    for (size_t k = 0; k < files.size(); ++k)
      if (k != c.empty) full.push_back(files[k]);
    const Lines notice = {FileNameOf(files[c.empty]) + ": holds no observation epoch"};

    const Outcome o = Run(files, Out());
    if (c.empty == 1) {
      // The hour it stood in is a gap between a and c.
      EXPECT_EQ(o.status, JOIN_GAP) << c.name;
      // Hourly files: a ends at 00:59:30 and c begins at 02:00:00, which gives 3600 + 30 = 3630 s.
      // The times stated in b's header must not shorten this.
      EXPECT_NE(o.detail.find("a.05o ends 2005-04-02 00:59:30, c.05o begins 2005-04-02 02:00:00: gap 3630 s, more "
                              "than 120 s"),
                std::string::npos)
          << c.name << ": " << o.detail;
      EXPECT_EQ(o.notices, notice) << c.name;
      EXPECT_FALSE(testing_support::FileExists(Out())) << c.name;
      continue;
    }
    ASSERT_EQ(o.status, JOIN_DONE) << c.name << ": " << o.detail;
    EXPECT_EQ(o.notices, notice) << c.name;
    const std::string joined = ReadFile(Out());
    EXPECT_EQ(DataLines(joined), Concat({DataLines(ReadFile(full[0])), DataLines(ReadFile(full[1]))})) << c.name;
    // First and last times come from the two files that hold data. If a is the empty one, the
    // joined header has to begin with b's time and not with the one a states.
    EXPECT_EQ(HeaderLine(joined, "TIME OF FIRST OBS"), HeaderLine(ReadFile(full[0]), "TIME OF FIRST OBS")) << c.name;
    EXPECT_EQ(HeaderLine(joined, "TIME OF LAST OBS"), HeaderLine(ReadFile(full[1]), "TIME OF LAST OBS")) << c.name;
    EXPECT_EQ(joined.find("ONLY IN THE EMPTY ONE"), std::string::npos) << c.name;
  }
}

TEST_F(RinexJoinTest, OnlyInputsWithoutEpochsIsAnIoError) {
  const Lines files = MakeThree();
  // The navigation files stay where they are, so the run also shows that they alone do not make a
  // join.
  for (const std::string& file : files) WriteFile(file, HeaderOf(ReadFile(file)));
  const Outcome o = Run(files, Out());
  EXPECT_EQ(o.status, JOIN_IO_ERROR);
  EXPECT_EQ(o.notices, (Lines{"a.05o: holds no observation epoch", "b.05o: holds no observation epoch",
                              "c.05o: holds no observation epoch"}));
  EXPECT_FALSE(testing_support::FileExists(Out()));
}

// The data lines of a real RINEX 2 text in pieces of about count epochs
// each, cut at epoch lines (a two-digit year, month, day, hour, minute,
// seconds with seven decimals and a flag).
std::vector<Lines> CutAtEpochs(const Lines& data, size_t count) {
  static const std::regex epochLine("^ [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9]\\.[0-9]{7}  [0-6]");
  std::vector<Lines> pieces;
  size_t epochs = 0;
  for (const std::string& line : data) {
    // The counter moves only on lines that match, because && stops at the first false. With count
    // 40 a new piece starts at epochs 0, 40 and 80. count must not be 0, and the last piece may be
    // shorter.
    if (std::regex_search(line, epochLine) && epochs++ % count == 0) pieces.emplace_back();
    // Lines before the first epoch line belong to no piece and are dropped. Satellite and
    // continuation lines go with the epoch before them.
    if (!pieces.empty()) pieces.back().push_back(line);
  }
  return pieces;
}

// The header must bring its own final newline, otherwise the first data line would be attached to
// it.
std::string JoinLines(const std::string& header, const Lines& lines) {
  std::string text = header;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(RinexJoinTest, RealFileWithAPieceWithoutEpochs) {
  const std::string shared = testing_support::SharedDataDir();
  const std::string real = shared + "/rinex/07590920.05o";
  if (shared.empty() || !testing_support::FileExists(real))
    GTEST_SKIP() << "../shared/data is not there: a real file cut into pieces not tested";
  const std::string text = ReadFile(real);
  const std::string header = HeaderOf(text);
  const std::vector<Lines> pieces = CutAtEpochs(DataLines(text), 40);
  // The test uses pieces 0, 1 and 2, so a file with fewer pieces has to stop here before pieces[2]
  // is read.
  ASSERT_GE(pieces.size(), 3u);
  // The first three pieces, the middle one its header alone.
  const Lines files = {m_dir.File("p1.05o"), m_dir.File("p2.05o"), m_dir.File("p3.05o")};
  WriteFile(files[0], JoinLines(header, pieces[0]));
  WriteFile(files[1], header);
  WriteFile(files[2], JoinLines(header, pieces[2]));
  // The three files carry the same header, so its stated times cannot tell them apart. That p1 is
  // said to end before p3 begins has to come from their data lines.
  const Outcome refused = Run(files, Out());
  EXPECT_EQ(refused.status, JOIN_GAP) << refused.detail;
  EXPECT_NE(refused.detail.find("p1.05o ends"), std::string::npos) << refused.detail;
  EXPECT_NE(refused.detail.find("p3.05o begins"), std::string::npos) << refused.detail;

  // A limit of a whole day, 86400 s, admits the gap left by the second piece.
  const Outcome joined = Run(files, Out(), 24 * 3600);
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(joined.notices, (Lines{"p2.05o: holds no observation epoch",
                                   "no navigation files were found beside the inputs"}));
  EXPECT_EQ(DataLines(ReadFile(Out())), Concat({pieces[0], pieces[2]}));
}

}  // namespace
