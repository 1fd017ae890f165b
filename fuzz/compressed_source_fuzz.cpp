// Fuzz target: the compressed byte sources (gzip, .Z, bzip2, found from the
// content, with compact RINEX on top when the text starts with its line).
//
// Input: the first byte chooses a form (bits 0-1: none, gzip, .Z, bzip2;
// bit 2: compact RINEX) and a piece size; the rest is read (1) as a file of
// any form, which must not crash, must read the same in pieces of any size
// (bzip2 that fails aside: see below) and must name an offset within the
// file when it fails, and (2) written in
// the chosen compression (without compact RINEX) and read back, which must
// give the bytes again.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/codec/open_stream.h"

namespace {

struct Read {
  std::string bytes;
  bool failed = false;
  std::string error;
  codec::StreamForm form;
};

// Compressed data can stand for far more: reading stops after this much.
constexpr size_t kMaxBytes = size_t{1} << 16;

Read ReadAll(const std::string& file, size_t chunk) {
  Read result;
  auto source = codec::StackSource(std::make_unique<codec::MemorySource>(file, chunk), &result.form, false);
  std::string buffer(chunk, '\0');
  for (size_t got; result.bytes.size() < kMaxBytes && (got = source->Read(&buffer[0], chunk)) > 0;)
    result.bytes.append(buffer, 0, got);
  if (result.bytes.size() > kMaxBytes) result.bytes.resize(kMaxBytes);
  result.failed = source->Failed();
  result.error = source->Error();
  fuzz::Check(source->Offset() <= file.size(), "the offset lies within the file");
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const size_t chunk = ((choice >> 3) & 0x1f) + 1;
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Read whole = ReadAll(file, 65536);
  const Read pieces = ReadAll(file, chunk);
  // Reading stops at kMaxBytes: a failure just behind it shows only where
  // the last read went further. Then the bytes up to there must agree.
  const bool capped = whole.bytes.size() >= kMaxBytes || pieces.bytes.size() >= kMaxBytes;
  // libbz2 hands out a block before it checks it: how much of a damaged
  // block comes out before the failure depends on the read sizes.
  if (capped)
    fuzz::Check(whole.bytes.compare(0, pieces.bytes.size(), pieces.bytes, 0, whole.bytes.size()) == 0,
                "piece sizes do not change the bytes");
  else if (!whole.failed || whole.form.compression != codec::Compression::kBzip2)
    fuzz::Check(whole.bytes == pieces.bytes, "piece sizes do not change the bytes");
  if (!capped) fuzz::Check(whole.failed == pieces.failed, "piece sizes do not change the failure");
  if (whole.failed) fuzz::Check(whole.error.find("at byte ") != std::string::npos, "a failure names its offset");

  codec::StreamForm form;
  form.compression = static_cast<codec::Compression>(choice & 3);
  codec::SinkOptions options;
  options.pipe = false;
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  auto sink = codec::StackSink(std::move(memory), form, options);
  fuzz::Check(sink->Write(file.data(), file.size()) && sink->Finish(), "compression into memory works");
  const std::string packed = out->Data();
  codec::StreamForm found;
  auto source = codec::StackSource(std::make_unique<codec::MemorySource>(packed), &found, false);
  std::string back;
  char buffer[4096];
  for (size_t got; (got = source->Read(buffer, sizeof buffer)) > 0;) back.append(buffer, got);
  fuzz::Check(found.compression == form.compression || form.compression == codec::Compression::kNone,
              "the compression is found again");
  if (form.compression != codec::Compression::kNone && found.crxVersion == 0) {
    fuzz::Check(!source->Failed(), "what was compressed reads back");
    fuzz::Check(back == file, "what was compressed comes back");
  }
  return 0;
}
