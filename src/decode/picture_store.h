// The picture store (ISO/IEC 13818-2 7.6, ISO/IEC 11172-2 2.4.4): three frame stores of three
// planes each, their roles (newRef, oldRef, auxFrame) and rotation, the plane currently written,
// and the black fill of stores no picture has written. Each plane is one run of rows top to
// bottom with a row pitch equal to its width; plane 0 is Y, 1 Cb, 2 Cr.
#pragma once
#include <cstdint>
#include <memory>

#include "decode/prediction.h"
#include "platform/allocation.h"
#include "status.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

// Samples of a store that no picture has written: black (Y 16, Cb and Cr 128, Rec. ITU-R BT.601).
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

// The luma and chroma plane sizes of a picture of `mbWidth` x `mbHeight` macroblocks.
struct StoreGeometry {
  uint16_t mbWidth = 0, mbHeight = 0;
  uint8_t chromaFormat = kChroma420;
};

struct PictureStore {
  // Makes the three stores for `geometry`, reading as black until a picture writes them: one block
  // of whole pages per store, or with `exactPlanes` one heap block per plane (so that a bounds
  // checker sees any access beyond a plane). kNoMemory (and an empty store) when one cannot be had.
  StatusCode Allocate(const StoreGeometry& geometry, bool exactPlanes = false);
  // Back to the empty store; every plane is released.
  void Release();
  // Before a picture of `pictureCodingType` and `pictureStructure` is decoded: newRef and oldRef
  // exchanged when `swap` is set, then curFrame on the store the picture is written to.
  void Rotate(bool swap, uint8_t pictureCodingType, uint8_t pictureStructure);
  // Fills the store (its three planes) with black if no picture has touched it yet.
  void FillIfUnfilled(uint8_t* const store[3]);
  // Fills with black the macroblocks that the intra frame picture decoded into an unfilled store
  // left unwritten (see Rotate), once something may read that store.
  void FinishDeferredFill();
  // Forgets the deferred fill of a store the picture will not write after all (a reduced decode).
  void DropDeferredFill() {
    for (uint8_t*& plane : deferredFill) plane = nullptr;
  }
  // Takes the store with luma plane `luma` off unfilledStores; false if it was not on it.
  bool TakeUnfilled(const uint8_t* luma);
  // The store that holds the picture just decoded (auxFrame for a B picture, else newRef), complete.
  uint8_t* const* Finished(uint8_t pictureCodingType);
  // The frames the current picture's predictions read and write.
  PredictionFrames Prediction(uint8_t chromaFormat) const;

  uint8_t* newRef[3] = {};
  uint8_t* oldRef[3] = {};
  uint8_t* auxFrame[3] = {};
  uint8_t* curFrame[3] = {};
  uint16_t lumaWidth = 0, lumaHeight = 0;
  uint16_t chromaWidth = 0, chromaHeight = 0;
  uint16_t mbWidth = 0, mbHeight = 0;
  int32_t mbCount = 0;
  // Luma planes of the stores still waiting for their black fill (null entries: filled).
  uint8_t* unfilledStores[3] = {};
  // An intra frame picture replaces every macroblock it reconstructs and reads no store, so its own
  // store, when no picture has touched it, is not filled before it: deferredFill holds that store's
  // planes (null: none) and intraWritten (mbCount entries) the macroblocks written since, and
  // FinishDeferredFill fills the rest.
  uint8_t* deferredFill[3] = {};
  std::unique_ptr<uint8_t[]> intraWritten;

 private:
  // The owners of the planes; newRef, oldRef and auxFrame are views of these blocks: Rotate
  // exchanges views, never owners.
  std::unique_ptr<uint8_t[]> planeBlocks[9];
  PageBlock storePages[3];
};

}  // namespace framelift
