// Unix compress (.Z): LZW with 9- to 16-bit codes, as the classic compress
// program writes it.
//
// Layout: the magic bytes 0x1F 0x9D, a flag byte (bits 0-4: the largest code
// size, 9..16; bit 7: block mode, where code 256 clears the table), then the
// codes, least significant bit first. Codes are written in groups of eight,
// so a group of n-bit codes fills n bytes. When the code size grows (the
// next free table entry no longer fits) or the table is cleared, the rest of
// the current group is padding: the reader skips to the end of the group of
// the old size, and the writer fills it. The last group may be short.
#ifndef SPLICER_IO_CODEC_LZW_STREAM_H
#define SPLICER_IO_CODEC_LZW_STREAM_H

#include <memory>

#include "io/codec/byte_stream.h"

namespace codec {

// Decompresses the .Z file read from inner (its magic bytes included).
// Largest code sizes of 10 to 16 bits are read (9 bits is read differently
// by different programs and refused). Fails on a bad header, on a code that is not yet in the table and on a
// file cut off inside a code, naming the offset of inner's file.
std::unique_ptr<ByteSource> MakeLzwSource(std::unique_ptr<ByteSource> inner);

// Compresses in block mode with codes up to 16 bits, clearing the table
// when the compression ratio starts to fall once it is full.
std::unique_ptr<ByteSink> MakeLzwSink(std::unique_ptr<ByteSink> inner);

}  // namespace codec

#endif  // SPLICER_IO_CODEC_LZW_STREAM_H
