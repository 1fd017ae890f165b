// gzip, bzip2 and Unix compress (.Z) streams: round trips through every
// read and write size, the multi-member and multi-stream forms, the files
// of the usual programs, and damaged or cut-off input failing with the
// offset where reading stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/codec_test_data.h"
#include "io/codec/bzip2_stream.h"
#include "io/codec/gzip_stream.h"
#include "io/codec/lzw_stream.h"

#include <zlib.h>
#ifdef SPLICER_HAVE_BZIP2
#include <bzlib.h>
#endif

namespace {

using codec::ByteSink;
using codec::ByteSource;
using codec_test::Drain;
using codec_test::Through;

// One row of the test table. sink and source wrap the stream they are given and take ownership of
// it. Both commands must read standard input and write standard output, because RunCommand
// redirects them to files. The name also steers tests: some compare it with "compress" to allow
// for what .Z cannot detect.
struct Codec {
  const char* name;
  std::function<std::unique_ptr<ByteSink>(std::unique_ptr<ByteSink>)> sink;
  std::function<std::unique_ptr<ByteSource>(std::unique_ptr<ByteSource>)> source;
  const char* decompressCommand;  // the usual program reading the form
  const char* compressCommand;    // the usual program writing it
};

std::vector<Codec> AllCodecs() {
  return {
      {"gzip", [](std::unique_ptr<ByteSink> s) { return codec::MakeGzipSink(std::move(s)); },
       [](std::unique_ptr<ByteSource> s) { return codec::MakeGzipSource(std::move(s)); }, "gzip -dc", "gzip -c"},
      // The same gzip, its blocks deflated on three workers.
      {"gzip_workers", [](std::unique_ptr<ByteSink> s) { return codec::MakeGzipSink(std::move(s), 6, 3); },
       [](std::unique_ptr<ByteSource> s) { return codec::MakeGzipSource(std::move(s)); }, "gzip -dc", "gzip -c"},
      {"bzip2", [](std::unique_ptr<ByteSink> s) { return codec::MakeBzip2Sink(std::move(s)); },
       [](std::unique_ptr<ByteSource> s) { return codec::MakeBzip2Source(std::move(s)); }, "bzip2 -dc", "bzip2 -c"},
      // The same bzip2, its blocks compressed on three workers.
      {"bzip2_workers", [](std::unique_ptr<ByteSink> s) { return codec::MakeBzip2Sink(std::move(s), 3); },
       [](std::unique_ptr<ByteSource> s) { return codec::MakeBzip2Source(std::move(s)); }, "bzip2 -dc", "bzip2 -c"},
      {"compress", [](std::unique_ptr<ByteSink> s) { return codec::MakeLzwSink(std::move(s)); },
       [](std::unique_ptr<ByteSource> s) { return codec::MakeLzwSource(std::move(s)); }, "gzip -dc", "compress -c"},
  };
}

// The codecs of this build (bzip2 only where libbz2 is).
std::vector<Codec> Codecs() {
  std::vector<Codec> codecs = AllCodecs();
  if (!codec::Bzip2Available()) {
    codecs.erase(std::remove_if(codecs.begin(), codecs.end(),
                                [](const Codec& c) { return std::string(c.name).rfind("bzip2", 0) == 0; }),
                 codecs.end());
  }
  return codecs;
}

Codec CodecNamed(const std::string& name) {
  // Searches the full table, so "bzip2" is found even in a build that cannot use it; a caller has
  // to ask Bzip2Available first.
  for (const Codec& c : AllCodecs()) {
    if (name == c.name) return c;
  }
  // ADD_FAILURE does not leave the function, and a fatal assertion cannot be used where a value is
  // returned, so some codec must still be handed back.
  ADD_FAILURE() << "no codec " << name;
  return AllCodecs().front();
}

// Equal bytes, or where they first differ (no dump of megabytes).
::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, expected " << expected.size()
                                       << ", first difference at byte " << at;
}

// When a write or Finish fails, Through returns the error message in place of the packed bytes. A
// failed sink therefore shows up in the caller as a byte difference or as input the source
// refuses.
std::string Compress(const Codec& c, const std::string& data, size_t chunk = 65536) { return Through(c.sink, data, chunk); }

// The decompressed bytes, with the source for its state.
std::string Decompress(const Codec& c, const std::string& compressed, std::unique_ptr<ByteSource>& source,
                       size_t inChunk = SIZE_MAX, size_t outChunk = 65536) {
  // The new source replaces the caller's previous one and outlives this call, so Failed, Error and
  // Offset can be asked after the drain. Any state wanted from an earlier run has to be saved
  // first. With inChunk at SIZE_MAX the memory source is held back only by what each read asks
  // for.
  source = c.source(std::make_unique<codec::MemorySource>(compressed, inChunk));
  return Drain(*source, outChunk);
}

class CompressionTest : public ::testing::TestWithParam<Codec> {};

TEST_P(CompressionTest, RoundTripsDataOfEverySize) {
  const Codec& c = GetParam();
  struct Case {
    const char* what;
    std::string data;
  };
  // Each case asks for something else: no data at all, the shortest input, a single long run,
  // ordinary compressible text, bytes that do not compress, and a change from one kind to the
  // other within a stream.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one byte", "x"},
      {"one repeated byte", std::string(200000, 'a')},
      {"text", codec_test::TextData(300000, 1)},
      // Noise fills the .Z table and makes it clear and restart.
      {"noise", codec_test::NoiseData(400000, 2)},
      {"text after noise", codec_test::NoiseData(150000, 3) + codec_test::TextData(500000, 4)},
  };
  for (const Case& k : cases) {
    const std::string packed = Compress(c, k.data);
    std::unique_ptr<ByteSource> source;
    EXPECT_TRUE(SameBytes(Decompress(c, packed, source), k.data)) << c.name << ": " << k.what;
    EXPECT_FALSE(source->Failed()) << c.name << ": " << k.what << ": " << source->Error();
    // The offset of a decompressing source counts the compressed bytes taken in, not the bytes
    // handed out. It must include the trailer, even though that yields no data.
    EXPECT_EQ(source->Offset(), packed.size()) << c.name << ": " << k.what << ": every input byte counted";
  }
}

TEST_P(CompressionTest, ReadAndWriteSizesDoNotChangeTheBytes) {
  const Codec& c = GetParam();
  const std::string data = codec_test::TextData(70000, 5);
  // Written with the default of 65536, so the 70000 bytes arrive as two writes of 65536 and 4464.
  // The loop then compares this with 70000 single-byte writes, among others.
  const std::string reference = Compress(c, data);
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
    EXPECT_TRUE(SameBytes(Compress(c, data, chunk), reference)) << c.name << ": writes of " << chunk;
    std::unique_ptr<ByteSource> source;
    EXPECT_TRUE(SameBytes(Decompress(c, reference, source, chunk, 65536), data)) << c.name << ": input pieces of " << chunk;
    // Here the input comes unsplit and only the reads are small, so output left over from one read
    // has to be kept for the next. The line before does the opposite: split input, large reads.
    EXPECT_TRUE(SameBytes(Decompress(c, reference, source, SIZE_MAX, chunk), data)) << c.name << ": reads of " << chunk;
  }
}

TEST_P(CompressionTest, UsualProgramReadsWhatIsWritten) {
  const Codec& c = GetParam();
  const std::string data = codec_test::TextData(400000, 6) + codec_test::NoiseData(200000, 7);
  const std::string packed = Compress(c, data);
  const std::string unpacked = codec_test::RunCommand(c.decompressCommand, packed);
  // The input is 600000 bytes, so empty output cannot be the right answer; it is RunCommand's sign
  // that the command did not end with status 0.
  if (unpacked.empty()) GTEST_SKIP() << "\"" << c.decompressCommand << "\" cannot run here";
  EXPECT_TRUE(SameBytes(unpacked, data)) << c.name;
}

TEST_P(CompressionTest, ReadsWhatTheUsualProgramWrites) {
  const Codec& c = GetParam();
  // Text followed by noise makes the other program switch from data that compress well to data
  // that do not, so the source meets both in one stream.
  const std::string data = codec_test::TextData(400000, 8) + codec_test::NoiseData(200000, 9);
  const std::string packed = codec_test::RunCommand(c.compressCommand, data);
  if (packed.empty()) GTEST_SKIP() << "\"" << c.compressCommand << "\" is not installed";
  std::unique_ptr<ByteSource> source;
  EXPECT_TRUE(SameBytes(Decompress(c, packed, source), data)) << c.name;
  EXPECT_FALSE(source->Failed()) << source->Error();
}

TEST_P(CompressionTest, CutOffInputFailsNamingTheOffset) {
  const Codec& c = GetParam();
  const std::string data = codec_test::TextData(200000, 10);
  const std::string packed = Compress(c, data);
  // A .Z file has no trailer: a cut is seen only when it leaves part of a
  // code, so cuts inside a byte boundary group are chosen for it.
  for (size_t keep : {packed.size() / 2 + 1, packed.size() - 1}) {
    std::unique_ptr<ByteSource> source;
    const std::string got = Decompress(c, packed.substr(0, keep), source);
    // A .Z cut that happens to fall between two codes looks like a normal end, so there is no
    // failure to examine.
    if (std::string(c.name) == "compress" && !source->Failed()) continue;
    ASSERT_TRUE(source->Failed()) << c.name << " cut to " << keep << " of " << packed.size();
    // All the input there was has been taken in, so the offset named is the length that was kept.
    EXPECT_NE(source->Error().find("at byte " + std::to_string(keep)), std::string::npos)
        << c.name << ": " << source->Error();
    // Told apart from damage: the data stop early, at the cut.
    EXPECT_TRUE(source->StoppedEarly()) << c.name << ": " << source->Error();
    EXPECT_EQ(source->StopOffset(), keep) << c.name;
    EXPECT_LE(got.size(), data.size());
    // Decompressed bytes may be fewer than the original but never different, so they are compared
    // with the start of the data of the same length.
    EXPECT_TRUE(SameBytes(got, data.substr(0, got.size()))) << c.name << ": what came before the cut is right";
  }
}

TEST_P(CompressionTest, CutOffInputGivesTheSameBytesWhateverTheReadSizes) {
  // At the cut the decoder may still hold output (a long match) that a
  // small read could not take yet: it comes out before the failure.
  const Codec& c = GetParam();
  // A deflate match can be up to 258 bytes long. Reads of 1 and 8 bytes take it in parts, while a
  // read of 300 has room for it.
  const std::string data = std::string(5000, 'a') + codec_test::TextData(100000, 20);
  const std::string packed = Compress(c, data);
  // Three neighbouring lengths move the cut through the packed codes byte by byte, so that it
  // meets them at different places.
  for (size_t keep : {packed.size() / 2, packed.size() / 2 + 1, packed.size() / 2 + 2, packed.size() - 1}) {
    const std::string cut = packed.substr(0, keep);
    std::unique_ptr<ByteSource> source;
    const std::string whole = Decompress(c, cut, source);
    // Saved now because the next Decompress replaces the source. The test asks for the same
    // outcome at every read size and not for a failure, as a .Z cut can go unnoticed.
    const bool failed = source->Failed();
    for (size_t read : {size_t{1}, size_t{8}, size_t{300}}) {
      EXPECT_TRUE(SameBytes(Decompress(c, cut, source, SIZE_MAX, read), whole)) << c.name << ": reads of " << read;
      EXPECT_EQ(source->Failed(), failed) << c.name << ": reads of " << read;
    }
  }
}

TEST_P(CompressionTest, DamagedInputFailsNamingAnOffset) {
  const Codec& c = GetParam();
  const std::string data = codec_test::TextData(300000, 11);
  const std::string packed = Compress(c, data);
  int failures = 0;
  // Byte 20 lies behind gzip's 10-byte header, the next two inside the data, and the last in the
  // trailer. In a single gzip member size - 3 is the second byte of the stored length: 300000 is
  // 0x493E0, and 0x93 ^ 0x5a = 0xC9 turns it into 0x4C9E0, or 313824, which no longer matches the
  // data.
  for (size_t at : {size_t{20}, packed.size() / 3, packed.size() / 2, packed.size() - 3}) {
    std::string damaged = packed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
    std::unique_ptr<ByteSource> source;
    const std::string got = Decompress(c, damaged, source);
    if (!source->Failed()) {
      // .Z has no check sum: damage may only change the bytes.
      EXPECT_STREQ(c.name, "compress") << "damage at " << at << " not seen";
      continue;
    }
    ++failures;
    EXPECT_NE(source->Error().find("at byte "), std::string::npos) << source->Error();
    // The check sum at the end of gzip and bzip2 data: damage, whatever
    // came before.
    if (at == packed.size() - 3 && std::string(c.name) != "compress") {
      EXPECT_FALSE(source->StoppedEarly()) << c.name << ": " << source->Error();
    }
  }
  // Keeps the test from passing for .Z when none of the four damages is noticed.
  EXPECT_GT(failures, 0) << c.name;
}

TEST_P(CompressionTest, DamagedInputGivesTheSameBytesWhateverThePieceSizes) {
  // The bytes before the damage go out before the failure, also when the
  // damage arrives in the same piece of input.
  const Codec& c = GetParam();
  const std::string data = codec_test::TextData(100000, 19);
  std::string damaged = Compress(c, data);
  // XOR with a value other than zero is sure to change the byte, whatever the codec wrote there.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x21);
  std::unique_ptr<ByteSource> source;
  const std::string whole = Decompress(c, damaged, source);
  const bool failed = source->Failed();
  for (size_t chunk : {size_t{1}, size_t{8}, size_t{1000}}) {
    // Only the input pieces vary; reads stay at 65536. With pieces of one byte the good data and
    // the damaged byte arrive apart, while in the first run they could arrive together.
    EXPECT_TRUE(SameBytes(Decompress(c, damaged, source, chunk), whole)) << c.name << ": input pieces of " << chunk;
    EXPECT_EQ(source->Failed(), failed) << c.name << ": input pieces of " << chunk;
  }
}

TEST_P(CompressionTest, NotThisFormFailsAtOnce) {
  const Codec& c = GetParam();
  std::unique_ptr<ByteSource> source;
  // The text starts with "pl", and none of the forms does: gzip starts with 1f 8b, .Z with 1f 9d,
  // bzip2 with "BZh". The source has to fail before it hands out a byte.
  const std::string got = Decompress(c, "plain text, not compressed\n", source);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(source->Failed()) << c.name;
}

// Codecs() leaves bzip2 out where it is not built in, so its tests do not exist there rather than
// being skipped. GoogleTest allows only letters, digits and underscores in these names, and each
// must be unique; a new row's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Forms, CompressionTest, ::testing::ValuesIn(Codecs()),
                         [](const ::testing::TestParamInfo<Codec>& info) { return std::string(info.param.name); });

// Deflated in blocks, on any number of workers: the same bytes, and about
// the size one deflate stream of the whole gives (each block starts with
// the text before it as its dictionary).
TEST(GzipTest, BlocksOnWorkersGiveTheSameBytesAndTheRatioOfOneStream) {
  // The noise in the middle does not compress, so the size comparison covers going into such a
  // stretch and coming out of it again.
  const std::string data = codec_test::TextData(1000000, 12) + codec_test::NoiseData(100000, 13) +
                           codec_test::TextData(300000, 14);
  for (int level : {1, 6}) {
    // Gives the function that Through calls to build its sink. The inner lambda copies level and
    // threads, since it is used after the outer call has returned.
    const auto sink = [level](unsigned threads) {
      return [level, threads](std::unique_ptr<ByteSink> s) { return codec::MakeGzipSink(std::move(s), level, threads); };
    };
    const std::string alone = Through(sink(0), data, 65536);
    for (unsigned threads : {1u, 3u}) {
      // Writes of 1000 bytes against the 65536 of the reference: neither the number of workers nor
      // the size of the writes may move a block's border, or the bytes would differ.
      EXPECT_TRUE(SameBytes(Through(sink(threads), data, 1000), alone)) << "level " << level << ", " << threads;
    }
    std::string stream(compressBound(static_cast<uLong>(data.size())), '\0');
    // size goes into compress2 as the room available and comes back as the length written.
    // compressBound gives the worst case, so the room suffices. The limit below is that length
    // plus 12 for the larger frame, and one percent: 1000000 bytes would allow 1010012.
    uLongf size = static_cast<uLongf>(stream.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), level),
              Z_OK);
    // zlib's own stream has a 6-byte frame, gzip's 18.
    EXPECT_LT(static_cast<double>(alone.size()), (static_cast<double>(size) + 12) * 1.01)
        << "level " << level << ": " << alone.size() << " bytes, one stream " << size;
    // The source is a temporary, but it lives until the whole expression ends, so Drain may work
    // on a reference to it.
    EXPECT_TRUE(SameBytes(Drain(*codec::MakeGzipSource(std::make_unique<codec::MemorySource>(alone))), data));
  }
}

TEST(GzipTest, ReadsEveryMemberAndIgnoresZeroPadding) {
  const Codec gzip = Codecs()[0];
  const std::string a = codec_test::TextData(50000, 12);
  const std::string b = codec_test::TextData(70000, 13);
  // The empty member in the middle matters: a read of 0 bytes means the end to Drain, so the
  // source must go on to the next member instead of returning 0 for the empty one. Otherwise b
  // would be lost.
  const std::string both = Compress(gzip, a) + Compress(gzip, "") + Compress(gzip, b);
  std::unique_ptr<ByteSource> source;
  EXPECT_TRUE(SameBytes(Decompress(gzip, both, source), a + b));
  EXPECT_FALSE(source->Failed()) << source->Error();
  EXPECT_TRUE(SameBytes(Decompress(gzip, both + std::string(512, '\0'), source), a + b));
  EXPECT_FALSE(source->Failed()) << source->Error();
}

TEST(GzipTest, OtherBytesAfterAMemberFail) {
  const Codec gzip = Codecs()[0];
  const std::string packed = Compress(gzip, "first member\n");
  // The second tail shows that zero padding may be followed only by more zeros. Its length is
  // given because a literal starting with a zero byte would otherwise make an empty string.
  for (const std::string& tail : {std::string("garbage"), std::string("\0\0x", 3)}) {
    std::unique_ptr<ByteSource> source;
    // The complete member is handed out before the failure over what follows it.
    EXPECT_EQ(Decompress(gzip, packed + tail, source), "first member\n");
    EXPECT_TRUE(source->Failed());
    EXPECT_NE(source->Error().find("at byte "), std::string::npos) << source->Error();
  }
}

TEST(Bzip2Test, ReadsEveryStream) {
  // This must come first: CodecNamed finds the bzip2 row even when the library is not there.
  if (!codec::Bzip2Available()) GTEST_SKIP() << "this build has no bzip2";
  const Codec bzip2 = CodecNamed("bzip2");
  const std::string a = codec_test::TextData(40000, 14);
  const std::string b = codec_test::TextData(60000, 15);
  std::unique_ptr<ByteSource> source;
  // Two complete streams, one after the other, must read as one text; stopping at the end of the
  // first would give a alone.
  EXPECT_TRUE(SameBytes(Decompress(bzip2, Compress(bzip2, a) + Compress(bzip2, b), source), a + b));
  EXPECT_FALSE(source->Failed()) << source->Error();
}

// bzip2's blocks compressed on workers: the same bytes whatever their
// number, one stream (a reader of the first stream alone reads it all) and
// the size of libbz2's own stream of the text. The text crosses several
// blocks, with runs that the format's first stage shortens.
TEST(Bzip2Test, BlocksOnWorkersGiveTheSameBytesAndOneStreamOfTheSameSize) {
#ifndef SPLICER_HAVE_BZIP2
  GTEST_SKIP() << "this build has no bzip2";
#else
  std::string data = codec_test::TextData(1500000, 21) + codec_test::NoiseData(200000, 22);
  for (int k = 0; k < 2000; ++k) data += std::string(static_cast<size_t>(k % 300), ' ') + "x\n";
  data += std::string(3000000, 'a') + codec_test::TextData(400000, 23);
  const auto sink = [](unsigned threads) {
    return [threads](std::unique_ptr<ByteSink> s) { return codec::MakeBzip2Sink(std::move(s), threads); };
  };
  const std::string alone = Through(sink(0), data, 65536);
  for (unsigned threads : {1u, 3u})
    EXPECT_TRUE(SameBytes(Through(sink(threads), data, 777), alone)) << threads << " threads";

  std::string own(data.size() + data.size() / 100 + 600, '\0');
  unsigned ownSize = static_cast<unsigned>(own.size());
  ASSERT_EQ(BZ2_bzBuffToBuffCompress(&own[0], &ownSize, const_cast<char*>(data.data()),
                                     static_cast<unsigned>(data.size()), 9, 0, 0),
            BZ_OK);
  EXPECT_LT(static_cast<double>(alone.size()), static_cast<double>(ownSize) * 1.01)
      << alone.size() << " bytes, libbz2's stream " << ownSize;

  // libbz2's one-shot decompression reads a single stream.
  std::string back(data.size(), '\0');
  unsigned backSize = static_cast<unsigned>(back.size());
  ASSERT_EQ(BZ2_bzBuffToBuffDecompress(&back[0], &backSize, const_cast<char*>(alone.data()),
                                       static_cast<unsigned>(alone.size()), 0, 0),
            BZ_OK);
  back.resize(backSize);
  EXPECT_TRUE(SameBytes(back, data));
#endif
}

TEST(LzwTest, ReadsEveryCodeSizeTheUsualProgramWrites) {
  const std::string data = codec_test::TextData(300000, 16) + codec_test::NoiseData(100000, 17);
  const Codec lzw = CodecNamed("compress");
  // The number is the largest code size the file may grow to. Codes start at 9 bits, so 10 allows
  // one step and 16 the full seven. The text and noise are long enough to fill the smaller tables.
  for (int bits : {10, 12, 16}) {
    const std::string packed = codec_test::RunCommand("compress -c -b " + std::to_string(bits), data);
    if (packed.empty()) GTEST_SKIP() << "\"compress\" (ncompress) is not installed";
    std::unique_ptr<ByteSource> source;
    EXPECT_TRUE(SameBytes(Decompress(lzw, packed, source), data)) << bits << " bits";
    EXPECT_FALSE(source->Failed()) << source->Error();
  }
}

TEST(LzwTest, RefusesBadHeadersAndCodesNotYetInTheTable) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The low five bits of the third byte are the largest code size: 0x89 gives 9, 0x91 gives 17,
  // 0x90 gives 16. Codes are packed from the lowest bit up, 9 bits at first. In the last case 61
  // 20 03 is 0x032061: its low 9 bits are 97, the next 9 are 400. The lengths are written out
  // because one of the strings contains a zero byte.
  const std::vector<Case> cases = {
      {"header cut off", std::string("\x1f\x9d", 2)},
      {"code size 8", std::string("\x1f\x9d\x88", 3)},
      // Programs disagree on how 9-bit files grow: refused, never misread.
      {"code size 9", std::string("\x1f\x9d\x89\x61\x00", 5)},
      {"code size 17", std::string("\x1f\x9d\x91", 3)},
      // First code 300: nothing is in the table yet.
      {"first code not a byte", std::string("\x1f\x9d\x90\x2c\x01", 5)},
      // 'a' (97) then code 400, far beyond the next free entry (257).
      {"code beyond the table", std::string("\x1f\x9d\x90\x61\x20\x03", 6)},
  };
  const Codec lzw = CodecNamed("compress");
  for (const Case& k : cases) {
    std::unique_ptr<ByteSource> source;
    // The bytes are not looked at: the last case may hand out its 'a' before it fails.
    Decompress(lzw, k.bytes, source);
    EXPECT_TRUE(source->Failed()) << k.what;
    EXPECT_NE(source->Error().find("at byte "), std::string::npos) << k.what << ": " << source->Error();
  }
}

TEST(CompressionSinkTest, FailureOfTheSinkBelowIsReported) {
  for (const Codec& c : Codecs()) {
    auto memory = std::make_unique<codec::MemorySink>(100);
    std::unique_ptr<ByteSink> sink = c.sink(std::move(memory));
    // A megabyte of noise cannot be packed into the 100 bytes the memory sink takes, so the
    // failure below is certain for each codec.
    const std::string data = codec_test::NoiseData(1 << 20, 18);
    const bool wrote = sink->Write(data.data(), data.size());
    // A compressing sink may hold data back, so the failure can appear in Write or only in Finish;
    // either is accepted.
    const bool finished = wrote && sink->Finish();
    EXPECT_FALSE(finished) << c.name;
    EXPECT_TRUE(sink->Failed()) << c.name;
    // The message has to give the reason, running out of space, and not merely say that
    // compressing failed.
    EXPECT_NE(sink->Error().find("no space"), std::string::npos) << c.name << ": " << sink->Error();
    EXPECT_FALSE(sink->Write("x", 1)) << c.name << ": a failed sink stays failed";
  }
}

}  // namespace
