// Output format names and file-name extensions.
#include "image_writers.h"

#include <cctype>

namespace framelift_cli {

// Maps a format name or a file name's extension to an ImageFormat without regard to case, and a
// format back to its extension.
ImageFormat FormatFromName(const std::string& name) {
  std::string lower;
  // The cast to unsigned char matters: tolower is undefined for a negative char other than EOF.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "bmp") return ImageFormat::kBmp;
  if (lower == "png") return ImageFormat::kPng;
  if (lower == "ppm") return ImageFormat::kPpm;
  return ImageFormat::kNone;
}

ImageFormat FormatFromFileName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a directory: "out.d/frame" has its dot at 3 and its
  // slash at 5, so it gives kNone.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageFormat::kNone;
  return FormatFromName(fileName.substr(dot + 1));
}

const char* FormatExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::kBmp: return "bmp";
    case ImageFormat::kPng: return "png";
    case ImageFormat::kPpm: return "ppm";
    case ImageFormat::kNone: break;
  }
  return "";
}

}  // namespace framelift_cli
