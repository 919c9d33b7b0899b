// Sequence parameters and decoded pictures of an input, and its planes as a .yuv file.
#include "info_report.h"

#include <cstdio>
#include <cstring>

#include "options.h"
#include "output_file.h"

namespace framelift_cli {

namespace {

const char* ChromaName(int32_t format) {
  switch (format) {
    case 1: return "4:2:0";
    case 2: return "4:2:2";
    case 3: return "4:4:4";
    default: return "reserved";
  }
}

// The words of the report for the media call's container code.
std::string ContainerWords(const std::string& code) {
  if (code == "ES") return "elementary stream";
  if (code == "PS") return "program stream";
  if (code == "TS") return "transport stream";
  if (code == "M2TS") return "transport stream (192-byte packets)";
  if (code == "MKV") return "a Matroska/WebM file";
  if (code == "MP4") return "an MP4 file";
  if (code == "MOV") return "a QuickTime (MOV) file";
  if (code == "MXF") return "an MXF file";
  if (code == "AVI") return "an AVI file";
  return code;
}

// The facts of the stream's sequence header.
void PrintSequence(const FrameliftImage& image) {
  std::printf("  syntax: %s\n", image.is_mpeg2 ? "MPEG-2" : "MPEG-1");
  std::printf("  size: %dx%d\n", image.coded_width, image.coded_height);
  std::printf("  chroma format: %s\n", ChromaName(image.chroma_format));
  std::printf("  aspect_ratio_information: %d\n", image.aspect_ratio_information);
  std::printf("  display aspect size: %dx%d\n", image.display_width, image.display_height);
  std::printf("  frame_rate_code: %d\n", image.frame_rate_code);
  std::printf("  bit_rate: %u bit/s\n", image.bit_rate * 400u);
  std::printf("  progressive_sequence: %d\n", image.progressive_sequence);
  std::printf("  matrix_coefficients: %d\n", image.matrix_coefficients);
  if (image.display_horizontal_size != 0)
    std::printf("  display size: %dx%d\n", image.display_horizontal_size, image.display_vertical_size);
}

}  // namespace

void PrintInfo(const std::string& input, const InputPicture& picture) {
  // Only what was found: an empty input has no container, bytes that are none the tool knows are
  // an elementary stream only when a sequence header was read, and without one (coded_width 0)
  // there are no sequence facts.
  const FrameliftImage& image = picture.image;
  const bool sequence = image.coded_width != 0;
  std::printf("%s:\n", InputName(input).c_str());
  if (image.container[0] != '\0' && (sequence || std::strcmp(image.container, "ES") != 0))
    std::printf("  container: %s\n", ContainerWords(image.container).c_str());
  std::printf("  bytes read: %llu\n", static_cast<unsigned long long>(image.bytes_read));
  if (image.start_offset != 0)
    std::printf("  read from offset: %llu\n", static_cast<unsigned long long>(image.start_offset));
  if (sequence) PrintSequence(image);
  if (sequence || image.pictures_decoded != 0) {
    if (image.picture_types[0] != '\0')
      std::printf("  pictures decoded: %d (%s)\n", image.pictures_decoded, image.picture_types);
    else
      std::printf("  pictures decoded: %d\n", image.pictures_decoded);
  }
  if (picture.status > 0)
    std::printf("  result: picture, with a warning: %s\n", image.message);
  else if (picture.status == 0)
    std::printf("  result: picture\n");
  else
    std::printf("  result: none: %s\n", image.message);
}

JobResult WritePlanes(const InputPicture& picture, const std::string& yuvOutput) {
  const FrameliftImage& image = picture.image;
  const size_t luma = size_t(image.width) * size_t(image.height);
  const size_t chroma = size_t(image.chroma_width) * size_t(image.chroma_height);
  std::string error;
  if (!WriteOutputFile(yuvOutput, {{image.pixels, luma}, {image.pixels + luma, chroma}, {image.pixels + luma + chroma, chroma}},
                       error))
    return JobResult{kExitBadOutput, "cannot write " + yuvOutput + ": " + error};
  return JobResult();
}

}  // namespace framelift_cli
