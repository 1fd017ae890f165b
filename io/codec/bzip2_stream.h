// bzip2 through libbz2: a source that reads every stream of a multi-stream
// file (as pbzip2 and lbzip2 write them), and a sink that writes one stream
// of blocks compressed on several threads.
#ifndef SPLICER_IO_CODEC_BZIP2_STREAM_H
#define SPLICER_IO_CODEC_BZIP2_STREAM_H

#include <memory>

#include "io/codec/byte_stream.h"

namespace codec {

// Decompresses the bzip2 file read from inner. Fails on damaged data, on a
// file cut off inside a stream and on other bytes after a stream, naming
// the offset of inner's file where it stopped. libbz2 checks a block after
// handing it out: how much of a damaged block comes out before the failure
// depends on the sizes of the reads.
// False in a build without libbz2 (the Windows cross build: Debian has no
// libbz2 for mingw-w64); its bzip2 sources and sinks then fail at once,
// saying so.
bool Bzip2Available();

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> inner);

// Compresses into one bzip2 stream (block size 900 kB) written to inner.
// Each block is compressed on one of threads workers (none: in Write
// itself); the bytes written are the same whatever the number of threads,
// and any bzip2 reader reads them.
std::unique_ptr<ByteSink> MakeBzip2Sink(std::unique_ptr<ByteSink> inner, unsigned threads = 0);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_BZIP2_STREAM_H
