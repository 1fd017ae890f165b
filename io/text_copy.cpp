#include "io/text_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

#if defined(__SSE2__) && defined(__GNUC__)
#define SPLICER_SCAN_SIMD 1

// The 64 bytes at p: a bit for each LF among them (bit i for p[i]), and
// *control set when one of them may be a control byte (as
// MayHoldControlBytes tells).
inline uint64_t Scan64(const char* p, bool* control) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i below = _mm_set1_epi8(0x1f);
  const __m128i del = _mm_set1_epi8(0x7f);
  __m128i any = _mm_setzero_si128();
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i isLf = _mm_cmpeq_epi8(v, lf);
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, below), v);  // v <= 0x1f
    const __m128i lineEnd = _mm_or_si128(isLf, _mm_cmpeq_epi8(v, cr));
    any = _mm_or_si128(any, _mm_or_si128(_mm_andnot_si128(lineEnd, low), _mm_cmpeq_epi8(v, del)));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(isLf))) << (16 * k);
  }
  *control = _mm_movemask_epi8(any) != 0;
  return bits;
}

// The same, 32 bytes at a time, on processors that have AVX2.
__attribute__((target("avx2"))) inline uint64_t Scan64Wide(const char* p, bool* control) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i below = _mm256_set1_epi8(0x1f);
  const __m256i del = _mm256_set1_epi8(0x7f);
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i lf0 = _mm256_cmpeq_epi8(v0, lf);
  const __m256i lf1 = _mm256_cmpeq_epi8(v1, lf);
  const __m256i low0 = _mm256_cmpeq_epi8(_mm256_min_epu8(v0, below), v0);
  const __m256i low1 = _mm256_cmpeq_epi8(_mm256_min_epu8(v1, below), v1);
  const __m256i end0 = _mm256_or_si256(lf0, _mm256_cmpeq_epi8(v0, cr));
  const __m256i end1 = _mm256_or_si256(lf1, _mm256_cmpeq_epi8(v1, cr));
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_andnot_si256(end0, low0), _mm256_andnot_si256(end1, low1)),
      _mm256_or_si256(_mm256_cmpeq_epi8(v0, del), _mm256_cmpeq_epi8(v1, del)));
  *control = !_mm256_testz_si256(any, any);
  return static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(lf0))) |
         static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(lf1))) << 32;
}

inline int LowestBit(uint64_t bits) { return __builtin_ctzll(bits); }

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

// ForEachLine's lines after the last whole 64 bytes (controlTo: see there).
template <class LineFn>
inline const char* RestOfLines(const char* p, const char* controlTo, const char* const end, LineFn& line) {
  if (MayHoldControlBytes(p, static_cast<size_t>(end - p))) controlTo = end;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;
    line(p, lf, controlTo <= p);
    p = lf + 1;
  }
  return p;
}

#if SPLICER_SCAN_SIMD
// ForEachLine on processors with AVX2 (the scan of each 64 bytes inlined
// where AVX2 may be used; the loop is ForEachLine's).
template <class LineFn>
__attribute__((target("avx2"))) const char* ForEachLineWide(const char* p, const char* const end, LineFn& caller) {
  LineFn line = caller;  // see ForEachLine
  const char* controlTo = p;
  for (const char* chunk = p; end - chunk >= 64; chunk += 64) {
    bool control = false;
    uint64_t bits = Scan64Wide(chunk, &control);
    if (control) controlTo = chunk + 64;
    for (; bits != 0; bits &= bits - 1) {
      const char* lf = chunk + LowestBit(bits);
      line(p, lf, controlTo <= p);
      p = lf + 1;
    }
  }
  p = RestOfLines(p, controlTo, end, line);
  caller = line;
  return p;
}
#endif

// Hands each complete line of [p, end) to line(start, lf, plain) (lf: its
// LF; plain: no control byte in it, as MayHoldControlBytes tells); returns
// where the lines end. Lines are found and judged in one pass over the
// bytes: 64 at a time, then the rest. line is used as a copy of its own
// (taken back at the end), which nothing outside sees: what it keeps can
// stay in registers across the calls it makes.
template <class LineFn>
const char* ForEachLine(const char* p, const char* const end, LineFn& caller) {
#if SPLICER_SCAN_SIMD
  if (HaveAvx2()) return ForEachLineWide(p, end, caller);
#endif
  LineFn line = caller;
  const char* controlTo = p;  // no line that starts from here on meets a control byte met so far
#if SPLICER_SCAN_SIMD
  for (const char* chunk = p; end - chunk >= 64; chunk += 64) {
    bool control = false;
    uint64_t bits = Scan64(chunk, &control);
    if (control) controlTo = chunk + 64;
    for (; bits != 0; bits &= bits - 1) {
      const char* lf = chunk + LowestBit(bits);
      line(p, lf, controlTo <= p);
      p = lf + 1;
    }
  }
#endif
  p = RestOfLines(p, controlTo, end, line);
  caller = line;
  return p;
}

// Copies a line's n characters to to and ends it with CR LF; lines of up to
// 128 characters without a call, in moves of 16 bytes, the last of which
// overlaps the one before where n is no multiple of 16 (no byte outside the
// line is read or written).
inline void PutLineAt(char* to, const char* from, size_t n) {
#if SPLICER_SCAN_SIMD
  if (n >= 16 && n <= 128) {
    for (size_t k = 0; k + 16 < n; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16)));
  } else {
    std::memcpy(to, from, n);
  }
#else
  std::memcpy(to, from, n);
#endif
  to[n] = '\r';
  to[n + 1] = '\n';
}

// The copy of a range through a LineChecker. Each line the checker does not
// leave out is written as it comes, tentatively (see
// TextWriter::BeginTentative) while its record is not yet known whole: kept
// once the checker lets the record through, taken back when it leaves the
// record out. With a rewriter the lines are staged in m_stage instead (each
// with CR LF after it): first those of records known whole
// ([0, m_nApproved)), which go to the rewriter once a block, then the held
// ones. A line that spans blocks is put together in m_line, no more of it
// than a line may hold and a little, so nothing grows past the largest
// record.
class CheckedCopy : private LineOutput {
 public:
  CheckedCopy(TextWriter& out, LineChecker& checker, LineRewriter* rewriter)
      : m_out(out), m_checker(checker), m_rewriter(rewriter), m_nMax(checker.MaxLineLength()) {
    if (m_rewriter == nullptr) m_out.BeginTentative();
  }
  // A copy that stops before its end (an error, a cancel) writes nothing
  // of a record still held.
  ~CheckedCopy() override {
    if (m_rewriter == nullptr) {
      m_out.TakeBack();
      m_out.EndTentative();
    }
  }
  CheckedCopy(const CheckedCopy&) = delete;
  CheckedCopy& operator=(const CheckedCopy&) = delete;

  void Block(const char* data, size_t size);
  void End();

 private:
  // What the checker says of a line (text without its line end; length its
  // full length, of which text holds at least max + 1 characters or all): a
  // line longer than a line can be is left out whatever it says.
  static LineChecker::Verdict Judge(LineChecker& checker, size_t max, const char* text, size_t length, bool plain) {
    LineChecker::Verdict verdict = checker.Line(text, std::min(length, max + 1), length, plain);
    if (length > max) verdict.action = LineChecker::kDrop;
    return verdict;
  }
  // One line (kept: its characters in text): to the checker, and on as it
  // says.
  void Take(const char* text, size_t length, size_t kept, bool plain) {
    if (m_rewriter == nullptr) {
      PlaceLine place{&m_checker, m_nMax, &m_out, m_out.PlaceFor(kept + 2)};
      place.Put(text, length, kept, plain);
      m_out.Placed(place.at);
      return;
    }
    const LineChecker::Verdict verdict = Judge(m_checker, m_nMax, text, length, plain);
    if (verdict.dropHeld) m_nUsed = m_nApproved;
    if (verdict.action == LineChecker::kDrop) return;
    Stage(text, kept);
    if (verdict.action == LineChecker::kWrite) m_nApproved = m_nUsed;
  }
  void Stage(const char* text, size_t length) {
    if (m_stage.size() - m_nUsed < length + 2) m_stage.resize(std::max(m_stage.size() * 2, m_nUsed + length + 2));
    char* to = m_stage.data() + m_nUsed;
    std::memcpy(to, text, length);
    to[length] = '\r';
    to[length + 1] = '\n';
    m_nUsed += length + 2;
  }
  // Hands what is approved to the rewriter and moves the held lines to the
  // front.
  void RewriteApproved();
  // Keeps [from, to) of the line begun in m_line, within its limit.
  void KeepOfLine(const char* from, const char* to) {
    const size_t n = static_cast<size_t>(to - from);
    const size_t limit = m_nMax + 3;  // the characters, one more, CR and LF
    if (m_nLineBytes < limit) m_line.append(from, std::min(n, limit - m_nLineBytes));
    m_nLineBytes += n;
    if (n >= 2) {
      m_cBeforeLast = to[-2];
    } else if (n == 1) {
      m_cBeforeLast = m_cLast;
    }
    if (n > 0) m_cLast = to[-1];
  }
  // The line begun in m_line is complete (terminated: it ended with an LF).
  void LineEnded(bool terminated);

  // A line's characters: from start up to its LF at lf, a CR before it not
  // counted.
  static size_t LengthOf(const char* start, const char* lf) {
    const size_t n = static_cast<size_t>(lf - start);
    return n > 0 && lf[-1] == '\r' ? n - 1 : n;
  }
  // The lines of a block, each to Take.
  struct TakeLine {
    CheckedCopy* copy;
    void operator()(const char* start, const char* lf, bool plain) {
      const size_t n = LengthOf(start, lf);
      copy->Take(start, n, n, plain);
    }
  };
  // Take's work without a rewriter: each line put into the output's buffer
  // tentatively, kept or taken back as the checker says, with where the
  // output stands (at) kept where the copy loop keeps it.
  struct PlaceLine {
    LineChecker* checker;
    size_t max;
    TextWriter* out;
    TextWriter::Place at;
    void Put(const char* text, size_t length, size_t kept, bool plain) {
      LineChecker::Quick& quick = checker->QuickWay();
      if (quick.lines > 0 && plain && length <= max && !LineChecker::StartsLikeRecord(quick, text, length)) {
        // One more line of the record in hand, held.
        --quick.lines;
        ++quick.taken;
        if (!quick.drop) Place(text, kept);
        return;
      }
      const LineChecker::Verdict verdict = Judge(*checker, max, text, length, plain);
      if (verdict.dropHeld) at.end = at.kept;
      if (verdict.action == LineChecker::kDrop) return;
      Place(text, kept);
      if (verdict.action == LineChecker::kWrite) at.kept = at.end;
    }
    void Place(const char* text, size_t kept) {
      if (static_cast<size_t>(at.limit - at.end) < kept + 2) {
        out->Placed(at);
        at = out->PlaceFor(kept + 2);
      }
      PutLineAt(at.end, text, kept);
      at.end += kept + 2;
    }
    void operator()(const char* start, const char* lf, bool plain) {
      const size_t n = LengthOf(start, lf);
      Put(start, n, n, plain);
    }
  };
  void WriteLine(const char* text, size_t length) override { m_out.WriteLine(text, length); }

  TextWriter& m_out;
  LineChecker& m_checker;
  LineRewriter* m_rewriter;
  size_t m_nMax;
  std::vector<char> m_stage;  // with a rewriter
  size_t m_nUsed = 0;      // bytes of m_stage in use
  size_t m_nApproved = 0;  // of them, those to be written
  std::string m_line;
  bool m_bInLine = false;   // a line begun in an earlier block goes on
  size_t m_nLineBytes = 0;  // its bytes so far, kept or not
  char m_cLast = 0;         // its last byte so far, and the one before
  char m_cBeforeLast = 0;
};

void CheckedCopy::Block(const char* data, size_t size) {
  const char* const end = data + size;
  const char* p = data;
  if (m_bInLine) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', size));
    if (lf == nullptr) {  // the line goes on through the whole block
      KeepOfLine(p, end);
      return;
    }
    KeepOfLine(p, lf + 1);
    LineEnded(true);
    p = lf + 1;
  }
  if (m_rewriter != nullptr) {
    TakeLine take{this};
    p = ForEachLine(p, end, take);
    RewriteApproved();
  } else {
    PlaceLine place{&m_checker, m_nMax, &m_out, m_out.PlaceFor(m_nMax + 3)};
    p = ForEachLine(p, end, place);
    m_out.Placed(place.at);
  }
  if (p < end) {
    m_bInLine = true;
    m_line.clear();
    m_nLineBytes = 0;
    m_cLast = 0;
    m_cBeforeLast = 0;
    KeepOfLine(p, end);
  }
}

void CheckedCopy::RewriteApproved() {
  if (m_nApproved == 0) return;
  // Each line staged ends with the CR LF put after it.
  const char* p = m_stage.data();
  const char* const end = p + m_nApproved;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    m_rewriter->Line(p, static_cast<size_t>(lf - 1 - p), *this);
    p = lf + 1;
  }
  std::memmove(m_stage.data(), m_stage.data() + m_nApproved, m_nUsed - m_nApproved);
  m_nUsed -= m_nApproved;
  m_nApproved = 0;
}

void CheckedCopy::LineEnded(bool terminated) {
  m_bInLine = false;
  size_t full = m_nLineBytes - (terminated ? 1 : 0);
  // A CR before the LF is part of the line end, and so is a CR that ends
  // the text.
  if (full > 0 && (terminated ? m_cBeforeLast : m_cLast) == '\r') --full;
  Take(m_line.data(), full, std::min(full, m_line.size()), false);
}

void CheckedCopy::End() {
  if (m_bInLine) LineEnded(false);
  // The lines still held are left out when their record is not whole.
  const bool drop = m_checker.End();
  if (m_rewriter == nullptr) {
    if (drop) {
      m_out.TakeBack();
    } else {
      m_out.Keep();
    }
    return;
  }
  if (!drop) m_nApproved = m_nUsed;
  RewriteApproved();
  m_nUsed = 0;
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
