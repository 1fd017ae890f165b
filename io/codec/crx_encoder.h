// The compact RINEX encoder: a sink that takes a RINEX observation file
// (version 2, 3 or 4) and writes it in compact RINEX (1.0 for RINEX 2, 3.0
// for RINEX 3 and 4) to another sink, with differences of order 3 as the
// format's own tools write them. Decoding the result gives the RINEX text
// back with the trailing blanks of the data lines cut.
#ifndef SPLICER_IO_CODEC_CRX_ENCODER_H
#define SPLICER_IO_CODEC_CRX_ENCODER_H

#include <memory>
#include <string>

#include "io/codec/byte_stream.h"

namespace codec {

struct CrxOptions {
  std::string program = "Splicer";  // "CRINEX PROG / DATE", columns 1-40
  std::string date;                  // "dd-Mon-yy hh:mm"; empty: now (UTC)
};

// The sink fails (naming the line of the RINEX input) on input it cannot
// write in compact form: no "RINEX VERSION / TYPE" line first, a record
// that is not an epoch line where one must start, a value that is not a
// fixed-point number with three decimals, an "&" in an epoch line or as a
// flag (the compact form uses it for blanks), a satellite of a system
// without observation types, or input that ends inside a record.
std::unique_ptr<ByteSink> MakeCrxEncoder(std::unique_ptr<ByteSink> inner, const CrxOptions& options = CrxOptions());

}  // namespace codec

#endif  // SPLICER_IO_CODEC_CRX_ENCODER_H
