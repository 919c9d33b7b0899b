#!/usr/bin/env bash
# Regenerates the damage fixtures in tests/data/damage/ from corpus streams: 77 distinct pictures
# (the pictures of five corpus streams, scaled to 352x288) encoded by ffmpeg as MPEG-2 in groups
# of up to 12 (I B B P ..., an I frame at each scene cut) at a high quality, so that each picture
# spans many transport packets (about 45);
#  - loss.ts: that stream in a transport stream with 1 % of its video packets dropped (seed 22);
#    and ffmpeg's decode of the clean stream's pictures the tests expect (loss.ref.*);
#  - cut.m2v: a stream cut inside a picture (below), with its reference (cut.ref.*);
#  - two seeds of the fuzz targets in tests/data/fuzz/ (at the end).
# ffmpeg is run as a black box, to encode, to multiplex and to decode the references.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=$PWD/scripts
corpus=$PWD/tests/data/corpus
cd tests/data/damage
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
inputs=(m2_576p_ipb.m2v m2_576i_frame.m2v m2_tools.m2v m2_1080_30.m2v m2_709.m2v)
args=()
chains=""
for i in "${!inputs[@]}"; do
  args+=(-i "$corpus/${inputs[$i]}")
  chains+="[$i:v]scale=352:288,setsar=1,fps=25,format=yuv420p[v$i];"
done
concat=""
for i in "${!inputs[@]}"; do concat+="[v$i]"; done
ff "${args[@]}" -filter_complex "${chains}${concat}concat=n=${#inputs[@]}:v=1:a=0[out]" -map "[out]" \
   -c:v mpeg2video -g 12 -bf 2 -qscale:v 2 -f mpeg2video "$tmp/clean.m2v"
ff -fflags +genpts -r 25 -i "$tmp/clean.m2v" -c copy -f mpegts -mpegts_flags +resend_headers "$tmp/clean.ts"
python3 "$scripts/drop_packets.py" "$tmp/clean.ts" loss.ts 0x100 0.01 22
# cut.m2v: containers/clip.m2v (176x144, 12 pictures) up to the middle of its 10th picture's
# data (its picture start code to the next); the picture before it is number 9 in bitstream
# order, whose display number goes to cut.ref.txt and ffmpeg's decode of it to cut.ref.yuv.gz.
python3 - "$PWD/../containers/clip.m2v" cut.m2v > cut.ref.txt <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
starts = [i for i in range(len(data) - 3) if data[i:i + 4] == b"\x00\x00\x01\x00"]
begin, end = starts[9], starts[10]
open(sys.argv[2], "wb").write(data[:(begin + end) // 2])
# Display number of picture 9: the pictures of the groups before its own, plus its
# temporal_reference (6.3.9).
groups = [i for i in range(len(data) - 3) if data[i:i + 4] == b"\x00\x00\x01\xb8"]
own = max(g for g in groups if g < starts[8])
before = sum(1 for s in starts if s < own)
temporal = data[starts[8] + 4] << 2 | data[starts[8] + 5] >> 6
print(before + temporal)
PY
ff -i ../containers/clip.m2v -vf "select=eq(n\,$(cat cut.ref.txt))" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p \
   "$tmp/cut.yuv"
gzip -9n < "$tmp/cut.yuv" > cut.ref.yuv.gz
# The I frames the tests expect to be chosen in loss.ts (display numbers 33, 48 and 72), as
# ffmpeg decodes them from the clean stream.
echo "33 48 72" > loss.ref.txt
ff -i "$tmp/clean.m2v" -vf "select=eq(n\,33)+eq(n\,48)+eq(n\,72)" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p \
   "$tmp/loss.yuv"
gzip -9n < "$tmp/loss.yuv" > loss.ref.yuv.gz
# Seeds of the fuzz targets (tests/data/fuzz/, read by scripts/fuzz.sh): a transport stream with
# lost video packets (clip.ts, 5 %, seed 22) and the stream cut inside a picture.
python3 "$scripts/drop_packets.py" ../containers/clip.ts ../fuzz/ts_lost_packets.ts 0x100 0.05 22
cp cut.m2v ../fuzz/es_cut_mid_picture.m2v
ls -l
