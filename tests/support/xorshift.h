// xorshift32: the pseudo-random bits of the randomized tests, the same on every machine.
#pragma once
#include <cstdint>

namespace framelift_test {

inline uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace framelift_test
