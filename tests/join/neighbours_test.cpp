// The outline's decision on an epoch in both of two neighbours, the same for
// every format: the format is asked about the two records only for such a
// pair, and its answer decides between writing the epoch once and refusing.
#include "join/neighbours.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "io/path.h"
#include "io/progress.h"
#include "join/format.h"
#include "join/outputs.h"
#include "join/runner.h"
#include "support/test_files.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// GPS week 1315 begins on 2005-03-20, so second 345600 is 2005-03-24 00:00:00 and second 345630 is
// the 00:00:30 named in the messages below.
constexpr int kWeek = 1315;

InputSpan Span(const std::string& path, double first, double last) {
  return InputSpan{path, GPSTime(first, kWeek), GPSTime(last, kWeek), "", "GPS"};
}

TEST(BoundaryEpochDecision, SharedOnlyWhenTheTimesAreEqual) {
  const InputSpan a = Span("/d/a.05o", 345600.0, 345630.0);
  EXPECT_TRUE(SharesBoundaryEpoch(a, Span("/d/b.05o", 345630.0, 345660.0)));
  // Equal as GPSTime compares them: within its tolerance.
  EXPECT_TRUE(SharesBoundaryEpoch(a, Span("/d/b.05o", 345630.000001, 345660.0)));
  // One second after the end of a is a gap, and a start equal to the first epoch of a, as in the
  // next line, is an overlap of 30 s. Only the last epoch of the earlier file against the first of
  // the later one counts.
  EXPECT_FALSE(SharesBoundaryEpoch(a, Span("/d/b.05o", 345631.0, 345660.0)));
  EXPECT_FALSE(SharesBoundaryEpoch(a, Span("/d/b.05o", 345600.0, 345660.0)));
}

TEST(BoundaryEpochDecision, EachAnswerGivesItsOutcome) {
  const InputSpan a = Span("/d/a.05o", 345600.0, 345630.0);
  const InputSpan b = Span("/d/b.05o", 345630.0, 345660.0);
  const struct {
    BoundaryRecords found;
    int status;
    std::string detail;
    std::string notice;
  } cases[] = {
      {BoundaryRecords::kSame, JOIN_DONE, "",
       "b.05o: its first epoch 2005-03-24 00:00:30 is also the last of a.05o and is written once"},
      {BoundaryRecords::kDifferent, JOIN_OVERLAP,
       "a.05o and b.05o both hold the epoch 2005-03-24 00:00:30, with different data", ""},
      {BoundaryRecords::kUnclear, JOIN_OVERLAP,
       "a.05o and b.05o both hold the epoch 2005-03-24 00:00:30, whose records cannot be made out to compare them", ""},
      {BoundaryRecords::kUnreadable, JOIN_IO_ERROR,
       "a.05o and b.05o both hold the epoch 2005-03-24 00:00:30, whose records cannot be read to compare them", ""},
  };
  for (const auto& c : cases) {
    std::string notice;
    // The answer is handed in, so the paths need not exist. kSame gives a notice and no detail,
    // the other answers a detail and no notice. kDifferent and kUnclear share the code
    // JOIN_OVERLAP, so only the detail tells them apart.
    const Status status = CheckBoundaryEpoch(a, b, c.found, &notice);
    EXPECT_EQ(status.code(), c.status);
    EXPECT_EQ(status.detail(), c.detail);
    EXPECT_EQ(notice, c.notice);
  }
}

// A format whose inputs are spans given beforehand: it answers the
// boundary question as told and records what the outline asks of it.
class ScriptedFormat : public JoinFormat {
 public:
  // The spans must stand in the order of the request's inputs, because the outline and this class
  // both refer to an input by its index.
  ScriptedFormat(std::vector<InputSpan> spans, BoundaryRecords answer) : m_spans(std::move(spans)), m_answer(answer) {}

  void PlanFiles(const JoinRequest& request, JoinPlan* plan) const override {
    for (const std::string& input : request.inputs) plan->reads.push_back({input, FileRole::kInput, std::string()});
    plan->writes.push_back({request.output, FileRole::kObservationOutput, std::string()});
  }
  // Hands out a copy, since Write still needs the paths in m_spans. The input files are not opened
  // here, so their content does not matter.
  Status ReadInputs(const JoinRequest&, std::vector<InputSpan>* spans, Notices*) override {
    *spans = m_spans;
    return Status::Ok();
  }
  Status CheckSetup(size_t, size_t) const override { return Status::Ok(); }
  // Both arguments are indexes into the inputs as listed, not positions in time order. Recording
  // each pair lets a test see which neighbours were asked about, and that others were not.
  BoundaryRecords CompareBoundaryEpochs(size_t earlier, size_t later) override {
    asked.emplace_back(earlier, later);
    return m_answer;
  }
  // Only notes the index; Write acts on it later, so the call has to come before Write.
  void SkipFirstEpoch(size_t index) override { skipped.push_back(index); }
  std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order, Notices*) override {
    // Write is not given the order, so it is kept here. For the inputs c, a, b it is {1, 2, 0}.
    m_order = order;
    return {{request.output, FileRole::kObservationOutput, std::string()}};
  }
  // Writes the names of the inputs in order, a skipped first epoch marked.
  Status Write(JoinOutputs& outputs, JoinProgress&, Notices*) override {
    std::string detail;
    std::FILE* stream = outputs.OpenStream(0, "wb", &detail);
    if (stream == nullptr) return Status::IoError(detail);
    for (size_t index : m_order) {
      bool skip = false;
      // skipped holds input indexes, so it is compared with index and not with the position in
      // m_order. With the order {1, 2, 0} and skipped {2}, the mark lands on the second line
      // written, that of b.05o.
      for (size_t s : skipped) skip = skip || s == index;
      std::fprintf(stream, "%s%s\n", FileNameOf(m_spans[index].path).c_str(),
                   skip ? " from its second epoch" : "");
    }
    // Buffered text may reach the disk only in fclose, so its result decides the status.
    return std::fclose(stream) == 0 ? Status::Ok() : Status::IoError("cannot write");
  }

  std::vector<std::pair<size_t, size_t>> asked;
  std::vector<size_t> skipped;

 private:
  std::vector<InputSpan> m_spans;
  BoundaryRecords m_answer;
  std::vector<size_t> m_order;
};

// Never asks for a cancel, so a join ends only by its own outcome.
class Quiet : public ProgressSink {
 public:
  void SetFraction(double) override {}
  bool IsCancelRequested() const override { return false; }
};

TEST(BoundaryEpochDecision, TheOutlineAsksOnlyAboutSharedEpochsAndActsOnTheAnswer) {
  TempDir dir;
  // Listed out of order: c (index 0) follows b (2) after 30 s; b begins at
  // the epoch a (1) ends with.
  const std::vector<std::string> names = {"c.05o", "a.05o", "b.05o"};
  JoinRequest request;
  for (const std::string& name : names) {
    request.inputs.push_back(dir.File(name));
    WriteFile(request.inputs.back(), "data\n");
  }
  request.output = dir.File("joined.05o");
  // Parallel to request.inputs. By time the files run a, b, c: a and b meet at 345630, while b
  // ends at 345660 and c begins at 345690.
  const std::vector<InputSpan> spans = {Span(request.inputs[0], 345690.0, 345720.0),
                                        Span(request.inputs[1], 345600.0, 345630.0),
                                        Span(request.inputs[2], 345630.0, 345660.0)};
  // kSame must come last: all cases share one output path, and the file it writes would make the
  // check for a missing output fail in a refused case after it.
  const struct {
    BoundaryRecords answer;
    int status;
  } cases[] = {{BoundaryRecords::kDifferent, JOIN_OVERLAP},
               {BoundaryRecords::kUnclear, JOIN_OVERLAP},
               {BoundaryRecords::kUnreadable, JOIN_IO_ERROR},
               {BoundaryRecords::kSame, JOIN_DONE}};
  for (const auto& c : cases) {
    // A new format for each case, so that asked and skipped start empty.
    ScriptedFormat format(spans, c.answer);
    Quiet sink;
    const JoinOutcome outcome = RunJoin(request, format, sink);
    EXPECT_EQ(outcome.status.code(), c.status) << outcome.status.detail();
    // One question in every case, with the earlier file first. The pair of b and c is 30 s apart
    // and is joined without asking.
    EXPECT_EQ(format.asked, (std::vector<std::pair<size_t, size_t>>{{1, 2}}));
    if (c.status != JOIN_DONE) {
      // A refusal must leave no trace: no epoch skipped, no notice given, and no file at the
      // output path.
      EXPECT_TRUE(format.skipped.empty());
      EXPECT_TRUE(outcome.notices.empty());
      EXPECT_FALSE(testing_support::FileExists(request.output));
      continue;
    }
    // The later file gives up its copy of the epoch; the last epoch of a stays as it is.
    EXPECT_EQ(format.skipped, std::vector<size_t>{2});
    ASSERT_EQ(outcome.notices.size(), 1u);
    EXPECT_EQ(outcome.notices[0].text,
              "b.05o: its first epoch 2005-03-24 00:00:30 is also the last of a.05o and is written once");
    EXPECT_FALSE(outcome.notices[0].IsLeftOut());  // nothing of the data is missing
    EXPECT_EQ(testing_support::ReadFile(request.output), "a.05o\nb.05o from its second epoch\nc.05o\n");
    // The summary runs in time order, not in list order: from the start of a, index 1, to the end
    // of c, index 0.
    EXPECT_TRUE(outcome.summary.first == spans[1].first);
    EXPECT_TRUE(outcome.summary.last == spans[0].last);
  }
}

TEST(BoundaryEpochDecision, AnOverlapOfMoreThanOneEpochIsNotAskedAbout) {
  TempDir dir;
  JoinRequest request;
  for (const char* name : {"a.05o", "b.05o"}) {
    request.inputs.push_back(dir.File(name));
    WriteFile(request.inputs.back(), "data\n");
  }
  request.output = dir.File("joined.05o");
  // b begins at second 29 and a ends at second 30, so the times differ and the overlap is refused
  // outright. The scripted kSame would allow the join if the format were asked, so a wrong
  // question would also show in the status.
  ScriptedFormat format({Span(request.inputs[0], 345600.0, 345630.0), Span(request.inputs[1], 345600.0 + 29.0, 345660.0)},
                        BoundaryRecords::kSame);
  Quiet sink;
  const JoinOutcome outcome = RunJoin(request, format, sink);
  EXPECT_EQ(outcome.status.code(), JOIN_OVERLAP);
  EXPECT_EQ(outcome.status.detail(), "a.05o ends 2005-03-24 00:00:30, b.05o begins 2005-03-24 00:00:29: overlap 1 s");
  EXPECT_TRUE(format.asked.empty());
  EXPECT_TRUE(format.skipped.empty());
}

TEST(BoundaryEpochDecision, ANegativeMaximumGapRefusesASharedEpochToo) {
  TempDir dir;
  JoinRequest request;
  for (const char* name : {"a.05o", "b.05o"}) {
    request.inputs.push_back(dir.File(name));
    WriteFile(request.inputs.back(), "data\n");
  }
  request.output = dir.File("joined.05o");
  // A shared epoch is a gap of 0 s, which is still more than -1, so the pair is refused as
  // JOIN_GAP before its records are compared.
  request.maxGap = -1;
  ScriptedFormat format({Span(request.inputs[0], 345600.0, 345630.0), Span(request.inputs[1], 345630.0, 345660.0)},
                        BoundaryRecords::kSame);
  Quiet sink;
  const JoinOutcome outcome = RunJoin(request, format, sink);
  EXPECT_EQ(outcome.status.code(), JOIN_GAP);
  EXPECT_TRUE(format.asked.empty());
  EXPECT_TRUE(format.skipped.empty());
}

// The notices of epochs a file repeats and of a file within the one before:
// times of day within one day, date and time across midnight, one epoch
// said as one.
TEST(RepeatedEpochsNoticeTest, NamesTheFilesTheCountAndTheSpan) {
  const InputSpan a{"dir/a.05o", GPSTime(2005, 4, 2, 0, 0, 0.0), GPSTime(2005, 4, 2, 23, 59, 30.0), "", "GPS"};
  const InputSpan b{"dir/b.05o", GPSTime(2005, 4, 2, 23, 58, 30.0), GPSTime(2005, 4, 3, 1, 0, 0.0), "", "GPS"};
  // The times in the text come from the RepeatedEpochs, not from the spans: the third case ends at
  // 00:01:00.5, which is an end of neither file. Its fraction is printed, while whole seconds get
  // none.
  const struct {
    int count;
    GPSTime first, last;
    const char* text;
  } cases[] = {
      {3, GPSTime(2005, 4, 2, 23, 58, 30.0), GPSTime(2005, 4, 2, 23, 59, 30.0),
       "b.05o: 3 epochs from 23:58:30 to 23:59:30 are already in a.05o and are left out"},
      {1, GPSTime(2005, 4, 2, 23, 59, 30.0), GPSTime(2005, 4, 2, 23, 59, 30.0),
       "b.05o: 1 epoch at 23:59:30 is already in a.05o and is left out"},
      {4, GPSTime(2005, 4, 2, 23, 59, 30.0), GPSTime(2005, 4, 3, 0, 1, 0.5),
       "b.05o: 4 epochs from 2005-04-02 23:59:30 to 2005-04-03 00:01:00.5 are already in a.05o and are left out"},
  };
  for (const auto& c : cases) {
    RepeatedEpochs repeated;
    repeated.count = c.count;
    repeated.first = c.first;
    repeated.last = c.last;
    // The file that already holds the epochs comes first, the one that loses them second; the text
    // names them the other way round and drops the folder.
    EXPECT_EQ(RepeatedEpochsNotice(a, b, repeated), c.text);
  }
  // 10:00:00 to 10:59:30 lies inside the span of a, which runs from 00:00:00 to 23:59:30 on the
  // same day, so the times are given without a date.
  const InputSpan within{"dir/c.05o", GPSTime(2005, 4, 2, 10, 0, 0.0), GPSTime(2005, 4, 2, 10, 59, 30.0), "", "GPS"};
  EXPECT_EQ(WithinNotice(a, within),
            "c.05o: its epochs from 10:00:00 to 10:59:30 are all within those of a.05o: the file is left out");
}

}  // namespace
