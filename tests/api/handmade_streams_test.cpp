// Whole streams of predicted pictures that public encoders do not make (field pictures with
// opposite-parity and same-frame references, 16x8 and dual-prime prediction, 4:4:4 pictures, D
// pictures, bidirectional averaging), decoded through DecodeLastPicture and compared sample by
// sample with pictures modelled here from ISO/IEC 13818-2 7.6 and ISO/IEC 11172-2.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/both_loops.h"
#include "decode/slice_bench.h"
#include "framelift_planes.h"
#include "support/bit_writer.h"
#include "support/header_writer.h"
#include "support/macroblock_writer.h"

namespace framelift_test {
namespace {

// --- Model pictures ------------------------------------------------------------------------------

struct Plane {
  Plane(int w, int h) : width(w), height(h), samples(static_cast<size_t>(w) * h, 0) {}
  int width, height;
  std::vector<int> samples;
};

// One frame of the model: three planes, rows top to bottom.
struct ModelFrame {
  ModelFrame(int w, int h, int chromaFormat)
      : chromaShiftX(chromaFormat == 3 ? 0 : 1),
        chromaShiftY(chromaFormat == 1 ? 1 : 0),
        planes{Plane(w, h), Plane(w >> chromaShiftX, h >> chromaShiftY),
               Plane(w >> chromaShiftX, h >> chromaShiftY)} {}
  int chromaShiftX, chromaShiftY;
  Plane planes[3];
};

constexpr int kFrame = -1;  // a view of the whole frame rather than of one field

// A frame, or one field of it (parity 0 top: lines 0, 2, ...; parity 1 bottom: lines 1, 3, ...).
// Reads outside the view fail the test: every stream here keeps its vectors inside the reference.
// A view of a const plane is only read (writes go through views of the frame being built).
class View {
 public:
  View(const Plane& plane, int parity) : plane_(const_cast<Plane*>(&plane)), parity_(parity) {}
  int Height() const { return parity_ == kFrame ? plane_->height : plane_->height / 2; }
  int& At(int x, int y) const {
    static int outside = 0;
    if (x < 0 || y < 0 || x >= plane_->width || y >= Height()) {
      ADD_FAILURE() << "model reads outside the reference at (" << x << ", " << y << ")";
      return outside;
    }
    const int line = parity_ == kFrame ? y : 2 * y + parity_;
    return plane_->samples[static_cast<size_t>(line) * plane_->width + x];
  }

 private:
  Plane* plane_;
  int parity_;
};

// Integer part of a half-sample vector: the largest integer not above vector / 2.
int WholeSamples(int vector) { return vector >= 0 ? vector / 2 : -((1 - vector) / 2); }

// 7.6.4 Forming predictions: one sample at (x, y) of `from` displaced by a half-sample vector.
int PredictSample(const View& from, int x, int y, int mvx, int mvy) {
  const int xi = x + WholeSamples(mvx), yi = y + WholeSamples(mvy);
  const bool halfX = mvx % 2 != 0, halfY = mvy % 2 != 0;
  const int a = from.At(xi, yi);
  if (halfX && halfY) {
    return (a + from.At(xi + 1, yi) + from.At(xi, yi + 1) + from.At(xi + 1, yi + 1) + 2) / 4;
  }
  if (halfX) return (a + from.At(xi + 1, yi) + 1) / 2;
  if (halfY) return (a + from.At(xi, yi + 1) + 1) / 2;
  return a;
}

struct Region {
  int x, y, width, height;  // luma samples, lines of the destination view
};

// Predicts `region` of `to` (field `toParity` or the frame) from `from` (field `fromParity` or the
// frame) with the luma vector (mvx, mvy), in all three components; 7.6.3.7 scales the vector for
// subsampled chroma with division truncated toward zero. `average` combines the result with what
// the destination holds as (old + new + 1) / 2 (7.6.7).
void Predict(ModelFrame& to, int toParity, const ModelFrame& from, int fromParity, Region region,
             int mvx, int mvy, bool average) {
  for (int c = 0; c < 3; ++c) {
    const int sx = c == 0 ? 0 : to.chromaShiftX, sy = c == 0 ? 0 : to.chromaShiftY;
    const int cmvx = sx != 0 ? mvx / 2 : mvx, cmvy = sy != 0 ? mvy / 2 : mvy;
    const View source(from.planes[c], fromParity), destination(to.planes[c], toParity);
    for (int y = region.y >> sy; y < (region.y + region.height) >> sy; ++y) {
      for (int x = region.x >> sx; x < (region.x + region.width) >> sx; ++x) {
        const int p = PredictSample(source, x, y, cmvx, cmvy);
        int& d = destination.At(x, y);
        d = average ? (d + p + 1) / 2 : p;
      }
    }
  }
}

// Figure 6-10 and 6-13: component and offset (in that component's samples) of each block.
struct BlockPlace {
  int component, dx, dy;
};
constexpr BlockPlace kBlocks420[6] = {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {0, 8, 8}, {1, 0, 0}, {2, 0, 0}};
constexpr BlockPlace kBlocks444[12] = {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {0, 8, 8},
                                       {1, 0, 0}, {2, 0, 0}, {1, 0, 8}, {2, 0, 8},
                                       {1, 8, 0}, {2, 8, 0}, {1, 8, 8}, {2, 8, 8}};

// Writes the flat blocks of an intra macroblock (column, row) of the field `parity` or the frame.
void FillIntraMacroblock(ModelFrame& f, int parity, int column, int row, const std::vector<int>& values) {
  const BlockPlace* places = values.size() == 12 ? kBlocks444 : kBlocks420;
  for (size_t i = 0; i < values.size(); ++i) {
    const BlockPlace& b = places[i];
    const int sx = b.component == 0 ? 0 : f.chromaShiftX, sy = b.component == 0 ? 0 : f.chromaShiftY;
    const View view(f.planes[b.component], parity);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) view.At((column * 16 >> sx) + b.dx + x, (row * 16 >> sy) + b.dy + y) = values[i];
    }
  }
}

// 7.6.3.6: the rounding division "//" by 2 (halves away from zero).
int RoundedHalf(int v) { return v >= 0 ? (v + 1) / 2 : -((1 - v) / 2); }

// 7.6.3.6 Dual prime additional arithmetic: the opposite-parity vector derived from the
// same-parity vector, with m and e of the predicted field (Tables 7-11 and 7-12).
struct Vector {
  int x, y;
};
Vector DerivedVector(const int mv[2], const int dmv[2], int m, int e) {
  return {RoundedHalf(mv[0] * m) + dmv[0], RoundedHalf(mv[1] * m) + e + dmv[1]};
}

// --- Comparison ----------------------------------------------------------------------------------

::testing::AssertionResult PlaneMatches(const char* name, const std::vector<uint8_t>& got, const Plane& want) {
  if (got.size() != want.samples.size()) {
    return ::testing::AssertionFailure() << name << ": " << got.size() << " samples, want " << want.samples.size();
  }
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want.samples[i]) {
      if (wrong++ == 0) first = i;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << ": " << wrong << " samples differ, first at (" << first % want.width << ", "
         << first / want.width << "): " << int{got[first]} << ", want " << want.samples[first];
}

void ExpectPicture(const framelift::DecodedPicture& got, const ModelFrame& want, const char* types) {
  ASSERT_TRUE(got.ok) << got.reason;
  EXPECT_EQ(got.pictureTypes, types);
  EXPECT_TRUE(PlaneMatches("Y", got.y, want.planes[0]));
  EXPECT_TRUE(PlaneMatches("Cb", got.cb, want.planes[1]));
  EXPECT_TRUE(PlaneMatches("Cr", got.cr, want.planes[2]));
}

// Decodes in the planned loop and checks that the full loop gives the same.
framelift::DecodedPicture Decode(BitWriter& w) {
  WriteSequenceEnd(w);
  EXPECT_TRUE(PlannedEqualsFull(w.bytes()));
  return CallPlanes(w.bytes(), framelift::GrabMode::kPlanned);
}

// --- Stream writers ------------------------------------------------------------------------------

// An MPEG-2 sequence header, sequence extension and closed group of pictures.
void WriteMpeg2Sequence(BitWriter& w, uint16_t width, uint16_t height, uint8_t chromaFormat, uint8_t progressive) {
  SequenceHeaderParams sequence;
  sequence.horizontal_size = width;
  sequence.vertical_size = height;
  WriteSequenceHeader(w, sequence);
  SequenceExtensionParams extension;
  extension.chroma_format = chromaFormat;
  extension.progressive_sequence = progressive;
  extension.profile_and_level_indication = chromaFormat == 1 ? 0x48 : 0x14;  // Main or High profile
  WriteSequenceExtension(w, extension);
  WriteGopHeader(w);
}

// Picture header and picture coding extension; P and B pictures get f_code 1 (r_size 0).
void WriteMpeg2Picture(BitWriter& w, uint8_t type, uint16_t temporalReference, uint8_t structure,
                       uint8_t framePredFrameDct = 1, uint8_t topFieldFirst = 0) {
  PictureHeaderParams header;
  header.picture_coding_type = type;
  header.temporal_reference = temporalReference;
  WritePictureHeader(w, header);
  PictureCodingExtensionParams coding;
  if (type == 2 || type == 3) coding.f_code[0][0] = coding.f_code[0][1] = 1;
  if (type == 3) coding.f_code[1][0] = coding.f_code[1][1] = 1;
  coding.picture_structure = structure;
  coding.top_field_first = topFieldFirst;
  coding.frame_pred_frame_dct = framePredFrameDct;
  coding.progressive_frame = coding.chroma_420_type = structure == 3 && framePredFrameDct == 1 ? 1 : 0;
  WritePictureCodingExtension(w, coding);
}

// The sample values of the flat blocks of one intra macroblock, in block order.
using BlockValues = std::vector<int>;

// The slices of an intra picture (one per macroblock row) whose macroblocks have the flat blocks of
// `values` (raster order); the same values go into field `parity` (or the frame) of `model`.
void WriteIntraSlices(BitWriter& w, ModelFrame& model, int parity, int columns, int rows,
                      const std::vector<BlockValues>& values) {
  for (int row = 0; row < rows; ++row) {
    w.StartCode(0x101 + row);
    WriteSliceHeader(w);
    DcPredictorState pred;
    for (int column = 0; column < columns; ++column) {
      const BlockValues& v = values[static_cast<size_t>(row * columns + column)];
      WriteIncrement(w, 1);
      w.Code("1");  // macroblock_type: intra
      WriteFlatIntraBlocks(w, v, pred);
      FillIntraMacroblock(model, parity, column, row, v);
    }
  }
}

// --- Field pictures ------------------------------------------------------------------------------

// 32 x 64 frames of 4:2:0: each field is 2 x 2 macroblocks of 16 x 16 field samples.
constexpr uint16_t kFieldWidth = 32, kFieldHeight = 64;
constexpr int kFieldColumns = 2, kFieldRows = 2;

// Distinct flat blocks in every macroblock of both intra fields: 32 luma and 8 + 8 chroma values.
std::vector<BlockValues> IntraFieldValues(int parity) {
  std::vector<BlockValues> values;
  for (int mb = 0; mb < kFieldColumns * kFieldRows; ++mb) {
    const int k = parity * 4 + mb;
    values.push_back({24 + 24 * k, 30 + 24 * k, 36 + 24 * k, 42 + 24 * k, 60 + 17 * k, 220 - 19 * k});
  }
  return values;
}

// The I frame made of an intra top field and an intra bottom field.
ModelFrame WriteIntraFieldPair(BitWriter& w) {
  ModelFrame model(kFieldWidth, kFieldHeight, 1);
  WriteMpeg2Sequence(w, kFieldWidth, kFieldHeight, 1, 0);
  for (int parity = 0; parity < 2; ++parity) {
    WriteMpeg2Picture(w, 1, 0, static_cast<uint8_t>(parity + 1), 0);
    WriteIntraSlices(w, model, parity, kFieldColumns, kFieldRows, IntraFieldValues(parity));
  }
  return model;
}

// One macroblock of a P field picture, coded as motion compensation without residual.
struct FieldMacroblock {
  int motionType;  // field_motion_type: 1 field, 2 16x8, 3 dual prime
  int select[2];   // motion_vertical_field_select of vector 0 (upper half) and vector 1 (lower half)
  int mv[2][2];    // the vectors, (horizontal, vertical) in half samples of the field
  int dmv[2];      // dmvector of a dual-prime macroblock
};

// The slices of a P field picture, one per macroblock row, with vectors coded against the
// predictors of 7.6.3.1 (reset at each slice; a single vector also becomes PMV[1][0]).
void WritePFieldSlices(BitWriter& w, const std::vector<FieldMacroblock>& mbs) {
  for (int row = 0; row < kFieldRows; ++row) {
    w.StartCode(0x101 + row);
    WriteSliceHeader(w);
    int pmv[2][2] = {};
    for (int column = 0; column < kFieldColumns; ++column) {
      const FieldMacroblock& mb = mbs[static_cast<size_t>(row * kFieldColumns + column)];
      WriteIncrement(w, 1);
      w.Code("001");  // macroblock_type: motion forward, not coded
      w.Bits(static_cast<uint32_t>(mb.motionType), 2);
      const int vectors = mb.motionType == 2 ? 2 : 1;
      for (int r = 0; r < vectors; ++r) {
        if (mb.motionType != 3) w.Bits(static_cast<uint32_t>(mb.select[r]), 1);
        WriteVectorComponent(w, pmv[r][0], mb.mv[r][0]);
        if (mb.motionType == 3) WriteDmvector(w, mb.dmv[0]);
        WriteVectorComponent(w, pmv[r][1], mb.mv[r][1]);
        if (mb.motionType == 3) WriteDmvector(w, mb.dmv[1]);
      }
      if (vectors == 1) {
        pmv[1][0] = pmv[0][0];
        pmv[1][1] = pmv[0][1];
      }
    }
  }
}

// The prediction of a P field `parity` of `cur` (7.6.3.2, 7.6.3.5, 7.6.3.6). In the second field of
// a frame the field of opposite parity is the first field of the same frame; every other field
// comes from the previous reference frame.
void PredictPField(ModelFrame& cur, int parity, bool secondField, const ModelFrame& prev,
                   const std::vector<FieldMacroblock>& mbs) {
  auto reference = [&](int select) -> const ModelFrame& { return secondField && select != parity ? cur : prev; };
  for (size_t i = 0; i < mbs.size(); ++i) {
    const FieldMacroblock& mb = mbs[i];
    const int x = 16 * static_cast<int>(i % kFieldColumns), y = 16 * static_cast<int>(i / kFieldColumns);
    switch (mb.motionType) {
      case 1:
        Predict(cur, parity, reference(mb.select[0]), mb.select[0], {x, y, 16, 16}, mb.mv[0][0], mb.mv[0][1], false);
        break;
      case 2:
        for (int r = 0; r < 2; ++r) {
          Predict(cur, parity, reference(mb.select[r]), mb.select[r], {x, y + 8 * r, 16, 8}, mb.mv[r][0],
                  mb.mv[r][1], false);
        }
        break;
      case 3: {
        // m is 1 between the fields of a field picture pair; e is -1 for a top field predicted from
        // a bottom one, +1 the other way round.
        const Vector derived = DerivedVector(mb.mv[0], mb.dmv, 1, parity == 0 ? -1 : 1);
        Predict(cur, parity, prev, parity, {x, y, 16, 16}, mb.mv[0][0], mb.mv[0][1], false);
        Predict(cur, parity, reference(1 - parity), 1 - parity, {x, y, 16, 16}, derived.x, derived.y, true);
        break;
      }
    }
  }
}

// I frame of two intra fields, then a P frame of a P top field and a P bottom field (the top one
// first unless `bottomFirst`); returns the decoded P frame and builds the expected one.
framelift::DecodedPicture DecodePFieldPair(const std::vector<FieldMacroblock>& top,
                                           const std::vector<FieldMacroblock>& bottom, ModelFrame& expected,
                                           bool bottomFirst = false) {
  BitWriter w;
  const ModelFrame intra = WriteIntraFieldPair(w);
  const int first = bottomFirst ? 1 : 0;
  for (int parity : {first, 1 - first}) {
    const std::vector<FieldMacroblock>& mbs = parity == 0 ? top : bottom;
    WriteMpeg2Picture(w, 2, 1, static_cast<uint8_t>(parity + 1), 0);
    WritePFieldSlices(w, mbs);
    PredictPField(expected, parity, parity != first, intra, mbs);
  }
  return Decode(w);
}

TEST(HandmadeFieldStreamTest, IntraFieldPairPlacesEachBlockOnTheLinesOfItsField) {
  BitWriter w;
  const ModelFrame expected = WriteIntraFieldPair(w);
  ExpectPicture(Decode(w), expected, "II");
}

TEST(HandmadeFieldStreamTest, FieldVectorsShiftTheSelectedReferenceField) {
  // The first field of the P frame reads both fields of the I frame; the second reads the first
  // field of its own frame where it selects the other parity. Comments are for the top field first.
  const std::vector<FieldMacroblock> top = {
      {1, {0, 0}, {{4, 6}, {0, 0}}, {0, 0}},    // same parity, whole samples
      {1, {1, 1}, {{-5, 3}, {0, 0}}, {0, 0}},   // opposite parity, half samples both ways
      {1, {1, 1}, {{1, -4}, {0, 0}}, {0, 0}},   // opposite parity, half sample across
      {1, {0, 0}, {{-2, -3}, {0, 0}}, {0, 0}},  // same parity, half sample down
  };
  const std::vector<FieldMacroblock> bottom = {
      {1, {0, 0}, {{3, 2}, {0, 0}}, {0, 0}},    // the first field of this frame
      {1, {1, 1}, {{-4, 5}, {0, 0}}, {0, 0}},   // the I frame's bottom field
      {1, {0, 0}, {{0, -7}, {0, 0}}, {0, 0}},   // the first field of this frame, half sample up
      {1, {1, 1}, {{-3, -1}, {0, 0}}, {0, 0}},  // the I frame's bottom field
  };
  for (bool bottomFirst : {false, true}) {
    SCOPED_TRACE(bottomFirst ? "bottom field first" : "top field first");
    ModelFrame expected(kFieldWidth, kFieldHeight, 1);
    ExpectPicture(DecodePFieldPair(top, bottom, expected, bottomFirst), expected, "IIPP");
  }
}

TEST(HandmadeFieldStreamTest, SixteenByEightHalvesTakeTheirOwnVectorsAndFields) {
  const std::vector<FieldMacroblock> top = {
      {2, {0, 1}, {{2, 3}, {1, 4}}, {0, 0}},
      {2, {1, 0}, {{-6, 1}, {-1, -5}}, {0, 0}},
      {2, {0, 1}, {{3, -2}, {0, -1}}, {0, 0}},
      {2, {1, 0}, {{-2, 5}, {-1, -6}}, {0, 0}},
  };
  // In the second field a half that selects the top field reads the first field of the same frame,
  // whichever the other half reads.
  const std::vector<FieldMacroblock> bottom = {
      {2, {0, 1}, {{1, 1}, {2, -2}}, {0, 0}},
      {2, {1, 0}, {{-3, 0}, {-4, 3}}, {0, 0}},
      {2, {0, 0}, {{5, 2}, {0, -3}}, {0, 0}},
      {2, {1, 1}, {{-1, -2}, {-2, -5}}, {0, 0}},
  };
  ModelFrame expected(kFieldWidth, kFieldHeight, 1);
  ExpectPicture(DecodePFieldPair(top, bottom, expected), expected, "IIPP");
}

TEST(HandmadeFieldStreamTest, DualPrimeFieldsAverageSameAndOppositeParity) {
  struct Case {
    const char* name;
    std::vector<FieldMacroblock> top, bottom;
  };
  const Case cases[] = {
      {"zero_dmvector",
       {{3, {0, 0}, {{2, 2}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{-3, 3}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{1, -2}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{0, 0}, {0, 0}}, {0, 0}}},
       {{3, {0, 0}, {{0, 0}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{-3, 1}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{2, -3}, {0, 0}}, {0, 0}},
        {3, {0, 0}, {{-1, -2}, {0, 0}}, {0, 0}}}},
      {"non_zero_dmvector",
       {{3, {0, 0}, {{2, 2}, {0, 0}}, {1, 1}},
        {3, {0, 0}, {{-3, 3}, {0, 0}}, {1, -1}},
        {3, {0, 0}, {{1, -2}, {0, 0}}, {-1, 1}},
        {3, {0, 0}, {{0, 0}, {0, 0}}, {-1, 0}}},
       {{3, {0, 0}, {{0, 0}, {0, 0}}, {1, -1}},
        {3, {0, 0}, {{-3, 1}, {0, 0}}, {1, 0}},
        {3, {0, 0}, {{2, -3}, {0, 0}}, {0, -1}},
        {3, {0, 0}, {{-1, -2}, {0, 0}}, {-1, -1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFrame expected(kFieldWidth, kFieldHeight, 1);
    ExpectPicture(DecodePFieldPair(c.top, c.bottom, expected), expected, "IIPP");
  }
}

TEST(HandmadeFieldStreamTest, DualPrimeFramePictureAfterAFieldPair) {
  // A P frame picture (frame_motion_type 3) over the I frame of two fields: each field of every
  // macroblock averages its same-parity field with the other field through the derived vector.
  struct DualPrime {
    int mv[2], dmv[2];  // mv vertical in field lines
  };
  const DualPrime mbs[8] = {{{2, 2}, {0, 0}},   {{-2, 1}, {1, 0}}, {{3, -1}, {0, 1}},  {{-1, 3}, {-1, -1}},
                            {{0, 0}, {0, 0}},   {{-4, -3}, {1, 1}}, {{1, -2}, {0, -1}}, {{-3, -1}, {-1, 0}}};
  for (uint8_t topFieldFirst : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(topFieldFirst));
    BitWriter w;
    const ModelFrame intra = WriteIntraFieldPair(w);
    WriteMpeg2Picture(w, 2, 1, 3, 0, topFieldFirst);
    ModelFrame expected(kFieldWidth, kFieldHeight, 1);
    for (int row = 0; row < 4; ++row) {
      w.StartCode(0x101 + row);
      WriteSliceHeader(w);
      int pmv[2] = {};  // the vertical predictor in field lines (PMV / 2 of 7.6.3.1)
      for (int column = 0; column < 2; ++column) {
        const DualPrime& mb = mbs[row * 2 + column];
        WriteIncrement(w, 1);
        w.Code("001").Bits(3, 2);  // motion forward, not coded; frame_motion_type dual prime
        WriteVectorComponent(w, pmv[0], mb.mv[0]);
        WriteDmvector(w, mb.dmv[0]);
        WriteVectorComponent(w, pmv[1], mb.mv[1]);
        WriteDmvector(w, mb.dmv[1]);
        for (int parity = 0; parity < 2; ++parity) {
          // Table 7-11: m is 1 between fields one field period apart, 3 between fields three apart.
          const int m = (parity == 0) == (topFieldFirst == 1) ? 1 : 3;
          const Vector derived = DerivedVector(mb.mv, mb.dmv, m, parity == 0 ? -1 : 1);
          const Region region{16 * column, 8 * row, 16, 8};
          Predict(expected, parity, intra, parity, region, mb.mv[0], mb.mv[1], false);
          Predict(expected, parity, intra, 1 - parity, region, derived.x, derived.y, true);
        }
      }
    }
    ExpectPicture(Decode(w), expected, "IIP");
  }
}

// --- 4:4:4 frame pictures ------------------------------------------------------------------------

// 32 x 32 of 4:4:4: 2 x 2 macroblocks of 12 blocks, every block flat with its own value.
std::vector<BlockValues> Intra444Values() {
  std::vector<BlockValues> values;
  for (int mb = 0; mb < 4; ++mb) {
    BlockValues v;
    for (int b = 0; b < 4; ++b) v.push_back(20 + 10 * (4 * mb + b));
    for (int b = 0; b < 4; ++b) {
      v.push_back(40 + 7 * (4 * mb + b));    // Cb blocks 4, 6, 8, 10
      v.push_back(235 - 9 * (4 * mb + b));   // Cr blocks 5, 7, 9, 11
    }
    values.push_back(v);
  }
  return values;
}

ModelFrame WriteIntra444(BitWriter& w) {
  ModelFrame model(32, 32, 3);
  WriteMpeg2Sequence(w, 32, 32, 3, 1);
  WriteMpeg2Picture(w, 1, 0, 3);
  WriteIntraSlices(w, model, kFrame, 2, 2, Intra444Values());
  return model;
}

TEST(Handmade444StreamTest, IntraPicturePlacesAllTwelveBlocks) {
  BitWriter w;
  const ModelFrame expected = WriteIntra444(w);
  ExpectPicture(Decode(w), expected, "I");
}

TEST(Handmade444StreamTest, ChromaIsPredictedWithTheLumaVector) {
  BitWriter w;
  const ModelFrame intra = WriteIntra444(w);
  WriteMpeg2Picture(w, 2, 1, 3);
  const int vectors[4][2] = {{3, 5}, {-7, 2}, {4, -9}, {-1, -1}};
  ModelFrame expected(32, 32, 3);
  for (int row = 0; row < 2; ++row) {
    w.StartCode(0x101 + row);
    WriteSliceHeader(w);
    int pmv[2] = {};
    for (int column = 0; column < 2; ++column) {
      const int* mv = vectors[row * 2 + column];
      WriteIncrement(w, 1);
      w.Code("001");  // motion forward, not coded; frame_pred_frame_dct 1: frame motion
      WriteVectorComponent(w, pmv[0], mv[0]);
      WriteVectorComponent(w, pmv[1], mv[1]);
      Predict(expected, kFrame, intra, kFrame, {16 * column, 16 * row, 16, 16}, mv[0], mv[1], false);
    }
  }
  ExpectPicture(Decode(w), expected, "IP");
}

// --- D pictures ----------------------------------------------------------------------------------

TEST(HandmadeDPictureStreamTest, DcOnlyMacroblocksAreTheLastPicture) {
  // ISO/IEC 11172-2 2.4.2.7, 2.4.3.7: a D picture's macroblocks are intra, each block its DC alone,
  // then end_of_macroblock. One slice runs over both rows, so the DC predictors carry across them.
  BitWriter w;
  SequenceHeaderParams sequence;
  sequence.horizontal_size = 32;
  sequence.vertical_size = 32;
  WriteSequenceHeader(w, sequence);
  WriteGopHeader(w);
  PictureHeaderParams picture;
  WritePictureHeader(w, picture);
  for (int row = 0; row < 2; ++row) WriteIntraSlice(w, row, 0, 2);  // a grey I picture first
  picture.picture_coding_type = 4;
  picture.temporal_reference = 1;
  WritePictureHeader(w, picture);
  w.StartCode(0x101);
  WriteSliceHeader(w);
  ModelFrame expected(32, 32, 1);
  DcPredictorState pred;
  for (int mb = 0; mb < 4; ++mb) {
    const BlockValues values = {10 + 60 * mb, 250 - 50 * mb, 128, 3 + 4 * mb, 240 - 70 * mb, 17 + 77 * mb};
    WriteIncrement(w, 1);
    w.Code("1");  // macroblock_type: intra
    WriteFlatIntraBlocks(w, values, pred, true);
    w.Code("1");  // end_of_macroblock
    FillIntraMacroblock(expected, kFrame, mb % 2, mb / 2, values);
  }
  ExpectPicture(Decode(w), expected, "ID");
}

// --- B pictures ----------------------------------------------------------------------------------

TEST(HandmadeBPictureStreamTest, BidirectionalMacroblocksAverageWithRoundingUp) {
  // Two flat intra references; in display order the B picture lies between them. Every component
  // pair has an odd sum, so averaging without the +1 would be one lower.
  const int forward[3] = {100, 90, 200}, backward[3] = {51, 171, 33};
  BitWriter w;
  WriteMpeg2Sequence(w, 32, 32, 1, 1);
  ModelFrame references(32, 32, 1);  // not compared: the B picture is checked by value
  for (int reference = 0; reference < 2; ++reference) {
    const int* v = reference == 0 ? forward : backward;
    WriteMpeg2Picture(w, 1, static_cast<uint16_t>(2 * reference), 3);
    WriteIntraSlices(w, references, kFrame, 2, 2, std::vector<BlockValues>(4, {v[0], v[0], v[0], v[0], v[1], v[2]}));
  }
  WriteMpeg2Picture(w, 3, 1, 3);
  struct Macroblock {
    const char* type;  // Table B-4 code, not coded
    int forward[2], backward[2];
    int expectedFrom;  // 0 forward, 1 backward, 2 both
  };
  const Macroblock mbs[4] = {
      {"10", {0, 0}, {0, 0}, 2},     // interpolated, zero vectors
      {"0010", {-3, 1}, {0, 0}, 0},  // forward only
      {"010", {0, 0}, {1, -3}, 1},   // backward only
      {"10", {-1, -2}, {-4, -1}, 2}, // interpolated, half-sample vectors
  };
  for (int row = 0; row < 2; ++row) {
    w.StartCode(0x101 + row);
    WriteSliceHeader(w);
    int pmv[2][2] = {};  // forward, backward
    for (int column = 0; column < 2; ++column) {
      const Macroblock& mb = mbs[row * 2 + column];
      WriteIncrement(w, 1);
      w.Code(mb.type);
      if (mb.expectedFrom != 1) {
        WriteVectorComponent(w, pmv[0][0], mb.forward[0]);
        WriteVectorComponent(w, pmv[0][1], mb.forward[1]);
      }
      if (mb.expectedFrom != 0) {
        WriteVectorComponent(w, pmv[1][0], mb.backward[0]);
        WriteVectorComponent(w, pmv[1][1], mb.backward[1]);
      }
    }
  }
  const framelift::DecodedPicture got = Decode(w);
  ASSERT_TRUE(got.ok) << got.reason;
  EXPECT_EQ(got.pictureTypes, "IIB");
  const std::vector<uint8_t>* planes[3] = {&got.y, &got.cb, &got.cr};
  for (int c = 0; c < 3; ++c) {
    const int size = c == 0 ? 16 : 8;  // macroblock size in this component
    const int width = 2 * size;
    ASSERT_EQ(planes[c]->size(), static_cast<size_t>(width * width));
    for (int mb = 0; mb < 4; ++mb) {
      const int want = mbs[mb].expectedFrom == 0   ? forward[c]
                       : mbs[mb].expectedFrom == 1 ? backward[c]
                                                   : (forward[c] + backward[c] + 1) / 2;
      int wrong = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          wrong += (*planes[c])[static_cast<size_t>((mb / 2 * size + y) * width + mb % 2 * size + x)] != want;
        }
      }
      EXPECT_EQ(wrong, 0) << "component " << c << ", macroblock " << mb << ", want " << want;
    }
  }
}

}  // namespace
}  // namespace framelift_test
