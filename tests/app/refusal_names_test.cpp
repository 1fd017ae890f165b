// The two inputs a refusal names, and the detail naming them apart.
#include "app/refusal_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Inputs = std::vector<ListedInput>;

// Each case takes the two steps in their required order: FindRefusedPair turns the detail into two
// list indices, and NameRefusedFiles uses them to rewrite the detail. A name that several inputs
// share becomes a full path, and a name only one input has stays as written.
TEST(RefusalNames, FindsThePairAndNamesSharedNamesByTheirPaths) {
  // Two folders of hourly files with the same names: the times tell them apart.
  const Inputs sameNames = {
      {"/survey/north/TARN0920.05O", "2005-04-02 00:00:00", "2005-04-02 00:59:30"},
      {"/survey/south/TARN0920.05O", "2005-04-02 01:00:00", "2005-04-02 01:59:30"},
      {"/survey/south/TARN0921.05O", "2005-04-02 02:10:00", "2005-04-02 02:59:30"},
  };
  // The same, listed in another order, and one whose times are not known.
  const Inputs unknownTimes = {
      {"/survey/south/TARN0920.05O", "", ""},
      {"/survey/north/TARN0920.05O", "", ""},
  };
  // Searching for the text BVELKA.001 alone would also hit the start of BVELKA.0010, so a match
  // has to end where the name ends.
  const Inputs plain = {
      {"/d/BVELKA.001", "", ""},
      {"/d/BVELKA.0010", "", ""},  // a longer name that starts with another
      {"/d/BVELKB.001", "", ""},
  };
  // first and second are indices into inputs, in the order the detail mentions the files, so the
  // second case expects 1 before 0. Both are -1 when the detail does not name two listed files,
  // and the text then comes back unchanged. With shared names the times pick the input: "ends
  // 2005-04-02 01:59:30" fits only the last time of index 1, which gives the south path.
  const struct {
    const char* what;
    Inputs inputs;
    std::string detail;
    int first, second;
    std::string named;
  } cases[] = {
      {"names differ: kept", plain,
       "BVELKA.001 ends 2005-04-02 00:59:30, BVELKB.001 begins 2005-04-02 01:05:00: gap 330 s (maximum 120 s)", 0, 2,
       "BVELKA.001 ends 2005-04-02 00:59:30, BVELKB.001 begins 2005-04-02 01:05:00: gap 330 s (maximum 120 s)"},
      {"a name inside a longer one is no mention", plain,
       "BVELKA.0010 receiver type \"RCV-K\", BVELKA.001 receiver type \"RCV-Q\"", 1, 0,
       "BVELKA.0010 receiver type \"RCV-K\", BVELKA.001 receiver type \"RCV-Q\""},
      {"same names: the times in the detail decide", sameNames,
       "TARN0920.05O ends 2005-04-02 00:59:30, TARN0920.05O begins 2005-04-02 01:00:00: overlap 30 s", 0, 1,
       "/survey/north/TARN0920.05O ends 2005-04-02 00:59:30, /survey/south/TARN0920.05O begins 2005-04-02 "
       "01:00:00: overlap 30 s"},
      {"same names, no times in the detail: the order in time decides", sameNames,
       "TARN0920.05O has receiver type \"ACME GEO 500\", TARN0920.05O has \"ACME GEO 700\"", 0, 1,
       "/survey/north/TARN0920.05O has receiver type \"ACME GEO 500\", /survey/south/TARN0920.05O has \"ACME GEO "
       "700\""},
      {"one shared name, one not", sameNames,
       "TARN0920.05O ends 2005-04-02 01:59:30, TARN0921.05O begins 2005-04-02 02:10:00: gap 630 s, more than 120 s",
       1, 2, "/survey/south/TARN0920.05O ends 2005-04-02 01:59:30, TARN0921.05O begins 2005-04-02 02:10:00: gap 630 s, more than 120 s"},
      {"no times at all: listed order", unknownTimes, "TARN0920.05O has observation types L1, TARN0920.05O has L1 L2",
       0, 1, "/survey/south/TARN0920.05O has observation types L1, /survey/north/TARN0920.05O has L1 L2"},
      {"one file named only", plain, "BVELKB.001: read error at byte 90", -1, -1,
       "BVELKB.001: read error at byte 90"},
      {"nothing listed named", plain, "The join was cancelled", -1, -1, "The join was cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The indices are checked apart from the text, so a failure shows whether finding the pair or
    // renaming it went wrong.
    const RefusedPair pair = FindRefusedPair(c.detail, c.inputs);
    EXPECT_EQ(pair.first, c.first);
    EXPECT_EQ(pair.second, c.second);
    EXPECT_EQ(NameRefusedFiles(c.detail, c.inputs, pair), c.named);
  }
}

}  // namespace
