// How a step of the media layer ended: FRAMELIFT_MEDIA_OK, or a negative status of
// framelift_media.h with the call's own words.
#pragma once
#include <cstdint>
#include <string>

#include "framelift_media.h"

namespace framelift::media {

struct MediaResult {
  int32_t status = FRAMELIFT_MEDIA_OK;
  std::string message;

  bool Ok() const { return status >= 0; }
};

inline MediaResult Failure(int32_t status, std::string message) { return MediaResult{status, std::move(message)}; }

}  // namespace framelift::media
