// The end-of-data rule every bit reader applies when a read reaches past the end of the data: a good
// status (1) becomes end of data (0), any other status stays.
#pragma once

#include "status.h"

namespace framelift {

inline void MarkEndOfData(StatusCode& status) {
  if (status == kOk) status = kEnd;
}

}  // namespace framelift
