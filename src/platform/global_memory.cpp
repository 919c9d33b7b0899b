// Global memory blocks for hosts on platforms without the Win32 heap functions. A block is one heap
// allocation with a small prefix that records its size; the handle is the address after the prefix.
#include "framelift.h"

#if !defined(_WIN32)
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The prefix keeps the block's data aligned for any type.
struct alignas(alignof(std::max_align_t)) BlockPrefix {
  size_t size;
};

BlockPrefix* PrefixOf(HGLOBAL block) {
  return reinterpret_cast<BlockPrefix*>(static_cast<unsigned char*>(block) - sizeof(BlockPrefix));
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes) noexcept {
  if ((flags & ~GMEM_ZEROINIT) != GMEM_FIXED) return nullptr;
  if (bytes > static_cast<size_t>(-1) - sizeof(BlockPrefix)) return nullptr;
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockPrefix) + bytes)
                                      : std::malloc(sizeof(BlockPrefix) + bytes);
  if (raw == nullptr) return nullptr;
  BlockPrefix* prefix = static_cast<BlockPrefix*>(raw);
  prefix->size = bytes;
  return prefix + 1;
}

void* GlobalLock(HGLOBAL block) noexcept { return block; }

int GlobalUnlock(HGLOBAL) noexcept { return 0; }

HGLOBAL GlobalFree(HGLOBAL block) noexcept {
  if (block != nullptr) std::free(PrefixOf(block));
  return nullptr;
}

size_t GlobalSize(HGLOBAL block) noexcept { return block == nullptr ? 0 : PrefixOf(block)->size; }

}  // extern "C"

#endif  // !_WIN32
