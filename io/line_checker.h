// LineChecker: follows the records of a text while CopyTextRange copies it,
// and tells the copy, line by line, which lines to write and which to leave
// out. The copy holds the lines of a record that is not yet whole and sound
// and writes them once the checker says so; what the records are is the
// checker's business (the formats implement it), the copy knows only lines.
#ifndef SPLICER_IO_LINE_CHECKER_H
#define SPLICER_IO_LINE_CHECKER_H

#include <cstddef>
#include <cstdint>

// False when data hold no byte below 0x20 but LF and CR, and no DEL: no
// control byte a text line of these formats may not hold. True otherwise,
// also for a tab or the end-of-file mark (0x1A), which lines may hold: the
// caller then looks closer. Fast on long runs (it vectorises): the copy
// asks it once a block.
bool MayHoldControlBytes(const char* data, size_t size);

class LineChecker {
 public:
  enum Action {
    kWrite,  // write the held lines (if any) and this one
    kHold,   // hold this line after the held ones: their record is not whole yet
    kDrop    // leave this line out
  };
  struct Verdict {
    bool dropHeld = false;  // first leave out the lines held so far
    Action action = kWrite;
  };

  virtual ~LineChecker() = default;

  // The longest line the text can hold, in characters (its line end not
  // counted). Longer lines are damage: the copy keeps no more of one than
  // this and one character, and the checker must answer kDrop for it.
  virtual size_t MaxLineLength() const = 0;

  // One line: text without its line end (LF, or CR LF), length its
  // characters as given (at most MaxLineLength() + 1) and fullLength the
  // line's real length. A last line without line end comes here too.
  // plain: the copy found no control byte in it (MayHoldControlBytes);
  // when false it may hold some, and the checker looks.
  virtual Verdict Line(const char* text, size_t length, size_t fullLength, bool plain) = 0;

  // The end of the range copied: true when the lines still held are to be
  // left out (a record that is not whole), false to write them.
  virtual bool End() = 0;

  // The quick way through the lines of a record, which spares the copy a
  // call a line: while lines is above 0, a line that the copy found plain,
  // no longer than MaxLineLength() and unlike the first line of a record
  // (StartsLikeRecord false) is one more line of the record in hand. The copy
  // holds it (leaves it out when drop), counts it in taken and lowers lines,
  // without calling Line; the checker sets lines and drop, and counts what
  // was taken at its next call.
  struct Quick {
    uint64_t lines = 0;
    uint64_t taken = 0;
    bool drop = false;
    // The bytes every first line of a record holds: at[k] a position (-1:
    // none from here on) and want[k] its byte, '0' standing for any digit.
    int at[4] = {-1, -1, -1, -1};
    char want[4] = {0, 0, 0, 0};
  };
  Quick& QuickWay() { return m_quick; }
  // False when a line of length characters cannot be the first line of a
  // record (a position past its end counts as a byte that differs).
  static bool StartsLikeRecord(const Quick& quick, const char* text, size_t length) {
    for (int k = 0; k < 4 && quick.at[k] >= 0; ++k) {
      const size_t at = static_cast<size_t>(quick.at[k]);
      if (at >= length) return false;
      const char c = text[at];
      if (quick.want[k] == '0' ? static_cast<unsigned char>(c - '0') > 9 : c != quick.want[k]) return false;
    }
    return true;
  }

 protected:
  Quick m_quick;
};

// Where a LineRewriter puts the lines it makes.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  // text: one line without its line end.
  virtual void WriteLine(const char* text, size_t length) = 0;
};

// LineRewriter: changes the lines a checked copy writes, one at a time and in
// their order (see CopyTextRange); it sees only the lines the checker lets
// through, each whole, and keeps no more than it needs of them.
class LineRewriter {
 public:
  virtual ~LineRewriter() = default;
  // One line written (no line end): what stands for it goes to out, as
  // none, one or more lines.
  virtual void Line(const char* text, size_t length, LineOutput& out) = 0;
};

#endif  // SPLICER_IO_LINE_CHECKER_H
