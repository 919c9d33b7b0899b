// Input reading (up to a limit) and atomic writing for the command-line tool.
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace framelift_cli {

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

bool WriteFileAtomically(const std::string& path, const std::vector<std::pair<const void*, size_t>>& pieces,
                         std::string& error) {
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const auto& piece : pieces) {
    const char* data = static_cast<const char*>(piece.first);
    size_t left = piece.second;
    while (ok && left > 0) {
      const ssize_t written = write(descriptor, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
  }
  const mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(descriptor, 0666 & ~mask) != 0) ok = false;
  if (close(descriptor) != 0) ok = false;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = std::strerror(errno);
    std::remove(name.data());
  }
  return ok;
}

}  // namespace framelift_cli
