// libFuzzer target: the tool's own parsers of untrusted files (program stream demultiplexing,
// picture cutting, the sequence header peek and the display aspect) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display_shape.h"
#include "program_stream.h"
#include "sequence_peek.h"
#include "stream_cut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace framelift_cli;
  std::vector<uint8_t> stream(data, data + size);
  UseVideoStreamOfProgramStream(stream);
  const int pictures = size == 0 ? 30 : 1 + data[0] % 30;
  const size_t cut = CutBeforePicture(stream.data(), stream.size(), pictures);
  if (cut > stream.size()) __builtin_trap();
  const SequencePeek peek = PeekSequence(stream.data(), cut);
  AspectInput aspect;
  aspect.width = size > 1 ? data[1] : 0;
  aspect.height = size > 2 ? data[2] : 0;
  aspect.aspectRatioInformation = peek.aspectRatioInformation;
  aspect.isMpeg2 = peek.isMpeg2;
  aspect.displayHorizontalSize = peek.displayHorizontalSize;
  aspect.displayVerticalSize = peek.displayVerticalSize;
  (void)DisplayAspectSize(aspect);
  return 0;
}
