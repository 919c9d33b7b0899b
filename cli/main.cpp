// framelift: write the last picture of a short MPEG video stream as a bitmap or as planes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framelift.h"
#include "framelift_planes.h"
#include "options.h"
#include "output_file.h"

using namespace framelift_cli;

namespace {

void Fail(const std::string& line) { std::fprintf(stderr, "framelift: %s\n", line.c_str()); }

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

const char* ChromaName(uint8_t format) {
  switch (format) {
    case 1: return "4:2:0";
    case 2: return "4:2:2";
    case 3: return "4:4:4";
    default: return "reserved";
  }
}

// Calls the library as a host does: a buffer with the cancel-flag pointer, then the stream.
int WriteBitmap(const std::string& input, const std::vector<uint8_t>& stream, const std::string& output) {
  static const int32_t cancelFlag = 0;
  const int32_t* flagAddress = &cancelFlag;
  std::vector<uint8_t> buffer(sizeof flagAddress + stream.size());
  std::memcpy(buffer.data(), &flagAddress, sizeof flagAddress);
  if (!stream.empty()) std::memcpy(buffer.data() + sizeof flagAddress, stream.data(), stream.size());
  int16_t aspect = -1;
  void* block = FrameliftEx(buffer.data(), static_cast<uint32_t>(stream.size()), &aspect);
  if (block == nullptr) {
    const framelift::DecodedPicture why = framelift::DecodeLastPicture(stream.data(), stream.size());
    Fail("no picture could be produced from " + input + ": " +
         (why.ok ? std::string("the bitmap could not be allocated") : why.reason));
    return kExitNoPicture;
  }
  const uint8_t* info = static_cast<const uint8_t*>(GlobalLock(block));
  const uint32_t imageSize = ReadLe32(info + 20);
  uint8_t fileHeader[14] = {'B', 'M'};
  PutLe32(fileHeader + 2, 14 + 40 + imageSize);
  PutLe32(fileHeader + 10, 14 + 40);
  std::string error;
  const bool ok = WriteFileAtomically(output, {{fileHeader, sizeof fileHeader}, {info, 40 + size_t{imageSize}}}, error);
  GlobalUnlock(block);
  GlobalFree(block);
  if (!ok) {
    Fail("cannot write " + output + ": " + error);
    return kExitBadOutput;
  }
  return kExitOk;
}

void PrintInfo(const std::string& input, const framelift::DecodedPicture& picture) {
  std::printf("%s:\n", input.c_str());
  std::printf("  syntax: %s\n", picture.isMpeg2 ? "MPEG-2" : "MPEG-1");
  std::printf("  size: %ux%u\n", picture.width, picture.height);
  std::printf("  chroma format: %s\n", ChromaName(picture.chromaFormat));
  std::printf("  aspect_ratio_information: %u\n", picture.aspectRatioInformation);
  std::printf("  frame_rate_code: %u\n", picture.frameRateCode);
  std::printf("  bit_rate: %u bit/s\n", picture.bitRate * 400u);
  std::printf("  progressive_sequence: %u\n", picture.progressiveSequence);
  std::printf("  matrix_coefficients: %u\n", picture.matrixCoefficients);
  if (picture.displayHorizontalSize != 0)
    std::printf("  display size: %ux%u\n", picture.displayHorizontalSize, picture.displayVerticalSize);
  std::printf("  pictures decoded: %d (%s)\n", picture.picturesDecoded, picture.pictureTypes.c_str());
  std::printf("  result: %s\n", picture.ok ? "picture" : ("none: " + picture.reason).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    Fail(error);
    std::fprintf(stderr, "Try 'framelift --help' for more information.\n");
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("framelift %s\n", FRAMELIFT_VERSION_STRING);
    return kExitOk;
  }
  const std::string& input = options.inputs.front();
  std::vector<uint8_t> stream;
  if (!ReadWholeFile(input, stream, error)) {
    Fail("cannot read " + input + ": " + error);
    return kExitBadInput;
  }
  if (stream.size() > 0x7FFFFFFFu) {
    Fail("no picture could be produced from " + input + ": input of 2 GiB or more");
    return kExitNoPicture;
  }

  int status = kExitOk;
  if (!options.output.empty()) status = WriteBitmap(input, stream, options.output);
  if (status == kExitOk && (options.info || !options.yuvOutput.empty())) {
    const framelift::DecodedPicture picture = framelift::DecodeLastPicture(stream.data(), stream.size());
    if (options.info) PrintInfo(input, picture);
    if (!options.yuvOutput.empty()) {
      if (!picture.ok) {
        Fail("no picture could be produced from " + input + ": " + picture.reason);
        return kExitNoPicture;
      }
      if (!WriteFileAtomically(options.yuvOutput,
                               {{picture.y.data(), picture.y.size()},
                                {picture.cb.data(), picture.cb.size()},
                                {picture.cr.data(), picture.cr.size()}},
                               error)) {
        Fail("cannot write " + options.yuvOutput + ": " + error);
        return kExitBadOutput;
      }
    } else if (!picture.ok) {
      status = kExitNoPicture;
    }
  }
  return status;
}
