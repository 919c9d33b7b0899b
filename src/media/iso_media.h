// ISO base media files (ISO/IEC 14496-12: MP4, and QuickTime MOV): the first video track with
// MPEG-1/MPEG-2 video (sample entry mp2v, mp1v, m2v1, m1v1, hdv*, xdv*, xd5*, mx*p/n, or mp4v whose
// esds objectTypeIndication is 0x60..0x65 or 0x6A). Samples are located through stsz, stsc and
// stco/co64; key frames through stss (and QuickTime's stps); times through stts and mdhd. The sequence header comes from
// the esds DecoderSpecificInfo when the samples lack it.
#pragma once
#include "media/indexed_video.h"

namespace framelift::media {

std::unique_ptr<IndexedVideo> MakeIsoMediaVideo(const std::string& name);

}  // namespace framelift::media
