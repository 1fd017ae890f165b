/*
 * Writes text through TextWriter and compares the bytes of the resulting file with what is
 * expected: copied input whose line ends become CR LF, single lines, and tentative lines that are
 * later kept or taken back. A copy runs as BeginCopy, any number of CopyConvertingLineEnds calls
 * and EndCopy; tentative lines lie between BeginTentative and EndTentative. The file is read back
 * only after Close, because text may wait in the buffer until then. The last tests make opening or
 * storing fail and look for the error in Failed and in the result of Close.
 */
#include "io/text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

struct CopyCase {
  const char* name;
  std::string input;
  std::string expected;
};

// input copied in two calls split at cut, then ended.
std::string Copied(const std::string& input, size_t cut, size_t bufferSize = 256) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  TextWriter writer(bufferSize);
  EXPECT_TRUE(writer.Open(path));
  writer.BeginCopy();
  // One of the two runs is empty when cut is 0 or the full size. With "a\r\nb\r\n" and cut 2 the
  // first run ends in the CR and the second begins with its LF, so the pair must be recognised
  // across calls or a second CR would appear.
  writer.CopyConvertingLineEnds(input.data(), cut);
  writer.CopyConvertingLineEnds(input.data() + cut, input.size() - cut);
  writer.EndCopy();
  EXPECT_TRUE(writer.Close());
  return ReadFile(path);
}

TEST(TextWriterTest, CopyChangesOnlyLineEndsWhereverTheInputIsSplit) {
  // The input with NUL bytes and its result are built with explicit lengths, 6 and 9, since a
  // string made from the bare literal would end at the first NUL.
  const std::vector<CopyCase> cases = {
      {"lf", "a\nb\n", "a\r\nb\r\n"},
      {"crlf kept", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"unterminated last line ended", "a\r\nb", "a\r\nb\r\n"},
      {"lone cr inside a line kept", "a\rb\n", "a\rb\r\n"},
      {"cr as last byte completed", "a\r", "a\r\n"},
      {"cr cr lf", "a\r\r\n", "a\r\r\n"},
      {"empty line", "\n", "\r\n"},
      {"nul bytes kept", std::string("a\0b\nc\0", 6), std::string("a\0b\r\nc\0\r\n", 9)},
      {"nothing", "", ""},
  };
  for (const CopyCase& c : cases) {
    // The upper bound is included, so the whole input also goes through the first call alone, and
    // the empty input still gets its one round.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      EXPECT_EQ(Copied(c.input, cut), c.expected) << c.name << ", split at " << cut;
    }
  }
}

TEST(TextWriterTest, EachCopiedInputIsEndedOnItsOwn) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  TextWriter writer(256);
  ASSERT_TRUE(writer.Open(path));
  for (const std::string input : {"first\nlast without newline", "second\n"}) {
    writer.BeginCopy();
    writer.CopyConvertingLineEnds(input.data(), input.size());
    // Ends the first input's open last line; without it "second" would follow directly on
    // "newline". The second input already ends in a line end and gains nothing here.
    writer.EndCopy();
  }
  writer.WriteLine("third");
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(path), "first\r\nlast without newline\r\nsecond\r\nthird\r\n");
}

TEST(TextWriterTest, RunsLargerThanTheBufferArriveInOrder) {
  std::string input;
  for (int i = 0; i < 500; ++i) input += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "line " + std::to_string(i) + "\r\n";
  // The input is 4640 bytes, far more than the buffer of 256, and at cut 1000 both runs exceed it
  // too.
  EXPECT_EQ(Copied(input, 0, 256), expected);
  EXPECT_EQ(Copied(input, 1000, 256), expected);
  // Already CR LF throughout: whole runs may bypass the buffer.
  EXPECT_EQ(Copied(expected, 3, 256), expected);
}

// Tentative lines: kept ones reach the file in order, taken back ones never
// do, however the buffer is flushed (and grown) meanwhile.
TEST(TextWriterTest, TentativeTextIsWrittenOnlyWhenKept) {
  for (size_t bufferSize : {size_t{256}, size_t{1000}, TextWriter::kDefaultBuffer}) {
    TempDir dir;
    const std::string path = dir.File("out.txt");
    TextWriter writer(bufferSize);
    ASSERT_TRUE(writer.Open(path));
    writer.WriteLine("before");
    writer.BeginTentative();
    std::string expected = "before\r\n";
    for (int record = 0; record < 300; ++record) {
      // Records of 1 to 40 lines, some longer together than the buffer;
      // every third is taken back, some of them after a part was kept.
      const int lines = 1 + record % 40;
      const bool takeBack = record % 3 == 2;
      for (int k = 0; k < lines; ++k) {
        const std::string line = "record " + std::to_string(record) + " line " + std::to_string(k);
        writer.PutLine(line.data(), line.size());
        if (!takeBack || k < lines / 2) expected += line + "\r\n";
        if (takeBack && k + 1 == lines / 2) writer.Keep();
      }
      if (takeBack) {
        writer.TakeBack();
      } else {
        writer.Keep();
      }
    }
    writer.PutLine("held at the end", 15);
    writer.EndTentative();  // what is still tentative is kept
    writer.WriteLine("after");
    expected += "held at the end\r\nafter\r\n";
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(path), expected) << "buffer " << bufferSize;
  }
}

TEST(TextWriterTest, CreateInMissingFolderFails) {
  TempDir dir;
  TextWriter writer;
  EXPECT_FALSE(writer.Open(dir.File("no-such-folder/out.txt")));
  // Writing after a failed Open must do no harm, and the failure must still show afterwards.
  writer.WriteLine("x");
  EXPECT_TRUE(writer.Failed());
  EXPECT_FALSE(writer.Close());
}

TEST(TextWriterTest, FullDeviceMakesCloseFail) {
  if (!testing_support::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TextWriter writer(256);
  ASSERT_TRUE(writer.Open("/dev/full"));
  // Each line takes 30 bytes with its CR LF, 3000 in all, so the buffer of 256 has to be flushed
  // before Close. /dev/full opens normally but refuses every write.
  for (int i = 0; i < 100; ++i) writer.WriteLine("a line that cannot be stored");
  EXPECT_FALSE(writer.Close());
  EXPECT_TRUE(writer.Failed());
}

TEST(TextWriterTest, CloseReportsAWriteThatOnlyFailsAtTheEnd) {
  if (!testing_support::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TextWriter writer;  // one small line stays in the buffer until Close
  ASSERT_TRUE(writer.Open("/dev/full"));
  writer.WriteLine("x");
  // Nothing has been sent to the device yet, so there is no error to know of; only the result of
  // Close can tell the caller.
  EXPECT_FALSE(writer.Failed());
  EXPECT_FALSE(writer.Close());
}

}  // namespace
