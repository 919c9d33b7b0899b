// Every start-code byte-search kernel the CPU runs against the plain reference loop: random
// buffers dense in zeros and ones, each exactly as long as its data (so that a read past the end
// shows under AddressSanitizer), at every length up to a few rounds of the SIMD loops and at
// every alignment, and one prefix moved through every position of a buffer.
#include "dsp/start_code_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/xorshift.h"

namespace {

using framelift::FindStartCodePrefixC;
using framelift::StartCodeScanKernel;

using framelift_test::Next;

TEST(StartCodeScan, KernelsMatchTheReference) {
  const StartCodeScanKernel* kernels = nullptr;
  const int count = framelift::StartCodeScanKernels(&kernels);
  ASSERT_GE(count, 2);
  EXPECT_EQ(std::string(kernels[0].name), "reference");
  uint32_t state = 0xB7E15162u;
  for (int k = 1; k < count; ++k) {
    SCOPED_TRACE(kernels[k].name);
    for (int trial = 0; trial < 20000; ++trial) {
      const int64_t length = Next(state) % (trial < 10000 ? 200 : 1500);
      std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(length)]);
      uint8_t* data = block.get();
      const uint32_t zeros = 1 + Next(state) % 128;  // per 256 bytes
      for (int64_t i = 0; i < length; ++i) {
        const uint32_t r = Next(state) % 256;
        data[i] = r < zeros ? 0 : (r < zeros + 16 ? 1 : static_cast<uint8_t>(Next(state)));
      }
      const int64_t skip = length > 0 ? Next(state) % (length + 1) % 64 : 0;  // unaligned starts
      ASSERT_EQ(kernels[k].find(data + skip, length - skip), FindStartCodePrefixC(data + skip, length - skip))
          << "length " << length << " start " << skip;
    }
  }
}

TEST(StartCodeScan, OnePrefixAtEveryPosition) {
  const StartCodeScanKernel* kernels = nullptr;
  const int count = framelift::StartCodeScanKernels(&kernels);
  for (int k = 0; k < count; ++k) {
    SCOPED_TRACE(kernels[k].name);
    for (int64_t length = 0; length <= 200; ++length) {
      for (int64_t at = -1; at < length; ++at) {
        // 0xFF with 00 00 01 at `at` (cut by the end when it does not fit), -1: none. The byte
        // before the prefix is a zero too, so a lone 00 00 pair precedes it.
        std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(length)]);
        uint8_t* data = block.get();
        for (int64_t i = 0; i < length; ++i) data[i] = 0xFF;
        if (at >= 0) {
          const uint8_t prefix[3] = {0x00, 0x00, 0x01};
          for (int64_t i = 0; i < 3 && at + i < length; ++i) data[at + i] = prefix[i];
          if (at > 0) data[at - 1] = 0x00;
        }
        const int64_t expected = at >= 0 && at + 3 <= length ? at : -1;
        ASSERT_EQ(kernels[k].find(data, length), expected) << "length " << length << " prefix at " << at;
      }
    }
  }
}

}  // namespace
