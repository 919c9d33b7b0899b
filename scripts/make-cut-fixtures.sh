#!/usr/bin/env bash
# Regenerates the cut fixtures in tests/data/cuts/ from tests/data/containers/clip.m2v and clip.ts
# (12 pictures of 176x144: a closed group I P B B, an open group I B B P B B with time code frame
# 4, an open group I B with time code frame 10). Files start where a recording started late or a
# file was split: mid-picture, one picture before a sequence header, a transport stream mid-packet
# before a program association table, program streams mid-pack. ffmpeg is run as a black box, to
# multiplex and to decode the reference pictures of the whole stream.
set -euo pipefail
cd "$(dirname "$0")/../tests/data"
containers=$PWD/containers
cd cuts
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# tail FILE OFFSET OUT: the bytes of FILE from OFFSET on.
cut_from() { tail -c +"$(($2 + 1))" "$1" > "$3"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cut_from "$containers/clip.m2v" 5000 es_mid_picture.m2v        # inside the first I picture
cut_from "$containers/clip.m2v" 22668 es_one_picture.m2v       # a B picture, then the last group
cut_from "$containers/clip.ts" $((188 * 3 + 77)) ts_mid_packet.ts  # after the first PAT, mid-packet
ff -i "$containers/clip.ts" -map 0 -c copy -f vob "$tmp/clip.vob"
ff -i "$containers/clip.ts" -map 0 -c copy -f mpeg "$tmp/clip.mpg"
cut_from "$tmp/clip.vob" $((2048 * 2 + 1001)) vob_mid_pack.vob
cut_from "$tmp/clip.mpg" 18432 mpg_second_half.mpg
# The reference: pictures 6, 9, 10 and 11 (display order) of the whole stream, as ffmpeg decodes it.
ff -i "$containers/clip.m2v" -vf "select=eq(n\\,6)+eq(n\\,9)+eq(n\\,10)+eq(n\\,11)" -fps_mode passthrough \
   -f rawvideo -pix_fmt yuv420p "$tmp/clip.yuv"
gzip -9n < "$tmp/clip.yuv" > clip.ref.yuv.gz
ls -l
