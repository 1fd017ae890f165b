#include "io/byte_buffer.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "io/file_env.h"

namespace {

// The address sanitizer watches the edges of ordinary blocks only: under
// it every block is one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPool = false;
#else
constexpr bool kPool = true;
#endif
#else
constexpr bool kPool = true;
#endif

constexpr size_t kRegion = size_t{2} << 20;
constexpr size_t kSlot = size_t{64} << 10;
constexpr size_t kSlots = kRegion / kSlot;  // 32: one bit each in a region's map
constexpr size_t kSmallest = size_t{128} << 10;

// The slots a block of size bytes takes, and as many bits from the first.
size_t SlotsOf(size_t size) { return (size + kSlot - 1) / kSlot; }
uint32_t RunOf(size_t slots) { return slots == kSlots ? ~uint32_t{0} : ((uint32_t{1} << slots) - 1); }

// The pool: regions of kRegion bytes, handed out in runs of slots (first
// fit). Regions stay while the program runs, all but two once nothing of
// them is in use.
class Pool {
 public:
  static Pool& Instance() {
    static Pool* pool = new Pool;  // never destroyed: blocks may be given back at exit
    return *pool;
  }

  char* Take(size_t size) {
    const size_t slots = SlotsOf(size);
    const uint32_t run = RunOf(slots);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Region& region : m_regions) {
      for (size_t first = 0; first + slots <= kSlots; ++first) {
        const uint32_t mask = run << first;
        if ((region.used & mask) == 0) {
          region.used |= mask;
          return region.base + first * kSlot;
        }
      }
    }
    if (m_bUnavailable) return nullptr;
    char* base = static_cast<char*>(AllocateLargePages(kRegion));
    if (base == nullptr) {
      m_bUnavailable = true;
      return nullptr;
    }
    m_regions.push_back(Region{base, run});
    return base;
  }

  void Give(char* bytes, size_t size) {
    const uint32_t run = RunOf(SlotsOf(size));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_regions.size(); ++i) {
      Region& region = m_regions[i];
      const uintptr_t offset = reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(region.base);
      if (offset >= kRegion) continue;
      region.used &= ~(run << (offset / kSlot));
      size_t unused = 0;
      for (const Region& other : m_regions) unused += other.used == 0 ? 1 : 0;
      if (region.used == 0 && unused > 2) {
        FreeLargePages(region.base, kRegion);
        m_regions.erase(m_regions.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return;
    }
  }

 private:
  struct Region {
    char* base;
    uint32_t used;  // a bit for each slot in use
  };
  std::mutex m_mutex;
  std::vector<Region> m_regions;
  bool m_bUnavailable = false;  // the system has no such regions: not asked again
};

}  // namespace

char* ByteBuffer::Take(size_t size, bool* pooled) {
  *pooled = false;
  if (size == 0) return nullptr;
  if (kPool && size >= kSmallest && size <= kRegion) {
    char* bytes = Pool::Instance().Take(size);
    if (bytes != nullptr) {
      *pooled = true;
      return bytes;
    }
  }
  return new char[size];
}

void ByteBuffer::Give(char* bytes, size_t size, bool pooled) {
  if (pooled) {
    Pool::Instance().Give(bytes, size);
  } else {
    delete[] bytes;
  }
}

void ByteBuffer::resize(size_t size) {
  if (size == m_nSize) return;
  ByteBuffer bigger(size);
  if (m_nSize > 0 && size > 0) std::memcpy(bigger.data(), m_pBytes, m_nSize < size ? m_nSize : size);
  swap(bigger);
}
