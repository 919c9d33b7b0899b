// Where a stream read forward only (a pipe) starts for a seek by time: at the first sequence header
// at or after the time asked for. The time is counted from the start of the stream by the group
// of pictures time codes (ISO/IEC 13818-2 6.2.2.6) while they increase, and by the pictures between
// them (field pictures counting half) where they do not, or where there are none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelift::media {

class TimeStart {
 public:
  explicit TimeStart(double seconds) : target_(seconds) {}
  // Takes the next bytes of the elementary stream; once the sequence header that starts the stream
  // has come, appends it and every byte after it to `out`.
  void Push(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  bool Open() const { return open_; }
  // Once open: the input offset of the first byte appended (every later byte follows it).
  uint64_t StartOffset() const { return startOffset_; }
  // The time asked for has been reached (though no sequence header may have come after it).
  bool Reached() const { return Now() >= target_ - 0.5 / frameRate_; }

 private:
  double Now() const { return elapsed_ + pictures_ / frameRate_; }

  double target_;
  bool open_ = false;
  uint64_t inTotal_ = 0;        // bytes pushed
  uint64_t startOffset_ = 0;
  std::vector<uint8_t> carry_;  // the last bytes, which may begin a start code and its fields
  double frameRate_ = 25;
  double elapsed_ = 0;          // seconds at the last group header
  double pictures_ = 0;         // pictures since it
  double lastCode_ = -1;        // its time code, in seconds
};

}  // namespace framelift::media
