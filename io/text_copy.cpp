#include "io/text_copy.h"

#include <algorithm>
#include <string_view>

#include "io/progress.h"
#include "io/text_reader.h"
#include "io/text_writer.h"

CopyResult CopyTextFile(TextReader& in, TextWriter& out, bool skipHeader, const JoinProgress& progress) {
  if (skipHeader) {
    constexpr std::string_view kEnd = "END OF HEADER";
    bool passed = false;
    TextPiece piece;
    while (!passed && in.ReadPiece(piece)) {
      passed = std::string_view(piece.text, piece.length).find(kEnd) != std::string_view::npos;
    }
    if (!progress.Report(in.Consumed())) return COPY_CANCELLED;
    if (in.Failed()) return COPY_READ_ERROR;
    if (!passed) return COPY_NO_HEADER_END;
  }
  // From here on the line-by-line copy and a block copy give the same bytes:
  // only line ends change.
  out.BeginCopy();
  const char* data = nullptr;
  size_t size = 0;
  while (in.ReadBlock(data, size)) {
    out.CopyConvertingLineEnds(data, size);
    if (out.Failed()) return COPY_WRITE_ERROR;
    if (!progress.Report(in.Consumed())) return COPY_CANCELLED;
  }
  out.EndCopy();
  if (in.Failed()) return COPY_READ_ERROR;
  return out.Failed() ? COPY_WRITE_ERROR : COPY_DONE;
}

CopyResult CopyTextRange(TextReader& in, TextWriter& out, uint64_t from, uint64_t to, const JoinProgress& progress) {
  if (!in.Seek(from)) return COPY_READ_ERROR;
  out.BeginCopy();
  const char* data = nullptr;
  size_t size = 0;
  uint64_t at = from;
  while (at < to && in.ReadBlock(data, size)) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, to - at));
    out.CopyConvertingLineEnds(data, take);
    at += take;
    if (out.Failed()) return COPY_WRITE_ERROR;
    if (!progress.Report(in.SourceOffset())) return COPY_CANCELLED;
  }
  out.EndCopy();
  // Data that stop early end the text; they may stop beyond to, never
  // before it (to is where an earlier pass found the text's records end).
  if (in.ReadFailed() || (in.StoppedEarly() && to != UINT64_MAX && at < to)) return COPY_READ_ERROR;
  return out.Failed() ? COPY_WRITE_ERROR : COPY_DONE;
}
