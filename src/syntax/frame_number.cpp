// Frame numbers from the group-of-pictures time code and the temporal reference.
#include "syntax/video_parser.h"

namespace framelift {

int32_t CVideoParser::TimeCodeFrames() const {
  const VideoHeaders& h = headers;
  const int32_t seconds = h.time_code_hours * 3600 + h.time_code_minutes * 60 + h.time_code_seconds;
  int32_t frames;
  if (h.drop_frame_flag != 0) {
    frames = static_cast<int32_t>(seconds * frameRate);
  } else {
    // The nearest whole rate: 30 for 29.97 frames per second.
    frames = seconds * static_cast<int32_t>(frameRate + 0.5);
  }
  return frames + h.time_code_pictures;
}

StatusCode CVideoParser::AbsoluteFrameNumber(int32_t* frameNumber) const {
  // temporal_reference counts modulo 1024 in display order; the decoding-order counter picks the
  // 1024-wide window the picture lies in.
  const int32_t c = pictureCounter;
  const int32_t base = c - (c & 1023);
  int32_t t = headers.temporal_reference + base;
  const int32_t d = t - c;
  if (d > 512) t -= 1024;
  if (d < -512) t += 1024;
  *frameNumber = t + TimeCodeFrames();
  return kOk;
}

StatusCode CVideoParser::FrameNumber(int32_t* frameNumber) {
  stream.ResetStatus();
  int32_t absolute = 0;
  const StatusCode r = AbsoluteFrameNumber(&absolute);
  if (r != kOk) return r;
  *frameNumber = absolute - firstFrameNumber;
  if (*frameNumber < 0) {
    status = kBadData;
    return kEnd;
  }
  return kOk;
}

}  // namespace framelift
