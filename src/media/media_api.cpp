// The media calls of framelift_media.h: a picture from a file through the caller's reader.
// Nothing throws out of them: every failure becomes a status and a message.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framelift_media.h"
#include "media/byte_reader.h"
#include "media/damage.h"
#include "media/picture_choice.h"
#include "media/pixel_output.h"
#include "media/scale.h"
#include "media/seek_position.h"
#include "media/sequence_peek.h"
#include "media/stream_cut.h"
#include "media/video_source.h"
#include "platform/file_reader.h"
#include "platform/process_lock.h"
#include "status.h"

namespace framelift::media {

namespace {

// Turns a caller's reader or file path into a picture with its facts, a status and a message. Both
// entry points end in Picture, which checks the arguments, fills a local image and copies it out;
// Run does the work in between. Run opens the source and has DecodeCandidate judge the streams
// that ChooseStream offers, then Deliver writes the pixels of the picture chosen. Pixel blocks
// allocated by the library are recorded in one process-wide set, which FrameliftImageFree
// consults. Structures cross the interface with their struct_size, and no more than that many
// bytes are read or written.
constexpr int32_t kLargestSide = 16384;
constexpr const char* kDamagedMessage =
    "a damaged picture: the video lost data (lost packets or a cut file) and no intact picture was found";

// The pixel blocks the library has handed out and not yet freed, so that FrameliftImageFree frees
// those and no block a caller's allocator gave.
std::unordered_set<void*>& Owned() {
  // Insert and erase both run under ProcessLock; any new use of the set has to take it as well.
  static std::unordered_set<void*> blocks;
  return blocks;
}

// Fields not named here stay zero, so by default there is no size limit, no time budget and no
// cancel flag.
FrameliftMediaOptions Defaults() {
  FrameliftMediaOptions options{};
  options.struct_size = sizeof options;
  options.seek_kind = FRAMELIFT_SEEK_NONE;
  options.seek_value = 0;
  options.pictures = kLibraryMaxPictures;
  options.display_aspect = 1;
  options.skip_uniform = 1;
  options.pixel_format = FRAMELIFT_PIXELS_RGB24;
  return options;
}

// Writes the first `size` bytes of `from` to `to` (at most the whole structure).
template <typename T>
void CopyOut(T* to, const T& from, uint32_t size) {
  // A caller built with a shorter structure gets only the fields it has room for, and one with a
  // longer structure keeps its extra bytes as they were.
  std::memcpy(to, &from, size < sizeof(T) ? size : sizeof(T));
}

// seek_value is looked at only when a seek is asked for. The isfinite test is needed because a NaN
// would pass the range comparisons that follow it.
bool ValidOptions(const FrameliftMediaOptions& o) {
  if (o.seek_kind < FRAMELIFT_SEEK_NONE || o.seek_kind > FRAMELIFT_SEEK_SECONDS) return false;
  if (o.seek_kind != FRAMELIFT_SEEK_NONE &&
      (!std::isfinite(o.seek_value) || o.seek_value < 0 || o.seek_value > 1e9 ||
       (o.seek_kind == FRAMELIFT_SEEK_PERCENT && o.seek_value > 100)))
    return false;
  return o.pictures >= 1 && o.pictures <= kLibraryMaxPictures && o.max_side >= 0 && o.max_side <= kLargestSide &&
         o.pixel_format >= FRAMELIFT_PIXELS_RGB24 && o.pixel_format <= FRAMELIFT_PIXELS_YUV_PLANES &&
         o.program_number >= 0 && o.time_budget_ms >= 0;
}

// Cuts a text that is too long and still ends it with a zero. The text goes through "%s", so a
// percent sign in a codec or file message is not taken as a format.
void SetText(char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); }

// Transport streams and ISO media are told apart by the exact text of the container name, so these
// strings have to change together with the ones the source returns.
const char* ContainerCode(Container container, const std::string& name) {
  switch (container) {
    case Container::kElementaryStream: return "ES";
    case Container::kProgramStream: return "PS";
    case Container::kTransportStream: return name == "transport stream" ? "TS" : "M2TS";
    case Container::kMatroska: return "MKV";
    case Container::kIsoMedia: return name == "a QuickTime (MOV) file" ? "MOV" : "MP4";
    case Container::kMxf: return "MXF";
    case Container::kAvi: return "AVI";
    case Container::kOther: return "other";
  }
  return "";
}

// The facts of a decode in the image's fields.
void PutFacts(const LibraryPicture& picture, FrameliftImage& image) {
  const FrameliftPlanesResult& facts = picture.decode->facts;
  image.coded_width = facts.width;
  image.coded_height = facts.height;
  // The shown part (a container's display window) at its display aspect.
  const uint32_t width = picture.window.Whole() ? static_cast<uint32_t>(facts.width) : picture.window.width;
  const uint32_t height = picture.window.Whole() ? static_cast<uint32_t>(facts.height) : picture.window.height;
  const PictureSize shown = DisplaySizeOfFacts(facts, width, height);
  image.display_width = static_cast<int32_t>(shown.width);
  image.display_height = static_cast<int32_t>(shown.height);
  image.aspect_ratio_information = facts.aspectRatioInformation;
  image.frame_rate_code = facts.frameRateCode;
  image.matrix_coefficients = facts.matrixCoefficients;
  image.chroma_format = facts.chromaFormat;
  image.is_mpeg2 = facts.isMpeg2;
  image.progressive_sequence = facts.progressiveSequence;
  image.bit_rate = facts.bitRate;
  image.pictures_decoded = facts.picturesDecoded;
  static_assert(sizeof image.picture_types >= sizeof facts.pictureTypes, "room for every letter");
  std::memcpy(image.picture_types, facts.pictureTypes, sizeof facts.pictureTypes);
  image.display_horizontal_size = facts.displayHorizontalSize;
  image.display_vertical_size = facts.displayVerticalSize;
}

// What the first sequence header of a stream the library gave no picture from says (it reports
// nothing when it stopped before the pictures); nothing when there is none.
void PutPeekedFacts(const std::vector<uint8_t>& stream, FrameliftImage& image) {
  const SequencePeek peek = PeekSequence(stream.data(), stream.size());
  // Leaving early keeps the fields as they are, so a stream without a usable header does not
  // overwrite them with zeros.
  if (!peek.found || peek.horizontalSize == 0 || peek.verticalSize == 0) return;
  image.coded_width = peek.horizontalSize;
  image.coded_height = peek.verticalSize;
  AspectInput aspect;
  aspect.width = peek.horizontalSize;
  aspect.height = peek.verticalSize;
  aspect.aspectRatioInformation = peek.aspectRatioInformation;
  aspect.isMpeg2 = peek.isMpeg2;
  aspect.displayHorizontalSize = peek.displayHorizontalSize;
  aspect.displayVerticalSize = peek.displayVerticalSize;
  const PictureSize shown = DisplayAspectSize(aspect);
  image.display_width = static_cast<int32_t>(shown.width);
  image.display_height = static_cast<int32_t>(shown.height);
  image.aspect_ratio_information = peek.aspectRatioInformation;
  image.frame_rate_code = peek.frameRateCode;
  image.chroma_format = peek.chromaFormat;
  image.is_mpeg2 = peek.isMpeg2;
  image.progressive_sequence = peek.progressiveSequence;
  image.bit_rate = peek.bitRate;
  image.display_horizontal_size = peek.displayHorizontalSize;
  image.display_vertical_size = peek.displayVerticalSize;
}

// The status of a decode that gave no picture.
int32_t NoPictureStatus(const FrameliftPlanesResult& facts) {
  // Translates the decoder's status codes to those of the media calls. Reasons without a code of
  // their own become NO_PICTURE, and the text in the message tells them apart.
  switch (facts.status) {
    case kTooLarge: return FRAMELIFT_MEDIA_TOO_LARGE;
    case kNoMemory: return FRAMELIFT_MEDIA_NO_MEMORY;
    default: return FRAMELIFT_MEDIA_NO_PICTURE;
  }
}

// How many earlier cuts are tried for a complete picture when the last one is not.
constexpr int kEarlierPictureTries = 4;

// The picture chosen, and whether it is damaged (no intact one was found).
struct Chosen {
  LibraryPicture picture;
  bool damaged = false;
};

// A picture whose macroblocks were not all written (its slices lost) gives way to the complete,
// intact one before it in the same stream, when there is one.
void PreferCompletePicture(const std::vector<uint8_t>& candidate, const StreamDamage& damage, const int32_t* cancel,
                           bool planes, VideoSource& source, Chosen& chosen) {
  // When the picture is complete, chosen.damaged keeps the value DecodeCandidate set from the
  // stream's damage, so that must be set before this call.
  if (!chosen.picture.ok || chosen.picture.decode->Complete()) return;
  chosen.damaged = true;
  int pictures = chosen.picture.decode->facts.picturesDecoded;
  size_t lastCut = candidate.size();
  for (int tries = 0; pictures > 1 && tries < kEarlierPictureTries; ++tries) {
    // Each round keeps one picture fewer: after 6 decoded pictures the cuts keep 5, 4, 3 and 2,
    // and then the tries are used up. The loop never cuts down to no picture at all.
    const size_t cut = CutBeforePicture(candidate.data(), candidate.size(), --pictures);
    // A cut that does not shorten the stream would only decode the same bytes again.
    if (cut >= lastCut) continue;
    lastCut = cut;
    // Checked before decoding, which costs far more. The cut stream begins at the same byte as the
    // candidate, so the damage ranges still apply to it.
    if (LastPictureDamage(candidate.data(), cut, damage.ranges) != PictureDamage::kIntact) continue;
    LibraryPicture earlier = DecodeWithLibrary(candidate.data(), cut, cancel, planes);
    if (!earlier.ok || !earlier.decode->Complete()) continue;
    // The earlier picture is a fresh decode and needs the container's window applied again.
    earlier.Crop(source.Window(earlier.decode->width, earlier.decode->height));
    chosen.picture = std::move(earlier);
    chosen.damaged = false;
    return;
  }
}

// Decodes one candidate stream into `chosen` and judges it.
Candidate DecodeCandidate(const std::vector<uint8_t>& candidate, const StreamDamage& damage,
                          const FrameliftMediaOptions& o, ByteReader& reader, VideoSource& source, Chosen& chosen) {
  const int32_t* cancel = const_cast<const int32_t*>(o.cancel);
  const bool planes = o.pixel_format == FRAMELIFT_PIXELS_YUV_PLANES;
  // Cleared for each candidate, so nothing of a rejected one remains. After a stop it holds no
  // decode at all.
  chosen = Chosen();
  if (reader.Stopped() != 0) return Candidate::kNoPicture;
  LibraryPicture& picture = chosen.picture;
  // The reduced decode, for RGB thumbnails of a lone intra frame (the same picture the full decode
  // would show).
  if (o.reduced_decode != 0 && o.first_intra_frame != 0 && !planes) {
    // The planes format is excluded because the reduced decode has no way to ask for planes. A
    // factor of 1 means the full decode is used.
    const int32_t factor = ReducedFactor(candidate.data(), candidate.size(), o.display_aspect != 0,
                                         static_cast<uint32_t>(o.max_side));
    if (factor > 1) picture = DecodeReducedWithLibrary(candidate.data(), candidate.size(), factor);
    // A container's display window is cut from the full-size bitmap; an incomplete picture is
    // decoded at full size, to look for the one before it.
    if (picture.ok && (!source.Window(picture.decode->pictureWidth, picture.decode->pictureHeight).Whole() ||
                       !picture.decode->Complete()))
      picture = LibraryPicture();
  }
  // Reached with `ok` false both when no reduced decode was tried and when its result was dropped
  // above.
  if (!picture.ok) {
    picture = DecodeWithLibrary(candidate.data(), candidate.size(), cancel, planes);
    if (picture.ok) picture.Crop(source.Window(picture.decode->width, picture.decode->height));
  }
  chosen.damaged = damage.last != PictureDamage::kIntact;
  PreferCompletePicture(candidate, damage, cancel, planes, source, chosen);
  const Candidate kind = JudgeBitmap(picture);
  // With skip_uniform off, a picture of one flat colour counts as good, so the search does not go
  // on past it.
  return kind == Candidate::kUniform && o.skip_uniform == 0 ? Candidate::kGood : kind;
}

// The pixels of the picture chosen into the image; the status.
int32_t Deliver(const LibraryPicture& picture, const std::vector<uint8_t>& stream, const FrameliftMediaOptions& o,
                FrameliftImage& image) {
  PixelRequest request;
  request.format = o.pixel_format;
  request.allocate = o.allocate;
  request.allocateOpaque = o.allocate_opaque;
  // Planes are delivered without a target size, so display_aspect and max_side have no effect on
  // them.
  if (o.pixel_format != FRAMELIFT_PIXELS_YUV_PLANES) {
    request.size = TargetSize(picture, stream.data(), stream.size(), o.display_aspect != 0,
                              static_cast<uint32_t>(o.max_side));
  }
  PixelResult pixels;
  const int32_t status = WritePixels(picture, request, pixels);
  if (status != FRAMELIFT_MEDIA_OK) {
    SetText(image.message, sizeof image.message, status == FRAMELIFT_MEDIA_NO_MEMORY ? "out of memory" : "too large");
    return status;
  }
  // Only blocks the library allocated are recorded; those from the caller's allocator remain the
  // caller's to free.
  if (pixels.owned) {
    try {
      const framelift::ProcessLock hold;
      Owned().insert(pixels.pixels);
    } catch (...) {
      // A block that could not be recorded would never be freed by FrameliftImageFree, so it is
      // released here. The image's pixels are still null at this point.
      std::free(pixels.pixels);
      SetText(image.message, sizeof image.message, "out of memory");
      return FRAMELIFT_MEDIA_NO_MEMORY;
    }
  }
  image.pixels = pixels.pixels;
  image.width = pixels.width;
  image.height = pixels.height;
  image.stride = pixels.stride;
  image.pixel_format = o.pixel_format;
  image.chroma_width = pixels.chromaWidth;
  image.chroma_height = pixels.chromaHeight;
  return FRAMELIFT_MEDIA_OK;
}

// Fills the image as far as it gets: the container, the start offset and the bytes read are set on
// failures too. The caller's struct_size and the final copy are left to Picture.
int32_t Run(const FrameliftReader& input, const FrameliftMediaOptions& o, FrameliftImage& image) {
  const int32_t* cancel = const_cast<const int32_t*>(o.cancel);
  ByteReader reader(input, o.cancel, o.time_budget_ms);
  VideoSource source(reader);
  MediaResult result = source.Open(o.program_number);
  if (!reader.Head().empty())  // an empty input is of no container
    SetText(image.container, sizeof image.container, ContainerCode(source.Kind(), source.ContainerName()));
  std::vector<uint8_t> stream;
  Chosen chosen;
  uint64_t offset = 0;
  if (result.Ok()) {
    SeekRequest seek;
    seek.kind = o.seek_kind;
    seek.value = o.seek_value;
    // With first_intra_frame set, the caller's `pictures` is ignored and the library's maximum
    // passed. The callback leaves its result in `chosen`, while `stream` and `offset` describe the
    // stream taken.
    result = ChooseStream(
        source, seek, o.first_intra_frame != 0 ? kLibraryMaxPictures : o.pictures, o.first_intra_frame != 0,
        [&](const std::vector<uint8_t>& candidate, const StreamDamage& damage) {
          return DecodeCandidate(candidate, damage, o, reader, source, chosen);
        },
        stream, offset);
    if (result.Ok() && stream.empty()) {
      result = source.NothingToDecode();
      PutPeekedFacts(source.UnusedSequence(), image);  // a sequence header no picture to start from followed
    }
  }
  const LibraryPicture& picture = chosen.picture;
  image.start_offset = offset;
  image.bytes_read = reader.BytesRead();
  // Tested before `result`, because a stop can also surface as an ordinary failure and would then
  // be reported with the wrong reason. The flag is loaded atomically since another thread may set
  // it during the call.
  if (reader.Stopped() != 0 || (cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0)) {
    const int32_t status = reader.Stopped() != 0 ? reader.Stopped() : FRAMELIFT_MEDIA_CANCELLED;
    SetText(image.message, sizeof image.message, status == FRAMELIFT_MEDIA_CANCELLED ? "cancelled" : "over the time budget");
    return status;
  }
  if (!result.Ok()) {
    SetText(image.message, sizeof image.message, result.message);
    return result.status;
  }
  // No decode was made, so there are no facts to report, and PutFacts below would follow a null
  // pointer.
  if (picture.decode == nullptr) {
    SetText(image.message, sizeof image.message, "no picture header follows the sequence header");
    return FRAMELIFT_MEDIA_NO_PICTURE;
  }
  PutFacts(picture, image);
  // A width of 0 means the decoder stopped before it reported a size; the sequence header then
  // supplies it.
  if (!picture.ok && image.coded_width == 0) PutPeekedFacts(stream, image);
  if (!picture.ok) {
    SetText(image.message, sizeof image.message, picture.Reason());
    return NoPictureStatus(picture.decode->facts);
  }
  image.picture_time = -1;
  // On success the message carries the container's name rather than staying empty.
  SetText(image.message, sizeof image.message, chosen.damaged ? kDamagedMessage : source.ContainerName().c_str());
  const int32_t status = Deliver(picture, stream, o, image);
  // Damage replaces only an OK: a failure to write the pixels keeps its own status.
  return status == FRAMELIFT_MEDIA_OK && chosen.damaged ? FRAMELIFT_MEDIA_DAMAGED : status;
}

int32_t Picture(const FrameliftReader* reader, const FrameliftMediaOptions* options, FrameliftImage* out,
                const char* openError) noexcept {
  // A structure too short to hold `pixels` is left untouched, so the return value is the only sign
  // of the error.
  if (out == nullptr || out->struct_size < offsetof(FrameliftImage, pixels) + sizeof out->pixels)
    return FRAMELIFT_MEDIA_BAD_ARGUMENT;
  // Read before the image is built, because the copy at the end writes over the caller's
  // structure, and this value has to come back unchanged.
  const uint32_t imageSize = out->struct_size;
  FrameliftImage image{};
  image.struct_size = imageSize;
  image.picture_time = -1;
  FrameliftMediaOptions o = Defaults();
  int32_t status = FRAMELIFT_MEDIA_OK;
  if (options != nullptr) {
    if (options->struct_size < sizeof(uint32_t)) {
      status = FRAMELIFT_MEDIA_BAD_ARGUMENT;
    } else {
      // Fields past the caller's struct_size keep their defaults, so a shorter options structure
      // still gives a complete set.
      std::memcpy(&o, options, options->struct_size < sizeof o ? options->struct_size : sizeof o);
    }
  }
  // An open error is reported ahead of the option checks. The reader is null in that case and
  // would otherwise be taken for a bad argument.
  if (status == FRAMELIFT_MEDIA_OK && openError != nullptr) {
    status = FRAMELIFT_MEDIA_UNREADABLE;
    SetText(image.message, sizeof image.message, openError);
  } else if (status == FRAMELIFT_MEDIA_OK && (reader == nullptr || reader->read == nullptr || !ValidOptions(o))) {
    status = FRAMELIFT_MEDIA_BAD_ARGUMENT;
  }
  if (status == FRAMELIFT_MEDIA_OK) {
    // The function is noexcept, so an exception leaving Run would end the process; here it becomes
    // a status.
    try {
      status = Run(*reader, o, image);
    } catch (const std::bad_alloc&) {
      status = FRAMELIFT_MEDIA_NO_MEMORY;
    } catch (...) {
      status = FRAMELIFT_MEDIA_NO_PICTURE;
    }
    if (status < 0 && image.message[0] == '\0') SetText(image.message, sizeof image.message, FrameliftMediaStatusText(status));
  }
  if (status == FRAMELIFT_MEDIA_BAD_ARGUMENT)
    SetText(image.message, sizeof image.message, FrameliftMediaStatusText(status));
  // Negative statuses are failures and never hand out pixels. A status meant to come with a
  // picture, such as DAMAGED, therefore must not be negative.
  if (status < 0) image.pixels = nullptr;
  CopyOut(out, image, imageSize);
  return status;
}

}  // namespace

}  // namespace framelift::media

using namespace framelift::media;

extern "C" FRAMELIFT_API void FRAMELIFT_CALL FrameliftMediaDefaults(FrameliftMediaOptions* options,
                                                                    uint32_t struct_size) noexcept {
  if (options == nullptr || struct_size < sizeof(uint32_t)) return;
  FrameliftMediaOptions defaults = Defaults();
  // Reports the smaller of the two sizes. A caller passing 8 gets 8 bytes written and a
  // struct_size of 8; one passing more than the library knows gets the library's size.
  defaults.struct_size = struct_size < sizeof defaults ? struct_size : static_cast<uint32_t>(sizeof defaults);
  CopyOut(options, defaults, struct_size);
}

extern "C" FRAMELIFT_API void FRAMELIFT_CALL FrameliftMediaThumbnailDefaults(FrameliftMediaOptions* options,
                                                                             uint32_t struct_size,
                                                                             int32_t size) noexcept {
  if (options == nullptr || struct_size < sizeof(uint32_t)) return;
  FrameliftMediaOptions thumbnail = Defaults();
  thumbnail.struct_size = struct_size < sizeof thumbnail ? struct_size : static_cast<uint32_t>(sizeof thumbnail);
  // Seeking to 10 percent and taking the first intra frame go with the reduced decode:
  // DecodeCandidate tries that only when first_intra_frame is set.
  thumbnail.seek_kind = FRAMELIFT_SEEK_PERCENT;
  thumbnail.seek_value = 10;
  thumbnail.first_intra_frame = 1;
  // Stored unchecked. A negative size, or one above kLargestSide, is refused as a bad argument
  // when the picture is asked for; 0 sets no limit.
  thumbnail.max_side = size;
  thumbnail.reduced_decode = 1;
  CopyOut(options, thumbnail, struct_size);
}

// The old `pixels` pointer in `image` is overwritten without being freed, so an image used for a
// second call has to go through FrameliftImageFree first.
extern "C" FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftMediaPicture(const FrameliftReader* reader,
                                                                      const FrameliftMediaOptions* options,
                                                                      FrameliftImage* image) noexcept {
  return Picture(reader, options, image, nullptr);
}

extern "C" FRAMELIFT_API int32_t FRAMELIFT_CALL FrameliftMediaPictureFromPath(const char* utf8_path,
                                                                              const FrameliftMediaOptions* options,
                                                                              FrameliftImage* image) noexcept {
  // A null path goes on as a null reader, so the image still gets its status text and cleared
  // fields.
  if (utf8_path == nullptr) return Picture(nullptr, options, image, nullptr);
  try {
    framelift::FileReader file;
    std::string error;
    // The error text lives until the call returns, and Picture copies it into the image before
    // that.
    if (!file.Open(utf8_path, error)) return Picture(nullptr, options, image, error.c_str());
    const FrameliftReader reader = file.Reader();
    return Picture(&reader, options, image, nullptr);
  } catch (...) {
    return Picture(nullptr, options, image, "out of memory");
  }
}

// A second call on the same image does nothing, because the first one clears `pixels`. The other
// fields keep their values.
extern "C" FRAMELIFT_API void FRAMELIFT_CALL FrameliftImageFree(FrameliftImage* image) noexcept {
  if (image == nullptr || image->struct_size < offsetof(FrameliftImage, pixels) + sizeof image->pixels ||
      image->pixels == nullptr)
    return;
  bool owned = false;
  {
    const framelift::ProcessLock hold;
    // erase tells whether the block was the library's and forgets it in the same step, so two
    // threads cannot both claim it. A block from the caller's allocator is not in the set and only
    // loses its pointer here.
    owned = Owned().erase(image->pixels) != 0;
  }
  if (owned) std::free(image->pixels);
  image->pixels = nullptr;
}

// The texts are string literals: they stay valid for good and must not be freed. Picture uses them
// when a failure has left no message of its own.
extern "C" FRAMELIFT_API const char* FRAMELIFT_CALL FrameliftMediaStatusText(int32_t status) noexcept {
  switch (status) {
    case FRAMELIFT_MEDIA_OK: return "a picture";
    case FRAMELIFT_MEDIA_DAMAGED: return "a damaged picture (no intact one was found)";
    case FRAMELIFT_MEDIA_BAD_ARGUMENT: return "bad argument";
    case FRAMELIFT_MEDIA_UNREADABLE: return "the input could not be read";
    case FRAMELIFT_MEDIA_UNSUPPORTED: return "no MPEG-1/MPEG-2 video that framelift reads";
    case FRAMELIFT_MEDIA_NO_PICTURE: return "no picture could be produced";
    case FRAMELIFT_MEDIA_CANCELLED: return "cancelled";
    case FRAMELIFT_MEDIA_TOO_LARGE: return "too large";
    case FRAMELIFT_MEDIA_NO_MEMORY: return "out of memory";
    case FRAMELIFT_MEDIA_TIME_BUDGET: return "over the time budget";
    default: return "unknown status";
  }
}

extern "C" FRAMELIFT_API const char* FRAMELIFT_CALL FrameliftVersion(void) noexcept { return FRAMELIFT_VERSION_TEXT; }
