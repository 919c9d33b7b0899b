// Bit reader over one contiguous memory file.
#pragma once
#include <cstdint>

#include "bitstream/bit_buf.h"
#include "bitstream/mem_file.h"
#include "status.h"

namespace framelift {

class COBitFileBuf : public COBitBuf {
 public:
  COBitFileBuf();
  ~COBitFileBuf();

  // `length` is the size of the memory file in bytes (the caller's stream length; negative for a
  // length of 2^31 or more, which is refused).
  StatusCode Open(MemFile* file, int32_t length, uint32_t ringSize);
  void Close();
  int32_t Tell() const;
  int32_t Seek(int32_t offset);

  int32_t FillForward(int32_t ringIndex, int32_t count) override;
  int32_t FillBackward(int32_t ringIndex, int32_t count) override;
  int32_t Reposition(int32_t distance, RingPosition& position) override;

  // Empties the ring and loads it from file offset `target` (0..fileSize), with
  // at most `most` bytes (capacity when negative); -3 and nothing changed
  // outside that range.
  int32_t LoadAt(int64_t target, RingPosition& position, int32_t most = -1);
  // Moves readPos `n` bytes on (bitOffset 0, target at most fileSize): inside
  // the held bytes as SkipBytes does, past them by reloading the ring at the
  // target with at most `window` bytes. Other targets take SkipBytes.
  StatusCode MoveAhead(int32_t n, int32_t window);

  MemFile* memFile;     // the file read; not owned; null while closed
  int32_t startOffset;  // file offset of the byte at backLimit
  int32_t endOffset;    // file offset one past the newest byte held
  int32_t fileSize;     // the length given to Open
};

}  // namespace framelift
