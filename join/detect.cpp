#include "join/detect.h"

#include <cctype>
#include <cstdio>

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
  // A compressed or compact file: its RINEX text's first line.
  TextReader reader(size_t{64} << 10);
  TextPiece piece;
  if (reader.Open(path, false) && !reader.CanSeek() && reader.ReadPiece(piece) &&
      std::string(piece.text, piece.length).find("RINEX VERSION / TYPE") != std::string::npos)
    return FileKind::kRinex;
  return FileKind::kAuto;
}
