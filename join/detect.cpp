#include "join/detect.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"
#include "io/text_reader.h"

FileKind DetectKind(const std::string& path) {
  // A FIFO would block the open or the read.
  if (!NotARegularFile(path).empty()) return FileKind::kAuto;
  std::FILE* in = OpenFile(path, "rb");
  if (in == nullptr) return FileKind::kAuto;
  char head[256] = {};
  const size_t got = std::fread(head, 1, sizeof head - 1, in);
  std::fclose(in);  // read only: nothing to lose
  std::string first(head, got);
  if (first.size() >= 7) {
    bool tagged = true;
    const char* tag = "version";
    for (int i = 0; i < 7; ++i) {
      if (std::tolower(static_cast<unsigned char>(first[static_cast<size_t>(i)])) != tag[i]) tagged = false;
    }
    if (tagged) return FileKind::kBFile;
  }
  first = first.substr(0, first.find('\n'));
  if (first.find("RINEX VERSION / TYPE") != std::string::npos) return FileKind::kRinex;
  // A compressed or compact file: its RINEX text's first line (its first
  // 99 characters, as a reader's first piece), decoded no further than
  // needed: nothing of a compact file's data.
  codec::StreamForm form;
  std::unique_ptr<codec::ByteSource> text = codec::OpenSource(path, &form, false);
  if (text->Failed() || (form.compression == codec::Compression::kNone && form.crxVersion == 0))
    return FileKind::kAuto;
  char line[TextReader::kMaxPiece];
  size_t have = 0;
  while (have < sizeof line) {
    const size_t got = text->Read(line + have, sizeof line - have);
    if (got == 0) break;
    have += got;
  }
  const std::string start(line, have);
  if (start.substr(0, start.find('\n')).find("RINEX VERSION / TYPE") != std::string::npos) return FileKind::kRinex;
  return FileKind::kAuto;
}
