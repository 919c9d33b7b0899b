// CVideoDecoder: ties the layer parser to the picture decoder and rotates the frame stores between
// pictures. Only layer 0 is ever created; the slot of layer 1 stays empty.
#pragma once
#include <cstdint>
#include <memory>

#include "decode/picture_decoder.h"
#include "status.h"
#include "syntax/video_parser.h"

namespace framelift {


class CVideoDecoder {
 public:
  CVideoDecoder();
  ~CVideoDecoder();
  CVideoDecoder(const CVideoDecoder&) = delete;
  CVideoDecoder& operator=(const CVideoDecoder&) = delete;

  // `length` bytes of stream from `stream`; the readers take it as the size of their memory file.
  StatusCode Open(const uint8_t* stream, int32_t length, uint32_t ringSize);
  void Close();
  VideoHeaders* Headers(int layer) const;
  StatusCode FrameNumber(int32_t* frameNumber, int layer);
  StatusCode DecodePicture();
  StatusCode NextPicture();
  int32_t WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height, uint8_t formatCode);
  int32_t WritePackedDib(uint8_t* block, uint16_t* width, uint16_t* height, uint8_t matrixWhenUnsignalled);

  std::unique_ptr<CVideoParser> parsers[2];
  CPictureDecoder pictureDecoder;
  int32_t state = kClosed;
  VideoHeaders* layerHeaders[2] = {};
  uint8_t* secondFieldFlags[2] = {};
};

}  // namespace framelift
