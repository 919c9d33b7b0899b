#!/usr/bin/env bash
# Regenerates the small container fixtures in tests/data/containers/ with ffmpeg (run as a black
# box): one MPEG-2 video of 176x144 pictures, as an elementary stream and in transport streams
# with an MPEG-1 Layer II audio track, plus a transport stream whose video is H.264; and, from
# corpus streams, a D-10 (IMX) MXF file and a multiplex whose first program is a radio service.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/containers"
corpus=../corpus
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
# D-10 (SMPTE 386M) in MXF, ffmpeg's mxf_d10 muxer: two 720x608 4:2:2 intra frames at 30 Mbit/s,
# each the corpus reference picture of m2_576i_frame.m2v below 32 white lines of vertical blanking,
# the first one negated (so that which picture was taken shows), at a 4:3 display aspect.
zcat "$corpus/m2_576i_frame.m2v.ref.yuv.gz" > d10_source.yuv
ff -f rawvideo -pix_fmt yuv420p -s 720x576 -r 25 -i d10_source.yuv \
   -filter_complex "[0:v]split[a][b];[a]negate[n];[n][b]concat=n=2:v=1:a=0,pad=720:608:0:32:white,format=yuv422p,setfield=tff" \
   -c:v mpeg2video -g 1 -intra_vlc 1 -non_linear_quant 1 -flags +ildct+ilme -top 1 -b:v 30M -minrate 30M \
   -maxrate 30M -bufsize 1200000 -rc_init_occupancy 1200000 -qmin 1 -qmax 12 -dc 10 -ps 1 -aspect 4:3 -f mxf_d10 d10.mxf
rm d10_source.yuv
# Three programs: 1 a radio service (MPEG-1 Layer II audio only), 2 the MPEG-2 video of
# first_m2_576i_frame.m2v, 3 the MPEG-1 video of first_m1_sif_ippp.m1v (both copied as they are).
ff -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.5 \
   -fflags +genpts -r 25 -i "$corpus/first_m2_576i_frame.m2v" -fflags +genpts -r 25 -i "$corpus/first_m1_sif_ippp.m1v" \
   -map 0:a -map 1:v -map 2:v -c:a mp2 -b:a 64k -c:v copy \
   -program program_num=1:title=radio:st=0 -program program_num=2:title=tv:st=1 \
   -program program_num=3:title=tv2:st=2 -f mpegts radio_first.ts
ls -l
