// Pipelined streams: a source whose reading (decompression, say) runs on a
// thread of its own, a block or two ahead of the reader, and a sink whose
// writing (compression) runs on a thread of its own behind the writer. One
// stage of a stack then works beside the next on a second core.
//
// The pipe owns the stream it wraps; that stream is used only by the pipe's
// thread until the pipe is destroyed. Memory: kBlocks blocks of kBlockSize.
#ifndef SPLICER_IO_CODEC_PIPE_STREAM_H
#define SPLICER_IO_CODEC_PIPE_STREAM_H

#include <memory>

#include "io/codec/byte_stream.h"

namespace codec {

constexpr size_t kPipeBlocks = 4;
constexpr size_t kPipeBlockSize = size_t{1} << 18;

// Reads inner ahead on its own thread. Offset() is inner's offset after
// the block being handed out was read; a failure of inner shows once the
// bytes read before it are handed out.
std::unique_ptr<ByteSource> MakePipeSource(std::unique_ptr<ByteSource> inner);

// Writes to inner on its own thread. A failure of inner shows at the next
// Write or at Finish; Finish waits until inner is finished.
std::unique_ptr<ByteSink> MakePipeSink(std::unique_ptr<ByteSink> inner);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_PIPE_STREAM_H
