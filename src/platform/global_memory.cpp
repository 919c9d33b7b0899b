// Global memory blocks for hosts on platforms without the Win32 heap functions. A block is one heap
// allocation, or for a large one (the bitmap of a big picture) a run of pages (AllocatePages), with a
// small prefix that records its size and where it came from; the handle is the address after the
// prefix.
#include "framelift.h"

#if !defined(_WIN32)
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/allocation.h"

namespace {

// The prefix keeps the block's data aligned for any type.
struct alignas(alignof(std::max_align_t)) BlockPrefix {
  size_t size;
  size_t reserved;  // the pages' length for a block of pages; 0 for a heap block
};

BlockPrefix* PrefixOf(HGLOBAL block) {
  return reinterpret_cast<BlockPrefix*>(static_cast<unsigned char*>(block) - sizeof(BlockPrefix));
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes) noexcept {
  if ((flags & ~GMEM_ZEROINIT) != GMEM_FIXED) return nullptr;
  if (bytes > static_cast<size_t>(-1) - sizeof(BlockPrefix)) return nullptr;
  size_t reserved = 0;
  void* raw = framelift::AllocatePages(sizeof(BlockPrefix) + bytes, &reserved, (flags & GMEM_ZEROINIT) != 0);
  if (raw == nullptr) {
    raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockPrefix) + bytes)
                                  : std::malloc(sizeof(BlockPrefix) + bytes);
  }
  if (raw == nullptr) return nullptr;
  BlockPrefix* prefix = static_cast<BlockPrefix*>(raw);
  prefix->size = bytes;
  prefix->reserved = reserved;
  return prefix + 1;
}

void* GlobalLock(HGLOBAL block) noexcept { return block; }

int GlobalUnlock(HGLOBAL) noexcept { return 0; }

HGLOBAL GlobalFree(HGLOBAL block) noexcept {
  if (block == nullptr) return nullptr;
  BlockPrefix* const prefix = PrefixOf(block);
  if (prefix->reserved != 0) {
    framelift::ReleasePages(prefix, prefix->reserved);
  } else {
    std::free(prefix);
  }
  return nullptr;
}

size_t GlobalSize(HGLOBAL block) noexcept { return block == nullptr ? 0 : PrefixOf(block)->size; }

}  // extern "C"

#endif  // !_WIN32
