// The plan of a join: refusing outputs that would overwrite an input or an
// input's companion, for both formats.
#include "join/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/join_formats.h"
#include "support/test_files.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The detail of the plan's check, "" when it passes.
std::string Conflict(const std::string& output, const std::vector<std::string>& inputs, bool rinex) {
  JoinRequest request;
  request.kind = rinex ? FileKind::kRinex : FileKind::kBFile;
  request.inputs = inputs;
  request.output = output;
  const Status status = CheckPlan(PlanJoin(request));
  EXPECT_EQ(status.code(), status.ok() ? JOIN_DONE : JOIN_IO_ERROR);
  return status.detail();
}

class JoinPlanOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"BSITEA.99", "BSITEB.99", "ESITEA.99", "esiteb.99", "SITE1.99O", "SITE1.99N",
                             "site2.obs", "site2.nav"})
      WriteFile(dir.File(name), name);
  }
  std::vector<std::string> BFiles() const { return {dir.File("BSITEA.99"), dir.File("BSITEB.99")}; }
  std::vector<std::string> Rinex() const { return {dir.File("SITE1.99O"), dir.File("site2.obs")}; }
  TempDir dir;
};

TEST_F(JoinPlanOnDisk, RefusesEveryOutputThatWouldOverwriteWhatIsRead) {
  const struct {
    const char* output;
    bool rinex;
  } cases[] = {
      {"BSITEB.99", false},  // an input
      {"bsitea.99", false},  // an input under another letter case
      {"ESITEA.99", false},  // an input's E-file
      {"ESITEB.99", false},  // an E-file that exists under another letter case
      {"SITEA.99", false},   // its own E-file ESITEA.99 would be an input's E-file
      {"SITE1.99O", true},   // an input
      {"SITE1.99N", true},   // an input's navigation file
      {"SITE2.NAV", true},   // an input's ".obs" navigation file, another case
      {"SITE1.99X", true},   // its own navigation file would be an input's
  };
  for (const auto& c : cases)
    EXPECT_NE(Conflict(dir.File(c.output), c.rinex ? Rinex() : BFiles(), c.rinex), "") << c.output;
}

TEST_F(JoinPlanOnDisk, OutputsUnderNewNamesAreAccepted) {
  const struct {
    const char* output;
    bool rinex;
  } cases[] = {
      {"BSITEA.NEW", false},
      {"bjoined.new", false},
      {"SITE1.NUO", true},
      {"site2.99O", true},   // its navigation file site2.99N is not read
      {"SITE1.99N", false},  // a navigation file means nothing to a B-file join
      {"noextension", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Conflict(dir.File(c.output), c.rinex ? Rinex() : BFiles(), c.rinex), "") << c.output;
}

TEST_F(JoinPlanOnDisk, ConflictNamesTheFilesInvolved) {
  const std::string conflict = Conflict(dir.File("ESITEA.99"), BFiles(), false);
  EXPECT_EQ(conflict, "The output " + dir.File("ESITEA.99") + " is ESITEA.99, the E-file of the input BSITEA.99");
  EXPECT_EQ(Conflict(dir.File("SITE1.99O"), Rinex(), true),
            "The output " + dir.File("SITE1.99O") + " is the input SITE1.99O");
}

}  // namespace
