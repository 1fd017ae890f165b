/*
 * Exercises the string, the object comparisons, the owning set and the array of doubles that the
 * GPS code builds on. A string carries a recorded length beside its zero-terminated text, and the
 * two may differ when it is built from a fixed-width field. The set finds items through their
 * virtual equality, so a temporary on the stack can serve as the search key. Ownership is the main
 * thing to watch: adding hands an item to the set, while removing, resetting or a refused add
 * leaves it with the caller.
 */
#include "gps/gps_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

TEST(GPSStringNull, EmptyTextAndZeroCountGiveNull) {
  // Null is told by length -1 and a null GetBuffer, while GetText still yields a readable empty
  // string, so callers may print it without a test.
  const GPSString strings[] = {GPSString(), GPSString(""), GPSString("abc", 0), GPSString(nullptr)};
  for (const GPSString& s : strings) {
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.GetLength(), -1);
    ASSERT_NE(s.GetText(), nullptr);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.GetBuffer(), nullptr);
  }
}

TEST(GPSStringCounted, KeepsFieldWidthWhenTextStopsEarly) {
  const char field[10] = {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0};
  const GPSString s(field, 10);
  EXPECT_FALSE(s.IsNull());
  EXPECT_EQ(s.GetLength(), 10);
  EXPECT_STREQ(s.GetText(), "ABC");

  // Both copy construction and assignment have to carry the recorded length 10. A copy that
  // measured the text again would report 3.
  const GPSString copy(s);
  EXPECT_EQ(copy.GetLength(), 10);
  EXPECT_STREQ(copy.GetText(), "ABC");
  GPSString assigned("other");
  assigned = s;
  EXPECT_EQ(assigned.GetLength(), 10);
  EXPECT_STREQ(assigned.GetText(), "ABC");
}

TEST(GPSStringCounted, StopsAtFirstZeroAndZeroFillsTheRest) {
  const char field[5] = {'a', 'b', 0, 'c', 'd'};
  GPSString s(field, 5);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_STREQ(s.GetText(), "ab");
  // The loop runs to index 5, one past the field, because the string keeps a terminator after its
  // 5 counted bytes. Index 3 and 4 show that 'c' and 'd' were not copied.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(*s.CharAt(i), '\0') << "byte " << i;
}

TEST(GPSStringCounted, LeadingZeroByteGivesEmptyButNotNull) {
  const char field[4] = {0, 'x', 'y', 'z'};
  const GPSString s(field, 4);
  // Null depends on the count given, not on the text: width 4 with no visible characters is an
  // empty string of length 4, not -1.
  EXPECT_FALSE(s.IsNull());
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_STREQ(s.GetText(), "");
}

TEST(GPSStringCounted, FullFieldWithoutTerminatorIsTerminated) {
  const char field[4] = {'S', 'I', 'T', 'E'};
  const GPSString s(field, 4);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_STREQ(s.GetText(), "SITE");
}

TEST(GPSStringCopy, AssigningNullMakesNullAndMoveLeavesSourceNull) {
  GPSString target("abc");
  target = GPSString();
  EXPECT_TRUE(target.IsNull());

  GPSString source("moved");
  GPSString moved(std::move(source));
  EXPECT_STREQ(moved.GetText(), "moved");
  EXPECT_TRUE(source.IsNull());  // NOLINT: checking the moved-from state

  GPSString self("self");
  const GPSString& alias = self;
  // Self-assignment has to leave the text intact, so the old buffer may not be released before the
  // source has been read.
  self = alias;
  EXPECT_STREQ(self.GetText(), "self");
  EXPECT_EQ(self.GetLength(), 4);
}

TEST(GPSStringCopy, CopyIsDeep) {
  GPSString original("abc");
  GPSString copy(original);
  *original.CharAt(0) = 'X';
  EXPECT_STREQ(copy.GetText(), "abc");
  EXPECT_STREQ(original.GetText(), "Xbc");
}

TEST(GPSStringDiffers, NullDiffersFromNothingOtherwiseWholeTextCompare) {
  const char counted[6] = {'a', 'b', 'c', 0, 0, 0};
  struct Case { GPSString string; const char* text; bool differs; };
  // A null string reports no difference from whatever text it is given, so a false result does not
  // prove that the texts match. The other rows compare whole texts, with case and trailing blanks
  // counting.
  const Case cases[] = {
      {GPSString(), "anything", false},
      {GPSString(), "", false},
      {GPSString("abc"), "abc", false},
      {GPSString("abc"), "abc ", true},
      {GPSString("abc"), "ab", true},
      {GPSString("abc"), "ABC", true},
      {GPSString("abc"), "", true},
      {GPSString(counted, 6), "abc", false},  // recorded length does not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Differs(c.string, c.text), c.differs) << "'" << c.string.GetText() << "' vs '" << c.text << "'";
  }
}

TEST(GPSStringReverseFind, FindsLastOccurrenceOrMinusOne) {
  // Indexes count from 0: the backslashes stand at 2 and 7, and the only 'b' is the last
  // character, at 13.
  const GPSString path("C:\\data\\site.b");
  EXPECT_EQ(path.ReverseFind('\\'), 7);
  EXPECT_EQ(path.ReverseFind('C'), 0);
  EXPECT_EQ(path.ReverseFind('b'), 13);
  EXPECT_EQ(path.ReverseFind('/'), -1);
  EXPECT_EQ(GPSString().ReverseFind('a'), -1);
}

TEST(GPSObjectCompare, IdentityForBaseValueForInt) {
  const GPSObject a, b;
  EXPECT_EQ(a.Equals(a), 1);
  EXPECT_EQ(a.Equals(b), 0);
  EXPECT_EQ(a.Compare(a), 0);
  // The order of two distinct base objects is not fixed, only that it is nonzero and flips its
  // sign when the operands are swapped.
  EXPECT_EQ(a.Compare(b), -b.Compare(a));
  EXPECT_NE(a.Compare(b), 0);

  const GPSInt one(1), otherOne(1), two(2);
  EXPECT_EQ(one.Equals(otherOne), 1);
  EXPECT_EQ(one.Equals(two), 0);
  EXPECT_EQ(one.Compare(otherOne), 0);
  EXPECT_LT(one.Compare(two), 0);
  EXPECT_GT(two.Compare(one), 0);
  EXPECT_EQ(one.Equals(a), 0);  // not an int: by identity
}

// Counts its destructions, to see which set operations delete items.
class Tracked : public GPSObject {
 public:
  explicit Tracked(int* deaths) : m_deaths(deaths) {}
  ~Tracked() override { ++*m_deaths; }

 private:
  int* m_deaths;
};

TEST(GPSSetLimit, The257thAddIsRefused) {
  GPSSet set;
  for (int i = 0; i < GPSSet::kMaxItems; ++i) ASSERT_NE(set.Add(new GPSInt(i)), nullptr) << i;
  EXPECT_EQ(set.GetCount(), 256);
  auto* extra = new GPSInt(999);
  // A null return means the set did not take the item, so the caller has to delete it. Ignoring
  // the result would leak the object.
  EXPECT_EQ(set.Add(extra), nullptr);
  EXPECT_EQ(set.GetCount(), 256);
  EXPECT_EQ(set.Contains(GPSInt(999)), 0);
  delete extra;  // still the caller's
}

TEST(GPSSetRemove, RemovesOnlyTheFirstOccurrenceAndHandsItBack) {
  GPSSet set;
  GPSObject* firstOne = set.Add(new GPSInt(1));
  set.Add(new GPSInt(2));
  GPSObject* secondOne = set.Add(new GPSInt(1));

  // The key is matched by value, but the stored pointer comes back and now belongs to the caller.
  // Later items move down one place, so the 2 goes from index 1 to 0.
  GPSObject* removed = set.Remove(GPSInt(1));
  EXPECT_EQ(removed, firstOne);
  delete removed;
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_EQ(static_cast<GPSInt*>(set.GetAt(0))->GetValue(), 2);
  EXPECT_EQ(set.GetAt(1), secondOne);
  EXPECT_EQ(set.Contains(GPSInt(1)), 1);

  EXPECT_EQ(set.Remove(GPSInt(7)), nullptr);
  EXPECT_EQ(set.GetCount(), 2);
}

TEST(GPSSetOwnership, ClearAndDestructionDeleteResetDoesNot) {
  // Traces the count of destroyed items: Clear brings it to 2, Reset leaves it there, the explicit
  // delete makes it 3 and the end of the scope makes it 4.
  int deaths = 0;
  {
    GPSSet set;
    set.Add(new Tracked(&deaths));
    set.Add(new Tracked(&deaths));
    set.Clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(set.IsEmpty(), 1);

    Tracked* kept = new Tracked(&deaths);
    set.Add(kept);
    set.Reset();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(set.GetCount(), 0);
    delete kept;
    EXPECT_EQ(deaths, 3);

    set.Add(new Tracked(&deaths));
    EXPECT_EQ(set.IsEmpty(), 0);
  }
  EXPECT_EQ(deaths, 4);  // the destructor deleted the held item
}

TEST(GPSSetContains, EmptySetContainsNothing) {
  GPSSet set;
  EXPECT_EQ(set.Contains(GPSInt(0)), 0);
  EXPECT_EQ(set.IsEmpty(), 1);
}

TEST(GPSDoubleArrayResize, KeepsPrefixAndZeroFills) {
  GPSDoubleArray empty;
  EXPECT_EQ(empty.GetCount(), 0);
  empty.Resize(4);
  ASSERT_EQ(empty.GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(empty.GetAt(i), 0.0);

  GPSDoubleArray three(3, 0.0);
  for (int i = 0; i < 3; ++i) three.ElementAt(i) = i + 1.0;
  // The copy is taken before the shrink, so it still holds 1, 2, 3 when it grows to five elements.
  // Sharing storage with the source would lose the 3.
  GPSDoubleArray copy = three;
  three.Resize(2);
  ASSERT_EQ(three.GetCount(), 2);
  EXPECT_EQ(three.GetAt(0), 1.0);
  EXPECT_EQ(three.GetAt(1), 2.0);

  copy.Resize(5);
  ASSERT_EQ(copy.GetCount(), 5);
  EXPECT_EQ(copy.GetAt(2), 3.0);
  EXPECT_EQ(copy.GetAt(3), 0.0);
  EXPECT_EQ(copy.GetAt(4), 0.0);
}

TEST(GPSDoubleArrayFill, SetsEveryElement) {
  GPSDoubleArray array(3, 1.5);
  EXPECT_EQ(array.GetAt(2), 1.5);
  array.Fill(-2.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array.GetAt(i), -2.0);
}

}  // namespace
