#include "io/text_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#ifdef __unix__
#include <sys/stat.h>
#endif

#include "io/codec/byte_stream.h"
#include "io/codec/gzip_stream.h"
#include "io/job_thread.h"
#include "support/test_files.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

struct Piece {
  std::string text;
  bool newline;
  bool operator==(const Piece& o) const { return text == o.text && newline == o.newline; }
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{\"" << p.text << "\" (" << p.text.size() << ")" << (p.newline ? " NL" : "") << "}";
}

// Every piece of contents, read through a file with the given block size;
// checks that the byte count matches the file at the end.
std::vector<Piece> Pieces(const std::string& contents, size_t block) {
  TempDir dir;
  const std::string path = dir.File("in.txt");
  WriteFile(path, contents);
  TextReader reader(block);
  EXPECT_TRUE(reader.Open(path));
  std::vector<Piece> pieces;
  TextPiece piece;
  while (reader.ReadPiece(piece)) {
    EXPECT_LE(piece.CountedLength(), TextReader::kMaxPiece);
    pieces.push_back({std::string(piece.text, piece.length), piece.newline});
  }
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.Consumed(), contents.size());
  return pieces;
}

std::string X(size_t n) { return std::string(n, 'x'); }

struct PieceCase {
  const char* name;
  std::string contents;
  std::vector<Piece> expected;
};

TEST(TextReaderTest, CutsLinesIntoPiecesOfAtMost99CharactersNewlineCounted) {
  const std::vector<PieceCase> cases = {
      {"lf", "abc\n", {{"abc", true}}},
      {"crlf", "abc\r\n", {{"abc", true}}},
      {"no newline at end", "abc", {{"abc", false}}},
      {"cr as last byte ends the line", "abc\r", {{"abc", false}}},
      {"empty lines", "\n\r\n", {{"", true}, {"", true}}},
      {"lone cr is a character", "a\rb\n", {{"a\rb", true}}},
      {"only the cr before lf is dropped", "a\r\r\n", {{"a\r", true}}},
      {"nul bytes kept", std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
      {"98 characters fit with their newline", X(98) + "\n", {{X(98), true}}},
      {"98 characters and crlf fit", X(98) + "\r\n", {{X(98), true}}},
      {"99 characters leave the newline alone", X(99) + "\n", {{X(99), false}, {"", true}}},
      {"99 characters and crlf", X(99) + "\r\n", {{X(99), false}, {"", true}}},
      {"100 characters give a one-character rest", X(100) + "\n", {{X(99), false}, {"x", true}}},
      {"long line without newline", X(250), {{X(99), false}, {X(99), false}, {X(52), false}}},
      {"99 characters at the end", X(99), {{X(99), false}}},
      {"99 characters and a cr at the end", X(99) + "\r", {{X(99), false}}},
      {"100 characters at the end", X(100), {{X(99), false}, {"x", false}}},
      {"empty file", "", {}},
  };
  for (const PieceCase& c : cases) {
    EXPECT_EQ(Pieces(c.contents, TextReader::kDefaultBlock), c.expected) << c.name;
    EXPECT_EQ(Pieces(c.contents, 256), c.expected) << c.name << " (small blocks)";
  }
}

TEST(TextReaderTest, BlockBoundariesDoNotChangeThePieces) {
  // Lines of every length from 0 to 230 with mixed line ends, so that line
  // ends, CR LF pairs and 99-character cuts fall on many block boundaries.
  std::string contents;
  for (int n = 0; n <= 230; ++n) {
    contents += std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26));
    contents += (n % 3 == 0) ? "\r\n" : (n % 3 == 1 ? "\n" : "\r\r\n");
  }
  const std::vector<Piece> reference = Pieces(contents, TextReader::kDefaultBlock);
  for (size_t block : {256u, 257u, 300u, 1000u}) {
    EXPECT_EQ(Pieces(contents, block), reference) << "block " << block;
  }
}

TEST(TextReaderTest, BlocksAfterPiecesContinueWhereThePiecesStopped) {
  TempDir dir;
  const std::string path = dir.File("in.txt");
  std::string contents = "header line\r\n";
  for (int i = 0; i < 200; ++i) contents += "data line " + std::to_string(i) + "\n";
  WriteFile(path, contents);
  TextReader reader(256);
  ASSERT_TRUE(reader.Open(path));
  TextPiece piece;
  ASSERT_TRUE(reader.ReadPiece(piece));
  EXPECT_EQ(reader.Consumed(), 13u);
  std::string rest;
  const char* data = nullptr;
  size_t size = 0;
  while (reader.ReadBlock(data, size)) rest.append(data, size);
  EXPECT_EQ(rest, contents.substr(13));
  EXPECT_EQ(reader.Consumed(), contents.size());

  ASSERT_TRUE(reader.Rewind());
  EXPECT_EQ(reader.Consumed(), 0u);
  ASSERT_TRUE(reader.ReadPiece(piece));
  EXPECT_EQ(std::string(piece.text, piece.length), "header line");
}

// A plain file read through is read a block ahead on a thread of its own:
// pieces, blocks, a size asked midway and seeks give what reading without
// it gives, at every block size.
TEST(TextReaderTest, ReadingAheadChangesNothingOfWhatIsRead) {
  TempDir dir;
  const std::string path = dir.File("in.txt");
  std::string contents;
  for (int i = 0; i < 3000; ++i) contents += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 120), 'x') + (i % 2 ? "\n" : "\r\n");
  WriteFile(path, contents);
  const auto walk = [&](size_t block, bool readAhead) {
    TextReader reader(block);
    EXPECT_TRUE(reader.Open(path, readAhead));
    std::string seen;
    TextPiece piece;
    const char* data = nullptr;
    size_t size = 0;
    for (int round = 0; round < 40; ++round) {
      for (int k = 0; k < 7 && reader.ReadPiece(piece); ++k) seen.append(piece.text, piece.length) += '|';
      if (reader.ReadBlock(data, size)) seen.append(data, size) += '#';
      if (round == 5) seen += std::to_string(reader.Size()) + '$';
      if (round == 20 && reader.Seek(1234)) seen += "seek";
    }
    while (reader.ReadBlock(data, size)) seen.append(data, size);
    seen += std::to_string(reader.Consumed());
    EXPECT_FALSE(reader.Failed());
    return seen;
  };
  for (size_t block : {size_t{256}, size_t{1000}, size_t{4096}}) {
    EXPECT_EQ(walk(block, true), walk(block, false)) << "block " << block;
  }
}

// The job thread that reads ahead also writes the join's output: while it
// is busy the reader reads the next block itself instead of queueing behind
// it (the two threads share the reads as they have time). Here the job thread
// is held by a job for the whole walk: every block still comes, the same
// bytes.
TEST(TextReaderTest, ABusyJobThreadLeavesTheReadsToTheReader) {
  TempDir dir;
  const std::string path = dir.File("in.txt");
  std::string contents;
  for (int i = 0; i < 5000; ++i) contents += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 70), 'y') + "\n";
  WriteFile(path, contents);
  const std::shared_ptr<JobThread> jobs = JobThread::ForThisThread();
  for (const bool heldFromStart : {true, false}) {
    SCOPED_TRACE(heldFromStart ? "held from the start" : "held after the first block");
    TextReader reader(4096);
    ASSERT_TRUE(reader.Open(path, true));
    std::string seen;
    const char* data = nullptr;
    size_t size = 0;
    if (!heldFromStart && reader.ReadBlock(data, size)) seen.append(data, size);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // (Held no longer than a minute should the reader wait for it after all.)
    const JobThread::Ticket held = jobs->Run([released] { released.wait_for(std::chrono::minutes(1)); });
    while (reader.ReadBlock(data, size)) seen.append(data, size);
    const bool stillHeld = !jobs->Idle();
    release.set_value();
    jobs->Wait(held);
    EXPECT_TRUE(stillHeld) << "the reader waited for the job thread";
    EXPECT_EQ(seen, contents);
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(TextReaderTest, CompressedDataThatStopEarlyEndTheTextAtTheSameByteEveryPass) {
  std::string contents;
  for (int i = 0; i < 20000; ++i) contents += "data line " + std::to_string(i * 7919 % 100003) + "\n";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* packed = memory.get();
  auto sink = codec::MakeGzipSink(std::move(memory));
  ASSERT_TRUE(sink->Write(contents.data(), contents.size()) && sink->Finish());
  for (bool readAhead : {false, true}) {
    for (size_t cut : {packed->Data().size() / 2, packed->Data().size() - 3}) {
      TempDir dir;
      const std::string path = dir.File("in.txt.gz");
      WriteFile(path, packed->Data().substr(0, cut));
      TextReader reader(4096);
      ASSERT_TRUE(reader.Open(path, readAhead));
      std::string text;
      const char* data = nullptr;
      size_t size = 0;
      while (reader.ReadBlock(data, size)) text.append(data, size);
      // A read error to a reader that does not ask; the text up to there is
      // sound.
      EXPECT_TRUE(reader.Failed());
      EXPECT_TRUE(reader.StoppedEarly());
      EXPECT_FALSE(reader.ReadFailed());
      EXPECT_EQ(reader.StopOffset(), cut);
      EXPECT_LE(text.size(), contents.size());
      EXPECT_EQ(text, contents.substr(0, text.size()));
      // A seek short of the stop reaches its offset; the next pass ends
      // where the first did.
      ASSERT_TRUE(reader.Seek(text.size() / 2)) << cut;
      std::string again;
      while (reader.ReadBlock(data, size)) again.append(data, size);
      EXPECT_EQ(again, text.substr(text.size() / 2)) << cut;
      EXPECT_TRUE(reader.StoppedEarly());
      EXPECT_FALSE(reader.ReadFailed());
    }
  }
}

TEST(TextReaderTest, AFailureReadAheadShowsOnlyOnceTheBytesBeforeItAreUsed) {
  // A gzip file whose check sum is wrong: its text is whole, the stream fails
  // at its end. A reader that stops before the end never sees the failure,
  // whatever its block size; one that reads to the end always does.
  std::string contents;
  for (int i = 0; i < 3000; ++i) contents += "line " + std::to_string(i) + "\n";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* packed = memory.get();
  auto sink = codec::MakeGzipSink(std::move(memory));
  ASSERT_TRUE(sink->Write(contents.data(), contents.size()) && sink->Finish());
  std::string damaged = packed->Data();
  damaged[damaged.size() - 8] ^= 0x5a;  // the CRC-32 of the trailer
  TempDir dir;
  const std::string path = dir.File("in.txt.gz");
  WriteFile(path, damaged);
  for (size_t block : {size_t{256}, size_t{4096}, size_t{1} << 20}) {
    TextReader reader(block);
    ASSERT_TRUE(reader.Open(path));
    TextPiece piece;
    std::string first;
    ASSERT_TRUE(reader.ReadPiece(piece)) << block;
    first.assign(piece.text, piece.length);
    EXPECT_EQ(first, "line 0") << block;
    EXPECT_FALSE(reader.Failed()) << block;
    std::string text = first + "\n";
    const char* data = nullptr;
    size_t size = 0;
    while (reader.ReadBlock(data, size)) text.append(data, size);
    EXPECT_EQ(text, contents) << block;
    EXPECT_TRUE(reader.ReadFailed()) << block;
    EXPECT_FALSE(reader.Error().empty()) << block;
  }
}

TEST(TextReaderTest, MissingFileDoesNotOpen) {
  TempDir dir;
  TextReader reader;
  EXPECT_FALSE(reader.Open(dir.File("missing.05o")));
  EXPECT_FALSE(reader.IsOpen());
  TextPiece piece;
  EXPECT_FALSE(reader.ReadPiece(piece));
}

TEST(TextReaderTest, OnlyRegularFilesOpen) {
  // A folder opens as a stream that fails every read; a FIFO without a
  // writer would block the open for ever; a device holds no text.
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.05o"));
  std::vector<std::string> paths = {dir.File("folder.05o")};
#ifdef __unix__
  ASSERT_EQ(mkfifo(dir.File("fifo.05o").c_str(), 0600), 0);
  paths.push_back(dir.File("fifo.05o"));
  paths.push_back("/dev/null");
#endif
  for (const std::string& path : paths) {
    TextReader reader;
    EXPECT_FALSE(reader.Open(path)) << path;
    EXPECT_FALSE(reader.IsOpen()) << path;
  }
}

TEST(TextReaderTest, BackslashSeparatedPathOpens) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "line\n");
  std::string path = dir.Path() + "\\in.txt";
  TextReader reader;
  EXPECT_TRUE(reader.Open(path));
}

}  // namespace
