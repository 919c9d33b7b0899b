// The picture pipeline of one input.
#include "picture_job.h"

#include "bmp_layout.h"
#include "display_shape.h"
#include "library_picture.h"
#include "options.h"
#include "output_file.h"
#include "program_stream.h"
#include "scale.h"
#include "sequence_peek.h"
#include "stage_timings.h"
#include "stream_cut.h"

namespace framelift_cli {

namespace {

JobResult Failure(int exitCode, std::string message) { return JobResult{exitCode, std::move(message)}; }

// The size the picture is written at.
PictureSize TargetSize(const LibraryPicture& picture, const uint8_t* stream, size_t length,
                       const PictureSettings& settings) {
  PictureSize size{picture.width, picture.height};
  if (settings.displayAspect) {
    const SequencePeek peek = PeekSequence(stream, length);
    AspectInput aspect;
    aspect.width = picture.width;
    aspect.height = picture.height;
    aspect.aspectRatioInformation = picture.aspectRatioInformation >= 0
                                        ? static_cast<uint8_t>(picture.aspectRatioInformation & 15)
                                        : peek.aspectRatioInformation;
    aspect.isMpeg2 = peek.isMpeg2;
    aspect.displayHorizontalSize = peek.displayHorizontalSize;
    aspect.displayVerticalSize = peek.displayVerticalSize;
    size = DisplayAspectSize(aspect);
  }
  if (settings.size != 0) size = FitWithin(size, settings.size);
  return size;
}

// Decodes, resizes, encodes and writes. The library's bitmap is read in place: scaled from its
// rows, or encoded from them when the size stays.
JobResult WritePicture(const std::string& input, const std::vector<uint8_t>& stream, const std::string& output,
                       const PictureSettings& settings) {
  const std::string noPicture = "no picture could be produced from " + InputName(input) + ": ";
  const size_t length = CutBeforePicture(stream.data(), stream.size(), settings.pictures);
  MarkStage(Stage::kCut);
  LibraryPicture picture = DecodeWithLibrary(stream.data(), length);
  MarkStage(Stage::kLibrary);
  if (!picture.ok) return Failure(kExitNoPicture, noPicture + picture.reason);

  const PictureSize size = TargetSize(picture, stream.data(), length, settings);
  const bool resized = size.width != picture.width || size.height != picture.height;
  std::string error;
  if (settings.format == ImageFormat::kBmp && !resized) {
    // The library's own bitmap, behind a BITMAPFILEHEADER.
    uint8_t fileHeader[kFileHeaderSize] = {};
    PutFileHeader(fileHeader, static_cast<uint32_t>(sizeof fileHeader + picture.dibSize));
    const OutputPieces pieces = {{fileHeader, sizeof fileHeader}, {picture.dib, picture.dibSize}};
    const bool written = WriteOutputFile(output, pieces, error);
    MarkStage(Stage::kWrite);
    if (!written) return Failure(kExitBadOutput, "cannot write " + output + ": " + error);
    return JobResult();
  }

  RgbImage scaled;
  RgbView image = picture.View();
  if (resized) {
    if (!Resize(image, size.width, size.height, scaled)) return Failure(kExitNoPicture, noPicture + "out of memory");
    picture = LibraryPicture();
    image = scaled;
    MarkStage(Stage::kScale);
  }
  std::vector<uint8_t> file;
  bool encoded = false;
  switch (settings.format) {
    case ImageFormat::kPng: encoded = EncodePng(image, file, error); break;
    case ImageFormat::kPpm: encoded = EncodePpm(image, file, error); break;
    case ImageFormat::kBmp: encoded = EncodeBmp(image, file, error); break;
    case ImageFormat::kNone: error = "no output format"; break;
  }
  MarkStage(Stage::kEncode);
  if (!encoded) return Failure(kExitNoPicture, noPicture + error);
  picture = LibraryPicture();
  const bool written = WriteOutputFile(output, {{file.data(), file.size()}}, error);
  MarkStage(Stage::kWrite);
  if (!written) return Failure(kExitBadOutput, "cannot write " + output + ": " + error);
  return JobResult();
}

}  // namespace

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

JobResult WritePictureOfStream(const std::string& input, const std::vector<uint8_t>& stream,
                               const std::string& output, const PictureSettings& settings) {
  const JobResult result = WritePicture(input, stream, output, settings);
  PrintTimings(InputName(input));
  return result;
}

JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings) {
  StartTimings();
  std::vector<uint8_t> stream;
  std::string error;
  if (!ReadWholeFile(input, stream, error)) return Failure(kExitBadInput, "cannot read " + InputName(input) + ": " + error);
  MarkStage(Stage::kRead);
  UseVideoStreamOfProgramStream(stream);
  MarkStage(Stage::kDemultiplex);
  return WritePictureOfStream(input, stream, output, settings);
}

}  // namespace framelift_cli
