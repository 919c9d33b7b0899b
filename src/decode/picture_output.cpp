// The finished picture handed to the output stage: the store that holds it, as a read-only view,
// and the bitmap calls of CPictureDecoder over that view.
#include "decode/picture_decoder.h"
#include "output/dib_writer.h"
#include "syntax/video_headers.h"

namespace framelift {

DecodedPictureView CPictureDecoder::PictureGeometry() const {
  DecodedPictureView view;
  view.lumaWidth = store.lumaWidth;
  view.lumaHeight = store.lumaHeight;
  view.chromaWidth = store.chromaWidth;
  view.chromaHeight = store.chromaHeight;
  view.horizontalSize = codedHorizontalSize;
  view.verticalSize = codedVerticalSize;
  view.chromaFormat = codedChromaFormat;
  view.isMpeg2 = isMpeg2[0];
  if (headers[0] != nullptr) {
    view.progressiveFrame = headers[0]->progressive_frame;
    view.matrixCoefficients = headers[0]->matrix_coefficients;
  }
  return view;
}

uint8_t* CPictureDecoder::OutputPlane(int index) {
  if (index < 0 || index >= 3) {
    status = kInvalid;
    return nullptr;
  }
  // A B picture is in auxFrame, any other in newRef; a store no picture has touched reads as black.
  return store.Finished(headers[0] != nullptr ? headers[0]->picture_coding_type : 0)[index];
}

DecodedPictureView CPictureDecoder::OutputView() {
  DecodedPictureView view = PictureGeometry();
  if (headers[0] == nullptr) return view;  // nothing bound: no planes
  for (int p = 0; p < 3; ++p) view.plane[p] = OutputPlane(p);
  return view;
}

int32_t CPictureDecoder::WriteDib(uint8_t* buffer, uint16_t* width, uint16_t* height, uint8_t formatCode) {
  // Another format is refused before the view completes any store.
  const DecodedPictureView view = formatCode == kFormatDibWithHeaders ? OutputView() : DecodedPictureView{};
  return framelift::WriteDib(view, scratch, buffer, width, height, formatCode, status);
}

int32_t CPictureDecoder::WritePackedDib(uint8_t* block, uint16_t* width, uint16_t* height,
                                        uint8_t matrixWhenUnsignalled) {
  return ConvertPicture(OutputView(), scratch, nullptr, block, width, height, matrixWhenUnsignalled, status);
}

void CPictureDecoder::BitmapSize(uint16_t* width, uint16_t* height) const {
  framelift::BitmapSize(PictureGeometry(), width, height);
}

int32_t CPictureDecoder::ConvertReducedPicture(uint8_t* dib, uint16_t* width, uint16_t* height,
                                               uint8_t* const planes[3], uint8_t matrixWhenUnsignalled) {
  if (reduced.shift < 1 || reduced.shift > 3 || headers[0] == nullptr) {
    status = kInvalid;
    return 0;
  }
  const DecodedPictureView view = ReducedPictureView(PictureGeometry(), planes, reduced.shift);
  return ConvertPicture(view, scratch, nullptr, dib, width, height, matrixWhenUnsignalled, status);
}

}  // namespace framelift
