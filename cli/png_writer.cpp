// PNG output through libpng's lower-level write interface, so that the zlib level and the row
// filters can be chosen: one encoding per picture, rows read straight from the view (bottom-up BGR
// bitmaps included), bytes appended to a growing buffer.
#include <png.h>

#include <csetjmp>
#include <new>

#include "image_writers.h"

namespace framelift_cli {

namespace {

struct Sink {
  std::vector<uint8_t>* file;
};

void Append(png_structp png, png_bytep data, size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->file->insert(sink->file->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
  try {
    *error = message;
  } catch (const std::bad_alloc&) {
  }
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

int FilterMask(PngFilters filters) {
  switch (filters) {
    case PngFilters::kNone: return PNG_FILTER_NONE;
    case PngFilters::kSub: return PNG_FILTER_SUB;
    case PngFilters::kUp: return PNG_FILTER_UP;
    case PngFilters::kPaeth: return PNG_FILTER_PAETH;
    case PngFilters::kAll: return PNG_ALL_FILTERS;
  }
  return PNG_ALL_FILTERS;
}

// Only plain data lives in this frame, so that the longjmp of an error skips no destructor.
bool Encode(const RgbView& image, const PngChoice& choice, Sink& sink, std::string& message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, Append, Flush);
  png_set_compression_level(png, choice.level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterMask(choice.filters));
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  if (image.bgr) png_set_bgr(png);
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, image.Row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodePng(const RgbView& image, std::vector<uint8_t>& file, std::string& error, const PngChoice& choice) {
  file.clear();
  try {
    file.reserve(size_t{image.width} * image.height);  // a third of the samples: most pictures fit
  } catch (const std::bad_alloc&) {
  }
  Sink sink{&file};
  std::string message;
  if (Encode(image, choice, sink, message)) return true;
  error = "PNG encoding failed: " + (message.empty() ? std::string("out of memory") : message);
  file = std::vector<uint8_t>();
  return false;
}

}  // namespace framelift_cli
