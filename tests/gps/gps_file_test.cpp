/*
 * Checks GPSFile, a wrapper around a C stream that keeps a file name and a mode and is opened in a
 * separate step. Name and mode can change only while the file is closed; reading, writing and
 * moving need it open, while the size can be asked in either state. Failures return false or -1,
 * and some also leave a message in the global g_strLastError. Tests therefore plant a known text
 * there first, which tells a reported failure from a silent one.
 */
#include "gps/gps_file.h"

#include <gtest/gtest.h>

#include <string>

#ifdef __unix__
#include <sys/stat.h>
#endif

#include "gps/gps_error.h"
#include "support/test_files.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kTen = "0123456789";

// Call this just before the operation under test. If LastError still gives this text afterwards,
// the operation reported nothing; otherwise the message is new and not left from an earlier step.
void SetSentinel() { g_strLastError = GPSString("untouched"); }
std::string LastError() { return g_strLastError.GetText(); }

// The refused second Open must neither close nor replace the stream: the read that follows still
// starts at the first byte.
TEST(GPSFileOpen, SecondOpenIsRefusedAndFirstStreamStaysUsable) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  GPSFile file(dir.File("a.bin").c_str(), "rb");
  ASSERT_TRUE(file.Open());
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(LastError(), "File is already open");
  EXPECT_TRUE(file.IsOpen());
  char buffer[4] = {};
  ASSERT_TRUE(file.Read(buffer, 1, 4));
  EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST(GPSFileOpen, RefusalsReportCannotOpenAndLeaveFileClosed) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  struct Case { const char* what; GPSString name; GPSString mode; };
  // The folder needs a check of its own, because on Linux fopen accepts a directory for reading
  // and only the later read fails.
  const Case cases[] = {
      {"empty name", GPSString(""), GPSString("rb")},
      {"empty mode", GPSString(dir.File("a.bin").c_str()), GPSString("")},
      {"missing file", GPSString(dir.File("missing.bin").c_str()), GPSString("rb")},
      {"folder", GPSString(dir.Path().c_str()), GPSString("rb")},
      {"bad mode text", GPSString(dir.File("a.bin").c_str()), GPSString("qq")},
  };
  for (const Case& c : cases) {
    GPSFile file(c.name, c.mode);
    // Planted after the constructor, so that the message checked below comes from Open.
    SetSentinel();
    EXPECT_FALSE(file.Open()) << c.what;
    EXPECT_FALSE(file.IsOpen()) << c.what;
    EXPECT_EQ(LastError(), "Cannot Open File") << c.what;
  }
}

TEST(GPSFileOpen, SpecialFilesAreRefusedWithoutWaiting) {
#ifdef __unix__
  // A FIFO without a writer (or reader) would block the open for ever; a
  // device is never a data file, and writing one must not replace it.
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/null")}) {
    for (const char* mode : {"rb", "w+b"}) {
      GPSFile file(path.c_str(), mode);
      SetSentinel();
      EXPECT_FALSE(file.Open()) << path << " " << mode;
      EXPECT_FALSE(file.IsOpen()) << path << " " << mode;
      EXPECT_EQ(LastError(), "Cannot Open File") << path << " " << mode;
    }
  }
#else
  GTEST_SKIP() << "needs FIFOs";
#endif
}

// A failed Open keeps the name and leaves the object closed, which is the state SetName requires,
// so the same object can be used again.
TEST(GPSFileOpen, FailedOpenCanBeRetriedAfterSetName) {
  TempDir dir;
  WriteFile(dir.File("b.bin"), kTen);
  GPSFile file(dir.File("missing.bin").c_str(), "rb");
  ASSERT_FALSE(file.Open());
  EXPECT_EQ(std::string(file.GetName()), dir.File("missing.bin"));
  ASSERT_TRUE(file.SetName(dir.File("b.bin").c_str()));
  EXPECT_TRUE(file.Open());
}

TEST(GPSFileOpen, BackslashSeparatorsOpenOnEveryPlatform) {
  TempDir dir;
  WriteFile(dir.File("c.bin"), kTen);
  std::string windowsStyle = dir.File("c.bin");
  const size_t slash = windowsStyle.find_last_of('/');
  // Only the last separator is changed, which gives a path of mixed style. Where the path has no
  // forward slash it is used as it is.
  if (slash != std::string::npos) windowsStyle[slash] = '\\';
  GPSFile file(windowsStyle.c_str(), "rb");
  EXPECT_TRUE(file.Exists());
  EXPECT_TRUE(file.Open());
  EXPECT_EQ(file.GetSize(), 10);
}

// Goes through the refusals in both states. While closed, Close, Read and Write report an invalid
// operation, and Tell answers -1. While open, SetMode and SetName are refused with different
// messages, and the old name stays.
TEST(GPSFileState, ClosedAndOpenRefusals) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  GPSFile file(dir.File("a.bin").c_str(), "rb");
  char buffer[4] = {};
  SetSentinel();
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(LastError(), "Invalid Operation");
  SetSentinel();
  EXPECT_FALSE(file.Read(buffer, 1, 1));
  EXPECT_EQ(LastError(), "Invalid Operation");
  SetSentinel();
  EXPECT_FALSE(file.Write(buffer, 1, 1));
  EXPECT_EQ(LastError(), "Invalid Operation");
  EXPECT_FALSE(file.Seek(0, 0));
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_FALSE(file.Rewind());
  EXPECT_EQ(LastError(), "Cannot Seek File");

  ASSERT_TRUE(file.Open());
  SetSentinel();
  EXPECT_FALSE(file.SetMode("w+b"));
  EXPECT_EQ(LastError(), "Invalid Operation");
  EXPECT_FALSE(file.SetName(dir.File("other.bin").c_str()));
  EXPECT_EQ(LastError(), "Invalid File Name");
  EXPECT_EQ(std::string(file.GetName()), dir.File("a.bin"));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());

  // The refused "w+b" was not kept: reopening does not truncate the file.
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(dir.File("a.bin")), kTen);
}

// Asking a closed file for its size must not leave it open, and asking an open one must not move
// its position.
TEST(GPSFileSize, ClosedOpenAndMissing) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  GPSFile file(dir.File("a.bin").c_str(), "rb");
  EXPECT_EQ(file.GetSize(), 10);
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(file.Open());
  // Position 3 differs from both ends, so a GetSize that went to the end of the file without
  // coming back would show up as 10.
  ASSERT_TRUE(file.Seek(0, 3));
  EXPECT_EQ(file.GetSize(), 10);
  EXPECT_EQ(file.Tell(), 3);

  GPSFile missing(dir.File("missing.bin").c_str(), "rb");
  EXPECT_FALSE(missing.Exists());
  SetSentinel();
  EXPECT_EQ(missing.GetSize(), -1);
  EXPECT_EQ(LastError(), "Invalid Operation");

  // No name, like a missing file or a folder, gives -1 and not 0, which would look like an empty
  // file.
  GPSFile unnamed("", "rb");
  EXPECT_EQ(unnamed.GetSize(), -1);
  GPSFile folder(dir.Path().c_str(), "rb");
  EXPECT_EQ(folder.GetSize(), -1);
}

TEST(GPSFileReadWrite, RecordRoundTripAndShortReadAtEnd) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  unsigned char record[90];
  // The products wrap past 255, for example 86 * 3 = 258 becomes 2, yet all 90 values stay
  // different, so shifted or repeated bytes would be noticed.
  for (int i = 0; i < 90; ++i) record[i] = static_cast<unsigned char>(i * 3);
  GPSFile file(path.c_str(), "w+b");
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.Write(record, 90, 1));
  EXPECT_EQ(file.GetSize(), 90);  // counts buffered output

  unsigned char back[90] = {};
  SetSentinel();
  // After the write the position is 90, so nothing is left to read. Reaching the end is a false
  // result without a report, unlike reading a closed file.
  EXPECT_FALSE(file.Read(back, 90, 1));
  EXPECT_EQ(LastError(), "untouched");

  ASSERT_TRUE(file.Rewind());
  ASSERT_TRUE(file.Read(back, 90, 1));
  EXPECT_EQ(std::string(back, back + 90), std::string(record, record + 90));

  // Half a record left: a short read, whether asked as one record of 90
  // bytes or as 90 records of one byte.
  ASSERT_TRUE(file.Seek(0, 45));
  EXPECT_FALSE(file.Read(back, 90, 1));
  ASSERT_TRUE(file.Seek(0, 45));
  // Read succeeds only if every record asked for arrives. Here 45 of the 90 one-byte records are
  // there, which still counts as failure.
  EXPECT_FALSE(file.Read(back, 1, 90));
  ASSERT_TRUE(file.Seek(0, 45));
  EXPECT_TRUE(file.Read(back, 1, 45));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path).size(), 90u);
}

// The stream is open but its mode forbids writing, so the message differs from the one for a
// closed file.
TEST(GPSFileReadWrite, WriteToReadOnlyStreamReportsCouldNotWrite) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  GPSFile file(dir.File("a.bin").c_str(), "rb");
  ASSERT_TRUE(file.Open());
  SetSentinel();
  EXPECT_FALSE(file.Write("xy", 1, 2));
  EXPECT_EQ(LastError(), "Could not write to file");
}

TEST(GPSFileReadWrite, FlushHandsDataToTheSystemAndDestructorCloses) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  {
    GPSFile file(path.c_str(), "wb");
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(kTen.data(), 1, 10));
    ASSERT_TRUE(file.Flush());
    // Reads the file by another route while the stream is still open, which shows that Flush has
    // passed the bytes on.
    EXPECT_EQ(ReadFile(path), kTen);
    // Left without Flush or Close, so that only the destructor at the end of the block can bring
    // these two bytes into the file.
    ASSERT_TRUE(file.Write("ab", 1, 2));
  }
  EXPECT_EQ(ReadFile(path), kTen + "ab");
  GPSFile closed(path.c_str(), "rb");
  EXPECT_FALSE(closed.Flush());
}

TEST(GPSFileSeek, OriginsAndBadOrigin) {
  TempDir dir;
  WriteFile(dir.File("a.bin"), kTen);
  GPSFile file(dir.File("a.bin").c_str(), "rb");
  ASSERT_TRUE(file.Open());
  struct Case { int origin; int64_t offset; int64_t position; };
  // Origins are 0 for the start, 1 for the current position and 2 for the end, and Seek takes the
  // origin before the offset. The rows depend on their order: 4, then 4 + 2 = 6, then 6 - 5 = 1,
  // then 10 - 1 = 9, and last the end at 10.
  const Case cases[] = {{0, 4, 4}, {1, 2, 6}, {1, -5, 1}, {2, -1, 9}, {2, 0, 10}};
  for (const Case& c : cases) {
    EXPECT_TRUE(file.Seek(c.origin, c.offset)) << c.origin << "/" << c.offset;
    EXPECT_EQ(file.Tell(), c.position) << c.origin << "/" << c.offset;
  }
  SetSentinel();
  EXPECT_FALSE(file.Seek(0, -1));  // the C library refuses; no report
  EXPECT_EQ(LastError(), "untouched");
  EXPECT_FALSE(file.Seek(3, 0));
  EXPECT_EQ(LastError(), "Cannot Seek File");
  EXPECT_FALSE(file.Seek(-1, 0));
  // All three refused seeks leave the position where the last good one put it.
  EXPECT_EQ(file.Tell(), 10);
}

TEST(GPSFileSeek, OffsetsBeyondFourGigabytes) {
  TempDir dir;
  const std::string path = dir.File("big.bin");
  // Above 2^32 = 4294967296, so an offset cut to 32 bits would become 705032704 and fail the Tell
  // check.
  const int64_t far = 5000000000LL;  // sparse on the usual file systems
  GPSFile file(path.c_str(), "w+b");
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Seek(0, far));
  EXPECT_EQ(file.Tell(), far);
  ASSERT_TRUE(file.Write("z", 1, 1));
  EXPECT_EQ(file.Tell(), far + 1);
  // One byte written at offset 5000000000 makes the size 5000000001, asked here while the file is
  // open and again after Close.
  EXPECT_EQ(file.GetSize(), far + 1);
  ASSERT_TRUE(file.Seek(2, -1));
  EXPECT_EQ(file.Tell(), far);
  char back = 0;
  ASSERT_TRUE(file.Read(&back, 1, 1));
  EXPECT_EQ(back, 'z');
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(file.GetSize(), far + 1);
}

}  // namespace
