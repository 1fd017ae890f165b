// TextReader: reads a RINEX or navigation file in large blocks and hands it
// out either as short text pieces (header work) or as raw blocks (copying).
//
// Line model, the same for every RINEX file this program reads:
// - A line ends at LF. A CR right before the LF is part of the line end, not
//   of the line; any other CR is an ordinary character.
// - A last line without LF ends at the end of the file; a CR that is the last
//   byte of the file is taken as that line's end as well.
// - A piece is at most kMaxPiece (99) characters, its newline counted: a line
//   of up to 98 characters is one piece with its newline, a longer line gives
//   a piece of its first 99 characters (no newline) and its rest is read as
//   the next line.
//
// Only one block (512 KiB by default; two while the next is read ahead) is
// held, never the whole file. Consumed() counts the text bytes handed out so
// far (line ends included), so callers never need to ask the stream for its
// position.
//
// A file compressed with gzip, Unix compress or bzip2, or written in compact
// RINEX (or both), is read as the RINEX text it holds: the form is found
// from its first bytes (codec::OpenSource). Such a file can only be read
// from its start: Seek reads its way to the offset, Size is not known, and
// SourceOffset counts the file bytes consumed, for progress.
#ifndef SPLICER_IO_TEXT_READER_H
#define SPLICER_IO_TEXT_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_buffer.h"
#include "io/job_thread.h"
#include "io/codec/byte_stream.h"
#include "io/codec/open_stream.h"

// One piece of a line. text points into the reader's buffer and stays valid
// until the next call on the reader; it may hold NUL bytes.
struct TextPiece {
  const char* text = nullptr;
  size_t length = 0;      // characters, newline and its CR not counted
  bool newline = false;   // the piece ends its line with an LF
  // Length as a line reader that keeps the newline would count it.
  size_t CountedLength() const { return length + (newline ? 1 : 0); }
};

class TextReader {
 public:
  static constexpr size_t kMaxPiece = 99;
  static constexpr size_t kDefaultBlock = size_t{512} << 10;

  // blockSize: bytes read at a time (at least 256). The first read after
  // Open or Rewind is smaller (64 KiB at most), so that reading only a header
  // costs little.
  explicit TextReader(size_t blockSize = kDefaultBlock);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens path ("\" or "/" separators) for reading; closes any file open
  // before. False when it cannot be opened or is not a regular file (a
  // folder, a device, a FIFO: NotARegularFile); nothing is open then.
  // readAhead: a compressed or compact file is decoded on threads of their
  // own, ahead of the reads, and a plain file's next block is read on one
  // while a block is used (for reading it through); without, in the reading
  // thread and no further than asked (for a header).
  bool Open(const std::string& path, bool readAhead = true);
  // Reads stream, plain text this reader now owns (Close closes it), as the
  // text of a file of fileSize bytes on disk: the text of a compressed or
  // compact file decoded once into a stand-in (TextStandIn). It is read as
  // a plain file, seekable; FileSize() is fileSize and SourceOffset() the
  // same share of it as the text handed out is of the whole text, so that
  // progress counts the file's bytes. False (stream closed) when stream is
  // null or cannot be positioned.
  bool OpenStandIn(std::FILE* stream, uint64_t fileSize, bool readAhead = true);
  // Closes the file (if any). Safe to call twice.
  void Close();
  bool IsOpen() const { return m_pFile != nullptr || m_pSource != nullptr; }
  // True for a plain file: Seek is cheap and Size known.
  bool CanSeek() const { return m_pFile != nullptr; }
  // True when the open file is compact RINEX (compressed or not), read as
  // the RINEX text it decodes to.
  bool IsCompact() const { return m_form.crxVersion != 0; }
  // The form of the open file as found from its first bytes (compression
  // and compact RINEX); none for a plain file.
  const codec::StreamForm& Form() const { return m_form; }
  // Back to the first byte; false on a closed file or a failing seek.
  bool Rewind();
  // To offset bytes from the start; Consumed() then counts from offset.
  // False on a closed file or a failing seek.
  bool Seek(uint64_t offset);
  // The file's size in bytes, 0 when it cannot be told (a compressed file);
  // the position is kept.
  uint64_t Size();
  // Bytes of the file itself (compressed bytes for a compressed file) read
  // so far, and its size on disk (0 when unknown): progress.
  uint64_t SourceOffset() const;
  uint64_t FileSize() const { return m_nFileSize; }
  // What went wrong after Failed(): the decoder's account, with the byte of
  // the file where reading failed; "" for a plain file's read error.
  const std::string& Error() const { return m_strError; }

  // Next piece (see the line model). False at the end of the file or after a
  // read error (then Failed() is true).
  bool ReadPiece(TextPiece& piece);
  // All bytes from the current position up to the end of the buffered block,
  // reading the next block when none is buffered. False at the end of the
  // file or after a read error. data stays valid until the next call.
  bool ReadBlock(const char*& data, size_t& size);

  // File bytes handed out since Open or Rewind.
  uint64_t Consumed() const { return m_nConsumed; }
  // Reading reached a read error since Open: every byte before it was handed
  // out (a failure met while reading ahead waits until then).
  bool Failed() const { return m_bFailed; }
  // The decoded text stops early (codec::ByteSource::StoppedEarly): a
  // compressed or compact file cut off. Reading then ends as Failed() at the
  // text's end, so a reader that does not ask treats it as any read error;
  // one that asks may keep the text up to there, which is sound. Kept from
  // the first time it is met until the next Open, whatever Seek and Rewind
  // do: every pass through the file ends at the same byte of text.
  bool StoppedEarly() const { return m_bStopped; }
  // Where the data stop: the byte of the file itself (the compressed byte).
  uint64_t StopOffset() const { return m_nStopAt; }
  // A read error other than the data stopping early.
  bool ReadFailed() const { return m_bFailed && !m_bStopped; }

 private:
  // Moves unread bytes to the front and reads more. False when nothing was
  // added (end of file or error).
  bool Fill();
  void Reset();
  // Takes file, just opened (Close was called before), as the plain file
  // read from here on, unbuffered, with nothing failed yet.
  void Adopt(std::FILE* file, const std::string& path, bool readAhead);
  // The block buffer at its size, every position at the start.
  void StartReading();

  // Reads the next block of the plain file into m_aheadBuffer (after
  // kWindow bytes of room) on m_pAhead, while the caller uses this one.
  void StartReadAhead();
  // Waits for a block being read ahead and forgets it (the file is to be
  // positioned or closed).
  void DropReadAhead();

  // Opens m_strPath as a decoded source (Open found it is not plain text).
  bool OpenSource();
  // Takes the failure of the decoded source.
  void SourceFailed();
  // Called when no byte is left to hand out: a failure that reading ahead
  // met becomes Failed() only here, once every byte before it is used, so
  // that what a caller sees does not hang on the size of the blocks.
  void RunDry();

  std::FILE* m_pFile = nullptr;                  // a plain file
  std::unique_ptr<codec::ByteSource> m_pSource;  // or the decoded text of another
  codec::StreamForm m_form;
  bool m_bReadAhead = true;
  std::string m_strPath;
  std::string m_strError;
  uint64_t m_nFileSize = 0;
  uint64_t m_nStandInText = 0;  // a stand-in's text size (OpenStandIn); 0 otherwise
  ByteBuffer m_buffer;
  size_t m_nBlock;
  size_t m_nNextRead = 0;  // size of the next read
  size_t m_nPos = 0;       // first unread byte in m_buffer
  size_t m_nEnd = 0;       // end of the buffered bytes
  bool m_bEof = false;
  bool m_bFailed = false;
  bool m_bFailAhead = false;  // reading ahead met a failure (see RunDry)
  bool m_bStopped = false;
  uint64_t m_nStopAt = 0;
  uint64_t m_nConsumed = 0;

  // Reading a plain file through (readAhead): the next block is read on
  // another thread while this one is used.
  std::shared_ptr<JobThread> m_pAhead;  // the reading thread's (JobThread::ForThisThread)
  JobThread::Ticket m_nAheadTicket = 0;
  ByteBuffer m_aheadBuffer;
  bool m_bAheadPending = false;  // a block is being read, or was and is not used yet
  size_t m_nAheadGot = 0;
  bool m_bAheadError = false;
};

#endif  // SPLICER_IO_TEXT_READER_H
