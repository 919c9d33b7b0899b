// A FrameliftReader over the IStream that the shell gives the handler: the library reads the file
// through IStream::Seek and IStream::Read alone, a few kilobytes at a time, and the handler opens no
// file of its own (so it holds no lock on it).
#ifndef FRAMELIFT_THUMBNAIL_STREAM_READER_H
#define FRAMELIFT_THUMBNAIL_STREAM_READER_H

#include <objidl.h>
#include <stdint.h>

#include "framelift_media.h"

namespace framelift::thumbnail {

class StreamReader {
 public:
  // The stream is borrowed: it must outlive the reader.
  explicit StreamReader(IStream* stream) noexcept;

  // The reader to pass to FrameliftMediaPicture; its size comes from IStream::Stat (or, where
  // Stat fails, from a seek to the end), -1 when neither tells.
  FrameliftReader Reader() noexcept;
  // The first failure HRESULT of a Seek or Read, or S_OK.
  HRESULT Failure() const noexcept { return failure_; }

 private:
  static int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) noexcept;
  int64_t ReadAt(uint64_t offset, void* buffer, uint32_t size) noexcept;
  int64_t StreamSize() noexcept;
  void NoteFailure(HRESULT result) noexcept;

  IStream* stream_;
  uint64_t position_ = 0;
  bool positionKnown_ = false;
  HRESULT failure_ = S_OK;
};

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_STREAM_READER_H
