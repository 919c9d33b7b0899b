// Stepping from picture header to picture header, with the way back to the last picture.
#include "syntax/video_parser.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {

// A picture found after a group of pictures header is the first frame of that group.
void StartGroupCount(CVideoParser& parser) {
  parser.secondField = 0;
  parser.pictureCounter = 1;
  parser.headers.timeCodeKnown = 1;
}

// A scan that found no picture: a failure (negative) is stored and returned; at the end of the data
// the parser goes back to the picture it started from and reports 0, or -2 if it cannot.
StatusCode EndFailedScan(CVideoParser& parser, StatusCode r, const PictureMark& mark) {
  if (r < 0) {
    parser.status = r;
    return r;
  }
  if (parser.Restore(mark) != kOk) return kNotFound;
  parser.status = kEnd;
  return kEnd;
}

}  // namespace

void CVideoParser::Mark(PictureMark* mark) const {
  mark->timeCodeKnown = headers.timeCodeKnown;
  mark->secondField = secondField;
  mark->pictureSegment = pictureSegment;
  mark->pictureOffset = pictureOffset;
  mark->pictureCounter = pictureCounter;
  const uint8_t known = headers.timeCodeKnown;
  mark->timeCode[0] = known != 0 ? headers.drop_frame_flag : 0;
  mark->timeCode[1] = known != 0 ? headers.time_code_hours : 0;
  mark->timeCode[2] = known != 0 ? headers.time_code_minutes : 0;
  mark->timeCode[3] = known != 0 ? headers.time_code_seconds : 0;
  mark->timeCode[4] = known != 0 ? headers.time_code_pictures : 0;
  mark->timeCode[5] = known != 0 ? headers.closed_gop : 0;
  mark->timeCode[6] = known != 0 ? headers.broken_link : 0;
}

StatusCode CVideoParser::Restore(const PictureMark& mark) {
  const StatusCode r = ReparsePicture(mark.pictureSegment, mark.pictureOffset, mark.secondField);
  if (r != kOk) return r;
  pictureCounter = mark.pictureCounter;
  headers.timeCodeKnown = mark.timeCodeKnown;
  if (mark.timeCodeKnown != 0) {
    headers.drop_frame_flag = mark.timeCode[0];
    headers.time_code_hours = mark.timeCode[1];
    headers.time_code_minutes = mark.timeCode[2];
    headers.time_code_seconds = mark.timeCode[3];
    headers.time_code_pictures = mark.timeCode[4];
    headers.closed_gop = mark.timeCode[5];
    headers.broken_link = mark.timeCode[6];
  }
  return kOk;
}

StatusCode CVideoParser::ReparsePicture(const StreamSegment& segment, int32_t offset, uint8_t secondFieldValue) {
  stream.ResetStatus();
  const int32_t loaded = stream.SeekSegment(segment, offset);
  if (loaded < 0) {
    status = loaded;
    return kEnd;
  }
  const StatusCode r = ParsePictureHeader();
  if (r < 0) return r;
  if (r != kOk) return kNotFound;
  secondField = headers.picture_structure == kFramePicture || secondFieldValue == 0 ? 0 : 1;
  return kOk;
}

StatusCode CVideoParser::Rewind() {
  stream.ResetStatus();
  StreamSegment segment;
  stream.TellSegment(&segment);
  if (stream.IsPacketised()) stream.FindNextPacket(0, &segment);  // the first payload of the stream
  if (stream.SeekSegment(segment, 0) < 0) {
    status = kCannotRestore;
    return kEnd;
  }
  const StatusCode r = ParseToPicture(0, 1, 1);
  if (r == kOk && headers.timeCodeKnown == 0) {
    // No group of pictures before the first picture: count from a zero time code.
    headers.drop_frame_flag = 0;
    headers.time_code_hours = 0;
    headers.time_code_minutes = 0;
    headers.time_code_seconds = 0;
    headers.time_code_pictures = 0;
    headers.closed_gop = 0;
    headers.broken_link = 0;
    headers.timeCodeKnown = 1;
  }
  return r;
}

StatusCode CVideoParser::ScanToPicture(bool* gopSeen) {
  // Headers met on the way are parsed; a failure inside them shows at the next start-code search.
  for (;;) {
    NextStartCode();
    const StatusCode s = stream.Status();
    if (s != kOk) return s;
    const uint32_t code = stream.GetDword();
    switch (code) {
      case StartCodeWord(kSequenceHeaderCode):
        ParseSequenceHeader();
        break;
      case StartCodeWord(kGroupStartCode):
        ParseGroupOfPicturesHeader();
        *gopSeen = true;
        break;
      case StartCodeWord(kPictureStartCode):
        return ParsePictureHeader();
      case StartCodeWord(kSequenceEndCode):
        return kEnd;
      default:
        break;  // slices, user data, stray extensions, system start codes
    }
  }
}

StatusCode CVideoParser::ParseToPicture(uint8_t fieldHint, uint8_t forget, int32_t counterValue) {
  bool gopSeen = false;
  PictureMark mark;
  Mark(&mark);
  const StatusCode r = ScanToPicture(&gopSeen);
  if (r == kOk) {
    if (gopSeen) {
      StartGroupCount(*this);
    } else {
      secondField = headers.picture_structure == kFramePicture || fieldHint == 0 ? 0 : 1;
      if (forget != 0) headers.timeCodeKnown = 0;
      pictureCounter = counterValue;
    }
    return kOk;
  }
  return EndFailedScan(*this, r, mark);
}

StatusCode CVideoParser::NextPicture() {
  bool gopSeen = false;
  const uint8_t previousStructure = headers.picture_structure;
  stream.ResetStatus();
  PictureMark mark;
  Mark(&mark);
  const StatusCode r = ScanToPicture(&gopSeen);
  if (r == kOk) {
    if (gopSeen) {
      StartGroupCount(*this);
    } else if (previousStructure == kFramePicture || headers.picture_structure == kFramePicture) {
      secondField = 0;
      ++pictureCounter;
    } else {
      // A field after a field: the pair alternates first / second.
      secondField ^= 1;
      if (secondField == 0) ++pictureCounter;
    }
    return kOk;
  }
  return EndFailedScan(*this, r, mark);
}

}  // namespace framelift
