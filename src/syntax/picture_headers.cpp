// Picture-level syntax: picture header and the extensions and user data that follow it.
#include "syntax/video_parser.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {

// extension_start_code_identifier, ISO/IEC 13818-2 Table 6-2.

// Two's-complement value of an n-bit field.
inline int32_t SignExtend(uint32_t value, int bits) {
  // The top bit of the field is its sign, so a value of half or more has 2^bits taken off. With 16
  // bits, 0xFFFF gives 65535 - 65536 = -1 and 0x7FFF stays 32767.
  const uint32_t half = 1u << (bits - 1);
  return value >= half ? static_cast<int32_t>(value) - static_cast<int32_t>(half << 1) : static_cast<int32_t>(value);
}
}  // namespace

// 6.2.3 Picture header
StatusCode CVideoParser::ParsePictureHeader() {
  VideoHeaders& h = headers;
  // These flags are cleared for each picture, and an extension parser sets its own again. The
  // extension fields themselves keep their earlier values: picture_structure, which NextPicture
  // and ReparsePicture read, stays as it was when no picture coding extension follows.
  h.hasPictureCodingExtension = 0;
  h.hasPictureDisplayExtension = 0;
  h.hasPictureSpatialScalableExtension = 0;
  h.hasCopyrightExtension = 0;
  h.hasQuantMatrixExtension = 0;

  // The first byte after the picture start code: where stepping comes back to.
  pictureOffset = stream.TellSegment(&pictureSegment);

  // Ten bits give 0 to 1023, so a value read here cannot be mistaken for the initial -1.
  h.temporal_reference = static_cast<int16_t>(stream.GetBits(10));
  h.picture_coding_type = stream.GetFewBits(3);
  h.vbv_delay = static_cast<uint16_t>(stream.GetBits(16));
  // I pictures leave the vector fields of the last P or B picture in place.
  if (h.picture_coding_type == kPredictiveCoded || h.picture_coding_type == kBidirectionallyCoded) {
    h.full_pel_forward_vector = stream.GetFewBits(1);
    h.forward_f_code = stream.GetFewBits(3);
  }
  if (h.picture_coding_type == kBidirectionallyCoded) {
    h.full_pel_backward_vector = stream.GetFewBits(1);
    h.backward_f_code = stream.GetFewBits(3);
  }
  // The fixed part is checked before the optional bytes. Fields read so far have already been
  // stored, so a failed call leaves headers partly replaced.
  const StatusCode r = EndOfHeader();
  if (r != kOk) return r;
  // extra_bit_picture / extra_information_picture; a read past the end yields 0 and ends the loop.
  while (stream.GetFewBits(1) == 1) stream.GetFewBits(8);
  return ParsePictureExtensions();
}

// Handles extensions and user data in whatever order they come. The code is peeked at, not read,
// so the first one that is neither (a slice, say) is still in the stream for the caller's next
// search.
StatusCode CVideoParser::ParsePictureExtensions() {
  NextStartCode();
  for (;;) {
    const uint32_t code = stream.PeekDword();
    // Tested before code is used, since a peek that failed gives no usable value. Data that ends
    // before another start code leaves the loop here, and EndOfHeader turns that into a failure.
    if (stream.Status() != kOk) break;
    if (code == StartCodeWord(kExtensionStartCode)) {
      stream.GetDword();
      // The parsers start right after this 4-bit identifier, in the middle of a byte. Their
      // results are dropped because the same stream status is tested on the next pass.
      switch (stream.GetFewBits(4)) {
        case kQuantMatrixExtensionId: ParseQuantMatrixExtension(); break;
        case kCopyrightExtensionId: ParseCopyrightExtension(); break;
        case kPictureDisplayExtensionId: ParsePictureDisplayExtension(); break;
        case kPictureCodingExtensionId: ParsePictureCodingExtension(); break;
        case kPictureSpatialScalableExtensionId: ParsePictureSpatialScalableExtension(); break;
        case kPictureTemporalScalableExtensionId: return kUnsupported;  // the stepping caller stores it
        default: break;
      }
      // Moves on from wherever the parser stopped, so unread bits of an extension and the whole
      // body of an unknown one are skipped.
      NextStartCode();
    } else if (code == StartCodeWord(kUserDataStartCode)) {
      stream.GetDword();
      NextStartCode();  // passes over the user data bytes
    } else {
      break;
    }
  }
  return EndOfHeader();
}

// 6.2.3.1 Picture coding extension
StatusCode CVideoParser::ParsePictureCodingExtension() {
  VideoHeaders& h = headers;
  h.hasPictureCodingExtension = 1;
  // The first index is the direction (0 forward, 1 backward), the second the component (0
  // horizontal, 1 vertical).
  h.f_code[0][0] = stream.GetFewBits(4);
  h.f_code[0][1] = stream.GetFewBits(4);
  h.f_code[1][0] = stream.GetFewBits(4);
  h.f_code[1][1] = stream.GetFewBits(4);
  h.intra_dc_precision = stream.GetFewBits(2);
  h.picture_structure = stream.GetFewBits(2);
  h.top_field_first = stream.GetFewBits(1);
  h.frame_pred_frame_dct = stream.GetFewBits(1);
  h.concealment_motion_vectors = stream.GetFewBits(1);
  h.q_scale_type = stream.GetFewBits(1);
  h.intra_vlc_format = stream.GetFewBits(1);
  h.alternate_scan = stream.GetFewBits(1);
  h.repeat_first_field = stream.GetFewBits(1);
  h.chroma_420_type = stream.GetFewBits(1);
  h.progressive_frame = stream.GetFewBits(1);
  h.composite_display_flag = stream.GetFewBits(1);
  // The next 20 bits (1 + 3 + 1 + 7 + 8) are in the stream just when the flag is set. Without it
  // the five fields keep older values, so test composite_display_flag before using them.
  if (h.composite_display_flag != 0) {
    h.v_axis = stream.GetFewBits(1);
    h.field_sequence = stream.GetFewBits(3);
    h.sub_carrier = stream.GetFewBits(1);
    h.burst_amplitude = stream.GetFewBits(7);
    h.sub_carrier_phase = stream.GetFewBits(8);
  }
  return stream.Status();
}

// 6.2.3.2 Quant matrix extension; a matrix whose load flag is 0 keeps its values.
StatusCode CVideoParser::ParseQuantMatrixExtension() {
  VideoHeaders& h = headers;
  h.hasQuantMatrixExtension = 1;
  h.load_intra_quantiser_matrix = stream.GetFewBits(1);
  // A new luminance matrix is also copied to its chrominance counterpart. The chrominance loads
  // must stay after both copies, or a matrix sent for chrominance would be overwritten. Loaded
  // matrices outlast this picture, until another load or the next sequence header.
  if (h.load_intra_quantiser_matrix != 0) {
    ReadMatrix(h.intra_quantiser_matrix);
    for (int i = 0; i < 64; ++i) h.chroma_intra_quantiser_matrix[i] = h.intra_quantiser_matrix[i];
  }
  h.load_non_intra_quantiser_matrix = stream.GetFewBits(1);
  if (h.load_non_intra_quantiser_matrix != 0) {
    ReadMatrix(h.non_intra_quantiser_matrix);
    for (int i = 0; i < 64; ++i) h.chroma_non_intra_quantiser_matrix[i] = h.non_intra_quantiser_matrix[i];
  }
  h.load_chroma_intra_quantiser_matrix = stream.GetFewBits(1);
  if (h.load_chroma_intra_quantiser_matrix != 0) ReadMatrix(h.chroma_intra_quantiser_matrix);
  h.load_chroma_non_intra_quantiser_matrix = stream.GetFewBits(1);
  if (h.load_chroma_non_intra_quantiser_matrix != 0) ReadMatrix(h.chroma_non_intra_quantiser_matrix);
  return stream.Status();
}

// 6.2.3.3 Picture display extension; offsets beyond the number sent keep their values.
StatusCode CVideoParser::ParsePictureDisplayExtension() {
  VideoHeaders& h = headers;
  h.hasPictureDisplayExtension = 1;
  int count;
  // The number of offset pairs depends on fields of the sequence and picture coding extensions, so
  // those must have been parsed first. In a progressive sequence, repeat_first_field 1 gives 3
  // pairs with top_field_first 1 and 2 with 0. A wrong count would misread the following bits; the
  // largest, 3, fills the offset arrays exactly.
  if (h.progressive_sequence != 0) {
    count = h.repeat_first_field != 0 ? (h.top_field_first != 0 ? 3 : 2) : 1;
  } else if (h.picture_structure != kFramePicture) {
    count = 1;
  } else {
    count = h.repeat_first_field != 0 ? 3 : 2;
  }
  for (int i = 0; i < count; ++i) {
    h.frame_centre_horizontal_offset[i] = SignExtend(stream.GetBits(16), 16);
    stream.GetFewBits(1);  // marker_bit
    h.frame_centre_vertical_offset[i] = SignExtend(stream.GetBits(16), 16);
    stream.GetFewBits(1);  // marker_bit
  }
  return stream.Status();
}

// 6.2.3.5 Picture spatial scalable extension
StatusCode CVideoParser::ParsePictureSpatialScalableExtension() {
  VideoHeaders& h = headers;
  h.hasPictureSpatialScalableExtension = 1;
  h.lower_layer_temporal_reference = static_cast<uint16_t>(stream.GetBits(10));
  stream.GetFewBits(1);  // marker_bit
  // The sign is bit 14 here: 0x7FFF becomes 32767 - 32768 = -1. The range -16384 to 16383 fits
  // int16_t.
  h.lower_layer_horizontal_offset = static_cast<int16_t>(SignExtend(stream.GetBits(15), 15));
  stream.GetFewBits(1);  // marker_bit
  h.lower_layer_vertical_offset = static_cast<int16_t>(SignExtend(stream.GetBits(15), 15));
  h.spatial_temporal_weight_code_table_index = stream.GetFewBits(2);
  h.lower_layer_progressive_frame = stream.GetFewBits(1);
  h.lower_layer_deinterlaced_field_select = stream.GetFewBits(1);
  return stream.Status();
}

// 6.2.3.6 Copyright extension
StatusCode CVideoParser::ParseCopyrightExtension() {
  VideoHeaders& h = headers;
  h.hasCopyrightExtension = 1;
  h.copyright_flag = stream.GetFewBits(1);
  h.copyright_identifier = stream.GetFewBits(8);
  h.original_or_copy = stream.GetFewBits(1);
  stream.GetFewBits(7);  // reserved
  stream.GetFewBits(1);  // marker_bit
  // The 64-bit number arrives as 20 + 22 + 22 bits, most significant part first, with marker bits
  // between. The parts are stored separately; the whole is (number_1 << 44) + (number_2 << 22) +
  // number_3, which needs 64-bit arithmetic.
  h.copyright_number_1 = stream.GetBits(20);
  stream.GetFewBits(1);  // marker_bit
  h.copyright_number_2 = stream.GetBits(22);
  stream.GetFewBits(1);  // marker_bit
  h.copyright_number_3 = stream.GetBits(22);
  return stream.Status();
}

}  // namespace framelift
