// AVI files (RIFF form 'AVI ', with OpenDML 'AVIX' extensions): the first video stream (strh
// fccType 'vids') whose handler or BITMAPINFOHEADER compression is an MPEG-1/MPEG-2 fourcc (mpg2,
// mpg1, MPEG, PIM1, PIM2, ...): the payloads of its 'NNdc' / 'NNdb' chunks in the 'movi' lists, in
// file order. An AVI whose video is another codec is refused with its fourcc.
#pragma once
#include <string>
#include <vector>

#include "media/video_demuxer.h"

namespace framelift::media {

class AviDemuxer : public VideoDemuxer {
 public:
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) override;
  void Finish(std::vector<uint8_t>&) override {}
  void Resync() override;

 private:
  bool Leaf(std::string& error);

  std::vector<uint8_t> header_;   // the chunk header (or list header) being read
  uint64_t dataLeft_ = 0;         // bytes of the current chunk's data still to come
  bool padding_ = false;          // a pad byte follows the chunk data
  bool videoData_ = false;        // the current chunk is video data
  bool keep_ = false;             // the current chunk (strh, strf) is kept in small_
  uint32_t kept_ = 0;             // its id
  std::vector<uint8_t> small_;
  int streams_ = 0;               // strh chunks seen
  int videoStream_ = -1;
  bool currentIsVideo_ = false;   // the last strh was the video stream
  std::string otherCodec_;        // the first video stream's fourcc when not MPEG
  bool searching_ = false;        // after a seek: looking for the video chunk id
};

}  // namespace framelift::media
