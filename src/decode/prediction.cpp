// Motion-compensated prediction and reconstruction of CPictureDecoder (ISO/IEC 13818-2 7.6,
// ISO/IEC 11172-2 2.4.4): the prediction of one macroblock from the reference stores, and the
// addition of its inverse-transformed blocks.
#include <cstddef>

#include "decode/macroblock_coverage.h"
#include "decode/picture_decoder.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

inline bool IsZeroBlock(const int16_t* block) {
  int bits = 0;
  for (int k = 0; k < 64; ++k) bits |= block[k];
  return bits == 0;
}

inline int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// One of the eight straight loops: the half-sample case and averaging are fixed per instance.
// The block and its interpolation neighbours lie inside the source window.
template <int kHalfX, int kHalfY, int kAverage>
void PredictRows(const uint8_t* s, uint8_t* d, ptrdiff_t linePitch, ptrdiff_t rowPitch, int width,
                 int height) {
  for (int row = 0; row < height; ++row) {
    for (int i = 0; i < width; ++i) {
      int p;
      if (kHalfX != 0 && kHalfY != 0) {
        p = (s[i] + s[i + 1] + s[i + linePitch] + s[i + linePitch + 1] + 2) >> 2;
      } else if (kHalfX != 0) {
        p = (s[i] + s[i + 1] + 1) >> 1;
      } else if (kHalfY != 0) {
        p = (s[i] + s[i + linePitch] + 1) >> 1;
      } else {
        p = s[i];
      }
      d[i] = static_cast<uint8_t>(kAverage != 0 ? (d[i] + p + 1) >> 1 : p);
    }
    s += rowPitch;
    d += rowPitch;
  }
}

using PredictRowsFn = void (*)(const uint8_t*, uint8_t*, ptrdiff_t, ptrdiff_t, int, int);

// Indexed by half-x | half-y << 1 | average << 2.
constexpr PredictRowsFn kPredictRows[8] = {
    PredictRows<0, 0, 0>, PredictRows<1, 0, 0>, PredictRows<0, 1, 0>, PredictRows<1, 1, 0>,
    PredictRows<0, 0, 1>, PredictRows<1, 0, 1>, PredictRows<0, 1, 1>, PredictRows<1, 1, 1>,
};

// The block where it crosses the window's edge: every sample position, neighbours included, is
// clamped into the window first, which reads as if the plane were extended by its edge samples.
void PredictRowsClamped(const uint8_t* source, uint8_t* d, int linePitch, int rowPitch, int width,
                        int height, int ix, int iy, int halfX, int halfY, int average,
                        const PredictionWindow& window) {
  const int rowLines = rowPitch / linePitch;
  const int lastColumn = window.columns - 1;
  for (int row = 0; row < height; ++row) {
    const int line = iy + row * rowLines;
    const uint8_t* const l0 =
        source + static_cast<ptrdiff_t>(linePitch) * Clamp(line, window.firstLine, window.lastLine);
    const uint8_t* const l1 =
        source + static_cast<ptrdiff_t>(linePitch) * Clamp(line + halfY, window.firstLine, window.lastLine);
    for (int i = 0; i < width; ++i) {
      const int c0 = Clamp(ix + i, 0, lastColumn);
      const int c1 = Clamp(ix + i + halfX, 0, lastColumn);
      int p;
      if (halfX != 0 && halfY != 0) {
        p = (l0[c0] + l0[c1] + l1[c0] + l1[c1] + 2) >> 2;
      } else if (halfX != 0) {
        p = (l0[c0] + l0[c1] + 1) >> 1;
      } else if (halfY != 0) {
        p = (l0[c0] + l1[c0] + 1) >> 1;
      } else {
        p = l0[c0];
      }
      d[i] = static_cast<uint8_t>(average != 0 ? (d[i] + p + 1) >> 1 : p);
    }
    d += rowPitch;
  }
}

// The window of a plane of planeWidth x planeHeight samples seen from its line `sourceField`
// with the given line pitch (one or two plane lines): a field-line source keeps to its field.
inline PredictionWindow PlaneWindow(int planeWidth, int planeHeight, int linePitch, int sourceField) {
  const int step = linePitch / planeWidth;  // 1 frame lines, 2 field lines
  PredictionWindow w;
  w.columns = planeWidth;
  w.firstLine = step == 1 ? -sourceField : 0;
  w.lastLine = (planeHeight - 1 - sourceField) / step;
  return w;
}

}  // namespace

void CPictureDecoder::ReconstructMacroblock(uint32_t address, MacroblockModes& modes) {
  if (parseOnly != 0) return;
  const int x = static_cast<int>(16 * (address % mbWidth));
  const int y = static_cast<int>(16 * (address / mbWidth));
  const uint8_t type = macroblockType[layerIndex];
  const bool intra = (type & kMbIntra) != 0;
  if (writtenMacroblocks != nullptr &&
      OverwritesMacroblock(type, modes.motionType, headers[0]->picture_coding_type, headers[0]->picture_structure)) {
    writtenMacroblocks[address] = 1;
  }
  if (!intra) FormPredictions(x, y, modes);
  // Every block is transformed and added. An all-zero block transforms to zero and leaves the
  // prediction as it is, so for a non-intra macroblock both steps are skipped for it.
  for (int i = 0; i < blocksPerMacroblock; ++i) {
    int16_t* const block = blocks[layerIndex][i];
    if (!intra && IsZeroBlock(block)) continue;
    InverseDct(block);
    AddBlock(i, x, y, modes.dctType, intra ? 0 : 1);
  }
}

void CPictureDecoder::FormPredictions(int x, int y, MacroblockModes& modes) {
  const VideoHeaders& h = *headers[0];
  const uint8_t type = macroblockType[layerIndex];
  const int w = lumaWidth;
  const int rowPitch = 2 * w;
  const bool forwardFlag = (type & kMbMotionForward) != 0;
  const bool forward = forwardFlag || h.picture_coding_type == kPredictiveCoded;
  const bool backward = (type & kMbMotionBackward) != 0;
  const int backwardAverage = forward ? 1 : 0;
  const uint8_t(&select)[2][2] = modes.motionVerticalFieldSelect;

  if (h.picture_structure == kFramePicture) {
    // 7.6.3 frame pictures: a frame prediction is formed as two interleaved 16x8 halves with the
    // same vector, so that every call walks rows two lines apart; field predictions address the
    // lines of one field (y / 2).
    const auto frame = [&](uint8_t* const* store, const int16_t* v, int average) {
      PredictPlanes(store, 0, 0, w, rowPitch, 16, 8, x, y, v[0], v[1], average);
      PredictPlanes(store, 1, 1, w, rowPitch, 16, 8, x, y, v[0], v[1], average);
    };
    const auto field = [&](uint8_t* const* store, int s, int average) {
      PredictPlanes(store, select[0][s], 0, 2 * w, rowPitch, 16, 8, x, y / 2, pmv[0][s][0],
                    pmv[0][s][1] >> 1, average);
      PredictPlanes(store, select[1][s], 1, 2 * w, rowPitch, 16, 8, x, y / 2, pmv[1][s][0],
                    pmv[1][s][1] >> 1, average);
    };
    if (forward) {
      if (!forwardFlag || modes.motionType == kMotionFrame) {
        frame(oldRef, pmv[0][0], 0);
      } else if (modes.motionType == kMotionField) {
        field(oldRef, 0, 0);
      } else if (modes.motionType == kMotionDualPrime) {
        // 7.6.3.6: each field is the average of its same-parity prediction and the derived
        // opposite-parity one.
        const int mx = pmv[0][0][0];
        const int my = pmv[0][0][1] >> 1;
        int16_t derived[4];
        DualPrimeVectors(derived, modes.dmvector, mx, my);
        PredictPlanes(oldRef, 0, 0, 2 * w, rowPitch, 16, 8, x, y / 2, mx, my, 0);
        PredictPlanes(oldRef, 1, 0, 2 * w, rowPitch, 16, 8, x, y / 2, derived[0], derived[1], 1);
        PredictPlanes(oldRef, 1, 1, 2 * w, rowPitch, 16, 8, x, y / 2, mx, my, 0);
        PredictPlanes(oldRef, 0, 1, 2 * w, rowPitch, 16, 8, x, y / 2, derived[2], derived[3], 1);
      }
    }
    if (backward) {
      if (modes.motionType == kMotionFrame) {
        frame(newRef, pmv[0][1], backwardAverage);
      } else {
        field(newRef, 1, backwardAverage);
      }
    }
    return;
  }

  // Field pictures: curFrame already points at the field's first line; every address is a field
  // line. The second field of a P frame may reference the first field of its own frame, in newRef.
  const int bottom = h.picture_structure == kBottomField ? 1 : 0;
  const bool second = secondField[0] != nullptr && *secondField[0] != 0;
  const auto forwardStore = [&](int r) -> uint8_t* const* {
    return h.picture_coding_type == kPredictiveCoded && second && select[r][0] != bottom ? newRef : oldRef;
  };
  if (forward) {
    if (!forwardFlag || modes.motionType == kMotionField) {
      PredictPlanes(forwardStore(0), select[0][0], 0, 2 * w, rowPitch, 16, 16, x, y, pmv[0][0][0],
                    pmv[0][0][1], 0);
    } else if (modes.motionType == kMotionFrame) {  // 16x8
      PredictPlanes(forwardStore(0), select[0][0], 0, 2 * w, rowPitch, 16, 8, x, y, pmv[0][0][0],
                    pmv[0][0][1], 0);
      PredictPlanes(forwardStore(1), select[1][0], 0, 2 * w, rowPitch, 16, 8, x, y + 8, pmv[1][0][0],
                    pmv[1][0][1], 0);
    } else if (modes.motionType == kMotionDualPrime) {
      int16_t derived[4];
      DualPrimeVectors(derived, modes.dmvector, pmv[0][0][0], pmv[0][0][1]);
      PredictPlanes(oldRef, bottom, 0, 2 * w, rowPitch, 16, 16, x, y, pmv[0][0][0], pmv[0][0][1], 0);
      PredictPlanes(second ? newRef : oldRef, 1 - bottom, 0, 2 * w, rowPitch, 16, 16, x, y, derived[0],
                    derived[1], 1);
    }
  }
  if (backward) {
    if (modes.motionType == kMotionField) {
      PredictPlanes(newRef, select[0][1], 0, 2 * w, rowPitch, 16, 16, x, y, pmv[0][1][0], pmv[0][1][1],
                    backwardAverage);
    } else if (modes.motionType == kMotionFrame) {
      PredictPlanes(newRef, select[0][1], 0, 2 * w, rowPitch, 16, 8, x, y, pmv[0][1][0], pmv[0][1][1],
                    backwardAverage);
      PredictPlanes(newRef, select[1][1], 0, 2 * w, rowPitch, 16, 8, x, y + 8, pmv[1][1][0],
                    pmv[1][1][1], backwardAverage);
    }
  }
}

void CPictureDecoder::PredictPlanes(uint8_t* const store[3], int sourceField, int destinationField,
                                    int linePitch, int rowPitch, int width, int height, int x, int y,
                                    int dx, int dy, int average) {
  const int fs = sourceField != 0 ? 1 : 0;
  const int fd = destinationField != 0 ? 1 : 0;
  PredictBlock(store[0] + fs * (rowPitch / 2), curFrame[0] + fd * (rowPitch / 2), linePitch, rowPitch,
               width, height, x, y, dx, dy, average, PlaneWindow(lumaWidth, lumaHeight, linePitch, fs));

  // 7.6.3.7: chroma vectors are the luma vectors divided by two (truncating) along each
  // subsampled axis.
  if (codedChromaFormat != 3) {
    linePitch >>= 1;
    rowPitch >>= 1;
    width >>= 1;
    x >>= 1;
    dx /= 2;
  }
  if (codedChromaFormat == 1) {
    height >>= 1;
    y >>= 1;
    dy /= 2;
  }
  const PredictionWindow window = PlaneWindow(chromaWidth, chromaHeight, linePitch, fs);
  for (int p = 1; p < 3; ++p) {
    PredictBlock(store[p] + fs * (rowPitch / 2), curFrame[p] + fd * (rowPitch / 2), linePitch, rowPitch,
                 width, height, x, y, dx, dy, average, window);
  }
}

// 7.6.4 forming predictions: the integer part of a half-sample vector is its floor, the half-sample
// flag its low bit. rowPitch is a multiple of linePitch.
void CPictureDecoder::PredictBlock(const uint8_t* source, uint8_t* destination, int linePitch,
                                   int rowPitch, int width, int height, int x, int y, int dx, int dy,
                                   int average, const PredictionWindow& window) {
  if (width <= 0 || height <= 0 || window.columns <= 0 || window.lastLine < window.firstLine) return;
  const int halfX = dx & 1;
  const int halfY = dy & 1;
  const int ix = x + (dx >> 1);
  const int iy = y + (dy >> 1);
  uint8_t* const d = destination + static_cast<ptrdiff_t>(linePitch) * y + x;
  const int rowLines = rowPitch / linePitch;
  const bool inside = ix >= 0 && ix + width - 1 + halfX < window.columns && iy >= window.firstLine &&
                      iy + (height - 1) * rowLines + halfY <= window.lastLine;
  if (inside) {
    const uint8_t* const s = source + static_cast<ptrdiff_t>(linePitch) * iy + ix;
    kPredictRows[halfX | halfY << 1 | (average != 0 ? 4 : 0)](s, d, linePitch, rowPitch, width, height);
  } else {
    PredictRowsClamped(source, d, linePitch, rowPitch, width, height, ix, iy, halfX, halfY, average,
                       window);
  }
}

// Adds block i (already inverse-transformed, values -256..255) to the prediction, or for an intra
// macroblock writes it over mid-grey; block placement follows 6.1.3 and 6.3.17.1 (dct_type).
void CPictureDecoder::AddBlock(int i, int x, int y, int dctType, int add) {
  const bool framePicture = headers[0]->picture_structure == kFramePicture;
  const int component = i < 4 ? 0 : ((i & 1) != 0 ? 2 : 1);
  const ptrdiff_t planeWidth = component == 0 ? lumaWidth : chromaWidth;
  int column;
  int top;
  if (component == 0) {
    column = x + 8 * (i & 1);
    top = y;
  } else {
    column = (codedChromaFormat != 3 ? x / 2 : x) + (i & 8);
    top = codedChromaFormat == 1 ? y / 2 : y;
  }
  // Field DCT interleaves the two upper and the two lower blocks line by line; 4:2:0 chroma
  // blocks are always frame-ordered. In a field picture lines are field lines, two store lines apart.
  const bool fieldOrdered = framePicture && dctType != 0 && (component == 0 || codedChromaFormat != 1);
  const int line = fieldOrdered ? top + ((i & 2) >> 1) : top + 4 * (i & 2);
  const ptrdiff_t lineStride = framePicture ? planeWidth : 2 * planeWidth;
  const ptrdiff_t step = fieldOrdered ? 2 * planeWidth : lineStride;
  uint8_t* d = curFrame[component] + lineStride * line + column;
  const int16_t* v = blocks[layerIndex][i];
  const uint8_t* const clip = pixelClip;
  if (add != 0) {
    for (int r = 0; r < 8; ++r, d += step, v += 8) {
      for (int k = 0; k < 8; ++k) d[k] = clip[v[k] + d[k]];
    }
  } else {
    for (int r = 0; r < 8; ++r, d += step, v += 8) {
      for (int k = 0; k < 8; ++k) d[k] = clip[v[k] + 128];
    }
  }
}

}  // namespace framelift
