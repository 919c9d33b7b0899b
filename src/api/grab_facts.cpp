// The facts of a grab and the reasons it gives no picture.
#include "api/grab_facts.h"

#include <cstdio>
#include <cstring>

#include "api/video_decoder.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// Translates how a grab ended into the plain fields a caller reads: a reason in words, header
// values and plane geometry. The functions that set a reason write only the text and leave ok and
// status to their caller, while CroppedPlanes sets all three when a plane is missing. RecordFacts
// comes first and stores the sizes of the first sequence header; CroppedPlanes then replaces width
// and height with those of the picture the decoder holds. A failed open also goes through
// SetLoopFailureReason, which picks its text by status.
void SetOpenFailureReason(FrameliftPlanesResult& result, StatusCode status) {
  switch (status) {
    case kEnd: return SetReason(result, "no sequence header found");
    case kNotFound: return SetReason(result, "no picture header follows the sequence header");
    case kNoMemory: return SetReason(result, "out of memory");
    case kBadData: return SetReason(result, "not an MPEG video stream, or its headers are damaged");
    case kUnsupported:
      return SetReason(result, "unsupported stream (a transport stream or an unsupported coding feature)");
    case kTooLarge:
      std::snprintf(result.reason, sizeof result.reason,
                    "picture too large (the decoder accepts at most %llu luma samples)",
                    static_cast<unsigned long long>(kMaxLumaSamples));
      return;
    default:
      std::snprintf(result.reason, sizeof result.reason, "the stream could not be opened (status %d)",
                    static_cast<int>(status));
  }
}

}  // namespace

void SetReason(FrameliftPlanesResult& result, const char* text) {
  // The text is passed as an argument, so a percent sign in it is copied literally; snprintf cuts
  // it to the array and still ends it with a NUL.
  std::snprintf(result.reason, sizeof result.reason, "%s", text);
}

void SetLoopFailureReason(FrameliftPlanesResult& result, const GrabReport& report) {
  switch (report.outcome) {
    case GrabOutcome::kOpenFailed: return SetOpenFailureReason(result, report.status);
    case GrabOutcome::kNoMemory: return SetReason(result, "out of memory");
    case GrabOutcome::kFrameNumberFailed:
      return SetReason(result, "a picture's frame number lies before the first picture's");
    case GrabOutcome::kDecodeFailed:
      // RunPictureLoop counts a picture before it checks the decode result, so the number is
      // one-based: a failure in the third picture prints 3.
      std::snprintf(result.reason, sizeof result.reason, "picture %d could not be decoded (status %d)",
                    static_cast<int>(report.pictures), static_cast<int>(report.status));
      return;
    case GrabOutcome::kCancelled: return SetReason(result, "cancelled");
    case GrabOutcome::kTooManyPictures:
      std::snprintf(result.reason, sizeof result.reason,
                    "more than %d pictures (the library decodes short clips only)", static_cast<int>(maxPictures));
      return;
    case GrabOutcome::kWriteFailed: return SetReason(result, "the picture could not be converted");
    case GrabOutcome::kPicture: break;
  }
}


bool CroppedPlanes(CVideoDecoder& decoder, OutputPlanes& planes, FrameliftPlanesResult& result) {
  const DecodedPictureView picture = decoder.pictureDecoder.OutputView();
  const uint16_t width = picture.horizontalSize;
  const uint16_t height = picture.verticalSize;
  const uint8_t format = picture.chromaFormat;
  // Chroma format 3 is 4:4:4 and keeps the full width; format 1 is 4:2:0 and halves the height as
  // well. Halves round up so that an odd last column or row keeps its chroma: 719x481 in format 1
  // gives 360x241.
  const uint16_t chromaWidth = format == 3 ? width : static_cast<uint16_t>((width + 1) / 2);
  const uint16_t chromaHeight = format == 1 ? static_cast<uint16_t>((height + 1) / 2) : height;
  result.width = width;
  result.height = height;
  result.chromaWidth = chromaWidth;
  result.chromaHeight = chromaHeight;
  for (int i = 0; i < 3; ++i) {
    planes.plane[i] = picture.plane[i];
    planes.width[i] = i == 0 ? width : chromaWidth;
    planes.height[i] = i == 0 ? height : chromaHeight;
    // Rows lie a store width apart, which can exceed the cropped width, so a copy must step by
    // stride and take only width bytes.
    planes.stride[i] = i == 0 ? picture.lumaWidth : picture.chromaWidth;
    if (planes.plane[i] == nullptr) {
      result.ok = 0;
      result.status = kInvalid;
      SetReason(result, "the picture could not be converted");
      return false;
    }
  }
  return true;
}

void RecordSequenceFacts(const VideoHeaders& headers, FrameliftPlanesResult& result) {
  result.width = headers.horizontal_size;
  result.height = headers.vertical_size;
  result.chromaFormat = headers.chroma_format;
  result.aspectRatioInformation = headers.aspect_ratio_information;
  result.frameRateCode = headers.frame_rate_code;
  result.isMpeg2 = headers.hasSequenceExtension;
  result.progressiveSequence = headers.progressive_sequence;
  result.displayHorizontalSize = headers.hasSequenceDisplayExtension ? headers.display_horizontal_size : 0;
  result.displayVerticalSize = headers.hasSequenceDisplayExtension ? headers.display_vertical_size : 0;
  result.bitRate = headers.bit_rate;
}

void RecordFacts(const VideoHeaders& opened, const CVideoDecoder& decoder, const GrabReport& report,
                 FrameliftPlanesResult& result) {
  RecordSequenceFacts(opened, result);
  result.picturesDecoded = report.pictures;
  // The copy below moves the whole report array, terminator included, so the target needs at least
  // maxPictures + 1 = 31 bytes.
  static_assert(sizeof result.pictureTypes > maxPictures, "room for a letter per picture");
  std::memcpy(result.pictureTypes, report.pictureTypes, sizeof report.pictureTypes);
  // The decoder is closed only when the full loop could not open the stream again.
  const VideoHeaders* now = decoder.Headers(0);
  // Headers read during the loop may have replaced the first matrix code, so the decoder's present
  // value is preferred and the opening one is the fallback.
  result.matrixCoefficients = now != nullptr ? now->matrix_coefficients : opened.matrix_coefficients;
}

}  // namespace framelift
