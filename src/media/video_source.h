// One input opened once: its container told from its first bytes, and its video elementary stream
// read in chunks, from the start or from any offset, only until the cut after the pictures the
// library is to decode is known (or the input ends).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/container_probe.h"
#include "media/indexed_video.h"
#include "media/byte_reader.h"
#include "media/media_result.h"
#include "media/seek_start.h"
#include "media/stream_search.h"

namespace framelift::media {

// The first bytes kept and looked at to tell the container.
constexpr size_t kHeadSize = size_t{64} << 10;
// Bytes asked of the file or pipe at a time.
constexpr size_t kReadChunk = size_t{64} << 10;
// The most video bytes gathered for one call of the library: 30 pictures take far less even at the
// highest MPEG-2 bit rates, so a file without picture start codes is never gathered whole.
constexpr size_t kVideoLimit = size_t{128} << 20;
// The most input read (by all the reads of a source together, its first bytes included) while its
// video has shown no sequence header: past it the input is refused, so that a file without MPEG
// video is not read whole, with a seek or without.
constexpr uint64_t kSequenceSearchLimit = uint64_t{16} << 20;

struct ReadRequest {
  uint64_t offset = 0;
  int pictures = 1;
  // The cut follows the first intra frame instead, if it comes within `pictures` pictures.
  bool firstIntraFrame = false;
  // Reading stops at this byte of the input when no intra picture has been kept by then (a
  // back-off reads only the bytes before the position tried last).
  uint64_t stopAt = ~uint64_t{0};
  // When not negative, the stream starts at the first sequence header this many seconds after its
  // start (see time_start.h): a seek by time in an input read forward only.
  double startSeconds = -1;
  // The stream is cut after `pictures` pictures whatever damage they hold, with no search for an
  // intact one: for reads that look only at headers and time codes (see seek_position.cpp).
  bool anyPicture = false;
};

class VideoSource {
 public:
  explicit VideoSource(ByteReader& reader) : reader_(reader) {}

  // Reads the first bytes and probes them. A failure is FRAMELIFT_MEDIA_UNREADABLE,
  // FRAMELIFT_MEDIA_UNSUPPORTED for a container or codec the library does not read (named in the
  // message), or FRAMELIFT_MEDIA_NO_PICTURE with "empty input" for an input without a byte.
  MediaResult Open(int programNumber = 0);

  // Reads the video from `request.offset` and cuts it after `request.pictures` pictures into
  // `stream`. Reading starts at the packet boundary at or before the offset, and the stream is
  // handed on from its first sequence header there, without the pictures that predict from before
  // it (see seek_start.h): at offset 0 as well, so that a file cut anywhere gives its pictures.
  // `reachedEnd` tells whether the input ended before the cut. Once kSequenceSearchLimit bytes of
  // input have been read (by all the reads together) without a sequence header in the video, the
  // read fails (FRAMELIFT_MEDIA_UNSUPPORTED when the container gave no video bytes, else
  // FRAMELIFT_MEDIA_NO_PICTURE).
  MediaResult Read(const ReadRequest& request, std::vector<uint8_t>& stream, bool& reachedEnd);

  // The damage of the stream the last Read gave: its damaged byte ranges (reported by the
  // demultiplexer) and how far they reach its last picture. A Read whose stream reaches the cut
  // with a damaged last picture goes on to the next intact intra frame within a budget
  // (stream_search.h) and hands on the least damaged stream when none is found.
  const StreamDamage& Damage() const { return damage_; }

  // The offset of the first key frame at or after `seconds`, from the container's own index;
  // false when it has none.
  bool OffsetOfTime(double seconds, uint64_t& offset) {
    return indexed_ != nullptr && indexed_->OffsetOfTime(seconds, offset);
  }

  // For a Read by time: the offset of the chunk in which the stream started.
  uint64_t TimeStartOffset() const { return timeStartOffset_; }

  // The part of a decoded picture of `width` x `height` the container says is shown.
  DisplayWindow Window(uint32_t width, uint32_t height) const {
    return probe_.demuxer ? probe_.demuxer->Window(width, height) : DisplayWindow();
  }

  // Why the reads gave no video bytes to decode, in the words of what was found (then `where`,
  // when given): FRAMELIFT_MEDIA_UNSUPPORTED when the container gave no video, else
  // FRAMELIFT_MEDIA_NO_PICTURE, naming what the last Read found after a sequence header (for a
  // Read by time: an input that ended before the time, or no sequence header after it; else no
  // picture header, or no intra picture to start from).
  MediaResult NothingToDecode(const std::string& where = std::string()) const;

  // The sequence header (with its extensions) the last Read found but handed on no picture after;
  // empty when there was none.
  const std::vector<uint8_t>& UnusedSequence() const { return unusedSequence_; }

  const std::string& ContainerName() const { return probe_.name; }
  Container Kind() const { return probe_.container; }
  ByteReader& Reader() { return reader_; }

 private:
  MediaResult ReadIndexed(const ReadRequest& request, std::vector<uint8_t>& stream, bool& reachedEnd);
  struct Gathering;
  // Positions the reader and the demultiplexer for a Read at `offset`.
  MediaResult StartReading(uint64_t offset);
  // Reads chunks through the demultiplexer into the stream until it is chosen or the input ends.
  MediaResult Gather(const ReadRequest& request, Gathering& gathering, std::vector<uint8_t>& stream, bool& reachedEnd);

  ByteReader& reader_;
  ProbeResult probe_;
  // What the last Read found when it handed on no stream.
  enum class Empty { kNoSequence, kNoPicture, kNoIntra, kBeforeTime, kNoSequenceAfterTime };
  void NoteEmpty(const SeekStart& start);

  Empty empty_ = Empty::kNoSequence;
  StreamDamage damage_;
  std::vector<uint8_t> unusedSequence_;
  uint64_t timeStartOffset_ = 0;
  bool used_ = false;  // a Read has run: the demuxer holds state from it
  bool sawSequence_ = false;  // the video read so far (any Read, the first bytes included) held a sequence header
  bool gaveVideo_ = false;        // the demultiplexer has given video bytes
  bool readElsewhere_ = false;    // a Read has started past the first byte
  std::vector<uint8_t> pipeBytes_;  // a pipe read whole for a container read through its index
  std::unique_ptr<RandomAccess> access_;
  std::unique_ptr<IndexedVideo> indexed_;
};

}  // namespace framelift::media
