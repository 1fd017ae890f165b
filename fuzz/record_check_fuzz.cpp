// Fuzz target: the check of every observation record on its way through
// the copy (CopyTextRange with a RinexRecordCheck).
//
// Input: a byte whose bit 0 chooses RINEX 3 (else RINEX 2) and whose other
// bits give the number of observation types (1 to 32), then the data
// section of a file. The copy runs twice, with 256-byte read blocks and with
// large ones, and must give the same bytes and notices. What it writes is
// sound: every line is a line of the input, in the input's order, none
// holds a control byte other than tab, CR and 0x1A or is longer than the
// file's lines can be; copied again through the check it comes out the same
// with no notice. There are at most 21 notices.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "io/codec/open_stream.h"
#include "io/progress.h"
#include "io/text_copy.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "rinex/record_check.h"

namespace {

struct NoProgress : ProgressSink {
  void SetFraction(double) override {}
  bool IsCancelRequested() const override { return false; }
};

struct Copied {
  std::string text;
  std::vector<std::string> notices;
};

// Reused, as the join reuses its reader: 256-byte blocks and large ones.
TextReader& Reader(bool small) {
  static TextReader smallBlocks(256);
  static TextReader largeBlocks(size_t{64} << 10);
  return small ? smallBlocks : largeBlocks;
}

Copied Copy(const RinexObsHeader& header, const std::string& path, bool smallBlocks) {
  TextReader& reader = Reader(smallBlocks);
  fuzz::Check(reader.Open(path), "the input opens");
  const std::string out = fuzz::PathOf("out.obs");
  std::FILE* stream = std::fopen(out.c_str(), "wb");
  fuzz::Check(stream != nullptr, "the output opens");
  TextWriter writer(4096);
  fuzz::Check(writer.Adopt(stream, codec::StreamForm(), "out.obs"), "the writer takes the output");
  RinexRecordCheck check(header, "in.obs", 1);
  NoProgress sink;
  JoinProgress progress(sink, 0);
  fuzz::Check(CopyTextRange(reader, writer, 0, UINT64_MAX, progress, &check) == COPY_DONE, "the copy is done");
  fuzz::Check(writer.Close(), "the output is written");
  reader.Close();
  return Copied{fuzz::ReadFile(out), check.Notices()};
}

// The lines of text as the reader's line model has them (LF, or CR LF).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool terminated = end != std::string::npos;
    if (!terminated) end = text.size();
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r' && (terminated || stop == text.size())) --stop;
    lines.push_back(text.substr(at, stop - at));
    at = terminated ? end + 1 : end;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  RinexObsHeader header;
  const int types = 1 + (data[0] >> 1) % 32;
  header.m_nVersion = (data[0] & 1) != 0 ? 3 : 2;
  header.m_nNumObsTypes = types;
  if (header.m_nVersion == 3) header.m_systemTypes['G'] = std::vector<std::string>(static_cast<size_t>(types), "C1C");
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  // The data section of a real file follows its header; on its own, a first
  // line that looks like a compact or compressed file's start would be read
  // as one. Such inputs say nothing of the check.
  if (codec::StartsEncoded(input.data(), input.size())) return 0;
  const std::string path = fuzz::WriteFile("in.obs", input);

  const Copied small = Copy(header, path, true);
  const Copied large = Copy(header, path, false);
  fuzz::Check(small.text == large.text, "the same output whatever the block size");
  fuzz::Check(small.notices == large.notices, "the same notices whatever the block size");
  fuzz::Check(large.notices.size() <= static_cast<size_t>(RinexRecordCheck::kMaxNotices) + 1, "21 notices at most");

  const RinexRecordCheck limits(header, "in.obs", 1);
  const std::vector<std::string> in = LinesOf(input);
  const std::vector<std::string> out = LinesOf(large.text);
  size_t next = 0;
  for (const std::string& line : out) {
    while (next < in.size() && in[next] != line) ++next;
    fuzz::Check(next < in.size(), "every line written is a line of the input, in order");
    ++next;
    fuzz::Check(line.size() <= limits.MaxLineLength(), "no line written is longer than a line can be");
    for (char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      fuzz::Check(!((u < 0x20 && u != '\t' && u != '\r' && u != 0x1a) || u == 0x7f), "no control byte written");
    }
  }
  fuzz::Check(large.text.empty() || large.text.back() == '\n', "the output ends with a line end");

  // Read again on its own, the same holds (unless its first line now reads
  // as a compact file's start).
  if (codec::StartsEncoded(large.text.data(), large.text.size())) return 0;
  const std::string again = fuzz::WriteFile("again.obs", large.text);
  const Copied twice = Copy(header, again, false);
  fuzz::Check(twice.text == large.text, "what the check lets through passes it again unchanged");
  fuzz::Check(twice.notices.empty(), "what the check lets through gives no notice");
  return 0;
}
