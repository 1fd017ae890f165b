// OpenSource and OpenSink: the stacks of byte streams for one input or
// output file. The form of an input is found from its content, never from
// its name: magic bytes for the compression, then the first line for
// compact RINEX.
#ifndef SPLICER_IO_CODEC_OPEN_STREAM_H
#define SPLICER_IO_CODEC_OPEN_STREAM_H

#include <memory>
#include <string>

#include "io/codec/byte_stream.h"
#include "io/codec/crx_encoder.h"

namespace codec {

enum class Compression { kNone, kGzip, kCompress, kBzip2 };

// What a file holds beneath its compression.
struct StreamForm {
  Compression compression = Compression::kNone;
  int crxVersion = 0;  // 0: plain text; 1 or 3: compact RINEX 1.0 / 3.0
  bool operator==(const StreamForm& other) const {
    return compression == other.compression && crxVersion == other.crxVersion;
  }
};

// True when the first bytes of a file (its first line at least, 80 bytes
// do) show a compression's magic number or the first line of compact
// RINEX: the file is read through OpenSource, not as plain text.
bool StartsEncoded(const char* first, size_t size);

// The usual name suffix of a compression: "", ".gz", ".Z", ".bz2".
const char* CompressionSuffix(Compression compression);

// Opens path and stacks what its content needs: gzip, .Z or bzip2 by the
// magic bytes, then the compact RINEX decoder when the (decompressed) text
// starts with a "CRINEX VERS   / TYPE" line. form receives what was found
// (may be nullptr). Never nullptr: a file that cannot be opened, or whose
// first bytes cannot be read, gives a source that has failed. A plain file
// keeps its seekable source; Offset() always counts bytes of the file.
// pipe: decompression and compact RINEX decoding run on threads of their own
// (see pipe_stream.h).
// decodeCompact false: compact RINEX is handed out as it stands (form still
// tells it).
std::unique_ptr<ByteSource> OpenSource(const std::string& path, StreamForm* form = nullptr, bool pipe = true,
                                       bool decodeCompact = true);
// The same on a source standing for a file (an in-memory one, for tests).
std::unique_ptr<ByteSource> StackSource(std::unique_ptr<ByteSource> file, StreamForm* form = nullptr,
                                        bool pipe = true, bool decodeCompact = true);

// The compact RINEX decoder over text, the compact text of a file whose
// compression was below (kNone for none): the end of the text is taken as
// proven where below has a trailer that proves it (gzip, bzip2; see
// CrxEnd). pipe: it decodes on a thread of its own, beside the
// decompression's and the reader's.
std::unique_ptr<ByteSource> CompactDecoderOn(std::unique_ptr<ByteSource> text, Compression below, bool pipe);

struct SinkOptions {
  int gzipLevel = 6;
  CrxOptions crx;
  // Compression runs beside the writer: gzip and bzip2 on threads workers
  // (-1: one per processor the process may run on), compress (.Z) on a
  // thread of its own. false: all of it in the writer's calls.
  bool pipe = true;
  int threads = -1;
};

// Creates path and stacks the writers of form on it: the compression, then
// (crxVersion != 0) the compact RINEX encoder, whose version follows the
// RINEX text written (1.0 for RINEX 2, 3.0 for 3 and 4). Never nullptr; a
// file that cannot be created gives a sink that has failed.
std::unique_ptr<ByteSink> OpenSink(const std::string& path, const StreamForm& form,
                                   const SinkOptions& options = SinkOptions());
std::unique_ptr<ByteSink> StackSink(std::unique_ptr<ByteSink> file, const StreamForm& form,
                                    const SinkOptions& options = SinkOptions());

}  // namespace codec

#endif  // SPLICER_IO_CODEC_OPEN_STREAM_H
