// The conformance table: one row per stream in tests/data/corpus, with what the library must return.
// Streams with a bitmap have NAME.ref.yuv.gz, the last picture in bitstream order as an independent
// decoder decoded it (planar Y, Cb, Cr, cropped).
#pragma once
#include <cstdint>
#include <ostream>

namespace framelift_test {

struct CorpusCase {
  const char* name;
  bool expectBitmap;
  uint16_t width, height;
  uint8_t chromaFormat, mpeg2, aspectRatioInformation, matrixCoefficients;
  int pictures;              // picture headers decoded (fields count one each)
  const char* codingTypes;   // picture types in bitstream order
  int minPsnr;               // per-plane PSNR floor in dB against the reference; 0: not compared
  uint64_t blockDigest;      // FNV-1a 64 of the whole returned block; every build must reproduce it
};

// Test names show the stream, not the bytes of the row.
inline void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

// name, expectBitmap, width, height, chroma_format, mpeg2, aspect_ratio_information,
// matrix_coefficients, pictures, coding types, minimum PSNR, block digest
inline constexpr CorpusCase kCorpusCases[] = {
  {"first_m1_cif_hq.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55, 0xccaa1338ebc46c0f},
  {"first_m1_cif_ipb_30.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55, 0xe0e61d6340999dfc},
  {"first_m1_mpeg2enc_sif.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55, 0x6c2ccef58f08fb5c},
  {"first_m1_sif_ippp.m1v", true, 352, 240, 1, 0, 1, 5, 1, "I", 55, 0x5e1bf5d16674b3d2},
  {"first_m2_1080_30.m2v", true, 1920, 1080, 1, 1, 3, 0, 1, "I", 55, 0x050ce1de0a164e0a},
  {"first_m2_422.m2v", true, 720, 576, 2, 1, 1, 0, 1, "I", 55, 0x88de693502374eb2},
  {"first_m2_486i.m2v", true, 720, 486, 1, 1, 1, 0, 1, "I", 55, 0x9175edcac57cf7a7},
  {"first_m2_576i_dualprime.m2v", true, 720, 576, 1, 1, 1, 5, 1, "I", 55, 0x10ad3a9cd82ce60e},
  {"first_m2_576i_frame.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55, 0xf70af3be339acc3e},
  {"first_m2_576p_ipb.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55, 0x4de074dd5b3444c7},
  {"first_m2_709.m2v", true, 1280, 720, 1, 1, 3, 1, 1, "I", 55, 0xc573fcc70d61fb47},
  {"first_m2_hq.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55, 0x347a4a8841add8c4},
  {"first_m2_odd_350x286.m2v", true, 350, 286, 1, 1, 1, 0, 1, "I", 55, 0x2415756cc6b7ba4a},
  {"first_m2_tools.m2v", true, 704, 480, 1, 1, 1, 0, 1, "I", 55, 0xd1308931210c545e},
  {"m1_cif_1pic.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55, 0xe0e61d6340999dfc},
  {"m1_cif_hq.m1v", true, 352, 288, 1, 0, 1, 5, 6, "IPBPBP", 50, 0x99abdaeff0f19844},
  {"m1_cif_ipb_30.m1v", true, 352, 288, 1, 0, 1, 5, 30, "IPBBPBBPBBIBBPBBPBBPBBIBBPBBPB", 50, 0xb3220511c127bdc7},
  {"m1_cif_ipb_31.m1v", false, 352, 288, 1, 0, 1, 5, 31, "IPBBPBBPBBIBBPBBPBBPBBIBBPBBPBB", 0, 0},
  {"m1_mpeg2enc_sif.m1v", true, 352, 288, 1, 0, 1, 5, 15, "IPBBPBBPBPBBIBB", 50, 0xf22ff7299807f1c9},
  {"m1_sif_ippp.m1v", true, 352, 240, 1, 0, 1, 5, 12, "IPPPPPPPPPPP", 50, 0x332f933158c19edb},
  {"m2_1080_30.m2v", true, 1920, 1080, 1, 1, 3, 0, 30, "IPBBPBBPBBPBBIBBPBBPBBPBBPBBIB", 50, 0xdf5fc282fa4d3160},
  {"m2_422.m2v", true, 720, 576, 2, 1, 1, 0, 10, "IPBBPBBPBB", 50, 0xa263b2048b2db851},
  {"m2_486i.m2v", true, 720, 486, 1, 1, 1, 0, 8, "IPBBPBBP", 50, 0x7dfff6be9aa10c0f},
  {"m2_576i_dualprime.m2v", true, 720, 576, 1, 1, 1, 5, 10, "IPPPPPPPPP", 50, 0xa0b1136dacc69794},
  {"m2_576i_frame.m2v", true, 720, 576, 1, 1, 1, 0, 12, "IPBBPBBPBBPB", 50, 0xf670dd64af0eb56f},
  {"m2_576p_ipb.m2v", true, 720, 576, 1, 1, 1, 0, 20, "IPBBPBBPBBIBBPBBPBBP", 50, 0x09e4aef73fa9fb57},
  {"m2_709.m2v", true, 1280, 720, 1, 1, 3, 1, 5, "IPPPP", 50, 0x1eea6a3e68e22daa},
  {"m2_hq.m2v", true, 720, 576, 1, 1, 1, 0, 4, "IPBP", 50, 0x3de45e749b0f1043},
  {"m2_odd_350x286.m2v", true, 350, 286, 1, 1, 1, 0, 6, "IPBBPB", 50, 0x7420774d62dadac5},
  {"m2_ps.mpg", true, 720, 576, 1, 1, 1, 0, 8, "IPBBPBBP", 0, 0x573bbc2f2f8ef285},
  {"m2_tools.m2v", true, 704, 480, 1, 1, 1, 0, 10, "IPBBPBBPBB", 50, 0xa8576d9908c8b95c},
  {"m2_ts.ts", false, 0, 0, 0, 0, 0, 0, 0, "", 0, 0},
  {"me_fields_16x8.m2v", true, 352, 288, 1, 1, 2, 0, 8, "IPPPBBBB", 50, 0x44d2592601e39118},
  {"me_fields_dualprime.m2v", true, 352, 288, 1, 1, 2, 0, 8, "IPPPPPPP", 50, 0xf4954bb9ac075ca0},
  {"me_fields_ipbb.m2v", true, 352, 288, 1, 1, 2, 0, 14, "IPPPBBBBPPBBBB", 50, 0x5a324051e86c0c61},
  {"me_frames444.m2v", true, 352, 288, 3, 1, 2, 0, 4, "IPBB", 50, 0x9d16b5838294199b},
};

}  // namespace framelift_test
