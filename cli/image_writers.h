// Encoding a picture as a .png, .ppm or .bmp file in memory; the caller writes the bytes out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace framelift_cli {

enum class ImageFormat { kNone, kBmp, kPng, kPpm };

// "bmp", "png", "ppm" (any case) to a format; kNone for anything else.
ImageFormat FormatFromName(const std::string& name);
// The format named by a file name's extension (.bmp, .png, .ppm in any case), or kNone.
ImageFormat FormatFromFileName(const std::string& fileName);
// "bmp", "png" or "ppm".
const char* FormatExtension(ImageFormat format);

// Each returns false with `error` set (one line) when the picture cannot be encoded.
bool EncodePng(const RgbImage& image, std::vector<uint8_t>& file, std::string& error);
bool EncodePpm(const RgbImage& image, std::vector<uint8_t>& file, std::string& error);
// A 24-bit bottom-up bitmap with the same headers as the library's bitmaps.
bool EncodeBmp(const RgbImage& image, std::vector<uint8_t>& file, std::string& error);

}  // namespace framelift_cli
