// ByteBuffer: a block of bytes for reading and writing files through. Unlike
// a std::vector<char> it does not fill itself with zeros when made or grown:
// a large block costs only the pages that are used.
#ifndef SPLICER_IO_BYTE_BUFFER_H
#define SPLICER_IO_BYTE_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(size_t size) : m_bytes(new char[size]), m_nSize(size) {}

  char* data() { return m_bytes.get(); }
  const char* data() const { return m_bytes.get(); }
  size_t size() const { return m_nSize; }
  // To size bytes, the first of them kept (those that fit).
  void resize(size_t size) {
    if (size == m_nSize) return;
    std::unique_ptr<char[]> bytes(new char[size]);
    if (m_nSize > 0) std::memcpy(bytes.get(), m_bytes.get(), m_nSize < size ? m_nSize : size);
    m_bytes = std::move(bytes);
    m_nSize = size;
  }
  void swap(ByteBuffer& other) {
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_nSize, other.m_nSize);
  }

 private:
  std::unique_ptr<char[]> m_bytes;
  size_t m_nSize = 0;
};

#endif  // SPLICER_IO_BYTE_BUFFER_H
