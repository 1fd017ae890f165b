/*
 * Checks how a site's name and its reported name length move together: a new or reset site holds
 * four underscores, and a null name is accepted without replacing the current one.
 */
#include "gps/gps_site.h"

#include <gtest/gtest.h>

namespace {

TEST(GPSZSite, NewSiteIsFourUnderscores) {
  const GPSZSite site;
  EXPECT_STREQ(site.GetName().GetText(), "____");
  EXPECT_EQ(site.GetNameLength(), 4);
}

TEST(GPSZSite, NullNameChangesNothing) {
  GPSZSite site;
  ASSERT_TRUE(site.SetName(GPSString("ABCD")));
  EXPECT_TRUE(site.SetName(GPSString()));
  EXPECT_STREQ(site.GetName().GetText(), "ABCD");
  EXPECT_EQ(site.GetNameLength(), 4);
}

TEST(GPSZSite, CountedFieldKeepsItsWidthAsNameLength) {
  const char field[4] = {'A', 'B', 0, 0};
  GPSZSite site;
  // The name length is the counted width, 4, although only two characters come before the first
  // zero byte of the field.
  EXPECT_TRUE(site.SetName(GPSString(field, 4)));
  EXPECT_STREQ(site.GetName().GetText(), "AB");
  EXPECT_EQ(site.GetName().GetLength(), 4);
  EXPECT_EQ(site.GetNameLength(), 4);

  ASSERT_TRUE(site.SetName(GPSString("LONGNAME")));
  EXPECT_EQ(site.GetNameLength(), 8);
}

TEST(GPSZSite, ResetAndCopy) {
  GPSZSite site;
  ASSERT_TRUE(site.SetName(GPSString("XY")));
  const GPSZSite copy = site;
  site.Reset();
  EXPECT_STREQ(site.GetName().GetText(), "____");
  EXPECT_EQ(site.GetNameLength(), 4);
  EXPECT_STREQ(copy.GetName().GetText(), "XY");
  EXPECT_EQ(copy.GetNameLength(), 2);
}

}  // namespace
