// Little-endian loads and stores on raw record bytes, whatever the host's
// byte order. On little-endian hosts each is a single move, so the epoch
// codec, which handles every byte of a join, costs no call per field.
// The caller keeps every access inside its buffer. Values keep their bits
// exactly (a float or double is never converted on the way).
#ifndef SPLICER_BFILE_BFILE_BYTES_H
#define SPLICER_BFILE_BFILE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bfile_bytes {

// The unsigned integer as wide as T.
template <size_t N> struct BitsOfSize;
template <> struct BitsOfSize<2> { using Type = uint16_t; };
template <> struct BitsOfSize<4> { using Type = uint32_t; };
template <> struct BitsOfSize<8> { using Type = uint64_t; };

template <typename Bits>
inline Bits LoadBits(const unsigned char* p) {
  Bits bits = 0;
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_M_X64) || defined(_M_IX86) || \
    defined(_M_ARM64)
  std::memcpy(&bits, p, sizeof bits);
#else
  for (size_t i = 0; i < sizeof bits; ++i) bits = static_cast<Bits>(bits | (Bits{p[i]} << (8 * i)));
#endif
  return bits;
}

template <typename Bits>
inline void StoreBits(unsigned char* p, Bits bits) {
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_M_X64) || defined(_M_IX86) || \
    defined(_M_ARM64)
  std::memcpy(p, &bits, sizeof bits);
#else
  for (size_t i = 0; i < sizeof bits; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
#endif
}

template <typename T>
inline T Load(const unsigned char* p) {
  const auto bits = LoadBits<typename BitsOfSize<sizeof(T)>::Type>(p);
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

template <typename T>
inline void Store(unsigned char* p, T value) {
  typename BitsOfSize<sizeof(T)>::Type bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoreBits(p, bits);
}

inline uint8_t LoadU8(const unsigned char* p) { return p[0]; }
inline int8_t LoadI8(const unsigned char* p) { return static_cast<int8_t>(p[0]); }
inline uint16_t LoadU16(const unsigned char* p) { return Load<uint16_t>(p); }
inline int16_t LoadI16(const unsigned char* p) { return Load<int16_t>(p); }
inline uint32_t LoadU32(const unsigned char* p) { return Load<uint32_t>(p); }
inline int32_t LoadI32(const unsigned char* p) { return Load<int32_t>(p); }
inline float LoadF32(const unsigned char* p) { return Load<float>(p); }
inline double LoadF64(const unsigned char* p) { return Load<double>(p); }

inline void StoreU8(unsigned char* p, unsigned v) { p[0] = static_cast<unsigned char>(v); }
inline void StoreU16(unsigned char* p, unsigned v) { Store(p, static_cast<uint16_t>(v)); }
inline void StoreU32(unsigned char* p, uint32_t v) { Store(p, v); }
inline void StoreF32(unsigned char* p, float v) { Store(p, v); }
inline void StoreF64(unsigned char* p, double v) { Store(p, v); }

}  // namespace bfile_bytes

#endif  // SPLICER_BFILE_BFILE_BYTES_H
