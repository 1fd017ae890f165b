// The open dialog's filters and their conversion to Qt's form.
#include "app/file_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "app/resource.h"

namespace {

TEST(FileFilter, EachTypeHasItsOwnTwoBarFilter) {
  EXPECT_STREQ(FilterForFileType(IDC_BFILES), "B-Files (B*.*,b*.*) | B*.*; b*.* ||");
  EXPECT_STREQ(FilterForFileType(IDC_RINEX),
               "Std Rinex O-Files (*.??O,*.??o)|*.??O; *.??o|Trimble O-Files (*.OBS,*.obs)|*.OBS; *.obs|"
               "RINEX 3/4 Files (*.rnx,*.??O)|*.rnx; *.RNX; *.??O; *.??o|"
               "Compressed and compact RINEX (*.gz,*.Z,*.bz2,*.crx,*.??D)|*.gz; *.Z; *.bz2; *.crx; *.CRX; *.??D; *.??d|"
               "All Files (*.*) | *.*||");
}

TEST(FileFilter, ConvertsToQtFormKeepingDescriptionsAndPatterns) {
  const struct {
    std::string bars;
    std::string qt;
  } cases[] = {
      {FilterForFileType(IDC_BFILES), "B-Files (B*.*,b*.*) (B*.* b*.*)"},
      {FilterForFileType(IDC_RINEX),
       "Std Rinex O-Files (*.??O,*.??o) (*.??O *.??o);;Trimble O-Files (*.OBS,*.obs) (*.OBS *.obs);;"
       "RINEX 3/4 Files (*.rnx,*.??O) (*.rnx *.RNX *.??O *.??o);;"
       "Compressed and compact RINEX (*.gz,*.Z,*.bz2,*.crx,*.??D) (*.gz *.Z *.bz2 *.crx *.CRX *.??D *.??d);;"
       "All Files (*.*) (*.*)"},
      {"Text|*.txt||", "Text (*.txt)"},
      {"Text|*.txt", "Text (*.txt)"},                    // no closing bars
      {"A|*.a;;*.b ;  *.c||", "A (*.a *.b *.c)"},        // empty pieces between separators
      {"Nothing|  ||Later|*.x||", ""},                   // blank patterns end the filter
      {"Lonely description||", ""},                      // a description without patterns
      {"", ""},
      {"||", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFilterFromBars(c.bars), c.qt) << c.bars;
}

}  // namespace
