// Calls in a chosen grab mode (the planned loop or the full loop), for tests that check that both
// give the same result.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/grab_loop.h"
#include "api/video_decoder.h"
#include "bitstream/mem_file.h"
#include "framelift.h"
#include "framelift_planes.h"
#include "support/test_files.h"

namespace framelift_test {

// Switches the grab mode for the life of the object.
class ScopedGrabMode {
 public:
  explicit ScopedGrabMode(framelift::GrabMode mode) : saved_(framelift::CurrentGrabMode()) {
    framelift::SetGrabMode(mode);
  }
  ~ScopedGrabMode() { framelift::SetGrabMode(saved_); }
  ScopedGrabMode(const ScopedGrabMode&) = delete;
  ScopedGrabMode& operator=(const ScopedGrabMode&) = delete;

 private:
  framelift::GrabMode saved_;
};

// What FrameliftEx returned: null or the whole block, and the aspect code (-1 when not written).
struct BlockResult {
  bool bitmap = false;
  std::vector<uint8_t> bytes;
  int16_t aspect = -1;
  bool operator==(const BlockResult& o) const { return bitmap == o.bitmap && bytes == o.bytes && aspect == o.aspect; }
};

inline BlockResult CallFrameliftEx(const std::vector<uint8_t>& stream, framelift::GrabMode mode,
                                   const int32_t* cancelFlag = nullptr) {
  ScopedGrabMode scoped(mode);
  const std::vector<uint8_t> input = HostBuffer(stream, cancelFlag);
  BlockResult result;
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), &result.aspect);
  if (block != nullptr) {
    result.bitmap = true;
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    result.bytes.assign(bytes, bytes + GlobalSize(block));
    GlobalFree(block);
  }
  return result;
}

inline framelift::DecodedPicture CallPlanes(const std::vector<uint8_t>& stream, framelift::GrabMode mode,
                                            const volatile int32_t* cancelFlag = nullptr) {
  ScopedGrabMode scoped(mode);
  return framelift::DecodeLastPicture(stream.data(), stream.size(), cancelFlag);
}

// The grab loop of one call in the current mode, as GrabPicture runs it, with its report.
inline framelift::GrabReport GrabReportOf(const std::vector<uint8_t>& stream,
                                          const volatile int32_t* cancelFlag = nullptr) {
  const int32_t length = static_cast<int32_t>(stream.size());
  const int32_t* flag = const_cast<const int32_t*>(cancelFlag);
  framelift::CVideoDecoder decoder;
  framelift::GrabReport report;
  if (framelift::OpenForGrab(decoder, stream.data(), length, report) == framelift::kOk) {
    framelift::RunGrabLoop(decoder, stream.data(), length, flag, report);
  }
  return report;
}

// Both interfaces give the same in the planned loop as in the full loop.
inline ::testing::AssertionResult PlannedEqualsFull(const std::vector<uint8_t>& stream) {
  using framelift::GrabMode;
  if (!(CallFrameliftEx(stream, GrabMode::kPlanned) == CallFrameliftEx(stream, GrabMode::kFullLoop))) {
    return ::testing::AssertionFailure() << "FrameliftEx differs between the planned and the full loop";
  }
  const framelift::DecodedPicture a = CallPlanes(stream, GrabMode::kPlanned);
  const framelift::DecodedPicture b = CallPlanes(stream, GrabMode::kFullLoop);
  if (a.ok != b.ok || a.status != b.status || a.reason != b.reason || a.picturesDecoded != b.picturesDecoded ||
      a.pictureTypes != b.pictureTypes || a.y != b.y || a.cb != b.cb || a.cr != b.cr) {
    return ::testing::AssertionFailure() << "DecodeLastPicture differs: planned " << a.ok << " '" << a.reason
                                         << "' " << a.pictureTypes << ", full " << b.ok << " '" << b.reason
                                         << "' " << b.pictureTypes;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace framelift_test
