// Picture store of CPictureDecoder: construction, reset, clip tables, frame-store allocation and rotation.
#include <cstring>

#include "decode/picture_decoder.h"
#include "decode/store_rotation.h"
#include "platform/allocation.h"
#include "syntax/video_headers.h"
#include "syntax/video_parser.h"

namespace framelift {

namespace {

// Offsets of entry 0 inside the embedded clip tables.
constexpr int kPixelClipBias = 384;  // pixelClip indices -384..639
constexpr int kIdctClipBias = 512;   // idctClip indices -512..511

// Samples of a store that no picture has written: black (Y 16, Cb and Cr 128, Rec. ITU-R BT.601).
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

}  // namespace

CPictureDecoder::CPictureDecoder() {
  Reset();
  BuildIdctClip();
}

CPictureDecoder::~CPictureDecoder() = default;

void CPictureDecoder::Reset() {
  for (int layer = 0; layer < 2; ++layer) {
    reader[layer] = nullptr;
    headers[layer] = nullptr;
    secondField[layer] = nullptr;
    isMpeg2[layer] = 0;
  }
  layerIndex = 0;
  status = kClosed;
  for (int p = 0; p < 3; ++p) {
    newRef[p] = oldRef[p] = auxFrame[p] = curFrame[p] = nullptr;
    unfilledStores[p] = nullptr;
    deferredFill[p] = nullptr;
  }
  for (std::unique_ptr<uint8_t[]>& block : storeBlocks) block.reset();
  for (PageBlock& block : storePages) block.reset();
  intraWritten.reset();
  scratch = OutputScratch{};
  lumaWidth = lumaHeight = 0;
  chromaWidth = chromaHeight = 0;
  blocksPerMacroblock = 0;
  mbWidth = mbHeight = 0;
  mbCount = 0;
  codedHorizontalSize = codedVerticalSize = 0;
  codedChromaFormat = 0;
  writtenMacroblocks = nullptr;
  macroblockAddress = kNoAddress;
  blocksPlaced = 0;
  sliceData = nullptr;
  sliceBounded = 0;
  reducedShift = 0;
  for (uint8_t*& plane : reducedFrame) plane = nullptr;
  reducedPitch[0] = reducedPitch[1] = 0;

  for (int i = -kPixelClipBias; i < 1024 - kPixelClipBias; ++i) {
    pixelClipTable[i + kPixelClipBias] = static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
  }
  pixelClip = pixelClipTable + kPixelClipBias;

  faultFlag = 0;
  sliceVerticalPositionExtension = 0;
  for (int layer = 0; layer < 2; ++layer) {
    priorityBreakpoint[layer] = 0;
    quantiserScale[layer] = 0;
    intraSlice[layer] = 0;
  }
}

void CPictureDecoder::BuildIdctClip() {
  for (int i = -kIdctClipBias; i < 1024 - kIdctClipBias; ++i) {
    idctClipTable[i + kIdctClipBias] = static_cast<int16_t>(i < -256 ? -256 : (i > 255 ? 255 : i));
  }
  idctClip = idctClipTable + kIdctClipBias;
}

StatusCode CPictureDecoder::AllocateFrames(CVideoParser* layer0, CVideoParser* /*layer1*/) {
  if (status != kClosed || layer0 == nullptr) return kInvalid;
  reader[0] = layer0->BitReader();
  headers[0] = layer0->Headers();
  secondField[0] = layer0->SecondFieldFlag();
  isMpeg2[0] = layer0->IsMpeg2();
  const VideoHeaders& h = *headers[0];

  // Streams this decoder cannot honour: a reserved chroma_format (no block count), data
  // partitioning (its second partition would need layer 1, which is never bound), no picture at all.
  StatusCode refusal = kOk;
  if (h.chroma_format < 1 || h.chroma_format > 3) {
    refusal = kUnsupported;
  } else if (h.hasSequenceScalableExtension != 0 && h.scalable_mode == 1) {
    refusal = kUnsupported;
  } else if (h.horizontal_size == 0 || h.vertical_size == 0) {
    refusal = kBadData;
  }
  const uint32_t mbW = (h.horizontal_size + 15u) / 16u;
  // An interlaced MPEG-2 frame has an even number of macroblock rows (6.3.3).
  const uint32_t mbH = isMpeg2[0] != 0 && h.progressive_sequence == 0 ? 2u * ((h.vertical_size + 31u) / 32u)
                                                                       : (h.vertical_size + 15u) / 16u;
  const uint32_t width = 16u * mbW;
  const uint32_t height = 16u * mbH;
  if (refusal == kOk && (width > 0xFFFF || height > 0xFFFF ||
                         static_cast<uint64_t>(width) * height > kMaxLumaSamples)) {
    refusal = kTooLarge;
  }
  if (refusal != kOk) {
    FreeFrames();
    return refusal;
  }

  codedHorizontalSize = h.horizontal_size;
  codedVerticalSize = h.vertical_size;
  codedChromaFormat = h.chroma_format;
  mbWidth = static_cast<uint16_t>(mbW);
  mbHeight = static_cast<uint16_t>(mbH);
  mbCount = static_cast<int32_t>(mbW * mbH);
  lumaWidth = static_cast<uint16_t>(width);
  lumaHeight = static_cast<uint16_t>(height);
  chromaWidth = static_cast<uint16_t>(h.chroma_format == 3 ? width : width / 2);
  chromaHeight = static_cast<uint16_t>(h.chroma_format == 1 ? height / 2 : height);
  blocksPerMacroblock = static_cast<uint8_t>(h.chroma_format == 1 ? 6 : (h.chroma_format == 2 ? 8 : 12));

  intraWritten = NewArray<uint8_t>(static_cast<size_t>(mbCount));
  if (intraWritten == nullptr) {
    FreeFrames();
    return kNoMemory;
  }
  // One block per store, its planes in a row: a store is then a few whole pages (see page_blocks.cpp).
  const size_t lumaBytes = static_cast<size_t>(lumaWidth) * lumaHeight;
  const size_t chromaBytes = static_cast<size_t>(chromaWidth) * chromaHeight;
  uint8_t* (*const views[3])[3] = {&newRef, &oldRef, &auxFrame};
  for (int s = 0; s < 3; ++s) {
    storePages[s] = NewPageBlock(lumaBytes + 2 * chromaBytes);
    if (storePages[s] == nullptr) {
      FreeFrames();
      return kNoMemory;
    }
    uint8_t* const base = storePages[s].get();
    (*views[s])[0] = base;
    (*views[s])[1] = base + lumaBytes;
    (*views[s])[2] = base + lumaBytes + chromaBytes;
  }
  // Every store reads as black until a picture writes it (a P or B picture without its references,
  // an open GOP at the start, predicts from black), but a store is filled only when a picture first
  // writes or reads it (RotateFrames) or the output reads it: an intra-only clip never touches two
  // of the three.
  unfilledStores[0] = newRef[0];
  unfilledStores[1] = oldRef[0];
  unfilledStores[2] = auxFrame[0];
  faultFlag = 0;
  layerIndex = 0;
  status = kOk;
  return kOk;
}

void CPictureDecoder::RotateFrames(uint8_t swap) {
  // Nothing to rotate before AllocateFrames bound the headers and created the stores.
  if (headers[0] == nullptr || newRef[0] == nullptr) return;
  FinishDeferredFill();
  if (swap != 0) {
    for (int p = 0; p < 3; ++p) {
      uint8_t* const held = newRef[p];
      newRef[p] = oldRef[p];
      oldRef[p] = held;
    }
  }
  const VideoHeaders& h = *headers[0];
  // The stores this picture can touch: its own, and for anything but an I or D picture both
  // references (a skipped or predicted macroblock reads them, whatever the stream's damage).
  const bool intra = h.picture_coding_type == kIntraCoded || h.picture_coding_type == kDcIntraCoded;
  if (intra && h.picture_structure == kFramePicture && TakeUnfilled(newRef[0])) {
    // Every macroblock it reconstructs is intra (Tables B-2, B-4) and replaces all its samples; a
    // skipped one forms no prediction. The black goes only where none was reconstructed.
    for (int p = 0; p < 3; ++p) deferredFill[p] = newRef[p];
    std::memset(intraWritten.get(), 0, static_cast<size_t>(mbCount));
  } else {
    FillIfUnfilled(DecodesIntoAuxiliary(h.picture_coding_type) ? auxFrame : newRef);
  }
  if (!intra) {
    FillIfUnfilled(newRef);
    FillIfUnfilled(oldRef);
  }
  for (int p = 0; p < 3; ++p) curFrame[p] = DecodesIntoAuxiliary(h.picture_coding_type) ? auxFrame[p] : newRef[p];
  // A bottom field is written on the odd lines of the store (6.1.1.5): start one line down.
  if (h.picture_structure == kBottomField) {
    curFrame[0] += lumaWidth;
    curFrame[1] += chromaWidth;
    curFrame[2] += chromaWidth;
  }
}

void CPictureDecoder::FillIfUnfilled(uint8_t* const store[3]) {
  if (!TakeUnfilled(store[0])) return;
  std::memset(store[0], kBlackLuma, size_t{lumaWidth} * lumaHeight);
  std::memset(store[1], kBlackChroma, size_t{chromaWidth} * chromaHeight);
  std::memset(store[2], kBlackChroma, size_t{chromaWidth} * chromaHeight);
}

bool CPictureDecoder::TakeUnfilled(const uint8_t* luma) {
  for (uint8_t*& pending : unfilledStores) {
    if (pending == nullptr || pending != luma) continue;
    pending = nullptr;
    return true;
  }
  return false;
}

void CPictureDecoder::FinishDeferredFill() {
  if (deferredFill[0] == nullptr) return;
  const int chromaMbWidth = chromaWidth / mbWidth;
  const int chromaMbHeight = chromaHeight / mbHeight;
  const uint8_t* const written = intraWritten.get();
  for (int row = 0; row < mbHeight; ++row) {
    for (int column = 0; column < mbWidth;) {
      if (written[row * mbWidth + column] != 0) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < mbWidth && written[row * mbWidth + end] == 0) ++end;
      // Macroblocks column..end - 1 of this row.
      const size_t lumaRun = static_cast<size_t>(16 * (end - column));
      for (int y = 16 * row; y < 16 * row + 16; ++y) {
        std::memset(deferredFill[0] + static_cast<size_t>(y) * lumaWidth + 16 * column, kBlackLuma, lumaRun);
      }
      const size_t chromaRun = static_cast<size_t>(chromaMbWidth * (end - column));
      for (int y = chromaMbHeight * row; y < chromaMbHeight * (row + 1); ++y) {
        const size_t at = static_cast<size_t>(y) * chromaWidth + static_cast<size_t>(chromaMbWidth * column);
        std::memset(deferredFill[1] + at, kBlackChroma, chromaRun);
        std::memset(deferredFill[2] + at, kBlackChroma, chromaRun);
      }
      column = end;
    }
  }
  for (uint8_t*& plane : deferredFill) plane = nullptr;
}

void CPictureDecoder::FreeFrames() {
  Reset();
  BuildIdctClip();
}

}  // namespace framelift
