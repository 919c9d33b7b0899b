// A corpus stream read for a test, with a test failure when it cannot be read.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace framelift_test {

// The bytes of tests/data/corpus/NAME.
inline std::vector<uint8_t> Fixture(const char* name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(DataPath(std::string("corpus/") + name), bytes)) << name;
  return bytes;
}

}  // namespace framelift_test
