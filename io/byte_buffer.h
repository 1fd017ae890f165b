// ByteBuffer: a block of bytes for reading and writing files through. Unlike
// a std::vector<char> it does not fill itself with zeros when made or grown:
// a large block costs only the pages that are used.
//
// Blocks of the sizes a copy reads and writes through (128 KiB to 2 MiB)
// come from a pool shared by every thread: pieces of 2 MiB regions that the
// system may back with large pages (see AllocateLargePages), kept for the
// next block when given back. A fresh page costs a fault each time it is
// first touched, and a join's blocks would otherwise take hundreds: as many
// as its copy takes blocks' worth of time on some machines. Other sizes, or
// where the system has no such regions, are ordinary memory.
#ifndef SPLICER_IO_BYTE_BUFFER_H
#define SPLICER_IO_BYTE_BUFFER_H

#include <cstddef>
#include <utility>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(size_t size) : m_nSize(size) { m_pBytes = Take(size, &m_bPooled); }
  ~ByteBuffer() { Give(m_pBytes, m_nSize, m_bPooled); }
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    ByteBuffer gone(std::move(other));
    swap(gone);
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  char* data() { return m_pBytes; }
  const char* data() const { return m_pBytes; }
  size_t size() const { return m_nSize; }
  // To size bytes, the first of them kept (those that fit).
  void resize(size_t size);
  void swap(ByteBuffer& other) noexcept {
    std::swap(m_pBytes, other.m_pBytes);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_bPooled, other.m_bPooled);
  }

 private:
  // size bytes, from the pool (*pooled) or ordinary memory.
  static char* Take(size_t size, bool* pooled);
  static void Give(char* bytes, size_t size, bool pooled);

  char* m_pBytes = nullptr;
  size_t m_nSize = 0;
  bool m_bPooled = false;
};

#endif  // SPLICER_IO_BYTE_BUFFER_H
