// Fuzz target: the compact RINEX decoder on any bytes.
//
// Input: the first byte chooses how many bytes the memory source hands out
// per read (1 to 256), the rest is the compact file. Besides not crashing,
// the decoder must give the same text and the same failure whatever the
// input and output piece sizes, and must name a byte offset within the
// input when it fails. A short line can stand for a long one: reading
// stops after kMaxText bytes of text. The epoch skimmer reads the same
// bytes: where it finds regular records up to the end and the decoder
// decodes them, each epoch line it gives starts a line of the decoded text,
// in order.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "io/codec/crx_decoder.h"
#include "io/codec/crx_skim.h"

namespace {

struct Result {
  std::string text;
  bool failed = false;
  std::string error;
};

constexpr size_t kMaxText = size_t{1} << 18;

Result Decode(const std::string& compact, size_t inChunk, size_t outChunk) {
  auto source = codec::MakeCrxDecoder(std::make_unique<codec::MemorySource>(compact, inChunk));
  Result result;
  std::string buffer(outChunk, '\0');
  for (size_t got; result.text.size() < kMaxText && (got = source->Read(&buffer[0], outChunk)) > 0;)
    result.text.append(buffer, 0, got);
  if (result.text.size() > kMaxText) result.text.resize(kMaxText);
  result.failed = source->Failed();
  result.error = source->Error();
  fuzz::Check(source->Offset() <= compact.size(), "the offset lies within the input");
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = static_cast<size_t>(data[0]) + 1;
  const std::string compact(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Result whole = Decode(compact, SIZE_MAX, 65536);
  const Result pieces = Decode(compact, chunk, chunk + 3);
  fuzz::Check(whole.text == pieces.text, "piece sizes do not change the text");
  fuzz::Check(whole.failed == pieces.failed, "piece sizes do not change the failure");
  if (whole.failed) fuzz::Check(whole.error.find("at byte ") != std::string::npos, "a failure names its offset");

  codec::CrxEpochSkimmer skimmer(std::make_unique<codec::MemorySource>(compact, chunk));
  std::vector<std::string> epochs;
  for (std::string line; skimmer.Next(line);) epochs.push_back(line);
  if (whole.failed || !skimmer.EndedCleanly() || whole.text.size() >= kMaxText) return 0;
  size_t at = 0;
  for (const std::string& epoch : epochs) {
    bool found = false;
    while (!found && at < whole.text.size()) {
      size_t end = whole.text.find('\n', at);
      if (end == std::string::npos) end = whole.text.size();
      found = whole.text.compare(at, epoch.size(), epoch) == 0 && epoch.size() <= end - at;
      at = end + 1;
    }
    fuzz::Check(found, "every skimmed epoch line starts a decoded line, in order");
  }
  return 0;
}
