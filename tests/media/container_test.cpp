// Containers made by ffmpeg's muxers (MP4, MOV, Matroska, AVI with an MP2 audio track; MXF) against their
// own elementary stream byte for byte; containers and codecs that are refused, by their message;
// truncated and damaged containers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "media/container_probe.h"
#include "media/indexed_video.h"
#include "media/iso_media.h"
#include "media/matroska.h"
#include "media/memory_access.h"
#include "media/program_stream.h"
#include "media/transport_stream.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

// All the video of a container through the tool's own reader of it, as the tool puts it together
// (codec private data first when the first sample lacks a sequence header); "" and the message
// when refused.
struct Read {
  bool ok = false;
  std::string error;
  Bytes video;
};

Read ReadAll(const Bytes& file) {
  Read r;
  ProbeResult probe = ProbeContainer(file.data(), file.size());
  if (!probe.refusal.empty()) {
    r.error = probe.refusal;
    return r;
  }
  if (probe.demuxer) {
    r.ok = probe.demuxer->Push(file.data(), file.size(), r.video, r.error);
    probe.demuxer->Finish(r.video);
    return r;
  }
  std::unique_ptr<IndexedVideo> video = probe.container == Container::kMatroska ? MakeMatroskaVideo(probe.name)
                                                                                 : MakeIsoMediaVideo(probe.name);
  MemoryAccess memory(file);
  if (!video->Open(memory, r.error)) return r;
  video->StartAt(0);
  for (int samples = 0; samples < 100000 && video->Next(r.video); ++samples) {
  }
  r.ok = true;
  return r;
}

TEST(ContainerTest, TracksGiveTheElementaryStream) {
  const Bytes es = ReadFile(Containers("clip.m2v"));
  for (const char* name : {"clip.mp4", "clip.mov", "clip.mkv", "clip.avi", "clip.mxf"}) {
    const Read r = ReadAll(ReadFile(Containers(name)));
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
    EXPECT_EQ(r.video, es) << name;
  }
}

TEST(ContainerTest, CodecPrivateDataHoldsTheSequenceHeader) {
  // What goes first when a track's first sample lacks a sequence header: the esds
  // DecoderSpecificInfo (MP4; MOV's m2v1 entry has none) and the CodecPrivate (Matroska).
  const Bytes es = ReadFile(Containers("clip.m2v"));
  for (const char* name : {"clip.mp4", "clip.mkv"}) {
    const Bytes file = ReadFile(Containers(name));
    ProbeResult probe = ProbeContainer(file.data(), file.size());
    std::unique_ptr<IndexedVideo> video = probe.container == Container::kMatroska ? MakeMatroskaVideo(probe.name)
                                                                                   : MakeIsoMediaVideo(probe.name);
    MemoryAccess memory(file);
    std::string error;
    ASSERT_TRUE(video->Open(memory, error)) << name << ": " << error;
    const Bytes& header = video->CodecPrivate();
    ASSERT_GE(header.size(), 12u) << name;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), es.begin())) << name;  // the stream's own first bytes
  }
}

TEST(ContainerTest, TheToolGivesTheElementaryStreamsPicture) {
  const std::string dir = framelift_cli_test::MakeTempDir();
  ASSERT_EQ(RunTool({Containers("clip.m2v"), "--yuv", dir + "/es.yuv"}).exitCode, 0);
  const Bytes es = ReadFile(dir + "/es.yuv");
  for (const char* name : {"clip.mp4", "clip.mov", "clip.mkv", "clip.avi", "clip.mxf"}) {
    ToolRun run = RunTool({Containers(name), "--yuv", dir + "/c.yuv"});
    ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_EQ(ReadFile(dir + "/c.yuv"), es) << name;
    run = RunTool({"-", "--yuv", dir + "/pipe.yuv"}, Containers(name));
    ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_EQ(ReadFile(dir + "/pipe.yuv"), es) << name;
    // By the container's index where it has one: the key frame at or after 0.3 s (picture 10, an
    // I picture); by byte position otherwise.
    const bool indexed = std::string(name).find(".m") != std::string::npos && std::string(name) != "clip.mxf";
    for (const char* seek : {"0.3", "50%"}) {
      if (!indexed && seek[0] == '0') continue;
      run = RunTool({"--info", "--seek", seek, Containers(name)});
      ASSERT_EQ(run.exitCode, 0) << name << " " << seek << ": " << run.err;
      EXPECT_NE(run.out.find("pictures decoded: 1 (I)"), std::string::npos) << name << " " << seek << run.out;
    }
  }
}

TEST(ContainerTest, RefusalsNameTheContainerAndCodec) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"h264.mp4", "an MP4 file whose video is H.264 (avc1); framelift reads MPEG-1/MPEG-2 video only"},
      {"h264.mkv",
       "a Matroska/WebM file whose video is H.264 (V_MPEG4/ISO/AVC); framelift reads MPEG-1/MPEG-2 video only"},
      {"h264.avi", "an AVI file whose video is 'H264'; framelift reads MPEG-1/MPEG-2 video only"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({Containers(c.file), "-o", framelift_cli_test::MakeTempDir() + "/x.png"});
    EXPECT_EQ(run.exitCode, 1) << c.file;
    EXPECT_EQ(run.err, "framelift: no picture could be produced from " + Containers(c.file) + ": " + c.message + "\n");
  }
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  EXPECT_EQ(ProbeContainer(png.data(), png.size()).refusal, "a PNG image; framelift reads MPEG-1/MPEG-2 video only");
}

TEST(ContainerTest, SampleTablesClaimNoMoreSamplesThanTheFileHolds) {
  // The MP4's stsz says 4194304 samples of one byte, its stsc as many in each chunk. The tables
  // kept for them (21 bytes a sample) are bounded by what the 37 KB file can hold, not by the
  // claim (it took 88 MB). Run alone (as ctest runs each test), the peak resident size shows it.
  Bytes file = ReadFile(Containers("clip.mp4"));
  const auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  const auto box = [&file](const char* type) {
    return static_cast<size_t>(std::search(file.begin(), file.end(), type, type + 4) - file.begin());
  };
  const size_t stsz = box("stsz");
  const size_t stsc = box("stsc");
  ASSERT_LT(stsc, file.size());
  put32(stsz + 8, 1);          // sample_size
  put32(stsz + 12, 1u << 22);  // sample_count
  put32(stsc + 16, 1u << 22);  // samples_per_chunk of the first run
  const auto peakKiB = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long>(usage.ru_maxrss);
  };
  const long before = peakKiB();
  ProbeResult probe = ProbeContainer(file.data(), file.size());
  std::unique_ptr<IndexedVideo> video = MakeIsoMediaVideo(probe.name);
  MemoryAccess memory(file);
  std::string error;
  ASSERT_TRUE(video->Open(memory, error)) << error;
  EXPECT_LT(peakKiB() - before, 16L << 10);
  video->StartAt(0);
  Bytes sample;
  size_t samples = 0;
  while (samples <= (size_t{1} << 22) && video->Next(sample)) ++samples;
  EXPECT_LE(samples, file.size());
}

TEST(ContainerTest, TruncatedAndDamagedContainersStayInBounds) {
  // Each container cut at many lengths, and with bytes overwritten at many places (lengths and
  // counts among them): the readers end or refuse, never read outside the data (the sanitizer
  // build checks), and a cut file gives a prefix of the stream. The D-10 file is taken as far as
  // the start of its first picture item (its header metadata, the descriptor among it); the
  // radio-first multiplex has three programs' tables.
  for (const char* name : {"clip.mp4", "clip.mov", "clip.mkv", "clip.avi", "clip.mxf", "clip.ts", "clip.m2ts",
                           "d10.mxf", "radio_first.ts"}) {
    Bytes file = ReadFile(Containers(name));
    if (std::string(name) == "d10.mxf") file.resize(16 << 10);
    const Read whole = ReadAll(file);
    ASSERT_TRUE(whole.ok) << name << ": " << whole.error;
    ASSERT_FALSE(whole.video.empty()) << name;
    const Bytes& es = whole.video;
    for (size_t cut = 0; cut < file.size(); cut += 1 + file.size() / 61) {
      const Read r = ReadAll(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
      if (r.ok) {
        EXPECT_TRUE(r.video.size() <= es.size() && std::equal(r.video.begin(), r.video.end(), es.begin()))
            << name << " cut at " << cut;
      }
    }
    // Every byte of the headers at either end (the MP4 movie box is at the end), every 53rd between.
    for (const uint8_t value : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0x81}}) {
      for (size_t at = 0; at < file.size(); at += (at < 600 || at + 1800 > file.size()) ? 1 : 53) {
        Bytes damaged = file;
        damaged[at] = value;
        (void)ReadAll(damaged);
      }
    }
  }
}

}  // namespace
}  // namespace framelift::media
