// Demultiplexing the MPEG video stream of an AVI file.
#include "media/avi.h"

#include <cstring>

namespace framelift::media {

namespace {

constexpr size_t kMaxKept = 4096;  // strh and strf are far smaller

// fourccs of MPEG-1/MPEG-2 video in AVI files, compared without regard to case.
constexpr const char* kMpegFourccs[] = {"mpg2", "mpg1", "mpeg", "pim1", "pim2", "mmes", "hdv2", "hdv3", "mx5p"};

bool IsMpeg(const uint8_t* fourcc) {
  for (const char* name : kMpegFourccs) {
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && (fourcc[i] | 0x20) == name[i];
    if (same) return true;
  }
  return false;
}

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

bool Id(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

std::string Printable(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
  return s;
}

}  // namespace

void AviDemuxer::Resync() {
  header_.clear();
  dataLeft_ = 0;
  padding_ = false;
  videoData_ = false;
  keep_ = false;
  searching_ = videoStream_ >= 0;
}

bool AviDemuxer::Leaf(std::string& error) {
  // A whole strh or strf: the stream list's header and format.
  if (kept_ == 0 && small_.size() >= 8) {  // strh: fccType, fccHandler
    currentIsVideo_ = false;
    if (Id(small_.data(), "vids") && videoStream_ < 0) {
      currentIsVideo_ = true;
      if (IsMpeg(small_.data() + 4)) videoStream_ = streams_;
    }
    ++streams_;
  } else if (kept_ == 1 && currentIsVideo_ && small_.size() >= 20) {  // strf: BITMAPINFOHEADER
    if (videoStream_ < 0 && IsMpeg(small_.data() + 16)) videoStream_ = streams_ - 1;
    if (videoStream_ < 0 && otherCodec_.empty()) otherCodec_ = Printable(small_.data() + 16);
  }
  (void)error;
  return true;
}

bool AviDemuxer::Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) {
  size_t at = 0;
  while (at < size) {
    if (searching_) {
      // After a seek: the next "NNdc" / "NNdb" of the video stream with a plausible size.
      header_.push_back(data[at++]);
      if (header_.size() > 8) header_.erase(header_.begin());
      if (header_.size() == 8 && header_[0] == '0' + videoStream_ / 10 && header_[1] == '0' + videoStream_ % 10 &&
          header_[2] == 'd' && (header_[3] == 'c' || header_[3] == 'b') && Le32(&header_[4]) < (64u << 20)) {
        searching_ = false;
        dataLeft_ = Le32(&header_[4]);
        padding_ = dataLeft_ & 1;
        videoData_ = true;
        header_.clear();
      }
      continue;
    }
    if (dataLeft_ > 0 || padding_) {
      if (dataLeft_ == 0) {  // the pad byte
        padding_ = false;
        ++at;
        continue;
      }
      const size_t n = dataLeft_ < size - at ? static_cast<size_t>(dataLeft_) : size - at;
      if (videoData_) video.insert(video.end(), data + at, data + at + n);
      if (keep_ && small_.size() + n <= kMaxKept) small_.insert(small_.end(), data + at, data + at + n);
      at += n;
      dataLeft_ -= n;
      if (dataLeft_ == 0 && keep_) {
        keep_ = false;
        if (!Leaf(error)) return false;
      }
      continue;
    }
    header_.push_back(data[at++]);
    if (header_.size() < 8) continue;
    const uint8_t* h = header_.data();
    const uint32_t length = Le32(h + 4);
    if (Id(h, "RIFF") || Id(h, "LIST")) {
      if (header_.size() < 12) continue;  // the form or list type follows
      // A list is read as the chunks inside it.
      header_.clear();
      continue;
    }
    // A leaf chunk.
    dataLeft_ = length;
    padding_ = length & 1;
    videoData_ = false;
    keep_ = false;
    if (Id(h, "strh") || Id(h, "strf")) {
      keep_ = true;
      kept_ = Id(h, "strh") ? 0 : 1;
      small_.clear();
    } else if (videoStream_ >= 0 && h[0] == '0' + videoStream_ / 10 && h[1] == '0' + videoStream_ % 10 &&
               h[2] == 'd' && (h[3] == 'c' || h[3] == 'b')) {
      videoData_ = true;
    } else if (h[0] >= '0' && h[0] <= '9' && h[1] >= '0' && h[1] <= '9' && videoStream_ < 0) {
      // Stream data and still no MPEG video stream among the headers.
      error = otherCodec_.empty() ? "an AVI file without MPEG-1/MPEG-2 video"
                                  : "an AVI file whose video is '" + otherCodec_ + "'; framelift reads MPEG-1/MPEG-2 video only";
      return false;
    }
    header_.clear();
    if (dataLeft_ == 0 && keep_) {
      keep_ = false;
      if (!Leaf(error)) return false;
    }
  }
  return true;
}

}  // namespace framelift::media
