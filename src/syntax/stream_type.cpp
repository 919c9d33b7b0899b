// Recognising the kind of data at the start of a stream; the parser's start-code search on its reader.
#include "bitstream/bit_file_buf.h"
#include "bitstream/start_code_search.h"
#include "syntax/video_parser.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {
constexpr uint8_t kTransportSyncByte = 0x47;  // ISO/IEC 13818-1 transport packets
constexpr uint32_t kDetectionRingSize = 2048;
}  // namespace

StatusCode CVideoParser::DetectStreamType(uint8_t* packetised) {
  // A reader of its own, so that the layer reader is opened untouched afterwards. It lives on the
  // stack (the class has no virtual destructor); its ring is the only allocation, and a failure
  // there arrives as Open's -5.
  COBitFileBuf probe;
  StatusCode result = kOk;
  const StatusCode opened = probe.Open(memFile.get(), memFile->size, kDetectionRingSize);
  if (opened != kOk) {
    status = opened;
    result = kEnd;
  }
  if (result == kOk) {
    const uint8_t first = probe.PeekByte();
    const int32_t s = probe.Status();
    if (s < 0) {
      status = s;
      result = kEnd;
    } else if (s == kEnd) {
      status = kBadData;
      result = kBadData;
    } else if (first == kTransportSyncByte) {
      status = kUnsupported;
      result = kUnsupported;
    }
  }
  // Bytes in front of the first 00 00 01 are passed over.
  while (result == kOk && probe.ShowBits(24) != 1) {
    const int32_t s = probe.Status();
    if (s == kOk) {
      probe.SkipBytes(1);
    } else if (s < 0) {
      status = kReadFailure;
      result = kEnd;
    } else {
      status = kBadData;
      result = kBadData;
    }
  }
  if (result == kOk) {
    const uint32_t code = probe.PeekDword();
    const int32_t s = probe.Status();
    if (s < 0) {
      status = kReadFailure;
      result = kEnd;
    } else if (s == kEnd) {
      status = kBadData;
      result = kBadData;
    } else if (code == StartCodeWord(kSequenceHeaderCode)) {
      *packetised = 0;
    } else if (code == StartCodeWord(kPackStartCode) || code == StartCodeWord(kVideoStream0Code)) {
      *packetised = 1;
    } else {
      status = kBadData;
      result = kBadData;
    }
  }
  probe.Close();
  return result;
}

void CVideoParser::NextStartCode() { framelift::NextStartCode(stream); }

}  // namespace framelift
