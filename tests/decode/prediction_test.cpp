// Prediction and reconstruction: half-sample interpolation and averaging against a direct formula
// (in range and across the plane edges), frame, field, 16x8 and dual-prime predictions, chroma
// vectors per chroma format, bidirectional averaging, vectors far outside the planes, and block
// addition with and without field DCT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "decode/picture_decoder.h"
#include "decode/prediction.h"
#include "decode/slice_bench.h"
#include "syntax/video_headers.h"

namespace framelift {
namespace {

constexpr int kFrame = 3;
constexpr int kTopField = 1;
constexpr int kBottomField = 2;
constexpr int kP = 2;
constexpr int kB = 3;

int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// A plane seen as a frame (parity -1) or as one of its fields, extended beyond its edges by
// repeating the edge samples.
struct View {
  const uint8_t* plane;
  int width, height;
  int parity;

  int Lines() const { return parity < 0 ? height : height / 2; }
  int FrameLine(int line) const { return parity < 0 ? line : 2 * line + parity; }
  int At(int column, int line) const {
    line = Clamp(line, 0, Lines() - 1);
    column = Clamp(column, 0, width - 1);
    return plane[static_cast<size_t>(FrameLine(line)) * width + column];
  }
  // 7.6.4: the sample at (column, line) moved by a half-sample vector.
  int Predict(int column, int line, int dx, int dy) const {
    const int c = column + FloorHalf(dx);
    const int l = line + FloorHalf(dy);
    const int a = At(c, l), b = At(c + 1, l), e = At(c, l + 1), f = At(c + 1, l + 1);
    if ((dx & 1) != 0 && (dy & 1) != 0) return (a + b + e + f + 2) >> 2;
    if ((dx & 1) != 0) return (a + b + 1) >> 1;
    if ((dy & 1) != 0) return (a + e + 1) >> 1;
    return a;
  }
};

// A picture decoder bound and allocated as the top-level decoder does it, with exact-size stores
// of random samples, so that AddressSanitizer sees any access beyond a plane.
class PredictionRig {
 public:
  PredictionRig(int mbWidth, int mbHeight, uint8_t chromaFormat, uint32_t seed = 1) : d(bench), h(bench.h()) {
    EXPECT_EQ(kOk, bench.Allocate(static_cast<uint16_t>(16 * mbWidth), static_cast<uint16_t>(16 * mbHeight), true,
                                  chromaFormat, 1));
    StoreGeometry geometry;
    geometry.mbWidth = static_cast<uint16_t>(mbWidth);
    geometry.mbHeight = static_cast<uint16_t>(mbHeight);
    geometry.chromaFormat = chromaFormat;
    // A heap block per plane, so that AddressSanitizer sees any access beyond one.
    EXPECT_EQ(kOk, d.Store().Allocate(geometry, true));
    std::mt19937 rng(seed);
    for (int p = 0; p < 3; ++p) {
      uint8_t** const stores[3] = {d.Store().newRef, d.Store().oldRef, d.Store().auxFrame};
      for (int s = 0; s < 3; ++s) {
        for (size_t k = 0; k < Size(p); ++k) stores[s][p][k] = static_cast<uint8_t>(rng());
      }
    }
  }

  // Selects the store written and the picture's type as the store rotation does.
  void Picture(uint8_t type, uint8_t structure, uint8_t secondField = 0) {
    h.picture_coding_type = type;
    h.picture_structure = structure;
    bench.parser.secondField = secondField;
    // Not Rotate, which would fill the stores no picture has written with black.
    for (int p = 0; p < 3; ++p) {
      d.Store().curFrame[p] = (type == kB ? d.Store().auxFrame[p] : d.Store().newRef[p]) + (structure == kBottomField ? Width(p) : 0);
    }
  }

  int Width(int p) const { return p == 0 ? d.Store().lumaWidth : d.Store().chromaWidth; }
  int Height(int p) const { return p == 0 ? d.Store().lumaHeight : d.Store().chromaHeight; }
  size_t Size(int p) const { return static_cast<size_t>(Width(p)) * Height(p); }
  View ViewOf(uint8_t* const store[3], int p, int parity) const { return {store[p], Width(p), Height(p), parity}; }
  uint8_t* Written(int p) const { return h.picture_coding_type == kB ? d.Store().auxFrame[p] : d.Store().newRef[p]; }

  framelift_test::SliceBench bench;
  framelift_test::DecoderSeam& d;
  VideoHeaders& h;
};

// ------------------------------------------------------------------------------------------------
// PredictBlock against the formula

TEST(PredictBlockTest, MatchesTheFormulaInsideAndAcrossThePlaneEdges) {
  constexpr int kWidth = 48, kHeight = 32;
  std::mt19937 rng(7);
  std::vector<uint8_t> plane(kWidth * kHeight);
  for (uint8_t& s : plane) s = static_cast<uint8_t>(rng());
  int inside = 0, crossing = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const bool frameLines = (rng() & 1) != 0;
    const int fs = static_cast<int>(rng() & 1);
    const int fd = frameLines ? fs : static_cast<int>((rng() >> 1) & 1);
    const int width = (rng() & 1) != 0 ? 16 : 8;
    const int height = frameLines || (rng() & 1) != 0 ? 8 : 16;
    const int x = static_cast<int>(rng() % (kWidth - width + 1));
    // Frame lines: a 16x8 half on every second line; field lines: rows of one field.
    const int y = frameLines ? 2 * static_cast<int>(rng() % 9) : static_cast<int>(rng() % (17 - height));
    const int dx = static_cast<int>(rng() % 97) - 48;
    const int dy = static_cast<int>(rng() % 97) - 48;
    const int average = static_cast<int>(rng() & 1);

    std::vector<uint8_t> destination(kWidth * kHeight);
    for (uint8_t& s : destination) s = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected = destination;
    const View source{plane.data(), kWidth, kHeight, frameLines ? -1 : fs};
    bool within = true;
    for (int r = 0; r < height; ++r) {
      const int sourceLine = frameLines ? fs + y + 2 * r : y + r;
      const int destinationLine = frameLines ? fd + y + 2 * r : fd + 2 * (y + r);
      for (int i = 0; i < width; ++i) {
        const int p = source.Predict(x + i, sourceLine, dx, dy);
        uint8_t& e = expected[static_cast<size_t>(destinationLine) * kWidth + x + i];
        e = static_cast<uint8_t>(average != 0 ? (e + p + 1) >> 1 : p);
        const int c = x + i + FloorHalf(dx), l = sourceLine + FloorHalf(dy);
        within = within && c >= 0 && c + (dx & 1) < kWidth && l >= 0 && l + (dy & 1) < source.Lines();
      }
    }
    (within ? inside : crossing) += 1;

    const int linePitch = frameLines ? kWidth : 2 * kWidth;
    const PredictionWindow window =
        frameLines ? PredictionWindow{kWidth, -fs, kHeight - 1 - fs} : PredictionWindow{kWidth, 0, (kHeight - 1 - fs) / 2};
    PredictBlock(plane.data() + fs * kWidth, destination.data() + fd * kWidth, linePitch, 2 * kWidth, width,
               height, x, y, dx, dy, average, window);
    ASSERT_EQ(destination, expected) << "trial " << trial << " frameLines " << frameLines << " fs " << fs
                                     << " fd " << fd << " " << width << "x" << height << " at (" << x << ", "
                                     << y << ") vector (" << dx << ", " << dy << ") average " << average;
  }
  // Both the straight loops and the edge-clamped path were exercised.
  EXPECT_GT(inside, 500);
  EXPECT_GT(crossing, 500);
}

// ------------------------------------------------------------------------------------------------
// FormPredictions against predictions formed view by view

// One prediction of a macroblock: lines [first, first + count) of the destination view (luma
// units; the frame, or field `destinationParity`), columns x..x+15, from a view of `store`.
struct Pass {
  uint8_t* const* store;
  int sourceParity;  // -1: frame
  int destinationParity;
  int first, count;
  int dx, dy;  // luma vector in half samples of the views
  bool average;
};

// The expected planes after the passes, formed on copies of the written store.
std::vector<std::vector<uint8_t>> Expect(const PredictionRig& rig, int x, const std::vector<Pass>& passes) {
  std::vector<std::vector<uint8_t>> planes(3);
  const uint8_t cf = rig.d.CodedChromaFormat();
  for (int p = 0; p < 3; ++p) {
    planes[p].assign(rig.Written(p), rig.Written(p) + rig.Size(p));
    // 7.6.3.7: chroma vectors and positions are halved (vectors toward zero) along subsampled axes.
    const bool halfX = p != 0 && cf != 3;
    const bool halfY = p != 0 && cf == 1;
    for (const Pass& pass : passes) {
      const View source = rig.ViewOf(pass.store, p, pass.sourceParity);
      const View destination{planes[p].data(), rig.Width(p), rig.Height(p), pass.destinationParity};
      const int dx = halfX ? pass.dx / 2 : pass.dx;
      const int dy = halfY ? pass.dy / 2 : pass.dy;
      const int first = halfY ? pass.first / 2 : pass.first;
      const int count = halfY ? pass.count / 2 : pass.count;
      const int left = halfX ? x / 2 : x;
      const int columns = halfX ? 8 : 16;
      for (int line = first; line < first + count; ++line) {
        for (int c = left; c < left + columns; ++c) {
          const int v = source.Predict(c, line, dx, dy);
          uint8_t& e = planes[p][static_cast<size_t>(destination.FrameLine(line)) * rig.Width(p) + c];
          e = static_cast<uint8_t>(pass.average ? (e + v + 1) >> 1 : v);
        }
      }
    }
  }
  return planes;
}

struct ModesCase {
  const char* name;
  uint8_t type, structure, second, topFieldFirst;
  uint8_t macroblockType, motionType;
  uint8_t select[2][2];
  int16_t pmv[2][2][2];
  int8_t dmvector[2];
};

// The passes ISO/IEC 13818-2 7.6 prescribes for a case, at macroblock (x, y).
std::vector<Pass> PassesFor(PredictionRig& rig, const ModesCase& c, int y) {
  framelift_test::DecoderSeam& d = rig.d;
  const auto& v = c.pmv;
  const bool forward = (c.macroblockType & kMbMotionForward) != 0 || c.type == kP;
  const bool backward = (c.macroblockType & kMbMotionBackward) != 0;
  std::vector<Pass> passes;
  if (c.structure == kFrame) {
    if (forward) {
      if (c.motionType == 2) {
        passes.push_back({d.Store().oldRef, -1, -1, y, 16, v[0][0][0], v[0][0][1], false});
      } else if (c.motionType == 1) {
        passes.push_back({d.Store().oldRef, c.select[0][0], 0, y / 2, 8, v[0][0][0], v[0][0][1] >> 1, false});
        passes.push_back({d.Store().oldRef, c.select[1][0], 1, y / 2, 8, v[1][0][0], v[1][0][1] >> 1, false});
      } else if (c.motionType == 3) {
        int16_t dp[4];
        d.Decoder().DualPrimeVectors(dp, c.dmvector, v[0][0][0], v[0][0][1] >> 1);
        passes.push_back({d.Store().oldRef, 0, 0, y / 2, 8, v[0][0][0], v[0][0][1] >> 1, false});
        passes.push_back({d.Store().oldRef, 1, 0, y / 2, 8, dp[0], dp[1], true});
        passes.push_back({d.Store().oldRef, 1, 1, y / 2, 8, v[0][0][0], v[0][0][1] >> 1, false});
        passes.push_back({d.Store().oldRef, 0, 1, y / 2, 8, dp[2], dp[3], true});
      }
    }
    if (backward) {
      if (c.motionType == 2) {
        passes.push_back({d.Store().newRef, -1, -1, y, 16, v[0][1][0], v[0][1][1], forward});
      } else {
        passes.push_back({d.Store().newRef, c.select[0][1], 0, y / 2, 8, v[0][1][0], v[0][1][1] >> 1, forward});
        passes.push_back({d.Store().newRef, c.select[1][1], 1, y / 2, 8, v[1][1][0], v[1][1][1] >> 1, forward});
      }
    }
    return passes;
  }
  const int bottom = c.structure == kBottomField ? 1 : 0;
  // The second field of a P frame finds the opposite-parity field of its own frame in newRef.
  const auto ref = [&](int field) -> uint8_t* const* {
    return c.type == kP && c.second != 0 && field != bottom ? d.Store().newRef : d.Store().oldRef;
  };
  if (forward) {
    if (c.motionType == 1) {
      passes.push_back({ref(c.select[0][0]), c.select[0][0], bottom, y, 16, v[0][0][0], v[0][0][1], false});
    } else if (c.motionType == 2) {
      passes.push_back({ref(c.select[0][0]), c.select[0][0], bottom, y, 8, v[0][0][0], v[0][0][1], false});
      passes.push_back({ref(c.select[1][0]), c.select[1][0], bottom, y + 8, 8, v[1][0][0], v[1][0][1], false});
    } else if (c.motionType == 3) {
      int16_t dp[4];
      d.Decoder().DualPrimeVectors(dp, c.dmvector, v[0][0][0], v[0][0][1]);
      passes.push_back({d.Store().oldRef, bottom, bottom, y, 16, v[0][0][0], v[0][0][1], false});
      passes.push_back({ref(1 - bottom), 1 - bottom, bottom, y, 16, dp[0], dp[1], true});
    }
  }
  if (backward) {
    if (c.motionType == 1) {
      passes.push_back({d.Store().newRef, c.select[0][1], bottom, y, 16, v[0][1][0], v[0][1][1], forward});
    } else if (c.motionType == 2) {
      passes.push_back({d.Store().newRef, c.select[0][1], bottom, y, 8, v[0][1][0], v[0][1][1], forward});
      passes.push_back({d.Store().newRef, c.select[1][1], bottom, y + 8, 8, v[1][1][0], v[1][1][1], forward});
    }
  }
  return passes;
}

constexpr uint8_t kFwd = kMbMotionForward;
constexpr uint8_t kBwd = kMbMotionBackward;

const ModesCase kModesCases[] = {
    // name, type, structure, second, tff, macroblock_type, motion type, select, pmv, dmvector
    {"frame_p_frame", kP, kFrame, 0, 0, kFwd, 2, {}, {{{5, -3}, {}}, {}}, {}},
    {"frame_p_no_motion_compensation", kP, kFrame, 0, 0, kMbPattern, 2, {}, {}, {}},
    {"frame_p_field", kP, kFrame, 0, 0, kFwd, 1, {{1, 0}, {0, 0}}, {{{3, 6}, {}}, {{-2, -5}, {}}}, {}},
    {"frame_p_dual_prime_tff", kP, kFrame, 0, 1, kFwd, 3, {}, {{{3, -6}, {}}, {}}, {1, -1}},
    {"frame_p_dual_prime_bff", kP, kFrame, 0, 0, kFwd, 3, {}, {{{-7, 5}, {}}, {}}, {0, 1}},
    {"frame_b_bidirectional", kB, kFrame, 0, 0, kFwd | kBwd, 2, {}, {{{5, -3}, {-4, 9}}, {}}, {}},
    {"frame_b_backward_field", kB, kFrame, 0, 0, kBwd, 1, {{0, 1}, {0, 0}}, {{{}, {1, 2}}, {{}, {-3, 7}}}, {}},
    {"frame_b_bidirectional_field", kB, kFrame, 0, 0, kFwd | kBwd, 1, {{0, 1}, {1, 0}},
     {{{2, 4}, {1, 2}}, {{-1, -1}, {-3, 7}}}, {}},
    {"top_field_p_field", kP, kTopField, 0, 0, kFwd, 1, {{1, 0}, {0, 0}}, {{{4, 3}, {}}, {}}, {}},
    {"second_bottom_field_p_field_from_first", kP, kBottomField, 1, 0, kFwd, 1, {{0, 0}, {0, 0}},
     {{{-3, 1}, {}}, {}}, {}},
    {"second_bottom_field_p_16x8", kP, kBottomField, 1, 0, kFwd, 2, {{0, 0}, {1, 0}},
     {{{-3, 1}, {}}, {{6, -2}, {}}}, {}},
    {"first_top_field_p_dual_prime", kP, kTopField, 0, 0, kFwd, 3, {}, {{{5, -3}, {}}, {}}, {-1, 1}},
    {"second_bottom_field_p_dual_prime", kP, kBottomField, 1, 0, kFwd, 3, {}, {{{5, -3}, {}}, {}}, {1, 0}},
    {"bottom_field_b_bidirectional_16x8", kB, kBottomField, 0, 0, kFwd | kBwd, 2, {{1, 0}, {0, 1}},
     {{{1, 1}, {2, -2}}, {{-5, 3}, {0, 4}}}, {}},
    {"top_field_b_backward", kB, kTopField, 0, 0, kBwd, 1, {{0, 1}, {0, 0}}, {{{}, {7, -7}}, {}}, {}},
};

void RunModesCase(const ModesCase& c, uint8_t chromaFormat, uint32_t address, int16_t scale) {
  PredictionRig rig(3, 4, chromaFormat, address + chromaFormat);
  rig.Picture(c.type, c.structure, c.second);
  rig.h.top_field_first = c.topFieldFirst;
  framelift_test::DecoderSeam& d = rig.d;
  MacroblockModes modes;
  modes.motionType = c.motionType;
  std::memcpy(modes.motionVerticalFieldSelect, c.select, sizeof c.select);
  modes.dmvector[0] = c.dmvector[0];
  modes.dmvector[1] = c.dmvector[1];
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s)
      for (int t = 0; t < 2; ++t) d.Pmv()[r][s][t] = static_cast<int16_t>(c.pmv[r][s][t] * scale);
  d.MacroblockType() = c.macroblockType;
  d.ClearBlocks();

  ModesCase scaled = c;
  std::memcpy(scaled.pmv, d.Pmv(), sizeof d.Pmv());
  const int x = static_cast<int>(16 * (address % d.Store().mbWidth));
  const int y = static_cast<int>(16 * (address / d.Store().mbWidth));
  const auto expected = Expect(rig, x, PassesFor(rig, scaled, y));

  // The prediction stage on its own, into copies of the written store.
  std::vector<uint8_t> copies[3];
  uint8_t* target[3];
  for (int p = 0; p < 3; ++p) {
    copies[p].assign(rig.Written(p), rig.Written(p) + rig.Size(p));
    target[p] = copies[p].data() + (c.structure == kBottomField ? rig.Width(p) : 0);
  }
  PredictionFrames frames = d.Decoder().Prediction();
  frames.curFrame = target;
  MacroblockPrediction macroblock;
  macroblock.x = x;
  macroblock.y = y;
  macroblock.macroblockType = c.macroblockType;
  macroblock.pictureCodingType = c.type;
  macroblock.pictureStructure = c.structure;
  macroblock.secondField = c.second != 0;
  macroblock.modes = &modes;
  macroblock.pmv = d.Pmv();
  if (c.motionType == 3) {
    d.Decoder().DualPrimeVectors(macroblock.derived, modes.dmvector, d.Pmv()[0][0][0],
                       c.structure == kFrame ? d.Pmv()[0][0][1] >> 1 : d.Pmv()[0][0][1]);
  }
  FormPredictions(frames, macroblock);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(expected[p], copies[p]);
  }

  // And reconstruction, which asks it.
  d.Decoder().ReconstructMacroblock(address, modes);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(std::memcmp(expected[p].data(), rig.Written(p), rig.Size(p)) == 0);
  }
}

TEST(FormPredictionsTest, EveryMotionTypeMatchesItsFieldAndFramePredictions) {
  for (const ModesCase& c : kModesCases) {
    for (uint8_t cf = 1; cf <= 3; ++cf) {
      SCOPED_TRACE(testing::Message() << c.name << " chroma_format " << int(cf));
      // An inner macroblock; the pictures hold 3 x 4 frame macroblocks, a field 3 x 2.
      RunModesCase(c, cf, c.structure == kFrame ? 4 : 3, 1);
    }
  }
}

TEST(FormPredictionsTest, VectorsFarOutsideThePlanesReadTheEdgeSamples) {
  // Corner macroblocks with vectors scaled up to the ends of the 16-bit range: every sample comes
  // from the edge of its view, and nothing outside the planes is read (run under ASan).
  for (const ModesCase& c : kModesCases) {
    for (uint8_t cf = 1; cf <= 3; ++cf) {
      const uint32_t last = c.structure == kFrame ? 11 : 5;
      for (uint32_t address : {0u, last}) {
        for (int16_t scale : {int16_t{4000}, int16_t{-4000}, int16_t{-32768 / 9}}) {
          SCOPED_TRACE(testing::Message() << c.name << " chroma_format " << int(cf) << " address " << address
                                          << " scale " << scale);
          RunModesCase(c, cf, address, scale);
        }
      }
    }
  }
}

TEST(FormPredictionsTest, FrameVectorsAcrossThePlaneEdgesMatchTheFormula) {
  // A 4:2:0 frame prediction wholly inside the planes takes a shorter way than one that crosses
  // an edge: every vector that moves a corner macroblock's luma or chroma source from inside to
  // across an edge, by a full or half sample, gives the formula's samples on both sides.
  for (uint32_t address : {0u, 11u}) {
    for (int16_t dx = -34; dx <= 34; ++dx) {
      for (int16_t dy = -34; dy <= 34; ++dy) {
        SCOPED_TRACE(testing::Message() << "address " << address << " vector " << dx << ", " << dy);
        const ModesCase c = {"frame_p_frame", kP, kFrame, 0, 0, kFwd, 2, {}, {{{dx, dy}, {}}, {}}, {}};
        RunModesCase(c, 1, address, 1);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(FormPredictionsTest, FieldVectorsAcrossThePlaneEdgesMatchTheFormula) {
  // 4:2:0 field-line predictions wholly inside their source field take the shorter way as well:
  // corner macroblocks of frame and field pictures, with vectors that move the luma or chroma
  // source of either field from inside to across an edge of the field.
  const char* const names[] = {"frame_p_field", "frame_p_dual_prime_tff", "frame_b_bidirectional_field",
                               "top_field_p_field", "second_bottom_field_p_16x8", "first_top_field_p_dual_prime"};
  for (const ModesCase& base : kModesCases) {
    if (std::find_if(std::begin(names), std::end(names),
                     [&](const char* n) { return std::strcmp(n, base.name) == 0; }) == std::end(names)) {
      continue;
    }
    const uint32_t last = base.structure == kFrame ? 11 : 5;
    for (uint32_t address : {0u, last}) {
      for (int16_t dx = -12; dx <= 12; ++dx) {
        for (int16_t dy = -12; dy <= 12; ++dy) {
          SCOPED_TRACE(testing::Message() << base.name << " address " << address << " vector " << dx << ", " << dy);
          ModesCase c = base;
          c.pmv[0][0][0] = dx;
          c.pmv[0][0][1] = dy;
          c.pmv[1][0][0] = static_cast<int16_t>(-dy);
          c.pmv[1][0][1] = static_cast<int16_t>(dx);
          c.pmv[0][1][0] = static_cast<int16_t>(dy);
          c.pmv[0][1][1] = static_cast<int16_t>(-dx);
          RunModesCase(c, 1, address, 1);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(FormPredictionsTest, FarVectorsKeepToTheSelectedField) {
  // A bottom-field reference addressed far above the picture gives its own first line, not the
  // frame's first line.
  PredictionRig rig(2, 2, 1);
  rig.Picture(kP, kFrame);
  MacroblockModes modes;
  modes.motionType = 1;
  modes.motionVerticalFieldSelect[0][0] = 1;
  modes.motionVerticalFieldSelect[1][0] = 1;
  rig.d.Pmv()[0][0][0] = rig.d.Pmv()[1][0][0] = -32768;
  rig.d.Pmv()[0][0][1] = rig.d.Pmv()[1][0][1] = -32768;
  rig.d.MacroblockType() = kFwd;
  rig.d.ClearBlocks();
  rig.d.Decoder().ReconstructMacroblock(0, modes);
  const uint8_t edge = rig.d.Store().oldRef[0][rig.d.Store().lumaWidth];  // line 1, column 0
  for (int line = 0; line < 16; ++line) {
    for (int column = 0; column < 16; ++column) {
      ASSERT_EQ(rig.d.Store().newRef[0][line * rig.d.Store().lumaWidth + column], edge) << line << ", " << column;
    }
  }
}

// ------------------------------------------------------------------------------------------------
// AddBlock

TEST(AddBlockTest, ClipsIntraAndNonIntraValues) {
  struct Case {
    int add, prediction, value, expected;
  };
  const Case kCases[] = {
      {0, 77, -200, 0}, {0, 77, 200, 255}, {0, 77, 0, 128}, {0, 77, -128, 0}, {0, 77, 127, 255},
      {1, 20, -300, 0}, {1, 100, 50, 150}, {1, 250, 100, 255}, {1, 0, 255, 255}, {1, 255, -256, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "add " << c.add << " value " << c.value);
    PredictionRig rig(1, 1, 1);
    rig.Picture(kP, kFrame);
    std::memset(rig.d.Store().newRef[0], c.prediction, rig.Size(0));
    for (int k = 0; k < 64; ++k) rig.d.Block(0)[k] = static_cast<int16_t>(c.value);
    rig.d.Decoder().AddBlock(0, 0, 0, 0, c.add);
    for (int line = 0; line < 16; ++line) {
      for (int column = 0; column < 16; ++column) {
        const bool inBlock = line < 8 && column < 8;
        ASSERT_EQ(rig.d.Store().newRef[0][line * 16 + column], inBlock ? c.expected : c.prediction);
      }
    }
  }
}

// Distinct intra values per block and position, all inside -128..127 so that none clips.
int16_t BlockValue(int block, int k) { return static_cast<int16_t>(block * 9 - 60 + (k & 7) + 2 * (k >> 3)); }

// Which block and which of its 64 values a sample of the macroblock comes from (ISO/IEC 13818-2
// 6.1.3, Figures 6-13 and 6-14): r, c are the macroblock-relative line and column of component p.
void SourceOf(int p, uint8_t cf, bool fieldDct, int r, int c, int* block, int* k) {
  if (p == 0 || cf != 1) {
    const int columnBlock = c / 8;
    const int rowBlock = fieldDct ? r % 2 : r / 8;
    const int rowInBlock = fieldDct ? r / 2 : r % 8;
    if (p == 0) {
      *block = 2 * rowBlock + columnBlock;
    } else {  // 4:2:2 (one column of blocks) or 4:4:4 (blocks 8-11 on the right)
      *block = 4 + (p - 1) + 2 * rowBlock + 4 * columnBlock;
    }
    *k = rowInBlock * 8 + c % 8;
  } else {
    *block = 4 + (p - 1);
    *k = r * 8 + c;
  }
}

TEST(AddBlockTest, PlacesBlocksByChromaFormatPictureStructureAndDctType) {
  struct Case {
    uint8_t cf, structure;
    int dctType;
  };
  const Case kCases[] = {
      {1, kFrame, 0}, {1, kFrame, 1}, {2, kFrame, 0}, {2, kFrame, 1}, {3, kFrame, 0}, {3, kFrame, 1},
      {1, kBottomField, 0}, {2, kTopField, 0}, {3, kBottomField, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "chroma_format " << int(c.cf) << " structure " << int(c.structure)
                                    << " dct_type " << c.dctType);
    PredictionRig rig(3, 4, c.cf);
    rig.Picture(1, c.structure);
    framelift_test::DecoderSeam& d = rig.d;
    std::vector<std::vector<uint8_t>> before(3);
    for (int p = 0; p < 3; ++p) before[p].assign(d.Store().newRef[p], d.Store().newRef[p] + rig.Size(p));
    for (int i = 0; i < d.BlocksPerMacroblock(); ++i)
      for (int k = 0; k < 64; ++k) d.Block(i)[k] = BlockValue(i, k);
    // Macroblock (1, 1): luma origin (16, 16), in field lines for a field picture.
    for (int i = 0; i < d.BlocksPerMacroblock(); ++i) d.Decoder().AddBlock(i, 16, 16, c.dctType, 0);

    const bool field = c.structure != kFrame;
    const int parity = c.structure == kBottomField ? 1 : (field ? 0 : -1);
    for (int p = 0; p < 3; ++p) {
      const int mbColumns = p == 0 || c.cf == 3 ? 16 : 8;
      const int mbLines = p == 0 || c.cf != 1 ? 16 : 8;
      const View v{d.Store().newRef[p], rig.Width(p), rig.Height(p), parity};
      for (int line = 0; line < v.Lines(); ++line) {
        for (int column = 0; column < v.width; ++column) {
          const int r = line - mbLines, col = column - mbColumns;
          const size_t at = static_cast<size_t>(v.FrameLine(line)) * v.width + column;
          int expected = before[p][at];
          if (r >= 0 && r < mbLines && col >= 0 && col < mbColumns) {
            int block, k;
            SourceOf(p, c.cf, !field && c.dctType != 0, r, col, &block, &k);
            expected = BlockValue(block, k) + 128;
          }
          ASSERT_EQ(d.Store().newRef[p][at], expected) << "plane " << p << " line " << line << " column " << column;
        }
      }
      // A field picture leaves the other field alone.
      if (field) {
        const View other{d.Store().newRef[p], rig.Width(p), rig.Height(p), 1 - parity};
        for (int line = 0; line < other.Lines(); ++line) {
          const size_t at = static_cast<size_t>(other.FrameLine(line)) * other.width;
          ASSERT_EQ(std::memcmp(d.Store().newRef[p] + at, before[p].data() + at, other.width), 0);
        }
      }
    }
  }
}

TEST(ReconstructMacroblockTest, IntraIgnoresThePredictionAndNonIntraAddsToIt) {
  for (const bool intra : {true, false}) {
    SCOPED_TRACE(intra);
    PredictionRig rig(2, 2, 1);
    rig.Picture(kP, kFrame);
    framelift_test::DecoderSeam& d = rig.d;
    d.ClearBlocks();
    d.Block(0)[0] = 80;  // a DC-only block: +10 after the inverse DCT
    d.MacroblockType() = intra ? uint8_t{kMbIntra} : kFwd;
    MacroblockModes modes;
    modes.motionType = 2;
    d.Pmv()[0][0][0] = d.Pmv()[0][0][1] = 0;
    const uint8_t reference = d.Store().oldRef[0][17 * d.Store().lumaWidth + 17];
    const uint8_t referenceLower = d.Store().oldRef[0][25 * d.Store().lumaWidth + 17];
    d.Decoder().ReconstructMacroblock(3, modes);
    const uint8_t* y = d.Store().newRef[0];
    if (intra) {
      EXPECT_EQ(y[17 * d.Store().lumaWidth + 17], 128 + 10);  // block 0
      EXPECT_EQ(y[25 * d.Store().lumaWidth + 17], 128);       // block 2 is all zero
    } else {
      EXPECT_EQ(y[17 * d.Store().lumaWidth + 17], reference + 10 > 255 ? 255 : reference + 10);
      EXPECT_EQ(y[25 * d.Store().lumaWidth + 17], referenceLower);
    }
  }
}

}  // namespace
}  // namespace framelift
