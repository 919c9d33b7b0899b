// Slice layer of CPictureDecoder: the picture entry, the slice loop, the slice header (6.2.4) and the
// macroblock loop with skipped macroblocks (7.6.6).
#include "bitstream/start_code_search.h"
#include "bitstream/stream_buf.h"
#include "decode/macroblock_codes.h"
#include "decode/picture_decoder.h"
#include "decode/tables/macroblock_tables.h"
#include "syntax/video_headers.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {


// Macroblocks one picture holds. A field holds the whole macroblock rows of half the frame: with an
// odd row count (a field picture in a stream whose frame height does not allow one) mbCount / 2 would
// reach into a row whose field lines lie below the store.
uint32_t PictureMacroblockLimit(const CPictureDecoder& d) {
  if (d.Headers().picture_structure == kFramePicture) return static_cast<uint32_t>(d.Store().mbCount);
  return static_cast<uint32_t>(d.Store().mbWidth) * static_cast<uint32_t>(d.Store().mbHeight / 2);
}

}  // namespace

StatusCode CPictureDecoder::DecodePicture() {
  layerIndex = 0;
  // Only a bound decoder with selected stores can decode.
  if (reader[0] == nullptr || headers[0] == nullptr || store.curFrame[0] == nullptr) {
    status = kInvalid;
    return kEnd;
  }
  reader[0]->ResetStatus();
  macroblocksDecoded = 0;
  macroblocksInPicture = PictureMacroblockLimit(*this);
  // Spatially scalable enhancement pictures (Tables B-5 to B-8) are not decoded.
  if (headers[0]->hasPictureSpatialScalableExtension != 0 && *secondField[0] == 0) {
    status = kInvalid;
    return kEnd;
  }
  DecodeSlices();
  if (reader[0]->Status() < 0) {
    status = kReadFailure;
    return kReadFailure;
  }
  return kOk;
}

void CPictureDecoder::DecodeSlices() {
  const uint32_t limit = PictureMacroblockLimit(*this);
  DcPredictors dcPred;
  for (;;) {
    uint32_t address = 0;
    int32_t increment = 0;
    const SliceStart started = StartSlice(address, increment, dcPred);
    if (started == kSliceStarted) {
      if (DecodeMacroblocks(limit, address, increment, dcPred) == kPictureComplete) return;
    } else if (started != kSliceAbandoned) {
      return;
    }
  }
}

SliceStart CPictureDecoder::StartSlice(uint32_t& address, int32_t& increment, DcPredictors& dcPred) {
  layerIndex = 0;
  faultFlag = 0;
  CStreamBuf& in = *reader[0];
  NextStartCode(in);
  const uint32_t code = in.PeekDword();
  if (code < StartCodeWord(kFirstSliceStartCode) || code > StartCodeWord(kLastSliceStartCode)) {
    status = kBadData;
    return kNoFurtherSlice;
  }
  in.GetDword();
  sliceData = nullptr;  // the slice's end is searched for from here
  const SliceReaderScope sliceBits(*this);  // the slice's bits are read from here on
  const StatusCode header = ReadSliceHeader();
  if (header == kBadData) return kSliceAbandoned;
  if (header != kOk) return kNoFurtherSlice;

  increment = GetMacroblockAddressIncrement();
  if (faultFlag != 0 || PastSliceEnd()) {
    layerIndex = 0;
    status = kBadData;
    return kSliceAbandoned;
  }
  // 6.3.16: the macroblock row is slice_vertical_position (with its extension) minus one. Both
  // factors are small (row < 1071, mbWidth < 4096) and the increment is bounded, so no overflow.
  const uint32_t row = sliceVerticalPositionExtension * 128u + (code & 0xFF) - 1;
  address = row * store.mbWidth + static_cast<uint32_t>(increment) - 1;
  increment = 1;  // the first macroblock of a slice is always coded

  dcPred = DcPredictors();
  for (auto& r : pmv)
    for (auto& s : r) s[0] = s[1] = 0;
  layerIndex = 0;
  return kSliceStarted;
}

StatusCode CPictureDecoder::ReadSliceHeader() {
  CSliceReader& in = sliceReader;
  const VideoHeaders& h = *headers[0];
  // 6.2.4 Slice: the extension is present only in pictures taller than 2800 lines (the first
  // sequence header's height, which fixed the stores).
  sliceVerticalPositionExtension =
      isMpeg2[0] != 0 && codedVerticalSize > 2800 ? in.GetFewBits(3) : 0;
  quantiserScale[layerIndex] = QuantiserScale(in.GetFewBits(5), isMpeg2[0], h.q_scale_type);
  // intra_slice_flag; in MPEG-1 the same bit is extra_bit_slice and the loop below reads its
  // extra_information_slice bytes.
  if (in.GetFewBits(1) != 0) {
    intraSlice[layerIndex] = in.GetFewBits(1);
    in.GetFewBits(7);  // reserved_bits
    while (in.GetFewBits(1) != 0) in.GetFewBits(8);  // extra_bit_slice, extra_information_slice
  } else {
    intraSlice[layerIndex] = 0;
  }
  const StatusCode result = in.Status();
  if (PastSliceEnd()) {
    // The header runs into the next start code: this slice is damaged, the next one may be sound.
    status = kBadData;
    return kBadData;
  }
  if (result != kOk) {
    status = kReadFailure;
    return result;
  }
  return kOk;
}

MacroblockRunEnd CPictureDecoder::DecodeMacroblocks(uint32_t limit, uint32_t address,
                                                    int32_t increment, DcPredictors& dcPred) {
  faultFlag = 0;
  MacroblockModes modes;
  const SliceReaderScope sliceBits(*this);
  CSliceReader& in = sliceReader;
  // A slice that starts below the picture (a damaged slice_vertical_position) is abandoned; later
  // slices may still be sound.
  if (address >= limit) {
    status = kBadData;
    return kSliceEnded;
  }
  // The slice ends here: -2 at a start code or the end of the data, -6 on damage.
  const auto endSlice = [this](StatusCode reason) {
    faultFlag = 0;
    blocksPlaced = 0;
    status = reason;
    layerIndex = 0;
    return kSliceEnded;
  };
  for (;;) {
    layerIndex = 0;
    if (address >= limit) return kPictureComplete;
    if (increment == 0) {
      if (in.ShowBits(23) == 0) return endSlice(kNotFound);  // next_start_code, or the data ended
      bool fault = false;
      increment = ReadAddressIncrement(in, fault);
      // An increment that carries the coded macroblock past the picture, or reads into the next
      // start code, is damage as well.
      if (fault || static_cast<uint32_t>(increment) - 1 >= limit - address || PastSliceEnd()) {
        return endSlice(kBadData);
      }
    }
    if (increment == 1) {
      macroblockAddress = address;
      const int32_t decoded = DecodeMacroblock(modes, dcPred);
      macroblockAddress = kNoAddress;
      if (decoded != 1) return endSlice(kBadData);
      if (PastSliceEnd()) {
        // A macroblock that reads into the next start code is damaged: the slice ends before it.
        for (int k = 0; k < blocksPerMacroblock; ++k) ClearBlock(k);
        return endSlice(kBadData);
      }
    } else {
      SkipMacroblock(dcPred, modes);
    }
    ReconstructMacroblock(address, modes);
    ++macroblocksDecoded;
    ++address;
    --increment;
  }
}

}  // namespace framelift
