// gzip (RFC 1952) through zlib: a source that reads every member of a
// multi-member file in turn, and a sink that writes one member.
#ifndef SPLICER_IO_CODEC_GZIP_STREAM_H
#define SPLICER_IO_CODEC_GZIP_STREAM_H

#include <memory>

#include "io/codec/byte_stream.h"

namespace codec {

// Decompresses the gzip file read from inner. Members follow each other;
// zero bytes after the last member are ignored (tape padding). Fails on a
// damaged member, on a file cut off inside a member, and on other bytes
// after a member, naming the offset of inner's file where it stopped; a
// file that ends inside a member (its trailer included) stops early
// (ByteSource::StoppedEarly) after handing out what it decoded.
std::unique_ptr<ByteSource> MakeGzipSource(std::unique_ptr<ByteSource> inner);

// Compresses into one gzip member written to inner; level 1..9 (6 is
// gzip's own default). Finish writes the trailer and finishes inner. The
// text is deflated in blocks of 128 KiB, each on one of threads workers
// (none: in Write itself); the bytes written are the same whatever the
// number of threads, and any gzip reader reads them.
std::unique_ptr<ByteSink> MakeGzipSink(std::unique_ptr<ByteSink> inner, int level = 6, unsigned threads = 0);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_GZIP_STREAM_H
