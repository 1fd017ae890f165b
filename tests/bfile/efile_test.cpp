/*
 * Checks the companion E-file of a B-file: how its name is derived, how its fixed-size records are
 * decoded, encoded and compared, and how whole records are copied to another file. Names follow
 * one rule for an input, where a file already on disk may decide the letter case, and another for
 * an output. The record tests compare stored bytes with re-encoded ones, so that content outside
 * the named fields is covered too. The copy tests read the result back from disk.
 */
#include "bfile/efile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(EFileName, InputAndOutputNamesFollowTheirRules) {
  struct Case {
    const char* path;
    const char* input;   // companion of an input (no such file on disk)
    const char* output;  // E-file of an output B-file
  };
  // For an input the first letter of the file name is replaced: b gives e, other first letters
  // here give E, so joined.new becomes Eoined.new. For an output only B or b is replaced; other
  // names get an E in front, giving Ejoined.new. Both kinds of slash end the folder part, even
  // mixed in one path.
  const Case cases[] = {
      {"C:\\DATA\\BSITE123.001", "C:\\DATA\\ESITE123.001", "C:\\DATA\\ESITE123.001"},
      {"C:\\OUT\\bjoined.new", "C:\\OUT\\ejoined.new", "C:\\OUT\\ejoined.new"},
      {"B0001.DAT", "E0001.DAT", "E0001.DAT"},
      {"/no/such/dir/joined.new", "/no/such/dir/Eoined.new", "/no/such/dir/Ejoined.new"},
      {"/no/such\\dir/Xout.new", "/no/such\\dir/Eout.new", "/no/such\\dir/EXout.new"},
      {"/no/such/dir/E1.NEW", "/no/such/dir/E1.NEW", "/no/such/dir/EE1.NEW"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputEFilePath(c.path), c.input) << c.path;
    EXPECT_EQ(OutputEFilePath(c.path), c.output) << c.path;
    // An output E-file must never land on its own B-file. The input rule gives no such promise:
    // E1.NEW is its own companion there.
    EXPECT_NE(OutputEFilePath(c.path), c.path);
  }
}

TEST(EFileName, InputCompanionIsFoundWhateverItsLetterCase) {
  TempDir dir;
  WriteFile(dir.File("ESITEA.001"), "");
  WriteFile(dir.File("esiteb.001"), "");
  // Replacing the letter alone would give esitea.001; the name present on disk takes precedence.
  EXPECT_TRUE(testing_support::SameName(InputEFilePath(dir.File("bsitea.001")), dir.File("ESITEA.001")));
  EXPECT_TRUE(testing_support::SameName(InputEFilePath(dir.File("BSITEB.001")), dir.File("esiteb.001")));
  const std::string withBackslash = dir.Path() + "\\BSITEA.001";
  EXPECT_TRUE(testing_support::SameName(InputEFilePath(withBackslash), dir.Path() + "\\ESITEA.001"));
}

TEST(GPSERecordRoundTrip, StoredRecordsComeBackByteForByteTailIncluded) {
  bfile_gen::Rng rng(5);
  // The negative week and the negative seconds check that the sign survives both directions.
  for (int week : {0, 1315, 32767, -1, 6260}) {
    for (int32_t ref : {0, 345600, -7200, 604799}) {
      const std::string stored = bfile_gen::ERecordBytes(week, ref, rng);
      GPSERecord record;
      ASSERT_TRUE(record.Decode(reinterpret_cast<const unsigned char*>(stored.data())));
      EXPECT_EQ(record.week, week);
      EXPECT_EQ(record.refSeconds, ref);
      // Left uninitialised, so the comparison of the full record also shows that Encode fills each
      // byte.
      unsigned char out[ERECORD_SIZE];
      ASSERT_TRUE(record.Encode(out));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), ERECORD_SIZE), stored);
    }
  }
}

TEST(GPSERecordRoundTrip, FreshRecordIsZeroButTheSecondTailByte) {
  unsigned char out[ERECORD_SIZE];
  ASSERT_TRUE(GPSERecord().Encode(out));
  std::string expected(ERECORD_SIZE, '\0');
  // A new record is not all zero bytes: the one at index 124 is 255, and code that writes fresh
  // records must keep it.
  expected[124] = static_cast<char>(255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), ERECORD_SIZE), expected);
}

TEST(GPSERecordCompare, TimesCompareByWeekThenSeconds) {
  struct Case {
    int weekA, secondsA, weekB, secondsB, compare;
  };
  // The seconds count only when the weeks are equal: 999/600000 comes before 1000/0 despite its
  // larger seconds. The results are exactly -1, 0 and 1.
  const Case cases[] = {{1000, 10, 1000, 20, -1}, {1000, 20, 1000, 10, 1}, {1000, 5, 1000, 5, 0},
                        {999, 600000, 1000, 0, -1}, {1001, 0, 1000, 600000, 1}};
  for (const Case& c : cases) {
    GPSERecord a, b;
    a.week = c.weekA;
    a.refSeconds = c.secondsA;
    b.week = c.weekB;
    b.refSeconds = c.secondsB;
    EXPECT_EQ(a.Compare(b), c.compare) << c.weekA << "/" << c.secondsA;
  }
}

TEST(GPSERecordCompare, EqualsLooksAtWeekKeyValueAndKeyByte) {
  GPSERecord a, b;
  a.week = b.week = 1000;
  a.keyValue = b.keyValue = 17;
  a.keyByte = b.keyByte = 4;
  // b keeps the 0 of a fresh record, so the two differ in time and must still be equal. Equals and
  // Compare therefore do not agree on what the same record is.
  a.refSeconds = 1;
  EXPECT_EQ(a.Equals(b), 1);
  b.keyByte = 5;
  EXPECT_EQ(a.Equals(b), 0);
  // Restored so that keyValue is the only difference in the last check.
  b.keyByte = 4;
  b.keyValue = 18;
  EXPECT_EQ(a.Equals(b), 0);
}

TEST(GPSEFileRead, OnlyCompleteRecordsAreReadAndCopied) {
  TempDir dir;
  bfile_gen::Rng rng(9);
  const std::string r1 = bfile_gen::ERecordBytes(1315, 0, rng);
  const std::string r2 = bfile_gen::ERecordBytes(1315, 7200, rng);
  struct Case {
    const char* edge;
    std::string contents;
    std::string copied;
  };
  // A record is 129 bytes. Trailing bytes that do not fill one, whether 1 or 128 of them, are
  // dropped without making the copy fail, and an empty file is a successful copy of no records.
  const Case cases[] = {{"empty E-file", "", ""},
                        {"130 bytes: one record and a byte", r1 + "x", r1},
                        {"two records and a partial third", r1 + r2 + r1.substr(0, 128), r1 + r2}};
  for (const Case& c : cases) {
    WriteFile(dir.File("ESITEA.001"), c.contents);
    GPSEFile in(dir.File("ESITEA.001"));
    // The mode w+b empties the file on opening, so nothing is left over from the previous case.
    GPSFile out(GPSString(dir.File("out").c_str()), GPSString("w+b"));
    ASSERT_TRUE(in.Open());
    ASSERT_TRUE(out.Open());
    // Starts at -1 so that the empty case shows that the count is really set to 0.
    int64_t copied = -1;
    EXPECT_TRUE(CopyRecords(in, out, &copied)) << c.edge;
    EXPECT_FALSE(in.IsOpen()) << c.edge;
    // CopyRecords closes its input but leaves the output open. It has to be closed before
    // ReadFile, or buffered bytes might not be on disk yet.
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(copied, static_cast<int64_t>(c.copied.size() / ERECORD_SIZE)) << c.edge;
    EXPECT_EQ(ReadFile(dir.File("out")), c.copied) << c.edge;
  }
}

TEST(GPSEFileRead, FailedReadLeavesTheRecordUnchanged) {
  TempDir dir;
  WriteFile(dir.File("E1"), std::string(100, '\x01'));
  GPSEFile in(dir.File("E1"));
  GPSERecord record;
  record.week = 77;
  EXPECT_FALSE(in.ReadRecord(record));  // not open
  ASSERT_TRUE(in.Open());
  EXPECT_FALSE(in.ReadRecord(record));  // 100 bytes only
  // Neither failure, the unopened file or the file shorter than a record, may overwrite what the
  // caller already holds.
  EXPECT_EQ(record.week, 77);
}

TEST(GPSEFileWrite, CopyIntoAClosedOutputFails) {
  TempDir dir;
  bfile_gen::Rng rng(2);
  WriteFile(dir.File("E1"), bfile_gen::ERecordBytes(1, 2, rng));
  GPSEFile in(dir.File("E1"));
  GPSFile out(GPSString(dir.File("out").c_str()), GPSString("w+b"));
  // Only the input is opened; the output stays closed on purpose. The input must be closed
  // afterwards even though the copy failed.
  ASSERT_TRUE(in.Open());
  EXPECT_FALSE(CopyRecords(in, out));
  EXPECT_FALSE(in.IsOpen());
}

}  // namespace
