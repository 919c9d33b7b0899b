// What one grab saw, in the planes result's fields: the first sequence header's values, the
// pictures decoded and, when there is no picture, the reason in words. Shared by the planes call
// and the media layer's decode, so both say the same.
#pragma once
#include <cstdint>

#include "api/grab_report.h"
#include "framelift.h"

namespace framelift {

class CVideoDecoder;
struct VideoHeaders;

// Copies `text` into result.reason (cut to fit).
void SetReason(FrameliftPlanesResult& result, const char* text);

// The reason for a loop that ended without a picture.
void SetLoopFailureReason(FrameliftPlanesResult& result, const GrabReport& report);

// The planes of the picture a decoder holds, cropped to the geometry its stores were allocated for.
struct OutputPlanes {
  const uint8_t* plane[3] = {};  // Y, Cb, Cr
  uint16_t width[3] = {};
  uint16_t height[3] = {};
  int32_t stride[3] = {};        // of the stores
};

// Fills `planes` and records the sizes in `result` (width, height, chromaWidth, chromaHeight).
// False, with the reason in `result`, when a store is missing.
bool CroppedPlanes(CVideoDecoder& decoder, OutputPlanes& planes, FrameliftPlanesResult& result);

// Records the first sequence header's values (sizes, codes, bit rate, display size) in `result`.
void RecordSequenceFacts(const VideoHeaders& headers, FrameliftPlanesResult& result);

// After a grab that opened the stream: records in `result` the first sequence header's values
// (`opened`), the pictures of the loop and the matrix_coefficients the decoder holds.
void RecordFacts(const VideoHeaders& opened, const CVideoDecoder& decoder, const GrabReport& report,
                 FrameliftPlanesResult& result);

}  // namespace framelift
