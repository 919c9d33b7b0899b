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

}  // namespace

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

JobResult WritePictureOfStream(const std::string& input, const std::vector<uint8_t>& stream,
                               const std::string& output, const PictureSettings& settings) {
  const std::string noPicture = "no picture could be produced from " + InputName(input) + ": ";
  const size_t length = CutBeforePicture(stream.data(), stream.size(), settings.pictures);
  LibraryPicture picture = DecodeWithLibrary(stream.data(), length);
  if (!picture.ok) return Failure(kExitNoPicture, noPicture + picture.reason);

  const PictureSize size = TargetSize(picture, stream.data(), length, settings);
  const bool resized = size.width != picture.width || size.height != picture.height;
  std::vector<uint8_t> file;
  std::string error;
  if (settings.format == ImageFormat::kBmp && !resized) {
    // The library's own bitmap, behind a BITMAPFILEHEADER.
    uint8_t fileHeader[kFileHeaderSize] = {};
    PutFileHeader(fileHeader, static_cast<uint32_t>(sizeof fileHeader + picture.dib.size()));
    std::vector<std::pair<const void*, size_t>> pieces = {{fileHeader, sizeof fileHeader},
                                                          {picture.dib.data(), picture.dib.size()}};
    if (!WriteFileAtomically(output, pieces, error)) return Failure(kExitBadOutput, "cannot write " + output + ": " + error);
    return JobResult();
  }

  RgbImage image;
  if (!BitmapToRgb(picture, image)) return Failure(kExitNoPicture, noPicture + "out of memory");
  picture.dib = std::vector<uint8_t>();
  if (resized) {
    RgbImage scaled;
    if (!Resize(image, size.width, size.height, scaled)) return Failure(kExitNoPicture, noPicture + "out of memory");
    image = std::move(scaled);
  }
  bool encoded = false;
  switch (settings.format) {
    case ImageFormat::kPng: encoded = EncodePng(image, file, error); break;
    case ImageFormat::kPpm: encoded = EncodePpm(image, file, error); break;
    case ImageFormat::kBmp: encoded = EncodeBmp(image, file, error); break;
    case ImageFormat::kNone: error = "no output format"; break;
  }
  if (!encoded) return Failure(kExitNoPicture, noPicture + error);
  if (!WriteFileAtomically(output, {{file.data(), file.size()}}, error))
    return Failure(kExitBadOutput, "cannot write " + output + ": " + error);
  return JobResult();
}

JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings) {
  std::vector<uint8_t> stream;
  std::string error;
  if (!ReadWholeFile(input, stream, error)) return Failure(kExitBadInput, "cannot read " + InputName(input) + ": " + error);
  UseVideoStreamOfProgramStream(stream);
  return WritePictureOfStream(input, stream, output, settings);
}

}  // namespace framelift_cli
