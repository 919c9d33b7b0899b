// Large blocks (frame stores, the returned bitmap) taken straight from the operating system's pages,
// in huge pages where Linux gives them, and a few released blocks kept for reuse. The list of kept
// blocks is only ever tried, never waited for.
#include "platform/allocation.h"

#include <cstdint>
#include <mutex>
#include <new>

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

// Mapped in 4 KiB pages, every fresh page costs a fault, a zeroing and its accounting, a large part
// of a 1080-line call (docs/performance_notes.md). On Linux these blocks are aligned to 2 MiB and
// marked MADV_HUGEPAGE, so that where transparent huge pages are enabled (the "madvise" mode
// included) each 2 MiB costs one fault; where the kernel gives no huge page the block simply stays
// in small pages.
//
// Even in huge pages the kernel zeroes every fresh page. So a released block is not unmapped at
// once: a few are kept, marked MADV_FREE (the kernel may take their pages back whenever it needs
// memory, and then hands out zeroed ones again), and the next request of the same length reuses
// one, which costs neither a fault nor a zeroing while the pages are still there. The heap does the
// same for blocks below its mmap threshold. A call that finds the list busy (another thread in it,
// or a child forked while one was) maps and unmaps its block as if the list were empty or full.
#if defined(__linux__) && !defined(FRAMELIFT_SANITIZED_HEAP) && defined(MADV_HUGEPAGE)

namespace {

constexpr size_t kHugePage = size_t{1} << 21;

// Released blocks kept for reuse: at most kKeptBlocks of them and kKeptBytes together (a 1080-line
// 4:2:0 call uses three 4 MiB stores and an 8 MiB bitmap).
constexpr int kKeptBlocks = 4;
constexpr size_t kKeptBytes = size_t{48} << 20;

struct KeptBlock {
  void* block = nullptr;
  size_t length = 0;
  uint64_t age = 0;  // when it was kept; the oldest goes first
};

struct KeptBlocks {
  std::mutex lock;
  KeptBlock slots[kKeptBlocks];
  size_t bytes = 0;
  uint64_t clock = 0;
};

KeptBlocks& Kept() noexcept {
  // Built on first use and never destroyed, so that a call during the process's exit (from another
  // thread, or a host's exit handler) still finds it.
  alignas(KeptBlocks) static unsigned char storage[sizeof(KeptBlocks)];
  static KeptBlocks* const kept = new (storage) KeptBlocks;
  return *kept;
}

// A kept block of exactly `length`, taken out of the list, or null.
void* TakeKept(size_t length) noexcept {
  KeptBlocks& kept = Kept();
  std::unique_lock<std::mutex> hold(kept.lock, std::try_to_lock);
  if (!hold.owns_lock()) return nullptr;
  for (KeptBlock& slot : kept.slots) {
    if (slot.block == nullptr || slot.length != length) continue;
    void* const block = slot.block;
    kept.bytes -= slot.length;
    slot = KeptBlock{};
    return block;
  }
  return nullptr;
}

// Keeps `block` for reuse, unmapping the oldest kept ones to make room; false when it is too large
// to keep or the list is busy.
bool Keep(void* block, size_t length) noexcept {
  if (length > kKeptBytes) return false;
  void* evicted[kKeptBlocks] = {};
  size_t evictedLength[kKeptBlocks] = {};
  int evictedCount = 0;
  {
    KeptBlocks& kept = Kept();
    std::unique_lock<std::mutex> hold(kept.lock, std::try_to_lock);
    if (!hold.owns_lock()) return false;
    for (;;) {
      KeptBlock* free = nullptr;
      KeptBlock* oldest = nullptr;
      for (KeptBlock& slot : kept.slots) {
        if (slot.block == nullptr) {
          free = &slot;
        } else if (oldest == nullptr || slot.age < oldest->age) {
          oldest = &slot;
        }
      }
      if (free != nullptr && kept.bytes + length <= kKeptBytes) {
        *free = KeptBlock{block, length, ++kept.clock};
        kept.bytes += length;
        break;
      }
      // Full, by count or by bytes: the oldest makes room (length <= kKeptBytes, so this ends).
      evicted[evictedCount] = oldest->block;
      evictedLength[evictedCount] = oldest->length;
      ++evictedCount;
      kept.bytes -= oldest->length;
      *oldest = KeptBlock{};
    }
  }
  for (int i = 0; i < evictedCount; ++i) munmap(evicted[i], evictedLength[i]);
  return true;
}

}  // namespace

void* AllocatePages(size_t bytes, size_t* reserved, bool zeroed) noexcept {
  *reserved = 0;
  if (bytes < kPageBlockMinimum || bytes > SIZE_MAX / 2) return nullptr;
  // Whole huge pages: a partly covered last one would fall back to small pages.
  const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  // A kept block holds what its last user wrote (or zeros, where the kernel took its pages back).
  if (!zeroed) {
    if (void* const block = TakeKept(length)) {
      *reserved = length;
      return block;
    }
  }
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
  if (block == nullptr || reserved == 0) return;
#if defined(MADV_FREE)
  // Lazily freeable while kept: under memory pressure the kernel reclaims the pages instead of
  // swapping them. A kernel without MADV_FREE refuses the advice, and the block is unmapped.
  if (madvise(block, reserved, MADV_FREE) == 0 && Keep(block, reserved)) return;
#endif
  munmap(block, reserved);
}

#else

// Elsewhere (and under the address and memory sanitizers, which watch only the heap) every block
// comes from the heap.
void* AllocatePages(size_t /*bytes*/, size_t* reserved, bool /*zeroed*/) noexcept {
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
  void* const pages = AllocatePages(bytes, &reserved, false);
  if (pages != nullptr) return PageBlock(static_cast<uint8_t*>(pages), PageBlockRelease{reserved});
  return PageBlock(new (std::nothrow) uint8_t[bytes], PageBlockRelease{});
}

}  // namespace framelift
