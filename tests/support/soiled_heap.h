// Filling the heap's free blocks with a pattern, for tests that a result depends only on the input,
// never on what memory held before: a decode that reads bytes nothing wrote gives results that
// differ between two patterns.
#pragma once
#include <cstdint>

namespace framelift_test {

// Leaves freed heap blocks of 64 bytes to 128 KiB (the decoder's allocations among them) full of
// `pattern`.
void SoilHeap(uint8_t pattern);

}  // namespace framelift_test
