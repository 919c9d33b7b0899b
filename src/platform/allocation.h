// The library's one allocation path. Every heap block and object the decoder allocates comes from
// NewArray / NewObject: they never throw (a failure is a null result, reported as -5 by the caller)
// and hand the block to its owner as a std::unique_ptr. The returned bitmap block is the only
// allocation that is not the library's own (GlobalAlloc); AllocationAllowed guards it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace framelift {

// A test build (-DFRAMELIFT_ALLOC_FAILURE_HOOK=ON) counts the allocations of the calling thread
// and makes a chosen one fail, so that every failure point of a call can be reached in turn. In
// every other build AllocationAllowed is a constant and costs nothing.
#if defined(FRAMELIFT_ALLOC_FAILURE_HOOK)
namespace alloc_hook {

struct State {
  int64_t failAt = 0;  // the allocation (1, 2, ...) that fails; 0 for none
  int64_t count = 0;   // allocations counted since Arm
  bool hit = false;    // the chosen allocation was reached and refused
};

// Per thread, so that overlapping calls on other threads are not disturbed.
inline thread_local State state;

// Counts from zero again; the `failAt`-th allocation from now fails (0: none fails).
inline void Arm(int64_t failAt) noexcept { state = State{failAt, 0, false}; }
inline bool Hit() noexcept { return state.hit; }
inline int64_t Count() noexcept { return state.count; }

}  // namespace alloc_hook

inline bool AllocationAllowed() noexcept {
  alloc_hook::State& s = alloc_hook::state;
  if (++s.count != s.failAt) return true;
  s.hit = true;
  return false;
}
#else
constexpr bool AllocationAllowed() noexcept { return true; }
#endif

// `count` default-initialised elements, or null.
template <typename T>
std::unique_ptr<T[]> NewArray(size_t count) noexcept {
  if (!AllocationAllowed()) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// One object built from `args` (brace initialisation, so aggregates work), or null. The
// constructors on the decode path do not throw.
template <typename T, typename... Args>
std::unique_ptr<T> NewObject(Args&&... args) noexcept {
  if (!AllocationAllowed()) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T{std::forward<Args>(args)...});
}

// The smallest block worth taking from the operating system's pages.
constexpr size_t kPageBlockMinimum = size_t{1} << 19;

// `bytes` (at least kPageBlockMinimum) of pages, with the length reserved for them in `reserved`;
// null, with `reserved` 0, where this build or platform keeps every block on the heap. The pages
// are zero when `zeroed` is set, else they may hold what an earlier user of a released block wrote.
// Counts no allocation: the caller has asked AllocationAllowed.
void* AllocatePages(size_t bytes, size_t* reserved, bool zeroed) noexcept;

// Returns the pages of AllocatePages (kept for reuse, or unmapped); `reserved` is the length it reported.
void ReleasePages(void* block, size_t reserved) noexcept;

// Blocks of half a megabyte and more (frame stores, the returned bitmap) may come from the operating
// system's pages instead of the heap (page_blocks.cpp): NewPageBlock, and GlobalAlloc outside Windows.

// Frees a page block: its pages when `reserved` is not 0, else its heap array.
struct PageBlockRelease {
  size_t reserved = 0;
  void operator()(uint8_t* block) const noexcept;
};
using PageBlock = std::unique_ptr<uint8_t[], PageBlockRelease>;

// `bytes` uninitialised bytes, or null: from pages when the block is large enough and the platform
// has them, else from the heap.
PageBlock NewPageBlock(size_t bytes) noexcept;

}  // namespace framelift
