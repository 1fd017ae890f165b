// CrxEpochSkimmer: the epoch lines of a compact RINEX file without decoding
// its observations. Each observation record of compact RINEX is an epoch
// line (given in full or as a difference to the one before), a clock line
// and one line a satellite; an event record is its epoch line and the
// special records it announces. Rebuilding the epoch lines from their
// differences and passing over the other lines costs a small part of a
// full decode: enough to tell the first and last epochs of a file.
//
// The skimmer judges only the layout of the records. What it cannot make
// out it leaves to the full decoder (EndedCleanly() false); a damaged
// observation line passes here and fails when the file is decoded.
#ifndef SPLICER_IO_CODEC_CRX_SKIM_H
#define SPLICER_IO_CODEC_CRX_SKIM_H

#include <memory>
#include <string>
#include <string_view>

#include "io/codec/byte_stream.h"
#include "io/codec/crx_format.h"
#include "io/codec/input_buffer.h"

namespace codec {

class CrxEpochSkimmer {
 public:
  // text: the compact RINEX text (below any compression), from its first
  // line.
  explicit CrxEpochSkimmer(std::unique_ptr<ByteSource> text);

  // The epoch line of the next record as the decoded RINEX text starts it:
  // RINEX 2, the first line with up to 12 satellites; RINEX 3 and 4, the
  // line up to its clock offset; an event, its whole epoch line. Without
  // the clock offset and trailing blanks. False at the end of the records
  // or where the text stops looking like compact RINEX.
  bool Next(std::string& epochLine);
  // After Next returned false: the text ended just after a complete record
  // (its last line ended by LF) and could be read to its end.
  bool EndedCleanly() const { return m_clean; }

 private:
  // The next line into m_text; false at the end of the text, for a line
  // without LF or a line too long (m_lastRead tells which).
  bool NextLine();
  bool SkipLines(long count);
  bool ReadHeader();
  bool Stop(bool clean);

  InputBuffer m_in;
  std::string m_line;  // a line that lies across input blocks
  std::string_view m_text;
  InputBuffer::LineRead m_lastRead = InputBuffer::LineRead::kEnd;
  crx::EpochText m_epoch{1};  // made for the file's version with its first line
  bool m_started = false;
  bool m_stopped = false;
  bool m_clean = false;
};

}  // namespace codec

#endif  // SPLICER_IO_CODEC_CRX_SKIM_H
