// One decode for the media layer: the grab loop once, then the bitmap and, when asked, the planes.
#include "api/media_decode.h"

#include <cstring>
#include <utility>

#include "api/grab_facts.h"
#include "api/grab_loop.h"
#include "api/grab_picture.h"
#include "api/reduced_picture.h"
#include "api/video_decoder.h"
#include "output/colour_tables.h"
#include "platform/allocation.h"
#include "syntax/video_headers.h"

namespace framelift {

namespace {

// Fills a MediaDecode in one of two ways. DecodeForMedia runs the grab loop once and then takes
// both the bitmap and, on request, the planes from the picture still held by that decoder, so the
// decoder must outlive both steps. Facts are recorded in layers: first the opening headers, then
// the matrix and sizes that belong to the final picture, and ok last. DecodeReducedForMedia skips
// the grab loop and moves the result of the reduced decode into the same structure.
bool Fail(MediaDecode& out, StatusCode status, const char* reason) {
  out.facts.ok = 0;
  out.facts.status = status;
  if (reason != nullptr) SetReason(out.facts, reason);
  return false;
}

// The planes of the picture the decoder holds, cropped to its coded size, one after the other.
bool CopyPlanes(CVideoDecoder& decoder, MediaDecode& out) {
  OutputPlanes planes;
  if (!CroppedPlanes(decoder, planes, out.facts)) return false;
  // One luma plane and two equal chroma planes, computed in size_t because the factors are 16-bit.
  // For 720x576 in 4:2:0 that is 414720 + 2 x 103680 = 622080 bytes.
  out.planesSize = size_t{planes.width[0]} * planes.height[0] + 2 * size_t{planes.width[1]} * planes.height[1];
  out.planes = NewArray<uint8_t>(out.planesSize);
  if (out.planes == nullptr) return Fail(out, kNoMemory, "out of memory");
  uint8_t* to = out.planes.get();
  for (int i = 0; i < 3; ++i) {
    for (uint16_t row = 0; row < planes.height[i]; ++row) {
      // The source steps by the store's stride and the target by the cropped width, so the padding
      // of the store is left out and the planes follow each other without gaps.
      std::memcpy(to, planes.plane[i] + size_t{row} * static_cast<size_t>(planes.stride[i]), planes.width[i]);
      to += planes.width[i];
    }
  }
  return true;
}

}  // namespace

bool DecodeForMedia(const uint8_t* stream, uint32_t length, const int32_t* cancelFlag, bool planes,
                    uint8_t matrixWhenUnsignalled, MediaDecode& out) noexcept {
  out.facts = FrameliftPlanesResult{};
  if (stream == nullptr || length > 0x7FFFFFFFu)
    return Fail(out, kInvalid, stream == nullptr ? "no input" : "input of 2 GiB or more");
  CVideoDecoder decoder;
  GrabReport report;
  VideoHeaders opened;
  if (!OpenAndGrab(decoder, stream, static_cast<int32_t>(length), cancelFlag, report, &opened)) {
    out.facts.status = report.status;
    SetLoopFailureReason(out.facts, report);
    return false;
  }
  out.aspectRatioInformation = static_cast<int16_t>(opened.aspect_ratio_information);
  // Read before the outcome check, so a call that opens the stream but gives no picture reports
  // its macroblock counts too.
  out.macroblocksWritten = decoder.pictureDecoder.MacroblocksDecoded();
  out.macroblocksInPicture = decoder.pictureDecoder.MacroblocksInPicture();
  // As the bitmap call sizes its block.
  const size_t blockSize = static_cast<size_t>(GrabBlockSize(opened.horizontal_size, opened.vertical_size));
  RecordFacts(opened, decoder, report, out.facts);
  if (report.outcome != GrabOutcome::kPicture) {
    out.facts.status = report.status;
    SetLoopFailureReason(out.facts, report);
    return false;
  }
  out.dib = NewPageBlock(blockSize);
  if (out.dib == nullptr) return Fail(out, kNoMemory, "out of memory");
  const int32_t written = decoder.WritePackedDib(out.dib.get(), &out.width, &out.height, matrixWhenUnsignalled);
  if (written <= 0 || static_cast<size_t>(written) > blockSize)
    return Fail(out, kInvalid, "the picture could not be converted");
  // Replaces the code stored by RecordFacts, because the bitmap may have been converted with
  // matrixWhenUnsignalled.
  out.facts.matrixCoefficients = ConversionMatrix(decoder.Headers(0)->matrix_coefficients, matrixWhenUnsignalled);
  // The bytes written, not the block's size: GrabBlockSize leaves spare room after the rows.
  out.dibSize = static_cast<size_t>(written);
  out.pictureWidth = out.width;
  out.pictureHeight = out.height;
  if (planes && !CopyPlanes(decoder, out)) return false;
  // CopyPlanes has already put the picture's sizes in the facts through CroppedPlanes. Without it
  // they still hold the first sequence header's sizes and must be set here; the chroma sizes then
  // stay 0.
  if (!planes) {
    // The sizes the planes call reports: the coded picture's.
    out.facts.width = decoder.pictureDecoder.CodedHorizontalSize();
    out.facts.height = decoder.pictureDecoder.CodedVerticalSize();
  }
  out.facts.ok = 1;
  out.facts.status = kOk;
  return true;
}

StatusCode DecodeReducedForMedia(const uint8_t* stream, uint32_t length, int32_t factor, uint8_t matrixWhenUnsignalled,
                                 MediaDecode& out) noexcept {
  // Clears everything, so an early return leaves no bitmap or facts of an earlier decode for a
  // caller that goes on to full size.
  out = MediaDecode();
  if (stream == nullptr || length > 0x7FFFFFFFu) return kInvalid;
  ReducedPicture picture;
  const StatusCode status = DecodeReducedIntra(stream, static_cast<int32_t>(length), factor, picture, matrixWhenUnsignalled);
  if (status != kOk) return status;
  out.facts = picture.facts;
  out.facts.ok = 1;
  out.facts.status = kOk;
  out.aspectRatioInformation = picture.facts.aspectRatioInformation;
  // Ownership of the bitmap passes to the result here; picture keeps only its plain values, which
  // the lines below still read.
  out.dib = std::move(picture.dib);
  out.dibSize = static_cast<size_t>(picture.dibSize);
  out.width = picture.width;
  out.height = picture.height;
  out.pictureWidth = picture.fullWidth;
  out.pictureHeight = picture.fullHeight;
  out.macroblocksWritten = picture.macroblocksDecoded;
  out.macroblocksInPicture = picture.macroblocksInPicture;
  return kOk;
}

}  // namespace framelift
