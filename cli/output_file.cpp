// Input reading (up to a limit) and output writing for the command-line tool.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framelift_cli {

// Reads an input into memory up to a limit, and writes an output by one of two routes.
// WriteOutputFile looks at what the path names at that moment: a missing file is made through a
// temporary file and a rename, while an existing file, pipe or character device is written through
// a descriptor opened on it. A regular file that permissions keep from being opened falls back to
// the rename. System errors are reported as errno text, so errno is saved before cleanup calls can
// change it.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t limit) {
  const bool standardInput = path == "-";
  FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[1 << 16];
  size_t got;
  bool outOfMemory = false;
  try {
    while (bytes.size() < limit) {
      // Asks for no more than the limit leaves: with a limit of 100000, a full first read of 65536
      // bytes is followed by a request for 34464. A longer file is cut there and still counts as
      // success.
      const size_t want = limit - bytes.size() < sizeof chunk ? limit - bytes.size() : sizeof chunk;
      got = std::fread(chunk, 1, want, file);
      if (got == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  const bool failed = std::ferror(file) != 0;
  const int savedErrno = errno;
  if (!standardInput) std::fclose(file);
  if (outOfMemory || failed) {
    error = outOfMemory ? "out of memory" : std::strerror(savedErrno);
    bytes = std::vector<uint8_t>();
    return false;
  }
  return true;
}

namespace {

// Writes every byte of the pieces to `descriptor`; false with errno set on failure.
bool WriteAll(int descriptor, const OutputPieces& pieces) {
  for (const auto& piece : pieces) {
    const char* data = static_cast<const char*>(piece.first);
    size_t left = piece.second;
    while (left > 0) {
      const ssize_t written = write(descriptor, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return false;
      // Without this, a write that makes no progress would be repeated forever.
      if (written == 0) {
        errno = EIO;
        return false;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
  }
  return true;
}

bool WriteThroughTemporary(const std::string& path, const OutputPieces& pieces, std::string& error) {
  // Staying in the same directory keeps the rename within one file system, where it replaces the
  // name in a single step.
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The mask can be read only by setting it, so it is put back at once. mkstemp creates the file
  // for its owner alone; a mask of 022 gives 0666 & ~022 = 0644, as for an ordinary new file.
  const mode_t mask = umask(0);
  umask(mask);
  int failure = 0;  // the first errno
  if (!WriteAll(descriptor, pieces) || fchmod(descriptor, 0666 & ~mask) != 0) failure = errno;
  if (close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(name.data(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = std::strerror(failure);
    std::remove(name.data());
  }
  return failure == 0;
}

// `descriptor` is open on the existing file at `path`; `regular` when it is a regular file.
bool WriteInPlace(const std::string& path, int descriptor, bool regular, const OutputPieces& pieces,
                  std::string& error) {
  bool ok = !regular || ftruncate(descriptor, 0) == 0;
  ok = ok && WriteAll(descriptor, pieces);
  int savedErrno = errno;
  // An empty file rather than a picture cut short; nothing more can be done if this fails too.
  if (!ok && regular) (void)!ftruncate(descriptor, 0);
  // close can report a write error that was held back until then; the descriptor is gone by that
  // point, so the file is emptied by path.
  if (close(descriptor) != 0 && ok) {
    ok = false;
    savedErrno = errno;
    if (regular) (void)!truncate(path.c_str(), 0);
  }
  if (!ok) error = std::strerror(savedErrno);
  return ok;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const OutputPieces& pieces, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      error = std::strerror(errno);
      return false;
    }
    return WriteThroughTemporary(path, pieces, error);
  }
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  const bool regular = S_ISREG(status.st_mode);
  if (!regular && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
    error = "not a regular file, a pipe or a device";
    return false;
  }
  const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) {
    // Renaming needs write permission on the directory, not on the file, so it can succeed where
    // open did not.
    if (regular && (errno == EACCES || errno == EPERM)) return WriteThroughTemporary(path, pieces, error);
    error = std::strerror(errno);
    return false;
  }
  return WriteInPlace(path, descriptor, regular, pieces, error);
}

}  // namespace framelift_cli
