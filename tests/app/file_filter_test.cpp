// The open dialog's filters, their conversion to Qt's form, and the test of
// names against a type's first filter.
#include "app/file_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "app/resource.h"

namespace {

// A filter is a row of description and pattern fields parted by bars, closed by a double bar. The
// whole text is compared, so the order of filters and patterns counts too.
TEST(FileFilter, EachTypeHasItsOwnTwoBarFilterWithEveryFormFirst) {
  // EXPECT_STREQ compares the characters; between two C strings, EXPECT_EQ would compare
  // addresses.
  EXPECT_STREQ(FilterForFileType(IDC_BFILES), "B-files (B*.*)|b*.*|All files (*)|*||");
  const std::string forms = "*.??o;*.obs;*.rnx;*.crx;*.??d";
  // The five plain patterns repeated for each of three endings, fifteen in all, grouped by ending.
  // They appear twice in the expected text: after the plain ones in the first filter, and alone in
  // the compressed one.
  const std::string compressed = "*.??o.gz;*.obs.gz;*.rnx.gz;*.crx.gz;*.??d.gz;*.??o.z;*.obs.z;*.rnx.z;*.crx.z;"
                                 "*.??d.z;*.??o.bz2;*.obs.bz2;*.rnx.bz2;*.crx.bz2;*.??d.bz2";
  EXPECT_EQ(FilterForFileType(IDC_RINEX),
            "RINEX observation files (*.??o, *.obs, *.rnx, *.crx, *.??d, also .gz, .Z, .bz2)|" + forms + ";" +
                compressed +
                "|RINEX 2 observation files (*.??o, *.obs)|*.??o;*.obs|"
                "RINEX 3 and 4 observation files (*.rnx)|*.rnx|"
                "Compact RINEX (*.crx, *.??d)|*.crx;*.??d|"
                "Compressed observation files (.gz, .Z, .bz2)|" +
                compressed + "|All files (*)|*||");
}

TEST(FileFilter, ConvertsToQtFormKeepingDescriptionsAndPatterns) {
  // With anyLetterCase each letter of a pattern becomes a bracketed pair, so *.obs turns into
  // *.[oO][bB][sS], while digits, wildcards and the description stay as they are. The pieces of
  // one filter are joined by blanks, and filters by two semicolons.
  const struct {
    std::string bars;
    bool anyLetterCase;
    std::string qt;
  } cases[] = {
      {FilterForFileType(IDC_BFILES), false, "B-files (B*.*) (b*.*);;All files (*) (*)"},
      {FilterForFileType(IDC_BFILES), true, "B-files (B*.*) ([bB]*.*);;All files (*) (*)"},
      {"RINEX 2 (*.??o, *.obs)|*.??o;*.obs||", true, "RINEX 2 (*.??o, *.obs) (*.??[oO] *.[oO][bB][sS])"},
      {"Text|*.txt||", false, "Text (*.txt)"},
      {"Text|*.txt", false, "Text (*.txt)"},                    // no closing bars
      {"A|*.a;;*.b ;  *.c||", false, "A (*.a *.b *.c)"},        // empty pieces between separators
      {"Nothing|  ||Later|*.x||", false, ""},                   // blank patterns end the filter
      {"Lonely description||", false, ""},                      // a description without patterns
      {"", false, ""},
      {"||", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFilterFromBars(c.bars, c.anyLetterCase), c.qt) << c.bars;
}

// Only the first filter may decide: each type's last one takes all files, so by the whole list
// even notes.txt would match.
TEST(FileFilter, NamesMatchTheFirstFilterInAnyLetterCase) {
  const struct {
    const char* path;
    int type;
    bool matches;  // MatchesFileType
    bool input;    // IsInputOfType
  } cases[] = {
      {"/d/site0920.05o", IDC_RINEX, true, true},
      {"C:\\DATA\\SITE0920.05O", IDC_RINEX, true, true},
      {"/d/site.OBS", IDC_RINEX, true, true},
      {"/d/site0920.05D.Z", IDC_RINEX, true, true},
      {"/d/site0920.05o.Gz", IDC_RINEX, true, true},
      {"/d/site0920.05d.bz2", IDC_RINEX, true, true},
      {"/d/X00ABC_R_20241230000_01H_30S_MO.crx.gz", IDC_RINEX, true, true},
      {"/d/X00ABC_R_20241230000_01H_30S_MO.RNX", IDC_RINEX, true, true},
      {"/d/X00ABC_R_20241230000_01H_MN.rnx", IDC_RINEX, true, false},  // navigation: shown, not taken from folders
      {"/d/X00ABC_R_20241230000_01H_GN.rnx.gz", IDC_RINEX, true, false},
      {"/d/site0920.05n", IDC_RINEX, false, false},
      {"/d/site0920.05n.gz", IDC_RINEX, false, false},
      {"/d/site0920.05o.zip", IDC_RINEX, false, false},
      {"/d/site0920.5o", IDC_RINEX, false, false},
      {"/d/notes.txt", IDC_RINEX, false, false},
      {"/d/BSITEA.001", IDC_BFILES, true, true},
      {"/d/bsitea.001", IDC_BFILES, true, true},
      {"/d/ESITEA.001", IDC_BFILES, false, false},
      {"/b/data/noext", IDC_BFILES, false, false},  // a folder's "b" counts for nothing
      {"/d/BSITEA.001", IDC_RINEX, false, false},
  };
  // Both functions are asked about every path, and a failure prints the path, since the line
  // number is the same for all rows.
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFileType(c.path, c.type), c.matches) << c.path;
    EXPECT_EQ(IsInputOfType(c.path, c.type), c.input) << c.path;
  }
}

}  // namespace
