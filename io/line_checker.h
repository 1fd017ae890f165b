// LineChecker: follows the records of a text while CopyTextRange copies it,
// and tells the copy, line by line, which lines to write and which to leave
// out. The copy holds the lines of a record that is not yet whole and sound
// and writes them once the checker says so; what the records are is the
// checker's business (the formats implement it), the copy knows only lines.
#ifndef SPLICER_IO_LINE_CHECKER_H
#define SPLICER_IO_LINE_CHECKER_H

#include <cstddef>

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
  virtual Verdict Line(const char* text, size_t length, size_t fullLength) = 0;

  // The end of the range copied: true when the lines still held are to be
  // left out (a record that is not whole), false to write them.
  virtual bool End() = 0;
};

#endif  // SPLICER_IO_LINE_CHECKER_H
