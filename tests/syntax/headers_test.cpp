// Header and extension parsing: the fields each header sets, matrices, frame rates and sign rules.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "syntax/header_tables.h"
#include "syntax/parser_fixture.h"

namespace framelift {
namespace {

using namespace framelift_test;

// A matrix whose natural-order entry i is i + base (so the order of storage is visible).
std::vector<uint8_t> RampMatrix(int base) {
  std::vector<uint8_t> m(64);
  // The cast wraps above 255, so base must stay at or below 192 for 64 increasing entries; the
  // largest base used here, 180, ends at 243.
  for (int i = 0; i < 64; ++i) m[i] = static_cast<uint8_t>(i + base);
  return m;
}

// One row of the table-driven test: build writes a stream into an empty BitWriter, and check reads
// the fields back from the parser after that stream has been opened.
struct HeaderCase {
  const char* name;
  std::function<void(BitWriter&)> build;  // a whole stream up to (and including) the first picture
  // Runs only when the parse returned kOk, so it can read the headers without testing the status
  // again.
  std::function<void(ParsedStream&)> check;
};

// Writes the extension directly behind the sequence header, which is what marks a stream as
// ISO/IEC 13818-2. Cases that call WriteSequenceHeader alone and add no extension build an ISO/IEC
// 11172-2 stream instead.
void Mpeg2Sequence(BitWriter& w, const SequenceHeaderParams& sh = {}, const SequenceExtensionParams& se = {}) {
  WriteSequenceHeader(w, sh);
  WriteSequenceExtension(w, se);
}

// Matrices with distinct entries, so that a matrix stored in the wrong place or order shows.
const std::vector<uint8_t> kIntraRamp = RampMatrix(1);
// The three ramps cover 1 to 64, 100 to 163 and 180 to 243. The ranges do not overlap, so one
// entry is enough to tell which matrix was stored, and none holds a zero, which is not a legal
// quantiser value.
const std::vector<uint8_t> kNonIntraRamp = RampMatrix(100);
const std::vector<uint8_t> kChromaRamp = RampMatrix(180);

// One case per header or extension: the stream that carries it and the fields it must set.
const HeaderCase kHeaderCases[] = {
    {"sequence_header_and_extension",
     [](BitWriter& w) {
       // Nearly every value set here differs from its default in the parameter structs, so a field
       // that the parser skips or reads from the wrong bits shows up as a mismatch.
       SequenceHeaderParams sh;
       sh.horizontal_size = 0x2D0;
       sh.vertical_size = 0x240;
       sh.aspect_ratio_information = 3;
       sh.frame_rate_code = 4;
       sh.bit_rate = 0x2ABCD;
       sh.vbv_buffer_size = 0x155;
       sh.constrained_parameters_flag = 1;
       SequenceExtensionParams se;
       se.profile_and_level_indication = 0x85;
       se.progressive_sequence = 0;
       se.chroma_format = 3;
       se.bit_rate_extension = 0x123;
       se.vbv_buffer_size_extension = 0x45;
       se.low_delay = 1;
       se.frame_rate_extension_n = 2;
       se.frame_rate_extension_d = 17;
       Mpeg2Sequence(w, sh, se);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.horizontal_size, 0x2D0);
       EXPECT_EQ(h.vertical_size, 0x240);
       EXPECT_EQ(h.aspect_ratio_information, 3);
       EXPECT_EQ(h.frame_rate_code, 4);
       // The header carries the low 18 bits of the bit rate and the extension the bits above them:
       // 0x2ABCD + (0x123 << 18) = 0x48EABCD.
       EXPECT_EQ(h.bit_rate, 0x2ABCDu + (0x123u << 18));
       // Here the low part is 10 bits wide, so the extension is shifted by 10: 341 + 69 * 1024 =
       // 70997.
       EXPECT_EQ(h.vbv_buffer_size, 0x155u + (0x45u << 10));
       EXPECT_EQ(h.constrained_parameters_flag, 1);
       EXPECT_EQ(h.profile_and_level_indication, 0x85);
       EXPECT_EQ(h.progressive_sequence, 0);
       EXPECT_EQ(h.chroma_format, 3);
       EXPECT_EQ(h.low_delay, 1);
       EXPECT_EQ(h.frame_rate_extension_n, 2);
       EXPECT_EQ(h.frame_rate_extension_d, 17);
       EXPECT_EQ(h.hasSequenceExtension, 1);
       // No display extension was written, so its flag must stay clear even though another
       // sequence extension was parsed.
       EXPECT_EQ(h.hasSequenceDisplayExtension, 0);
     }},
    {"size_extension_bits",
     [](BitWriter& w) {
       SequenceHeaderParams sh;
       sh.horizontal_size = 0x780;
       sh.vertical_size = 0x438;
       SequenceExtensionParams se;
       se.horizontal_size_extension = 1;
       se.vertical_size_extension = 2;
       Mpeg2Sequence(w, sh, se);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       // The 2-bit size extensions sit above the 12-bit header values: 0x780 + (1 << 12) = 0x1780,
       // and 0x438 + (2 << 12) = 0x2438. Different extension values for the two directions reveal
       // a swap.
       EXPECT_EQ(s.h().horizontal_size, 0x1780);
       EXPECT_EQ(s.h().vertical_size, 0x2438);
     }},
    {"default_matrices",
     [](BitWriter& w) {
       // The default parameters leave both matrix pointers null, so the header carries no matrices
       // and the parser has to supply its own.
       WriteSequenceHeader(w);
       WriteMpeg1Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.load_intra_quantiser_matrix, 0);
       EXPECT_EQ(std::memcmp(h.intra_quantiser_matrix, defaultIntraMatrix, 64), 0);
       // These two entries check the default table itself; the memcmp above would still pass if
       // the parser and this test shared a wrong table.
       EXPECT_EQ(h.intra_quantiser_matrix[1], 16);
       EXPECT_EQ(h.intra_quantiser_matrix[63], 83);
       for (int i = 0; i < 64; ++i) EXPECT_EQ(h.non_intra_quantiser_matrix[i], 16);
       // With nothing loaded, the chroma matrices must equal the luma ones, so code that reads
       // them needs no special case for streams that never send any.
       EXPECT_EQ(std::memcmp(h.chroma_intra_quantiser_matrix, h.intra_quantiser_matrix, 64), 0);
       EXPECT_EQ(std::memcmp(h.chroma_non_intra_quantiser_matrix, h.non_intra_quantiser_matrix, 64), 0);
     }},
    {"matrices_loaded_in_sequence_header",
     [](BitWriter& w) {
       SequenceHeaderParams sh;
       sh.intraMatrix = kIntraRamp.data();
       sh.nonIntraMatrix = kNonIntraRamp.data();
       WriteSequenceHeader(w, sh);
       WriteMpeg1Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.load_intra_quantiser_matrix, 1);
       EXPECT_EQ(h.load_non_intra_quantiser_matrix, 1);
       // Sent in zigzag order 1, 2, 9, ...: the first value at 0, the second at 1, the third at 8.
       EXPECT_EQ(h.intra_quantiser_matrix[0], 1);
       EXPECT_EQ(h.intra_quantiser_matrix[1], 2);
       EXPECT_EQ(h.intra_quantiser_matrix[8], 9);
       EXPECT_EQ(std::memcmp(h.intra_quantiser_matrix, kIntraRamp.data(), 64), 0);
       EXPECT_EQ(std::memcmp(h.non_intra_quantiser_matrix, kNonIntraRamp.data(), 64), 0);
       // A matrix loaded in the sequence header also replaces its chroma counterpart, since that
       // header has no chroma matrices of its own.
       EXPECT_EQ(std::memcmp(h.chroma_intra_quantiser_matrix, kIntraRamp.data(), 64), 0);
       EXPECT_EQ(std::memcmp(h.chroma_non_intra_quantiser_matrix, kNonIntraRamp.data(), 64), 0);
       // The chroma matrices changed only by following the luma ones, so their load flag stays 0:
       // it tells whether a matrix was sent, not whether it differs from the default.
       EXPECT_EQ(h.load_chroma_intra_quantiser_matrix, 0);
     }},
    {"quant_matrix_extension_intra_only",
     [](BitWriter& w) {
       SequenceHeaderParams sh;
       // The non-intra matrix comes from the sequence header and the intra one from the picture's
       // extension, so the check can tell replaced matrices from kept ones.
       sh.nonIntraMatrix = kNonIntraRamp.data();
       Mpeg2Sequence(w, sh);
       WritePictureHeader(w);
       WritePictureCodingExtension(w);
       QuantMatrixExtensionParams q;
       q.intraMatrix = kIntraRamp.data();
       WriteQuantMatrixExtension(w, q);
       WriteSliceFiller(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.hasQuantMatrixExtension, 1);
       EXPECT_EQ(std::memcmp(h.intra_quantiser_matrix, kIntraRamp.data(), 64), 0);
       // Loading only the luma intra matrix in the extension updates the chroma intra matrix as
       // well.
       EXPECT_EQ(std::memcmp(h.chroma_intra_quantiser_matrix, kIntraRamp.data(), 64), 0);
       // The extension did not send this one, so the matrix from the sequence header must survive,
       // both here and in its chroma copy; falling back to the default 16 would be an error.
       EXPECT_EQ(std::memcmp(h.non_intra_quantiser_matrix, kNonIntraRamp.data(), 64), 0);
       EXPECT_EQ(std::memcmp(h.chroma_non_intra_quantiser_matrix, kNonIntraRamp.data(), 64), 0);
     }},
    {"quant_matrix_extension_chroma_only",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       WritePictureHeader(w);
       QuantMatrixExtensionParams q;
       q.chromaIntraMatrix = kChromaRamp.data();
       // The intra ramp is sent as the chroma non-intra matrix on purpose: its values differ from
       // the default 16s that this matrix would otherwise copy from luma.
       q.chromaNonIntraMatrix = kIntraRamp.data();
       // Written ahead of the picture coding extension, the reverse of the previous case, so the
       // parser must accept the two in either order.
       WriteQuantMatrixExtension(w, q);
       WritePictureCodingExtension(w);
       WriteSliceFiller(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       // The copying goes one way only: chroma matrices that are sent leave both luma matrices at
       // their defaults.
       EXPECT_EQ(std::memcmp(h.intra_quantiser_matrix, defaultIntraMatrix, 64), 0);
       EXPECT_EQ(h.non_intra_quantiser_matrix[5], 16);
       EXPECT_EQ(std::memcmp(h.chroma_intra_quantiser_matrix, kChromaRamp.data(), 64), 0);
       EXPECT_EQ(std::memcmp(h.chroma_non_intra_quantiser_matrix, kIntraRamp.data(), 64), 0);
       EXPECT_EQ(h.hasPictureCodingExtension, 1);
     }},
    {"sequence_display_extension_with_colour",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       SequenceDisplayExtensionParams d;
       // The four format and colour values all differ, so reading one field in place of another is
       // caught.
       d.video_format = 2;
       d.colour_primaries = 5;
       d.transfer_characteristics = 6;
       d.matrix_coefficients = 7;
       // All 14 bits of the horizontal size are set, which shows that no high bit is lost and that
       // none spills into the vertical size.
       d.display_horizontal_size = 0x3FFF;
       d.display_vertical_size = 0x1234;
       WriteSequenceDisplayExtension(w, d);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.hasSequenceDisplayExtension, 1);
       EXPECT_EQ(h.video_format, 2);
       EXPECT_EQ(h.colour_description, 1);
       EXPECT_EQ(h.colour_primaries, 5);
       EXPECT_EQ(h.transfer_characteristics, 6);
       EXPECT_EQ(h.matrix_coefficients, 7);
       EXPECT_EQ(h.display_horizontal_size, 0x3FFF);
       EXPECT_EQ(h.display_vertical_size, 0x1234);
     }},
    {"sequence_display_extension_without_colour",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       SequenceDisplayExtensionParams d;
       // With the flag at 0 the three colour bytes are absent from the stream, and the size fields
       // follow at once.
       d.colour_description = 0;
       d.display_horizontal_size = 720;
       WriteSequenceDisplayExtension(w, d);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       EXPECT_EQ(s.h().colour_description, 0);
       // The parameter struct's default for this field is 1, but it was never sent, so the parser
       // must report 0.
       EXPECT_EQ(s.h().matrix_coefficients, 0);
       // Comes out as 720 only if the parser did not step over the missing colour bytes; skipping
       // them would read the size 24 bits too late.
       EXPECT_EQ(s.h().display_horizontal_size, 720);
     }},
    {"spatial_scalable_sequence",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       SequenceScalableExtensionParams e;
       e.layer_id = 9;
       e.lower_layer_prediction_horizontal_size = 0x3ABC;
       e.lower_layer_prediction_vertical_size = 0x1DEF;
       // 31 fills the 5-bit field. The four factors are all different, so a swap of m with n or of
       // horizontal with vertical fails the check.
       e.horizontal_subsampling_factor_m = 31;
       e.horizontal_subsampling_factor_n = 3;
       e.vertical_subsampling_factor_m = 17;
       e.vertical_subsampling_factor_n = 4;
       WriteSequenceScalableExtension(w, e);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.hasSequenceScalableExtension, 1);
       // The parser stores the coded 2-bit value plus one: the writer's default of 1 is reported
       // as 2, and the next case's 2 as 3. Code that compares scalable_mode must use the stored
       // numbering.
       EXPECT_EQ(h.scalable_mode, 2);
       EXPECT_EQ(h.layer_id, 9);
       EXPECT_EQ(h.lower_layer_prediction_horizontal_size, 0x3ABC);
       EXPECT_EQ(h.lower_layer_prediction_vertical_size, 0x1DEF);
       EXPECT_EQ(h.horizontal_subsampling_factor_m, 31);
       EXPECT_EQ(h.horizontal_subsampling_factor_n, 3);
       EXPECT_EQ(h.vertical_subsampling_factor_m, 17);
       EXPECT_EQ(h.vertical_subsampling_factor_n, 4);
     }},
    {"snr_scalable_sequence",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       SequenceScalableExtensionParams e;
       e.scalable_mode = 2;
       WriteSequenceScalableExtension(w, e);
       WriteMpeg2Picture(w);
     },
     [](ParsedStream& s) {
       EXPECT_EQ(s.h().scalable_mode, 3);
       // Only spatial scalability carries the lower-layer sizes. The parameter struct still holds
       // 176 by default, so a 0 here shows that nothing was read for them.
       EXPECT_EQ(s.h().lower_layer_prediction_horizontal_size, 0);
     }},
    {"group_of_pictures_header",
     [](BitWriter& w) {
       WriteSequenceHeader(w);
       GopParams g;
       // Every field in this group differs from its default, and the two trailing flags are the
       // inverse of theirs, so one misplaced bit in the packed time code shifts several results.
       g.drop_frame_flag = 1;
       g.hours = 23;
       g.minutes = 59;
       g.seconds = 58;
       g.pictures = 29;
       g.closed_gop = 0;
       g.broken_link = 1;
       WriteGopHeader(w, g);
       WriteMpeg1Picture(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.drop_frame_flag, 1);
       EXPECT_EQ(h.time_code_hours, 23);
       EXPECT_EQ(h.time_code_minutes, 59);
       EXPECT_EQ(h.time_code_seconds, 58);
       EXPECT_EQ(h.time_code_pictures, 29);
       EXPECT_EQ(h.closed_gop, 0);
       EXPECT_EQ(h.broken_link, 1);
       EXPECT_EQ(h.timeCodeKnown, 1);
     }},
    {"b_picture_header_with_extra_information",
     [](BitWriter& w) {
       WriteSequenceHeader(w);
       PictureHeaderParams p;
       // The largest value the 10-bit field can hold.
       p.temporal_reference = 1023;
       p.picture_coding_type = 3;
       p.vbv_delay = 0x1234;
       // The forward and backward values differ in both the flag and the f_code, so exchanging the
       // two directions is caught.
       p.full_pel_forward_vector = 1;
       p.forward_f_code = 5;
       p.full_pel_backward_vector = 0;
       p.backward_f_code = 6;
       p.extraInformation = {0x00, 0x00, 0x01, 0xB3};  // not a start code: sent behind flag bits
       WriteMpeg1Picture(w, p);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.temporal_reference, 1023);
       EXPECT_EQ(h.picture_coding_type, 3);
       EXPECT_EQ(h.vbv_delay, 0x1234);
       EXPECT_EQ(h.full_pel_forward_vector, 1);
       EXPECT_EQ(h.forward_f_code, 5);
       EXPECT_EQ(h.full_pel_backward_vector, 0);
       EXPECT_EQ(h.backward_f_code, 6);
       EXPECT_EQ(s.p().stream.PeekDword(), 0x101u);  // positioned on the slice
     }},
    {"picture_coding_extension_with_composite_display",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       PictureCodingExtensionParams c;
       // Four different values tell both indices apart: the first selects forward or backward, the
       // second horizontal or vertical. A transposed array would give 3 where 2 is expected.
       c.f_code[0][0] = 1;
       c.f_code[0][1] = 2;
       c.f_code[1][0] = 3;
       c.f_code[1][1] = 4;
       c.intra_dc_precision = 3;
       c.picture_structure = 2;
       c.top_field_first = 1;
       c.frame_pred_frame_dct = 0;
       c.concealment_motion_vectors = 1;
       c.q_scale_type = 1;
       c.intra_vlc_format = 1;
       c.alternate_scan = 1;
       c.repeat_first_field = 1;
       // This field and progressive_frame default to 1, so they are cleared here, while the flags
       // that default to 0 are set.
       c.chroma_420_type = 0;
       c.progressive_frame = 0;
       // The five fields that follow are present in the stream only when this flag is 1; without
       // it there would be nothing for the check to read.
       c.composite_display_flag = 1;
       c.v_axis = 1;
       c.field_sequence = 5;
       c.sub_carrier = 1;
       c.burst_amplitude = 0x55;
       c.sub_carrier_phase = 0xC3;
       WriteMpeg2Picture(w, {}, c);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.f_code[0][0], 1);
       EXPECT_EQ(h.f_code[0][1], 2);
       EXPECT_EQ(h.f_code[1][0], 3);
       EXPECT_EQ(h.f_code[1][1], 4);
       EXPECT_EQ(h.intra_dc_precision, 3);
       EXPECT_EQ(h.picture_structure, 2);
       EXPECT_EQ(h.top_field_first, 1);
       EXPECT_EQ(h.frame_pred_frame_dct, 0);
       EXPECT_EQ(h.concealment_motion_vectors, 1);
       EXPECT_EQ(h.q_scale_type, 1);
       EXPECT_EQ(h.intra_vlc_format, 1);
       EXPECT_EQ(h.alternate_scan, 1);
       EXPECT_EQ(h.repeat_first_field, 1);
       EXPECT_EQ(h.chroma_420_type, 0);
       EXPECT_EQ(h.progressive_frame, 0);
       EXPECT_EQ(h.composite_display_flag, 1);
       EXPECT_EQ(h.v_axis, 1);
       EXPECT_EQ(h.field_sequence, 5);
       EXPECT_EQ(h.sub_carrier, 1);
       EXPECT_EQ(h.burst_amplitude, 0x55);
       EXPECT_EQ(h.sub_carrier_phase, 0xC3);
     }},
    {"spatial_scalable_and_copyright_picture_extensions",
     [](BitWriter& w) {
       Mpeg2Sequence(w);
       WritePictureHeader(w);
       WritePictureCodingExtension(w);
       PictureSpatialScalableExtensionParams p;
       p.lower_layer_temporal_reference = 0x2AA;
       // Sent as fifteen one bits. The parser has to extend the sign from bit 14, or it would
       // report 32767 instead of -1.
       p.lower_layer_horizontal_offset = -1;  // 0x7FFF
       // The largest positive 15-bit value, 0x3FFF: its sign bit is clear, so it must come back
       // unchanged.
       p.lower_layer_vertical_offset = 16383;
       p.spatial_temporal_weight_code_table_index = 2;
       p.lower_layer_progressive_frame = 1;
       p.lower_layer_deinterlaced_field_select = 1;
       WritePictureSpatialScalableExtension(w, p);
       CopyrightExtensionParams c;
       c.copyright_identifier = 0xA5;
       c.original_or_copy = 1;
       // The first number fills its 20 bits with ones, and the other two use opposite alternating
       // patterns in 22-bit fields, so a part read one bit early or late gives a different value.
       c.copyright_number_1 = 0xFFFFF;
       c.copyright_number_2 = 0x2AAAAA;
       c.copyright_number_3 = 0x155555;
       WriteCopyrightExtension(w, c);
       WriteSliceFiller(w);
     },
     [](ParsedStream& s) {
       const VideoHeaders& h = s.h();
       EXPECT_EQ(h.hasPictureSpatialScalableExtension, 1);
       EXPECT_EQ(h.lower_layer_temporal_reference, 0x2AA);
       EXPECT_EQ(h.lower_layer_horizontal_offset, -1);
       EXPECT_EQ(h.lower_layer_vertical_offset, 16383);
       EXPECT_EQ(h.spatial_temporal_weight_code_table_index, 2);
       EXPECT_EQ(h.lower_layer_progressive_frame, 1);
       EXPECT_EQ(h.lower_layer_deinterlaced_field_select, 1);
       EXPECT_EQ(h.hasCopyrightExtension, 1);
       EXPECT_EQ(h.copyright_flag, 1);
       EXPECT_EQ(h.copyright_identifier, 0xA5);
       EXPECT_EQ(h.original_or_copy, 1);
       EXPECT_EQ(h.copyright_number_1, 0xFFFFFu);
       EXPECT_EQ(h.copyright_number_2, 0x2AAAAAu);
       EXPECT_EQ(h.copyright_number_3, 0x155555u);
     }},
    {"user_data_and_unknown_extensions_are_passed_over",
     [](BitWriter& w) {
       WriteSequenceHeader(w);
       WriteUserData(w, std::vector<uint8_t>(5000, 0x47));  // longer than the ring
       // User data stands between the sequence header and its extension, and the extension must
       // still be recognised.
       WriteSequenceExtension(w);
       WriteExtensionStart(w, 6);  // an identifier the sequence loop does not parse
       w.Bytes({0xFF, 0xFF, 0xFF});
       // Empty user data puts two start codes back to back, so the search must not skip past the
       // second one.
       WriteUserData(w, {});
       WritePictureHeader(w);
       WriteExtensionStart(w, 15);
       w.Bytes({0x00, 0x00, 0x00});  // zero stuffing before the next start code
       WriteUserData(w, {0x01, 0x02});
       // Comes after an extension that is passed over and more user data, so the parser must keep
       // looking for extensions until the slice begins.
       WritePictureCodingExtension(w);
       WriteSliceFiller(w);
     },
     [](ParsedStream& s) {
       EXPECT_EQ(s.h().hasSequenceExtension, 1);
       EXPECT_EQ(s.h().hasPictureCodingExtension, 1);
       // The first slice start code: everything before it was consumed and the slice itself was
       // left unread.
       EXPECT_EQ(s.p().stream.PeekDword(), 0x101u);
     }},
};

// Printed by gtest for a failing case: its name (the functions print as bytes otherwise).
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class EachHeaderSetsItsFields : public testing::TestWithParam<HeaderCase> {};

// Each case gets its own writer and parser, so no header state carries over from one to the next
// and the table can be reordered or extended freely.
TEST_P(EachHeaderSetsItsFields, AsParsed) {
  const HeaderCase& c = GetParam();
  BitWriter w;
  c.build(w);
  ParsedStream s;
  // A fatal assertion, because after a failed parse the field checks would only add misleading
  // mismatches.
  ASSERT_EQ(s.Open(w), kOk);
  c.check(s);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(HeaderFieldsTest, EachHeaderSetsItsFields, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The expected rate is the table rate for the code times (n + 1) / (d + 1). Code 3 is 25 Hz, so n
// = 1 gives 50 and d = 1 gives 12.5; code 5 with n = 3 and d = 31 gives 30 * 4 / 32 = 3.75.
TEST(HeaderFieldsTest, FrameRateFromCodeAndExtension) {
  struct Case {
    uint8_t code;
    bool mpeg2;
    uint8_t n;
    uint8_t d;
    double expected;
  };
  // Codes without a rate do not fail the parse: code 0 yields 0 and the reserved codes yield a
  // negative number. The extension still scales that number, so code 15 with n = 1 gives -1 * 2 =
  // -2. Callers must therefore test for a rate that is not positive, not for -1 exactly.
  const Case cases[] = {
      {1, false, 0, 0, 24000.0 / 1001.0}, {4, false, 0, 0, 30000.0 / 1001.0}, {8, false, 0, 0, 60.0},
      {3, true, 1, 0, 50.0},              {3, true, 0, 1, 12.5},              {5, true, 3, 31, 30.0 * 4 / 32},
      {0, false, 0, 0, 0.0},              {9, false, 0, 0, -1.0},             {15, true, 1, 0, -2.0},
  };
  for (const Case& c : cases) {
    // The casts to int make the trace print numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " n " << int(c.n) << " d " << int(c.d));
    BitWriter w;
    SequenceHeaderParams sh;
    sh.frame_rate_code = c.code;
    WriteSequenceHeader(w, sh);
    // Without the extension n and d never reach the stream, so those rows expect the plain table
    // rate.
    if (c.mpeg2) {
      SequenceExtensionParams se;
      se.frame_rate_extension_n = c.n;
      se.frame_rate_extension_d = c.d;
      WriteSequenceExtension(w, se);
    }
    WriteMpeg1Picture(w);
    ParsedStream s;
    ASSERT_EQ(s.Open(w), kOk);
    // Compares doubles exactly, so the parser's arithmetic must round just as the quotients in the
    // table do.
    EXPECT_EQ(s.p().frameRate, c.expected);
  }
}

// The number of offset pairs is not coded in the stream; it follows from the sequence and picture
// flags. A progressive sequence has one pair, two with repeat_first_field, and three if
// top_field_first is set as well. Otherwise a field picture has one, and a frame picture two, or
// three with repeat_first_field.
TEST(HeaderFieldsTest, PictureDisplayExtensionOffsetCount) {
  struct Case {
    const char* name;
    uint8_t progressiveSequence;
    uint8_t structure;
    uint8_t repeatFirstField;
    uint8_t topFieldFirst;
    int count;
  };
  const Case cases[] = {
      {"progressive_rff_tff", 1, 3, 1, 1, 3}, {"progressive_rff", 1, 3, 1, 0, 2},
      {"progressive_plain", 1, 3, 0, 1, 1},   {"interlaced_field", 0, 1, 0, 0, 1},
      {"interlaced_frame", 0, 3, 0, 1, 2},    {"interlaced_frame_rff", 0, 3, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    SequenceExtensionParams se;
    se.progressive_sequence = c.progressiveSequence;
    Mpeg2Sequence(w, {}, se);
    WritePictureHeader(w);
    PictureCodingExtensionParams pc;
    pc.picture_structure = c.structure;
    pc.repeat_first_field = c.repeatFirstField;
    pc.top_field_first = c.topFieldFirst;
    // Has to precede the display extension, because the parser needs its structure and repeat
    // flags to know how many pairs to read.
    WritePictureCodingExtension(w, pc);
    // Three pairs are always written; the parser reads `count` and then searches for the next start
    // code, so unread pairs are passed over. 0xFFFF is -1.
    WritePictureDisplayExtension(w, {-1, 2, -32768}, {32767, -3, 4});
    WriteSliceFiller(w);
    ParsedStream s;
    ASSERT_EQ(s.Open(w), kOk);
    const VideoHeaders& h = s.h();
    EXPECT_EQ(h.hasPictureDisplayExtension, 1);
    // Held as 32-bit values to check the sign extension from 16 bits: 0xFFFF must come back as -1,
    // not 65535, while 32767 stays positive.
    const int32_t horizontal[3] = {-1, 2, -32768};
    const int32_t vertical[3] = {32767, -3, 4};
    for (int i = 0; i < 3; ++i) {
      // Entries past the count must be 0. With a count of 2, index 2 expects 0 although -32768 was
      // written there, which shows that the parser did not read too many pairs.
      EXPECT_EQ(h.frame_centre_horizontal_offset[i], i < c.count ? horizontal[i] : 0) << i;
      EXPECT_EQ(h.frame_centre_vertical_offset[i], i < c.count ? vertical[i] : 0) << i;
    }
  }
}

}  // namespace
}  // namespace framelift
