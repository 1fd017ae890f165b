// Fuzz target: the compact RINEX encoder, then the decoder on what it wrote.
//
// Input: a RINEX observation file (any bytes). Besides not crashing: when
// the encoder takes the text, the decoder must read its output without
// failing, and encoding the decoded text must give the same compact bytes
// again (decoding loses nothing the compact form keeps). Piece sizes of the
// writes must not change the compact bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/codec/crx_decoder.h"
#include "io/codec/crx_encoder.h"

namespace {

bool Encode(const std::string& rinex, size_t chunk, std::string& compact) {
  codec::CrxOptions options;
  options.date = "01-Jan-24 00:00";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  auto sink = codec::MakeCrxEncoder(std::move(memory), options);
  for (size_t at = 0; at < rinex.size(); at += chunk) {
    const size_t n = rinex.size() - at < chunk ? rinex.size() - at : chunk;
    if (!sink->Write(rinex.data() + at, n)) return false;
  }
  if (!sink->Finish()) return false;
  compact = out->Data();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string rinex(reinterpret_cast<const char*>(data), size);
  std::string compact;
  const bool encoded = Encode(rinex, 65536, compact);
  std::string pieces;
  fuzz::Check(Encode(rinex, 13, pieces) == encoded, "piece sizes do not change whether the text is taken");
  if (!encoded) return 0;
  fuzz::Check(pieces == compact, "piece sizes do not change the compact bytes");
  auto source = codec::MakeCrxDecoder(std::make_unique<codec::MemorySource>(compact));
  std::string text;
  char buffer[4096];
  for (size_t got; (got = source->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  if (source->Failed()) fuzz::Check(false, ("what the encoder wrote decodes: " + source->Error()).c_str());
  std::string again;
  fuzz::Check(Encode(text, 65536, again), "the decoded text encodes");
  fuzz::Check(again == compact, "encoding the decoded text gives the same compact bytes");
  return 0;
}
