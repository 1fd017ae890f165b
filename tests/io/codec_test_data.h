// Inputs for the byte stream tests: text and binary data made from a seed,
// and whole streams run through a source or a sink.
#ifndef SPLICER_TESTS_CODEC_CODEC_TEST_DATA_H
#define SPLICER_TESTS_CODEC_CODEC_TEST_DATA_H

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "io/codec/byte_stream.h"

namespace codec_test {

// size bytes of text-like data (words and numbers over few characters,
// compressible) or of noise (incompressible), the same for the same seed.
std::string TextData(size_t size, uint32_t seed);
std::string NoiseData(size_t size, uint32_t seed);

// Everything source hands out, read in pieces of chunk bytes.
std::string Drain(codec::ByteSource& source, size_t chunk = 65536);

// data written through a sink made by make around a memory sink, in pieces
// of chunk bytes, then finished; the bytes the memory sink got.
template <typename MakeSink>
std::string Through(MakeSink make, const std::string& data, size_t chunk = 65536) {
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  std::unique_ptr<codec::ByteSink> sink = make(std::move(memory));
  for (size_t at = 0; at < data.size(); at += chunk) {
    const size_t n = data.size() - at < chunk ? data.size() - at : chunk;
    if (!sink->Write(data.data() + at, n)) return "write failed: " + sink->Error();
  }
  if (!sink->Finish()) return "finish failed: " + sink->Error();
  return out->Data();
}

// Equal texts, or the first line where they differ (both sides shown).
::testing::AssertionResult SameLines(const std::string& got, const std::string& expected);

// Output of a shell command (popen), "" when it cannot run.
std::string RunCommand(const std::string& command, const std::string& input);

}  // namespace codec_test

#endif  // SPLICER_TESTS_CODEC_CODEC_TEST_DATA_H
