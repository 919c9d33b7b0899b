// Parsing --seek POSITION.
#include "seek_option.h"

#include <cmath>
#include <cstdlib>

namespace framelift_cli {

bool ParseSeekPosition(const std::string& text, SeekPosition& position, std::string& error) {
  const bool percent = !text.empty() && text.back() == '%';
  const std::string number = percent ? text.substr(0, text.size() - 1) : text;
  char* end = nullptr;
  // Empty or signed text never reaches strtod, so `end` stays null and the check below must test
  // that before reading `*end`.
  const double value = number.empty() || number[0] == '-' || number[0] == '+' ? -1 : std::strtod(number.c_str(), &end);
  // Written as !(value >= 0) so that NaN, which strtod accepts, fails too. "12.5%" passes as 12.5
  // percent; "101%" and "5s" do not.
  if (end == nullptr || *end != '\0' || !(value >= 0) || !std::isfinite(value) || (percent && value > 100) ||
      value > 1e9) {
    error = "invalid value '" + text + "' for --seek: give a percentage of the file (10%) or seconds (90)";
    return false;
  }
  position.kind = percent ? SeekPosition::Kind::kPercent : SeekPosition::Kind::kSeconds;
  position.value = value;
  return true;
}

}  // namespace framelift_cli
