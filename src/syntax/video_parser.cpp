// CVideoParser lifecycle: construction, reset, Open (first sequence header, first picture) and Close.
#include "syntax/video_parser.h"

#include <cstring>
#include <new>

namespace framelift {

namespace {
constexpr uint32_t kSequenceHeaderCode = 0x1B3;
}  // namespace

CVideoParser::CVideoParser() : memFile(nullptr) { Reset(); }

CVideoParser::~CVideoParser() { delete memFile; }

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
  scanHeaderOffset = -1;
  status = kClosed;
}

StatusCode CVideoParser::Open(const uint8_t* streamStart, uint32_t ringSize) {
  if (status != kClosed) return kInvalid;
  memFile = new (std::nothrow) MemFile{streamStart, streamLength, static_cast<uint32_t>(streamLength)};
  if (memFile == nullptr) return kShortRead;

  uint8_t packetised = 0;
  StatusCode r = DetectStreamType(&packetised);
  if (r != kOk) {
    Close();
    return r;
  }
  // A program stream is read as one run of bytes: pack and packet headers are skipped as unknown
  // start codes between headers.
  r = stream.Open(memFile, 0, ringSize);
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
    if (stream.GetDword() == kSequenceHeaderCode) break;
  }
  r = ParseSequenceHeader();
  if (r != kOk) {
    Close();
    return r;
  }
  if (isMpeg2 == 0) {
    // ISO/IEC 11172-2 streams: progressive 4:2:0, colour matrix of Rec. ITU-R BT.601 (code 5).
    headers.progressive_sequence = 1;
    headers.chroma_format = 1;
    headers.matrix_coefficients = 5;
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
  delete memFile;
  memFile = nullptr;
  Reset();
}

}  // namespace framelift
