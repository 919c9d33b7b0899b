#!/usr/bin/env bash
# Regenerates the colour fixtures in tests/data/colour/ with ffmpeg (run as a black box): colour
# bars as MPEG-2 elementary streams of three pictures (I P P, no B pictures, so that the last
# picture in bitstream order is the last one shown), with and without a colour description, and
# ffmpeg's own RGB picture of the two without one.
#   sd_no_colour.m2v     720 x 576, no sequence display extension (as DVD and DVB encoders write)
#   hd_no_colour.m2v     1920 x 1080, no sequence display extension
#   sd_bt709.m2v         718 x 576 signalling matrix_coefficients 1 (ITU-R BT.709); 718 pixels
#                        make bitmap rows of 2154 bytes, padded to 2156
#   hd_smpte170m.m2v     1280 x 720 signalling matrix_coefficients 6 (SMPTE 170M, the BT.601 row)
#   NAME.ref.rgb.gz      the last picture as ffmpeg converts it to rgb24 (R, G, B rows, top-down):
#                        BT.601 for the 720 x 576 stream, BT.709 for the 1920 x 1080 one, video
#                        range, accurate rounding, full chroma interpolation
set -euo pipefail
cd "$(dirname "$0")/../tests/data/colour"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
bars() {  # SOURCE SIZE OUTPUT [colour options]
  local source=$1 size=$2 out=$3
  shift 3
  ff -f lavfi -i "$source=size=$size:rate=25" -frames:v 3 -c:v mpeg2video -g 3 -bf 0 -q:v 12 "$@" \
     -f mpeg2video "$out"
}
bars smptebars 720x576 sd_no_colour.m2v
bars smptehdbars 1920x1080 hd_no_colour.m2v
bars smptebars 718x576 sd_bt709.m2v -colorspace bt709 -color_primaries bt709 -color_trc bt709
bars smptehdbars 1280x720 hd_smpte170m.m2v -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m
# The streams without colour description must have no sequence display extension (00 00 01 B5
# with extension id 2 in its high four bits).
for f in sd_no_colour.m2v hd_no_colour.m2v; do
  if od -An -v -tx1 "$f" | tr -d ' \n' | grep -Eq '000001b52'; then
    echo "make-colour-fixtures: $f has a sequence display extension" >&2
    exit 1
  fi
done
reference() {  # STREAM MATRIX WIDTH HEIGHT
  ff -i "$1" -vf "scale=in_color_matrix=$2:in_range=tv:flags=accurate_rnd+full_chroma_int+bicubic,format=rgb24" \
     -f rawvideo - | tail -c $(($3 * $4 * 3)) | gzip -9n > "$1.ref.rgb.gz"
}
reference sd_no_colour.m2v bt601 720 576
reference hd_no_colour.m2v bt709 1920 1080
ls -l
