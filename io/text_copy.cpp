#include "io/text_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_checker.h"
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

bool MayHoldControlBytes(const char* data, size_t size) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  unsigned char any = 0;
  // In bytes and without branches, so that the loop vectorises.
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    any |= static_cast<unsigned char>(((c < 0x20) & (c != '\n') & (c != '\r')) | (c == 0x7f));
  }
  return any != 0;
}

namespace {

// The copy of a range through a LineChecker. The bytes not yet written or
// left out are m_held (from earlier blocks) followed by those of the current
// block from its run on: the lines held, then the current line. Lines that
// lie inside one block are handed to the checker where they lie; a line
// that spans blocks is put together in m_held, no more of it than a line
// may hold and a little, so nothing grows past the largest record.
class CheckedCopy : private LineOutput {
 public:
  CheckedCopy(TextWriter& out, LineChecker& checker, LineRewriter* rewriter)
      : m_out(out), m_checker(checker), m_rewriter(rewriter), m_nMax(checker.MaxLineLength()) {}

  void Block(const char* data, size_t size);
  void End();

 private:
  // Keeps [from, to) of the line begun in m_held, within its limit.
  void KeepOfLine(const char* from, const char* to) {
    const size_t n = static_cast<size_t>(to - from);
    const size_t limit = m_nMax + 3;  // the characters, one more, CR and LF
    if (m_nLineBytes < limit) m_held.append(from, std::min(n, limit - m_nLineBytes));
    m_nLineBytes += n;
    if (n >= 2) {
      m_cBeforeLast = to[-2];
    } else if (n == 1) {
      m_cBeforeLast = m_cLast;
    }
    if (n > 0) m_cLast = to[-1];
  }
  // The line begun in m_held is complete (terminated: it ended with an LF).
  void LineInHeld(bool terminated);
  void Flush() {
    if (m_rewriter == nullptr) {
      m_out.CopyConvertingLineEnds(m_held.data(), m_held.size());
    } else {
      RewriteHeld();
    }
    m_held.clear();
  }
  // The lines of m_held, each to the rewriter (an unterminated last one too).
  void RewriteHeld();
  // One line let through: written, or handed to the rewriter.
  void Emit(const char* text, size_t length) {
    if (m_rewriter == nullptr) {
      m_out.WriteLine(text, length);
    } else {
      m_rewriter->Line(text, length, *this);
    }
  }
  void WriteLine(const char* text, size_t length) override { m_out.WriteLine(text, length); }

  // A line held in the current block, without its line end.
  struct HeldLine {
    const char* text;
    size_t length;
  };

  TextWriter& m_out;
  LineChecker& m_checker;
  LineRewriter* m_rewriter;
  size_t m_nMax;
  std::vector<HeldLine> m_lines;  // the lines held from run on, in the block
  std::string m_held;
  bool m_bInLine = false;   // a line begun in an earlier block goes on
  size_t m_nLineAt = 0;     // where it begins in m_held
  size_t m_nLineBytes = 0;  // its bytes so far, kept or not
  char m_cLast = 0;         // its last byte so far, and the one before
  char m_cBeforeLast = 0;
};

void CheckedCopy::Block(const char* data, size_t size) {
  const char* const end = data + size;
  const bool plain = !MayHoldControlBytes(data, size);
  const char* run = data;  // the first byte not yet written, held or left out
  const char* p = data;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;
    const char* next = lf + 1;
    if (m_bInLine) {  // only for the block's first line: run is data
      KeepOfLine(p, next);
      run = next;
      LineInHeld(true);
      p = next;
      continue;
    }
    size_t length = static_cast<size_t>(lf - p);
    if (length > 0 && lf[-1] == '\r') --length;
    LineChecker::Verdict verdict = m_checker.Line(p, std::min(length, m_nMax + 1), length, plain);
    if (length > m_nMax) verdict.action = LineChecker::kDrop;
    if (verdict.dropHeld) {
      m_held.clear();
      run = p;
    }
    if (verdict.dropHeld) m_lines.clear();
    switch (verdict.action) {
      case LineChecker::kWrite:
        // The lines are known: each is written with CR LF, as
        // CopyConvertingLineEnds would.
        if (!m_held.empty()) Flush();
        for (const HeldLine& line : m_lines) Emit(line.text, line.length);
        m_lines.clear();
        Emit(p, length);
        run = next;
        break;
      case LineChecker::kHold:
        m_lines.push_back(HeldLine{p, length});
        break;
      case LineChecker::kDrop:
        m_held.append(run, static_cast<size_t>(p - run));
        m_lines.clear();
        run = next;
        break;
    }
    p = next;
  }
  m_lines.clear();
  if (m_bInLine) {  // the line goes on through the whole block
    KeepOfLine(p, end);
    return;
  }
  m_held.append(run, static_cast<size_t>(p - run));
  if (p < end) {
    m_bInLine = true;
    m_nLineAt = m_held.size();
    m_nLineBytes = 0;
    m_cLast = 0;
    m_cBeforeLast = 0;
    KeepOfLine(p, end);
  }
}

void CheckedCopy::RewriteHeld() {
  const char* p = m_held.data();
  const char* const end = p + m_held.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf == nullptr ? end : lf;
    size_t length = static_cast<size_t>(stop - p);
    if (length > 0 && stop[-1] == '\r') --length;
    m_rewriter->Line(p, length, *this);
    p = lf == nullptr ? end : lf + 1;
  }
}

void CheckedCopy::LineInHeld(bool terminated) {
  m_bInLine = false;
  size_t full = m_nLineBytes - (terminated ? 1 : 0);
  // A CR before the LF is part of the line end, and so is a CR that ends
  // the text.
  if (full > 0 && (terminated ? m_cBeforeLast : m_cLast) == '\r') --full;
  LineChecker::Verdict verdict = m_checker.Line(m_held.data() + m_nLineAt, std::min(full, m_nMax + 1), full, false);
  if (full > m_nMax) verdict.action = LineChecker::kDrop;
  if (verdict.dropHeld) {
    m_held.erase(0, m_nLineAt);
    m_nLineAt = 0;
  }
  switch (verdict.action) {
    case LineChecker::kWrite: Flush(); break;
    case LineChecker::kHold: break;
    case LineChecker::kDrop: m_held.resize(m_nLineAt); break;
  }
}

void CheckedCopy::End() {
  if (m_bInLine) LineInHeld(false);
  if (m_checker.End()) {
    m_held.clear();
  } else if (!m_held.empty()) {
    Flush();
  }
}

}  // namespace

CopyResult CopyTextRange(TextReader& in, TextWriter& out, uint64_t from, uint64_t to, const JoinProgress& progress,
                         LineChecker* checker, LineRewriter* rewriter) {
  if (!in.Seek(from)) return COPY_READ_ERROR;
  out.BeginCopy();
  std::unique_ptr<CheckedCopy> checked;
  if (checker != nullptr) checked = std::make_unique<CheckedCopy>(out, *checker, rewriter);
  const char* data = nullptr;
  size_t size = 0;
  uint64_t at = from;
  while (at < to && in.ReadBlock(data, size)) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, to - at));
    if (checked) {
      checked->Block(data, take);
    } else {
      out.CopyConvertingLineEnds(data, take);
    }
    at += take;
    if (out.Failed()) return COPY_WRITE_ERROR;
    if (!progress.Report(in.SourceOffset())) return COPY_CANCELLED;
  }
  if (checked) checked->End();
  out.EndCopy();
  // Data that stop early end the text; they may stop beyond to, never
  // before it (to is where an earlier pass found the text's records end).
  if (in.ReadFailed() || (in.StoppedEarly() && to != UINT64_MAX && at < to)) return COPY_READ_ERROR;
  return out.Failed() ? COPY_WRITE_ERROR : COPY_DONE;
}
