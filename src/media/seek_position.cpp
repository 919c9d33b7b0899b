// Turning a seek position into a byte offset and choosing the picture shown.
#include "media/seek_position.h"

#include <cmath>

#include "media/start_code.h"
#include "media/stream_time.h"

namespace framelift::media {

namespace {

constexpr int kLaterTries = 3;            // later positions tried after a nearly uniform picture
constexpr double kLaterStep = 0.05;       // of the file size, between those positions
constexpr uint64_t kPipeStep = 8u << 20;  // the same when the size is not known
constexpr double kUniformDeviation = 2.5;

constexpr uint64_t kTailBytes = 2u << 20;  // read at the end of a file for its last time code
// A back-off window grows from 1/32 of the file (at most kFirstBack) by doubling up to kLargestBack;
// each window is read up to kOverlap past the position tried before it, so that a sequence header
// and I picture (or a transport packet's PES) across that position are found. The bytes read
// recently are kept (kKeptBytes: the first blocks of the last runs, and the last bytes read for the
// rate), so that the overlap is not taken from the reader again.
constexpr uint64_t kFirstBack = 64u << 10;
constexpr uint64_t kLargestBack = 2u << 20;
constexpr uint64_t kOverlap = (RecentBlocks::kRunHead - 1) * RecentBlocks::kBlockSize;  // inside the blocks kept
constexpr size_t kKeptBytes = size_t{3} << 20;
// The time code at the middle of the file may stray this far (as a fraction of the time between
// the first and the last) from where the file's size puts it.
constexpr double kMiddleTolerance = 0.25;

double FrameRate(const uint8_t* data, size_t size) {
  size_t at = FindStartCode(data, size, 0);
  while (at < size && data[at + 3] != kSequenceHeaderCode) at = FindStartCode(data, size, at + 3);
  if (at + 8 > size) return 0;
  const uint8_t code = data[at + 7] & 15;
  return FrameRateOfCode(code);
}

// The group of pictures time codes (6.2.2.6) of a stretch of stream, in seconds: the first one, and
// the last one plus the pictures after it; `increasing` is false when a group's time code is not
// above the one before (a restarted or concatenated recording). Negative without a group header.
struct GroupTimes {
  double first = -1;
  double last = -1;
  bool increasing = true;
};

GroupTimes TimesOf(const std::vector<uint8_t>& stream, double rate) {
  const uint8_t* data = stream.data();
  const size_t size = stream.size();
  GroupTimes times;
  int after = 0;
  for (size_t at = FindStartCode(data, size, 0); at < size; at = FindStartCode(data, size, at + 3)) {
    if (data[at + 3] == kPictureStartCode) ++after;
    if (data[at + 3] != kGroupStartCode || at + 8 > size) continue;
    const double time = GroupTimeCode(data + at + 4, rate);
    if (times.first < 0) times.first = time;
    if (times.last >= 0 && time <= times.last) times.increasing = false;
    times.last = time;
    after = 0;
  }
  if (times.last >= 0) times.last += after / rate;
  return times;
}

// The group times of the stream read at `offset` (its first `pictures` pictures; 0: to the end),
// stopping at `stopAt` when no intra picture comes first.
MediaResult TimesAt(VideoSource& source, uint64_t offset, int pictures, double frameRate, uint64_t stopAt,
                    GroupTimes& times) {
  std::vector<uint8_t> stream;
  bool reachedEnd = false;
  ReadRequest request;
  request.offset = offset;
  request.pictures = pictures;
  request.stopAt = stopAt;
  request.anyPicture = true;  // time codes only: no search for an intact picture
  MediaResult result = source.Read(request, stream, reachedEnd);
  times = TimesOf(stream, frameRate);
  return result;
}

// Bytes per second, from the first of these that is known:
//  - the file size over the time between its first and its last group time codes, when they
//    increase: in the last bytes, and from the start through the middle to the end, where (in a
//    file longer than twice the last bytes read) the middle one lies within kMiddleTolerance of
//    where the size puts it;
//  - the last bytes over the time their own group time codes span, when those increase (a file
//    whose time codes restart earlier);
//  - the sequence header's bit rate (often the peak rate, not the mean);
// else 0.
MediaResult ByteRate(VideoSource& source, double& rate) {
  rate = 0;
  std::vector<uint8_t> stream;
  bool reachedEnd = false;
  ReadRequest first;
  first.anyPicture = true;  // headers and time codes only: no search for an intact picture
  MediaResult result = source.Read(first, stream, reachedEnd);
  if (!result.Ok()) return result;
  const uint64_t bitRate = SequenceBitRate(stream.data(), stream.size());
  const double frameRate = FrameRate(stream.data(), stream.size());
  const uint64_t size = source.Reader().Size();
  if (frameRate > 0 && size > 0) {
    const double first = TimesOf(stream, frameRate).first;
    const uint64_t tail = size > kTailBytes ? size - kTailBytes : 0;
    GroupTimes end;
    source.Reader().KeepEvery(true);  // a seek near the end reads them again
    result = TimesAt(source, tail, 0, frameRate, ~uint64_t{0}, end);
    source.Reader().KeepEvery(false);
    if (!result.Ok()) return result;
    bool whole = end.increasing && first >= 0 && end.first > first;
    if (whole && size / 2 < tail) {  // the last bytes begin after the middle
      GroupTimes middle;
      result = TimesAt(source, size / 2, 1, frameRate, tail, middle);
      if (!result.Ok()) return result;
      const double where = (middle.first - first) / (end.last - first);
      whole = middle.first > first && middle.first < end.first && where > 0.5 - kMiddleTolerance &&
              where < 0.5 + kMiddleTolerance;
    }
    if (whole || (tail == 0 && end.increasing && first >= 0 && end.last > first)) {
      rate = static_cast<double>(size) / (end.last - first);
      return MediaResult();
    }
    if (end.increasing && tail > 0 && end.first >= 0 && end.last > end.first) {
      rate = static_cast<double>(size - tail) / (end.last - end.first);
      return MediaResult();
    }
  }
  rate = static_cast<double>(bitRate) / 8.0;
  return MediaResult();
}

// The byte offset of a seek: a percentage of the size, the container's index, or the byte rate;
// `startSeconds` is set instead when the time must be found by reading forward (a pipe, or a file
// of unknown rate).
MediaResult SeekTarget(VideoSource& source, const SeekRequest& seek, uint64_t& target, double& startSeconds) {
  ByteReader& reader = source.Reader();
  const uint64_t size = reader.Size();
  if (seek.kind == FRAMELIFT_SEEK_PERCENT) {
    target = static_cast<uint64_t>(static_cast<double>(size) * seek.value / 100.0);
  } else if (!source.OffsetOfTime(seek.value, target)) {
    if (!reader.Seekable()) {
      startSeconds = seek.value;
    } else {
      double rate = 0;
      MediaResult result = ByteRate(source, rate);
      if (!result.Ok()) return result;
      // Up to 1e9 s at a header rate of up to 5.4e10 bytes/s: beyond what a uint64_t holds, and a
      // double converted out of range is undefined.
      const double bytes = seek.value * rate;
      target = bytes < 1.8e19 ? static_cast<uint64_t>(bytes) : ~uint64_t{0};
      if (rate == 0) startSeconds = seek.value;  // no rate: the time is found by reading forward
    }
  }
  if (size != 0 && target >= size) target = size - 1;
  return MediaResult();
}

// Reads earlier and earlier windows before `limit` until one gives a picture. Each window is read
// only up to the position tried before it (and kOverlap past it, kept from that read), so that the
// file is read once at most.
MediaResult BackOff(VideoSource& source, ReadRequest request, uint64_t limit, const CandidateDecode& decode,
                    std::vector<uint8_t>& stream, uint64_t& offset) {
  const uint64_t size = source.Reader().Size();
  bool reachedEnd = false;
  Candidate kind = Candidate::kNoPicture;
  for (uint64_t back = size / 32 < kFirstBack ? size / 32 + 1 : kFirstBack; kind == Candidate::kNoPicture && limit > 0;
       back = back * 2 < kLargestBack ? back * 2 : kLargestBack) {
    const uint64_t earlier = limit > back ? limit - back : 0;
    request.offset = earlier;
    request.stopAt = limit + kOverlap;
    request.startSeconds = -1;
    const MediaResult result = source.Read(request, stream, reachedEnd);
    if (!result.Ok()) return result;
    kind = decode(stream, source.Damage());
    offset = earlier;
    limit = earlier;
  }
  return MediaResult();
}

}  // namespace

uint64_t SequenceBitRate(const uint8_t* data, size_t size) {
  size_t at = FindStartCode(data, size, 0);
  while (at < size && data[at + 3] != kSequenceHeaderCode) at = FindStartCode(data, size, at + 3);
  if (at + 11 > size) return 0;
  // 6.2.2.1: sizes (24 bits), aspect_ratio_information (4), frame_rate_code (4), bit_rate_value (18).
  uint64_t value = uint64_t{data[at + 8]} << 10 | uint64_t{data[at + 9]} << 2 | data[at + 10] >> 6;
  bool extension = false;
  for (size_t e = FindStartCode(data, size, at + 4); e < size; e = FindStartCode(data, size, e + 3)) {
    if (data[e + 3] != kExtensionStartCode) {
      if (data[e + 3] == kPictureStartCode || data[e + 3] == kGroupStartCode) break;
      continue;
    }
    if (e + 8 > size || (data[e + 4] >> 4) != kSequenceExtensionId) continue;
    // 6.2.2.3: id (4), profile_and_level (8), progressive (1), chroma (2), size extensions (4),
    // bit_rate_extension (12).
    value |= (uint64_t{data[e + 6] & 0x1Fu} << 7 | data[e + 7] >> 1) << 18;
    extension = true;
    break;
  }
  // 0x3FFFF without an extension value above it marks a variable rate (11172-2 2.4.3.2); encoders
  // write it in MPEG-2 streams as well.
  if (value == 0 || value == 0x3FFFF) return 0;
  (void)extension;
  return value * 400;
}

bool NearlyUniform(const uint8_t* luma, size_t width, size_t height, size_t stride, size_t step) {
  double sum = 0;
  double squares = 0;
  double count = 0;
  for (size_t y = 0; y < height; y += step) {
    for (size_t x = 0; x < width; x += step) {
      const double v = luma[y * stride + x];
      sum += v;
      squares += v * v;
      count += 1;
    }
  }
  if (count == 0) return true;
  const double mean = sum / count;
  const double variance = squares / count - mean * mean;
  return variance < kUniformDeviation * kUniformDeviation;
}

MediaResult ChooseStream(VideoSource& source, const SeekRequest& seek, int pictures, bool firstIntraFrame,
                         const CandidateDecode& decode, std::vector<uint8_t>& stream, uint64_t& offset) {
  bool reachedEnd = false;
  offset = 0;
  if (seek.kind == FRAMELIFT_SEEK_NONE) {
    ReadRequest request;
    request.pictures = pictures;
    request.firstIntraFrame = firstIntraFrame;
    MediaResult result = source.Read(request, stream, reachedEnd);
    if (result.Ok()) decode(stream, source.Damage());
    return result;
  }
  ByteReader& reader = source.Reader();
  reader.KeepRecent(kKeptBytes);
  const uint64_t size = reader.Size();
  uint64_t target = 0;
  double startSeconds = -1;  // a pipe, or a file of unknown rate: the time is found by reading forward
  MediaResult result = SeekTarget(source, seek, target, startSeconds);
  if (!result.Ok()) return result;

  // The positions tried, in order: the target, then (after nearly uniform pictures) later ones.
  const uint64_t step = size != 0 ? static_cast<uint64_t>(static_cast<double>(size) * kLaterStep) : kPipeStep;
  std::vector<uint8_t> first;  // the first picture's stream, kept when all are uniform
  StreamDamage firstDamage;
  uint64_t firstOffset = 0;
  bool haveFirst = false;
  Candidate firstKind = Candidate::kNoPicture;
  for (int attempt = 0; attempt <= kLaterTries; ++attempt) {
    const uint64_t at = target + static_cast<uint64_t>(attempt) * step;
    if (attempt > 0 && ((size != 0 && at >= size) || (!reader.Seekable() && at < reader.Position()))) break;
    ReadRequest request;
    request.offset = at;
    request.pictures = pictures;
    request.firstIntraFrame = firstIntraFrame;
    if (attempt == 0) request.startSeconds = startSeconds;
    result = source.Read(request, stream, reachedEnd);
    if (!result.Ok()) return result;
    const Candidate kind = decode(stream, source.Damage());
    const uint64_t from = startSeconds >= 0 && attempt == 0 ? source.TimeStartOffset() : at;
    if (startSeconds >= 0 && attempt == 0) target = from;  // later positions follow the one found
    if (kind == Candidate::kNoPicture && attempt == 0 && reader.Seekable()) {
      // Beyond the last picture: back off until a position gives one.
      return BackOff(source, request, startSeconds >= 0 ? size : at, decode, stream, offset);  // by time: to the end
    }
    if (kind == Candidate::kGood || (kind == Candidate::kUniform && attempt == kLaterTries)) {
      offset = from;
      if (kind == Candidate::kGood || !haveFirst) return MediaResult();
      break;
    }
    if (kind == Candidate::kNoPicture) break;
    if (!haveFirst) {
      first = stream;
      firstDamage = source.Damage();
      firstOffset = from;
      firstKind = kind;
      haveFirst = true;
    }
  }
  if (haveFirst) {
    // Every picture was nearly uniform (or the later positions gave none): the first one.
    stream = first;
    offset = firstOffset;
    if (firstKind != Candidate::kNoPicture) decode(stream, firstDamage);
    return MediaResult();
  }
  offset = target;
  return MediaResult();
}

}  // namespace framelift::media
