// The global memory layer that hosts use to size and free the returned block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "framelift.h"
#include "platform/allocation.h"

namespace {

TEST(GlobalMemory, FixedBlockIsItsOwnAddressAndKnowsItsSize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{13}, size_t{4096}, size_t{1} << 20}) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalSize(block), size);
    std::memset(GlobalLock(block), 0xAB, size);  // the whole size is writable (ASan checks)
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
  }
}

TEST(GlobalMemory, ZeroInitFillsWithZeros) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 1000);
  ASSERT_NE(block, nullptr);
  const unsigned char* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  size_t nonZero = 0;
  for (size_t i = 0; i < 1000; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  GlobalFree(block);
}

// Sizes around the page-block minimum and the 2 MiB huge page: the heap and the page paths, a
// block that ends exactly on a huge page and ones that spill one byte into the next.
const size_t kLargeSizes[] = {framelift::kPageBlockMinimum - 1, framelift::kPageBlockMinimum,
                              (size_t{2} << 20) - 16, (size_t{2} << 20) - 15, (size_t{6} << 20) + 1};

TEST(GlobalMemory, LargeBlocksAreWritableToTheirLastByteAndZeroWhenAsked) {
  for (size_t size : kLargeSizes) {
    for (unsigned flags : {0u, unsigned{GMEM_ZEROINIT}}) {
      HGLOBAL block = GlobalAlloc(GMEM_FIXED | flags, size);
      ASSERT_NE(block, nullptr) << size;
      EXPECT_EQ(GlobalSize(block), size);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
      unsigned char* bytes = static_cast<unsigned char*>(GlobalLock(block));
      if (flags != 0) {
        size_t nonZero = 0;
        for (size_t i = 0; i < size; i += 4093) nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero + bytes[size - 1], 0u) << size;
      }
      bytes[0] = 1;
      bytes[size - 1] = 2;
      std::memset(bytes, 0x5A, size);
      EXPECT_EQ(GlobalFree(block), nullptr);
    }
  }
}

TEST(PageBlocks, PagesAreWholeAlignedHugePagesOrNone) {
  constexpr size_t kHugePage = size_t{2} << 20;
  size_t reserved = 1;
  EXPECT_EQ(framelift::AllocatePages(framelift::kPageBlockMinimum - 1, &reserved, false), nullptr);
  EXPECT_EQ(reserved, 0u);
  for (size_t size : kLargeSizes) {
    if (size < framelift::kPageBlockMinimum) continue;
    void* pages = framelift::AllocatePages(size, &reserved, false);
    if (pages == nullptr) {  // a platform or build that keeps every block on the heap
      EXPECT_EQ(reserved, 0u);
      continue;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % kHugePage, 0u) << size;
    EXPECT_EQ(reserved % kHugePage, 0u) << size;
    EXPECT_GE(reserved, size);
    EXPECT_LT(reserved - size, kHugePage);
    static_cast<unsigned char*>(pages)[reserved - 1] = 1;  // the whole reserved length is mapped
    framelift::ReleasePages(pages, reserved);
  }
}

TEST(PageBlocks, EverySizeGivesAWritableBlockThatFreesItself) {
  for (size_t size : {size_t{1}, size_t{4096}, kLargeSizes[0], kLargeSizes[1], kLargeSizes[4]}) {
    framelift::PageBlock block = framelift::NewPageBlock(size);
    ASSERT_NE(block, nullptr) << size;
    std::memset(block.get(), 0xC3, size);
  }
}

TEST(GlobalMemory, RefusesWhatItCannotHonour) {
  EXPECT_EQ(GlobalAlloc(0x0002u /* moveable */, 16), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
