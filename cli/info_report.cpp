// Sequence parameters and decoded pictures of an input, and its planes as a .yuv file.
#include "info_report.h"

#include <cstdio>

#include "display_shape.h"
#include "framelift_planes.h"
#include "options.h"
#include "output_file.h"
#include "stream_cut.h"

namespace framelift_cli {

namespace {

// Cuts the stream to the wanted number of pictures, decodes the last one left, then prints what
// was found and writes its planes. The cut comes first because the decoder is given only a pointer
// and a length. One DecodedPicture feeds the report, the exit result and the planes, so all three
// describe the same picture. The report goes to standard output, while failures travel back in the
// JobResult.
const char* ChromaName(uint8_t format) {
  switch (format) {
    case 1: return "4:2:0";
    case 2: return "4:2:2";
    case 3: return "4:4:4";
    default: return "reserved";
  }
}

void PrintInfo(const std::string& input, const framelift::DecodedPicture& picture, const InputFacts& facts) {
  std::printf("%s:\n", input.c_str());
  std::printf("  container: %s\n", facts.container.c_str());
  std::printf("  bytes read: %llu\n", static_cast<unsigned long long>(facts.bytesRead));
  if (facts.offset != 0) std::printf("  read from offset: %llu\n", static_cast<unsigned long long>(facts.offset));
  std::printf("  syntax: %s\n", picture.isMpeg2 ? "MPEG-2" : "MPEG-1");
  std::printf("  size: %ux%u\n", picture.width, picture.height);
  std::printf("  chroma format: %s\n", ChromaName(picture.chromaFormat));
  std::printf("  aspect_ratio_information: %u\n", picture.aspectRatioInformation);
  AspectInput aspect;
  aspect.width = picture.width;
  aspect.height = picture.height;
  aspect.aspectRatioInformation = picture.aspectRatioInformation;
  aspect.isMpeg2 = picture.isMpeg2 != 0;
  aspect.displayHorizontalSize = picture.displayHorizontalSize;
  aspect.displayVerticalSize = picture.displayVerticalSize;
  // Only the width can differ from the coded size. MPEG-2 at 720x576 with code 3 and no display
  // size gives 720 * 576 * 16 / (720 * 9) = 1024, shown as 1024x576.
  const PictureSize shown = DisplayAspectSize(aspect);
  std::printf("  display aspect size: %ux%u\n", shown.width, shown.height);
  std::printf("  frame_rate_code: %u\n", picture.frameRateCode);
  // The stored value counts units of 400 bit/s: 10000 prints as 4000000.
  std::printf("  bit_rate: %u bit/s\n", picture.bitRate * 400u);
  std::printf("  progressive_sequence: %u\n", picture.progressiveSequence);
  std::printf("  matrix_coefficients: %u\n", picture.matrixCoefficients);
  if (picture.displayHorizontalSize != 0)
    std::printf("  display size: %ux%u\n", picture.displayHorizontalSize, picture.displayVerticalSize);
  std::printf("  pictures decoded: %d (%s)\n", picture.picturesDecoded, picture.pictureTypes.c_str());
  // The temporary string built for a failure lives until printf returns, so its c_str() stays
  // valid for the call.
  std::printf("  result: %s\n", picture.ok ? "picture" : ("none: " + picture.reason).c_str());
}

}  // namespace

JobResult ReportAndWritePlanes(const std::string& input, const std::vector<uint8_t>& stream, int pictures, bool info,
                               const std::string& yuvOutput, const InputFacts& facts) {
  const size_t length = CutBeforePicture(stream.data(), stream.size(), pictures);
  const framelift::DecodedPicture picture = framelift::DecodeLastPicture(stream.data(), length);
  // Printed before the result is checked, so that a stream without a usable picture still gets its
  // report, with the reason on the last line.
  if (info) PrintInfo(InputName(input), picture, facts);
  if (!picture.ok)
    return JobResult{kExitNoPicture, "no picture could be produced from " + InputName(input) + ": " + picture.reason};
  std::string error;
  // The planes are handed over in the order Y, Cb, Cr, which fixes their order in the output.
  if (!yuvOutput.empty() && !WriteOutputFile(yuvOutput,
                                                 {{picture.y.data(), picture.y.size()},
                                                  {picture.cb.data(), picture.cb.size()},
                                                  {picture.cr.data(), picture.cr.size()}},
                                                 error))
    return JobResult{kExitBadOutput, "cannot write " + yuvOutput + ": " + error};
  return JobResult();
}

}  // namespace framelift_cli
