// The picture pipeline of one input.
#include "picture_job.h"

#include "bmp_layout.h"
#include "display_shape.h"
#include "library_picture.h"
#include "options.h"
#include "output_file.h"
#include "scale.h"
#include "seek_position.h"
#include "sequence_peek.h"
#include "stage_timings.h"
#include "stream_cut.h"
#include "video_source.h"

namespace framelift_cli {

namespace {

// Takes one input from video stream to picture file. WritePictureFile opens a VideoSource, has
// ChoosePicture select and decode a stretch of video, and passes the result to
// WriteDecodedPicture; WritePictureOfStream cuts and decodes a stream already in memory and joins
// at that last step. WriteDecodedPicture settles the size, scales if needed, encodes and writes.
// It reads the decoded bitmap through views, so the LibraryPicture must outlast their use. Errors
// travel back as a JobResult with an exit code and a message.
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
    // A value of 0 or more from the library is preferred, cut to its low four bits; a negative one
    // makes the value peeked from the stream stand in.
    aspect.aspectRatioInformation = picture.aspectRatioInformation >= 0
                                        ? static_cast<uint8_t>(picture.aspectRatioInformation & 15)
                                        : peek.aspectRatioInformation;
    aspect.isMpeg2 = peek.isMpeg2;
    aspect.displayHorizontalSize = peek.displayHorizontalSize;
    aspect.displayVerticalSize = peek.displayVerticalSize;
    size = DisplayAspectSize(aspect);
  }
  // Fitting comes after the aspect change so that the limit holds for the size written, not for
  // the coded one.
  if (settings.size != 0) size = FitWithin(size, settings.size);
  return size;
}

}  // namespace

// Resizes, encodes and writes a decoded picture. The library's bitmap is read in place: scaled
// from its rows, or encoded from them when the size stays.
JobResult WriteDecodedPicture(const std::string& input, const uint8_t* stream, size_t length, LibraryPicture picture,
                              const std::string& output, const PictureSettings& settings) {
  const std::string noPicture = "no picture could be produced from " + InputName(input) + ": ";
  if (!picture.ok) return Failure(kExitNoPicture, noPicture + picture.reason);

  const PictureSize size = TargetSize(picture, stream, length, settings);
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
    // Once scaled, the library's bitmap is not needed for encoding. This must stay after Resize,
    // which reads the bitmap through `image`, and the view moves to `scaled` before it is used
    // again.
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
  // `file` now holds the whole encoded output, so the picture is dropped before writing; without a
  // resize `image` still refers to it and must not be used from here on.
  picture = LibraryPicture();
  const bool written = WriteOutputFile(output, {{file.data(), file.size()}}, error);
  MarkStage(Stage::kWrite);
  if (!written) return Failure(kExitBadOutput, "cannot write " + output + ": " + error);
  return JobResult();
}

Candidate JudgeBitmap(const LibraryPicture& picture) {
  if (!picture.ok) return Candidate::kNoPicture;
  // Luma of every fourth sample of every fourth row.
  const RgbView view = picture.View();
  // Rounded up to match the loops below: a width of 10 gives 3 samples, at x = 0, 4 and 8.
  const size_t width = (view.width + 3) / 4;
  const size_t height = (view.height + 3) / 4;
  std::vector<uint8_t> luma;
  luma.reserve(width * height);
  // Position of blue within a sample, with red at the other end: 0 and 2 for BGR, 2 and 0 for RGB.
  const int blue = view.bgr ? 0 : 2;
  for (uint32_t y = 0; y < view.height; y += 4) {
    // The row number is made signed so that a negative stride, as for a bottom-up bitmap viewed
    // from its top row, steps backwards.
    const uint8_t* row = view.top + view.stride * static_cast<ptrdiff_t>(y);
    for (uint32_t x = 0; x < view.width; x += 4) {
      const uint8_t* p = row + 3 * size_t{x};
      // The weights add up to 256, so the shift brings the sum back to 0..255: white gives 255 *
      // 256 >> 8 = 255.
      luma.push_back(static_cast<uint8_t>((29 * p[blue] + 150 * p[1] + 77 * p[2 - blue]) >> 8));
    }
  }
  return NearlyUniform(luma.data(), width, height, width, 1) ? Candidate::kUniform : Candidate::kGood;
}

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

// settings.seek plays no part here: the pictures are taken from the start of the stream. The
// decoder and the size calculation both see just the first `length` bytes.
JobResult WritePictureOfStream(const std::string& input, const std::vector<uint8_t>& stream,
                               const std::string& output, const PictureSettings& settings) {
  const size_t length = CutBeforePicture(stream.data(), stream.size(), settings.pictures);
  MarkStage(Stage::kCut);
  LibraryPicture picture = DecodeWithLibrary(stream.data(), length);
  MarkStage(Stage::kLibrary);
  const JobResult result = WriteDecodedPicture(input, stream.data(), length, std::move(picture), output, settings);
  PrintTimings(InputName(input));
  return result;
}

JobResult ChoosePicture(VideoSource& source, const PictureSettings& settings, std::vector<uint8_t>& stream,
                        LibraryPicture& picture, uint64_t& offset) {
  return ChooseStream(
      source, settings.seek, settings.pictures,
      [&picture](const std::vector<uint8_t>& candidate) {
        // Reading, demultiplexing and cutting go together, chunk by chunk: all of it is "read".
        MarkStage(Stage::kRead);
        // Each call replaces `picture`, so the caller is left with the last candidate decoded.
        picture = DecodeWithLibrary(candidate.data(), candidate.size());
        MarkStage(Stage::kLibrary);
        return JudgeBitmap(picture);
      },
      stream, offset);
}

// A failure to open the input or choose a picture returns before the timings are printed; a
// failure in WriteDecodedPicture still prints them.
JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings) {
  StartTimings();
  VideoSource source;
  JobResult result = source.Open(input);
  if (result.exitCode != kExitOk) return result;
  std::vector<uint8_t> stream;
  LibraryPicture picture;
  uint64_t offset = 0;
  result = ChoosePicture(source, settings, stream, picture, offset);
  if (result.exitCode != kExitOk) return result;
  result = WriteDecodedPicture(input, stream.data(), stream.size(), std::move(picture), output, settings);
  PrintTimings(InputName(input));
  return result;
}

}  // namespace framelift_cli
