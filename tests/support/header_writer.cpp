// Writers for the header layer of test streams.
#include "support/header_writer.h"

namespace framelift_test {

namespace {

// Zigzag scan (ISO/IEC 13818-2 Figure 7-2), kept here so every test binary links without the parser.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A load flag and, when set, the matrix in zigzag order.
void WriteMatrix(BitWriter& w, const uint8_t* natural) {
  // A null matrix costs just this one bit; a loaded one takes 1 + 64 * 8 = 513 bits.
  w.Bits(natural != nullptr ? 1 : 0, 1);
  if (natural == nullptr) return;
  // kZigzag maps scan position to row-major index: the third byte written (i = 2) is natural[8],
  // the start of the second row.
  for (int i = 0; i < 64; ++i) w.Bits(natural[kZigzag[i]], 8);
}

// A single 1 bit between fields, which keeps neighbouring zero-valued fields from running together
// into a start code prefix.
void Marker(BitWriter& w) { w.Bits(1, 1); }

}  // namespace

// Leaves the writer four bits into a byte, so the caller's first field continues in the low half
// of that byte.
void WriteExtensionStart(BitWriter& w, uint8_t identifier) {
  w.StartCode(0x1B5);
  w.Bits(identifier, 4);
}

void WriteSequenceHeader(BitWriter& w, const SequenceHeaderParams& p) {
  w.StartCode(0x1B3);
  // Bits keeps only the low 12 bits. A width of 4100 is written as 4, and its upper part has to go
  // into horizontal_size_extension as 1.
  w.Bits(p.horizontal_size, 12).Bits(p.vertical_size, 12);
  w.Bits(p.aspect_ratio_information, 4).Bits(p.frame_rate_code, 4);
  w.Bits(p.bit_rate, 18);
  Marker(w);
  w.Bits(p.vbv_buffer_size, 10).Bits(p.constrained_parameters_flag, 1);
  // With both matrices null, the two load flags bring the header to 64 bits after the start code,
  // so it ends byte-aligned.
  WriteMatrix(w, p.intraMatrix);
  WriteMatrix(w, p.nonIntraMatrix);
}

void WriteSequenceExtension(BitWriter& w, const SequenceExtensionParams& p) {
  WriteExtensionStart(w, 1);
  w.Bits(p.profile_and_level_indication, 8).Bits(p.progressive_sequence, 1).Bits(p.chroma_format, 2);
  w.Bits(p.horizontal_size_extension, 2).Bits(p.vertical_size_extension, 2);
  // These are the upper bits of the rate, above the 18 bits held in the sequence header.
  w.Bits(p.bit_rate_extension, 12);
  Marker(w);
  w.Bits(p.vbv_buffer_size_extension, 8).Bits(p.low_delay, 1);
  w.Bits(p.frame_rate_extension_n, 2).Bits(p.frame_rate_extension_d, 5);
}

void WriteSequenceDisplayExtension(BitWriter& w, const SequenceDisplayExtensionParams& p) {
  WriteExtensionStart(w, 2);
  w.Bits(p.video_format, 3).Bits(p.colour_description, 1);
  // The flag must be 0 or 1: its low bit is what the stream carries, while any non-zero value adds
  // these 24 bits.
  if (p.colour_description != 0) {
    w.Bits(p.colour_primaries, 8).Bits(p.transfer_characteristics, 8).Bits(p.matrix_coefficients, 8);
  }
  w.Bits(p.display_horizontal_size, 14);
  Marker(w);
  w.Bits(p.display_vertical_size, 14);
}

void WriteSequenceScalableExtension(BitWriter& w, const SequenceScalableExtensionParams& p) {
  WriteExtensionStart(w, 5);
  w.Bits(p.scalable_mode, 2).Bits(p.layer_id, 4);
  // Modes other than 1 and 3 end after layer_id.
  if (p.scalable_mode == 1) {  // spatial scalability
    w.Bits(p.lower_layer_prediction_horizontal_size, 14);
    Marker(w);
    w.Bits(p.lower_layer_prediction_vertical_size, 14);
    w.Bits(p.horizontal_subsampling_factor_m, 5).Bits(p.horizontal_subsampling_factor_n, 5);
    w.Bits(p.vertical_subsampling_factor_m, 5).Bits(p.vertical_subsampling_factor_n, 5);
  } else if (p.scalable_mode == 3) {  // temporal scalability: picture_mux_enable 0, the mux fields
    w.Bits(0, 1).Bits(0, 3).Bits(0, 3);
  }
}

void WriteGopHeader(BitWriter& w, const GopParams& p) {
  w.StartCode(0x1B8);
  w.Bits(p.drop_frame_flag, 1).Bits(p.hours, 5).Bits(p.minutes, 6);
  Marker(w);
  // The header ends 27 bits after its start code; the next start code pads the remaining 5 bits
  // with zeros.
  w.Bits(p.seconds, 6).Bits(p.pictures, 6).Bits(p.closed_gop, 1).Bits(p.broken_link, 1);
}

void WritePictureHeader(BitWriter& w, const PictureHeaderParams& p) {
  w.StartCode(0x100);
  w.Bits(p.temporal_reference, 10).Bits(p.picture_coding_type, 3).Bits(p.vbv_delay, 16);
  // The coding type decides the length: without extra information, type 1 takes 30 bits, type 2
  // takes 34 and type 3 takes 38.
  if (p.picture_coding_type == 2 || p.picture_coding_type == 3) {
    w.Bits(p.full_pel_forward_vector, 1).Bits(p.forward_f_code, 3);
  }
  if (p.picture_coding_type == 3) w.Bits(p.full_pel_backward_vector, 1).Bits(p.backward_f_code, 3);
  // Each extra byte is announced by a 1 bit and the list is closed by a 0, so two bytes take 9 + 9
  // + 1 = 19 bits.
  for (uint8_t byte : p.extraInformation) w.Bits(1, 1).Bits(byte, 8);
  w.Bits(0, 1);  // extra_bit_picture
}

void WritePictureCodingExtension(BitWriter& w, const PictureCodingExtensionParams& p) {
  WriteExtensionStart(w, 8);
  // The first index is the direction (0 forward, 1 backward), the second the component (0
  // horizontal, 1 vertical).
  w.Bits(p.f_code[0][0], 4).Bits(p.f_code[0][1], 4).Bits(p.f_code[1][0], 4).Bits(p.f_code[1][1], 4);
  w.Bits(p.intra_dc_precision, 2).Bits(p.picture_structure, 2);
  w.Bits(p.top_field_first, 1).Bits(p.frame_pred_frame_dct, 1).Bits(p.concealment_motion_vectors, 1);
  w.Bits(p.q_scale_type, 1).Bits(p.intra_vlc_format, 1).Bits(p.alternate_scan, 1);
  w.Bits(p.repeat_first_field, 1).Bits(p.chroma_420_type, 1).Bits(p.progressive_frame, 1);
  w.Bits(p.composite_display_flag, 1);
  // Adds 20 bits to the 34 written so far, identifier included; like the other flags that gate
  // fields, it must be 0 or 1.
  if (p.composite_display_flag != 0) {
    w.Bits(p.v_axis, 1).Bits(p.field_sequence, 3).Bits(p.sub_carrier, 1);
    w.Bits(p.burst_amplitude, 7).Bits(p.sub_carrier_phase, 8);
  }
}

// The load flags are positional, so the order of the four calls is what tells the matrices apart.
// With all four null the body is one byte.
void WriteQuantMatrixExtension(BitWriter& w, const QuantMatrixExtensionParams& p) {
  WriteExtensionStart(w, 3);
  WriteMatrix(w, p.intraMatrix);
  WriteMatrix(w, p.nonIntraMatrix);
  WriteMatrix(w, p.chromaIntraMatrix);
  WriteMatrix(w, p.chromaNonIntraMatrix);
}

void WritePictureDisplayExtension(BitWriter& w, const std::vector<int16_t>& horizontal,
                                  const std::vector<int16_t>& vertical) {
  WriteExtensionStart(w, 7);
  // Stops at the shorter vector, dropping unpaired offsets. The count is not coded; a decoder
  // derives it from the sequence and picture coding extensions, so the caller must supply a
  // matching number.
  for (size_t i = 0; i < horizontal.size() && i < vertical.size(); ++i) {
    w.Bits(static_cast<uint16_t>(horizontal[i]), 16);
    Marker(w);
    w.Bits(static_cast<uint16_t>(vertical[i]), 16);
    Marker(w);
  }
}

void WritePictureSpatialScalableExtension(BitWriter& w, const PictureSpatialScalableExtensionParams& p) {
  WriteExtensionStart(w, 9);
  w.Bits(p.lower_layer_temporal_reference, 10);
  Marker(w);
  // The mask keeps the low 15 bits of the two's complement value: -1 becomes 0x7FFF. Offsets must
  // lie in -16384..16383 to survive this.
  w.Bits(static_cast<uint16_t>(p.lower_layer_horizontal_offset) & 0x7FFFu, 15);
  Marker(w);
  w.Bits(static_cast<uint16_t>(p.lower_layer_vertical_offset) & 0x7FFFu, 15);
  w.Bits(p.spatial_temporal_weight_code_table_index, 2);
  w.Bits(p.lower_layer_progressive_frame, 1).Bits(p.lower_layer_deinterlaced_field_select, 1);
}

void WriteCopyrightExtension(BitWriter& w, const CopyrightExtensionParams& p) {
  WriteExtensionStart(w, 4);
  w.Bits(p.copyright_flag, 1).Bits(p.copyright_identifier, 8).Bits(p.original_or_copy, 1);
  w.Bits(0, 7);  // reserved
  Marker(w);
  w.Bits(p.copyright_number_1, 20);
  Marker(w);
  w.Bits(p.copyright_number_2, 22);
  Marker(w);
  w.Bits(p.copyright_number_3, 22);
}

void WritePictureTemporalScalableExtension(BitWriter& w) {
  WriteExtensionStart(w, 10);
  // After the identifier, the marker is the only bit set here.
  w.Bits(0, 2).Bits(0, 10);  // reference_select_code, forward_temporal_reference
  Marker(w);
  w.Bits(0, 10);  // backward_temporal_reference
}

void WriteUserData(BitWriter& w, const std::vector<uint8_t>& bytes) {
  w.StartCode(0x1B2);
  w.Bytes(bytes);
}

void WriteSequenceEnd(BitWriter& w) { w.StartCode(0x1B7); }

}  // namespace framelift_test
