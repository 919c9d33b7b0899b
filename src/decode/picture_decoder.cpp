// CPictureDecoder's construction, reset and clip tables, and the binding of its picture store to the
// layer's first sequence header.
#include "decode/picture_decoder.h"
#include "syntax/mpeg_codes.h"
#include "syntax/video_headers.h"
#include "syntax/video_parser.h"

namespace framelift {

namespace {

// Offsets of entry 0 inside the embedded clip tables.
constexpr int kPixelClipBias = 384;  // pixelClip indices -384..639
constexpr int kIdctClipBias = 512;   // idctClip indices -512..511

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
  store.Release();
  scratch = OutputScratch{};
  blocksPerMacroblock = 0;
  codedHorizontalSize = codedVerticalSize = 0;
  codedChromaFormat = 0;
  ResetMacroblockState();
  ResetSliceReaderState();
  reduced = ReducedTarget{};

  for (int i = -kPixelClipBias; i < 1024 - kPixelClipBias; ++i) {
    pixelClipTable[i + kPixelClipBias] = static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
  }
  pixelClip = pixelClipTable + kPixelClipBias;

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
  if (h.chroma_format < kChroma420 || h.chroma_format > kChroma444) {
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
  blocksPerMacroblock =
      static_cast<uint8_t>(h.chroma_format == kChroma420 ? 6 : (h.chroma_format == kChroma422 ? 8 : 12));
  StoreGeometry geometry;
  geometry.mbWidth = static_cast<uint16_t>(mbW);
  geometry.mbHeight = static_cast<uint16_t>(mbH);
  geometry.chromaFormat = h.chroma_format;
  const StatusCode allocated = store.Allocate(geometry);
  if (allocated != kOk) {
    FreeFrames();
    return allocated;
  }
  faultFlag = 0;
  layerIndex = 0;
  status = kOk;
  return kOk;
}

void CPictureDecoder::RotateFrames(uint8_t swap) {
  // Nothing to rotate before AllocateFrames bound the headers and created the stores.
  if (headers[0] == nullptr || store.newRef[0] == nullptr) return;
  store.Rotate(swap != 0, headers[0]->picture_coding_type, headers[0]->picture_structure);
}

void CPictureDecoder::FreeFrames() {
  Reset();
  BuildIdctClip();
}

}  // namespace framelift
