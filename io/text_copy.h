// Copying the lines of one input text file into an output, as the joins do.
#ifndef SPLICER_IO_TEXT_COPY_H
#define SPLICER_IO_TEXT_COPY_H

#include <cstdint>

class JoinProgress;
class LineChecker;
class LineRewriter;
class TextReader;
class TextWriter;

enum CopyResult {
  COPY_DONE,
  COPY_NO_HEADER_END,  // the file has no "END OF HEADER" line: nothing was written
  COPY_READ_ERROR,
  COPY_WRITE_ERROR,
  COPY_CANCELLED  // the join was cancelled: the copy stopped after a block
};

// Copies the rest of the open file in to out, every line end written as
// CR LF and an unterminated last line ended as well; other bytes unchanged.
// With skipHeader, the lines up to and including the first line that
// contains "END OF HEADER" are passed over first (read in pieces of at most
// 99 characters, so the rest of a longer such line is copied). Progress is
// reported after every block read, and the copy stops there when the join
// has been cancelled. in stays open; its Consumed() tells the
// bytes read.
CopyResult CopyTextFile(TextReader& in, TextWriter& out, bool skipHeader, const JoinProgress& progress);

// Copies the bytes from offset from up to offset to (or the end of the file,
// whichever comes first) of the open file in to out, every line end written
// as CR LF and an unterminated last line ended as well; other bytes
// unchanged. Compressed or compact data that stop early (see
// TextReader::StoppedEarly) end the text like the end of the file, unless
// they stop before to. Progress is reported after every block read.
// With a checker, every line of the range is handed to it on the way (see
// LineChecker) and only the lines it lets through are written; the lines of
// a record not yet known whole are written tentatively meanwhile (see
// TextWriter::BeginTentative), kept or taken back as the checker decides.
// The range must start at a line's start. With a
// rewriter as well (only with a checker), every line let through goes to it
// instead, and what it makes is written.
// Returns COPY_DONE,
// COPY_READ_ERROR (also when from cannot be reached), COPY_WRITE_ERROR or
// COPY_CANCELLED.
CopyResult CopyTextRange(TextReader& in, TextWriter& out, uint64_t from, uint64_t to, const JoinProgress& progress,
                         LineChecker* checker = nullptr, LineRewriter* rewriter = nullptr);

#endif  // SPLICER_IO_TEXT_COPY_H
