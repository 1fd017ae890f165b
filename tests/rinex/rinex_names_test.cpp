/*
 * Checks the functions that read, build and derive RINEX file names, largely as tables of an input
 * and the exact name expected from it. The tests work on strings alone, except the one for
 * NavCompanionFinder, which creates small files in a temporary directory because the finder
 * reports names that exist there. Long names are taken apart into a RinexLongName and put together
 * again; the later tests expect names in which single fields, such as the period or the content,
 * have changed while the rest of the scheme is kept.
 */
#include "rinex/rinex_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

using Strings = std::vector<std::string>;

// A suffix needs its dot and a name in front of it, and the directory does not count: x.tgz,
// /d/.gz and data.gz/site.05o give an empty string. The suffix comes back in the letter case it
// was written in.
TEST(RinexNamesTest, CompressionSuffixIsOnlyTheLastOneOfThree) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"site0920.05o.Z", ".Z"}, {"site0920.05o.z", ".z"}, {"X_MO.rnx.gz", ".gz"},
      {"X_MO.crx.GZ", ".GZ"},   {"x.05n.bz2", ".bz2"},    {"site0920.05o", ""},
      {"data.gz/site.05o", ""}, {"/d/.gz", ""},           {"x.tgz", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CompressionSuffix(c.first), c.second) << c.first;
}

TEST(RinexNamesTest, LongNamesAreTakenApartAndRebuilt) {
  RinexLongName name;
  // The start field is four digits of year, three of day of year, then hour and minute:
  // 20213550000 is day 355 of 2021 at 00:00. The directory is left out, so FormatLongName returns
  // the bare file name.
  ASSERT_TRUE(ParseLongName("/data/ACOR00ESP_R_20213550000_01D_30S_MO.rnx", name));
  EXPECT_EQ(name.station, "ACOR00ESP");
  EXPECT_EQ(name.source, "R");
  EXPECT_EQ(name.year, 2021);
  EXPECT_EQ(name.dayOfYear, 355);
  EXPECT_EQ(name.hour, 0);
  EXPECT_EQ(name.period, "01D");
  EXPECT_EQ(name.frequency, "30S");
  EXPECT_EQ(name.content, "MO");
  EXPECT_EQ(FormatLongName(name), "ACOR00ESP_R_20213550000_01D_30S_MO.rnx");

  ASSERT_TRUE(ParseLongName("c:\\x\\kms300dnk_r_20221591015_15m_01s_mo.crx.gz", name));
  EXPECT_EQ(name.hour, 10);
  EXPECT_EQ(name.minute, 15);
  EXPECT_EQ(name.compression, ".gz");
  EXPECT_EQ(FormatLongName(name), "kms300dnk_r_20221591015_15m_01s_mo.crx.gz");

  // A navigation name has no frequency field. The object still holds 01s from the parse before, so
  // parsing has to clear it.
  ASSERT_TRUE(ParseLongName("NYA100NOR_S_20241270000_01D_EN.rnx", name));
  EXPECT_EQ(name.frequency, "");
  EXPECT_EQ(name.content, "EN");

  // Apart from the short name, each entry departs from a valid long name in one place, so a
  // failure points at the one rule that was lost.
  for (const char* notLong : {"site0920.05o", "ACOR00ESP_R_20213550000_01D_30S_MO.obs",
                              "ACOR00ES_R_20213550000_01D_30S_MO.rnx",   // 8-character station
                              "ACOR00ESP_R_2021355000_01D_30S_MO.rnx",   // 10-digit start
                              "ACOR00ESP_R_20213670000_01D_30S_MO.rnx",  // day 367
                              "ACOR00ESP_R_20213550000_01X_30S_MO.rnx",  // unit X
                              "ACOR00ESP_R_20213550000_01D_30S_MO_X.rnx"})
    EXPECT_FALSE(ParseLongName(notLong, name)) << notLong;
}

TEST(RinexNamesTest, PeriodIsTheLargestUnitTheSpanFillsExactly) {
  // 1500 minutes are 25 whole hours but no whole number of days, hence 25H. 150 minutes are 2.5
  // hours, rounded up to 03H. A hundred days no longer fit two digits and become 01Y, and an empty
  // span still gets 01M.
  const std::vector<std::pair<long long, const char*>> cases = {
      {15, "15M"},   {60, "01H"},         {90, "90M"},  {1440, "01D"},
      {2880, "02D"}, {180, "03H"},        {150, "03H"},  // neither whole hours nor 99 minutes: the hours that cover it
      {1500, "25H"}, {100 * 1440, "01Y"}, {0, "01M"},
  };
  for (const auto& c : cases) EXPECT_EQ(PeriodField(c.first), c.second) << c.first;
  // The way back takes either letter case, and a period that states no length gives -1 instead of
  // a span of zero.
  EXPECT_EQ(PeriodMinutes("15M"), 15);
  EXPECT_EQ(PeriodMinutes("01h"), 60);
  EXPECT_EQ(PeriodMinutes("02D"), 2880);
  EXPECT_EQ(PeriodMinutes("00U"), -1);
}

TEST(RinexNamesTest, NavFileNameLeavesACompressionSuffixAside) {
  // The compression suffix goes first, then the extension changes in the case found. x.05n is a
  // navigation name already, so .nav is appended to keep the result different from the input.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"site0920.05o.Z", "site0920.05n"},
      {"SITE0920.05O.gz", "SITE0920.05N"},
      {"site.obs.bz2", "site.nav"},
      {"x.05n.gz", "x.05n.nav"},
  };
  for (const auto& c : cases) EXPECT_EQ(NavFileName(c.first), c.second) << c.first;
}

TEST(RinexNamesTest, CompanionNamesFollowTheObservationNamesScheme) {
  // Each companion becomes one string of kind and path, so comparing the lists checks their order
  // too.
  auto paths = [](const std::string& obs) {
    Strings out;
    for (const NavCompanion& c : NavCompanionNames(obs)) out.push_back(std::string(NavKindName(c.kind)) + " " + c.path);
    return out;
  };
  // A navigation name has no frequency field, so 30S goes; crx becomes rnx and the compression
  // suffix is dropped.
  EXPECT_EQ(paths("/d/SITE00CCC_R_20241270000_01H_30S_MO.crx.gz"),
            (Strings{"GPS /d/SITE00CCC_R_20241270000_01H_GN.rnx", "GLONASS /d/SITE00CCC_R_20241270000_01H_RN.rnx",
                     "Galileo /d/SITE00CCC_R_20241270000_01H_EN.rnx", "BeiDou /d/SITE00CCC_R_20241270000_01H_CN.rnx",
                     "QZSS /d/SITE00CCC_R_20241270000_01H_JN.rnx", "IRNSS /d/SITE00CCC_R_20241270000_01H_IN.rnx",
                     "SBAS /d/SITE00CCC_R_20241270000_01H_SN.rnx", "mixed /d/SITE00CCC_R_20241270000_01H_MN.rnx"}));
  // BeiDou has two letters in short names, c before f, which makes nine entries here against eight
  // for a long name.
  EXPECT_EQ(paths("site0920.05o.Z"), (Strings{"GPS site0920.05n", "GLONASS site0920.05g", "Galileo site0920.05l",
                                              "BeiDou site0920.05c", "BeiDou site0920.05f", "QZSS site0920.05q",
                                              "IRNSS site0920.05i", "SBAS site0920.05h", "mixed site0920.05p"}));
  EXPECT_EQ(paths("VLNS0010.22D")[1], "GLONASS VLNS0010.22G");  // compact RINEX, upper case
  EXPECT_EQ(paths("/d/site.obs"), Strings{"GPS /d/site.nav"});
  EXPECT_EQ(paths("joined.NUO"), Strings{"GPS joined.NUN"});
}

TEST(RinexNamesTest, NavOutputNamesNeverMeetTheObservationOutputOrEachOther) {
  // Unlike a companion name, an output name keeps the compression suffix: the crx.gz row ends in
  // rnx.gz. Where a changed extension would return the output itself, as for x.NUG with GLONASS, a
  // second extension is appended.
  struct Case {
    const char* output;
    NavKind kind;
    const char* expected;
  } cases[] = {
      {"/o/SITE00CCC_R_20241270000_01D_30S_MO.rnx", NAV_MIXED, "/o/SITE00CCC_R_20241270000_01D_MN.rnx"},
      {"/o/SITE00CCC_R_20241270000_01D_30S_MO.rnx", NAV_GALILEO, "/o/SITE00CCC_R_20241270000_01D_EN.rnx"},
      {"/o/site00ccc_r_20241270000_01d_30s_mo.crx.gz", NAV_GPS, "/o/site00ccc_r_20241270000_01d_gn.rnx.gz"},
      {"x.05o", NAV_GPS, "x.05n"},
      {"x.05O", NAV_GLONASS, "x.05G"},
      {"x.05d", NAV_BEIDOU, "x.05c"},
      {"x.05n", NAV_GPS, "x.05n.nav"},  // would be the output itself
      {"C:\\DATA\\SITE.NUO", NAV_GPS, "C:\\DATA\\SITE.NUN"},
      {"C:\\DATA\\SITE.NUO", NAV_GLONASS, "C:\\DATA\\SITE.NUG"},
      {"/d/joined.obs", NAV_GPS, "/d/joined.nav"},
      {"/d/joined.OBS", NAV_SBAS, "/d/joined.HNAV"},
      {"/d/joined.obs", NAV_MIXED, "/d/joined.pnav"},
      {"joined", NAV_GLONASS, "joined.gnav"},
      {"x.NUG", NAV_GLONASS, "x.NUG.GNAV"},
  };
  for (const Case& c : cases) EXPECT_EQ(NavOutputName(c.output, c.kind), c.expected) << c.output;

  for (const char* output : {"x.05o", "x.NUO", "x.obs", "joined", "x.05n", "x.NUG", "X_R_20241270000_01D_30S_MO.rnx",
                             "X_R_20241270000_01D_MN.rnx"}) {
    Strings names;
    // The cast needs the NavKind values to run from zero without gaps. Comparing a name with the
    // ones before it covers each pair once; two equal names would send two kinds of navigation
    // data to one file.
    for (int k = 0; k < NAV_KIND_COUNT; ++k) {
      const std::string name = NavOutputName(output, static_cast<NavKind>(k));
      EXPECT_NE(name, output);
      for (const std::string& other : names) EXPECT_NE(name, other) << output;
      names.push_back(name);
    }
  }
}

TEST(RinexNamesTest, CompanionsAreFoundWhateverTheirCaseAndCompression) {
  testing_support::TempDir dir;
  for (const char* name : {"site0920.05N", "site0920.05g.Z", "SITE0920.05L.GZ", "site0920.05f.bz2",
                           "SITE00CCC_R_20241270000_01H_MN.RNX", "site00ccc_r_20241270000_01h_gn.rnx.gz",
                           "SITE00CCC_R_20241270000_01H_EN.rnx", "SITE00CCC_R_20241270000_01H_EN.rnx.gz"})
    testing_support::WriteFile(dir.File(name), "nav\n");
  NavCompanionFinder finder;
  auto found = [&](const std::string& obs) {
    Strings out;
    for (const NavCompanion& c : finder.Find(dir.File(obs)))
      out.push_back(std::string(NavKindName(c.kind)) + " " + c.path.substr(dir.Path().size() + 1));
    return out;
  };
  // Where the file system ignores letter case a name is found as asked.
  auto same = [](const Strings& got, const Strings& expected) {
    // The sizes must agree before the loop indexes both lists. Returning an AssertionResult
    // instead of a bool carries the message into EXPECT_TRUE.
    if (got.size() != expected.size()) return ::testing::AssertionFailure() << got.size() << " companions";
    for (size_t i = 0; i < got.size(); ++i) {
      const ::testing::AssertionResult one = testing_support::SameName(got[i], expected[i]);
      if (!one) return one;
    }
    return ::testing::AssertionSuccess();
  };
  // Of the two BeiDou candidates the directory holds the f form alone, so that one is reported.
  EXPECT_TRUE(same(found("site0920.05o.gz"), {"GPS site0920.05N", "GLONASS site0920.05g.Z", "Galileo SITE0920.05L.GZ",
                                              "BeiDou site0920.05f.bz2"}));
  EXPECT_TRUE(same(found("SITE00CCC_R_20241270000_01H_30S_MO.crx"),
                   {"GPS site00ccc_r_20241270000_01h_gn.rnx.gz",
                    "Galileo SITE00CCC_R_20241270000_01H_EN.rnx",  // the plain file before the compressed one
                    "mixed SITE00CCC_R_20241270000_01H_MN.RNX"}));
  EXPECT_TRUE(found("other0920.05o").empty());
}

TEST(RinexNamesTest, DefaultOutputCoversTheSpanOfLongNamedInputsInTheirForm) {
  // first and step are in minutes: hourly(600, 4, "15M", 15) names the files of 10:00, 10:15,
  // 10:30 and 10:45.
  auto hourly = [](int first, int count, const char* period, int step) {
    Strings names;
    for (int i = 0; i < count; ++i) {
      const int minutes = first + i * step;
      char name[80];
      std::snprintf(name, sizeof name, "/d/SITE00CCC_R_2024127%02d%02d_%s_01S_MO.crx.gz", minutes / 60, minutes % 60,
                    period);
      names.push_back(name);
    }
    return names;
  };
  // The span runs from the earliest start to the end of the last period: six quarter hours from
  // 10:00 end at 11:30, and 90 minutes give 90M. As soon as one input has a short name, the first
  // name is kept and its extension becomes NUO, in front of any compression suffix.
  struct Case {
    Strings inputs;
    const char* expected;
  } cases[] = {
      {hourly(0, 24, "01H", 60), "/d/SITE00CCC_R_20241270000_01D_01S_MO.crx.gz"},
      {hourly(600, 4, "15M", 15), "/d/SITE00CCC_R_20241271000_01H_01S_MO.crx.gz"},
      {hourly(600, 6, "15M", 15), "/d/SITE00CCC_R_20241271000_90M_01S_MO.crx.gz"},
      {hourly(60, 3, "01H", 60), "/d/SITE00CCC_R_20241270100_03H_01S_MO.crx.gz"},
      {{"/d/AAAA00XXX_S_20241280000_01D_30S_MO.rnx", "/e/AAAA00XXX_S_20241270000_01D_30S_MO.rnx"},
       "/e/AAAA00XXX_S_20241270000_02D_30S_MO.rnx"},  // the earliest, wherever it is listed
      {{"/d/AAAA00XXX_S_20233651200_12H_30S_MO.rnx", "/d/AAAA00XXX_S_20240010000_12H_30S_MO.rnx"},
       "/d/AAAA00XXX_S_20233651200_01D_30S_MO.rnx"},  // across the year's end (2023 has 365 days)
      {{"/d/site0920.05o.Z", "/d/site0930.05o.Z"}, "/d/site0920.NUO.Z"},  // the form of the first kept
      {{"/d/SITE00CCC_R_20241270000_01H_30S_MO.rnx", "/d/site0930.05o"}, "/d/SITE00CCC_R_20241270000_01H_30S_MO.NUO"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultOutputName(c.inputs, true), c.expected) << c.inputs.front();
  // With false as the second argument the extension becomes NEW and the directory stays.
  EXPECT_EQ(DefaultOutputName({"/d/bsitea.99"}, false), "/d/bsitea.NEW");
}

}  // namespace
