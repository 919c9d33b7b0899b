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
};

// Test names show the stream, not the bytes of the row.
inline void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

// name, expectBitmap, width, height, chroma_format, mpeg2, aspect_ratio_information,
// matrix_coefficients, pictures, coding types, minimum PSNR
inline constexpr CorpusCase kCorpusCases[] = {
  {"first_m1_cif_hq.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55},
  {"first_m1_cif_ipb_30.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55},
  {"first_m1_mpeg2enc_sif.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55},
  {"first_m1_sif_ippp.m1v", true, 352, 240, 1, 0, 1, 5, 1, "I", 55},
  {"first_m2_1080_30.m2v", true, 1920, 1080, 1, 1, 3, 0, 1, "I", 55},
  {"first_m2_422.m2v", true, 720, 576, 2, 1, 1, 0, 1, "I", 55},
  {"first_m2_486i.m2v", true, 720, 486, 1, 1, 1, 0, 1, "I", 55},
  {"first_m2_576i_dualprime.m2v", true, 720, 576, 1, 1, 1, 5, 1, "I", 55},
  {"first_m2_576i_frame.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55},
  {"first_m2_576p_ipb.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55},
  {"first_m2_709.m2v", true, 1280, 720, 1, 1, 3, 1, 1, "I", 55},
  {"first_m2_hq.m2v", true, 720, 576, 1, 1, 1, 0, 1, "I", 55},
  {"first_m2_odd_350x286.m2v", true, 350, 286, 1, 1, 1, 0, 1, "I", 55},
  {"first_m2_tools.m2v", true, 704, 480, 1, 1, 1, 0, 1, "I", 55},
  {"m1_cif_1pic.m1v", true, 352, 288, 1, 0, 1, 5, 1, "I", 55},
  {"m1_cif_hq.m1v", true, 352, 288, 1, 0, 1, 5, 6, "IPBPBP", 50},
  {"m1_cif_ipb_30.m1v", true, 352, 288, 1, 0, 1, 5, 30, "IPBBPBBPBBIBBPBBPBBPBBIBBPBBPB", 50},
  {"m1_cif_ipb_31.m1v", false, 352, 288, 1, 0, 1, 5, 31, "IPBBPBBPBBIBBPBBPBBPBBIBBPBBPBB", 0},
  {"m1_mpeg2enc_sif.m1v", true, 352, 288, 1, 0, 1, 5, 15, "IPBBPBBPBPBBIBB", 50},
  {"m1_sif_ippp.m1v", true, 352, 240, 1, 0, 1, 5, 12, "IPPPPPPPPPPP", 50},
  {"m2_1080_30.m2v", true, 1920, 1080, 1, 1, 3, 0, 30, "IPBBPBBPBBPBBIBBPBBPBBPBBPBBIB", 50},
  {"m2_422.m2v", true, 720, 576, 2, 1, 1, 0, 10, "IPBBPBBPBB", 50},
  {"m2_486i.m2v", true, 720, 486, 1, 1, 1, 0, 8, "IPBBPBBP", 50},
  {"m2_576i_dualprime.m2v", true, 720, 576, 1, 1, 1, 5, 10, "IPPPPPPPPP", 50},
  {"m2_576i_frame.m2v", true, 720, 576, 1, 1, 1, 0, 12, "IPBBPBBPBBPB", 50},
  {"m2_576p_ipb.m2v", true, 720, 576, 1, 1, 1, 0, 20, "IPBBPBBPBBIBBPBBPBBP", 50},
  {"m2_709.m2v", true, 1280, 720, 1, 1, 3, 1, 5, "IPPPP", 50},
  {"m2_hq.m2v", true, 720, 576, 1, 1, 1, 0, 4, "IPBP", 50},
  {"m2_odd_350x286.m2v", true, 350, 286, 1, 1, 1, 0, 6, "IPBBPB", 50},
  {"m2_ps.mpg", true, 720, 576, 1, 1, 1, 0, 8, "IPBBPBBP", 0},
  {"m2_tools.m2v", true, 704, 480, 1, 1, 1, 0, 10, "IPBBPBBPBB", 50},
  {"m2_ts.ts", false, 0, 0, 0, 0, 0, 0, 0, "", 0},
  {"me_fields_16x8.m2v", true, 352, 288, 1, 1, 2, 0, 8, "IPPPBBBB", 50},
  {"me_fields_dualprime.m2v", true, 352, 288, 1, 1, 2, 0, 8, "IPPPPPPP", 50},
  {"me_fields_ipbb.m2v", true, 352, 288, 1, 1, 2, 0, 14, "IPPPBBBBPPBBBB", 50},
  {"me_frames444.m2v", true, 352, 288, 3, 1, 2, 0, 4, "IPBB", 50},
};

}  // namespace framelift_test
