// The picture store: allocation of the three frame stores, their rotation between pictures, and
// the black of stores and macroblocks that no picture has written.
#include "decode/picture_store.h"

#include <cstring>

#include "decode/store_rotation.h"
#include "syntax/picture_coding.h"

namespace framelift {

StatusCode PictureStore::Allocate(const StoreGeometry& geometry, bool exactPlanes) {
  Release();
  mbWidth = geometry.mbWidth;
  mbHeight = geometry.mbHeight;
  mbCount = int32_t{mbWidth} * mbHeight;
  lumaWidth = static_cast<uint16_t>(16 * mbWidth);
  lumaHeight = static_cast<uint16_t>(16 * mbHeight);
  chromaWidth = static_cast<uint16_t>(geometry.chromaFormat == kChroma444 ? lumaWidth : lumaWidth / 2);
  chromaHeight = static_cast<uint16_t>(geometry.chromaFormat == kChroma420 ? lumaHeight / 2 : lumaHeight);

  intraWritten = NewArray<uint8_t>(static_cast<size_t>(mbCount));
  if (intraWritten == nullptr) {
    Release();
    return kNoMemory;
  }
  const size_t lumaBytes = static_cast<size_t>(lumaWidth) * lumaHeight;
  const size_t chromaBytes = static_cast<size_t>(chromaWidth) * chromaHeight;
  uint8_t* (*const views[3])[3] = {&newRef, &oldRef, &auxFrame};
  for (int s = 0; s < 3; ++s) {
    uint8_t* (&view)[3] = *views[s];
    if (exactPlanes) {
      for (int p = 0; p < 3; ++p) {
        planeBlocks[3 * s + p] = NewArray<uint8_t>(p == 0 ? lumaBytes : chromaBytes);
        view[p] = planeBlocks[3 * s + p].get();
        if (view[p] == nullptr) {
          Release();
          return kNoMemory;
        }
      }
      continue;
    }
    // One block per store, its planes in a row: a store is then a few whole pages (see page_blocks.cpp).
    storePages[s] = NewPageBlock(lumaBytes + 2 * chromaBytes);
    if (storePages[s] == nullptr) {
      Release();
      return kNoMemory;
    }
    uint8_t* const base = storePages[s].get();
    view[0] = base;
    view[1] = base + lumaBytes;
    view[2] = base + lumaBytes + chromaBytes;
  }
  // Every store reads as black until a picture writes it (a P or B picture without its references,
  // an open GOP at the start, predicts from black), but a store is filled only when a picture first
  // writes or reads it (Rotate) or the output reads it: an intra-only clip never touches two of the
  // three.
  unfilledStores[0] = newRef[0];
  unfilledStores[1] = oldRef[0];
  unfilledStores[2] = auxFrame[0];
  return kOk;
}

void PictureStore::Release() {
  for (int p = 0; p < 3; ++p) {
    newRef[p] = oldRef[p] = auxFrame[p] = curFrame[p] = nullptr;
    unfilledStores[p] = nullptr;
    deferredFill[p] = nullptr;
  }
  for (std::unique_ptr<uint8_t[]>& block : planeBlocks) block.reset();
  for (PageBlock& block : storePages) block.reset();
  intraWritten.reset();
  lumaWidth = lumaHeight = 0;
  chromaWidth = chromaHeight = 0;
  mbWidth = mbHeight = 0;
  mbCount = 0;
}

void PictureStore::Rotate(bool swap, uint8_t pictureCodingType, uint8_t pictureStructure) {
  FinishDeferredFill();
  if (swap) {
    for (int p = 0; p < 3; ++p) {
      uint8_t* const held = newRef[p];
      newRef[p] = oldRef[p];
      oldRef[p] = held;
    }
  }
  // The stores this picture can touch: its own, and for anything but an I or D picture both
  // references (a skipped or predicted macroblock reads them, whatever the stream's damage).
  const bool intra = pictureCodingType == kIntraCoded || pictureCodingType == kDcIntraCoded;
  const bool auxiliary = DecodesIntoAuxiliary(pictureCodingType);
  if (intra && pictureStructure == kFramePicture && TakeUnfilled(newRef[0])) {
    // Every macroblock it reconstructs is intra (Tables B-2, B-4) and replaces all its samples; a
    // skipped one forms no prediction. The black goes only where none was reconstructed.
    for (int p = 0; p < 3; ++p) deferredFill[p] = newRef[p];
    std::memset(intraWritten.get(), 0, static_cast<size_t>(mbCount));
  } else {
    FillIfUnfilled(auxiliary ? auxFrame : newRef);
  }
  if (!intra) {
    FillIfUnfilled(newRef);
    FillIfUnfilled(oldRef);
  }
  for (int p = 0; p < 3; ++p) curFrame[p] = auxiliary ? auxFrame[p] : newRef[p];
  // A bottom field is written on the odd lines of the store (6.1.1.5): start one line down.
  if (pictureStructure == kBottomField) {
    curFrame[0] += lumaWidth;
    curFrame[1] += chromaWidth;
    curFrame[2] += chromaWidth;
  }
}

void PictureStore::FillIfUnfilled(uint8_t* const store[3]) {
  if (!TakeUnfilled(store[0])) return;
  std::memset(store[0], kBlackLuma, size_t{lumaWidth} * lumaHeight);
  std::memset(store[1], kBlackChroma, size_t{chromaWidth} * chromaHeight);
  std::memset(store[2], kBlackChroma, size_t{chromaWidth} * chromaHeight);
}

bool PictureStore::TakeUnfilled(const uint8_t* luma) {
  for (uint8_t*& pending : unfilledStores) {
    if (pending == nullptr || pending != luma) continue;
    pending = nullptr;
    return true;
  }
  return false;
}

void PictureStore::FinishDeferredFill() {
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

uint8_t* const* PictureStore::Finished(uint8_t pictureCodingType) {
  uint8_t* const* store = DecodesIntoAuxiliary(pictureCodingType) ? auxFrame : newRef;
  FinishDeferredFill();
  if (store[0] != nullptr) FillIfUnfilled(store);  // a store no picture has touched reads as black
  return store;
}

PredictionFrames PictureStore::Prediction(uint8_t chromaFormat) const {
  PredictionFrames frames;
  frames.oldRef = oldRef;
  frames.newRef = newRef;
  frames.curFrame = curFrame;
  frames.lumaWidth = lumaWidth;
  frames.lumaHeight = lumaHeight;
  frames.chromaWidth = chromaWidth;
  frames.chromaHeight = chromaHeight;
  frames.chromaFormat = chromaFormat;
  return frames;
}

}  // namespace framelift
