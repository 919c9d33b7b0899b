// Reading an input's video in chunks until the cut is known.
#include "video_source.h"

#include "options.h"
#include "seek_start.h"
#include "stream_cut.h"

namespace framelift_cli {

JobResult VideoSource::Open(const std::string& input) {
  input_ = input;
  std::string error;
  if (!reader_.Open(input, kHeadSize, error))
    return JobResult{kExitBadInput, "cannot read " + InputName(input) + ": " + error};
  // Only the head, at most 64 KiB, is probed, so a refusal is decided without reading the rest of
  // the input.
  probe_ = ProbeContainer(reader_.Head().data(), reader_.Head().size());
  if (!probe_.refusal.empty())
    return JobResult{kExitNoPicture, "no picture could be produced from " + InputName(input) + ": " + probe_.refusal};
  return JobResult();
}

JobResult VideoSource::Read(uint64_t offset, bool fromMiddle, int pictures, std::vector<uint8_t>& stream,
                            bool& reachedEnd) {
  stream.clear();
  reachedEnd = false;
  VideoDemuxer& demuxer = *probe_.demuxer;
  std::string error;
  uint64_t start = offset == 0 ? 0 : demuxer.AlignSeek(offset);
  if (!reader_.SeekTo(start, error)) {
    // A pipe already read past the offset: go on from where it is.
    if (reader_.Seekable()) return JobResult{kExitBadInput, "cannot read " + InputName(input_) + ": " + error};
    start = reader_.Position();
    // The bytes before this position are gone, so even a request for offset 0 now has to pass
    // through `seekStart`.
    fromMiddle = true;
  }
  // A first read from offset 0 finds the demuxer fresh; a repeated read needs the resync even when
  // it starts at 0 again.
  if (used_ || start != 0) demuxer.Resync();
  used_ = true;
  SeekStart seekStart;
  PictureCutter cutter(pictures);
  std::vector<uint8_t> raw;
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    const long got = reader_.Read(chunk.data(), chunk.size(), error);
    if (got < 0) return JobResult{kExitBadInput, "cannot read " + InputName(input_) + ": " + error};
    if (got == 0) {
      reachedEnd = true;
      break;
    }
    if (!demuxer.Push(chunk.data(), static_cast<size_t>(got), fromMiddle ? raw : stream, error))
      return JobResult{kExitNoPicture, "no picture could be produced from " + InputName(input_) + ": " + error};
    if (fromMiddle) {
      // `raw` holds only this chunk's video and is emptied afterwards, so no byte is pushed twice,
      // while `stream` keeps growing across chunks.
      seekStart.Push(raw.data(), raw.size(), stream);
      raw.clear();
    }
    const size_t cut = cutter.Scan(stream.data(), stream.size());
    if (cutter.Found()) {
      stream.resize(cut);
      return JobResult();
    }
    // Tested after a whole chunk is added, so `stream` can end somewhat above the limit;
    // `reachedEnd` stays false on this way out.
    if (stream.size() >= kVideoLimit) break;
  }
  // Order matters: the demuxer's remaining bytes must pass through `seekStart` before that is
  // finished in turn, and only then is `stream` complete for the last scan.
  demuxer.Finish(fromMiddle ? raw : stream);
  if (fromMiddle) {
    seekStart.Push(raw.data(), raw.size(), stream);
    seekStart.Finish(stream);
  }
  stream.resize(cutter.Scan(stream.data(), stream.size()));
  return JobResult();
}

}  // namespace framelift_cli
