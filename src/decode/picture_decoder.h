// CPictureDecoder: slice and macroblock decoding, motion compensation, coefficient decoding, inverse
// DCT and bitmap output of one layer (ISO/IEC 13818-2 clauses 6.2.4-7.6, ISO/IEC 11172-2 2.4.2.7
// onwards). Its state is split by owner: the picture store (picture_store.h), the slice and
// macroblock layer's records (macroblock_state.h), and the bindings, geometry and clip tables
// here. Prediction (prediction.h) and the output stage (src/output, through a read-only view) are
// handed what they need; the pixel kernels and their dispatch are in src/dsp.
#pragma once
#include <cstdint>
#include <memory>

#include "decode/macroblock_state.h"
#include "decode/picture_store.h"
#include "decode/prediction.h"
#include "dsp/prediction_dsp.h"
#include "output/dib_writer.h"
#include "platform/allocation.h"
#include "status.h"

namespace framelift_test {
class DecoderSeam;
}  // namespace framelift_test

namespace framelift {

// The largest luma plane accepted, in samples; a larger picture is refused with -10 (kTooLarge).
// 4096 x 4096 lies far beyond every MPEG-2 level (High level is 1920 x 1152). Without a bound, a
// 43-byte stream declaring 16383 x 16383 would make a call take gigabytes and seconds; with it, a
// call never needs more than about 300 MB (4:4:4 stores, bitmap and scratch planes), whatever the
// input, and plane offsets stay far below 2^31 (they are 32-bit signed).
// Fuzzing builds lower it (FRAMELIFT_MAX_LUMA_SAMPLES) so that each run stays fast.
#if defined(FRAMELIFT_MAX_LUMA_SAMPLES)
constexpr uint64_t kMaxLumaSamples = FRAMELIFT_MAX_LUMA_SAMPLES;
#else
constexpr uint64_t kMaxLumaSamples = 4096u * 4096u;
#endif

class CStreamBuf;
class CVideoParser;
struct VideoHeaders;

// Flags of macroblock_type (Tables B-2 to B-4).
enum : uint8_t {
  kMbIntra = 1,
  kMbPattern = 2,
  kMbMotionBackward = 4,
  kMbMotionForward = 8,
  kMbQuant = 16,
};

// What StartSlice found at the next start code.
enum SliceStart : int32_t {
  kSliceStarted = 1,     // a slice header was read; its macroblocks follow
  kSliceAbandoned = 0,   // a damaged slice: try the next start code
  kNoFurtherSlice = -2,  // not a slice start code (normally the next picture's), or no data
};

// How one run of DecodeMacroblocks ended.
enum MacroblockRunEnd : int32_t {
  kPictureComplete = -1,  // the address reached the picture's last macroblock
  kSliceEnded = 0,        // a start code, the end of the data or damage: the next slice follows
};

class CPictureDecoder;

// `rows` lines of `width` samples at d, each the rounded mean of a 2 x 2 box of the source: a
// field pair reconstructed at half the factor brought to the factor (reduced_reconstruction.cpp).
void MeanOfBoxes2x2(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* d, ptrdiff_t pitch, int width, int rows);

// Attaches the decoder's slice reader for the lifetime of the scope.
class SliceReaderScope {
 public:
  explicit SliceReaderScope(CPictureDecoder& decoder);
  ~SliceReaderScope();
  SliceReaderScope(const SliceReaderScope&) = delete;
  SliceReaderScope& operator=(const SliceReaderScope&) = delete;

 private:
  CPictureDecoder& decoder_;
};

// Where an intra picture is reconstructed at 1/2^shift of its size (shift 1..3; 0: full size): its
// planes (Y, Cb, Cr) at the line where the picture's first line goes (one line down for a bottom
// field), and the line pitch of a frame, luma and chroma. The planes belong to whoever sets them.
struct ReducedTarget {
  uint8_t shift = 0;
  uint8_t* frame[3] = {};
  uint16_t pitch[2] = {};
};

class CPictureDecoder : protected MacroblockState, protected SliceReaderState {
 public:
  CPictureDecoder();
  ~CPictureDecoder();
  CPictureDecoder(const CPictureDecoder&) = delete;
  CPictureDecoder& operator=(const CPictureDecoder&) = delete;

  // --- Construction and the picture store's binding (picture_decoder.cpp)
  void Reset();
  void BuildIdctClip();
  StatusCode AllocateFrames(CVideoParser* layer0, CVideoParser* layer1);
  void RotateFrames(uint8_t swap);
  void FreeFrames();

  // --- Slice layer (slice.cpp)
  StatusCode DecodePicture();
  void DecodeSlices();
  SliceStart StartSlice(uint32_t& address, int32_t& increment, DcPredictors& dcPred);
  StatusCode ReadSliceHeader();
  MacroblockRunEnd DecodeMacroblocks(uint32_t limit, uint32_t address, int32_t increment,
                                     DcPredictors& dcPred);

  // --- Slice bit reader (slice_bits.cpp). From a slice start code to the end of the slice the slice
  // layer reads layer 0 through sliceReader; Attach takes over reader[0]'s position and status,
  // Release hands them back, so that the ring reader continues exactly where the slice ended. A
  // slice ends at the latest at the next start code prefix (see sliceEnd): what it read into that
  // start code is dropped, and the ring reader goes on at that start code or before it.
  void AttachSliceReader();
  void ReleaseSliceReader();

  // --- Macroblock layer (macroblock.cpp)
  int32_t DecodeMacroblock(MacroblockModes& modes, DcPredictors& dcPred);
  void DecodeMacroblockModes(MacroblockModes& modes);
  uint8_t DecodeMacroblockType();
  void SkipMacroblock(DcPredictors& dcPred, MacroblockModes& modes);
  void ClearBlock(int i);
  int32_t GetMacroblockAddressIncrement();
  int32_t GetCodedBlockPattern();

  // --- Motion vectors (motion_vectors.cpp)
  int32_t GetMotionCode();
  int32_t GetDmvector();
  void MotionVectors(int8_t dmvector[2], uint8_t motionVerticalFieldSelect[2][2], int s,
                     int motionVectorCount, int mvFormat, int hRSize, int vRSize, int dualPrime,
                     int mvScale);
  void MotionVector(int16_t predictor[2], int8_t dmvector[2], int hRSize, int vRSize, int dualPrime,
                    int mvScale, int fullSample);
  void DecodeMotionComponent(int16_t& predictor, int rSize, int motionCode, int residual,
                             int fullSample);
  void DualPrimeVectors(int16_t out[4], const int8_t dmvector[2], int mx, int my);

  // --- Prediction and reconstruction (prediction.cpp)
  void ReconstructMacroblock(uint32_t address, MacroblockModes& modes);
  // The prediction stage's request for the macroblock at luma position (x, y) (prediction.h).
  void FormPredictions(int x, int y, MacroblockModes& modes);
  // The frames the current picture's predictions read and write.
  PredictionFrames Prediction() const;
  void AddBlock(int i, int x, int y, int dctType, int add);
  // The first sample of each plane's blocks of one macroblock, the pitch of their rows and the
  // offset of the lower blocks (2, 3; 6, 7; 10, 11): index 0 luma, 1 chroma.
  struct MacroblockPlacement {
    uint8_t* origin[3];
    ptrdiff_t step[2];
    ptrdiff_t lower[2];
    // Block i's first sample; its row pitch in `pitch`.
    uint8_t* Block(int i, ptrdiff_t& pitch) const {
      const int c = i < 4 ? 0 : 1;
      pitch = step[c];
      const ptrdiff_t down = (i & 2) != 0 ? lower[c] : 0;
      return c == 0 ? origin[0] + 8 * (i & 1) + down : origin[(i & 1) != 0 ? 2 : 1] + (i & 8) + down;
    }
  };
  MacroblockPlacement PlaceMacroblock(int x, int y, int dctType) const;
  // Where the blocks of the intra macroblock DecodeMacroblock is reading may go as they are read
  // (see blocksPlaced), with its dct_type; false when they must wait for ReconstructMacroblock.
  bool PlaceIntraWhileReading(int dctType, MacroblockPlacement& placement) const;

  // --- Modes a caller sets between pictures. With a reduced target (shift 1..3) the intra picture
  // is reconstructed into it and the stores are not written; ReducedTarget{} is the full size.
  void SetReducedTarget(const ReducedTarget& target) { reduced = target; }
  const ReducedTarget& Reduced() const { return reduced; }
  // Entry `address` of `written` (mbCount entries, or null for none) is set to 1 for every
  // macroblock whose samples ReconstructMacroblock replaces entirely.
  void RecordWrittenMacroblocks(uint8_t* written) { writtenMacroblocks = written; }

  // --- Reduced reconstruction (reduced_reconstruction.cpp): with a reduced target set, the intra
  // macroblock's blocks go through the reduced inverse DCT into its planes; nothing else is
  // written. A non-intra macroblock (only damaged intra pictures have one: a skipped macroblock)
  // leaves the reduced planes as they are.
  void ReconstructReducedMacroblock(uint32_t address, const MacroblockModes& modes);

  // --- Coefficients (coefficients.cpp)
  void DecodeMpeg1IntraBlock(uint8_t blockIndex, DcPredictors& dcPred);
  void DecodeMpeg1NonIntraBlock(uint8_t blockIndex);
  void DecodeMpeg2IntraBlock(uint8_t blockIndex, DcPredictors& dcPred);
  // Blocks 0 .. blocksPerMacroblock - 1 of an intra macroblock, as DecodeMpeg2IntraBlock would read
  // them one by one; stops at a fault (faultFlag set). Returns the index of the last block read.
  // With a placement, the blocks may also be reconstructed there as they are read (blocksPlaced).
  int DecodeMpeg2IntraBlocks(DcPredictors& dcPred, const MacroblockPlacement* placement = nullptr);
  // The coded blocks of a non-intra macroblock (`pattern` as codedBlocks), as
  // DecodeMpeg2NonIntraBlock would read them one by one; stops at a fault. Returns the index of
  // the last block read (-1 for none).
  int DecodeMpeg2NonIntraBlocks(uint32_t pattern);
  void DecodeMpeg2NonIntraBlock(uint8_t blockIndex);
  int16_t DecodeLumaDcDiff();
  int16_t DecodeChromaDcDiff();

  // --- Inverse DCT (idct.cpp)
  void InverseDct(int16_t* block);
  void IdctRow(int16_t* row);
  void IdctColumn(int16_t* column);

  // --- Bitmap output (picture_output.cpp): the finished picture seen through the output stage's
  // view (../output/dib_writer.h); the scratch planes are the writer's, kept here between calls.
  // The view of the finished picture: the store that holds it (auxFrame for a B picture, else
  // newRef), completed with black where no picture wrote it. Null planes before AllocateFrames.
  DecodedPictureView OutputView();
  // The view's values without its planes; nothing is filled.
  DecodedPictureView PictureGeometry() const;
  uint8_t* OutputPlane(int index);
  int32_t WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height, uint8_t formatCode);
  // The packed DIB the host receives (BITMAPINFOHEADER and rows, no BITMAPFILEHEADER) written
  // straight into `block`; returns its size, or 0 as WriteDib does. `matrixWhenUnsignalled` as for
  // ConvertPicture (../output/dib_writer.h).
  int32_t WritePackedDib(uint8_t* block, uint16_t* width, uint16_t* height, uint8_t matrixWhenUnsignalled);
  // The size the bitmap of the current picture has (BitmapSize of ../output/dib_writer.h).
  void BitmapSize(uint16_t* width, uint16_t* height) const;
  // The packed DIB of the reduced planes (the reduced target's, at frame position with its
  // full-frame pitch), converted as a full picture is, at 1/2^shift of the size. Returns the bytes
  // written at dib, or 0.
  int32_t ConvertReducedPicture(uint8_t* dib, uint16_t* width, uint16_t* height, uint8_t* const planes[3],
                                uint8_t matrixWhenUnsignalled);

  // --- What the other stages read of the decoder: its status, the picture store (a stage of its
  // own, picture_store.h), layer 0's headers and what AllocateFrames fixed from the first
  // sequence header, and the clip tables.
  StatusCode Status() const { return status; }
  PictureStore& Store() { return store; }
  const PictureStore& Store() const { return store; }
  int32_t LayerIndex() const { return layerIndex; }
  const VideoHeaders& Headers() const { return *headers[0]; }
  uint8_t IsMpeg2() const { return isMpeg2[0]; }
  uint8_t BlocksPerMacroblock() const { return blocksPerMacroblock; }
  uint16_t CodedHorizontalSize() const { return codedHorizontalSize; }
  uint16_t CodedVerticalSize() const { return codedVerticalSize; }
  uint8_t CodedChromaFormat() const { return codedChromaFormat; }
  const int16_t* IdctClip() const { return idctClip; }  // entry 0 of indices -512..511
  const uint8_t* PixelClip() const { return pixelClip; }  // entry 0 of indices -384..639
  // Macroblocks DecodePicture reconstructed in the picture it decoded last, and those it holds.
  uint32_t MacroblocksDecoded() const { return macroblocksDecoded; }
  uint32_t MacroblocksInPicture() const { return macroblocksInPicture; }

  // --- The decoder's own fields; the slice and macroblock layer's are in its protected bases
  // (macroblock_state.h), the picture store's in `store`. Tests and benchmarks reach them only
  // through their one seam (tests/decode/decoder_seam.h); the macroblock layer's inline readers
  // (macroblock.cpp) reach the bases through MacroblockLayerAccess.
 private:
  friend class framelift_test::DecoderSeam;
  friend struct MacroblockLayerAccess;
  int32_t layerIndex = 0;
  StatusCode status = kClosed;
  CStreamBuf* reader[2] = {};
  VideoHeaders* headers[2] = {};
  uint8_t* secondField[2] = {};
  // The frame stores, their roles and geometry (picture_store.h).
  PictureStore store;
  OutputScratch scratch;  // the bitmap writer's; released by Reset
  uint8_t isMpeg2[2] = {};
  uint8_t blocksPerMacroblock = 0;
  // Geometry of the first sequence header, fixed by AllocateFrames. Decoding and output use these,
  // never the values of a later sequence header, so nothing can address beyond the stores or the
  // caller's bitmap buffer sized from the first header.
  uint16_t codedHorizontalSize = 0, codedVerticalSize = 0;
  uint8_t codedChromaFormat = 0;
  const int16_t* idctClip = nullptr;   // entry 0 of idctClipTable, indices -512..511
  const uint8_t* pixelClip = nullptr;  // entry 0 of pixelClipTable, indices -384..639
  ReducedTarget reduced;  // shift 0: full size
  int16_t idctClipTable[1024] = {};
  uint8_t pixelClipTable[1024] = {};
};

}  // namespace framelift
