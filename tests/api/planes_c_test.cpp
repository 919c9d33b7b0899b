// The C planes call: caller-supplied buffers with their own strides, refused buffers, and the
// library's block released by FrameliftFreePlanes. (The C++ wrapper over the block is exercised by
// the conformance and grab-loop tests.)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framelift.h"
#include "support/corpus_fixture.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

struct CallerPlanes {
  std::vector<uint8_t> memory[3];
  FrameliftPlaneBuffers buffers{};
};

// Buffers of the result's planes at `extra` bytes more stride than the width, filled with 0xA5.
CallerPlanes BuffersFor(const FrameliftPlanesResult& r, int32_t extra) {
  CallerPlanes planes;
  const uint16_t widths[3] = {r.width, r.chromaWidth, r.chromaWidth};
  const uint16_t heights[3] = {r.height, r.chromaHeight, r.chromaHeight};
  for (int i = 0; i < 3; ++i) {
    planes.buffers.stride[i] = widths[i] + extra;
    planes.memory[i].assign(size_t(planes.buffers.stride[i]) * (heights[i] - 1) + widths[i], 0xA5);
    planes.buffers.data[i] = planes.memory[i].data();
    planes.buffers.size[i] = planes.memory[i].size();
  }
  return planes;
}

// 4:2:0, 4:2:2 and 4:4:4 and an odd size: each plane lands row by row at the caller's stride, and
// the bytes between rows stay as they were.
TEST(PlanesC, CallerBuffersTakeThePlanesAtTheirStride) {
  for (const char* name : {"m1_cif_1pic.m1v", "m2_422.m2v", "me_frames444.m2v", "m2_odd_350x286.m2v"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> stream = Fixture(name);
    FrameliftPlanesResult own;
    ASSERT_EQ(FrameliftPlanes(stream.data(), static_cast<uint32_t>(stream.size()), nullptr, nullptr, &own), 1)
        << own.reason;
    ASSERT_NE(own.block, nullptr);
    EXPECT_STREQ(own.reason, "");
    CallerPlanes caller = BuffersFor(own, 13);
    FrameliftPlanesResult mine;
    ASSERT_EQ(FrameliftPlanes(stream.data(), static_cast<uint32_t>(stream.size()), nullptr, &caller.buffers, &mine),
              1);
    EXPECT_EQ(mine.block, nullptr);
    const uint16_t widths[3] = {own.width, own.chromaWidth, own.chromaWidth};
    const uint16_t heights[3] = {own.height, own.chromaHeight, own.chromaHeight};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(own.stride[i], widths[i]);
      EXPECT_EQ(mine.plane[i], caller.buffers.data[i]);
      EXPECT_EQ(mine.stride[i], widths[i] + 13);
      for (uint16_t row = 0; row < heights[i]; ++row) {
        const uint8_t* line = caller.memory[i].data() + size_t(mine.stride[i]) * row;
        ASSERT_EQ(std::memcmp(line, own.plane[i] + size_t(own.stride[i]) * row, widths[i]), 0) << i << " " << row;
        if (row + 1 < heights[i]) {
          for (int gap = widths[i]; gap < mine.stride[i]; ++gap) ASSERT_EQ(line[gap], 0xA5) << i << " " << row;
        }
      }
    }
    FrameliftFreePlanes(&mine);  // nothing of the caller's is released
    FrameliftFreePlanes(&own);
    EXPECT_EQ(own.block, nullptr);
    EXPECT_EQ(own.plane[0], nullptr);
  }
}

// A buffer one byte short, a null pointer or a stride below the width is refused with -3 and the
// geometry, so that the caller can size its buffers and call again.
TEST(PlanesC, UnfitCallerBuffersAreRefusedWithTheGeometry) {
  const std::vector<uint8_t> stream = Fixture("m2_odd_350x286.m2v");
  FrameliftPlanesResult own;
  ASSERT_EQ(FrameliftPlanes(stream.data(), static_cast<uint32_t>(stream.size()), nullptr, nullptr, &own), 1);
  struct Case {
    const char* what;
    void (*spoil)(FrameliftPlaneBuffers&);
  };
  const Case cases[] = {
      {"Y one byte short", [](FrameliftPlaneBuffers& b) { --b.size[0]; }},
      {"Cr one byte short", [](FrameliftPlaneBuffers& b) { --b.size[2]; }},
      {"Cb null", [](FrameliftPlaneBuffers& b) { b.data[1] = nullptr; }},
      {"Y stride below the width", [](FrameliftPlaneBuffers& b) { b.stride[0] = 349; }},
      // 285 rows of 15070061 bytes pass 4 GiB by 89 bytes: a sum that wraps in a 32-bit size_t
      // would take the stated size for enough.
      {"Y stride whose rows pass 4 GiB", [](FrameliftPlaneBuffers& b) { b.stride[0] = 15070061; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerPlanes caller = BuffersFor(own, 0);
    c.spoil(caller.buffers);
    FrameliftPlanesResult r;
    EXPECT_EQ(FrameliftPlanes(stream.data(), static_cast<uint32_t>(stream.size()), nullptr, &caller.buffers, &r), 0);
    EXPECT_EQ(r.status, -3);
    EXPECT_STREQ(r.reason, "a plane buffer is too small for the picture");
    EXPECT_EQ(r.width, 350);
    EXPECT_EQ(r.height, 286);
    EXPECT_EQ(r.chromaWidth, own.chromaWidth);
    EXPECT_EQ(r.chromaHeight, own.chromaHeight);
    EXPECT_EQ(r.plane[0], nullptr);
    EXPECT_EQ(r.block, nullptr);
  }
  FrameliftFreePlanes(&own);
}

TEST(PlanesC, RefusedCallsReportWhy) {
  FrameliftPlanesResult r;
  std::memset(&r, 0x5A, sizeof r);  // every field is written, whatever it held
  EXPECT_EQ(FrameliftPlanes(nullptr, 16, nullptr, nullptr, &r), 0);
  EXPECT_EQ(r.status, -3);
  EXPECT_STREQ(r.reason, "no input");
  EXPECT_EQ(r.block, nullptr);
  EXPECT_EQ(r.picturesDecoded, 0);
  const uint8_t transport[] = {0x47, 0x40, 0x00, 0x10, 0, 0, 0, 0};
  EXPECT_EQ(FrameliftPlanes(transport, sizeof transport, nullptr, nullptr, &r), 0);
  EXPECT_EQ(r.status, -9);
  EXPECT_EQ(FrameliftPlanes(transport, 0x80000000u, nullptr, nullptr, &r), 0);
  EXPECT_STREQ(r.reason, "input of 2 GiB or more");
  EXPECT_EQ(FrameliftPlanes(transport, sizeof transport, nullptr, nullptr, nullptr), 0);
  FrameliftFreePlanes(nullptr);
  FrameliftFreePlanes(&r);
}

}  // namespace
}  // namespace framelift_test
