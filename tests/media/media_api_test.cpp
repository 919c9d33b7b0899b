// The media call of framelift_media.h: the tool's pictures byte for byte from a path and from
// readers of every kind, overlapping calls, cancel, each status with its message, readers that fail,
// callers built against a smaller structure, and the pixel formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"
#include "framelift_media.h"
#include "support/media_pixels.h"

namespace framelift::media {
namespace {

using Bytes = std::vector<uint8_t>;
using framelift_cli_test::Containers;
using framelift_cli_test::Corpus;
using framelift_cli_test::MakeTempDir;
using framelift_cli_test::ReadFile;
using framelift_cli_test::RunTool;
using framelift_cli_test::ToolRun;

// The inputs every container gives: a fixture of each container, an elementary stream longer than
// 30 pictures, field pictures and a transport stream from the corpus.
std::vector<std::string> Inputs() {
  std::vector<std::string> inputs;
  for (const char* name : {"clip.avi", "clip.m2ts", "clip.m2v", "clip.mkv", "clip.mov", "clip.mp4", "clip.mxf",
                           "clip.ts", "long.m2v", "d10.mxf", "radio_first.ts"})
    inputs.push_back(Containers(name));
  for (const char* name : {"me_fields_ipbb.m2v", "m2_ts.ts", "m2_ps.mpg", "m2_422.m2v"}) inputs.push_back(Corpus(name));
  return inputs;
}

// Reads from a file held in memory: `size` as declared (-1: unknown), each read cut to a random
// length of 1 to `longest` bytes when `longest` is set, failing from byte `failAt` on.
struct MemoryReader {
  Bytes bytes;
  bool knownSize = true;
  uint32_t longest = 0;
  uint64_t failAt = UINT64_MAX;
  std::mt19937 random{7};
  uint64_t lastOffset = 0;
  bool offsetWentBack = false;
  int reads = 0;
  uint64_t given = 0;  // bytes handed out
  const std::atomic<int32_t>* cancelAfter = nullptr;  // unused unless set
  int sleepMs = 0;

  static int64_t FRAMELIFT_CALL Read(void* opaque, uint64_t offset, void* buffer, uint32_t size) {
    MemoryReader& self = *static_cast<MemoryReader*>(opaque);
    ++self.reads;
    if (self.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(self.sleepMs));
    if (offset < self.lastOffset) self.offsetWentBack = true;
    self.lastOffset = offset;
    if (offset >= self.failAt) return -1;
    if (offset >= self.bytes.size()) return 0;
    uint64_t n = self.bytes.size() - offset < size ? self.bytes.size() - offset : size;
    if (self.longest != 0) n = std::min<uint64_t>(n, 1 + self.random() % self.longest);
    if (offset + n > self.failAt) n = self.failAt - offset;
    std::memcpy(buffer, self.bytes.data() + offset, static_cast<size_t>(n));
    self.given += n;
    return static_cast<int64_t>(n);
  }

  FrameliftReader Reader() {
    FrameliftReader reader{};
    reader.opaque = this;
    reader.read = &MemoryReader::Read;
    reader.size = knownSize ? static_cast<int64_t>(bytes.size()) : -1;
    return reader;
  }
};

// A picture of the call, its pixels copied out and freed.
using Taken = framelift_test::TakenPicture;

Taken Take(const FrameliftReader* reader, const std::string& path, const FrameliftMediaOptions& options) {
  Taken taken = framelift_test::TakePicture(path, options, reader);
  EXPECT_EQ(taken.image.pixels, nullptr);
  return taken;
}

// The samples of a binary PPM the tool wrote, and its size.
Bytes PpmSamples(const Bytes& file, int& width, int& height) {
  const std::string text(file.begin(), file.end());
  size_t at = 0;
  std::string fields[4];
  for (std::string& field : fields) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) field += text[at++];
  }
  ++at;
  width = std::stoi(fields[1]);
  height = std::stoi(fields[2]);
  return Bytes(file.begin() + static_cast<ptrdiff_t>(at), file.end());
}

struct OptionCase {
  const char* name;
  std::vector<std::string> args;                   // the tool's options
  void (*set)(FrameliftMediaOptions& options);      // the same for the call, on the defaults
};

const OptionCase kOptionCases[] = {
    {"plain", {"--no-display-aspect"}, [](FrameliftMediaOptions& o) { o.display_aspect = 0; }},
    {"aspect and size", {"--display-aspect", "--size", "96"}, [](FrameliftMediaOptions& o) { o.max_side = 96; }},
    {"seek half", {"--no-display-aspect", "--seek", "50%"},
     [](FrameliftMediaOptions& o) {
       o.display_aspect = 0;
       o.seek_kind = FRAMELIFT_SEEK_PERCENT;
       o.seek_value = 50;
     }},
    {"seek seconds", {"--display-aspect", "--seek", "0.5"},
     [](FrameliftMediaOptions& o) {
       o.seek_kind = FRAMELIFT_SEEK_SECONDS;
       o.seek_value = 0.5;
     }},
    {"five pictures", {"--no-display-aspect", "--pictures", "5"},
     [](FrameliftMediaOptions& o) {
       o.display_aspect = 0;
       o.pictures = 5;
     }},
    {"thumbnail", {"--thumbnail", "64"},
     [](FrameliftMediaOptions& o) { FrameliftMediaThumbnailDefaults(&o, sizeof o, 64); }},
    {"small thumbnail", {"--thumbnail", "32"},
     [](FrameliftMediaOptions& o) { FrameliftMediaThumbnailDefaults(&o, sizeof o, 32); }},
    {"small thumbnail at full size", {"--thumbnail", "32", "--no-reduced-decode"},
     [](FrameliftMediaOptions& o) {
       FrameliftMediaThumbnailDefaults(&o, sizeof o, 32);
       o.reduced_decode = 0;
     }},
};

TEST(MediaCallTest, GivesTheToolsPictureFromAPathAndFromEveryKindOfReader) {
  const std::string dir = MakeTempDir();
  for (const std::string& input : Inputs()) {
    MemoryReader whole;
    whole.bytes = ReadFile(input);
    for (const OptionCase& c : kOptionCases) {
      SCOPED_TRACE(input + ", " + c.name);
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--format", "ppm", "-o", dir + "/out.ppm", input});
      const ToolRun run = RunTool(args);
      FrameliftMediaOptions options;
      FrameliftMediaDefaults(&options, sizeof options);
      c.set(options);
      const Taken fromPath = Take(nullptr, input, options);
      ASSERT_EQ(fromPath.status == 0, run.exitCode == 0) << run.err << fromPath.image.message;
      if (run.exitCode != 0) continue;
      int width = 0, height = 0;
      const Bytes samples = PpmSamples(ReadFile(dir + "/out.ppm"), width, height);
      EXPECT_EQ(fromPath.image.width, width);
      EXPECT_EQ(fromPath.image.height, height);
      EXPECT_EQ(fromPath.image.stride, 3 * width);
      ASSERT_EQ(fromPath.pixels, samples);

      const FrameliftReader known = whole.Reader();
      const Taken fromKnown = Take(&known, "", options);
      EXPECT_EQ(fromKnown.status, 0) << fromKnown.image.message;
      EXPECT_EQ(fromKnown.pixels, samples);
      EXPECT_EQ(fromKnown.image.bytes_read, fromPath.image.bytes_read);

      // A pipe: no size, and reads of 1 to 4096 bytes (a seek reads differently there: a percentage
      // starts at 0, and seconds cannot go back to where the rate was measured).
      if (options.seek_kind != FRAMELIFT_SEEK_NONE) continue;
      MemoryReader pipe;
      pipe.bytes = whole.bytes;
      pipe.knownSize = false;
      pipe.longest = 4096;
      const FrameliftReader unknown = pipe.Reader();
      const Taken fromPipe = Take(&unknown, "", options);
      EXPECT_EQ(fromPipe.status, 0) << fromPipe.image.message;
      EXPECT_EQ(fromPipe.pixels, samples);
      EXPECT_FALSE(pipe.offsetWentBack);
    }
  }
}

TEST(MediaCallTest, OverlappingCallsFromEightThreadsGiveTheSerialResults) {
  const std::vector<std::string> inputs = Inputs();
  FrameliftMediaOptions options;
  FrameliftMediaThumbnailDefaults(&options, sizeof options, 96);
  std::vector<Bytes> serial;
  for (const std::string& input : inputs) serial.push_back(Take(nullptr, input, options).pixels);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 3 * inputs.size(); ++round) {
        const size_t i = (round + static_cast<size_t>(t)) % inputs.size();
        if (Take(nullptr, inputs[i], options).pixels != serial[i]) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(MediaCallTest, CancelEndsTheCallWithItsStatus) {
  const volatile int32_t set = 1;
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.cancel = &set;
  const Taken taken = Take(nullptr, Containers("clip.ts"), options);
  EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_CANCELLED);
  EXPECT_STREQ(taken.image.message, "cancelled");
  EXPECT_TRUE(taken.pixels.empty());

  // Set by another thread while the reader is slow: the call stops between reads.
  volatile int32_t later = 0;
  options.cancel = &later;
  MemoryReader slow;
  slow.bytes = ReadFile(Containers("clip.ts"));
  slow.longest = 188;
  slow.sleepMs = 2;
  const FrameliftReader reader = slow.Reader();
  std::thread canceller([&later] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    later = 1;
  });
  const Taken stopped = Take(&reader, "", options);
  canceller.join();
  EXPECT_EQ(stopped.status, FRAMELIFT_MEDIA_CANCELLED) << stopped.image.message;
  EXPECT_LT(slow.reads, 215);  // the file is 215 packets: the call did not read on to the end
}

void* FRAMELIFT_CALL NoMemory(void*, uint64_t) { return nullptr; }

struct StatusCase {
  const char* name;
  int32_t status;
  const char* words;  // in the message
  std::string path;
  void (*set)(FrameliftMediaOptions& options);
};

TEST(MediaCallTest, EachStatusComesWithItsMessage) {
  const std::string dir = MakeTempDir();
  framelift_cli_test::WriteFile(dir + "/headers.m2v", framelift_cli_test::StreamBuilder().Sequence(176, 144, 1).StartCode(0xB7).Bytes());
  const StatusCase cases[] = {
      {"picture", FRAMELIFT_MEDIA_OK, "transport stream", Containers("clip.ts"), nullptr},
      {"no file", FRAMELIFT_MEDIA_UNREADABLE, "No such file", dir + "/missing.mpg", nullptr},
      {"a directory", FRAMELIFT_MEDIA_UNREADABLE, "directory", dir, nullptr},
      {"h264", FRAMELIFT_MEDIA_UNSUPPORTED, "H.264 (stream_type 0x1B)", Containers("h264.ts"), nullptr},
      {"h264 mp4", FRAMELIFT_MEDIA_UNSUPPORTED, "H.264", Containers("h264.mp4"), nullptr},
      {"headers only", FRAMELIFT_MEDIA_NO_PICTURE, "no picture header", dir + "/headers.m2v", nullptr},
      {"too large", FRAMELIFT_MEDIA_TOO_LARGE, "too large",
       std::string(FRAMELIFT_TEST_DATA_DIR) + "/fuzz/size_16383x16383_headers_only.m2v", nullptr},
      {"allocator gives null", FRAMELIFT_MEDIA_NO_MEMORY, "out of memory", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) { o.allocate = &NoMemory; }},
      {"pictures 0", FRAMELIFT_MEDIA_BAD_ARGUMENT, "bad argument", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) { o.pictures = 0; }},
      {"pictures 31", FRAMELIFT_MEDIA_BAD_ARGUMENT, "bad argument", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) { o.pictures = 31; }},
      {"seek 101 %", FRAMELIFT_MEDIA_BAD_ARGUMENT, "bad argument", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) {
         o.seek_kind = FRAMELIFT_SEEK_PERCENT;
         o.seek_value = 101;
       }},
      {"pixel format", FRAMELIFT_MEDIA_BAD_ARGUMENT, "bad argument", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) { o.pixel_format = 4; }},
      {"negative side", FRAMELIFT_MEDIA_BAD_ARGUMENT, "bad argument", Containers("clip.ts"),
       [](FrameliftMediaOptions& o) { o.max_side = -1; }},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameliftMediaOptions options;
    FrameliftMediaDefaults(&options, sizeof options);
    if (c.set != nullptr) c.set(options);
    const Taken taken = Take(nullptr, c.path, options);
    EXPECT_EQ(taken.status, c.status);
    EXPECT_NE(std::string(taken.image.message).find(c.words), std::string::npos) << taken.image.message;
    EXPECT_EQ(taken.pixels.empty(), c.status < 0);
  }
  // Every status has its own generic text; others one text of their own.
  std::vector<std::string> texts;
  for (int32_t status = FRAMELIFT_MEDIA_TIME_BUDGET; status <= FRAMELIFT_MEDIA_DAMAGED; ++status) {
    const std::string text = FrameliftMediaStatusText(status);
    EXPECT_FALSE(text.empty());
    for (const std::string& other : texts) EXPECT_NE(text, other);
    texts.push_back(text);
  }
  EXPECT_STREQ(FrameliftMediaStatusText(-99), "unknown status");
  EXPECT_STREQ(FrameliftVersion(), "0.2.0");
  // Null arguments.
  FrameliftImage image{};
  image.struct_size = sizeof image;
  EXPECT_EQ(FrameliftMediaPicture(nullptr, nullptr, &image), FRAMELIFT_MEDIA_BAD_ARGUMENT);
  EXPECT_EQ(FrameliftMediaPictureFromPath(nullptr, nullptr, &image), FRAMELIFT_MEDIA_BAD_ARGUMENT);
  EXPECT_EQ(FrameliftMediaPictureFromPath(Containers("clip.ts").c_str(), nullptr, nullptr),
            FRAMELIFT_MEDIA_BAD_ARGUMENT);
  FrameliftImageFree(nullptr);
}

// 24 MiB or more of an input without MPEG video, by copies of `body` after `head`.
Bytes Repeated(const Bytes& head, const Bytes& body) {
  Bytes out = head;
  while (out.size() < (size_t{24} << 20)) out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(MediaCallTest, ARefusalComesAfterABoundedRead) {
  // Inputs of 24 MiB without MPEG-1/2 video are refused once 16 MiB have been read without a
  // sequence header, with a seek too (its back-off used to read the file again and again: 64 MB
  // of a 30 MB MXF file, 195 MB of 32 MB of random bytes).
  const Bytes d10 = ReadFile(Containers("d10.mxf"));
  const uint8_t pictureKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                  0x0D, 0x01, 0x03, 0x01, 0x05, 0x01, 0x01, 0x00};
  const size_t essence = static_cast<size_t>(std::search(d10.begin(), d10.end(), pictureKey, pictureKey + 16) - d10.begin());
  ASSERT_LT(essence, d10.size());
  Bytes body(d10.begin() + static_cast<ptrdiff_t>(essence), d10.end());
  for (size_t at = 0; at + 16 <= body.size(); ++at)
    if (std::equal(pictureKey, pictureKey + 16, body.begin() + static_cast<ptrdiff_t>(at))) body[at + 12] = 0x06;  // sound items
  const Bytes mxf = Repeated(Bytes(d10.begin(), d10.begin() + static_cast<ptrdiff_t>(essence)), body);
  // A transport stream whose map table lists MPEG-2 video that never comes.
  const Bytes clip = ReadFile(Containers("clip.ts"));
  Bytes noVideo;
  for (size_t at = 0; at + 188 <= clip.size(); at += 188)
    if (((clip[at + 1] & 0x1F) << 8 | clip[at + 2]) != 0x100) noVideo.insert(noVideo.end(), clip.begin() + at, clip.begin() + at + 188);
  const Bytes ts = Repeated({}, noVideo);
  // Bytes without a start code.
  Bytes noise(size_t{24} << 20);
  std::mt19937 random(5);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random() | 0x80);
  struct Case {
    const char* name;
    const Bytes* input;
    int32_t status;
    const char* message;  // then " in the first 16 MiB" or, after a seek, " in the 16 MiB read"
  } cases[] = {
      {"MXF", &mxf, FRAMELIFT_MEDIA_UNSUPPORTED, "an MXF file with no MPEG-1/MPEG-2 video"},
      {"TS", &ts, FRAMELIFT_MEDIA_UNSUPPORTED, "a transport stream with no MPEG-1/MPEG-2 video"},
      {"noise", &noise, FRAMELIFT_MEDIA_NO_PICTURE, "no MPEG-1/MPEG-2 sequence header"},
  };
  for (const Case& c : cases) {
    for (const int seek : {-1, 50, 99}) {
      SCOPED_TRACE(std::string(c.name) + " seek " + std::to_string(seek));
      MemoryReader reader;
      reader.bytes = *c.input;
      const FrameliftReader r = reader.Reader();
      FrameliftMediaOptions options;
      FrameliftMediaDefaults(&options, sizeof options);
      if (seek >= 0) {
        options.seek_kind = FRAMELIFT_SEEK_PERCENT;
        options.seek_value = seek;
      }
      const Taken taken = Take(&r, "", options);
      EXPECT_EQ(taken.status, c.status);
      EXPECT_EQ(std::string(taken.image.message),
                std::string(c.message) + (seek < 0 ? " in the first 16 MiB" : " in the 16 MiB read"));
      EXPECT_LE(taken.image.bytes_read, (uint64_t{16} << 20) + (uint64_t{128} << 10));
    }
  }
  // The tool, on the MXF file.
  const std::string path = MakeTempDir() + "/sound.mxf";
  framelift_cli_test::WriteFile(path, mxf);
  const ToolRun run = RunTool({"--thumbnail", "64", path, "-o", MakeTempDir() + "/x.png"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "framelift: no picture could be produced from " + path +
                         ": an MXF file with no MPEG-1/MPEG-2 video in the 16 MiB read\n");
}

TEST(MediaCallTest, AnIndexClaimedLargerThanTheBoundIsNotRead) {
  // Containers read through their index, whose index is larger than 16 MiB: an MP4 whose moov box
  // is 17 MiB (a free box in it; 64 MiB were read before), a Matroska file with 40 Info elements of
  // 1 MiB and no Tracks (each was read: 40 MiB). Both are refused, having read at most the bound.
  const auto put = [](Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); };
  const auto putBe32 = [&put](Bytes& out, uint32_t v) {
    put(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  const uint32_t freeSize = (17u << 20) - 8;
  Bytes mp4 = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'};
  putBe32(mp4, freeSize + 8);
  put(mp4, {'m', 'o', 'o', 'v'});
  putBe32(mp4, freeSize);
  put(mp4, {'f', 'r', 'e', 'e'});
  mp4.resize(mp4.size() + freeSize - 8);
  Bytes mkv = {0x1A, 0x45, 0xDF, 0xA3, 0x8B, 0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a',
               0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // Segment, unknown size
  for (int i = 0; i < 40; ++i) {
    put(mkv, {0x15, 0x49, 0xA9, 0x66, 0x01, 0, 0, 0, 0, 0x10, 0, 0});  // Info, 1 MiB
    mkv.resize(mkv.size() + (size_t{1} << 20));
  }
  struct Case {
    const Bytes* input;
    const char* message;
    uint64_t mostRead;
  } cases[] = {
      {&mp4, "an MP4 file whose movie header is larger than 16 MiB", uint64_t{64} << 10},
      {&mkv, "a Matroska/WebM file whose index is larger than 16 MiB", (uint64_t{16} << 20) + (uint64_t{64} << 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryReader reader;
    reader.bytes = *c.input;
    const FrameliftReader r = reader.Reader();
    FrameliftMediaOptions options;
    FrameliftMediaDefaults(&options, sizeof options);
    const Taken taken = Take(&r, "", options);
    EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_UNSUPPORTED);
    EXPECT_EQ(std::string(taken.image.message), c.message);
    EXPECT_LE(reader.given, c.mostRead);
  }
}

TEST(MediaCallTest, IndexElementsPastTheBoundAfterTheTracksAreSkipped) {
  // clip.mkv with, between its Tracks and its first cluster, master elements that the 16 MiB bound
  // leaves unread: an Info element of 17 MiB, or an Info and a SeekHead of 9 MiB each (the second
  // past what is left). The Tracks are read within the bound, so the file is not refused: the
  // elements are stepped over to the clusters, and the picture is the file's own.
  const Bytes clip = ReadFile(Containers("clip.mkv"));
  // An EBML number at `at` (1 to 8 bytes by its length marker), with the marker for an id.
  const auto number = [&clip](size_t& at, bool id) {
    int length = 1;
    while (length < 8 && (clip[at] & (0x80 >> (length - 1))) == 0) ++length;
    uint64_t value = id ? clip[at] : clip[at] & ((0x80u >> (length - 1)) - 1);
    for (int i = 1; i < length; ++i) value = value << 8 | clip[at + i];
    at += static_cast<size_t>(length);
    return value;
  };
  size_t at = 0;
  number(at, true);
  at += static_cast<size_t>(number(at, false));  // past the EBML header
  const size_t segment = at;
  ASSERT_EQ(number(at, true), 0x18538067u);
  ASSERT_EQ(clip[at], 0x01);  // an 8-byte Segment size, made unknown below
  number(at, false);
  // The end of the top-level Tracks element.
  size_t tracksEnd = 0;
  while (at < clip.size() && tracksEnd == 0) {
    const uint64_t id = number(at, true);
    at += static_cast<size_t>(number(at, false));
    if (id == 0x1654AE6B) tracksEnd = at;
  }
  ASSERT_NE(tracksEnd, 0u);
  // A master element of `payload` zero bytes, with an 8-byte size.
  const auto element = [](std::initializer_list<uint8_t> id, uint64_t payload) {
    Bytes e(id);
    e.push_back(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) e.push_back(static_cast<uint8_t>(payload >> shift));
    e.resize(e.size() + payload);
    return e;
  };
  const Bytes bigInfo = element({0x15, 0x49, 0xA9, 0x66}, uint64_t{17} << 20);
  const Bytes info9 = element({0x15, 0x49, 0xA9, 0x66}, uint64_t{9} << 20);
  const Bytes seekHead9 = element({0x11, 0x4D, 0x9B, 0x74}, uint64_t{9} << 20);

  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  MemoryReader plain;
  plain.bytes = clip;
  const FrameliftReader plainReader = plain.Reader();
  const Taken expected = Take(&plainReader, "", options);
  ASSERT_EQ(expected.status, FRAMELIFT_MEDIA_OK);
  struct Case {
    const char* name;
    std::vector<const Bytes*> inserted;
    uint64_t mostRead;
  } cases[] = {
      {"Info of 17 MiB", {&bigInfo}, uint64_t{1} << 20},
      {"Info and SeekHead of 9 MiB", {&info9, &seekHead9}, uint64_t{10} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryReader reader;
    reader.bytes.assign(clip.begin(), clip.begin() + static_cast<ptrdiff_t>(tracksEnd));
    for (size_t i = 0; i < 8; ++i) reader.bytes[segment + 4 + i] = i == 0 ? 0x01 : 0xFF;
    for (const Bytes* e : c.inserted) reader.bytes.insert(reader.bytes.end(), e->begin(), e->end());
    reader.bytes.insert(reader.bytes.end(), clip.begin() + static_cast<ptrdiff_t>(tracksEnd), clip.end());
    const FrameliftReader r = reader.Reader();
    const Taken taken = Take(&r, "", options);
    EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_OK) << taken.image.message;
    EXPECT_TRUE(taken.pixels == expected.pixels);
    EXPECT_LE(reader.given, c.mostRead);
  }
}

TEST(MediaCallTest, AnMp4WithMoreSamplesThanTheBoundIsRefusedNamingIt) {
  // clip.mp4 whose stsz says 3 million samples of one byte each (the file padded to hold them):
  // more table entries than the 16 MiB index bound allows. The refusal names the bound, not a
  // codec the file does not have.
  Bytes mp4 = ReadFile(Containers("clip.mp4"));
  const uint8_t type[] = {'s', 't', 's', 'z'};
  const auto stsz = std::search(mp4.begin(), mp4.end(), std::begin(type), std::end(type));
  ASSERT_NE(stsz, mp4.end());
  const size_t at = static_cast<size_t>(stsz - mp4.begin()) + 4;  // version and flags
  const uint32_t samples = 3000000;
  const uint8_t fields[] = {0, 0, 0, 1, uint8_t(samples >> 24), uint8_t(samples >> 16), uint8_t(samples >> 8),
                            uint8_t(samples)};
  std::copy(std::begin(fields), std::end(fields), mp4.begin() + static_cast<ptrdiff_t>(at + 4));
  mp4.resize(mp4.size() + samples);
  MemoryReader reader;
  reader.bytes = mp4;
  const FrameliftReader r = reader.Reader();
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  const Taken taken = Take(&r, "", options);
  EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_UNSUPPORTED);
  EXPECT_EQ(std::string(taken.image.message),
            "an MP4 file whose sample tables hold more samples than its 16 MiB index bound allows");
}

TEST(MediaCallTest, TimeBudgetEndsASlowCall) {
  MemoryReader slow;
  slow.bytes = ReadFile(Containers("long.m2v"));
  slow.longest = 512;
  slow.sleepMs = 2;
  const FrameliftReader reader = slow.Reader();
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  options.time_budget_ms = 30;
  const Taken taken = Take(&reader, "", options);
  EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_TIME_BUDGET);
  EXPECT_STREQ(taken.image.message, "over the time budget");
  EXPECT_LT(slow.reads, 150);  // 77 KB in 512-byte reads would be 152
}

TEST(MediaCallTest, AReaderThatFailsPartWayMakesTheInputUnreadable) {
  for (const char* name : {"clip.ts", "clip.mp4", "clip.mkv", "long.m2v", "clip.mxf"}) {
    SCOPED_TRACE(name);
    MemoryReader failing;
    failing.bytes = ReadFile(Containers(name));
    failing.failAt = 8192;
    failing.longest = 1000;
    for (const bool knownSize : {true, false}) {
      failing.knownSize = knownSize;
      const FrameliftReader reader = failing.Reader();
      const Taken taken = Take(&reader, "", FrameliftMediaOptions{});
      // FrameliftMediaOptions{} has struct_size 0: refused as a bad argument.
      EXPECT_EQ(taken.status, FRAMELIFT_MEDIA_BAD_ARGUMENT);
      FrameliftMediaOptions options;
      FrameliftMediaDefaults(&options, sizeof options);
      const Taken failed = Take(&reader, "", options);
      EXPECT_EQ(failed.status, FRAMELIFT_MEDIA_UNREADABLE) << failed.image.message;
      EXPECT_STREQ(failed.image.message, "the reader failed");
    }
  }
}

// A caller built against an older, shorter header: the call reads and writes only its bytes.
TEST(MediaCallTest, ReadsAndWritesOnlyTheBytesTheCallerDeclares) {
  struct OldImage {
    FrameliftImage image;
    uint8_t guard[64];
  } old;
  std::memset(&old, 0xA5, sizeof old);
  const uint32_t shortSize = offsetof(FrameliftImage, chroma_width);
  old.image.struct_size = shortSize;
  struct OldOptions {
    FrameliftMediaOptions options;
    uint8_t guard[64];
  } oldOptions;
  std::memset(&oldOptions, 0x5A, sizeof oldOptions);
  FrameliftMediaDefaults(&oldOptions.options, offsetof(FrameliftMediaOptions, first_intra_frame));
  EXPECT_EQ(oldOptions.options.struct_size, offsetof(FrameliftMediaOptions, first_intra_frame));
  EXPECT_EQ(oldOptions.options.pictures, 30);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&oldOptions.options)[offsetof(FrameliftMediaOptions, first_intra_frame)], 0x5A);
  oldOptions.options.pictures = 3;
  ASSERT_EQ(FrameliftMediaPictureFromPath(Containers("clip.m2v").c_str(), &oldOptions.options, &old.image), 0);
  EXPECT_EQ(old.image.width, 176);
  ASSERT_NE(old.image.pixels, nullptr);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&old);
  for (size_t i = shortSize; i < sizeof old; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;
  FrameliftImageFree(&old.image);
  EXPECT_EQ(old.image.pixels, nullptr);
  // Too short to hold the pixel pointer: refused, nothing written.
  old.image.struct_size = offsetof(FrameliftImage, pixels);
  EXPECT_EQ(FrameliftMediaPictureFromPath(Containers("clip.m2v").c_str(), nullptr, &old.image),
            FRAMELIFT_MEDIA_BAD_ARGUMENT);
}

// The caller's memory for the pixels: asked for once, at the picture's size, never freed by the
// library.
TEST(MediaCallTest, PixelsGoIntoTheCallersMemoryAndEveryFormatHasTheSamePicture) {
  struct Arena {
    std::vector<uint8_t> memory;
    int calls = 0;
    static void* FRAMELIFT_CALL Allocate(void* opaque, uint64_t size) {
      Arena& self = *static_cast<Arena*>(opaque);
      ++self.calls;
      self.memory.assign(static_cast<size_t>(size), 0);
      return self.memory.data();
    }
  } arena;
  const std::string input = Corpus("m2_576i_frame.m2v");
  FrameliftMediaOptions options;
  FrameliftMediaDefaults(&options, sizeof options);
  const Taken rgb = Take(nullptr, input, options);
  ASSERT_EQ(rgb.status, 0);
  options.allocate = &Arena::Allocate;
  options.allocate_opaque = &arena;
  options.pixel_format = FRAMELIFT_PIXELS_BGRA32;
  FrameliftImage image{};
  image.struct_size = sizeof image;
  ASSERT_EQ(FrameliftMediaPictureFromPath(input.c_str(), &options, &image), 0);
  EXPECT_EQ(arena.calls, 1);
  EXPECT_EQ(image.pixels, arena.memory.data());
  EXPECT_EQ(image.stride, 4 * image.width);
  ASSERT_EQ(arena.memory.size(), rgb.pixels.size() / 3 * 4);
  for (size_t p = 0; p < rgb.pixels.size() / 3; ++p) {
    const uint8_t* bgra = arena.memory.data() + 4 * p;
    const uint8_t* px = rgb.pixels.data() + 3 * p;
    ASSERT_TRUE(bgra[0] == px[2] && bgra[1] == px[1] && bgra[2] == px[0] && bgra[3] == 255) << p;
  }
  FrameliftImageFree(&image);  // the caller's memory: left alone
  EXPECT_EQ(image.pixels, nullptr);

  // The planes are the tool's --yuv file, at the coded size whatever the size asked.
  const std::string dir = MakeTempDir();
  ASSERT_EQ(RunTool({"--yuv", dir + "/out.yuv", input}).exitCode, 0);
  FrameliftMediaDefaults(&options, sizeof options);
  options.pixel_format = FRAMELIFT_PIXELS_YUV_PLANES;
  options.max_side = 64;
  const Taken planes = Take(nullptr, input, options);
  ASSERT_EQ(planes.status, 0);
  EXPECT_EQ(planes.image.width, planes.image.coded_width);
  EXPECT_EQ(planes.image.chroma_width, (planes.image.width + 1) / 2);
  EXPECT_EQ(planes.pixels, ReadFile(dir + "/out.yuv"));
}

// The thumbnail preset decodes up to the first intra frame from its position: both fields when the
// frame is coded as two field pictures.
TEST(MediaCallTest, ThumbnailPresetTakesTheFirstIntraFrame) {
  struct Case {
    const char* corpus;
    const char* types;
  };
  for (const Case& c : {Case{"me_fields_ipbb.m2v", "IP"}, Case{"m2_1080_30.m2v", "I"}, Case{"m2_576p_ipb.m2v", "I"}}) {
    FrameliftMediaOptions options;
    FrameliftMediaThumbnailDefaults(&options, sizeof options, 128);
    EXPECT_EQ(options.first_intra_frame, 1);
    const Taken taken = Take(nullptr, Corpus(c.corpus), options);
    ASSERT_EQ(taken.status, 0) << taken.image.message;
    EXPECT_STREQ(taken.image.picture_types, c.types) << c.corpus;
    EXPECT_LE(std::max(taken.image.width, taken.image.height), 128);
  }
}

}  // namespace
}  // namespace framelift::media
