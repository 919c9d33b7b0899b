// The global memory layer that hosts use to size and free the returned block.
#include <gtest/gtest.h>

#include <cstring>

#include "framelift.h"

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

TEST(GlobalMemory, RefusesWhatItCannotHonour) {
  EXPECT_EQ(GlobalAlloc(0x0002u /* moveable */, 16), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
