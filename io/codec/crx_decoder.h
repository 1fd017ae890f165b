// The compact RINEX decoder: a source that reads a compact RINEX file (1.0
// or 3.0, see crx_format.h) from another source and hands out the RINEX
// observation file it holds, lines ended by LF, trailing blanks of the
// data section cut.
#ifndef SPLICER_IO_CODEC_CRX_DECODER_H
#define SPLICER_IO_CODEC_CRX_DECODER_H

#include <memory>

#include "io/codec/byte_stream.h"

namespace codec {

// inner must start with the "CRINEX VERS   / TYPE" line. The source fails
// on a damaged file (an unknown version, a header without its end, a
// difference before the start of its arc, a value that overflows or no
// longer fits its field), naming the line of the compact file and the byte
// offset of the underlying file where reading stopped. Data that end inside
// a record, or a source below whose data stop early, stop early in turn
// (ByteSource::StoppedEarly): the records before go out whole, the cut one
// not at all. A last line without its LF is read as it stands only when
// inner proves its own end (CrxEnd::kChecked: a gzip or bzip2 stream, whose
// trailer a cut cannot leave); otherwise it may be a line cut short and the
// data stop early before the record it belongs to.
// Memory stays flat: one epoch is held at a time.
enum class CrxEnd { kChecked, kUnchecked };
std::unique_ptr<ByteSource> MakeCrxDecoder(std::unique_ptr<ByteSource> inner, CrxEnd end = CrxEnd::kUnchecked);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_CRX_DECODER_H
