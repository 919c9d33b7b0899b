// Transport streams made by ffmpeg's muxer (188- and 192-byte packets, with an MPEG-1 Layer II
// audio track) against their own elementary stream byte for byte; cut, damaged, scrambled and
// H.264 streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "media/container_probe.h"
#include "media/transport_stream.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

int Pid(const uint8_t* packet) { return (packet[1] & 0x1F) << 8 | packet[2]; }

struct Demuxed {
  bool ok = false;
  std::string error;
  Bytes video;
  int damagedPes = 0;
  DamageList damage;  // of `video`
};

// The input through the demultiplexer the probe picks, in chunks of `chunk` bytes; `program` as
// the media call's program_number.
Demuxed Demux(const Bytes& input, size_t chunk, int program = 0) {
  Demuxed result;
  ProbeResult probe = ProbeContainer(input.data(), input.size());
  if (!probe.demuxer) {
    result.error = probe.refusal;
    return result;
  }
  probe.demuxer->SelectProgram(program);
  for (size_t at = 0; at < input.size(); at += chunk) {
    if (!probe.demuxer->Push(input.data() + at, std::min(chunk, input.size() - at), result.video, result.error))
      return result;
    probe.demuxer->TakeDamage(0, result.damage);
  }
  probe.demuxer->Finish(result.video);
  probe.demuxer->TakeDamage(0, result.damage);
  if (auto* ts = dynamic_cast<TransportStreamDemuxer*>(probe.demuxer.get())) result.damagedPes = ts->DamagedPes();
  result.ok = true;
  return result;
}

TEST(TransportStreamTest, BothPacketSizesGiveTheElementaryStream) {
  const Bytes es = ReadFile(Containers("clip.m2v"));
  for (const char* name : {"clip.ts", "clip.m2ts"}) {
    const Bytes ts = ReadFile(Containers(name));
    for (const size_t chunk : {size_t{1000}, size_t{65536}}) {
      const Demuxed d = Demux(ts, chunk);
      ASSERT_TRUE(d.ok) << name << ": " << d.error;
      EXPECT_EQ(d.video, es) << name << ", chunks of " << chunk;
    }
    // Cut in the middle of a packet: what lies before the cut, the last PES packet as far as it goes.
    const Bytes cut(ts.begin(), ts.begin() + static_cast<std::ptrdiff_t>(ts.size() * 2 / 3 + 77));
    const Demuxed d = Demux(cut, 4096);
    ASSERT_TRUE(d.ok);
    ASSERT_GT(d.video.size(), es.size() / 3);
    EXPECT_TRUE(std::equal(d.video.begin(), d.video.end(), es.begin())) << name;
  }
}

TEST(TransportStreamTest, LostPacketsAreReportedWhereTheyFell) {
  const Bytes ts = ReadFile(Containers("clip.ts"));
  const Bytes es = ReadFile(Containers("clip.m2v"));
  ASSERT_EQ(ts.size() % 188, 0u);
  // Losing audio packets changes nothing; losing one video packet (inside a picture after the
  // first) loses its payload only, and the loss is reported at the byte where it fell.
  Bytes noAudio;
  Bytes lostVideo;
  int videoPackets = 0;
  size_t lostAt = 0;  // offset in the elementary stream of the lost payload
  size_t lostSize = 0;
  size_t esAt = 0;
  for (size_t at = 0; at < ts.size(); at += 188) {
    const int pid = Pid(&ts[at]);
    const bool audio = pid == 0x101;
    if (!audio) noAudio.insert(noAudio.end(), ts.begin() + at, ts.begin() + at + 188);
    size_t payload = 0;
    if (pid == 0x100) {
      const size_t start = (ts[at + 3] & 0x20) != 0 ? 5 + size_t{ts[at + 4]} : 4;
      payload = 188 - start;
      if ((ts[at + 1] & 0x40) != 0) payload -= 9 + size_t{ts[at + start + 8]};  // the PES header
    }
    if (pid == 0x100 && ++videoPackets == 40) {
      ASSERT_EQ(ts[at + 1] & 0x40, 0);  // not a PES packet's first
      lostAt = esAt;
      lostSize = payload;
      continue;
    }
    esAt += payload;
    lostVideo.insert(lostVideo.end(), ts.begin() + at, ts.begin() + at + 188);
  }
  ASSERT_LT(noAudio.size(), ts.size());
  const Demuxed clean = Demux(noAudio, 4096);
  EXPECT_EQ(clean.video, es);
  EXPECT_TRUE(clean.damage.empty());
  const Demuxed d = Demux(lostVideo, 4096);
  EXPECT_EQ(d.damagedPes, 1);
  ASSERT_EQ(d.video.size(), es.size() - lostSize);
  EXPECT_TRUE(std::equal(d.video.begin(), d.video.begin() + static_cast<std::ptrdiff_t>(lostAt), es.begin()));
  EXPECT_TRUE(std::equal(d.video.begin() + static_cast<std::ptrdiff_t>(lostAt), d.video.end(),
                         es.begin() + static_cast<std::ptrdiff_t>(lostAt + lostSize)));
  ASSERT_EQ(d.damage.size(), 1u);
  EXPECT_EQ(d.damage[0], (ByteRange{lostAt - 1, lostAt + 1}));
  // The same file cut inside a video packet: the loss is reported at the end.
  const Bytes cut(ts.begin(), ts.begin() + static_cast<std::ptrdiff_t>(ts.size() / 2 + 100));
  const Demuxed c = Demux(cut, 4096);
  ASSERT_FALSE(c.damage.empty());
  EXPECT_EQ(c.damage.back().end, c.video.size());
  // Junk between packets: found again at the next sync byte.
  Bytes junk(ts.begin(), ts.begin() + 188 * 5);
  junk.insert(junk.end(), {0x47, 0x00, 0x13});
  junk.insert(junk.end(), ts.begin() + 188 * 5, ts.end());
  EXPECT_GT(Demux(junk, 1 << 20).video.size(), es.size() / 2);
}

TEST(TransportStreamTest, RefusalsNameWhatWasFound) {
  EXPECT_EQ(Demux(ReadFile(Containers("h264.ts")), 4096).error,
            "a transport stream whose video is H.264 (stream_type 0x1B); framelift reads MPEG-1/MPEG-2 video only");
  Bytes scrambled = ReadFile(Containers("clip.ts"));
  for (size_t at = 0; at < scrambled.size(); at += 188)
    if (Pid(&scrambled[at]) == 0x100) scrambled[at + 3] |= 0x80;
  EXPECT_EQ(Demux(scrambled, 4096).error,
            "a transport stream whose video is scrambled (transport_scrambling_control 2); framelift cannot descramble it");
  // Audio only: the program map table lists no video.
  const Bytes ts = ReadFile(Containers("clip.ts"));
  Bytes audioOnly;
  for (size_t at = 0; at < ts.size(); at += 188) {
    Bytes packet(ts.begin() + at, ts.begin() + at + 188);
    if (Pid(packet.data()) == 0x1000) {
      // PMT: drop the video entry (stream_type 02, 5 bytes) by turning it into a private one.
      for (size_t i = 17; i + 5 < packet.size(); ++i)
        if (packet[i] == 0x02 && (packet[i + 1] & 0x1F) == 0x01 && packet[i + 2] == 0x00) packet[i] = 0x06;
    }
    audioOnly.insert(audioOnly.end(), packet.begin(), packet.end());
  }
  EXPECT_EQ(Demux(audioOnly, 4096).error,
            "a transport stream without video (stream_type 0x06, MPEG-1 audio); framelift reads MPEG-1/MPEG-2 video only");
}

TEST(TransportStreamTest, TheToolGivesTheElementaryStreamsPicture) {
  const std::string dir = framelift_cli_test::MakeTempDir();
  ASSERT_EQ(RunTool({Containers("clip.m2v"), "--yuv", dir + "/es.yuv"}).exitCode, 0);
  const Bytes es = ReadFile(dir + "/es.yuv");
  ASSERT_FALSE(es.empty());
  for (const char* name : {"clip.ts", "clip.m2ts"}) {
    ASSERT_EQ(RunTool({Containers(name), "--yuv", dir + "/ts.yuv"}).exitCode, 0) << name;
    EXPECT_EQ(ReadFile(dir + "/ts.yuv"), es) << name;
    ASSERT_EQ(RunTool({"-", "--yuv", dir + "/pipe.yuv"}, Containers(name)).exitCode, 0) << name;
    EXPECT_EQ(ReadFile(dir + "/pipe.yuv"), es) << name;
    // A seek lands on a packet boundary and gives a picture.
    const ToolRun seek = RunTool({"--info", "--seek", "50%", Containers(name)});
    EXPECT_EQ(seek.exitCode, 0) << seek.err;
    EXPECT_NE(seek.out.find("pictures decoded: "), std::string::npos);
  }
  const ToolRun h264 = RunTool({Containers("h264.ts"), "-o", dir + "/x.png"});
  EXPECT_EQ(h264.exitCode, 1);
  EXPECT_EQ(h264.err, "framelift: no picture could be produced from " + Containers("h264.ts") +
                          ": a transport stream whose video is H.264 (stream_type 0x1B); framelift reads MPEG-1/MPEG-2 "
                          "video only\n");
}

// radio_first.ts (scripts/make-container-fixtures.sh): program 1 a radio service (MPEG-1 audio
// only, map table on PID 0x1000), program 2 the MPEG-2 video of first_m2_576i_frame.m2v, program 3
// the MPEG-1 video of first_m1_sif_ippp.m1v.
TEST(TransportStreamTest, EveryProgramIsSearchedForVideo) {
  const Bytes ts = ReadFile(Containers("radio_first.ts"));
  const Bytes m2 = ReadFile(framelift_cli_test::Corpus("first_m2_576i_frame.m2v"));
  const Bytes m1 = ReadFile(framelift_cli_test::Corpus("first_m1_sif_ippp.m1v"));
  struct Case {
    int program;
    const Bytes* video;   // null: refused
    const char* error;
  } cases[] = {
      {0, &m2, ""},
      {2, &m2, ""},
      {3, &m1, ""},
      {1, nullptr, "a transport stream without video (MPEG-1 audio); framelift reads MPEG-1/MPEG-2 video only"},
      {7, nullptr, "a transport stream without program 7 (programs: 1, 2, 3)"},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {size_t{1000}, size_t{65536}}) {
      const Demuxed d = Demux(ts, chunk, c.program);
      EXPECT_EQ(d.ok, c.video != nullptr) << c.program << ": " << d.error;
      EXPECT_EQ(d.error, c.error) << c.program;
      if (c.video != nullptr) {
        EXPECT_EQ(d.video, *c.video) << "program " << c.program << ", chunks of " << chunk;
      }
    }
  }
  // A recording that keeps the whole association table but not the radio service's map table: the
  // video program is taken once 4 MiB have gone by without it (here 90 copies of the multiplex,
  // 4.7 MB).
  Bytes withoutRadioMap;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188)
    if (Pid(&ts[at]) != 0x1000) withoutRadioMap.insert(withoutRadioMap.end(), ts.begin() + at, ts.begin() + at + 188);
  Bytes copies;
  for (int i = 0; i < 90; ++i) copies.insert(copies.end(), withoutRadioMap.begin(), withoutRadioMap.end());
  const Demuxed d = Demux(copies, 65536);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(std::search(d.video.begin(), d.video.end(), m2.begin(), m2.end()) != d.video.end());
  EXPECT_TRUE(Demux(withoutRadioMap, 65536).video.empty());  // short of the 4 MiB: still waiting
}

TEST(TransportStreamTest, TheRadioFirstMultiplexGivesItsVideoProgramsPicture) {
  // Through the tool and through the media call (program_number 0, 2 and 3), against the corpus
  // reference pictures of the two video streams.
  struct Case {
    int program;
    const char* stream;
    size_t width, height;
  } cases[] = {{0, "first_m2_576i_frame.m2v", 720, 576},
               {2, "first_m2_576i_frame.m2v", 720, 576},
               {3, "first_m1_sif_ippp.m1v", 352, 240}};
  for (const Case& c : cases) {
    FrameliftMediaOptions options;
    FrameliftMediaDefaults(&options, sizeof options);
    options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
    options.program_number = c.program;
    FrameliftImage image{};
    image.struct_size = sizeof image;
    ASSERT_EQ(FrameliftMediaPictureFromPath(Containers("radio_first.ts").c_str(), &options, &image), FRAMELIFT_MEDIA_OK)
        << c.program << ": " << image.message;
    EXPECT_STREQ(image.picture_types, "I");
    ASSERT_EQ(size_t(image.width), c.width);
    ASSERT_EQ(size_t(image.height), c.height);
    const size_t luma = c.width * c.height, chroma = luma / 4;
    const Bytes planes(image.pixels, image.pixels + luma + 2 * chroma);
    FrameliftImageFree(&image);
    Bytes reference;
    ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath(std::string("corpus/") + c.stream + ".ref.yuv.gz"),
                                         reference));
    ASSERT_EQ(planes.size(), reference.size()) << c.stream;
    EXPECT_GE(framelift_test::Psnr(planes.data(), reference.data(), luma), 50.0) << c.program;
    EXPECT_GE(framelift_test::Psnr(planes.data() + luma, reference.data() + luma, chroma), 50.0) << c.program;
    EXPECT_GE(framelift_test::Psnr(planes.data() + luma + chroma, reference.data() + luma + chroma, chroma), 50.0)
        << c.program;
  }
  const std::string dir = framelift_cli_test::MakeTempDir();
  ASSERT_EQ(RunTool({framelift_cli_test::Corpus("first_m2_576i_frame.m2v"), "--yuv", dir + "/es.yuv"}).exitCode, 0);
  for (const std::string& input : {Containers("radio_first.ts"), std::string("-")}) {
    const ToolRun run = RunTool({input, "--yuv", dir + "/ts.yuv"}, input == "-" ? Containers("radio_first.ts") : "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir + "/ts.yuv"), ReadFile(dir + "/es.yuv")) << input;
  }
}

}  // namespace
}  // namespace framelift::media
