// Demultiplexing program streams: the video payload of MPEG-1 and MPEG-2 packets, damaged and cut
// packets, and the corpus program stream giving its real picture through the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "media/program_stream.h"
#include "support/test_files.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// All of `data` through one demuxer, in one piece.
Bytes ExtractVideoStream(const uint8_t* data, size_t size) {
  Bytes video;
  ProgramStreamDemuxer demuxer;
  std::string error;
  demuxer.Push(data, size, video, error);
  demuxer.Finish(video);
  return video;
}

// 13818-1 pack header with `stuffing` stuffing bytes.
Bytes Mpeg2Pack(int stuffing) {
  Bytes b = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, static_cast<uint8_t>(0xF8 | stuffing)};
  for (int i = 0; i < stuffing; ++i) b.push_back(0xFF);
  return b;
}

// 11172-1 pack header.
Bytes Mpeg1Pack() { return {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x83}; }

Bytes Packet(uint8_t id, const Bytes& header, const Bytes& payload) {
  const size_t length = header.size() + payload.size();
  Bytes b = {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  Append(b, header);
  Append(b, payload);
  return b;
}

const Bytes kMpeg2PesHeaderWithPts = {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
const Bytes kMpeg2PesHeaderPlain = {0x81, 0x00, 0x00};

TEST(ProgramStreamTest, Mpeg2PacketsGiveTheirVideoPayloadInOrder) {
  Bytes ps = Mpeg2Pack(3);
  Append(ps, Packet(0xBB, {0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF}, {}));         // system header
  Append(ps, Packet(0xE0, kMpeg2PesHeaderWithPts, {0, 0, 1, 0xB3, 0x16, 0x01}));
  Append(ps, Packet(0xC0, kMpeg2PesHeaderPlain, {0, 0, 1, 0xE0, 9, 9, 9}));   // audio: not video
  Append(ps, Packet(0xBE, {}, {0xFF, 0xFF, 0xFF}));                          // padding
  Append(ps, Mpeg2Pack(0));
  Append(ps, Packet(0xE0, kMpeg2PesHeaderPlain, {0x20, 0x0F, 0x00, 0x00, 0x01, 0x00}));
  Append(ps, Packet(0xE1, kMpeg2PesHeaderPlain, {0x77}));                     // a second video stream
  Append(ps, {0, 0, 1, 0xB9});
  Append(ps, Packet(0xE0, kMpeg2PesHeaderPlain, {0x55}));                     // after the end code
  ASSERT_TRUE(IsProgramStream(ps.data(), ps.size()));
  const Bytes expected = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x0F, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(ExtractVideoStream(ps.data(), ps.size()), expected);
}

TEST(ProgramStreamTest, Mpeg1PacketHeadersAreSkipped) {
  struct Case {
    const char* what;
    Bytes header;
  } cases[] = {
      {"no time stamps", {0x0F}},
      {"stuffing and PTS", {0xFF, 0xFF, 0x21, 0, 1, 0, 1}},
      {"STD buffer, PTS and DTS", {0x60, 0x2E, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    Bytes ps = Mpeg1Pack();
    Append(ps, Packet(0xE0, c.header, {0xAB, 0xCD}));
    EXPECT_EQ(ExtractVideoStream(ps.data(), ps.size()), Bytes({0xAB, 0xCD})) << c.what;
  }
}

TEST(ProgramStreamTest, DamagedAndCutPacketsStayInsideTheData) {
  Bytes ps = Mpeg2Pack(0);
  Append(ps, {0x12, 0x34, 0x56});  // garbage between packets: skipped to the next start code
  Append(ps, Packet(0xE0, kMpeg2PesHeaderPlain, {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ExtractVideoStream(ps.data(), ps.size()), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  for (size_t cut = 0; cut <= ps.size(); ++cut) {
    const Bytes part(ps.begin(), ps.begin() + cut);
    const Bytes video = ExtractVideoStream(part.data(), part.size());
    EXPECT_LE(video.size(), 8u) << cut;
    for (size_t i = 0; i < video.size(); ++i) EXPECT_EQ(video[i], i + 1) << cut;
  }
  // A header length beyond the packet gives no payload rather than a read past it.
  Bytes bad = Mpeg2Pack(0);
  Append(bad, Packet(0xE0, {0x81, 0x80, 0xFF}, {1, 2}));
  EXPECT_TRUE(ExtractVideoStream(bad.data(), bad.size()).empty());
}

TEST(ProgramStreamTest, ElementaryStreamsAreNotProgramStreams) {
  const Bytes es = {0, 0, 0, 1, 0xB3, 0x16, 0x01};
  EXPECT_FALSE(IsProgramStream(es.data(), es.size()));
  Bytes audioOnly = Mpeg2Pack(0);
  Append(audioOnly, Packet(0xC0, kMpeg2PesHeaderPlain, {1, 2}));
  EXPECT_TRUE(ExtractVideoStream(audioOnly.data(), audioOnly.size()).empty());
}

TEST(ProgramStreamTest, ChunksGiveWhatTheWholeGives) {
  const Bytes ps = framelift_cli_test::ReadFile(framelift_cli_test::Corpus("m2_ps.mpg"));
  const Bytes whole = ExtractVideoStream(ps.data(), ps.size());
  ASSERT_GT(whole.size(), ps.size() / 2);
  for (const size_t chunk : {size_t{1}, size_t{13}, size_t{2048}, size_t{65536}}) {
    ProgramStreamDemuxer demuxer;
    Bytes video;
    std::string error;
    for (size_t at = 0; at < ps.size(); at += chunk)
      ASSERT_TRUE(demuxer.Push(ps.data() + at, std::min(chunk, ps.size() - at), video, error));
    demuxer.Finish(video);
    EXPECT_EQ(video, whole) << "chunks of " << chunk;
  }
  // After a seek into the middle of a packet, reading resumes at the next pack.
  ProgramStreamDemuxer demuxer;
  Bytes video;
  std::string error;
  demuxer.Resync();
  const size_t middle = ps.size() / 2 + 1;
  ASSERT_TRUE(demuxer.Push(ps.data() + middle, ps.size() - middle, video, error));
  demuxer.Finish(video);
  ASSERT_GT(video.size(), 1000u);
  EXPECT_TRUE(std::search(whole.begin(), whole.end(), video.begin(), video.end()) != whole.end());
}

TEST(ProgramStreamTest, CorpusProgramStreamGivesItsRealPicture) {
  // Read as raw bytes, its packet headers cut every picture short; demultiplexed, its last picture
  // matches the reference like any elementary stream.
  const std::string out = framelift_cli_test::MakeTempDir() + "/ps.yuv";
  const framelift_cli_test::ToolRun run = framelift_cli_test::RunTool({framelift_cli_test::Corpus("m2_ps.mpg"), "--yuv", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes planes = framelift_cli_test::ReadFile(out);
  Bytes reference;
  ASSERT_TRUE(framelift_test::ReadFile(framelift_test::DataPath("corpus/m2_ps.mpg.ref.yuv.gz"), reference));
  ASSERT_EQ(planes.size(), reference.size());
  const size_t luma = 720 * 576, chroma = 360 * 288;
  EXPECT_GE(framelift_test::Psnr(planes.data(), reference.data(), luma), 50.0);
  EXPECT_GE(framelift_test::Psnr(planes.data() + luma, reference.data() + luma, chroma), 50.0);
  EXPECT_GE(framelift_test::Psnr(planes.data() + luma + chroma, reference.data() + luma + chroma, chroma), 50.0);
}

}  // namespace
}  // namespace framelift::media
