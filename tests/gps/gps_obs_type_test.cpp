/*
 * Checks GPSObsType, a set of observation indices that can be filled from a capability code or
 * index by index, and GPSReceiverType, which converts between receiver names and table indices. A
 * set can be read as a list, as a bit mask or as the capability code whose set it equals. Invalid
 * codes and positions do not stop the process: they leave a message in the global g_strLastError
 * and give an empty set or an out-of-range index. Unknown receiver names and indices fall back to
 * the name unknown.
 */
#include "gps/gps_obs_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/gps_error.h"
#include "support/test_files.h"

namespace {

using testing_support::ReadTextFile;
using testing_support::TempDir;

// Walks the positions from 0 to GetNumObs() - 1, so the result also shows the order in which the
// set lists its indices.
std::vector<int> HeldIndices(const GPSObsType& obs) {
  std::vector<int> indices;
  for (int i = 0; i < obs.GetNumObs(); ++i) indices.push_back(obs.GetObsIndex(i));
  return indices;
}

TEST(GPSObsTypeCapability, CodesConvertBothWays) {
  struct Case { int code; std::vector<int> indices; int mask; int back; int perSatellite; };
  // Bit i of the mask stands for index i: code 1 holds 0, 6 and 11, so its mask is 1 + 64 + 2048 =
  // 2113. The last column is not the number of indices: code 3 holds nine but gives 3, and an
  // empty set gives 1.
  const Case cases[] = {
      {0, {}, 0, 7, 1},  // an empty set reads back as "Position only"
      {1, {0, 6, 11}, 2113, 1, 1},
      {2, {0, 3, 6, 11}, 2121, 2, 2},
      {3, {0, 1, 4, 6, 7, 9, 11, 12, 13}, 15059, 3, 3},
      {4, {6}, 64, 4, 1},
      {5, {0, 1, 6, 7, 11, 12}, 6339, 5, 2},
      {6, {0, 4, 6, 9, 11, 13}, 10833, 6, 2},
      {7, {}, 0, 7, 1},
  };
  for (const Case& c : cases) {
    const GPSObsType obs(c.code);
    EXPECT_EQ(HeldIndices(obs), c.indices) << "code " << c.code;
    EXPECT_EQ(obs.GetNumObs(), static_cast<int>(c.indices.size())) << "code " << c.code;
    EXPECT_EQ(obs.GetObsMask(), c.mask) << "code " << c.code;
    EXPECT_EQ(g_capabilityMasks[c.code], c.mask) << "code " << c.code;
    EXPECT_EQ(obs.GetCapability(), c.back) << "code " << c.code;
    EXPECT_EQ(obs.MeasurementsPerSatellite(), c.perSatellite) << "code " << c.code;
    // Asks for every index, so that one held by mistake is found as well as one that is absent.
    for (int index = 0; index < OBS_TYPE_COUNT; ++index) {
      const bool expected = std::find(c.indices.begin(), c.indices.end(), index) != c.indices.end();
      EXPECT_EQ(obs.HasObs(index), expected) << "code " << c.code << " index " << index;
    }
  }
}

// Index 0 alone is the set of no code, and 0 is the answer for that. As an input, however, 0 gives
// the empty set, which reads back as 7.
TEST(GPSObsTypeCapability, SetMatchingNoCodeIsUnknown) {
  GPSObsType obs;
  obs.AddObs(0);
  EXPECT_EQ(obs.GetCapability(), 0);
  EXPECT_EQ(obs.GetObsMask(), 1);
}

// Code 4 holds only index 6, which code 3 holds too. Merging the sets instead of replacing would
// therefore leave nine indices, not one.
TEST(GPSObsTypeCapability, SetCapabilityReplacesThePreviousSet) {
  GPSObsType obs(3);
  obs.SetCapability(4);
  EXPECT_EQ(obs.GetNumObs(), 1);
  EXPECT_EQ(obs.GetCapability(), 4);
  obs.Clear();
  EXPECT_EQ(obs.GetNumObs(), 0);
}

// The argument of GetObsIndex is a position in the sorted list and not an index: the only entry of
// code 4 is at position 0 and has index 6.
TEST(GPSObsTypeIndex, PositionsListIndicesInAscendingOrder) {
  EXPECT_EQ(GPSObsType(4).GetObsIndex(0), 6);
  EXPECT_EQ(GPSObsType(1).GetObsIndex(2), 11);
  GPSObsType added;  // added out of order: still listed ascending
  added.AddObs(13);
  added.AddObs(2);
  EXPECT_EQ(added.GetObsIndex(0), 2);
  EXPECT_EQ(added.GetObsIndex(1), 13);
}

TEST(GPSObsTypeCompare, HasSameObs) {
  struct Case { int a, b; bool same; };
  // Codes 0 and 7 are both empty and so are equal. Code 1 is a subset of code 2, and the pair is
  // tried both ways because a check in one direction alone would accept it.
  const Case cases[] = {{0, 7, true}, {5, 6, false}, {3, 3, true}, {1, 2, false}, {2, 1, false}, {4, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(GPSObsType(c.a).HasSameObs(GPSObsType(c.b)), c.same) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(g_obsTypeL1CL2P.HasSameObs(GPSObsType(6)));
  EXPECT_EQ(g_obsTypeL1CL2P.GetCapability(), 6);
}

TEST(GPSObsTypeCopy, CopyAndAssignmentCopyTheSet) {
  const GPSObsType original(5);
  const GPSObsType copy(original);
  EXPECT_TRUE(copy.HasSameObs(original));
  EXPECT_EQ(copy.GetCapability(), 5);

  // Starts with the nine indices of code 3, which include all six of code 5, so a count of 6
  // proves that the old set was dropped.
  GPSObsType assigned(3);
  assigned = original;
  EXPECT_EQ(assigned.GetCapability(), 5);
  EXPECT_EQ(assigned.GetNumObs(), 6);

  const GPSObsType& alias = assigned;
  // Self-assignment must keep the contents; an operator that cleared its own set before copying
  // would leave nothing.
  assigned = alias;
  EXPECT_EQ(assigned.GetCapability(), 5);
  EXPECT_EQ(original.Equals(copy), 0);  // identity, not contents
  EXPECT_EQ(original.Equals(original), 1);
}

TEST(GPSObsTypeNames, TablesHoldTheirTexts) {
  EXPECT_STREQ(g_obsTypeNames[0], "CA Carrier");
  EXPECT_STREQ(g_obsTypeNames[3], "L2 Codeless");
  EXPECT_STREQ(g_obsTypeNames[14], "End of List");
  EXPECT_STREQ(g_capabilityNames[0], "UNKNOWN");
  EXPECT_STREQ(g_capabilityNames[6], "L1CL2P");
  EXPECT_STREQ(g_capabilityNames[7], "Position only");
  EXPECT_TRUE(IsValidCapability(0));
  EXPECT_TRUE(IsValidCapability(7));
  EXPECT_FALSE(IsValidCapability(8));
  EXPECT_FALSE(IsValidCapability(-1));
}

// Invalid arguments are reported (g_strLastError) and answered with the
// failure value; the process goes on.
TEST(GPSObsTypeErrors, InvalidCapabilityLeavesNoObservations) {
  for (int code : {8, -1}) {
    g_strLastError = GPSString("");
    // Starts with a filled set, to show that a refused code empties it and does not keep the
    // previous one.
    GPSObsType obs(3);
    obs.SetCapability(code);
    EXPECT_EQ(obs.GetNumObs(), 0) << "code " << code;
    EXPECT_STREQ(g_strLastError.GetText(), "Invalid Capability") << "code " << code;
  }
}

TEST(GPSObsTypeErrors, PositionOutOfRangeGivesNoObservation) {
  // Code 6 holds six indices at positions 0 to 5, so 6 is the first position past the end. The
  // answer OBS_TYPE_COUNT is one above the highest index and cannot be taken for a real one.
  for (int position : {6, -1}) {
    g_strLastError = GPSString("");
    EXPECT_EQ(GPSObsType(6).GetObsIndex(position), OBS_TYPE_COUNT) << "position " << position;
    EXPECT_STREQ(g_strLastError.GetText(), "Invalid Observation Index");
  }
}

TEST(GPSReceiverTypeName, ExactMatchOrUnknown) {
  struct Case { const char* text; int index; const char* name; };
  const Case cases[] = {
      {"RCV-K", 9, "RCV-K"},     {"RCV-A", 1, "RCV-A"},   {"RCV-W", 14, "RCV-W"},
      {"unknown", 0, "unknown"}, {"rcv-k", 0, "unknown"}, {"RCV-K ", 0, "unknown"},
      {"RCV-", 0, "unknown"},    {"", 0, "unknown"},
  };
  for (const Case& c : cases) {
    GPSReceiverType type;
    // A non-zero index is set first, so that the 0 expected for unmatched names must come from
    // SetName. Case, a trailing space and a mere prefix all prevent a match.
    type.SetIndex(5);
    type.SetName(c.text);
    EXPECT_EQ(type.GetIndex(), c.index) << "'" << c.text << "'";
    EXPECT_STREQ(type.GetName().GetText(), c.name) << "'" << c.text << "'";
  }
}

// This also requires the names in the table to differ, since one text can map to only one index.
TEST(GPSReceiverTypeName, EveryTableNameMapsToItsOwnIndex) {
  for (int index = 0; index < RECEIVER_TYPE_COUNT; ++index) {
    GPSReceiverType type;
    type.SetName(g_receiverTypeNames[index]);
    EXPECT_EQ(type.GetIndex(), index);
  }
}

// The name lookup has to check its range, as SetIndex can be given values outside the table: 15 is
// just past RCV-W at 14.
TEST(GPSReceiverTypeName, IndexOutsideTableNamesUnknown) {
  GPSReceiverType type;
  for (int index : {15, -1, 1000}) {
    type.SetIndex(index);
    EXPECT_STREQ(type.GetName().GetText(), "unknown") << index;
  }
}

}  // namespace
