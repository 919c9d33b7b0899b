// The seek position: where in the input the picture is taken from, and the choice among a few
// positions when the picture found there is nearly uniform (a black or one-colour picture).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/media_result.h"
#include "media/video_source.h"

namespace framelift::media {

// Where the pictures are taken from: FRAMELIFT_SEEK_NONE, or a percentage (0 to 100) of the input
// or seconds from its start.
struct SeekRequest {
  int32_t kind = FRAMELIFT_SEEK_NONE;
  double value = 0;
};

// The video bit rate of the stream's first sequence header (bit_rate_value, with
// bit_rate_extension for MPEG-2), in bit/s; 0 when absent or marked variable (MPEG-1 0x3FFFF).
uint64_t SequenceBitRate(const uint8_t* data, size_t size);

// How a candidate stream decoded: no picture, a nearly uniform one, or a picture worth showing.
enum class Candidate { kNoPicture, kUniform, kGood };

// True when the luma samples (every `step`-th of each `step`-th row) have a standard deviation
// below 2.5 levels.
bool NearlyUniform(const uint8_t* luma, size_t width, size_t height, size_t stride, size_t step);

// Reads the stream of `source` for `pictures` pictures (or up to its first intra frame), from the start without a seek.
// With a seek: from the position, falling back to earlier positions when the input ends before a
// picture, and trying up to three later positions while the picture is nearly uniform. `decode`
// judges each candidate stream with its damage (VideoSource::Damage) and keeps what it needs; the
// stream chosen is left in `stream`, its first byte's offset in `offset`.
using CandidateDecode = std::function<Candidate(const std::vector<uint8_t>&, const StreamDamage&)>;
MediaResult ChooseStream(VideoSource& source, const SeekRequest& seek, int pictures, bool firstIntraFrame,
                         const CandidateDecode& decode, std::vector<uint8_t>& stream, uint64_t& offset);

}  // namespace framelift::media
