// InputBuffer: the block buffer a decoding source keeps over the source it
// reads from, and the bookkeeping that turns "how far was decoded" into a
// byte offset of the underlying file.
#ifndef SPLICER_IO_CODEC_INPUT_BUFFER_H
#define SPLICER_IO_CODEC_INPUT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_buffer.h"
#include "io/codec/byte_stream.h"

namespace codec {

class InputBuffer {
 public:
  // firstRead: bytes asked of inner by the first read (at most blockSize),
  // twice as many by each next one up to a block: a decoder whose first
  // lines are all that is wanted (a header) then makes the stream below
  // decode little more.
  InputBuffer(std::unique_ptr<ByteSource> inner, size_t blockSize, size_t firstRead = 0)
      : m_inner(std::move(inner)),
        m_block(blockSize),
        m_nextRead(firstRead != 0 && firstRead < blockSize ? firstRead : blockSize),
        m_direct(m_inner->CanSeek() ? 1 : 0) {}

  // Unconsumed bytes: [Data(), Data() + Available()).
  const unsigned char* Data() const { return Block() + m_begin; }
  size_t Available() const { return m_end - m_begin; }
  void Consume(size_t n) { m_begin += n; }
  // Reads the next block when everything was consumed; false at the end of
  // the inner source or when it failed (see InnerFailed()).
  bool Refill() {
    if (m_begin < m_end) return true;
    m_begin = m_end = 0;
    m_end = m_inner->Read(m_block.data(), m_nextRead);
    m_nextRead = m_nextRead < m_block.size() / 2 ? 2 * m_nextRead : m_block.size();
    return m_end > 0;
  }
  enum class LineRead { kLine, kEnd, kUnended, kTooLong };
  // The next line of text without its LF and the CRs before it (CR LF reads
  // as LF): in place in the block where the whole line lies there, else
  // gathered in store. kEnd: nothing was left (a failure of the inner
  // source shows in InnerFailed()); kUnended: the text ended inside the
  // line, which holds what there was; kTooLong: longer than maxLength.
  // line is good until the next read.
  LineRead ReadLine(std::string& store, std::string_view& line, size_t maxLength) {
    store.clear();
    line = std::string_view();
    bool any = false;
    bool inPlace = false;
    LineRead result = LineRead::kUnended;
    for (;;) {
      if (Available() == 0 && !Refill()) {
        if (!any) return LineRead::kEnd;
        break;
      }
      any = true;
      const char* data = reinterpret_cast<const char*>(Data());
      const size_t available = Available();
      const void* newline = std::memchr(data, '\n', available);
      const size_t take = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - data) : available;
      if (newline != nullptr && store.empty()) {
        line = std::string_view(data, take);
        inPlace = true;
      } else {
        store.append(data, take);
      }
      Consume(take + (newline != nullptr ? 1 : 0));
      if ((inPlace ? line.size() : store.size()) > maxLength) return LineRead::kTooLong;
      if (newline != nullptr) {
        result = LineRead::kLine;
        break;
      }
    }
    if (!inPlace) line = store;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return result;
  }
  bool InnerFailed() const { return m_inner->Failed(); }
  const std::string& InnerError() const { return m_inner->Error(); }
  bool InnerStoppedEarly() const { return m_inner->StoppedEarly(); }
  // Offset in the underlying file of the first unconsumed byte when the
  // inner source is the file itself (plain file and memory sources, the
  // seekable ones); for deeper stacks the inner source's own position (its
  // bytes map to file bytes only through its decoder).
  uint64_t Offset() const { return m_inner->Offset() - (m_end - m_begin) * m_direct; }
  ByteSource& Inner() { return *m_inner; }
  const ByteSource& Inner() const { return *m_inner; }
  int64_t Size() const { return m_inner->Size(); }

 private:
  const unsigned char* Block() const { return reinterpret_cast<const unsigned char*>(m_block.data()); }

  std::unique_ptr<ByteSource> m_inner;
  ByteBuffer m_block;  // not filled with zeros: only what is read is used
  size_t m_nextRead;
  size_t m_begin = 0;
  size_t m_end = 0;
  uint64_t m_direct;
};

}  // namespace codec

#endif  // SPLICER_IO_CODEC_INPUT_BUFFER_H
