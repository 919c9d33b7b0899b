// Demultiplexing the MPEG picture essence of an MXF file.
#include "media/mxf.h"

#include <cstring>

namespace framelift::media {

namespace {

// Essence element key up to the item type (SMPTE 379-1 7.1, SMPTE 386M), and the picture items.
constexpr uint8_t kEssenceKey[12] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01};
constexpr uint8_t kPictureItem = 0x15;
constexpr uint8_t kFirstMpegElement = 0x05;  // frame wrapped; 0x06 clip wrapped, 0x07 custom
constexpr uint8_t kLastMpegElement = 0x07;
constexpr uint8_t kD10PictureItem = 0x05;    // SMPTE 386M: the picture item of the SDTI-CP mapping
constexpr uint8_t kD10MpegElement = 0x01;    // its MPEG-2 picture element
constexpr uint64_t kNoVideoLimit = uint64_t{64} << 20;
// A header metadata set key (SMPTE 377-1: 2-byte local tags, 2-byte lengths) up to the set kind,
// and the kinds that are picture essence descriptors: generic (27), CDCI (28), RGBA (29) and
// MPEG video (51).
constexpr uint8_t kSetKey[6] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53};
constexpr uint8_t kDescriptorKey[6] = {0x0D, 0x01, 0x01, 0x01, 0x01, 0x01};
constexpr size_t kLargestDescriptor = size_t{64} << 10;

bool IsPicture(const uint8_t* key) {
  if (std::memcmp(key, kEssenceKey, sizeof kEssenceKey) != 0) return false;
  if (key[12] == kPictureItem) return key[14] >= kFirstMpegElement && key[14] <= kLastMpegElement;
  return key[12] == kD10PictureItem && key[14] == kD10MpegElement;
}

bool IsPictureDescriptor(const uint8_t* key) {
  return std::memcmp(key, kSetKey, sizeof kSetKey) == 0 && std::memcmp(key + 8, kDescriptorKey, sizeof kDescriptorKey) == 0 &&
         (key[14] == 0x27 || key[14] == 0x28 || key[14] == 0x29 || key[14] == 0x51);
}

uint32_t Unsigned(const uint8_t* value, size_t length) {
  uint32_t v = 0;
  for (size_t i = 0; i < length && i < 4; ++i) v = v << 8 | value[i];
  return v;
}

}  // namespace

MxfPictureSizes ReadPictureSizes(const uint8_t* set, size_t size) {
  MxfPictureSizes sizes;
  sizes.found = true;
  for (size_t at = 0; at + 4 <= size;) {
    const unsigned tag = unsigned{set[at]} << 8 | set[at + 1];
    const size_t length = size_t{set[at + 2]} << 8 | set[at + 3];
    at += 4;
    if (length > size - at) break;
    const uint32_t value = Unsigned(set + at, length);
    switch (tag) {
      case 0x3202: sizes.storedHeight = value; break;
      case 0x3208: sizes.displayHeight = value; break;
      case 0x3209: sizes.displayWidth = value; break;
      case 0x320A: sizes.displayX = value; break;
      case 0x320B: sizes.displayY = value; break;
      case 0x320C: sizes.frameLayout = length == 1 ? static_cast<int>(value) : -1; break;
      default: break;
    }
    at += length;
  }
  return sizes;
}

DisplayWindow MxfDisplayWindow(const MxfPictureSizes& sizes, uint32_t width, uint32_t height) {
  if (!sizes.found || sizes.displayWidth == 0 || sizes.displayHeight == 0) return DisplayWindow();
  const auto near = [height](uint64_t lines) { return lines + 15 >= height && lines <= uint64_t{height} + 15; };
  uint64_t factor = sizes.frameLayout == 1 || sizes.frameLayout == 3 ? 2 : 1;
  if (sizes.storedHeight != 0) {
    if (near(uint64_t{sizes.storedHeight} * 2)) {
      factor = 2;
    } else if (near(sizes.storedHeight)) {
      factor = 1;
    } else {
      return DisplayWindow();  // the descriptor describes another picture
    }
  }
  const uint64_t x = sizes.displayX, y = sizes.displayY * factor;
  const uint64_t w = sizes.displayWidth, h = sizes.displayHeight * factor;
  if (x + w > width || y + h > height || (x | y | w | h) % 2 != 0 || (w == width && h == height))
    return DisplayWindow();
  DisplayWindow window;
  window.x = static_cast<uint32_t>(x);
  window.y = static_cast<uint32_t>(y);
  window.width = static_cast<uint32_t>(w);
  window.height = static_cast<uint32_t>(h);
  return window;
}

void MxfDemuxer::Resync() {
  header_.clear();
  valueLeft_ = 0;
  videoValue_ = false;
  descriptorValue_ = false;
  descriptor_.clear();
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
      if (descriptorValue_) {
        descriptor_.insert(descriptor_.end(), data + at, data + at + n);
        if (n == valueLeft_) {
          sizes_ = ReadPictureSizes(descriptor_.data(), descriptor_.size());
          descriptor_.clear();
          descriptorValue_ = false;
        }
      }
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
    descriptorValue_ = !sizes_.found && length > 0 && length <= kLargestDescriptor && IsPictureDescriptor(header_.data());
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
