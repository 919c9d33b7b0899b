/*
 * Adapts an IStream to the library's callback reader: Reader passes this object as the opaque
 * pointer, and the static Read turns each callback into ReadAt on it, so the object must stay in
 * place while the library reads. ReadAt remembers where the last read ended and forgets it when a
 * Seek or Read fails. The library sees a failure only as -1; the first failing HRESULT is kept for
 * the caller.
 */
#include "stream_reader.h"

namespace framelift::thumbnail {

StreamReader::StreamReader(IStream* stream) noexcept : stream_(stream) {}

FrameliftReader StreamReader::Reader() noexcept {
  FrameliftReader reader;
  reader.opaque = this;
  reader.read = &StreamReader::Read;
  reader.size = StreamSize();
  return reader;
}

int64_t FRAMELIFT_CALL StreamReader::Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) noexcept {
  return static_cast<StreamReader*>(opaque)->ReadAt(offset, buffer, size);
}

int64_t StreamReader::ReadAt(uint64_t offset, void* buffer, uint32_t size) noexcept {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  // A read of 4096 bytes at 0 leaves position_ at 4096, so a next read at 4096 needs no Seek,
  // while one at 100 does.
  if (!positionKnown_ || position_ != offset) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    const HRESULT sought = stream_->Seek(move, STREAM_SEEK_SET, nullptr);
    if (FAILED(sought)) {
      positionKnown_ = false;
      NoteFailure(sought);
      return -1;
    }
    position_ = offset;
    positionKnown_ = true;
  }
  // ISequentialStream::Read gives S_FALSE with fewer bytes at the end of the stream.
  ULONG got = 0;
  const HRESULT read = stream_->Read(buffer, size, &got);
  if (FAILED(read)) {
    positionKnown_ = false;
    NoteFailure(read);
    return -1;
  }
  // Adding such a count would put position_ at a wrong offset.
  if (got > size) {
    positionKnown_ = false;
    NoteFailure(E_UNEXPECTED);
    return -1;
  }
  position_ += got;
  return got;
}

int64_t StreamReader::StreamSize() noexcept {
  STATSTG stat = {};
  if (SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= static_cast<ULONGLONG>(INT64_MAX))
    return static_cast<int64_t>(stat.cbSize.QuadPart);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  ULARGE_INTEGER end;
  if (SUCCEEDED(stream_->Seek(zero, STREAM_SEEK_END, &end)) && end.QuadPart <= static_cast<ULONGLONG>(INT64_MAX)) {
    positionKnown_ = false;  // the next read seeks to its offset
    return static_cast<int64_t>(end.QuadPart);
  }
  return -1;
}

void StreamReader::NoteFailure(HRESULT result) noexcept {
  if (failure_ == S_OK) failure_ = result;
}

}  // namespace framelift::thumbnail
