// Standard definition's colour matrix for streams that signal none.
#include "media/colour_matrix.h"

#include "syntax/mpeg_codes.h"

namespace framelift::media {

namespace {
constexpr uint32_t kHighDefinitionWidth = 1280;   // 720p's width: from here on a picture is HD
constexpr uint32_t kTallestStandardDefinition = 608;  // 576 lines with D-10's 32 lines of blanking
}  // namespace

uint8_t MatrixWhenUnsignalled(uint32_t width, uint32_t height) {
  return width < kHighDefinitionWidth && height <= kTallestStandardDefinition ? kMatrixBt470SystemBG : kMatrixBt709;
}

}  // namespace framelift::media
