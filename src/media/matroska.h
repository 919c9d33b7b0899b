// Matroska and WebM files (EBML, RFC 8794; Matroska, RFC 9559): the first video track with
// CodecID V_MPEG2 or V_MPEG1, its CodecPrivate holding the sequence header, its frames from the
// SimpleBlock and BlockGroup/Block elements of the Clusters in order (no lacing, Xiph, fixed-size
// and EBML lacing). Seeks go through the Cues (found through the SeekHead) when the file has
// them, else cluster by cluster. Clusters of unknown size (live streams) end the track.
#pragma once
#include "media/indexed_video.h"

namespace framelift::media {

std::unique_ptr<IndexedVideo> MakeMatroskaVideo(const std::string& name);

}  // namespace framelift::media
