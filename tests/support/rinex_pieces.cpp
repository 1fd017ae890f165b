/*
 * Cuts a RINEX text at its epoch lines, joins ranges of the records under the same header, and
 * stores or reads texts through the codec's sinks and sources. SplitRecords keeps each byte, line
 * ends included, so Piece over all records gives back the text.
 */
#include "support/rinex_pieces.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace testing_support {

bool IsEpochLine(const std::string& line) {
  // RINEX 3 and 4: ">" and a four-digit year; RINEX 2: a two-digit year,
  // month, day, hour, minute, seconds with seven decimals and a flag.
  static const std::regex rinex2(
      "^ [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9] [ 0-9][0-9]\\.[0-9]{7}  [0-6]");
  return line.compare(0, 2, "> ") == 0 || std::regex_search(line, rinex2);
}

Records SplitRecords(const std::string& text) {
  Records split;
  const size_t label = text.find("END OF HEADER");
  // Without the label, npos + 1 wraps to 0: the header stays empty and the whole text goes into
  // records.
  size_t at = text.find('\n', label) + 1;
  split.header = text.substr(0, at);
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    // Lines ahead of the first epoch line open a record too, so back() below has an element.
    if (IsEpochLine(line) || split.records.empty()) split.records.emplace_back();
    split.records.back() += line;
    at = end;
  }
  return split;
}

std::string Piece(const Records& split, size_t from, size_t to) {
  std::string text = split.header;
  for (size_t k = from; k < to; ++k) text += split.records[k];
  return text;
}

std::string EncodedAs(const std::string& text, const codec::StreamForm& form) {
  codec::SinkOptions options;
  options.pipe = false;
  options.crx.date = "01-Jan-24 00:00";
  auto memory = std::make_unique<codec::MemorySink>();
  // The move gives memory away, so this pointer is kept to reach the bytes; it is good only while
  // sink lives.
  codec::MemorySink* out = memory.get();
  auto sink = codec::StackSink(std::move(memory), form, options);
  EXPECT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << sink->Error();
  return out->Data();
}

std::string DecodedFile(const std::string& path) {
  auto source = codec::OpenSource(path, nullptr, false);
  std::string text;
  EXPECT_TRUE(codec::ReadAll(*source, text)) << path << ": " << source->Error();
  return text;
}

std::string WithoutProgramLine(std::string text) {
  const size_t label = text.find("PGM / RUN BY / DATE");
  if (label == std::string::npos) return text;
  // If the label is on the first line, rfind gives npos and start becomes 0.
  const size_t start = text.rfind('\n', label) + 1;
  return text.erase(start, text.find('\n', label) + 1 - start);
}

}  // namespace testing_support
