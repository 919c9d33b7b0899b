// Display aspect sizes: MPEG-1 pel aspect ratios, MPEG-2 display aspect ratios with and without a
// sequence display extension, and the codes that leave the picture alone.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "media/display_shape.h"

namespace framelift::media {
namespace {

// Test names from the cases' descriptions: letters and digits, the rest as underscores.
inline std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct AspectCase {
  const char* what;
  AspectInput input;
  uint32_t width;  // expected display width; the height is always kept
};

void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.what; }

class DisplayAspectTest : public ::testing::TestWithParam<AspectCase> {};

TEST_P(DisplayAspectTest, GivesTheDisplayWidth) {
  const AspectCase& c = GetParam();
  const PictureSize size = DisplayAspectSize(c.input);
  EXPECT_EQ(size.width, c.width) << c.what;
  EXPECT_EQ(size.height, c.input.height) << c.what;
}

// {width, height, code, isMpeg2, displayWidth, displayHeight}
INSTANTIATE_TEST_SUITE_P(
    Tables, DisplayAspectTest,
    ::testing::Values(
        // ISO/IEC 11172-2 2.4.3.2: width / pel height-to-width ratio.
        AspectCase{"m1 square", {352, 288, 1, false, 0, 0}, 352},
        AspectCase{"m1 0.6735", {352, 288, 2, false, 0, 0}, 523},
        AspectCase{"m1 16:9 625", {720, 576, 3, false, 0, 0}, 1024},
        AspectCase{"m1 0.7615", {352, 288, 4, false, 0, 0}, 462},
        AspectCase{"m1 0.8055", {352, 288, 5, false, 0, 0}, 437},
        AspectCase{"m1 16:9 525", {720, 480, 6, false, 0, 0}, 853},
        AspectCase{"m1 0.8935", {352, 288, 7, false, 0, 0}, 394},
        AspectCase{"m1 CCIR601 625", {720, 576, 8, false, 0, 0}, 786},
        AspectCase{"m1 0.9815", {352, 288, 9, false, 0, 0}, 359},
        AspectCase{"m1 1.0255", {352, 288, 10, false, 0, 0}, 343},
        AspectCase{"m1 1.0695", {352, 288, 11, false, 0, 0}, 329},
        AspectCase{"m1 CCIR601 525", {720, 480, 12, false, 0, 0}, 658},
        AspectCase{"m1 1.1575", {352, 288, 13, false, 0, 0}, 304},
        AspectCase{"m1 1.2015", {352, 288, 14, false, 0, 0}, 293},
        AspectCase{"m1 forbidden 0", {352, 288, 0, false, 0, 0}, 352},
        AspectCase{"m1 reserved 15", {352, 288, 15, false, 0, 0}, 352},
        // ISO/IEC 13818-2 6.3.3, Table 6-3: the DAR applies to the coded frame...
        AspectCase{"m2 square", {720, 576, 1, true, 0, 0}, 720},
        AspectCase{"m2 4:3", {720, 576, 2, true, 0, 0}, 768},
        AspectCase{"m2 16:9", {720, 576, 3, true, 0, 0}, 1024},
        AspectCase{"m2 2.21:1", {720, 576, 4, true, 0, 0}, 1273},
        AspectCase{"m2 16:9 already square", {1280, 720, 3, true, 0, 0}, 1280},
        AspectCase{"m2 4:3 on CIF", {352, 288, 2, true, 0, 0}, 384},
        AspectCase{"m2 forbidden 0", {720, 576, 0, true, 0, 0}, 720},
        AspectCase{"m2 reserved 5", {720, 576, 5, true, 0, 0}, 720},
        AspectCase{"m2 reserved 15", {720, 576, 15, true, 0, 0}, 720},
        // ... or to the display rectangle of the sequence display extension.
        AspectCase{"m2 4:3 on 704 of 720", {720, 576, 2, true, 704, 576}, 785},
        AspectCase{"m2 16:9 on 540 of 720 lines", {720, 576, 3, true, 720, 540}, 960},
        AspectCase{"m2 display size equal to coded", {1280, 720, 3, true, 1280, 720}, 1280},
        AspectCase{"m2 square ignores display size", {720, 576, 1, true, 352, 288}, 720},
        AspectCase{"m2 half display size is ignored", {720, 576, 2, true, 704, 0}, 768},
        // Damaged display sizes stay within a quarter and four times the coded width.
        AspectCase{"m2 absurd tall display", {720, 576, 3, true, 1, 16383}, 2880},
        AspectCase{"m2 absurd wide display", {720, 576, 2, true, 16383, 1}, 180},
        AspectCase{"empty picture", {0, 0, 3, true, 0, 0}, 0}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
}  // namespace framelift::media
