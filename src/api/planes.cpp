// The planes call: runs the grab loop and copies the last picture's planes out of the frame store
// instead of writing a bitmap. Nothing here throws: reasons are formatted into the caller's fixed
// array and the planes block comes from a non-throwing allocation.
#include <cstdio>
#include <cstring>
#include <memory>

#include "api/grab_facts.h"
#include "api/grab_loop.h"
#include "api/video_decoder.h"
#include "framelift.h"
#include "platform/allocation.h"
#include "syntax/video_headers.h"

// The layout framelift.h states for hosts that declare the structures themselves.
static_assert(sizeof(FrameliftPlaneBuffers) == (sizeof(void*) == 4 ? 36 : 64), "FrameliftPlaneBuffers layout");
// Only the total sizes are compared, for 32-bit and 64-bit pointers. Swapping two fields of equal
// size would still compile, yet would break hosts that declare the structure themselves.
static_assert(sizeof(FrameliftPlanesResult) == (sizeof(void*) == 4 ? 208 : 232), "FrameliftPlanesResult layout");

namespace framelift {

namespace {

// Touches nothing but these two fields, so stream properties already stored stay readable after a
// late failure.
void Fail(FrameliftPlanesResult& result, StatusCode status) {
  result.ok = 0;
  result.status = status;
}

// Goes row by row because the two strides may differ. Bytes between `width` and `outStride` in the
// destination are left untouched.
void CopyPlane(const uint8_t* plane, int32_t planeStride, uint16_t width, uint16_t height, uint8_t* out,
               int32_t outStride) {
  for (uint16_t row = 0; row < height; ++row)
    std::memcpy(out + size_t{row} * static_cast<size_t>(outStride), plane + size_t{row} * static_cast<size_t>(planeStride),
                width);
}

// Whether a caller's plane buffer holds `height` rows of `width` bytes at its stride.
bool Fits(const FrameliftPlaneBuffers& buffers, int index, uint16_t width, uint16_t height) {
  // Has to come before the unsigned cast below: a stride that gets past it is at least `width`,
  // hence never negative.
  if (buffers.data[index] == nullptr || buffers.stride[index] < width) return false;
  // Without this, height - 1u would wrap to 4294967295 for an empty plane.
  if (height == 0) return true;
  // In 64 bits: on a 32-bit target a stride of a few MiB makes the product wrap past 4 GiB.
  const uint64_t needed = uint64_t{height - 1u} * static_cast<uint64_t>(buffers.stride[index]) + width;
  // The last row needs only its `width` bytes, not a full stride: 720 x 480 at stride 768 needs
  // 479 * 768 + 720 = 368592 bytes, not 368640.
  return buffers.size[index] >= needed;
}

// Where the planes go: a block of their own (which the caller frees with FrameliftFreePlanes) when
// `buffers` is null, else the caller's buffers, each checked to hold its plane. Sets out[] and the
// strides in `result`; false, with the reason in `result`, when a buffer is too small or no block.
bool PlaneTargets(const FrameliftPlaneBuffers* buffers, const OutputPlanes& planes, FrameliftPlanesResult& result,
                  uint8_t* out[3]) {
  if (buffers == nullptr) {
    const size_t lumaBytes = size_t{planes.width[0]} * planes.height[0];
    const size_t chromaBytes = size_t{planes.width[1]} * planes.height[1];
    std::unique_ptr<uint8_t[]> owned = NewArray<uint8_t>(lumaBytes + 2 * chromaBytes);
    if (owned == nullptr) {
      Fail(result, kNoMemory);
      SetReason(result, "out of memory");
      return false;
    }
    // From here the caller owns the block, through the result (FrameliftFreePlanes).
    uint8_t* const block = owned.release();
    result.block = block;
    out[0] = block;
    out[1] = block + lumaBytes;
    out[2] = block + lumaBytes + chromaBytes;
    for (int i = 0; i < 3; ++i) result.stride[i] = planes.width[i];
    return true;
  }
  for (int i = 0; i < 3; ++i) {
    if (!Fits(*buffers, i, planes.width[i], planes.height[i])) {
      Fail(result, kInvalid);
      SetReason(result, "a plane buffer is too small for the picture");
      return false;
    }
    out[i] = buffers->data[i];
    result.stride[i] = buffers->stride[i];
  }
  return true;
}

}  // namespace

}  // namespace framelift

extern "C" FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftPlanes(const void* data, uint32_t length,
                                                                const volatile int32_t* cancelFlag,
                                                                const FrameliftPlaneBuffers* buffers,
                                                                FrameliftPlanesResult* result) noexcept {
  using namespace framelift;
  if (result == nullptr) return 0;
  std::memset(result, 0, sizeof *result);
  if (data == nullptr || length > 0x7FFFFFFFu) {
    Fail(*result, kInvalid);
    SetReason(*result, data == nullptr ? "no input" : "input of 2 GiB or more");
    return 0;
  }
  const uint8_t* stream = static_cast<const uint8_t*>(data);
  // The flag is only ever read with an atomic load (IsCancelled), which needs no volatile.
  const int32_t* flag = const_cast<const int32_t*>(cancelFlag);

  CVideoDecoder decoder;
  GrabReport report;
  VideoHeaders opened;
  if (!OpenAndGrab(decoder, stream, static_cast<int32_t>(length), flag, report, &opened)) {
    Fail(*result, report.status);
    SetLoopFailureReason(*result, report);
    return 0;
  }
  RecordFacts(opened, decoder, report, *result);
  if (report.outcome != GrabOutcome::kPicture) {
    Fail(*result, report.status);
    SetLoopFailureReason(*result, report);
    return 0;
  }

  // Crop the stores to the geometry they were allocated for.
  OutputPlanes planes;
  if (!CroppedPlanes(decoder, planes, *result)) return 0;
  uint8_t* out[3] = {};
  if (!PlaneTargets(buffers, planes, *result, out)) return 0;
  for (int i = 0; i < 3; ++i) {
    CopyPlane(planes.plane[i], planes.stride[i], planes.width[i], planes.height[i], out[i], result->stride[i]);
    result->plane[i] = out[i];
  }
  result->ok = 1;
  result->status = kOk;
  return 1;
}

// Works for both kinds of result: deleting a null block does nothing, so caller-supplied buffers
// are left alone and a second call is harmless. The block comes from an array allocation in this
// library, so hosts must release it here, not with their own deallocator.
extern "C" FRAMELIFT_API void FRAMELIFT_CALL FrameliftFreePlanes(FrameliftPlanesResult* result) noexcept {
  if (result == nullptr) return;
  delete[] static_cast<uint8_t*>(result->block);
  result->block = nullptr;
  // After an owned block is deleted these would dangle, since they point into it.
  for (uint8_t*& plane : result->plane) plane = nullptr;
}
