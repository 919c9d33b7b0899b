// The one place the tests reach into CPictureDecoder's state: a decoder bound to given headers and
// bytes as it binds itself (layer 0's headers and ring reader, the slice reader attached as a slice
// attaches it), with a named accessor for each value a test drives or observes. The stage
// operations are called through Decoder().
#pragma once
#include <cstdint>
#include <vector>

#include "bitstream/mem_file.h"
#include "bitstream/stream_buf.h"
#include "decode/picture_decoder.h"
#include "syntax/video_headers.h"

namespace framelift_test {

class DecoderSeam {
 public:
  DecoderSeam() = default;
  ~DecoderSeam() {
    decoder_.reader[0] = nullptr;
    stream_.Close();
  }
  DecoderSeam(const DecoderSeam&) = delete;
  DecoderSeam& operator=(const DecoderSeam&) = delete;

  framelift::CPictureDecoder& Decoder() { return decoder_; }
  const framelift::CPictureDecoder& Decoder() const { return decoder_; }

  // --- Binding, as AllocateFrames binds layer 0 to its parser's headers and reader.
  void BindHeaders(framelift::VideoHeaders& headers) { decoder_.headers[0] = &headers; }
  // Layer 0's ring reader (null: none), e.g. one a test positions itself.
  void BindReader(framelift::CStreamBuf* reader) { decoder_.reader[0] = reader; }
  // Layer 0's ring reader over a copy of `data`, and the slice reader attached at its start, as a
  // slice attaches it (direct calls of the slice and macroblock codes read through it).
  framelift::StatusCode Feed(const std::vector<uint8_t>& data) {
    bytes_ = data;
    stream_.Close();
    file_.base = bytes_.data();
    file_.size = static_cast<int32_t>(bytes_.size());
    file_.remaining = static_cast<uint32_t>(bytes_.size());
    const framelift::StatusCode opened = stream_.Open(&file_, file_.size, 0, 2048);
    decoder_.reader[0] = &stream_;
    decoder_.AttachSliceReader();
    return opened;
  }
  // The ring reader Feed binds.
  framelift::CStreamBuf& Stream() { return stream_; }
  // Forgets the slice bounds, as StartSlice does before a new slice.
  void StartNewSlice() { decoder_.sliceData = nullptr; }

  // What AllocateFrames bound and fixed: layer `layer`'s ring reader, layer 0's headers and
  // second-field flag, and the geometry of the first sequence header.
  const framelift::CStreamBuf* Reader(int layer) const { return decoder_.reader[layer]; }
  const framelift::VideoHeaders* Headers() const { return decoder_.headers[0]; }
  const uint8_t* SecondFieldFlag() const { return decoder_.secondField[0]; }
  uint16_t CodedHorizontalSize() const { return decoder_.codedHorizontalSize; }
  uint16_t CodedVerticalSize() const { return decoder_.codedVerticalSize; }
  // The clip tables, entry 0 of each: inverse DCT output (-512..511), samples (-384..639).
  const int16_t* IdctClip() const { return decoder_.idctClip; }
  const uint8_t* PixelClip() const { return decoder_.pixelClip; }

  // --- The slice reader and the slice and macroblock layer's state (layer 0).
  framelift::CSliceReader& SliceReader() { return decoder_.sliceReader; }
  framelift::StatusCode& Status() { return decoder_.status; }
  framelift::StatusCode Status() const { return decoder_.status; }
  uint8_t& Fault() { return decoder_.faultFlag; }
  uint8_t& IsMpeg2() { return decoder_.isMpeg2[0]; }
  uint8_t& QuantiserScale() { return decoder_.quantiserScale[0]; }
  uint8_t& IntraSlice() { return decoder_.intraSlice[0]; }
  uint8_t& SliceVerticalPositionExtension() { return decoder_.sliceVerticalPositionExtension; }
  uint8_t& MacroblockType() { return decoder_.macroblockType[0]; }
  uint16_t& CodedBlocks() { return decoder_.codedBlocks; }
  uint8_t& BlocksPerMacroblock() { return decoder_.blocksPerMacroblock; }
  uint8_t& CodedChromaFormat() { return decoder_.codedChromaFormat; }
  // Block i of layer 0 (64 coefficients, or samples after the inverse DCT).
  int16_t* Block(int i) { return decoder_.blocks[0][i]; }
  // All blocks of layer 0.
  int16_t (&Blocks())[framelift::MacroblockState::kMaxBlocks][64] { return decoder_.blocks[0]; }
  // Every block of both layers to zero.
  void ClearBlocks() {
    for (auto& layer : decoder_.blocks)
      for (auto& block : layer)
        for (int16_t& c : block) c = 0;
  }
  // PMV[r][s][t] (ISO/IEC 13818-2 7.6.3.1).
  int16_t (&Pmv())[2][2][2] { return decoder_.pmv; }

  // --- The picture store.
  framelift::PictureStore& Store() { return decoder_.store; }
  const framelift::PictureStore& Store() const { return decoder_.store; }

 private:
  framelift::CPictureDecoder decoder_;
  framelift::CStreamBuf stream_;
  framelift::MemFile file_{};
  std::vector<uint8_t> bytes_;
};

}  // namespace framelift_test
