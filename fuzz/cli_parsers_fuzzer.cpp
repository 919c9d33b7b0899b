// libFuzzer target: the tool's own parsers of untrusted files (container recognition, program and
// transport stream demultiplexing in chunks, MP4/MOV and Matroska tracks, the start after a seek,
// picture cutting, the sequence header peek and the display aspect) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container_probe.h"
#include "display_shape.h"
#include "indexed_video.h"
#include "iso_media.h"
#include "matroska.h"
#include "memory_access.h"
#include "program_stream.h"
#include "seek_start.h"
#include "sequence_peek.h"
#include "stream_cut.h"

namespace {

// The track of an MP4/MOV or Matroska file: opened, every sample, a seek by time and by offset.
void ReadIndexed(framelift_cli::IndexedVideo& video, const uint8_t* data, size_t size) {
  framelift_cli::MemoryAccess memory(data, size);
  std::string error;
  if (!video.Open(memory, error)) return;
  std::vector<uint8_t> out;
  video.StartAt(0);
  for (int i = 0; i < 4096 && video.Next(out); ++i) {
  }
  uint64_t offset = 0;
  if (video.OffsetOfTime(0.5, offset)) video.StartAt(offset);
  video.StartAt(size / 2);
  for (int i = 0; i < 64 && video.Next(out); ++i) {
  }
}

}  // namespace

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

  // The container the first bytes name, read in chunks as the tool reads it, with a resync (a
  // seek) half way; the video bytes through the seek start and the cutter.
  ProbeResult probe = ProbeContainer(data, size);
  if (probe.container == Container::kMatroska) ReadIndexed(*MakeMatroskaVideo(probe.name), data, size);
  if (probe.container == Container::kIsoMedia) ReadIndexed(*MakeIsoMediaVideo(probe.name), data, size);
  if (!probe.demuxer) return 0;
  const size_t chunk = size > 3 ? 1 + (data[3] % 64) * 37 : 1;
  std::vector<uint8_t> raw;
  std::vector<uint8_t> video;
  std::string error;
  SeekStart seekStart;
  PictureCutter cutter(pictures);
  for (size_t at = 0; at < size; at += chunk) {
    if (at >= size / 2 && at < size / 2 + chunk) probe.demuxer->Resync();
    if (!probe.demuxer->Push(data + at, chunk < size - at ? chunk : size - at, raw, error)) return 0;
    seekStart.Push(raw.data(), raw.size(), video);
    raw.clear();
    if (cutter.Scan(video.data(), video.size()) > video.size()) __builtin_trap();
  }
  probe.demuxer->Finish(raw);
  seekStart.Push(raw.data(), raw.size(), video);
  seekStart.Finish(video);
  if (cutter.Scan(video.data(), video.size()) > video.size()) __builtin_trap();
  return 0;
}
