/*
 * Checks a cursor that reads and writes fixed-width values in a byte buffer owned by the caller.
 * Each operation tests its width against the bytes left before touching anything; a failure leaves
 * cursor and buffer as they were, records the error text in a global and sets a flag that later
 * successes do not clear. This lets a caller process a whole record and ask once at the end
 * whether it failed. The swap argument given at construction selects the byte order, and reader
 * and writer must agree on it.
 */
#include "gps/gps_struct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/gps_error.h"

namespace {

const char kPastEnd[] = "Cannot read or write past end of buffer";

using Bytes = std::vector<unsigned char>;

// Puts a marker into the global error text, which outlives any one record, so that a test can tell
// whether a call replaced it.
void ClearLastError() { g_strLastError = GPSString("untouched"); }

TEST(GPSStructWrite, WriteThatEndsPastBufferFailsAndKeepsCursor) {
  Bytes buffer(4, 0);
  GPSStruct record(buffer.data(), 4, 0);
  ClearLastError();
  // Four bytes fill the buffer exactly and leave the cursor at 4, equal to the size. That is
  // allowed for a write, though Skip may not end there.
  EXPECT_TRUE(record.WriteLong(0x01020304));
  EXPECT_EQ(record.GetPosition(), 4);
  EXPECT_FALSE(record.Failed());
  EXPECT_STREQ(g_strLastError.GetText(), "untouched");

  EXPECT_FALSE(record.WriteByte(0x55));
  EXPECT_EQ(record.GetPosition(), 4);
  EXPECT_TRUE(record.Failed());
  EXPECT_STREQ(g_strLastError.GetText(), kPastEnd);
  EXPECT_EQ(buffer, (Bytes{4, 3, 2, 1}));
}

TEST(GPSStructWrite, EveryWidthIsTestedAtTheLastFittingPosition) {
  // The lambdas capture nothing and so convert to plain function pointers, which lets one loop put
  // all the widths through the same steps.
  struct Case { const char* name; int width; bool (*write)(GPSStruct&); };
  const Case cases[] = {
      {"byte", 1, [](GPSStruct& r) { return r.WriteByte(1); }},
      {"short", 2, [](GPSStruct& r) { return r.WriteShort(1); }},
      {"long", 4, [](GPSStruct& r) { return r.WriteLong(1); }},
      {"float", 4, [](GPSStruct& r) { return r.WriteFloat(1.0f); }},
      {"double", 8, [](GPSStruct& r) { return r.WriteDouble(1.0); }},
      {"text", 3, [](GPSStruct& r) { return r.WriteText(GPSString("abc"), 3); }},
  };
  for (const Case& c : cases) {
    // After a one-byte prefix: a buffer one byte short, then one that the
    // value fills to its last byte.
    Bytes shortBuffer(static_cast<size_t>(c.width), 0xAA);
    // The buffer is as long as the value, so the prefix byte leaves it one short: a double finds 7
    // of its 8 bytes. The 0xAA pattern would reveal a partial write made before the size test.
    GPSStruct tight(shortBuffer.data(), c.width, 0);
    ASSERT_TRUE(tight.WriteByte(0xAA)) << c.name;
    EXPECT_FALSE(c.write(tight)) << c.name;
    EXPECT_EQ(tight.GetPosition(), 1) << c.name;
    EXPECT_TRUE(tight.Failed()) << c.name;
    EXPECT_EQ(shortBuffer, Bytes(shortBuffer.size(), 0xAA)) << c.name << ": buffer changed";

    Bytes exact(static_cast<size_t>(c.width) + 1, 0);
    GPSStruct fits(exact.data(), c.width + 1, 0);
    ASSERT_TRUE(fits.WriteByte(0)) << c.name;
    EXPECT_TRUE(c.write(fits)) << c.name;
    EXPECT_EQ(fits.GetPosition(), c.width + 1) << c.name;
    EXPECT_FALSE(fits.Failed()) << c.name;
  }
}

TEST(GPSStructSkip, MayNotLandOnOrBeyondTheEnd) {
  struct Case { int from; int by; bool ok; int after; };
  // With 90 bytes the target must lie in 0 to 89. A skip of 89 from 0 passes and 90 fails, whereas
  // going back is allowed as far as the start, as 10 - 10 shows.
  const Case cases[] = {
      {0, 89, true, 89}, {0, 90, false, 0}, {0, -1, false, 0},
      {10, -10, true, 0}, {10, 80, false, 10}, {89, 0, true, 89}, {0, 0x7fffffff, false, 0},
  };
  for (const Case& c : cases) {
    Bytes buffer(90, 0);
    GPSStruct record(buffer.data(), 90, 0);
    if (c.from > 0) {
      ASSERT_TRUE(record.Skip(c.from));
    }
    ClearLastError();
    EXPECT_EQ(record.Skip(c.by), c.ok) << c.from << " + " << c.by;
    EXPECT_EQ(record.GetPosition(), c.after) << c.from << " + " << c.by;
    EXPECT_EQ(record.Failed(), !c.ok) << c.from << " + " << c.by;
    EXPECT_STREQ(g_strLastError.GetText(), c.ok ? "untouched" : kPastEnd);
  }
}

TEST(GPSStructRead, ReadPastEndReturnsZeroKeepsCursorAndSticks) {
  Bytes buffer{0x34, 0x12, 0x7F};
  GPSStruct record(buffer.data(), 3, 0);
  EXPECT_EQ(record.ReadShort(), 0x1234);
  ClearLastError();
  // One byte is left where two are needed, so the result is 0 and the cursor stays at 2. Zero is
  // also a valid value, so only Failed tells the two apart.
  EXPECT_EQ(record.ReadShort(), 0);
  EXPECT_EQ(record.GetPosition(), 2);
  EXPECT_TRUE(record.Failed());
  EXPECT_STREQ(g_strLastError.GetText(), kPastEnd);
  EXPECT_EQ(record.ReadLong(), 0);
  EXPECT_EQ(record.ReadFloat(), 0.0f);
  EXPECT_EQ(record.ReadDouble(), 0.0);
  EXPECT_TRUE(record.ReadText(2).IsNull());
  EXPECT_EQ(record.GetPosition(), 2);
  // The last byte still reads, and the failure stays recorded.
  EXPECT_EQ(record.ReadByte(), 0x7F);
  EXPECT_EQ(record.GetPosition(), 3);
  EXPECT_EQ(record.ReadByte(), 0);
  EXPECT_TRUE(record.Failed());
}

TEST(GPSStructRead, LittleEndianValues) {
  Bytes buffer{0xFE, 0xFF, 0xFF, 0xFF,                          // long -2
               0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  // double -1.0
               0xFF, 0x80};                                     // short 0x80FF
  GPSStruct record(buffer.data(), static_cast<int>(buffer.size()), 0);
  EXPECT_EQ(record.ReadLong(), -2);
  EXPECT_EQ(record.ReadFloat(), 1.5f);
  EXPECT_EQ(record.ReadDouble(), -1.0);
  // A short comes back unsigned: 0x80FF is 33023, not a negative number. Callers that store signed
  // values must extend the sign themselves.
  EXPECT_EQ(record.ReadShort(), 0x80FF);
  EXPECT_EQ(record.GetPosition(), 18);
  EXPECT_FALSE(record.Failed());
}

TEST(GPSStructSwap, FlagOneReversesMultiByteValuesOtherFlagsDoNot) {
  // Rows 0 and 2 expect identical little-endian bytes, which shows that the flag is compared with
  // 1 and not merely tested for nonzero.
  struct Case { int swap; Bytes expected; };
  const Case cases[] = {
      {0, {0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x09}},
      {1, {0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x3F, 0xC0, 0x00, 0x00, 0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}},
      {2, {0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x09}},
  };
  for (const Case& c : cases) {
    Bytes buffer(19, 0);
    GPSStruct writer(buffer.data(), 19, c.swap);
    ASSERT_TRUE(writer.WriteShort(0x0102));
    ASSERT_TRUE(writer.WriteLong(0x01020304));
    ASSERT_TRUE(writer.WriteFloat(1.5f));
    ASSERT_TRUE(writer.WriteDouble(1.0));
    ASSERT_TRUE(writer.WriteByte(0x109));  // low 8 bits only
    EXPECT_EQ(buffer, c.expected) << "swap " << c.swap;

    // Reading back with the same flag restores the values, so the swap applies in both directions.
    GPSStruct reader(buffer.data(), 19, c.swap);
    EXPECT_EQ(reader.ReadShort(), 0x0102);
    EXPECT_EQ(reader.ReadLong(), 0x01020304);
    EXPECT_EQ(reader.ReadFloat(), 1.5f);
    EXPECT_EQ(reader.ReadDouble(), 1.0);
    EXPECT_EQ(reader.ReadByte(), 0x09);
  }
}

TEST(GPSStructWrite, ShortKeepsLowSixteenBitsOfNegativeValues) {
  Bytes buffer(2, 0);
  GPSStruct record(buffer.data(), 2, 0);
  // As a 16-bit pattern -2 is 0xFFFE, stored low byte first as FE FF.
  ASSERT_TRUE(record.WriteShort(-2));
  EXPECT_EQ(buffer, (Bytes{0xFE, 0xFF}));
}

TEST(GPSStructText, WriteZeroFillsOrTruncatesWithoutTerminator) {
  struct Case { GPSString text; std::string expected; };
  // The explicit count of 10 in the first row is needed because a std::string built from the
  // literal alone would stop at the first zero byte.
  const Case cases[] = {
      {GPSString("abc"), std::string("abc\0\0\0\0\0\0\0", 10)},
      {GPSString("abcdefghijkl"), "abcdefghij"},
      {GPSString("abcdefghij"), "abcdefghij"},
      {GPSString(), std::string(10, '\0')},
  };
  for (const Case& c : cases) {
    // Two bytes beyond the 10-byte field keep the 0xAA pattern, so a terminator written after a
    // full field would show up at index 10.
    Bytes buffer(12, 0xAA);
    GPSStruct record(buffer.data(), 12, 0);
    ASSERT_TRUE(record.WriteText(c.text, 10)) << c.text.GetText();
    EXPECT_EQ(record.GetPosition(), 10);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), c.expected) << c.text.GetText();
    EXPECT_EQ(buffer[10], 0xAA) << "wrote past the field";
  }
}

TEST(GPSStructText, WriteLongerThanBufferFailsUntouched) {
  Bytes buffer(4, 0xAA);
  GPSStruct record(buffer.data(), 4, 0);
  // Width decides, not text: "ab" would fit in 4 bytes, but a field of 5 does not. A negative
  // width is refused as well.
  EXPECT_FALSE(record.WriteText(GPSString("ab"), 5));
  EXPECT_FALSE(record.WriteText(GPSString("ab"), -1));
  EXPECT_EQ(record.GetPosition(), 0);
  EXPECT_TRUE(record.Failed());
  EXPECT_EQ(buffer, Bytes(4, 0xAA));
}

TEST(GPSStructText, ReadKeepsFieldWidth) {
  Bytes buffer{'S', 'I', 'T', 'E', 0, 0, 0, 0, 0, 0, 'X'};
  GPSStruct record(buffer.data(), 11, 0);
  const GPSString text = record.ReadText(10);
  EXPECT_EQ(text.GetLength(), 10);
  EXPECT_STREQ(text.GetText(), "SITE");
  EXPECT_EQ(record.GetPosition(), 10);

  ClearLastError();
  // A width of 0 gives a null string without counting as a failure, so null alone does not mean
  // the read went wrong.
  EXPECT_TRUE(record.ReadText(0).IsNull());
  EXPECT_FALSE(record.Failed());
  EXPECT_EQ(record.GetPosition(), 10);
  EXPECT_TRUE(record.ReadText(2).IsNull());  // one byte left
  EXPECT_TRUE(record.Failed());
}

TEST(GPSStructFits, AcceptsZeroToSize) {
  Bytes buffer(8, 0);
  GPSStruct record(buffer.data(), 8, 0);
  EXPECT_TRUE(record.Fits(0));
  EXPECT_TRUE(record.Fits(8));
  EXPECT_FALSE(record.Failed());
  // A refused Fits marks the record as failed even though nothing was read or written, so it is
  // not a harmless query.
  EXPECT_FALSE(record.Fits(9));
  EXPECT_TRUE(record.Failed());
  EXPECT_FALSE(record.Fits(-1));
}

}  // namespace
