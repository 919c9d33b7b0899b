// The prediction stage (ISO/IEC 13818-2 7.6, ISO/IEC 11172-2 2.4.4): forms the motion-compensated
// prediction of one macroblock in the picture being decoded, from what it is handed: the frames
// of the picture and the macroblock's request. It keeps no state and reads nothing else.
#pragma once
#include <cstdint>

#include "dsp/prediction_dsp.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

struct MacroblockModes;

// The planes (Y, Cb, Cr) a picture's predictions read and write, with their size: each plane's row
// pitch equals its width. curFrame points at the picture's first line (one line down for a bottom
// field).
struct PredictionFrames {
  const uint8_t* const* oldRef = nullptr;  // forward reference
  const uint8_t* const* newRef = nullptr;  // backward reference; the first field of the frame
  uint8_t* const* curFrame = nullptr;
  int lumaWidth = 0, lumaHeight = 0;
  int chromaWidth = 0, chromaHeight = 0;
  uint8_t chromaFormat = kChroma420;  // the allocated one
};

// What one macroblock predicts: its luma position, macroblock_type, the modes and predictors the
// macroblock layer read, and the picture's coding type and structure.
struct MacroblockPrediction {
  int x = 0, y = 0;
  uint8_t macroblockType = 0;
  uint8_t pictureCodingType = 0;
  uint8_t pictureStructure = 0;
  bool secondField = false;  // the second field of a frame whose first field is in newRef
  const MacroblockModes* modes = nullptr;
  const int16_t (*pmv)[2][2] = nullptr;  // PMV[r][s][t]
  // Dual prime (7.6.3.6): the derived vectors (x, y) of the opposite-parity predictions, the
  // second pair for frame pictures only.
  int16_t derived[4] = {};
};

// One prediction of PredictPlanes: from `store` (its line `sourceField` of each field pair when 1)
// into curFrame (likewise `destinationField`), `height` rows of `width` luma samples `rowPitch`
// apart, lines `linePitch` apart, at (x, y) moved by the half-sample vector (dx, dy), averaged
// with what curFrame holds when `average` is 1. The chroma parameters follow from the chroma format.
struct PredictionRequest {
  const uint8_t* const* store;
  int sourceField;
  int destinationField;
  int linePitch;
  int rowPitch;
  int width;
  int height;
  int x;
  int y;
  int dx;
  int dy;
  int average;
};

// The forward and backward predictions of a non-intra macroblock, frame or field picture; the
// forward one includes the zero-vector prediction of a P macroblock without
// macroblock_motion_forward.
void FormPredictions(const PredictionFrames& frames, const MacroblockPrediction& macroblock);

void PredictPlanes(const PredictionFrames& frames, const PredictionRequest& request);

// One plane's prediction: `height` rows of `width` samples at (x, y) of `destination`, from
// `source` moved by the half-sample vector (dx, dy); samples outside `window` read its edge.
void PredictBlock(const uint8_t* source, uint8_t* destination, int linePitch, int rowPitch, int width, int height,
                  int x, int y, int dx, int dy, int average, const PredictionWindow& window);

}  // namespace framelift
