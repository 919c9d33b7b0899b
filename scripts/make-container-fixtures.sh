#!/usr/bin/env bash
# Regenerates the small container fixtures in tests/data/containers/ with ffmpeg (run as a black
# box): one MPEG-2 video of 176x144 pictures, as an elementary stream and in transport streams
# with an MPEG-1 Layer II audio track, plus a transport stream whose video is H.264.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/containers"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# 12 pictures, I B B P..., open groups of 6 pictures; and a 3-second version starting with a
# black second (for --seek and its uniform-picture rule).
ff -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
   -t 0.48 -c:v mpeg2video -g 6 -bf 2 -b:v 400k -c:a mp2 -b:a 64k -f mpegts clip.ts
ff -i clip.ts -map 0:v -c copy -f mpeg2video clip.m2v
ff -i clip.ts -map 0 -c copy -f mpegts -mpegts_m2ts_mode 1 clip.m2ts
ff -f lavfi -i "color=black:size=176x144:rate=25:duration=1[b];testsrc=size=176x144:rate=25:duration=2[t];[b][t]concat=n=2:v=1:a=0" \
   -c:v mpeg2video -g 12 -bf 2 -b:v 300k -f mpeg2video long.m2v
ff -f lavfi -i testsrc=size=64x64:rate=25 -t 0.2 -c:v libx264 -f mpegts h264.ts
# The same video (and audio) in other containers, and H.264 in MP4 and Matroska.
for f in mp4 mov mkv avi; do ff -i clip.ts -map 0 -c copy "clip.$f"; done
ff -i clip.ts -map 0:v -c copy -f mxf clip.mxf
ff -i h264.ts -c copy h264.mp4
ff -i h264.ts -c copy h264.mkv
ff -i h264.ts -c copy h264.avi
ls -l
