#include "io/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Fills a buffer with a pattern of its own.
void Fill(ByteBuffer& buffer, unsigned seed) {
  for (size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<char>((i * 31 + seed) & 0xff);
}

// The first byte that differs from the pattern, or size() when none.
size_t FirstWrong(const ByteBuffer& buffer, unsigned seed) {
  for (size_t i = 0; i < buffer.size(); ++i)
    if (buffer.data()[i] != static_cast<char>((i * 31 + seed) & 0xff)) return i;
  return buffer.size();
}

TEST(ByteBufferTest, BuffersHeldTogetherNeverShareBytesWhateverTheirSizes) {
  // Sizes around the pool's (128 KiB to 2 MiB in 64 KiB pieces) and outside
  // it, held at once on several threads, given back and taken again.
  const size_t kSizes[] = {1,
                           size_t{128} << 10,
                           (size_t{128} << 10) - 1,
                           (size_t{512} << 10) + 4096,
                           size_t{512} << 10,
                           size_t{2} << 20,
                           (size_t{2} << 20) + 1,
                           size_t{64} << 10,
                           size_t{1} << 20,
                           (size_t{192} << 10) + 7};
  std::vector<std::thread> threads;
  std::vector<std::string> failures(4);
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        std::vector<ByteBuffer> held;
        unsigned seed = t * 100;
        for (size_t size : kSizes) {
          held.emplace_back(size);
          Fill(held.back(), seed++);
        }
        seed = t * 100;
        for (const ByteBuffer& buffer : held) {
          if (FirstWrong(buffer, seed) != buffer.size())
            failures[t] = "a buffer of " + std::to_string(buffer.size()) + " bytes was overwritten";
          ++seed;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

TEST(ByteBufferTest, ResizeKeepsTheFirstBytesAndMovesAndSwapsCarryTheBytes) {
  ByteBuffer a(size_t{512} << 10);
  Fill(a, 7);
  a.resize((size_t{512} << 10) + 100);  // into another piece of the pool
  ASSERT_EQ(a.size(), (size_t{512} << 10) + 100);
  for (size_t i = 0; i < (size_t{512} << 10); ++i)
    ASSERT_EQ(a.data()[i], static_cast<char>((i * 31 + 7) & 0xff)) << "byte " << i;
  a.resize(1000);  // out of the pool
  ByteBuffer small(1000);
  Fill(small, 7);
  EXPECT_EQ(std::memcmp(a.data(), small.data(), 1000), 0);

  ByteBuffer b(size_t{256} << 10);
  Fill(b, 9);
  a.swap(b);
  EXPECT_EQ(a.size(), size_t{256} << 10);
  EXPECT_EQ(FirstWrong(a, 9), a.size());
  ByteBuffer c(std::move(a));
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(FirstWrong(c, 9), c.size());
  c = ByteBuffer(size_t{3} << 20);
  Fill(c, 11);
  EXPECT_EQ(FirstWrong(c, 11), c.size());
}

}  // namespace
