// Large blocks taken straight from the operating system's pages. A call touches a few megabytes
// of fresh memory (the frame stores and the returned bitmap); mapped in 4 KiB pages, every page
// costs a fault, a zeroing and its accounting, which on a 1080-line picture adds up to a quarter of
// the call. On Linux these blocks are aligned to 2 MiB and marked MADV_HUGEPAGE, so that where
// transparent huge pages are enabled (the "madvise" mode included) each 2 MiB costs one fault.
// Where the kernel gives no huge page the block simply stays in small pages.
#include "platform/allocation.h"

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define FRAMELIFT_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FRAMELIFT_SANITIZED_HEAP 1
#endif

#if defined(__linux__) && !defined(FRAMELIFT_SANITIZED_HEAP)
#include <sys/mman.h>
#endif

namespace framelift {

#if defined(__linux__) && !defined(FRAMELIFT_SANITIZED_HEAP) && defined(MADV_HUGEPAGE)

namespace {

constexpr size_t kHugePage = size_t{1} << 21;

}  // namespace

void* AllocatePages(size_t bytes, size_t* reserved) noexcept {
  *reserved = 0;
  if (bytes < kPageBlockMinimum || bytes > SIZE_MAX / 2) return nullptr;
  // Whole huge pages: a partly covered last one would fall back to small pages.
  const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Keep the 2 MiB-aligned part and give back the rest on either side.
  uint8_t* const raw = static_cast<uint8_t*>(mapped);
  const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
  const size_t head = ((address + kHugePage - 1) & ~(kHugePage - 1)) - address;
  uint8_t* const block = raw + head;
  if (head != 0) munmap(raw, head);
  if (kHugePage - head != 0) munmap(block + length, kHugePage - head);
  // Advice only: without transparent huge pages the block works the same in small pages.
  madvise(block, length, MADV_HUGEPAGE);
  *reserved = length;
  return block;
}

void ReleasePages(void* block, size_t reserved) noexcept {
  if (block != nullptr && reserved != 0) munmap(block, reserved);
}

#else

// Elsewhere (and under the address and memory sanitizers, which watch only the heap) every block
// comes from the heap.
void* AllocatePages(size_t /*bytes*/, size_t* reserved) noexcept {
  *reserved = 0;
  return nullptr;
}

void ReleasePages(void* /*block*/, size_t /*reserved*/) noexcept {}

#endif

void PageBlockRelease::operator()(uint8_t* block) const noexcept {
  if (reserved != 0) {
    ReleasePages(block, reserved);
  } else {
    delete[] block;
  }
}

PageBlock NewPageBlock(size_t bytes) noexcept {
  if (!AllocationAllowed()) return PageBlock(nullptr, PageBlockRelease{});
  size_t reserved = 0;
  void* const pages = AllocatePages(bytes, &reserved);
  if (pages != nullptr) return PageBlock(static_cast<uint8_t*>(pages), PageBlockRelease{reserved});
  return PageBlock(new (std::nothrow) uint8_t[bytes], PageBlockRelease{});
}

}  // namespace framelift
