// Writers for the header layer of test streams (ISO/IEC 13818-2 6.2.2, 6.2.3): one parameter struct
// with sensible defaults per header, so a test builds exactly the stream it needs.
#pragma once
#include <cstdint>
#include <vector>

#include "support/bit_writer.h"

namespace framelift_test {

// Matrices are given in natural (row-major) order and written in zigzag order; null means "not loaded".

// 6.2.2.1 sequence_header. Sizes are the 12-bit *_size_value fields.
struct SequenceHeaderParams {
  uint16_t horizontal_size = 352;
  uint16_t vertical_size = 288;
  uint8_t aspect_ratio_information = 1;
  uint8_t frame_rate_code = 3;  // 25 Hz
  uint32_t bit_rate = 0x3FFFF;  // 18-bit bit_rate_value
  uint16_t vbv_buffer_size = 20;
  uint8_t constrained_parameters_flag = 0;
  const uint8_t* intraMatrix = nullptr;
  const uint8_t* nonIntraMatrix = nullptr;
};

// 6.2.2.3 sequence_extension.
struct SequenceExtensionParams {
  uint8_t profile_and_level_indication = 0x48;  // Main profile, Main level
  uint8_t progressive_sequence = 1;
  uint8_t chroma_format = 1;
  uint8_t horizontal_size_extension = 0;
  uint8_t vertical_size_extension = 0;
  uint16_t bit_rate_extension = 0;
  uint8_t vbv_buffer_size_extension = 0;
  uint8_t low_delay = 0;
  uint8_t frame_rate_extension_n = 0;
  uint8_t frame_rate_extension_d = 0;
};

// 6.2.2.4 sequence_display_extension.
struct SequenceDisplayExtensionParams {
  uint8_t video_format = 5;
  uint8_t colour_description = 1;
  uint8_t colour_primaries = 1;
  uint8_t transfer_characteristics = 1;
  uint8_t matrix_coefficients = 1;
  uint16_t display_horizontal_size = 352;
  uint16_t display_vertical_size = 288;
};

// 6.2.2.5 sequence_scalable_extension; scalable_mode is the coded 2-bit value (1 spatial, 3 temporal).
struct SequenceScalableExtensionParams {
  uint8_t scalable_mode = 1;
  uint8_t layer_id = 1;
  uint16_t lower_layer_prediction_horizontal_size = 176;
  uint16_t lower_layer_prediction_vertical_size = 144;
  uint8_t horizontal_subsampling_factor_m = 1;
  uint8_t horizontal_subsampling_factor_n = 2;
  uint8_t vertical_subsampling_factor_m = 1;
  uint8_t vertical_subsampling_factor_n = 2;
};

// 6.2.2.6 group_of_pictures_header.
struct GopParams {
  uint8_t drop_frame_flag = 0;
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t pictures = 0;
  uint8_t closed_gop = 1;
  uint8_t broken_link = 0;
};

// 6.2.3 picture_header; the vector fields are written only for P (2) and B (3) pictures.
struct PictureHeaderParams {
  uint16_t temporal_reference = 0;
  uint8_t picture_coding_type = 1;
  uint16_t vbv_delay = 0xFFFF;
  uint8_t full_pel_forward_vector = 0;
  uint8_t forward_f_code = 7;  // 7 in ISO/IEC 13818-2 streams
  uint8_t full_pel_backward_vector = 0;
  uint8_t backward_f_code = 7;
  std::vector<uint8_t> extraInformation;  // extra_information_picture bytes
};

// 6.2.3.1 picture_coding_extension.
struct PictureCodingExtensionParams {
  uint8_t f_code[2][2] = {{15, 15}, {15, 15}};
  uint8_t intra_dc_precision = 0;
  uint8_t picture_structure = 3;
  uint8_t top_field_first = 0;
  uint8_t frame_pred_frame_dct = 1;
  uint8_t concealment_motion_vectors = 0;
  uint8_t q_scale_type = 0;
  uint8_t intra_vlc_format = 0;
  uint8_t alternate_scan = 0;
  uint8_t repeat_first_field = 0;
  uint8_t chroma_420_type = 1;
  uint8_t progressive_frame = 1;
  uint8_t composite_display_flag = 0;
  uint8_t v_axis = 0;
  uint8_t field_sequence = 0;
  uint8_t sub_carrier = 0;
  uint8_t burst_amplitude = 0;
  uint8_t sub_carrier_phase = 0;
};

// 6.2.3.2 quant_matrix_extension.
struct QuantMatrixExtensionParams {
  const uint8_t* intraMatrix = nullptr;
  const uint8_t* nonIntraMatrix = nullptr;
  const uint8_t* chromaIntraMatrix = nullptr;
  const uint8_t* chromaNonIntraMatrix = nullptr;
};

// 6.2.3.5 picture_spatial_scalable_extension; offsets are written as 15-bit two's complement.
struct PictureSpatialScalableExtensionParams {
  uint16_t lower_layer_temporal_reference = 0;
  int16_t lower_layer_horizontal_offset = 0;
  int16_t lower_layer_vertical_offset = 0;
  uint8_t spatial_temporal_weight_code_table_index = 0;
  uint8_t lower_layer_progressive_frame = 1;
  uint8_t lower_layer_deinterlaced_field_select = 0;
};

// 6.2.3.6 copyright_extension.
struct CopyrightExtensionParams {
  uint8_t copyright_flag = 1;
  uint8_t copyright_identifier = 0;
  uint8_t original_or_copy = 0;
  uint32_t copyright_number_1 = 0;
  uint32_t copyright_number_2 = 0;
  uint32_t copyright_number_3 = 0;
};

void WriteSequenceHeader(BitWriter& w, const SequenceHeaderParams& p = {});
void WriteSequenceExtension(BitWriter& w, const SequenceExtensionParams& p = {});
void WriteSequenceDisplayExtension(BitWriter& w, const SequenceDisplayExtensionParams& p = {});
void WriteSequenceScalableExtension(BitWriter& w, const SequenceScalableExtensionParams& p = {});
void WriteGopHeader(BitWriter& w, const GopParams& p = {});
void WritePictureHeader(BitWriter& w, const PictureHeaderParams& p = {});
void WritePictureCodingExtension(BitWriter& w, const PictureCodingExtensionParams& p = {});
void WriteQuantMatrixExtension(BitWriter& w, const QuantMatrixExtensionParams& p = {});
// 6.2.3.3 picture_display_extension: one (horizontal, vertical) pair per offset given.
void WritePictureDisplayExtension(BitWriter& w, const std::vector<int16_t>& horizontal,
                                  const std::vector<int16_t>& vertical);
void WritePictureSpatialScalableExtension(BitWriter& w, const PictureSpatialScalableExtensionParams& p = {});
void WriteCopyrightExtension(BitWriter& w, const CopyrightExtensionParams& p = {});
// 6.2.3.4 picture_temporal_scalable_extension (identifier and fields all zero).
void WritePictureTemporalScalableExtension(BitWriter& w);
// An extension start code and identifier with nothing after it.
void WriteExtensionStart(BitWriter& w, uint8_t identifier);
// user_data_start_code and the bytes (which must not hold 00 00 01).
void WriteUserData(BitWriter& w, const std::vector<uint8_t>& bytes);
void WriteSequenceEnd(BitWriter& w);

}  // namespace framelift_test
