// Sequence-level syntax: sequence header, its extensions and user data, group-of-pictures header.
#include <cstring>

#include "syntax/header_tables.h"
#include "syntax/video_parser.h"
#include "syntax/mpeg_codes.h"

namespace framelift {

namespace {

// extension_start_code_identifier, ISO/IEC 13818-2 Table 6-2.

// scalable_mode as stored (coded value plus one), Table 6-10.
constexpr uint8_t kSpatialScalability = 2;
// The coded value 3 is stored as 4, which leaves 0 free for "no scalable extension", the value
// ParseSequenceExtension sets.
constexpr uint8_t kTemporalScalability = 4;
}  // namespace

// Turns the stream state into the result of a header. The return value is the raw stream status,
// while the member status gets the reason: running out of data inside a header returns kEnd but
// stores kBadData. On success the member status is left alone.
StatusCode CVideoParser::EndOfHeader() {
  const StatusCode s = stream.Status();
  if (s == kOk) return kOk;
  status = s == kEnd ? kBadData : kReadFailure;
  return s;
}

// Reads 64 bytes and stores them in row-major order, so matrix must have room for 64 entries. The
// third byte (i = 2) goes to zigzagScan[2] = 8, which is row 1, column 0.
void CVideoParser::ReadMatrix(uint8_t* matrix) {
  // Matrices are transmitted in zigzag order (6.3.11).
  for (int i = 0; i < 64; ++i) matrix[zigzagScan[i]] = stream.GetFewBits(8);
}

// 6.2.2.1 Sequence header
StatusCode CVideoParser::ParseSequenceHeader() {
  VideoHeaders& h = headers;
  // A repeated sequence header starts without extensions, and those that follow set their flags
  // again. Other extension fields, such as chroma_format, are not reset here.
  h.hasSequenceExtension = 0;
  h.hasSequenceDisplayExtension = 0;
  h.hasSequenceScalableExtension = 0;

  // Whole fields are replaced, so size extension bits of an earlier sequence extension are dropped.
  h.horizontal_size = static_cast<uint16_t>(stream.GetBits(12));
  h.vertical_size = static_cast<uint16_t>(stream.GetBits(12));
  h.aspect_ratio_information = stream.GetFewBits(4);
  h.frame_rate_code = stream.GetFewBits(4);
  // These are the low 18 bits; ParseSequenceExtension adds the upper 12 on top, so the field has
  // to be replaced here, not added to.
  h.bit_rate = stream.GetBits(18);
  stream.GetFewBits(1);  // marker_bit
  h.vbv_buffer_size = stream.GetBits(10);
  h.constrained_parameters_flag = stream.GetFewBits(1);

  h.load_intra_quantiser_matrix = stream.GetFewBits(1);
  // Unlike in the quant matrix extension, a load flag of 0 brings back the default, which undoes
  // matrices loaded by earlier pictures. The default table is already in row-major order and is
  // copied without the zigzag step.
  if (h.load_intra_quantiser_matrix != 0) {
    ReadMatrix(h.intra_quantiser_matrix);
  } else {
    std::memcpy(h.intra_quantiser_matrix, defaultIntraMatrix, 64);
  }
  h.load_non_intra_quantiser_matrix = stream.GetFewBits(1);
  if (h.load_non_intra_quantiser_matrix != 0) {
    ReadMatrix(h.non_intra_quantiser_matrix);
  } else {
    std::memset(h.non_intra_quantiser_matrix, 16, 64);
  }
  // 4:2:0 and ISO/IEC 11172-2 streams use the luminance matrices for chrominance too.
  h.load_chroma_intra_quantiser_matrix = 0;
  h.load_chroma_non_intra_quantiser_matrix = 0;
  // Must follow both luminance matrices, since it copies their final contents.
  std::memcpy(h.chroma_intra_quantiser_matrix, h.intra_quantiser_matrix, 64);
  std::memcpy(h.chroma_non_intra_quantiser_matrix, h.non_intra_quantiser_matrix, 64);

  // The mask keeps the index inside the 16 entries. Forbidden and reserved codes are not rejected:
  // frameRate becomes 0.0 or -1.0. This rate stands unless a sequence extension replaces it.
  frameRate = frameRateTable[h.frame_rate_code & 15];
  const StatusCode r = EndOfHeader();
  if (r != kOk) return r;
  return ParseSequenceExtensions();
}

// Also called after a group of pictures header, to pass over the user data there. As in
// ParsePictureExtensions, the first other start code stays unread.
StatusCode CVideoParser::ParseSequenceExtensions() {
  NextStartCode();
  for (;;) {
    const uint32_t code = stream.PeekDword();
    if (stream.Status() != kOk) break;
    if (code == StartCodeWord(kExtensionStartCode)) {
      stream.GetDword();
      const uint8_t id = stream.GetFewBits(4);
      if (id == kSequenceExtensionId) {
        ParseSequenceExtension();
      } else if (id == kSequenceDisplayExtensionId) {
        ParseSequenceDisplayExtension();
      } else if (id == kSequenceScalableExtensionId) {
        // This result is checked because it does not come from the stream status, which the loop
        // tests anyway. Other failures show at the next peek.
        if (ParseSequenceScalableExtension() == kUnsupported) return kUnsupported;
      }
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

// 6.2.2.3 Sequence extension
StatusCode CVideoParser::ParseSequenceExtension() {
  VideoHeaders& h = headers;
  h.hasSequenceExtension = 1;
  isMpeg2 = 1;
  // Cleared because a scalable extension is optional; one that comes later sets both again.
  h.scalable_mode = 0;
  h.layer_id = 0;

  h.profile_and_level_indication = stream.GetFewBits(8);
  h.progressive_sequence = stream.GetFewBits(1);
  h.chroma_format = stream.GetFewBits(2);
  const uint32_t horizontalExtension = stream.GetFewBits(2);
  // The mask keeps the 12 low bits from the sequence header and puts the extension above them:
  // extension 1 with low bits 3584 gives 4096 + 3584 = 7680.
  h.horizontal_size = static_cast<uint16_t>((horizontalExtension << 12) | (h.horizontal_size & 0xFFFu));
  const uint32_t verticalExtension = stream.GetFewBits(2);
  h.vertical_size = static_cast<uint16_t>((verticalExtension << 12) | (h.vertical_size & 0xFFFu));
  const uint32_t bitRateExtension = stream.GetBits(12);
  stream.GetFewBits(1);  // marker_bit
  const uint32_t vbvBufferSizeExtension = stream.GetFewBits(8);
  h.low_delay = stream.GetFewBits(1);
  h.frame_rate_extension_n = stream.GetFewBits(2);
  // Both values are stored as coded, one less than the factor, so the divisor below is at least 1.
  // The rate is worked out from the table again: code 5 (30.0) with n = 1 and d = 2 gives 30 * 2 /
  // 3 = 20.
  h.frame_rate_extension_d = stream.GetFewBits(5);

  // 6.3.3: frame_rate = frame_rate_value * (frame_rate_extension_n + 1) / (frame_rate_extension_d + 1)
  frameRate = frameRateTable[h.frame_rate_code & 15] * (h.frame_rate_extension_n + 1) /
              (h.frame_rate_extension_d + 1);
  // Adds to the low parts that the sequence header stored, so that header must come first. An
  // extension value of 1 adds 262144 to bit_rate and, below, 1024 to vbv_buffer_size.
  h.bit_rate += bitRateExtension << 18;
  h.vbv_buffer_size += vbvBufferSizeExtension << 10;
  return stream.Status();
}

// 6.2.2.4 Sequence display extension
StatusCode CVideoParser::ParseSequenceDisplayExtension() {
  VideoHeaders& h = headers;
  h.hasSequenceDisplayExtension = 1;
  h.video_format = stream.GetFewBits(3);
  h.colour_description = stream.GetFewBits(1);
  // Without a colour description the three fields keep their earlier values, which a sequence
  // header does not clear either.
  if (h.colour_description != 0) {
    h.colour_primaries = stream.GetFewBits(8);
    h.transfer_characteristics = stream.GetFewBits(8);
    h.matrix_coefficients = stream.GetFewBits(8);
  }
  h.display_horizontal_size = static_cast<uint16_t>(stream.GetBits(14));
  stream.GetFewBits(1);  // marker_bit
  h.display_vertical_size = static_cast<uint16_t>(stream.GetBits(14));
  return stream.Status();
}

// 6.2.2.5 Sequence scalable extension
StatusCode CVideoParser::ParseSequenceScalableExtension() {
  VideoHeaders& h = headers;
  h.hasSequenceScalableExtension = 1;
  h.scalable_mode = static_cast<uint8_t>(stream.GetFewBits(2) + 1);
  h.layer_id = stream.GetFewBits(4);
  // The lower layer size and subsampling factors are sent for spatial scalability alone; reading
  // them in another mode would take bits that belong to what follows.
  if (h.scalable_mode == kSpatialScalability) {
    h.lower_layer_prediction_horizontal_size = static_cast<uint16_t>(stream.GetBits(14));
    stream.GetFewBits(1);  // marker_bit
    h.lower_layer_prediction_vertical_size = static_cast<uint16_t>(stream.GetBits(14));
    h.horizontal_subsampling_factor_m = stream.GetFewBits(5);
    h.horizontal_subsampling_factor_n = stream.GetFewBits(5);
    h.vertical_subsampling_factor_m = stream.GetFewBits(5);
    h.vertical_subsampling_factor_n = stream.GetFewBits(5);
  }
  if (h.scalable_mode == kTemporalScalability) {
    // Stored here because EndOfHeader, which otherwise sets status, is skipped when
    // ParseSequenceExtensions returns early.
    status = kUnsupported;
    return kUnsupported;
  }
  return stream.Status();
}

// 6.2.2.6 Group of pictures header
StatusCode CVideoParser::ParseGroupOfPicturesHeader() {
  VideoHeaders& h = headers;
  // The old time code is overwritten at once, before a picture is found. A scan that then reaches
  // the end of the data gets it back from the PictureMark taken beforehand. timeCodeKnown is not
  // set here but by StartGroupCount, once the picture has been parsed.
  h.drop_frame_flag = stream.GetFewBits(1);
  h.time_code_hours = stream.GetFewBits(5);
  h.time_code_minutes = stream.GetFewBits(6);
  stream.GetFewBits(1);  // marker_bit
  h.time_code_seconds = stream.GetFewBits(6);
  h.time_code_pictures = stream.GetFewBits(6);
  h.closed_gop = stream.GetFewBits(1);
  h.broken_link = stream.GetFewBits(1);
  const StatusCode r = EndOfHeader();
  if (r != kOk) return r;
  return ParseSequenceExtensions();
}

}  // namespace framelift
