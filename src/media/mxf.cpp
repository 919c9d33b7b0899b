// Demultiplexing the MPEG picture essence of an MXF file.
#include "media/mxf.h"

#include <cstring>

namespace framelift::media {

namespace {

// Generic container essence element key up to the item type (SMPTE 379-1 7.1), and the picture item.
constexpr uint8_t kEssenceKey[12] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01};
constexpr uint8_t kPictureItem = 0x15;
constexpr uint8_t kFirstMpegElement = 0x05;  // frame wrapped; 0x06 clip wrapped, 0x07 custom
constexpr uint8_t kLastMpegElement = 0x07;
constexpr uint64_t kNoVideoLimit = uint64_t{64} << 20;

bool IsPicture(const uint8_t* key) {
  return std::memcmp(key, kEssenceKey, sizeof kEssenceKey) == 0 && key[12] == kPictureItem &&
         key[14] >= kFirstMpegElement && key[14] <= kLastMpegElement;
}

}  // namespace

void MxfDemuxer::Resync() {
  header_.clear();
  valueLeft_ = 0;
  videoValue_ = false;
  searching_ = true;
}

void MxfDemuxer::Finish(std::vector<uint8_t>&) {}

bool MxfDemuxer::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) {
  bytes_ += size;
  size_t at = 0;
  while (at < size) {
    if (searching_) {
      header_.push_back(data[at++]);
      if (header_.size() > 16) header_.erase(header_.begin());
      if (header_.size() == 16 && IsPicture(header_.data()) && (element_ < 0 || header_[15] == element_))
        searching_ = false;  // the length follows; header_ holds the key
      continue;
    }
    if (valueLeft_ > 0) {
      const size_t n = valueLeft_ < size - at ? static_cast<size_t>(valueLeft_) : size - at;
      if (videoValue_) video.insert(video.end(), data + at, data + at + n);
      at += n;
      valueLeft_ -= n;
      continue;
    }
    header_.push_back(data[at++]);
    if (header_.size() <= 16) continue;
    // SMPTE 336: BER length: one byte below 0x80, else 0x80 + the count of bytes that follow.
    const uint8_t first = header_[16];
    size_t lengthBytes = first < 0x80 ? 0 : first & 0x7F;
    if (lengthBytes > 8) {
      error = "an MXF file with a damaged KLV length";
      return false;
    }
    if (header_.size() < 17 + lengthBytes) continue;
    uint64_t length = first < 0x80 ? first : 0;
    for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | header_[17 + i];
    if (header_[0] != 0x06 || header_[1] != 0x0E || header_[2] != 0x2B || header_[3] != 0x34) {
      // Not a key: lost; look for the next picture element.
      header_.clear();
      searching_ = true;
      continue;
    }
    videoValue_ = IsPicture(header_.data()) && (element_ < 0 || header_[15] == element_);
    if (videoValue_) {
      element_ = header_[15];
      sawVideo_ = true;
    }
    valueLeft_ = length;
    header_.clear();
  }
  if (!sawVideo_ && bytes_ > kNoVideoLimit) {
    error = "an MXF file without MPEG picture essence in its first 64 MiB";
    return false;
  }
  return true;
}

}  // namespace framelift::media
