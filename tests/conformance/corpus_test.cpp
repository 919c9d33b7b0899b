// Every corpus stream through the C interface and the planes interface: bitmap or null as the
// table says, the bitmap's headers and block size, and the planes against the reference picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conformance/corpus_cases.h"
#include "dsp/dsp_path.h"
#include "framelift.h"
#include "framelift_planes.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

class CorpusTest : public ::testing::TestWithParam<CorpusCase> {};

void CheckBitmap(const CorpusCase& c);

// Once per kernel path this machine has (reference, SSE2, AVX2): all give the same block.
TEST_P(CorpusTest, CInterfaceReturnsTheExpectedBitmap) {
  for (const framelift::DspPath path :
       {framelift::DspPath::kReference, framelift::DspPath::kSse2, framelift::DspPath::kAvx2}) {
    if (!framelift::ForceDspPath(path)) continue;
    SCOPED_TRACE(framelift::DspPathName(path));
    CheckBitmap(GetParam());
  }
  framelift::ForceDspPath(framelift::DspPath::kBest);
}

void CheckBitmap(const CorpusCase& c) {
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath(std::string("corpus/") + c.name), stream));
  const std::vector<uint8_t> input = HostBuffer(stream);
  int16_t aspect = -1;
  void* block = FrameliftEx(input.data(), static_cast<uint32_t>(stream.size()), &aspect);
  if (c.width != 0) EXPECT_EQ(aspect, c.aspectRatioInformation);  // written once the stream opens
  else EXPECT_EQ(aspect, -1);
  if (!c.expectBitmap) {
    EXPECT_EQ(block, nullptr);
    GlobalFree(block);
    return;
  }
  ASSERT_NE(block, nullptr);
  const size_t grabBufferSize = size_t(c.width + 2) * (c.height + 2) * 3 + 4096;
  ASSERT_EQ(GlobalSize(block), grabBufferSize - 14);
  const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(block));
  EXPECT_EQ(Le32(dib + 0), 40u);
  const uint32_t width = Le32(dib + 4), height = Le32(dib + 8);
  // 4:2:0 and 4:2:2 bitmaps are an even number of samples wide; interlaced 4:2:0 pictures an
  // even number of chroma rows high.
  EXPECT_LE(width, c.width);
  EXPECT_GE(width + 1, c.width);
  EXPECT_LE(height, c.height);
  EXPECT_GE(height + 3, c.height);
  EXPECT_EQ(Le16(dib + 12), 1);
  EXPECT_EQ(Le16(dib + 14), 24);
  EXPECT_EQ(Le32(dib + 16), 0u);
  const uint32_t stride = (width * 3 + 3) & ~3u;
  EXPECT_EQ(Le32(dib + 20), stride * height);
  EXPECT_EQ(Le32(dib + 24), 200u);
  EXPECT_EQ(Le32(dib + 28), 200u);
  EXPECT_EQ(Le32(dib + 32), 0u);
  EXPECT_EQ(Le32(dib + 36), 0u);
  // The spare bytes after the rows carry nothing.
  size_t nonZeroSpare = 0;
  for (size_t i = 40 + size_t{stride} * height; i < grabBufferSize - 14; ++i) nonZeroSpare += dib[i] != 0;
  EXPECT_EQ(nonZeroSpare, 0u);
  // Byte for byte the bitmap this library has always returned: any change to the decoder, its
  // kernels or the plan of a call must leave every sample where it was.
  EXPECT_EQ(Fnv1a64(dib, GlobalSize(block)), c.blockDigest)
      << std::hex << "digest 0x" << Fnv1a64(dib, GlobalSize(block));
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_P(CorpusTest, PlanesMatchTheReferencePicture) {
  const CorpusCase& c = GetParam();
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath(std::string("corpus/") + c.name), stream));
  const framelift::DecodedPicture picture = framelift::DecodeLastPicture(stream.data(), stream.size());
  ASSERT_EQ(picture.ok, c.expectBitmap) << picture.reason;
  if (c.width == 0) return;
  EXPECT_EQ(picture.width, c.width);
  EXPECT_EQ(picture.height, c.height);
  EXPECT_EQ(picture.chromaFormat, c.chromaFormat);
  EXPECT_EQ(picture.isMpeg2, c.mpeg2);
  EXPECT_EQ(picture.aspectRatioInformation, c.aspectRatioInformation);
  EXPECT_EQ(picture.matrixCoefficients, c.matrixCoefficients);
  const std::string types(c.codingTypes);
  EXPECT_EQ(picture.pictureTypes, types.substr(0, 30));
  if (!c.expectBitmap || c.minPsnr == 0) return;

  std::vector<uint8_t> reference;
  ASSERT_TRUE(ReadFile(DataPath(std::string("corpus/") + c.name + ".ref.yuv.gz"), reference));
  ASSERT_EQ(reference.size(), picture.y.size() + picture.cb.size() + picture.cr.size());
  const double psnrY = Psnr(picture.y.data(), reference.data(), picture.y.size());
  const double psnrCb = Psnr(picture.cb.data(), reference.data() + picture.y.size(), picture.cb.size());
  const double psnrCr = Psnr(picture.cr.data(), reference.data() + picture.y.size() + picture.cb.size(), picture.cr.size());
  std::printf("PSNR %-28s Y %6.2f  Cb %6.2f  Cr %6.2f dB\n", c.name, psnrY, psnrCb, psnrCr);
  EXPECT_GE(psnrY, c.minPsnr);
  EXPECT_GE(psnrCb, c.minPsnr);
  EXPECT_GE(psnrCr, c.minPsnr);
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(kCorpusCases), CaseName);

}  // namespace
}  // namespace framelift_test
