// A FrameliftReader over a file named by a UTF-8 path, opened for reading only and closed by the
// destructor. POSIX: open and pread (read for a pipe or device, whose size is then unknown);
// Windows: the path converted to UTF-16 for CreateFileW, shared for reading, writing and deleting
// so that the file is never locked, and ReadFile at an offset.
#pragma once
#include <cstdint>
#include <string>

#include "framelift_media.h"

namespace framelift {

class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // False with `error` set (the system's words) when the file cannot be opened.
  bool Open(const char* utf8Path, std::string& error);
  // The reader over the open file; valid while this object lives.
  FrameliftReader Reader();

 private:
  static int64_t FRAMELIFT_CALL ReadAt(void* opaque, uint64_t offset, void* buffer, uint32_t size);

  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
  bool seekable_ = false;
  int64_t size_ = -1;
};

}  // namespace framelift
