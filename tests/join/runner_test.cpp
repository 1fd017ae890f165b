// The join's outline with a format of the test's own: what a strict request
// refuses, what it lets through, and what the outcome tells of the inputs.
#include "join/runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/progress.h"
#include "join/outputs.h"
#include "support/test_files.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Stands in for the caller's progress display in both helpers below: it drops every fraction and
// never asks to cancel, so a join's outcome depends on the format and the request alone.
class NoCancel : public ProgressSink {
 public:
  void SetFraction(double) override {}
  bool IsCancelRequested() const override { return false; }
};

// Joins its inputs' text one after the other. Each input gets an hour from
// its place in the list; an input named in passOver is passed over. The
// notices given are added where a format finds them: while reading, in
// Prepare and while writing.
class TextFormat : public JoinFormat {
 public:
  // Compared with the whole input path, so it has to be what dir.File gives. Left empty, it
  // matches none of the inputs that Join makes.
  std::string passOver;
  Notices onRead, onPrepare, onWrite;

  void PlanFiles(const JoinRequest& request, JoinPlan* plan) const override {
    for (const std::string& input : request.inputs) plan->reads.push_back({input, FileRole::kInput, std::string()});
    plan->writes.push_back({request.output, FileRole::kObservationOutput, std::string()});
  }
  Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) override {
    m_request = request;
    // The hour is the place in the request, also after an input was passed over. With b.txt passed
    // over, a.txt spans 00:00:00 to 00:59:30 and c.txt still 02:00:00 to 02:59:30.
    for (size_t i = 0; i < request.inputs.size(); ++i) {
      const std::string& path = request.inputs[i];
      if (path == passOver) {
        notices->push_back(PassedOver(path, "holds nothing", path + ": holds nothing"));
        // Skips both lists below, so that spans and m_read stay parallel: the indices that Prepare
        // gets count the inputs that were read, not those requested.
        continue;
      }
      const int hour = static_cast<int>(i);
      spans->push_back(InputSpan{path, GPSTime(2026, 12, 17, hour, 0, 0.0), GPSTime(2026, 12, 17, hour, 59, 30.0),
                                 "text", "GPS"});
      m_read.push_back(path);
    }
    notices->insert(notices->end(), onRead.begin(), onRead.end());
    return Status::Ok();
  }
  Status CheckSetup(size_t, size_t) const override { return Status::Ok(); }
  // The hourly spans never share an epoch.
  BoundaryRecords CompareBoundaryEpochs(size_t, size_t) override { return BoundaryRecords::kDifferent; }
  void SkipFirstEpoch(size_t) override {}
  std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                   Notices* notices) override {
    // Write is not given the order, so it is kept here for it.
    m_order = order;
    notices->insert(notices->end(), onPrepare.begin(), onPrepare.end());
    return {{request.output, FileRole::kObservationOutput, std::string()}};
  }
  Status Write(JoinOutputs& outputs, JoinProgress&, Notices* notices) override {
    std::string detail;
    // Prepare returned a single file, so the stream is opened for number 0.
    std::FILE* stream = outputs.OpenStream(0, "wb", &detail);
    if (stream == nullptr) return Status::IoError(detail);
    for (size_t index : m_order) {
      const std::string text = ReadFile(m_read[index]);
      std::fwrite(text.data(), 1, text.size(), stream);
    }
    std::fclose(stream);
    // Added once the whole text is written. A left-out notice from here can therefore refuse a
    // strict join only after Write has done its work, and the older output must survive even then.
    notices->insert(notices->end(), onWrite.begin(), onWrite.end());
    return Status::Ok();
  }

 private:
  JoinRequest m_request;
  std::vector<std::string> m_read;
  std::vector<size_t> m_order;
};

struct Joined {
  JoinOutcome outcome;
  std::string output;  // the output's content afterwards
};

// Sets up three inputs and an older output, runs the join and reads the output back, so a refused
// join can be told from one that wrote. The format gathers its read paths in m_read and never
// clears them, so each call needs a fresh format.
Joined Join(const TempDir& dir, TextFormat& format, bool strict) {
  WriteFile(dir.File("a.txt"), "first\n");
  WriteFile(dir.File("b.txt"), "second\n");
  WriteFile(dir.File("c.txt"), "third\n");
  WriteFile(dir.File("out.txt"), "older output\n");
  JoinRequest request;
  request.inputs = {dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt")};
  request.output = dir.File("out.txt");
  // In seconds, and wide enough for a passed over input: neighbours are 30 s apart, but without
  // b.txt the gap from 00:59:30 to 02:00:00 is 3630 s.
  request.maxGap = 7200;
  request.strict = strict;
  NoCancel sink;
  Joined joined;
  joined.outcome = RunJoin(request, format, sink);
  joined.output = ReadFile(dir.File("out.txt"));
  return joined;
}

// Runs each place a notice can come from twice, strict and not. The same notice must refuse the
// first join and let the second replace the older output.
TEST(RunJoinStrictTest, ALeftOutNoticeFoundAnywhereRefusesAStrictJoinAndKeepsTheOlderOutput) {
  const struct {
    const char* where;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*add)(TextFormat&);
  } cases[] = {
      {"passed over", [](TextFormat& f) { f.passOver = "b.txt"; }},
      {"on read", [](TextFormat& f) { f.onRead.push_back(LeftOut("a.txt: its last line is left out")); }},
      {"in prepare", [](TextFormat& f) { f.onPrepare.push_back(LeftOut("a.txt: its last line is left out")); }},
      {"while writing", [](TextFormat& f) { f.onWrite.push_back(LeftOut("a.txt: its last line is left out")); }},
  };
  for (const auto& c : cases) {
    for (const bool strict : {true, false}) {
      TempDir dir;
      TextFormat format;
      c.add(format);
      // The case holds only the bare name, since the directory is made anew for each run;
      // ReadInputs compares whole paths.
      if (!format.passOver.empty()) format.passOver = dir.File(format.passOver);
      // Pushed after the case's own notice, so it is the last one in every case. As only Write
      // adds it, finding it at the back also shows that a strict join goes on through Write, even
      // when a left-out notice was already found on reading.
      format.onWrite.push_back(Notice("written once"));  // information: no part of the refusal
      const Joined joined = Join(dir, format, strict);
      const std::string what = std::string(c.where) + (strict ? ", strict" : "");
      if (strict) {
        EXPECT_EQ(joined.outcome.status.code(), JOIN_LEFT_OUT) << what;
        // The detail has to be exactly the left-out text; a trace of "written once" in it would
        // fail the comparison.
        const std::string expected = format.passOver.empty() ? "a.txt: its last line is left out"
                                                             : format.passOver + ": holds nothing";
        EXPECT_EQ(joined.outcome.status.detail(), expected) << what;
        EXPECT_EQ(joined.output, "older output\n") << what;
        EXPECT_TRUE(joined.outcome.summary.outputs.empty()) << what;
      } else {
        EXPECT_TRUE(joined.outcome.status.ok()) << what << ": " << joined.outcome.status.detail();
        EXPECT_NE(joined.output, "older output\n") << what;
      }
      // Stops the test here if there are no notices, as back() on an empty vector is undefined.
      ASSERT_FALSE(joined.outcome.notices.empty()) << what;
      EXPECT_EQ(joined.outcome.notices.back().text, "written once") << what;
    }
  }
}

TEST(RunJoinStrictTest, InformationAloneLetsAStrictJoinThrough) {
  TempDir dir;
  TextFormat format;
  // A bare text turns into a notice that counts as information, from a literal here and from a
  // std::string on the next line; the IsLeftOut checks at the end hold both to that.
  format.onRead.push_back("the inputs name different markers");
  format.onPrepare.push_back(std::string("no navigation files were found beside the inputs"));
  const Joined joined = Join(dir, format, true);
  EXPECT_TRUE(joined.outcome.status.ok()) << joined.outcome.status.detail();
  EXPECT_EQ(joined.output, "first\nsecond\nthird\n");
  ASSERT_EQ(joined.outcome.notices.size(), 2u);
  EXPECT_FALSE(joined.outcome.notices[0].IsLeftOut());
  EXPECT_FALSE(joined.outcome.notices[1].IsLeftOut());
}

// LeftOutDetail joins the left-out texts with "; " and steps over information. A passed over input
// adds its third argument, "x: why", to the detail, while its path and reason stay readable as
// separate fields.
TEST(RunJoinStrictTest, AllLeftOutNoticesMakeTheDetailInTheOrderFound) {
  Notices notices = {LeftOut("one"), Notice("information"), PassedOver("/d/x", "why", "x: why"), LeftOut("three")};
  EXPECT_EQ(LeftOutDetail(notices), "one; x: why; three");
  EXPECT_EQ(LeftOutDetail({Notice("information")}), "");
  EXPECT_TRUE(notices[2].IsLeftOut());
  EXPECT_EQ(notices[2].input, "/d/x");
  EXPECT_EQ(notices[2].reason, "why");
}

TEST(RunJoinOutcomeTest, TellsTheInputsInJoinOrderAndThoseSkipped) {
  TempDir dir;
  TextFormat format;
  format.passOver = dir.File("b.txt");
  const Joined joined = Join(dir, format, false);
  ASSERT_TRUE(joined.outcome.status.ok()) << joined.outcome.status.detail();
  ASSERT_EQ(joined.outcome.inputs.size(), 2u);
  EXPECT_EQ(joined.outcome.inputs[0].path, dir.File("a.txt"));
  EXPECT_EQ(joined.outcome.inputs[1].path, dir.File("c.txt"));
  // Hour 2 shows that c.txt kept its own span although it is now second in the list.
  EXPECT_EQ(joined.outcome.inputs[1].first, GPSTime(2026, 12, 17, 2, 0, 0.0));
  EXPECT_EQ(joined.outcome.inputs[1].form, "text");
  ASSERT_EQ(joined.outcome.skipped.size(), 1u);
  EXPECT_EQ(joined.outcome.skipped[0].path, dir.File("b.txt"));
  EXPECT_EQ(joined.outcome.skipped[0].reason, "holds nothing");
  EXPECT_EQ(joined.output, "first\nthird\n");
}

// Spans as the test gives them (minutes of one day), with the repeated
// epochs found as the test says; records which calls the outline made.
class SpanFormat : public TextFormat {
 public:
  struct Span {
    double first, last;  // minutes
  };
  // One for each input, in the same order; JoinSpans makes the inputs from this list, so
  // ReadInputs can index it without a check.
  std::vector<Span> spans;
  RepeatedEpochs repeated;            // what LeaveOutEpochsThrough finds
  Status setup = Status::Ok();        // what CheckSetup gives every pair
  std::vector<std::string> leftOut;   // "index@through" for each call
  std::vector<size_t> prepared;

  Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* out, Notices*) override {
    for (size_t i = 0; i < request.inputs.size(); ++i)
      out->push_back(InputSpan{request.inputs[i], At(spans[i].first), At(spans[i].last), "text", "GPS"});
    return Status::Ok();
  }
  Status CheckSetup(size_t, size_t) const override { return setup; }
  // Only notes the call and hands back the prepared answer, whatever the index. The test thus
  // decides which epochs count as repeated, and checks separately what the outline asked for.
  BoundaryRecords LeaveOutEpochsThrough(size_t index, const GPSTime& through, RepeatedEpochs* found) override {
    leftOut.push_back(std::to_string(index) + "@" + FormatCalendarTime(through));
    *found = repeated;
    return BoundaryRecords::kSame;
  }
  std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                   Notices*) override {
    prepared = order;
    return {{request.output, FileRole::kObservationOutput, std::string()}};
  }
  // Leaves an empty output: the tests with this format look at the outcome and the recorded calls,
  // not at the content.
  Status Write(JoinOutputs& outputs, JoinProgress&, Notices*) override {
    std::string detail;
    std::FILE* stream = outputs.OpenStream(0, "wb", &detail);
    if (stream == nullptr) return Status::IoError(detail);
    std::fclose(stream);
    return Status::Ok();
  }
  // Splits minutes of the day into hour, minute and seconds: 60.5 gives hour 1, minute 0 and 0.5 *
  // 60 = 30 s, so 01:00:30.
  static GPSTime At(double minutes) {
    return GPSTime(2026, 12, 17, static_cast<int>(minutes) / 60, static_cast<int>(minutes) % 60,
                   (minutes - static_cast<int>(minutes)) * 60.0);
  }
};

// Takes the request by value and replaces its inputs and output, while the caller's policy, gap
// and other settings stay. The files are named a.txt, b.txt and so on by index, which the expected
// notices rely on.
JoinOutcome JoinSpans(const TempDir& dir, SpanFormat& format, JoinRequest request) {
  request.inputs.clear();
  for (size_t i = 0; i < format.spans.size(); ++i) {
    request.inputs.push_back(dir.File(std::string(1, static_cast<char>('a' + i)) + ".txt"));
    WriteFile(request.inputs.back(), "x\n");
  }
  request.output = dir.File("out.txt");
  NoCancel sink;
  return RunJoin(request, format, sink);
}

// With kKeepFirst: a file within the one before is left out and the next
// file follows the one before it; a later file overlapping it has its
// epochs up to that file's last left out, its gap measured from the first
// epoch kept. Without it, or with a negative gap, the overlap is refused.
TEST(RunJoinOverlapTest, KeepFirstLeavesOutFilesWithinAndRepeatedEpochs) {
  TempDir dir;
  SpanFormat format;
  // b.txt (00:10 to 00:40) lies wholly within a.txt (00:00 to 01:00), while c.txt (00:50 to 02:00)
  // only overlaps its end.
  format.spans = {{0, 60}, {10, 40}, {50, 120}};
  // Ten minutes at 30 s, both ends counted: 20 steps, 21 epochs. The first one kept is then
  // 01:00:30, 30 s after the last of a.txt.
  format.repeated.count = 21;
  format.repeated.first = SpanFormat::At(50);
  format.repeated.last = SpanFormat::At(60);
  format.repeated.next = SpanFormat::At(60.5);
  JoinRequest request;
  request.overlap = OverlapPolicy::kKeepFirst;
  const JoinOutcome o = JoinSpans(dir, format, request);
  ASSERT_TRUE(o.status.ok()) << o.status.detail();
  // A single call, for c.txt and up to the last epoch of a.txt: b.txt was dropped whole, so it
  // neither needs the call nor serves as the file before c.txt.
  EXPECT_EQ(format.leftOut, std::vector<std::string>{"2@2026-12-17 01:00:00"});
  EXPECT_EQ(format.prepared, (std::vector<size_t>{0, 2}));
  ASSERT_EQ(o.inputs.size(), 2u);
  EXPECT_EQ(o.inputs[1].path, dir.File("c.txt"));
  ASSERT_EQ(o.skipped.size(), 1u);
  EXPECT_EQ(o.skipped[0].path, dir.File("b.txt"));
  EXPECT_EQ(o.skipped[0].reason, "within a.txt");
  EXPECT_EQ(o.summary.files, 2);
  ASSERT_EQ(o.notices.size(), 2u);
  EXPECT_EQ(o.notices[0].text, "b.txt: its epochs from 00:10:00 to 00:40:00 are all within those of a.txt: the file "
                               "is left out");
  EXPECT_EQ(o.notices[1].text, "c.txt: 21 epochs from 00:50:00 to 01:00:00 are already in a.txt and are left out");
  EXPECT_TRUE(o.notices[0].IsLeftOut() && o.notices[1].IsLeftOut());

  // The gap from a's last epoch to c's first kept one is checked.
  TempDir gapDir;
  SpanFormat gapped = format;
  // From 01:00:00 to 01:03:00 is 180 s, more than the 120 s allowed below. Measured from c.txt's
  // original start at 00:50:00, no gap would show.
  gapped.repeated.next = SpanFormat::At(63);
  request.maxGap = 120;
  EXPECT_EQ(JoinSpans(gapDir, gapped, request).status.code(), JOIN_GAP);

  for (const int maxGap : {120, -1}) {
    TempDir other;
    SpanFormat refused = format;
    // The copy carries over the call recorded by the first join, which would spoil the check that
    // none is made here.
    refused.leftOut.clear();
    JoinRequest plain;
    plain.maxGap = maxGap;
    // Pairs each gap with the policy that makes it a refusal: 120 with kRefuse, and -1 with
    // kKeepFirst, where the negative gap outweighs the policy.
    plain.overlap = maxGap < 0 ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse;
    EXPECT_EQ(JoinSpans(other, refused, plain).status.code(), JOIN_OVERLAP) << maxGap;
    EXPECT_TRUE(refused.leftOut.empty());
  }
}

// allowFirmwareChange turns a JOIN_CHAN_VERSION of the set-up check into a
// notice; any other refusal stays.
TEST(RunJoinOverlapTest, FirmwareChangeIsANoticeWhenAllowed) {
  const struct {
    int code;
    bool allow;
    int expected;
  } cases[] = {{JOIN_CHAN_VERSION, false, JOIN_CHAN_VERSION},
               {JOIN_CHAN_VERSION, true, JOIN_DONE},
               {JOIN_RECEIVER_TYPE, true, JOIN_RECEIVER_TYPE}};
  for (const auto& c : cases) {
    TempDir dir;
    SpanFormat format;
    // The files are 30 s apart and do not overlap, so the set-up check alone decides the result.
    format.spans = {{0, 60}, {60.5, 120}};
    format.setup = Status(c.code, "a.txt has version \"1\", b.txt has \"2\"");
    JoinRequest request;
    request.allowFirmwareChange = c.allow;
    const JoinOutcome o = JoinSpans(dir, format, request);
    EXPECT_EQ(o.status.code(), c.expected) << c.code << " " << c.allow;
    if (c.expected == JOIN_DONE) {
      ASSERT_EQ(o.notices.size(), 1u);
      // The refusal's own detail is reused as the start of the notice, so the user still reads
      // both versions.
      EXPECT_EQ(o.notices[0].text, "a.txt has version \"1\", b.txt has \"2\": joined across the firmware change");
      EXPECT_FALSE(o.notices[0].IsLeftOut());
    }
  }
}

}  // namespace
