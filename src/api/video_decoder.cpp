// CVideoDecoder: opens layer 0, binds the picture decoder to it and rotates the frame stores.
#include "api/video_decoder.h"

#include "decode/store_rotation.h"
#include "platform/allocation.h"
#include "syntax/video_headers.h"

namespace framelift {

CVideoDecoder::CVideoDecoder() = default;

CVideoDecoder::~CVideoDecoder() = default;

StatusCode CVideoDecoder::Open(const uint8_t* stream, int32_t length, uint32_t ringSize) {
  if (state != kClosed) return kInvalid;
  parsers[0] = NewObject<CVideoParser>();
  if (parsers[0] == nullptr) {
    Close();
    return kNoMemory;
  }
  StatusCode result = parsers[0]->Open(stream, length, ringSize);
  if (result != kOk) {
    Close();
    return result;
  }
  layerHeaders[0] = parsers[0]->Headers();
  secondFieldFlags[0] = parsers[0]->SecondFieldFlag();
  result = pictureDecoder.AllocateFrames(parsers[0].get(), parsers[1].get());
  if (result != kOk) {
    Close();
    return result;
  }
  pictureDecoder.RotateFrames(0);
  state = kOk;
  return kOk;
}

void CVideoDecoder::Close() {
  pictureDecoder.FreeFrames();
  parsers[0].reset();
  parsers[1].reset();
  layerHeaders[0] = layerHeaders[1] = nullptr;
  secondFieldFlags[0] = secondFieldFlags[1] = nullptr;
  state = kClosed;
}

VideoHeaders* CVideoDecoder::Headers(int layer) const {
  return layer == 0 || layer == 1 ? layerHeaders[layer] : nullptr;
}

StatusCode CVideoDecoder::FrameNumber(int32_t* frameNumber, int layer) {
  if ((layer != 0 && layer != 1) || parsers[layer] == nullptr) return kInvalid;
  return parsers[layer]->FrameNumber(frameNumber);
}

StatusCode CVideoDecoder::DecodePicture() { return pictureDecoder.DecodePicture(); }

StatusCode CVideoDecoder::NextPicture() {
  if (parsers[0] == nullptr) return kInvalid;
  PictureMark mark;
  parsers[0]->Mark(&mark);
  const StatusCode result = parsers[0]->NextPicture();
  if (result < 0) {
    // The failed header is left partly parsed, with the picture_coding_type and progressive_frame
    // of a picture that is never decoded; WriteDib picks its store and chroma filter from them.
    // Going back to the picture just decoded (as the parser does itself at the end of the data)
    // makes the bitmap show that picture. The failure is still reported.
    parsers[0]->Restore(mark);
    return result;
  }
  if (result != kOk) return result;
  pictureDecoder.RotateFrames(MovesReferences(layerHeaders[0]->picture_coding_type, *secondFieldFlags[0]) ? 1 : 0);
  return kOk;
}

int32_t CVideoDecoder::WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height, uint8_t formatCode) {
  return pictureDecoder.WriteDib(buffer, width, height, formatCode);
}

int32_t CVideoDecoder::WritePackedDib(uint8_t* block, uint16_t* width, uint16_t* height,
                                      uint8_t matrixWhenUnsignalled) {
  return pictureDecoder.WritePackedDib(block, width, height, matrixWhenUnsignalled);
}

}  // namespace framelift
