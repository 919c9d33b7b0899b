// Hand-over between the ring reader of layer 0 and the slice layer's cached reader.
#include "dsp/start_code_scan.h"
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
    sliceData = nullptr;
    sliceBounded = 0;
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
  const uint8_t* const data = file->base + start;
  const uint32_t size = static_cast<uint32_t>(end - start);
  // The bit reader could run on through a damaged slice into whatever follows it. Here a slice
  // ends at the latest at the first 00 00 01 a byte scan finds after its start code: start codes
  // are byte aligned and occur nowhere else in the stream (ISO/IEC 13818-2 6.2.1), and a slice's
  // data ends with next_start_code() (6.2.4). A sound slice never reads into that prefix; a damaged
  // slice whose macroblock does is ended before that macroblock (DecodeMacroblocks), and the start
  // code after it is always found.
  if (data != sliceData || sliceReaderStart < sliceScanFrom || sliceReaderStart > sliceEnd) {
    const int64_t prefix = FindStartCodePrefix(data + sliceReaderStart, size - sliceReaderStart);
    sliceData = data;
    sliceScanFrom = sliceReaderStart;
    sliceBounded = prefix >= 0 ? 1 : 0;
    sliceEnd = prefix >= 0 ? sliceReaderStart + static_cast<uint32_t>(prefix) : size;
  }
  sliceAttachStatus = ring.Status();
  sliceReader.Attach(data, size, sliceReaderStart, ring.BitPosition(), sliceAttachStatus);
}

void CPictureDecoder::ReleaseSliceReader() {
  CStreamBuf& ring = *reader[0];
  // The slice reader only moves forward and never past the byte after the data, which the ring can
  // always reach.
  uint32_t byte = sliceReader.BytePosition();
  uint32_t bit = sliceReader.BitPosition();
  StatusCode result = sliceReader.Status();
  if (PastSliceEnd()) {
    // A damaged slice read into the start code after it: the ring reader goes on at that start
    // code, and the end of the data that those reads may have met is dropped with them.
    byte = sliceEnd;
    bit = 0;
    result = sliceAttachStatus;
  }
  ring.ResumeAfter(static_cast<int64_t>(byte) - sliceReaderStart, static_cast<uint8_t>(bit), result);
}

SliceReaderScope::SliceReaderScope(CPictureDecoder& decoder) : decoder_(decoder) {
  decoder_.AttachSliceReader();
}

SliceReaderScope::~SliceReaderScope() { decoder_.ReleaseSliceReader(); }

}  // namespace framelift
