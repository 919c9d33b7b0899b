// MXF files (SMPTE 377-1): KLV triplets (a 16-byte key, a BER length, the value); the video is the
// value of the picture elements with MPEG video, of the first such element number, in file order:
// the generic container's MPEG picture elements (SMPTE 379-1 / 381-1: key 06 0E 2B 34 01 02 01 01
// 0D 01 03 01 15 01 05..07 nn, frame or clip wrapped) and the D-10 picture items (SMPTE 386M: item
// type 05, element type 01, key 06 0E 2B 34 01 02 01 01 0D 01 03 01 05 01 01 nn). Partition packs,
// index tables and other essence are skipped; of the header metadata only the first picture
// essence descriptor is read, for its display rectangle.
#pragma once
#include <string>
#include <vector>

#include "media/video_demuxer.h"

namespace framelift::media {

// The sizes of a picture essence descriptor (SMPTE 377-1 generic picture essence descriptor local
// tags 3202, 3208, 3209, 320A, 320B, 320C); 0 when absent. Heights and the vertical offset count
// the lines of one field when the frame layout stores fields.
struct MxfPictureSizes {
  bool found = false;
  uint32_t storedHeight = 0;
  uint32_t displayWidth = 0, displayHeight = 0, displayX = 0, displayY = 0;
  int frameLayout = -1;  // 0 full frame, 1 separate fields, 2 one field, 3 mixed fields, 4 segmented frame
};

// The sizes a descriptor's local set (`size` bytes of 2-byte tags and 2-byte lengths) gives.
MxfPictureSizes ReadPictureSizes(const uint8_t* set, size_t size);

// The display window of a decoded picture of `width` x `height` from the descriptor's sizes: the
// field heights doubled when twice the stored height is the picture's height (within a macroblock
// row), kept only when it lies inside the picture, is not the whole picture, and has even offsets
// and sizes (so that the chroma of 4:2:0 planes is cropped with it).
DisplayWindow MxfDisplayWindow(const MxfPictureSizes& sizes, uint32_t width, uint32_t height);

class MxfDemuxer : public VideoDemuxer {
 public:
  bool Push(const uint8_t* data, size_t size, std::vector<uint8_t>& video, std::string& error) override;
  void Finish(std::vector<uint8_t>& video) override;
  void Resync() override;
  DisplayWindow Window(uint32_t width, uint32_t height) const override {
    return MxfDisplayWindow(sizes_, width, height);
  }

 private:
  std::vector<uint8_t> header_;  // the key and length being read
  uint64_t valueLeft_ = 0;
  bool videoValue_ = false;
  bool descriptorValue_ = false;  // the value being read is the first picture descriptor
  std::vector<uint8_t> descriptor_;
  MxfPictureSizes sizes_;
  int element_ = -1;             // the picture element number taken
  bool searching_ = false;       // after a seek: looking for the next picture element key
  uint64_t bytes_ = 0;
  bool sawVideo_ = false;
};

}  // namespace framelift::media
