// The thumbnail preset's reduced decode (FrameliftMediaOptions.reduced_decode): every fixture's
// thumbnail against the one made at full size (RGB PSNR floor, the same facts), pictures it must
// leave alone, older callers, and damaged intra pictures.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "support/media_pixels.h"
#include "support/field_pair_stream.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::Corpus;
using framelift_cli_test::ReadFile;
using framelift_test::Psnr;

constexpr double kFloorDb = 35.0;
constexpr int32_t kSizes[] = {32, 96, 256, 512};

struct Memory {
  Bytes bytes;
  static int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
    const Bytes& b = static_cast<Memory*>(opaque)->bytes;
    if (offset >= b.size()) return 0;
    const size_t n = b.size() - offset < size ? static_cast<size_t>(b.size() - offset) : size;
    std::memcpy(buffer, b.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  FrameliftReader Reader() { return FrameliftReader{this, &Memory::Read, static_cast<int64_t>(bytes.size())}; }
};

struct Taken {
  int32_t status = 0;
  Bytes pixels;
  FrameliftImage image{};
};

Taken Take(Memory& input, const FrameliftMediaOptions& options) {
  Taken taken;
  taken.image.struct_size = sizeof taken.image;
  const FrameliftReader reader = input.Reader();
  taken.status = FrameliftMediaPicture(&reader, &options, &taken.image);
  taken.pixels = framelift_test::PixelsOf(taken.image);
  FrameliftImageFree(&taken.image);
  return taken;
}

// Every field of the image but its pixels, sizes and the pixel pointer: the facts of the picture
// and of the call.
void ExpectSameFacts(const FrameliftImage& a, const FrameliftImage& b) {
  EXPECT_EQ(a.coded_width, b.coded_width);
  EXPECT_EQ(a.coded_height, b.coded_height);
  EXPECT_EQ(a.display_width, b.display_width);
  EXPECT_EQ(a.display_height, b.display_height);
  EXPECT_EQ(a.aspect_ratio_information, b.aspect_ratio_information);
  EXPECT_EQ(a.frame_rate_code, b.frame_rate_code);
  EXPECT_EQ(a.matrix_coefficients, b.matrix_coefficients);
  EXPECT_EQ(a.chroma_format, b.chroma_format);
  EXPECT_EQ(a.is_mpeg2, b.is_mpeg2);
  EXPECT_EQ(a.progressive_sequence, b.progressive_sequence);
  EXPECT_EQ(a.bit_rate, b.bit_rate);
  EXPECT_EQ(a.pictures_decoded, b.pictures_decoded);
  EXPECT_STREQ(a.picture_types, b.picture_types);
  EXPECT_STREQ(a.container, b.container);
  EXPECT_EQ(a.start_offset, b.start_offset);
  EXPECT_EQ(a.bytes_read, b.bytes_read);
  EXPECT_EQ(a.picture_time, b.picture_time);
  EXPECT_STREQ(a.message, b.message);
  EXPECT_EQ(a.display_horizontal_size, b.display_horizontal_size);
  EXPECT_EQ(a.display_vertical_size, b.display_vertical_size);
}

// Every video fixture of the corpus and of the containers.
std::vector<std::string> Fixtures() {
  std::vector<std::string> found;
  for (const std::string& dir : {Corpus(""), Containers("")}) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      const size_t dot = name.rfind('.');
      if (name[0] == '.' || dot == std::string::npos || name.compare(dot, std::string::npos, ".gz") == 0) continue;
      found.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return found;
}

FrameliftMediaOptions Thumbnail(int32_t size, int32_t reduced, bool seek) {
  FrameliftMediaOptions options;
  FrameliftMediaThumbnailDefaults(&options, sizeof options, size);
  options.reduced_decode = reduced;
  if (!seek) options.seek_kind = FRAMELIFT_SEEK_NONE;
  return options;
}

TEST(ReducedDecodeTest, KeepsEveryThumbnailWithinTheFloorWithTheFullPicturesFacts) {
  const std::vector<std::string> fixtures = Fixtures();
  ASSERT_GT(fixtures.size(), 20u);
  std::map<int32_t, double> worst;
  std::map<int32_t, std::string> worstName;
  for (const std::string& path : fixtures) {
    Memory input;
    input.bytes = ReadFile(path);
    // The preset (10 % in: often a stream starting after the first intra frame, decoded at full
    // size), and the first intra frame from the start.
    for (const bool seek : {true, false}) {
      for (const int32_t size : kSizes) {
        SCOPED_TRACE(path + (seek ? " at 10 %, " : " from the start, ") + std::to_string(size));
        const Taken full = Take(input, Thumbnail(size, 0, seek));
        const Taken reduced = Take(input, Thumbnail(size, 1, seek));
        ASSERT_EQ(reduced.status, full.status);
        ExpectSameFacts(reduced.image, full.image);
        if (full.status < 0) continue;
        ASSERT_EQ(reduced.image.width, full.image.width);
        ASSERT_EQ(reduced.image.height, full.image.height);
        ASSERT_EQ(reduced.pixels.size(), full.pixels.size());
        const double db = Psnr(reduced.pixels.data(), full.pixels.data(), full.pixels.size());
        EXPECT_GE(db, kFloorDb);
        if (worst.count(size) == 0 || db < worst[size]) {
          worst[size] = db;
          worstName[size] = path.substr(path.rfind('/') + 1) + (seek ? " (10 %)" : "");
        }
      }
    }
  }
  for (const auto& [size, db] : worst) std::printf("size %d: worst %.2f dB (%s)\n", size, db, worstName[size].c_str());
}

// An intra frame of two intra field pictures, 352 x 64, 4:2:0, flat blocks of distinct values in
// every macroblock, each field's close to the other's (the corpus's field streams begin with an I
// field and a P field).
Bytes IntraFieldPair() {
  return framelift_test::FlatIntraFieldPair(352, 1, [](int parity, int k) {
    const int d = 4 * parity;  // the fields alike, as a picture's are
    return std::vector<int>{20 + d + (37 * k) % 200, 30 + d + (53 * k) % 190, 25 + d + (29 * k) % 200,
                            40 + d + (41 * k) % 180, 60 + d + (17 * k) % 140, 200 - d - (19 * k) % 150};
  });
}

TEST(ReducedDecodeTest, ReconstructsSmallThumbnailsOfLargePicturesReduced) {
  // Intra frame pictures (4:2:0, 4:2:2, 4:4:4) and an intra field pair: the reduced decode is taken
  // (the thumbnail is not the full path's byte for byte), with the same facts, within the floor.
  for (const char* name : {"m2_1080_30.m2v", "m2_576i_frame.m2v", "m2_422.m2v", "me_frames444.m2v", "field pair"}) {
    SCOPED_TRACE(name);
    Memory input;
    input.bytes = std::string(name) == "field pair" ? IntraFieldPair() : ReadFile(Corpus(name));
    const Taken full = Take(input, Thumbnail(32, 0, false));
    const Taken reduced = Take(input, Thumbnail(32, 1, false));
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(reduced.status, 0);
    ExpectSameFacts(reduced.image, full.image);
    EXPECT_NE(reduced.pixels, full.pixels);
    EXPECT_GE(Psnr(reduced.pixels.data(), full.pixels.data(), full.pixels.size()), kFloorDb);
  }
}

TEST(ReducedDecodeTest, LeavesOtherPicturesAsTheFullDecodeMakesThem) {
  struct Case {
    const char* name;
    void (*set)(FrameliftMediaOptions& options);
  };
  const Case cases[] = {
      // The plain picture: the last of 30 pictures, never reduced even when asked.
      {"plain, asked", [](FrameliftMediaOptions& o) {
         FrameliftMediaDefaults(&o, sizeof o);
         o.max_side = 32;
         o.reduced_decode = 1;
       }},
      {"one picture, not the first intra frame", [](FrameliftMediaOptions& o) {
         FrameliftMediaDefaults(&o, sizeof o);
         o.max_side = 32;
         o.pictures = 1;
         o.reduced_decode = 1;
       }},
      {"planes", [](FrameliftMediaOptions& o) { o.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES; }},
      {"decoded size", [](FrameliftMediaOptions& o) { o.max_side = 0; }},
      // A caller built before the field: its struct_size ends before it, so the field is 0.
      {"older caller", [](FrameliftMediaOptions& o) {
         o.struct_size = static_cast<uint32_t>(offsetof(FrameliftMediaOptions, reduced_decode));
       }},
  };
  FrameliftMediaOptions defaults;
  FrameliftMediaDefaults(&defaults, sizeof defaults);
  EXPECT_EQ(defaults.reduced_decode, 0);
  for (const char* name : {"m2_1080_30.m2v", "me_fields_16x8.m2v"}) {
    Memory input;
    input.bytes = ReadFile(Corpus(name));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ", " + c.name);
      FrameliftMediaOptions asked = Thumbnail(32, 1, false);
      c.set(asked);
      FrameliftMediaOptions full = asked;
      full.reduced_decode = 0;
      full.struct_size = sizeof full;
      const Taken a = Take(input, asked);
      const Taken b = Take(input, full);
      ASSERT_EQ(a.status, 0);
      EXPECT_EQ(a.pixels, b.pixels);
      ExpectSameFacts(a.image, b.image);
    }
  }
}

TEST(ReducedDecodeTest, GivesDamagedIntraPicturesTheFullDecodesStatus) {
  // An intra frame whose slices are cut short, overwritten or missing, and one cut inside its
  // headers: the same status, message and facts at both sizes (and within the floor with a picture).
  const Bytes whole = ReadFile(Corpus("m2_1080_30.m2v"));
  // The end of the first picture: the second picture start code.
  const uint8_t code[4] = {0, 0, 1, 0};
  std::vector<size_t> pictures;
  for (size_t i = 0; i + 4 <= whole.size() && pictures.size() < 2; ++i)
    if (std::memcmp(whole.data() + i, code, 4) == 0) pictures.push_back(i);
  ASSERT_EQ(pictures.size(), 2u);
  const size_t picture = pictures[1];
  struct Damage {
    const char* name;
    double at;          // where the damage starts, as a fraction of the first picture's end
    size_t length;      // bytes overwritten with `value` (0: the stream is cut there)
    uint8_t value;
  };
  const Damage damages[] = {
      {"cut in the headers", 0.0005, 0, 0},    {"cut in the slices", 0.3, 0, 0},
      {"zeros in the slices", 0.4, 600, 0x00}, {"ones in the slices", 0.6, 300, 0xFF},
      {"a start code lost", 0.5, 4000, 0x00},  {"noise early", 0.05, 64, 0xA5},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Memory input;
    input.bytes = whole;
    const size_t at = static_cast<size_t>(d.at * static_cast<double>(picture));
    if (d.length == 0) {
      input.bytes.resize(at);
    } else {
      for (size_t i = at; i < at + d.length && i < input.bytes.size(); ++i) input.bytes[i] = d.value;
    }
    const Taken full = Take(input, Thumbnail(32, 0, false));
    const Taken reduced = Take(input, Thumbnail(32, 1, false));
    ASSERT_EQ(reduced.status, full.status) << full.image.message;
    ExpectSameFacts(reduced.image, full.image);
    if (full.status >= 0) {
      ASSERT_EQ(reduced.pixels.size(), full.pixels.size());
      EXPECT_GE(Psnr(reduced.pixels.data(), full.pixels.data(), full.pixels.size()), kFloorDb);
    }
  }
}

}  // namespace
}  // namespace framelift::media
