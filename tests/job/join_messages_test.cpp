/*
 * Pins the exact wording JoinStatusMessage gives for a join status, and the maximum gap it puts
 * into the gap message.
 */
#include "job/join_messages.h"

#include <gtest/gtest.h>

#include "join/status.h"

namespace {

TEST(JoinMessagesTest, EveryStatusHasItsMessage) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {JOIN_OVERLAP, "Files overlap, cannot join"},
      {JOIN_GAP, "Files are more than 300 seconds apart, cannot join"},
      {JOIN_RECEIVER_TYPE, "Different receiver types in files, cannot join"},
      {JOIN_CAPABILITIES, "Different capabilities in files, cannot join"},
      {JOIN_NAV_VERSION, "Different nav versions in files, cannot join"},
      {JOIN_CHAN_VERSION, "Different chan versions in files, cannot join"},
      {JOIN_IO_ERROR, "An IO Error Occured. If Trimble-Rinex check for bad file Headers"},
      {JOIN_DONE, ""},
      {8, ""},
      {42, ""},
  };
  // The maximum of 300 shows in the JOIN_GAP text alone; JOIN_DONE and the codes 8 and 42 give an
  // empty text.
  for (const auto& c : cases) EXPECT_EQ(JoinStatusMessage(c.status, 300), c.text) << c.status;
}

TEST(JoinMessagesTest, GapMessageCarriesTheCurrentMaximum) {
  EXPECT_EQ(JoinStatusMessage(JOIN_GAP, 0), "Files are more than 0 seconds apart, cannot join");
  // The largest 32-bit unsigned value: passed through a signed int it would typically come out as
  // -1.
  EXPECT_EQ(JoinStatusMessage(JOIN_GAP, 4294967295u),
            "Files are more than 4294967295 seconds apart, cannot join");
}

}  // namespace
