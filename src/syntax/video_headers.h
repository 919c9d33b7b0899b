// Every header field of one video layer, under the syntax-element names of ISO/IEC 13818-2
// (6.2.2 sequence layer, 6.2.3 picture layer and their extensions). Matrices are kept in natural
// (row-major) order. The in-class initialisers are the values that CVideoParser::Reset restores;
// the four matrices are filled by every sequence header before anything reads them.
#pragma once
#include <cstdint>

#include "syntax/picture_coding.h"

namespace framelift {

struct VideoHeaders {
  uint8_t  timeCodeKnown = 0;  // 1 when a group-of-pictures time code applies to the current picture.
  uint8_t  hasSequenceExtension = 0;  // A sequence extension followed the last sequence header.
  uint8_t  hasSequenceDisplayExtension = 0;  // Presence of a sequence display extension.
  uint8_t  hasSequenceScalableExtension = 0;  // Presence of a sequence scalable extension.
  uint8_t  hasPictureCodingExtension = 0;  // Presence of a picture coding extension for the current picture.
  uint8_t  hasPictureDisplayExtension = 0;  // Presence of a picture display extension.
  uint8_t  hasPictureSpatialScalableExtension = 0;  // Presence of a picture spatial scalable extension.
  uint8_t  hasCopyrightExtension = 0;  // Presence of a copyright extension.
  uint8_t  hasQuantMatrixExtension = 0;  // Presence of a quant matrix extension.
  uint16_t horizontal_size = 0;  // Luminance width in pixels.
  uint16_t vertical_size = 0;  // Luminance height in pixels.
  uint8_t  aspect_ratio_information = 0;  // 4-bit aspect code.
  uint8_t  frame_rate_code = 0;  // 4-bit frame-rate code.
  uint32_t bit_rate = 0;  // bit_rate_value with its extension.
  uint32_t vbv_buffer_size = 0;  // vbv_buffer_size_value with its extension.
  uint8_t  constrained_parameters_flag = 0;
  uint8_t  profile_and_level_indication = 0;
  uint8_t  progressive_sequence = 0;
  uint8_t  chroma_format = 0;  // 1 = 4:2:0, 2 = 4:2:2, 3 = 4:4:4.
  uint8_t  low_delay = 0;
  uint16_t frame_rate_extension_n = 0;  // 2-bit value.
  uint16_t frame_rate_extension_d = 0;  // 5-bit value.
  uint8_t  video_format = 0;
  uint8_t  colour_description = 0;  // 1 if the three colour fields were present.
  uint8_t  colour_primaries = 0;
  uint8_t  transfer_characteristics = 0;
  uint8_t  matrix_coefficients = 0;  // Selects the colour-conversion row of the bitmap writer.
  uint16_t display_horizontal_size = 0;  // 14-bit value.
  uint16_t display_vertical_size = 0;  // 14-bit value.
  uint8_t  scalable_mode = 0;  // Stored as the coded value plus one: 0 none, 1 data partitioning, 2 spatial, 3 SNR, 4 temporal.
  uint8_t  layer_id = 0;  // 4-bit value.
  uint16_t lower_layer_prediction_horizontal_size = 0;  // 14-bit value.
  uint16_t lower_layer_prediction_vertical_size = 0;  // 14-bit value.
  uint8_t  horizontal_subsampling_factor_m = 0;  // 5-bit value.
  uint8_t  horizontal_subsampling_factor_n = 0;  // 5-bit value.
  uint8_t  vertical_subsampling_factor_m = 0;  // 5-bit value.
  uint8_t  vertical_subsampling_factor_n = 0;  // 5-bit value.
  uint8_t  drop_frame_flag = 0;
  uint8_t  time_code_hours = 0;  // 5-bit value.
  uint8_t  time_code_minutes = 0;  // 6-bit value.
  uint8_t  time_code_seconds = 0;  // 6-bit value.
  uint8_t  time_code_pictures = 0;  // 6-bit value.
  uint8_t  closed_gop = 0;
  uint8_t  broken_link = 0;
  uint8_t  load_intra_quantiser_matrix = 0;
  uint8_t  intra_quantiser_matrix[64] = {};  // Natural (row-major) order: entry 8·row + column.
  uint8_t  load_non_intra_quantiser_matrix = 0;
  uint8_t  non_intra_quantiser_matrix[64] = {};  // Natural order.
  uint8_t  load_chroma_intra_quantiser_matrix = 0;
  uint8_t  chroma_intra_quantiser_matrix[64] = {};  // Natural order.
  uint8_t  load_chroma_non_intra_quantiser_matrix = 0;
  uint8_t  chroma_non_intra_quantiser_matrix[64] = {};  // Natural order.
  int16_t  temporal_reference = -1;  // 10-bit value.
  uint8_t  picture_coding_type = 0;  // kIntraCoded ... kDcIntraCoded.
  uint16_t vbv_delay = 0;
  uint8_t  full_pel_forward_vector = 0;
  uint8_t  forward_f_code = 0;  // 3-bit value.
  uint8_t  full_pel_backward_vector = 0;
  uint8_t  backward_f_code = 0;  // 3-bit value.
  uint8_t  f_code[2][2] = {{1, 1}, {1, 1}};  // Stored in the order [0][0], [0][1], [1][0], [1][1].
  uint8_t  intra_dc_precision = 0;
  uint8_t  picture_structure = kFramePicture;  // kTopField, kBottomField or kFramePicture.
  uint8_t  top_field_first = 0;
  uint8_t  frame_pred_frame_dct = 1;
  uint8_t  concealment_motion_vectors = 0;
  uint8_t  q_scale_type = 0;
  uint8_t  intra_vlc_format = 0;
  uint8_t  alternate_scan = 0;
  uint8_t  repeat_first_field = 0;
  uint8_t  chroma_420_type = 0;
  uint8_t  progressive_frame = 1;
  uint8_t  composite_display_flag = 0;
  uint8_t  v_axis = 0;
  uint8_t  field_sequence = 0;  // 3-bit value.
  uint8_t  sub_carrier = 0;
  uint8_t  burst_amplitude = 0;  // 7-bit value.
  uint8_t  sub_carrier_phase = 0;  // 8-bit value.
  int32_t  frame_centre_horizontal_offset[3] = {};  // Sign-extended 16-bit values.
  int32_t  frame_centre_vertical_offset[3] = {};  // Sign-extended 16-bit values.
  uint16_t lower_layer_temporal_reference = 0;  // 10-bit value.
  int16_t  lower_layer_horizontal_offset = 0;  // Sign-extended 15-bit value.
  int16_t  lower_layer_vertical_offset = 0;  // Sign-extended 15-bit value.
  uint8_t  spatial_temporal_weight_code_table_index = 0;  // 2-bit value.
  uint8_t  lower_layer_progressive_frame = 0;
  uint8_t  lower_layer_deinterlaced_field_select = 0;
  uint8_t  copyright_flag = 0;
  uint8_t  copyright_identifier = 0;
  uint8_t  original_or_copy = 0;
  uint32_t copyright_number_1 = 0;  // 20-bit value.
  uint32_t copyright_number_2 = 0;  // 22-bit value.
  uint32_t copyright_number_3 = 0;  // 22-bit value.
};

}  // namespace framelift
