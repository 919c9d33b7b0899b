// Counting the time of a stream read forward to find where a seek by time starts.
#include "media/time_start.h"

#include "media/start_code.h"
#include "media/stream_time.h"
#include "syntax/picture_coding.h"

namespace framelift::media {

namespace {

// Bytes after a start code's prefix that its fields need: the frame rate (6.2.2.1), the time
// code (6.2.2.6), picture_structure (6.2.3.1).
constexpr size_t kFieldBytes = 8;

}  // namespace

void TimeStart::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  inTotal_ += size;
  if (open_) {
    out.insert(out.end(), data, data + size);
    return;
  }
  carry_.insert(carry_.end(), data, data + size);
  const uint8_t* p = carry_.data();
  const size_t n = carry_.size();
  size_t keep = n > 3 ? n - 3 : 0;  // where the bytes kept for the next call begin
  for (size_t at = FindStartCode(p, n, 0); at < n; at = FindStartCode(p, n, at + 3)) {
    if (at + kFieldBytes > n) {
      keep = at;
      break;
    }
    const uint8_t code = p[at + 3];
    if (code == kSequenceHeaderCode) {
      const double rate = FrameRateOfCode(p[at + 7] & 15);
      if (rate > 0) frameRate_ = rate;
      if (Reached()) {
        open_ = true;
        startOffset_ = inTotal_ - (n - at);  // carry_ holds the latest input bytes
        out.insert(out.end(), p + at, p + n);
        carry_.clear();
        return;
      }
    } else if (code == kGroupStartCode) {
      const double timeCode = GroupTimeCode(p + at + 4, frameRate_);
      elapsed_ += lastCode_ >= 0 && timeCode > lastCode_ ? timeCode - lastCode_ : pictures_ / frameRate_;
      pictures_ = 0;
      lastCode_ = timeCode;
    } else if (code == kPictureStartCode) {
      pictures_ += 1;
    } else if (code == kExtensionStartCode && (p[at + 4] >> 4) == kPictureCodingExtensionId &&
               (p[at + 6] & 3) != kFramePicture) {
      pictures_ -= 0.5;  // a field picture: a frame is two of them
    }
  }
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(keep));
}

}  // namespace framelift::media
