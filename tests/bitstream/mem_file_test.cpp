// MemRead and MemSeek: byte counts, end of file, and positions kept inside the file.
#include "bitstream/mem_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace framelift {
namespace {

MemFile FileOver(const std::vector<uint8_t>& bytes) {
  return MemFile{bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<uint32_t>(bytes.size())};
}

TEST(MemFile, ReadCopiesBytesNotElementsAndStopsAtEnd) {
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  MemFile file = FileOver(data);
  uint8_t out[16] = {};
  // Element size 4, count 3 asks for 12 bytes; only 10 remain.
  EXPECT_EQ(MemRead(out, 4, 3, &file), 10u);
  EXPECT_EQ(file.remaining, 0u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[9], 10);
  EXPECT_EQ(MemRead(out, 1, 5, &file), 0u);
}

TEST(MemFile, SeekOrigins) {
  const std::vector<uint8_t> data = {10, 11, 12, 13, 14, 15};
  MemFile file = FileOver(data);
  uint8_t b = 0;

  EXPECT_EQ(MemSeek(&file, 4, 0), 0);  // from the start
  EXPECT_EQ(MemRead(&b, 1, 1, &file), 1u);
  EXPECT_EQ(b, 14);

  EXPECT_EQ(MemSeek(&file, -3, 1), 0);  // relative: from offset 5 back to 2
  EXPECT_EQ(MemRead(&b, 1, 1, &file), 1u);
  EXPECT_EQ(b, 12);

  EXPECT_EQ(MemSeek(&file, 0, 2), 0);  // to the end
  EXPECT_EQ(file.remaining, 0u);
  EXPECT_EQ(MemRead(&b, 1, 1, &file), 0u);

  EXPECT_EQ(MemSeek(&file, 2, 2), 0);  // two bytes before the end
  EXPECT_EQ(MemRead(&b, 1, 1, &file), 1u);
  EXPECT_EQ(b, 14);
}

TEST(MemFile, SeekOutsideTheFileIsClamped) {
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  MemFile file = FileOver(data);
  struct Case {
    int32_t offset;
    int32_t origin;
    uint32_t remaining;
  } cases[] = {
      {-5, 0, 4}, {9, 0, 0}, {7, 2, 4}, {-1, 2, 0}, {100, 1, 0}, {-100, 1, 4},
  };
  for (const Case& c : cases) {
    MemSeek(&file, 1, 0);
    EXPECT_EQ(MemSeek(&file, c.offset, c.origin), 0);
    EXPECT_EQ(file.remaining, c.remaining) << c.offset << " origin " << c.origin;
  }
  // A record whose remaining count claims more than its size yields nothing.
  file.remaining = 9;
  uint8_t out[16];
  EXPECT_EQ(MemRead(out, 1, 16, &file), 0u);
}

TEST(MemFile, EmptyFile) {
  MemFile file{nullptr, 0, 0};
  uint8_t out[4];
  EXPECT_EQ(MemSeek(&file, 0, 2), 0);
  EXPECT_EQ(MemRead(out, 1, 4, &file), 0u);
}

}  // namespace
}  // namespace framelift
