// Time spent per stage of one input, printed to standard error when FRAMELIFT_TIMINGS is set in the
// environment (to anything but 0): a measuring aid that costs two clock reads per stage otherwise.
#pragma once
#include <string>

namespace framelift_cli {

// kMediaCall: the library's media call (reading, demultiplexing, cutting, decoding and scaling).
enum class Stage { kMediaCall, kEncode, kWrite, kCount };

// Starts timing a new input; the clock of the first stage runs from here.
void StartTimings();
// Charges the time since the previous mark (or StartTimings) to `stage`.
void MarkStage(Stage stage);
// Prints "framelift: timings of INPUT: read 0.12 ms, ..." when enabled.
void PrintTimings(const std::string& inputName);

}  // namespace framelift_cli
