// Bit reader over a list of segments of one memory file.
#pragma once
#include <cstdint>
#include <memory>

#include "bitstream/bit_buf.h"
#include "bitstream/mem_file.h"
#include "bitstream/segment_list.h"
#include "status.h"

namespace framelift {

class CStreamBuf : public COBitBuf {
 public:
  CStreamBuf();
  ~CStreamBuf();
  CStreamBuf(const CStreamBuf&) = delete;
  CStreamBuf& operator=(const CStreamBuf&) = delete;

  // `length` is the size of the memory file in bytes (the caller's stream length; negative for a
  // length of 2^31 or more, which is refused).
  StatusCode Open(MemFile* file, int32_t length, int32_t packetised, uint32_t ringSize);
  void Close();
  bool IsPacketised() const;
  int32_t TellSegment(StreamSegment* segment);
  int32_t SeekSegment(const StreamSegment& segment, int32_t offset);
  void FindNextPacket(int32_t offset, StreamSegment* segment);
  void FindPrevPacket(int32_t offset, StreamSegment* segment);

  int32_t FillForward(int32_t ringIndex, int32_t count) override;
  int32_t FillBackward(int32_t ringIndex, int32_t count) override;
  int32_t Reposition(int32_t distance, RingPosition& position) override;

  // Empties the ring and loads it from `offset` of `segment`, which becomes the
  // only listed segment, with at most `most` bytes (capacity when negative).
  // Returns the bytes loaded or -4.
  int32_t Load(const StreamSegment& segment, int32_t offset, RingPosition& position, int32_t most = -1);
  // Moves readPos `n` bytes on (bitOffset 0) to a byte of the single listed segment: inside the
  // held bytes as SkipBytes does, past them by reloading the ring at the target with at most
  // `window` bytes. A target outside the segment, or a list of several segments, takes SkipBytes.
  StatusCode MoveAhead(int32_t n, int32_t window);
  // Replace `segment` by its neighbour (zero lengths skipped) and list it;
  // false at the end of the stream or when the pool is full.
  bool ListNextSegment(StreamSegment& segment);
  bool ListPrevSegment(StreamSegment& segment);
  // Reads `count` bytes of the file, from its position, into the ring so that they end just below
  // ring index `end`; `wraps`: they run past the ring's start, their first count - end bytes at its top.
  int32_t ReadBelow(int32_t end, int32_t count, bool wraps);

  MemFile* memFile;        // the file read; not owned; null while closed
  int32_t packetised;      // non-zero when read as packet payloads
  CSegmentList segments;   // the listed segments
  int32_t startInSegment;  // offset in the oldest segment of the byte at backLimit
  int32_t fillInSegment;   // offset in the newest segment of the byte at fillLimit
  std::unique_ptr<uint8_t[]> packetScratch;  // scratch for packet parsing; never allocated here
};

}  // namespace framelift
