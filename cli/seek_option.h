// The value of --seek POSITION.
#pragma once
#include <string>

namespace framelift_cli {

struct SeekPosition {
  enum class Kind { kNone, kPercent, kSeconds };
  Kind kind = Kind::kNone;
  double value = 0;  // percent (0 to 100) or seconds
};

// "10%", "12.5%" (of the file), "90", "90.5" (seconds). Returns false with `error` set otherwise.
bool ParseSeekPosition(const std::string& text, SeekPosition& position, std::string& error);

}  // namespace framelift_cli
