// One input to one picture file: read, cut to the pictures the library takes, decode, resize,
// encode, write so that no reader takes a partial picture for a whole one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_writers.h"
#include "library_picture.h"
#include "seek_option.h"

namespace framelift_cli {

struct PictureSettings {
  ImageFormat format = ImageFormat::kBmp;
  uint32_t size = 0;          // fit in size x size; 0 keeps the size
  bool displayAspect = false;
  int pictures = 30;          // pictures handed to the library
  SeekPosition seek;          // where they are taken from
};

// kExitOk, or an exit code with the error line to show after "framelift: ".
struct JobResult {
  int exitCode = 0;
  std::string message;
};

// How an input is named in messages ("standard input" for "-").
std::string InputName(const std::string& input);

// Reads `input` ("-": standard input) and writes its picture to `output`.
JobResult WritePictureFile(const std::string& input, const std::string& output, const PictureSettings& settings);

// As WritePictureFile, for a stream already read; `stream` holds the whole input.
JobResult WritePictureOfStream(const std::string& input, const std::vector<uint8_t>& stream,
                               const std::string& output, const PictureSettings& settings);

class VideoSource;
enum class Candidate;

// Writes a picture already decoded from the `length` bytes at `stream`.
JobResult WriteDecodedPicture(const std::string& input, const uint8_t* stream, size_t length, LibraryPicture picture,
                              const std::string& output, const PictureSettings& settings);

// Reads the stream of an opened input as the settings ask (from the start, or at the seek
// position) and decodes its picture.
JobResult ChoosePicture(VideoSource& source, const PictureSettings& settings, std::vector<uint8_t>& stream,
                        LibraryPicture& picture, uint64_t& offset);

// No picture, a nearly uniform one or a good one.
Candidate JudgeBitmap(const LibraryPicture& picture);

}  // namespace framelift_cli
