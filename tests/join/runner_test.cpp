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
  std::string passOver;
  Notices onRead, onPrepare, onWrite;

  void PlanFiles(const JoinRequest& request, JoinPlan* plan) const override {
    for (const std::string& input : request.inputs) plan->reads.push_back({input, FileRole::kInput, std::string()});
    plan->writes.push_back({request.output, FileRole::kObservationOutput, std::string()});
  }
  Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) override {
    m_request = request;
    for (size_t i = 0; i < request.inputs.size(); ++i) {
      const std::string& path = request.inputs[i];
      if (path == passOver) {
        notices->push_back(PassedOver(path, "holds nothing", path + ": holds nothing"));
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
    m_order = order;
    notices->insert(notices->end(), onPrepare.begin(), onPrepare.end());
    return {{request.output, FileRole::kObservationOutput, std::string()}};
  }
  Status Write(JoinOutputs& outputs, JoinProgress&, Notices* notices) override {
    std::string detail;
    std::FILE* stream = outputs.OpenStream(0, "wb", &detail);
    if (stream == nullptr) return Status::IoError(detail);
    for (size_t index : m_order) {
      const std::string text = ReadFile(m_read[index]);
      std::fwrite(text.data(), 1, text.size(), stream);
    }
    std::fclose(stream);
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

Joined Join(const TempDir& dir, TextFormat& format, bool strict) {
  WriteFile(dir.File("a.txt"), "first\n");
  WriteFile(dir.File("b.txt"), "second\n");
  WriteFile(dir.File("c.txt"), "third\n");
  WriteFile(dir.File("out.txt"), "older output\n");
  JoinRequest request;
  request.inputs = {dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt")};
  request.output = dir.File("out.txt");
  request.maxGap = 7200;
  request.strict = strict;
  NoCancel sink;
  Joined joined;
  joined.outcome = RunJoin(request, format, sink);
  joined.output = ReadFile(dir.File("out.txt"));
  return joined;
}

TEST(RunJoinStrictTest, ALeftOutNoticeFoundAnywhereRefusesAStrictJoinAndKeepsTheOlderOutput) {
  const struct {
    const char* where;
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
      if (!format.passOver.empty()) format.passOver = dir.File(format.passOver);
      format.onWrite.push_back(Notice("written once"));  // information: no part of the refusal
      const Joined joined = Join(dir, format, strict);
      const std::string what = std::string(c.where) + (strict ? ", strict" : "");
      if (strict) {
        EXPECT_EQ(joined.outcome.status.code(), JOIN_LEFT_OUT) << what;
        const std::string expected = format.passOver.empty() ? "a.txt: its last line is left out"
                                                             : format.passOver + ": holds nothing";
        EXPECT_EQ(joined.outcome.status.detail(), expected) << what;
        EXPECT_EQ(joined.output, "older output\n") << what;
        EXPECT_TRUE(joined.outcome.summary.outputs.empty()) << what;
      } else {
        EXPECT_TRUE(joined.outcome.status.ok()) << what << ": " << joined.outcome.status.detail();
        EXPECT_NE(joined.output, "older output\n") << what;
      }
      ASSERT_FALSE(joined.outcome.notices.empty()) << what;
      EXPECT_EQ(joined.outcome.notices.back().text, "written once") << what;
    }
  }
}

TEST(RunJoinStrictTest, InformationAloneLetsAStrictJoinThrough) {
  TempDir dir;
  TextFormat format;
  format.onRead.push_back("the inputs name different markers");
  format.onPrepare.push_back(std::string("no navigation files were found beside the inputs"));
  const Joined joined = Join(dir, format, true);
  EXPECT_TRUE(joined.outcome.status.ok()) << joined.outcome.status.detail();
  EXPECT_EQ(joined.output, "first\nsecond\nthird\n");
  ASSERT_EQ(joined.outcome.notices.size(), 2u);
  EXPECT_FALSE(joined.outcome.notices[0].IsLeftOut());
  EXPECT_FALSE(joined.outcome.notices[1].IsLeftOut());
}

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
  EXPECT_EQ(joined.outcome.inputs[1].first, GPSTime(2026, 12, 17, 2, 0, 0.0));
  EXPECT_EQ(joined.outcome.inputs[1].form, "text");
  ASSERT_EQ(joined.outcome.skipped.size(), 1u);
  EXPECT_EQ(joined.outcome.skipped[0].path, dir.File("b.txt"));
  EXPECT_EQ(joined.outcome.skipped[0].reason, "holds nothing");
  EXPECT_EQ(joined.output, "first\nthird\n");
}

}  // namespace
