/*
 * Fills up to four malloc blocks of each power-of-two size with the pattern, holding them all
 * until the end so none is reused early.
 */
#include "support/soiled_heap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace framelift_test {

void SoilHeap(uint8_t pattern) {
  std::vector<void*> blocks;
  for (size_t size = 64; size <= (size_t{1} << 17); size *= 2) {
    for (int i = 0; i < 4; ++i) {
      void* block = std::malloc(size);
      if (block == nullptr) continue;
      std::memset(block, pattern, size);
      blocks.push_back(block);
    }
  }
  for (void* block : blocks) std::free(block);
}

}  // namespace framelift_test
