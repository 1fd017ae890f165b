// Pipelined streams: the bytes, the offsets and the failures of the stream
// they wrap come through unchanged, and stopping early never hangs.
#include "io/codec/pipe_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "io/codec_test_data.h"

namespace {

// Hands out its bytes, then fails (or ends) after failAt of them.
class FailingSource : public codec::ByteSource {
 public:
  // failAt must not exceed the size of data, or Read would copy from beyond its end.
  FailingSource(std::string data, size_t failAt, bool fail) : m_data(std::move(data)), m_failAt(failAt), m_fail(fail) {}
  size_t Read(char* buf, size_t n) override {
    if (Failed()) return 0;
    // Cannot wrap around, since each read takes at most what is left and m_offset therefore never
    // passes m_failAt.
    size_t take = m_failAt - m_offset;
    if (take > n) take = n;
    if (take > 1000) take = 1000;  // short reads, as decoders give them
    if (take == 0) {
      // The failure is raised only by the read after the last good byte, so a reader gets
      // everything before the damage first.
      if (m_fail) Fail("damaged at byte " + std::to_string(m_offset));
      return 0;
    }
    std::memcpy(buf, m_data.data() + m_offset, take);
    m_offset += take;
    return take;
  }
  uint64_t Offset() const override { return m_offset; }
  // Reports the full length even when the source will fail earlier, which is why the test expects
  // data.size() in every case.
  int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }

 private:
  std::string m_data;
  size_t m_failAt;
  bool m_fail;
  size_t m_offset = 0;
};

TEST(PipeSourceTest, HandsOutTheBytesThenTheEndOrTheFailure) {
  // The extra 12345 bytes keep the length from being just three full blocks.
  const std::string data = codec_test::NoiseData(3 * codec::kPipeBlockSize + 12345, 1);
  struct Case {
    const char* what;
    size_t failAt;
    bool fail;
  };
  const Case cases[] = {
      {"whole", data.size(), false},
      {"failure after some blocks", 2 * codec::kPipeBlockSize + 17, true},
      {"failure at once", 0, true},
      {"empty", 0, false},
  };
  for (const Case& c : cases) {
    auto pipe = codec::MakePipeSource(std::make_unique<FailingSource>(data, c.failAt, c.fail));
    EXPECT_EQ(pipe->Size(), static_cast<int64_t>(data.size())) << c.what;
    const std::string got = codec_test::Drain(*pipe, 7777);
    // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not megabytes of
    // noise.
    EXPECT_TRUE(got == data.substr(0, c.failAt)) << c.what << ": " << got.size() << " bytes";
    EXPECT_EQ(pipe->Failed(), c.fail) << c.what;
    if (c.fail) {
      EXPECT_EQ(pipe->Error(), "damaged at byte " + std::to_string(c.failAt)) << c.what;
    }
    EXPECT_EQ(pipe->Offset(), c.failAt) << c.what;
  }
}

TEST(PipeSourceTest, StoppingBeforeTheEndDoesNotHang) {
  const std::string data = codec_test::NoiseData(20 * codec::kPipeBlockSize, 2);
  auto pipe = codec::MakePipeSource(std::make_unique<codec::MemorySource>(data));
  char buf[100];
  // Takes 100 bytes of twenty blocks, leaving the rest for the reading thread to run into the full
  // ring.
  ASSERT_EQ(pipe->Read(buf, sizeof buf), sizeof buf);
  EXPECT_EQ(std::string(buf, sizeof buf), data.substr(0, sizeof buf));
  pipe.reset();  // the reading thread is blocked on a full ring: it must end
}

TEST(PipeSinkTest, WritesEverythingThenFinishesTheSinkBelow) {
  const std::string data = codec_test::NoiseData(5 * codec::kPipeBlockSize + 99, 3);
  for (size_t chunk : {size_t{1000}, size_t{1} << 20}) {
    auto memory = std::make_unique<codec::MemorySink>();
    // Taken before the move, as the pipe owns the sink afterwards. The pointer is good only while
    // the pipe lives, so the checks stay inside the loop.
    codec::MemorySink* out = memory.get();
    auto pipe = codec::MakePipeSink(std::move(memory));
    for (size_t at = 0; at < data.size(); at += chunk)
      ASSERT_TRUE(pipe->Write(data.data() + at, std::min(chunk, data.size() - at)));
    // Finish has to come before the look at out, because bytes accepted by Write may still be on
    // their way to the sink below.
    ASSERT_TRUE(pipe->Finish()) << pipe->Error();
    EXPECT_TRUE(out->Finished());
    EXPECT_TRUE(out->Data() == data) << "writes of " << chunk;
  }
}

TEST(PipeSinkTest, FailureBelowShowsAtAWriteOrAtFinish) {
  const std::string data = codec_test::NoiseData(6 * codec::kPipeBlockSize, 4);
  for (size_t limit : {size_t{10}, 3 * codec::kPipeBlockSize + 5}) {
    auto pipe = codec::MakePipeSink(std::make_unique<codec::MemorySink>(limit));
    bool ok = true;
    // A write can be accepted before the sink below has failed, so the loop stops at the first
    // refusal and Finish is asked only if there was none. Each write takes a full 4096 bytes, so
    // the data length must stay a multiple of that.
    for (size_t at = 0; ok && at < data.size(); at += 4096) ok = pipe->Write(data.data() + at, 4096);
    if (ok) ok = pipe->Finish();
    EXPECT_FALSE(ok) << "limit " << limit;
    EXPECT_TRUE(pipe->Failed());
    // The text must be that of the sink below, passed up through the pipe.
    EXPECT_NE(pipe->Error().find("no space"), std::string::npos) << pipe->Error();
  }
}

TEST(PipeSinkTest, DroppedWithoutFinishDoesNotHang) {
  auto pipe = codec::MakePipeSink(std::make_unique<codec::MemorySink>());
  const std::string data = codec_test::NoiseData(3 * codec::kPipeBlockSize, 5);
  ASSERT_TRUE(pipe->Write(data.data(), data.size()));
  pipe.reset();
}

}  // namespace
