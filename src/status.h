// Result codes shared by every layer of the decoder.
#pragma once
#include <cstdint>

namespace framelift {

// A signed 32-bit result, returned by nearly every operation and kept in the
// `status` field of each object.
using StatusCode = int32_t;

enum : StatusCode {
  kOk = 1,               // success
  kEnd = 0,              // end of data / nothing further
  kNotFound = -2,        // not found or not possible; normal end of a slice
  kInvalid = -3,         // invalid argument or call in the wrong state
  kShortRead = -4,       // the memory file delivered fewer bytes than expected
  kNoMemory = -5,        // allocation failure
  kBadData = -6,         // bad or unexpected data
  kCannotRestore = -7,   // a position cannot be restored
  kReadFailure = -8,     // a read failure while parsing
  kUnsupported = -9,     // stream feature not supported
  kTooLarge = -10,       // the picture is larger than the decoder accepts (luma plane size cap)
  kUndoing = -126,       // transient: a partial move is being undone
  kClosed = -127,        // constructed or closed but not opened
};

}  // namespace framelift
