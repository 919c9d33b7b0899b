// Hand-over between the ring reader of layer 0 and the slice layer's cached reader.
#include "bitstream/stream_buf.h"
#include "decode/picture_decoder.h"

namespace framelift {

// The ring holds the bytes of one segment of the memory file (a plain stream is a single segment
// over the whole file), so the slice reader reads the same bytes straight from the caller's memory:
// the segment, up to where the memory file ends.
void CPictureDecoder::AttachSliceReader() {
  CStreamBuf& ring = *reader[0];
  const MemFile* file = ring.memFile;
  if (file == nullptr || file->base == nullptr || file->size <= 0 || ring.buffer == nullptr) {
    // Nothing can be read: every read reports the end of the data, as the ring reader's do.
    sliceReaderStart = 0;
    sliceReader.Attach(nullptr, 0, 0, ring.BitPosition(), ring.Status());
    return;
  }
  StreamSegment segment{};
  const int32_t offset = ring.TellSegment(&segment);
  int64_t start = segment.offset;
  int64_t end = start + segment.length;
  if (start < 0) start = 0;
  if (start > file->size) start = file->size;
  if (end > file->size) end = file->size;
  if (end < start) end = start;
  int64_t position = offset;
  if (position > end - start) position = end - start;
  sliceReaderStart = static_cast<uint32_t>(position);
  sliceReader.Attach(file->base + start, static_cast<uint32_t>(end - start), sliceReaderStart,
                     ring.BitPosition(), ring.Status());
}

void CPictureDecoder::ReleaseSliceReader() {
  CStreamBuf& ring = *reader[0];
  // The slice reader only moves forward and never past the byte after the data, which the ring can
  // always reach.
  const int64_t moved = static_cast<int64_t>(sliceReader.BytePosition()) - sliceReaderStart;
  if (moved > 0) ring.SkipBytes(static_cast<int32_t>(moved));
  ring.ring.bitOffset = static_cast<uint8_t>(sliceReader.BitPosition());
  ring.status = sliceReader.Status();
}

SliceReaderScope::SliceReaderScope(CPictureDecoder& decoder) : decoder_(decoder) {
  decoder_.AttachSliceReader();
}

SliceReaderScope::~SliceReaderScope() { decoder_.ReleaseSliceReader(); }

}  // namespace framelift
