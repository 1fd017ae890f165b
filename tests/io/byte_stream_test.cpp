// Plain file and memory streams: what they read and write, seeking, sizes,
// and failures that name the file.
#include "io/codec/byte_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "io/codec_test_data.h"
#include "support/test_files.h"

namespace {

using testing_support::TempDir;

TEST(FileSourceTest, ReadsSeeksAndCountsTheFile) {
  TempDir dir;
  // NoiseData gives the same bytes for the same seed, so a failure can be repeated with the same
  // contents.
  const std::string path = dir.File("data.bin");
  const std::string data = codec_test::NoiseData(300000, 1);
  testing_support::WriteFile(path, data);
  codec::FileSource source(path);
  ASSERT_FALSE(source.Failed()) << source.Error();
  EXPECT_TRUE(source.CanSeek());
  EXPECT_EQ(source.Size(), static_cast<int64_t>(data.size()));
  // 4093 does not divide 300000: 73 full pieces make 298789 bytes and leave 1211, so a short last
  // piece is read too.
  EXPECT_EQ(codec_test::Drain(source, 4093), data);
  EXPECT_EQ(source.Offset(), data.size());
  // Drain left the source at its end, so this seek must also bring it back from end of file.
  ASSERT_TRUE(source.Seek(1000));
  char buf[10];
  ASSERT_EQ(source.Read(buf, sizeof buf), sizeof buf);
  EXPECT_EQ(std::string(buf, sizeof buf), data.substr(1000, 10));
  // The offset is the position in the file, 1000 + 10, not the number of bytes read so far.
  EXPECT_EQ(source.Offset(), 1010u);
  EXPECT_FALSE(source.Seek(data.size() + 1)) << "beyond the end";
  EXPECT_FALSE(source.Failed()) << "a refused seek does not fail the source";
}

TEST(FileSourceTest, MissingFileFailsNamingIt) {
  TempDir dir;
  codec::FileSource source(dir.File("missing.crx"));
  EXPECT_TRUE(source.Failed());
  EXPECT_NE(source.Error().find("missing.crx"), std::string::npos) << source.Error();
  char c;
  // A failed source reads 0 bytes, as one at its end does; only Failed() tells the two apart.
  EXPECT_EQ(source.Read(&c, 1), 0u);
}

TEST(FileSinkTest, WritesTheBytesAndFinishes) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::string data = codec_test::NoiseData(100000, 2);
  codec::FileSink sink(path);
  ASSERT_FALSE(sink.Failed()) << sink.Error();
  ASSERT_TRUE(sink.Write(data.data(), 12345));
  ASSERT_TRUE(sink.Write(data.data() + 12345, data.size() - 12345));
  // The sink is still alive when the file is read back, so Finish, not the destructor, must have
  // brought the bytes there.
  ASSERT_TRUE(sink.Finish()) << sink.Error();
  EXPECT_EQ(testing_support::ReadFile(path), data);
  EXPECT_FALSE(sink.Write("x", 1)) << "no writes after Finish";
}

TEST(FileSinkTest, FolderThatDoesNotExistFailsNamingThePath) {
  TempDir dir;
  codec::FileSink sink(dir.File("no/such/folder/out.gz"));
  EXPECT_TRUE(sink.Failed());
  EXPECT_NE(sink.Error().find("out.gz"), std::string::npos) << sink.Error();
  EXPECT_FALSE(sink.Write("x", 1));
  EXPECT_FALSE(sink.Finish());
}

TEST(FileSinkTest, FullDiskFailsAtFinishAtTheLatest) {
  if (!testing_support::FileExists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
  codec::FileSink sink("/dev/full");
  const std::string data(1 << 16, 'x');
  // The write may still succeed if the bytes wait in a buffer; then Finish has to report the
  // failure.
  const bool wrote = sink.Write(data.data(), data.size());
  const bool finished = wrote && sink.Finish();
  EXPECT_FALSE(finished);
  EXPECT_TRUE(sink.Failed());
  EXPECT_NE(sink.Error().find("/dev/full"), std::string::npos) << sink.Error();
}

TEST(MemoryStreamTest, SourceHandsOutPiecesOfAtMostItsChunk) {
  // Seven bytes in pieces of at most 3: "abc", then "de" because the buffer takes 2, then the
  // remaining "fg", then 0 for the end.
  codec::MemorySource source("abcdefg", 3);
  char buf[8];
  EXPECT_EQ(source.Read(buf, 8), 3u);
  EXPECT_EQ(source.Read(buf, 2), 2u);
  EXPECT_EQ(source.Read(buf, 8), 2u);
  EXPECT_EQ(source.Read(buf, 8), 0u);
  EXPECT_FALSE(source.Failed());
  EXPECT_EQ(source.Offset(), 7u);
}

TEST(MemoryStreamTest, SinkFailsBeyondItsLimitAndKeepsWhatFitted) {
  codec::MemorySink sink(5);
  EXPECT_TRUE(sink.Write("abc", 3));
  // After "abc" 2 of the 5 bytes are free. "def" needs 3 and is refused whole, so "de" is not
  // kept.
  EXPECT_FALSE(sink.Write("def", 3));
  EXPECT_TRUE(sink.Failed());
  EXPECT_EQ(sink.Data(), "abc");
  EXPECT_FALSE(sink.Finish());
}

}  // namespace
