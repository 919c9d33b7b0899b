// Reading a file named by its UTF-8 path.
#include "platform/file_reader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace framelift {

#if defined(_WIN32)

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The common failures get the same words std::strerror gives on POSIX systems; any other code
// appears as its decimal number.
std::string WindowsError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_NO_UNICODE_TRANSLATION: return "the path is not valid UTF-8";
    default: return "Windows error " + std::to_string(static_cast<unsigned long>(code));
  }
}

}  // namespace

FileReader::~FileReader() {
  // handle_ stays -1 until Open succeeds, so an object that never opened a file closes nothing.
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

bool FileReader::Open(const char* utf8Path, std::string& error) {
  // With a length of -1 the count includes the terminating null, so even an empty path gives 1,
  // and 0 means the conversion failed.
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, nullptr, 0);
  if (wide <= 0) {
    error = WindowsError(GetLastError());
    return false;
  }
  std::wstring path(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path, -1, &path[0], wide);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = WindowsError(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  LARGE_INTEGER size;
  // A pipe or console fails the disk test and keeps seekable_ false and size_ -1, so ReadAt then
  // passes no offset.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
    seekable_ = true;
    size_ = size.QuadPart;
  }
  return true;
}

int64_t FRAMELIFT_CALL FileReader::ReadAt(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
  FileReader& self = *static_cast<FileReader*>(opaque);
  OVERLAPPED at{};
  // The 64-bit offset travels as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // The handle was opened without FILE_FLAG_OVERLAPPED, so the read finishes before ReadFile
  // returns. A read at or past the end of the file, or from a pipe whose writer has closed, is
  // reported as an error; both become 0, end of data.
  if (!ReadFile(AsHandle(self.handle_), buffer, size, &got, self.seekable_ ? &at : nullptr))
    return GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return got;
}

#else

FileReader::~FileReader() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool FileReader::Open(const char* utf8Path, std::string& error) {
  const int fd = open(utf8Path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Stored before the checks below, so that the destructor closes the descriptor when one of them
  // fails.
  handle_ = fd;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // Opening a directory read-only succeeds, so it has to be refused here rather than at the first
  // read.
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  seekable_ = S_ISREG(status.st_mode);
  if (seekable_) size_ = static_cast<int64_t>(status.st_size);
  return true;
}

int64_t FRAMELIFT_CALL FileReader::ReadAt(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
  const FileReader& self = *static_cast<FileReader*>(opaque);
  const int fd = static_cast<int>(self.handle_);
  for (;;) {
    // pread takes its offset from the call and leaves the descriptor's position alone; read
    // continues from that position and ignores offset. A call interrupted by a signal before any
    // data arrived is repeated, and a short count is returned as it is.
    const ssize_t n = self.seekable_ ? pread(fd, buffer, size, static_cast<off_t>(offset)) : read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<int64_t>(n);
  }
}

#endif

FrameliftReader FileReader::Reader() {
  FrameliftReader reader{};
  // ReadAt casts this pointer back to the FileReader, so the object must stay at its address while
  // the reader is in use.
  reader.opaque = this;
  reader.read = &FileReader::ReadAt;
  reader.size = seekable_ ? size_ : -1;
  return reader;
}

}  // namespace framelift
