// InputBuffer: the block buffer a decoding source keeps over the source it
// reads from, and the bookkeeping that turns "how far was decoded" into a
// byte offset of the underlying file.
#ifndef SPLICER_RINEX_CODEC_INPUT_BUFFER_H
#define SPLICER_RINEX_CODEC_INPUT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rinex/codec/byte_stream.h"

namespace codec {

class InputBuffer {
 public:
  InputBuffer(std::unique_ptr<ByteSource> inner, size_t blockSize)
      : m_inner(std::move(inner)), m_block(blockSize), m_direct(m_inner->CanSeek() ? 1 : 0) {}

  // Unconsumed bytes: [Data(), Data() + Available()).
  const unsigned char* Data() const { return m_block.data() + m_begin; }
  size_t Available() const { return m_end - m_begin; }
  void Consume(size_t n) { m_begin += n; }
  // Reads the next block when everything was consumed; false at the end of
  // the inner source or when it failed (see InnerFailed()).
  bool Refill() {
    if (m_begin < m_end) return true;
    m_begin = m_end = 0;
    m_end = m_inner->Read(reinterpret_cast<char*>(m_block.data()), m_block.size());
    return m_end > 0;
  }
  bool InnerFailed() const { return m_inner->Failed(); }
  const std::string& InnerError() const { return m_inner->Error(); }
  // Offset in the underlying file of the first unconsumed byte when the
  // inner source is the file itself (plain file and memory sources, the
  // seekable ones); for deeper stacks the inner source's own position (its
  // bytes map to file bytes only through its decoder).
  uint64_t Offset() const { return m_inner->Offset() - (m_end - m_begin) * m_direct; }
  ByteSource& Inner() { return *m_inner; }
  const ByteSource& Inner() const { return *m_inner; }
  int64_t Size() const { return m_inner->Size(); }

 private:
  std::unique_ptr<ByteSource> m_inner;
  std::vector<unsigned char> m_block;
  size_t m_begin = 0;
  size_t m_end = 0;
  uint64_t m_direct;
};

}  // namespace codec

#endif  // SPLICER_RINEX_CODEC_INPUT_BUFFER_H
