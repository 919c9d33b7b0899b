// Motion-compensated prediction and reconstruction (ISO/IEC 13818-2 7.6, ISO/IEC 11172-2 2.4.4):
// the prediction stage, which forms one macroblock's prediction from the frames it is handed, and
// CPictureDecoder's reconstruction, which asks it and adds the inverse-transformed blocks.
#include <cstddef>

#include "dsp/dsp_tables.h"
#include "decode/macroblock_coverage.h"
#include "decode/picture_decoder.h"
#include "decode/prediction.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// v / 2 truncated toward zero (7.6.3.7 chroma vectors), and half of a non-negative position, by
// shifts: GCC expands a signed division by 2 in the blocks it guesses cold as idiv, and it guessed
// the predictions of ReconstructMacroblock cold (two idivs on every 1080p P macroblock).
inline int HalfTowardZero(int v) { return (v + (v < 0 ? 1 : 0)) >> 1; }
inline int HalfPosition(int v) { return v >> 1; }

// a / b for a pitch a that is b or 2b, as every prediction's pitches are, without a division.
inline int PitchRatio(int a, int b) { return a == b ? 1 : (a == 2 * b ? 2 : a / b); }

// The window of a plane of planeWidth x planeHeight samples seen from its line `sourceField`
// with the given line pitch (one or two plane lines): a field-line source keeps to its field.
inline PredictionWindow PlaneWindow(int planeWidth, int planeHeight, int linePitch, int sourceField) {
  const int step = PitchRatio(linePitch, planeWidth);  // 1 frame lines, 2 field lines
  PredictionWindow w;
  w.columns = planeWidth;
  w.firstLine = step == 1 ? -sourceField : 0;
  const int lines = planeHeight - 1 - sourceField;
  w.lastLine = step == 1 ? lines : (step == 2 ? lines / 2 : lines / step);
  return w;
}

// Where one block prediction lands, worked out once for a plane's geometry (both chroma planes of a
// prediction share it): 7.6.4, the integer part of a half-sample vector is its floor, the
// half-sample flag its low bit. rowPitch is a multiple of linePitch.
struct BlockPlacement {
  int ix, iy;            // integer source position
  int kernel;            // half-x | half-y << 1 | average << 2
  int average;
  ptrdiff_t destination; // offset of the first destination sample
  bool empty;            // nothing to predict
  bool inside;           // every source sample lies inside the window
};

inline BlockPlacement PlaceBlock(int linePitch, int rowPitch, int width, int height, int x, int y, int dx, int dy,
                                 int average, const PredictionWindow& window) {
  BlockPlacement b;
  b.empty = width <= 0 || height <= 0 || window.columns <= 0 || window.lastLine < window.firstLine;
  const int halfX = dx & 1;
  const int halfY = dy & 1;
  b.ix = x + (dx >> 1);
  b.iy = y + (dy >> 1);
  b.kernel = halfX | halfY << 1 | (average != 0 ? 4 : 0);
  b.average = average;
  b.destination = static_cast<ptrdiff_t>(linePitch) * y + x;
  const int rowLines = PitchRatio(rowPitch, linePitch);
  b.inside = b.ix >= 0 && b.ix + width - 1 + halfX < window.columns && b.iy >= window.firstLine &&
             b.iy + (height - 1) * rowLines + halfY <= window.lastLine;
  return b;
}

inline void PredictPlaced(const PredictionDsp& dsp, const BlockPlacement& b, const uint8_t* source,
                          uint8_t* destination, int linePitch, int rowPitch, int width, int height,
                          const PredictionWindow& window) {
  if (b.empty) return;
  uint8_t* const d = destination + b.destination;
  if (b.inside) {
    const uint8_t* const s = source + static_cast<ptrdiff_t>(linePitch) * b.iy + b.ix;
    dsp.rows[b.kernel](s, d, linePitch, rowPitch, width, height);
    return;
  }
  const int halfX = b.kernel & 1;
  const int halfY = (b.kernel >> 1) & 1;
  const int average = b.average;
  if (dsp.clamped != nullptr) {
    dsp.clamped(source, d, linePitch, rowPitch, width, height, b.ix, b.iy, halfX, halfY, average, window);
  } else {
    PredictRowsThroughEdgeBuffer(dsp, source, d, linePitch, rowPitch, width, height, b.ix, b.iy, halfX, halfY,
                                 average, window);
  }
}

// The common frame prediction of a 4:2:0 macroblock, 16x16 luma and 8x8 chroma at (x, y) with
// the half-sample vector (dx, dy), when every sample it reads lies inside the planes: the kernels
// straight away, without working out the general placement. False (nothing done) otherwise.
FRAMELIFT_ALWAYS_INLINE bool PredictFrame420Inside(const PredictionDsp& dsp, const uint8_t* const* source, uint8_t* const* destination,
                                  int lumaWidth, int lumaHeight, int chromaWidth, int chromaHeight, int x, int y,
                                  int dx, int dy, int average) {
  const int ix = x + (dx >> 1), iy = y + (dy >> 1);
  const int cdx = HalfTowardZero(dx), cdy = HalfTowardZero(dy);  // 7.6.3.7
  const int cx = HalfPosition(x) + (cdx >> 1), cy = HalfPosition(y) + (cdy >> 1);
  if (ix < 0 || ix + 15 + (dx & 1) >= lumaWidth || iy < 0 || iy + 15 + (dy & 1) >= lumaHeight || cx < 0 ||
      cx + 7 + (cdx & 1) >= chromaWidth || cy < 0 || cy + 7 + (cdy & 1) >= chromaHeight) {
    return false;
  }
  const int a = average != 0 ? 4 : 0;
  const ptrdiff_t lw = lumaWidth, cw = chromaWidth;
  dsp.rows[(dx & 1) | (dy & 1) << 1 | a](source[0] + lw * iy + ix, destination[0] + lw * y + x, lw, lw, 16, 16);
  const PredictRowsFn chroma = dsp.rows[(cdx & 1) | (cdy & 1) << 1 | a];
  const ptrdiff_t from = cw * cy + cx, to = cw * HalfPosition(y) + HalfPosition(x);
  chroma(source[1] + from, destination[1] + to, cw, cw, 8, 8);
  chroma(source[2] + from, destination[2] + to, cw, cw, 8, 8);
  return true;
}

// The same for a field-line prediction of a 4:2:0 macroblock: 16 x `height` luma and 8 x height / 2
// chroma samples at column x and field line fieldY, from the field `sourceField` of the source store
// into the field `destinationField` of the destination (lines two store lines apart), as
// PredictPlanes forms it with line and row pitch 2 x lumaWidth. False (nothing done) unless every
// sample it reads lies inside the source field.
inline bool PredictFieldLines420Inside(const PredictionDsp& dsp, const uint8_t* const* source, uint8_t* const* destination,
                                       int lumaWidth, int lumaHeight, int chromaWidth, int chromaHeight, int x,
                                       int fieldY, int height, int sourceField, int destinationField, int dx, int dy,
                                       int average) {
  const int ix = x + (dx >> 1), iy = fieldY + (dy >> 1);
  const int cdx = HalfTowardZero(dx), cdy = HalfTowardZero(dy);  // 7.6.3.7
  const int cx = HalfPosition(x) + (cdx >> 1), cy = HalfPosition(fieldY) + (cdy >> 1);
  const int lumaLast = (lumaHeight - 1 - sourceField) >> 1;  // the field's last line
  const int chromaLast = (chromaHeight - 1 - sourceField) >> 1;
  const int chromaRows = height >> 1;
  if (ix < 0 || ix + 15 + (dx & 1) >= lumaWidth || iy < 0 || iy + height - 1 + (dy & 1) > lumaLast || cx < 0 ||
      cx + 7 + (cdx & 1) >= chromaWidth || cy < 0 || cy + chromaRows - 1 + (cdy & 1) > chromaLast) {
    return false;
  }
  const int a = average != 0 ? 4 : 0;
  const ptrdiff_t lw = lumaWidth, cw = chromaWidth;
  const ptrdiff_t lumaLine = 2 * lw, chromaLine = 2 * cw;
  dsp.rows[(dx & 1) | (dy & 1) << 1 | a](source[0] + sourceField * lw + lumaLine * iy + ix,
                                         destination[0] + destinationField * lw + lumaLine * fieldY + x, lumaLine,
                                         lumaLine, 16, height);
  const PredictRowsFn chroma = dsp.rows[(cdx & 1) | (cdy & 1) << 1 | a];
  const ptrdiff_t from = sourceField * cw + chromaLine * cy + cx;
  const ptrdiff_t to = destinationField * cw + chromaLine * HalfPosition(fieldY) + HalfPosition(x);
  chroma(source[1] + from, destination[1] + to, chromaLine, chromaLine, 8, chromaRows);
  chroma(source[2] + from, destination[2] + to, chromaLine, chromaLine, 8, chromaRows);
  return true;
}

// 7.6.3 frame pictures: a frame prediction reads consecutive frame lines, 16x16 (the two fields
// with one vector); field predictions address the lines of one field (y / 2), 16x8 rows two frame
// lines apart.
void FormFramePredictions(const PredictionFrames& f, const MacroblockPrediction& m, bool forwardFlag, bool forward,
                          bool backward) {
  const int x = m.x, y = m.y;
  const int w = f.lumaWidth;
  const int rowPitch = 2 * w;
  const int backwardAverage = forward ? 1 : 0;
  const MacroblockModes& modes = *m.modes;
  const int16_t(*const pmv)[2][2] = m.pmv;
  const uint8_t(&select)[2][2] = modes.motionVerticalFieldSelect;
  // A 16x8 field-line prediction of destination field fd from source field fs.
  const auto fieldHalf = [&](const uint8_t* const* store, int fs, int fd, int dx, int dy, int average) {
    if (f.chromaFormat == kChroma420 &&
        PredictFieldLines420Inside(GetPredictionDsp(), store, f.curFrame, w, f.lumaHeight, f.chromaWidth,
                                   f.chromaHeight, x, y / 2, 8, fs, fd, dx, dy, average)) {
      return;
    }
    PredictPlanes(f, {store, fs, fd, 2 * w, rowPitch, 16, 8, x, y / 2, dx, dy, average});
  };
  const auto frame = [&](const uint8_t* const* store, const int16_t* v, int average) {
    if (f.chromaFormat == kChroma420 &&
        PredictFrame420Inside(GetPredictionDsp(), store, f.curFrame, w, f.lumaHeight, f.chromaWidth, f.chromaHeight,
                              x, y, v[0], v[1], average)) {
      return;
    }
    PredictPlanes(f, {store, 0, 0, w, w, 16, 16, x, y, v[0], v[1], average});
  };
  const auto field = [&](const uint8_t* const* store, int s, int average) {
    fieldHalf(store, select[0][s], 0, pmv[0][s][0], pmv[0][s][1] >> 1, average);
    fieldHalf(store, select[1][s], 1, pmv[1][s][0], pmv[1][s][1] >> 1, average);
  };
  if (forward) {
    if (!forwardFlag || modes.motionType == kMotionFrame) {
      frame(f.oldRef, pmv[0][0], 0);
    } else if (modes.motionType == kMotionField) {
      field(f.oldRef, 0, 0);
    } else if (modes.motionType == kMotionDualPrime) {
      // 7.6.3.6: each field is the average of its same-parity prediction and the derived
      // opposite-parity one.
      const int mx = pmv[0][0][0];
      const int my = pmv[0][0][1] >> 1;
      const int16_t* const derived = m.derived;
      fieldHalf(f.oldRef, 0, 0, mx, my, 0);
      fieldHalf(f.oldRef, 1, 0, derived[0], derived[1], 1);
      fieldHalf(f.oldRef, 1, 1, mx, my, 0);
      fieldHalf(f.oldRef, 0, 1, derived[2], derived[3], 1);
    }
  }
  if (backward) {
    if (modes.motionType == kMotionFrame) {
      frame(f.newRef, pmv[0][1], backwardAverage);
    } else {
      field(f.newRef, 1, backwardAverage);
    }
  }
}

// Field pictures: curFrame already points at the field's first line; every address is a field
// line. The second field of a P frame may reference the first field of its own frame, in newRef.
void FormFieldPredictions(const PredictionFrames& f, const MacroblockPrediction& m, bool forwardFlag, bool forward,
                          bool backward) {
  const int x = m.x, y = m.y;
  const int w = f.lumaWidth;
  const int rowPitch = 2 * w;
  const int backwardAverage = forward ? 1 : 0;
  const MacroblockModes& modes = *m.modes;
  const int16_t(*const pmv)[2][2] = m.pmv;
  const uint8_t(&select)[2][2] = modes.motionVerticalFieldSelect;
  const int bottom = m.pictureStructure == kBottomField ? 1 : 0;
  const bool second = m.secondField;
  const auto forwardStore = [&](int r) -> const uint8_t* const* {
    return m.pictureCodingType == kPredictiveCoded && second && select[r][0] != bottom ? f.newRef : f.oldRef;
  };
  // Field-line predictions of `height` rows at line `top` of the field.
  const auto fieldRows = [&](const uint8_t* const* store, int fs, int height, int top, const int16_t* v,
                             int average) {
    if (f.chromaFormat == kChroma420 &&
        PredictFieldLines420Inside(GetPredictionDsp(), store, f.curFrame, w, f.lumaHeight, f.chromaWidth,
                                   f.chromaHeight, x, top, height, fs, 0, v[0], v[1], average)) {
      return;
    }
    PredictPlanes(f, {store, fs, 0, 2 * w, rowPitch, 16, height, x, top, v[0], v[1], average});
  };
  if (forward) {
    if (!forwardFlag || modes.motionType == kMotionField) {
      fieldRows(forwardStore(0), select[0][0], 16, y, pmv[0][0], 0);
    } else if (modes.motionType == kMotionFrame) {  // 16x8
      fieldRows(forwardStore(0), select[0][0], 8, y, pmv[0][0], 0);
      fieldRows(forwardStore(1), select[1][0], 8, y + 8, pmv[1][0], 0);
    } else if (modes.motionType == kMotionDualPrime) {
      fieldRows(f.oldRef, bottom, 16, y, pmv[0][0], 0);
      fieldRows(second ? f.newRef : f.oldRef, 1 - bottom, 16, y, m.derived, 1);
    }
  }
  if (backward) {
    if (modes.motionType == kMotionField) {
      fieldRows(f.newRef, select[0][1], 16, y, pmv[0][1], backwardAverage);
    } else if (modes.motionType == kMotionFrame) {
      fieldRows(f.newRef, select[0][1], 8, y, pmv[0][1], backwardAverage);
      fieldRows(f.newRef, select[1][1], 8, y + 8, pmv[1][1], backwardAverage);
    }
  }
}

}  // namespace

void FormPredictions(const PredictionFrames& frames, const MacroblockPrediction& macroblock) {
  const uint8_t type = macroblock.macroblockType;
  const bool forwardFlag = (type & kMbMotionForward) != 0;
  const bool forward = forwardFlag || macroblock.pictureCodingType == kPredictiveCoded;
  const bool backward = (type & kMbMotionBackward) != 0;
  if (macroblock.pictureStructure == kFramePicture) {
    FormFramePredictions(frames, macroblock, forwardFlag, forward, backward);
  } else {
    FormFieldPredictions(frames, macroblock, forwardFlag, forward, backward);
  }
}

void PredictPlanes(const PredictionFrames& frames, const PredictionRequest& request) {
  const uint8_t* const* const store = request.store;
  uint8_t* const* const curFrame = frames.curFrame;
  const int fs = request.sourceField != 0 ? 1 : 0;
  const int fd = request.destinationField != 0 ? 1 : 0;
  int linePitch = request.linePitch, rowPitch = request.rowPitch, width = request.width, height = request.height;
  int x = request.x, y = request.y, dx = request.dx, dy = request.dy;
  const int average = request.average;
  const PredictionDsp& dsp = GetPredictionDsp();
  const PredictionWindow lumaWindow = PlaneWindow(frames.lumaWidth, frames.lumaHeight, linePitch, fs);
  const BlockPlacement luma = PlaceBlock(linePitch, rowPitch, width, height, x, y, dx, dy, average, lumaWindow);
  PredictPlaced(dsp, luma, store[0] + fs * (rowPitch / 2), curFrame[0] + fd * (rowPitch / 2), linePitch, rowPitch,
                width, height, lumaWindow);

  // 7.6.3.7: chroma vectors are the luma vectors divided by two (truncating) along each
  // subsampled axis.
  if (frames.chromaFormat != kChroma444) {
    linePitch >>= 1;
    rowPitch >>= 1;
    width >>= 1;
    x >>= 1;
    dx = HalfTowardZero(dx);
  }
  if (frames.chromaFormat == kChroma420) {
    height >>= 1;
    y >>= 1;
    dy = HalfTowardZero(dy);
  }
  const PredictionWindow window = PlaneWindow(frames.chromaWidth, frames.chromaHeight, linePitch, fs);
  const BlockPlacement chroma = PlaceBlock(linePitch, rowPitch, width, height, x, y, dx, dy, average, window);
  for (int p = 1; p < 3; ++p) {
    PredictPlaced(dsp, chroma, store[p] + fs * (rowPitch / 2), curFrame[p] + fd * (rowPitch / 2), linePitch,
                  rowPitch, width, height, window);
  }
}

void PredictBlock(const uint8_t* source, uint8_t* destination, int linePitch, int rowPitch, int width, int height,
                  int x, int y, int dx, int dy, int average, const PredictionWindow& window) {
  PredictPlaced(GetPredictionDsp(), PlaceBlock(linePitch, rowPitch, width, height, x, y, dx, dy, average, window),
                source, destination, linePitch, rowPitch, width, height, window);
}

PredictionFrames CPictureDecoder::Prediction() const { return store.Prediction(codedChromaFormat); }

void CPictureDecoder::FormPredictions(int x, int y, MacroblockModes& modes) {
  const VideoHeaders& h = *headers[0];
  MacroblockPrediction macroblock;
  macroblock.x = x;
  macroblock.y = y;
  macroblock.macroblockType = macroblockType[layerIndex];
  macroblock.pictureCodingType = h.picture_coding_type;
  macroblock.pictureStructure = h.picture_structure;
  macroblock.secondField = secondField[0] != nullptr && *secondField[0] != 0;
  macroblock.modes = &modes;
  macroblock.pmv = pmv;
  if (modes.motionType == kMotionDualPrime) {
    // A frame picture's vector is a field vector held in frame-line units (7.6.3.6).
    const int my = h.picture_structure == kFramePicture ? pmv[0][0][1] >> 1 : pmv[0][0][1];
    DualPrimeVectors(macroblock.derived, modes.dmvector, pmv[0][0][0], my);
  }
  framelift::FormPredictions(Prediction(), macroblock);
}

void CPictureDecoder::ReconstructMacroblock(uint32_t address, MacroblockModes& modes) {
  const uint8_t type = macroblockType[layerIndex];
  const bool intra = (type & kMbIntra) != 0;
  // Every block without its bit in codedBlocks is all zero, and the reconstruction kernels leave
  // every block they read all zero: blocks are zero between macroblocks.
  const int last = blocksPerMacroblock - 1;
  const unsigned coded = intra ? ~0u : codedBlocks;
  if (intra && store.deferredFill[0] != nullptr) store.intraWritten[address] = 1;
  if (writtenMacroblocks != nullptr &&
      OverwritesMacroblock(type, modes.motionType, headers[0]->picture_coding_type, headers[0]->picture_structure)) {
    writtenMacroblocks[address] = 1;
  }
  if (blocksPlaced != 0) {  // DecodeMpeg2IntraBlocks reconstructed them already
    blocksPlaced = 0;
    return;
  }
  if (reduced.shift != 0) {
    ReconstructReducedMacroblock(address, modes);
    return;
  }
  const int x = static_cast<int>(16 * (address % store.mbWidth));
  const int y = static_cast<int>(16 * (address / store.mbWidth));
  if (!intra) {
    // The common prediction, a forward frame prediction of a 4:2:0 frame picture inside the planes,
    // without the calls of FormPredictions.
    const VideoHeaders& h = *headers[0];
    const bool forwardFrame = (type & kMbMotionBackward) == 0 &&
                              ((type & kMbMotionForward) != 0 ? modes.motionType == kMotionFrame
                                                              : h.picture_coding_type == kPredictiveCoded);
    if (!(forwardFrame && h.picture_structure == kFramePicture && codedChromaFormat == kChroma420 &&
          PredictFrame420Inside(GetPredictionDsp(), store.oldRef, store.curFrame, store.lumaWidth, store.lumaHeight, store.chromaWidth,
                                store.chromaHeight, x, y, pmv[0][0][0], pmv[0][0][1], 0))) {
      FormPredictions(x, y, modes);
    }
  }
  // A block outside codedBlocks transforms to zero and leaves the prediction as it is, so for a
  // non-intra macroblock it is skipped without being read. A coded block whose coefficients all
  // came out zero takes the full step; the inverse DCT maps zero to zero and adding zero keeps
  // every predicted sample.
  const IdctDsp& idct = GetIdctDsp();
  const InverseDctAddFn reconstruct = intra ? idct.inverseDctPut : idct.inverseDctAdd;
  const MacroblockPlacement place = PlaceMacroblock(x, y, modes.dctType);
  // The set bits only, in any order (the blocks cover disjoint samples): a test per block would be
  // a branch on the picture's content.
  for (unsigned pending = coded & ((2u << last) - 1u); pending != 0; pending &= pending - 1u) {
    const int i = last - __builtin_ctz(pending);
    ptrdiff_t step;
    uint8_t* const d = place.Block(i, step);
    reconstruct(d, step, blocks[layerIndex][i], idctClip, pixelClip);
  }
}

// Where the blocks of the macroblock at (x, y) go, following 6.1.3 and 6.3.17.1 (dct_type). Field
// DCT interleaves the two upper and the two lower blocks line by line; 4:2:0 chroma blocks are
// always frame-ordered. In a field picture lines are field lines, two store lines apart.
inline CPictureDecoder::MacroblockPlacement CPictureDecoder::PlaceMacroblock(int x, int y, int dctType) const {
  const bool framePicture = headers[0]->picture_structure == kFramePicture;
  const bool fieldDct = framePicture && dctType != 0;
  const ptrdiff_t lumaPitch = store.lumaWidth, chromaPitch = store.chromaWidth;
  MacroblockPlacement m;
  const ptrdiff_t lumaLine = framePicture ? lumaPitch : 2 * lumaPitch;
  m.origin[0] = store.curFrame[0] + lumaLine * y + x;
  m.step[0] = fieldDct ? 2 * lumaPitch : lumaLine;
  m.lower[0] = fieldDct ? lumaLine : 8 * lumaLine;
  const int column = codedChromaFormat == kChroma444 ? x : HalfPosition(x);
  const int top = codedChromaFormat == kChroma420 ? HalfPosition(y) : y;
  const bool chromaFieldDct = fieldDct && codedChromaFormat != kChroma420;
  const ptrdiff_t chromaLine = framePicture ? chromaPitch : 2 * chromaPitch;
  const ptrdiff_t origin = chromaLine * top + column;
  m.origin[1] = store.curFrame[1] + origin;
  m.origin[2] = store.curFrame[2] + origin;
  m.step[1] = chromaFieldDct ? 2 * chromaPitch : chromaLine;
  m.lower[1] = chromaFieldDct ? chromaLine : 8 * chromaLine;
  return m;
}

bool CPictureDecoder::PlaceIntraWhileReading(int dctType, MacroblockPlacement& placement) const {
  // Only where a fault part-way through the macroblock leaves nothing seen: the picture reads no
  // store, and an unwritten macroblock is filled black afterwards whatever samples it holds.
  if (store.deferredFill[0] == nullptr || macroblockAddress >= static_cast<uint32_t>(store.mbCount) ||
      store.intraWritten[macroblockAddress] != 0) {
    return false;
  }
  placement = PlaceMacroblock(static_cast<int>(16 * (macroblockAddress % store.mbWidth)),
                              static_cast<int>(16 * (macroblockAddress / store.mbWidth)), dctType);
  return true;
}

// Adds block i (already inverse-transformed, values -256..255) to the prediction, or for an intra
// macroblock writes it over mid-grey.
void CPictureDecoder::AddBlock(int i, int x, int y, int dctType, int add) {
  ptrdiff_t step;
  uint8_t* const d = PlaceMacroblock(x, y, dctType).Block(i, step);
  const BlockDsp& dsp = GetBlockDsp();
  (add != 0 ? dsp.add : dsp.put)(d, step, blocks[layerIndex][i], pixelClip);
}

}  // namespace framelift
