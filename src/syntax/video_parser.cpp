// CVideoParser lifecycle: construction, reset, Open (first sequence header, first picture) and Close.
#include "syntax/video_parser.h"
#include "syntax/mpeg_codes.h"

#include <cstring>

#include "platform/allocation.h"

namespace framelift {

namespace {
}  // namespace

CVideoParser::CVideoParser() { Reset(); }

CVideoParser::~CVideoParser() = default;

void CVideoParser::Reset() {
  // The four matrices survive a reset: every sequence header refills them before they are read.
  VideoHeaders fresh;
  std::memcpy(fresh.intra_quantiser_matrix, headers.intra_quantiser_matrix, 64);
  std::memcpy(fresh.non_intra_quantiser_matrix, headers.non_intra_quantiser_matrix, 64);
  std::memcpy(fresh.chroma_intra_quantiser_matrix, headers.chroma_intra_quantiser_matrix, 64);
  std::memcpy(fresh.chroma_non_intra_quantiser_matrix, headers.chroma_non_intra_quantiser_matrix, 64);
  headers = fresh;
  firstFrameNumber = -1;
  frameRate = 0.0;
  isMpeg2 = 0;
  secondField = 0;
  pictureSegment = StreamSegment{kNotFound, 0, 0};
  pictureOffset = 0;
  pictureCounter = -1;
  status = kClosed;
}

StatusCode CVideoParser::Open(const uint8_t* streamStart, int32_t length, uint32_t ringSize) {
  if (status != kClosed) return kInvalid;
  memFile = NewObject<MemFile>(streamStart, length, static_cast<uint32_t>(length));
  if (memFile == nullptr) return kShortRead;

  uint8_t packetised = 0;
  StatusCode r = DetectStreamType(&packetised);
  if (r != kOk) {
    Close();
    return r;
  }
  // A program stream is read as one run of bytes: pack and packet headers are skipped as unknown
  // start codes between headers.
  r = stream.Open(memFile.get(), memFile->size, 0, ringSize);
  if (r != kOk) {
    Close();
    return r;
  }

  for (;;) {
    NextStartCode();
    r = stream.Status();
    if (r != kOk) {
      Close();
      return r;
    }
    if (stream.GetDword() == StartCodeWord(kSequenceHeaderCode)) break;
  }
  r = ParseSequenceHeader();
  if (r != kOk) {
    Close();
    return r;
  }
  if (isMpeg2 == 0) {
    // ISO/IEC 11172-2 streams: progressive 4:2:0, colour matrix of Rec. ITU-R BT.601 (code 5).
    headers.progressive_sequence = 1;
    headers.chroma_format = kChroma420;
    headers.matrix_coefficients = kMatrixBt470SystemBG;
  }
  pictureCounter = 0;
  if (Rewind() != kOk) {
    Close();
    return kNotFound;
  }
  firstFrameNumber = TimeCodeFrames();
  status = kOk;
  return kOk;
}

void CVideoParser::Close() {
  stream.Close();
  memFile.reset();
  Reset();
}

}  // namespace framelift
