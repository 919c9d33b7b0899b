// Calling the media layer: options from the command line, a reader over standard input.
#include "media_call.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "options.h"

namespace framelift_cli {

namespace {

// Standard input: a regular file from its start is read at any offset; anything else (a pipe, or
// a file read from the middle) forward only.
struct StandardInput {
  // A pipe keeps these defaults; TakePicture sets both fields only for a regular file whose
  // position is at its start.
  bool seekable = false;
  int64_t size = -1;

  // Returns the bytes read, 0 at the end of the input and -1 on an error. A short read is passed
  // on as it is.
  static int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
    const StandardInput& self = *static_cast<StandardInput*>(opaque);
    for (;;) {
      // pread leaves the file position alone, so the calls may come in any order. read ignores
      // `offset` and continues where the last call stopped, so it gives the right bytes only to a
      // caller that moves forward without gaps.
      const ssize_t n = self.seekable ? pread(STDIN_FILENO, buffer, size, static_cast<off_t>(offset))
                                      : read(STDIN_FILENO, buffer, size);
      // A signal may interrupt the call before any byte arrives; that is no failure, so the read
      // is tried again.
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? -1 : static_cast<int64_t>(n);
    }
  }
};

// Bytes already in memory, served at any offset.
struct MemoryInput {
  const std::vector<uint8_t>* bytes;

  static int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
    const std::vector<uint8_t>& bytes = *static_cast<MemoryInput*>(opaque)->bytes;
    // Past the end is end of input, not an error. The test also keeps the subtraction below from
    // wrapping round.
    if (offset >= bytes.size()) return 0;
    // With 10 bytes held, a request for 4 at offset 8 is cut to the 2 that remain.
    const size_t n = bytes.size() - offset < size ? static_cast<size_t>(bytes.size() - offset) : size;
    std::memcpy(buffer, bytes.data() + offset, n);
    return static_cast<int64_t>(n);
  }
};

FrameliftMediaOptions OptionsOf(const PictureSettings& settings, int32_t pixelFormat) {
  FrameliftMediaOptions options;
  // The defaults call fills the whole struct, so it comes before the single fields are set. With
  // the preset, `size` and `pictures` of the settings are not used.
  if (settings.thumbnail != 0) {
    FrameliftMediaThumbnailDefaults(&options, sizeof options, static_cast<int32_t>(settings.thumbnail));
    options.reduced_decode = settings.reducedDecode ? 1 : 0;
  } else {
    FrameliftMediaDefaults(&options, sizeof options);
    options.max_side = static_cast<int32_t>(settings.size);
    options.pictures = settings.pictures;
  }
  options.display_aspect = settings.displayAspect ? 1 : 0;
  // Without a seek the fields keep what the defaults call put there, so the preset's own position
  // stands.
  if (settings.seek.kind != SeekPosition::Kind::kNone) {
    options.seek_kind =
        settings.seek.kind == SeekPosition::Kind::kPercent ? FRAMELIFT_SEEK_PERCENT : FRAMELIFT_SEEK_SECONDS;
    options.seek_value = settings.seek.value;
  }
  options.pixel_format = pixelFormat;
  return options;
}

}  // namespace

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

InputPicture::InputPicture() {
  // The destructor frees the image even if no call ever filled it, so it must start zeroed.
  std::memset(&image, 0, sizeof image);
  image.struct_size = sizeof image;
}

JobResult InputPicture::Result(const std::string& input) const {
  // Positive values are warnings that come with a usable picture, so only negative ones are
  // failures.
  if (status >= 0) return JobResult();
  if (status == FRAMELIFT_MEDIA_UNREADABLE)
    return JobResult{kExitBadInput, "cannot read " + InputName(input) + ": " + image.message};
  return JobResult{kExitNoPicture, "no picture could be produced from " + InputName(input) + ": " + image.message};
}

void InputPicture::Warn(const std::string& input) const {
  if (status > 0) std::fprintf(stderr, "framelift: warning: %s: %s\n", InputName(input).c_str(), image.message);
}

bool ReadStandardInput(std::vector<uint8_t>& bytes, std::string& error) {
  uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    // Appends to what the vector holds. After a failed read the bytes that came before it stay
    // there.
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

void TakePicture(const std::string& input, const PictureSettings& settings, int32_t pixelFormat,
                 InputPicture& picture, const std::vector<uint8_t>* stdinBytes) {
  const FrameliftMediaOptions options = OptionsOf(settings, pixelFormat);
  if (input != "-") {
    picture.status = FrameliftMediaPictureFromPath(input.c_str(), &options, &picture.image);
    return;
  }
  if (stdinBytes != nullptr) {
    // The reader points at this local object, which lives just as long as the call below.
    MemoryInput memory{stdinBytes};
    FrameliftReader reader{};
    reader.opaque = &memory;
    reader.read = &MemoryInput::Read;
    reader.size = -1;
    picture.status = FrameliftMediaPicture(&reader, &options, &picture.image);
    return;
  }
  StandardInput in;
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0 || S_ISDIR(status.st_mode)) {
    picture.status = FRAMELIFT_MEDIA_UNREADABLE;
    // When fstat fails, the zeroed `status` is no directory and errno gives the reason. When fstat
    // succeeds on a directory errno says nothing, so EISDIR is named instead.
    std::snprintf(picture.image.message, sizeof picture.image.message, "%s",
                  std::strerror(S_ISDIR(status.st_mode) ? EISDIR : errno));
    return;
  }
  // Standard input redirected from a file may start anywhere in it: read it forward then.
  if (S_ISREG(status.st_mode) && lseek(STDIN_FILENO, 0, SEEK_CUR) <= 0) {
    // Position 0 makes offsets in the file and in the input the same, and st_size the full length.
    // After a shell command has read the first line, say, neither would hold.
    in.seekable = true;
    in.size = static_cast<int64_t>(status.st_size);
  }
  FrameliftReader reader{};
  reader.opaque = &in;
  reader.read = &StandardInput::Read;
  reader.size = in.seekable ? in.size : -1;
  picture.status = FrameliftMediaPicture(&reader, &options, &picture.image);
}

}  // namespace framelift_cli
