// The public headers compile on their own as C++ (each first in its translation unit).
#include "framelift_planes.h"
#include "framelift.h"

namespace {
[[maybe_unused]] auto* const kFrameliftEx = &FrameliftEx;
[[maybe_unused]] auto* const kDecodeLastPicture = &framelift::DecodeLastPicture;
[[maybe_unused]] auto* const kFrameliftPlanes = &FrameliftPlanes;
}  // namespace
