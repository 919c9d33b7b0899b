// The bitmap writer's interface: a decoded picture, seen through its view, to a 24-bit DIB.
// Failures leave the caller's buffer untouched and report their reason in `status`, which is
// written on failure only.
#pragma once
#include <cstdint>
#include <memory>

#include "output/decoded_picture_view.h"
#include "status.h"

namespace framelift {

constexpr uint8_t kFormatDibWithHeaders = 5;  // the only format WriteDib produces

// The writer's scratch planes, grown on demand and kept from one conversion to the next:
// [0] holds the row buffers of the chroma up-sampling; [1] and [2] are unused by the writer.
struct OutputScratch {
  uint8_t* scratchPlane[3] = {};
  int32_t scratchSize[3] = {};  // the unsigned size's bit pattern; 0 when none
  std::unique_ptr<uint8_t[]> scratchBlocks[3];
};

// Makes scratchPlane[index] at least `size` bytes: 1, or 0 with `status` kInvalid (index) or
// kNoMemory (the plane is then empty with size 0).
int32_t EnsureScratch(OutputScratch& scratch, int index, uint32_t size, StatusCode& status);

// The bitmap with its BITMAPFILEHEADER at `buffer` (formatCode kFormatDibWithHeaders only).
// Returns the bytes written, or 0; the bitmap's size goes to *width and *height on success.
int32_t WriteDib(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* buffer, uint16_t* width,
                 uint16_t* height, uint8_t formatCode, StatusCode& status);

// The bitmap WriteDib writes, with its file header at `buffer`, without the format code check.
int32_t ConvertToDib(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* buffer, uint16_t* width,
                     uint16_t* height, StatusCode& status);

// The conversion: the file header goes to fileHeader unless it is null, the rest to dib. Returns the
// bytes written at dib, or 0. `matrixWhenUnsignalled` is the matrix_coefficients code converted
// with when the stream's is 0 (kMatrixAsSignalled: row 0).
int32_t ConvertPicture(const DecodedPictureView& picture, OutputScratch& scratch, uint8_t* fileHeader, uint8_t* dib,
                       uint16_t* width, uint16_t* height, uint8_t matrixWhenUnsignalled, StatusCode& status);

// The size ConvertPicture gives the picture: the coded size, less an odd last column with
// subsampled chroma and, for 4:2:0, an odd last row (two, to a multiple of 4, for an interlaced
// frame); 0 x 0 for the reserved chroma format or stores too small for the picture.
void BitmapSize(const DecodedPictureView& picture, uint16_t* width, uint16_t* height);

// The view of planes reconstructed at 1/2^shift of `full`'s size (frame position, full-frame pitch
// divided by the factor), converted with the same filters and matrix as the full picture
// (reduced_output.cpp).
DecodedPictureView ReducedPictureView(const DecodedPictureView& full, const uint8_t* const planes[3], int shift);

}  // namespace framelift
