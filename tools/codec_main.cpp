// splicer-codec: runs the byte stream layer on files, for checks by hand
// and for the benchmark.
//   splicer-codec decode IN [OUT]        the RINEX text of IN (any form)
//   splicer-codec encode IN OUT FORM     IN (any form) written as FORM:
//                                        plain|gz|Z|bz2, "crx" appended
//                                        for compact RINEX (crx, crx.gz)
//   splicer-codec cat OUT FORM IN...     the inputs one after another as
//                                        FORM, the header of the first only
//                                        (the text work of a join, without
//                                        its checks)
// Prints the form found and the byte counts to stderr; exit status 1 on
// failure, with the stream's error.
#include <cstdio>
#include <cstring>
#include <string>

#include "io/codec/open_stream.h"

namespace {

const char* Name(codec::Compression c) {
  switch (c) {
    case codec::Compression::kGzip:
      return "gzip";
    case codec::Compression::kCompress:
      return "compress";
    case codec::Compression::kBzip2:
      return "bzip2";
    case codec::Compression::kNone:
      break;
  }
  return "none";
}

bool ParseForm(std::string text, codec::StreamForm& form) {
  if (text.rfind("crx", 0) == 0) {
    form.crxVersion = 3;
    text = text.substr(3);
    if (!text.empty() && text[0] == '.') text = text.substr(1);
  }
  if (text.empty() || text == "plain") return true;
  if (text == "gz") form.compression = codec::Compression::kGzip;
  else if (text == "Z") form.compression = codec::Compression::kCompress;
  else if (text == "bz2") form.compression = codec::Compression::kBzip2;
  else return false;
  return true;
}

}  // namespace

// Copies source to sink; from the line after "END OF HEADER" when
// skipHeader. false on failure (reported).
bool Copy(codec::ByteSource& source, codec::ByteSink& sink, bool skipHeader, const char* name) {
  static char buffer[1 << 18];
  std::string carry;  // the header part read so far, while it is skipped
  for (;;) {
    size_t got = source.Read(buffer, sizeof buffer);
    if (got == 0) break;
    const char* data = buffer;
    if (skipHeader) {
      carry.append(buffer, got);
      const size_t label = carry.find("END OF HEADER");
      if (label == std::string::npos || carry.find('\n', label) == std::string::npos) {
        if (carry.size() > (1 << 20)) carry.erase(0, carry.size() - 100);
        continue;
      }
      const size_t start = carry.find('\n', label) + 1;
      skipHeader = false;
      if (!sink.Write(carry.data() + start, carry.size() - start)) break;
      continue;
    }
    if (!sink.Write(data, got)) break;
  }
  if (source.Failed()) {
    std::fprintf(stderr, "%s: %s\n", name, source.Error().c_str());
    return false;
  }
  if (sink.Failed()) {
    std::fprintf(stderr, "%s\n", sink.Error().c_str());
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "cat") {
    codec::StreamForm form;
    if (!ParseForm(argv[3], form)) {
      std::fprintf(stderr, "unknown form %s\n", argv[3]);
      return 2;
    }
    auto sink = codec::OpenSink(argv[2], form);
    for (int i = 4; i < argc; ++i) {
      auto source = codec::OpenSource(argv[i]);
      if (!Copy(*source, *sink, i > 4, argv[i])) return 1;
    }
    if (!sink->Finish()) {
      std::fprintf(stderr, "%s\n", sink->Error().c_str());
      return 1;
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: splicer-codec decode IN [OUT] | encode IN OUT FORM\n");
    return 2;
  }
  const std::string command = argv[1];
  codec::StreamForm found;
  auto source = codec::OpenSource(argv[2], &found);
  std::fprintf(stderr, "%s: compression %s, compact RINEX %d\n", argv[2], Name(found.compression), found.crxVersion);
  std::unique_ptr<codec::ByteSink> sink;
  if (command == "decode") {
    sink = argc > 3 ? codec::OpenSink(argv[3], codec::StreamForm()) : codec::OpenSink("/dev/stdout", codec::StreamForm());
  } else if (command == "encode" && argc > 4) {
    codec::StreamForm form;
    if (!ParseForm(argv[4], form)) {
      std::fprintf(stderr, "unknown form %s\n", argv[4]);
      return 2;
    }
    sink = codec::OpenSink(argv[3], form);
  } else {
    std::fprintf(stderr, "usage: splicer-codec decode IN [OUT] | encode IN OUT FORM\n");
    return 2;
  }
  static char buffer[1 << 18];
  unsigned long long total = 0;
  for (;;) {
    const size_t got = source->Read(buffer, sizeof buffer);
    if (got == 0) break;
    total += got;
    if (!sink->Write(buffer, got)) break;
  }
  if (source->Failed()) {
    std::fprintf(stderr, "%s\n", source->Error().c_str());
    return 1;
  }
  if (sink->Failed() || !sink->Finish()) {
    std::fprintf(stderr, "%s\n", sink->Error().c_str());
    return 1;
  }
  std::fprintf(stderr, "%llu bytes of text from %llu bytes of input\n", total,
               static_cast<unsigned long long>(source->Offset()));
  return 0;
}
