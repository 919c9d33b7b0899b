// CVideoParser: one layer of a video stream - opening, header parsing, picture stepping, frame numbers.
#pragma once
#include <cstdint>
#include <memory>

#include "bitstream/mem_file.h"
#include "bitstream/segment_list.h"
#include "bitstream/stream_buf.h"
#include "status.h"
#include "syntax/video_headers.h"

namespace framelift {

// The stepping state saved before a forward search, so that a search that finds no further picture
// can return to the picture it started from.
struct PictureMark {
  uint8_t timeCodeKnown;
  uint8_t secondField;
  StreamSegment pictureSegment;
  int32_t pictureOffset;
  int32_t pictureCounter;
  // drop_frame_flag, hours, minutes, seconds, pictures, closed_gop, broken_link; only meaningful
  // when timeCodeKnown is 1.
  uint8_t timeCode[7];
};

class CVideoParser {
 public:
  CVideoParser();
  ~CVideoParser();
  CVideoParser(const CVideoParser&) = delete;
  CVideoParser& operator=(const CVideoParser&) = delete;

  // video_parser.cpp
  void Reset();
  // `length` bytes of stream from `streamStart` (negative for a length of 2^31 or more: refused).
  StatusCode Open(const uint8_t* streamStart, int32_t length, uint32_t ringSize);
  void Close();

  CStreamBuf* BitReader() { return &stream; }
  VideoHeaders* Headers() { return &headers; }
  uint8_t* SecondFieldFlag() { return &secondField; }
  uint8_t IsMpeg2() const { return isMpeg2; }

  // stream_type.cpp
  StatusCode DetectStreamType(uint8_t* packetised);
  void NextStartCode();

  // sequence_headers.cpp
  StatusCode ParseSequenceHeader();
  StatusCode ParseSequenceExtensions();
  StatusCode ParseSequenceExtension();
  StatusCode ParseSequenceDisplayExtension();
  StatusCode ParseSequenceScalableExtension();
  StatusCode ParseGroupOfPicturesHeader();

  // picture_headers.cpp
  StatusCode ParsePictureHeader();
  StatusCode ParsePictureExtensions();
  StatusCode ParsePictureCodingExtension();
  StatusCode ParseQuantMatrixExtension();
  StatusCode ParsePictureDisplayExtension();
  StatusCode ParsePictureSpatialScalableExtension();
  StatusCode ParseCopyrightExtension();

  // picture_stepping.cpp
  void Mark(PictureMark* mark) const;
  StatusCode Restore(const PictureMark& mark);
  StatusCode ReparsePicture(const StreamSegment& segment, int32_t offset, uint8_t secondFieldValue);
  StatusCode Rewind();
  StatusCode ParseToPicture(uint8_t fieldHint, uint8_t forget, int32_t counterValue);
  StatusCode NextPicture();

  // frame_number.cpp
  int32_t TimeCodeFrames() const;
  StatusCode AbsoluteFrameNumber(int32_t* frameNumber) const;
  StatusCode FrameNumber(int32_t* frameNumber);

  std::unique_ptr<MemFile> memFile;  // non-null exactly while open (or inside Open)
  CStreamBuf stream;
  VideoHeaders headers;
  int32_t firstFrameNumber;  // TimeCodeFrames of the group of pictures holding the first picture
  double frameRate;          // frames per second; 0.0 for code 0, negative for reserved codes
  uint8_t isMpeg2;           // 1 once a sequence extension has been parsed
  uint8_t secondField;       // 1 while the current picture is the second field of a pair
  StreamSegment pictureSegment;  // segment holding the current picture header
  int32_t pictureOffset;     // offset in pictureSegment just after the picture start code
  int32_t pictureCounter;    // frames in decoding order within the current group of pictures
  StatusCode status;         // -127 while closed

 private:
  // The scan shared by NextPicture and ParseToPicture: to the next picture header (1), the end of the
  // data or a sequence end code (0), or a failure. Sets *gopSeen when a GOP header was passed.
  StatusCode ScanToPicture(bool* gopSeen);
  // Ends a header or an extension loop: maps a reader status other than 1 to -6 / -8 in `status`.
  StatusCode EndOfHeader();
  // Reads a 64-entry matrix sent in zigzag order into natural order.
  void ReadMatrix(uint8_t* matrix);
};

}  // namespace framelift
