// MXF files (SMPTE 377-1): KLV triplets (a 16-byte key, a BER length, the value); the video is the
// value of the generic container picture essence elements with MPEG video (SMPTE 379-1 / 381-1: key
// 06 0E 2B 34 01 02 01 01 0D 01 03 01 15 01 05..07 nn, frame or clip wrapped), of the first such
// element number, in file order. Partition packs, metadata, index tables and other essence are
// skipped.
#pragma once
#include <string>
#include <vector>

#include "media/video_demuxer.h"

namespace framelift::media {

class MxfDemuxer : public VideoDemuxer {
 public:
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) override;
  void Finish(std::vector<uint8_t>& video) override;
  void Resync() override;

 private:
  std::vector<uint8_t> header_;  // the key and length being read
  uint64_t valueLeft_ = 0;
  bool videoValue_ = false;
  int element_ = -1;             // the picture element number taken
  bool searching_ = false;       // after a seek: looking for the next picture element key
  uint64_t bytes_ = 0;
  bool sawVideo_ = false;
};

}  // namespace framelift::media
