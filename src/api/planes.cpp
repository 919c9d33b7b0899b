// The planes interface: runs the grab loop and copies the last picture's planes out of the frame
// store instead of writing a bitmap.
#include <cstring>
#include <string>

#include "api/grab_picture.h"
#include "api/video_decoder.h"
#include "bitstream/mem_file.h"
#include "framelift_planes.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

std::string OpenFailureReason(StatusCode status) {
  switch (status) {
    case kEnd: return "no sequence header found";
    case kNotFound: return "no picture header follows the sequence header";
    case kNoMemory: return "out of memory";
    case kBadData: return "not an MPEG video stream, or its headers are damaged";
    case kUnsupported: return "unsupported stream (a transport stream or an unsupported coding feature)";
    default: return "the stream could not be opened (status " + std::to_string(status) + ")";
  }
}

std::string LoopFailureReason(const GrabReport& report) {
  switch (report.outcome) {
    case GrabOutcome::kOpenFailed: return OpenFailureReason(report.status);
    case GrabOutcome::kNoMemory: return "out of memory";
    case GrabOutcome::kFrameNumberFailed: return "a picture's frame number lies before the first picture's";
    case GrabOutcome::kDecodeFailed:
      return "picture " + std::to_string(report.pictures) + " could not be decoded (status " +
             std::to_string(report.status) + ")";
    case GrabOutcome::kCancelled: return "cancelled";
    case GrabOutcome::kTooManyPictures:
      return "more than " + std::to_string(maxPictures) + " pictures (the library decodes short clips only)";
    case GrabOutcome::kWriteFailed: return "the picture could not be converted";
    case GrabOutcome::kPicture: break;
  }
  return std::string();
}

void CopyPlane(const uint8_t* plane, int32_t stride, uint16_t width, uint16_t height,
               std::vector<uint8_t>& out) {
  out.resize(size_t{width} * height);
  for (uint16_t row = 0; row < height; ++row)
    std::memcpy(out.data() + size_t{row} * width, plane + size_t{row} * stride, width);
}

}  // namespace

DecodedPicture DecodeLastPicture(const uint8_t* stream, size_t length,
                                 const volatile int32_t* cancelFlag) {
  DecodedPicture picture;
  if (stream == nullptr || length > 0x7FFFFFFFu) {
    picture.status = kInvalid;
    picture.reason = stream == nullptr ? "no input" : "input of 2 GiB or more";
    return picture;
  }
  cancelFlagAddress = cancelFlag;
  streamLength = static_cast<int32_t>(length);

  CVideoDecoder decoder;
  GrabReport report;
  if (OpenForGrab(decoder, stream, report) != kOk) {
    picture.status = report.status;
    picture.reason = LoopFailureReason(report);
    return picture;
  }
  const VideoHeaders& headers = *decoder.Headers(0);
  picture.width = headers.horizontal_size;
  picture.height = headers.vertical_size;
  picture.chromaFormat = headers.chroma_format;
  picture.aspectRatioInformation = headers.aspect_ratio_information;
  picture.frameRateCode = headers.frame_rate_code;
  picture.isMpeg2 = headers.hasSequenceExtension;
  picture.progressiveSequence = headers.progressive_sequence;
  picture.displayHorizontalSize = headers.hasSequenceDisplayExtension ? headers.display_horizontal_size : 0;
  picture.displayVerticalSize = headers.hasSequenceDisplayExtension ? headers.display_vertical_size : 0;
  picture.bitRate = headers.bit_rate;

  const GrabOutcome outcome = RunPictureLoop(decoder, report);
  picture.picturesDecoded = report.pictures;
  picture.pictureTypes = report.pictureTypes;
  picture.matrixCoefficients = decoder.Headers(0)->matrix_coefficients;
  if (outcome != GrabOutcome::kPicture) {
    picture.status = report.status;
    picture.reason = LoopFailureReason(report);
    return picture;
  }

  // Crop the stores to the geometry they were allocated for.
  CPictureDecoder& pictures = decoder.pictureDecoder;
  const uint16_t width = pictures.codedHorizontalSize;
  const uint16_t height = pictures.codedVerticalSize;
  const uint8_t format = pictures.codedChromaFormat;
  picture.width = width;
  picture.height = height;
  picture.chromaWidth = format == 3 ? width : static_cast<uint16_t>((width + 1) / 2);
  picture.chromaHeight = format == 1 ? static_cast<uint16_t>((height + 1) / 2) : height;
  uint8_t* planes[3] = {pictures.OutputPlane(0), pictures.OutputPlane(1), pictures.OutputPlane(2)};
  if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
    picture.status = kInvalid;
    picture.reason = "the picture could not be converted";
    return picture;
  }
  CopyPlane(planes[0], pictures.lumaWidth, width, height, picture.y);
  CopyPlane(planes[1], pictures.chromaWidth, picture.chromaWidth, picture.chromaHeight, picture.cb);
  CopyPlane(planes[2], pictures.chromaWidth, picture.chromaWidth, picture.chromaHeight, picture.cr);
  picture.ok = true;
  picture.status = kOk;
  return picture;
}

}  // namespace framelift
