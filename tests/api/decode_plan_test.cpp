// The plan of a call: the decode set the header pass chooses, the outcomes it settles without
// decoding, and byte-for-byte equality with the full loop over every fixture, its truncations and
// the fuzz regression inputs, including the streams where the plan must hand over to the full loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api/both_loops.h"
#include "api/decode_plan.h"
#include "api/grab_loop.h"
#include "api/video_decoder.h"
#include "bitstream/mem_file.h"
#include "support/test_files.h"

namespace framelift_test {
namespace {

using framelift::GrabMode;

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile(DataPath("corpus/" + name), bytes)) << name;
  return bytes;
}

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath(directory))) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") != 0) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Pictures of the decode set, in bitstream order.
std::vector<int> DecodeSet(const std::vector<uint8_t>& stream) {
  framelift::DecodePlan plan;
  EXPECT_EQ(framelift::PlanCall(stream.data(), static_cast<int32_t>(stream.size()), nullptr, plan), framelift::kOk);
  std::vector<int> set;
  if (plan.outcome != framelift::GrabOutcome::kPicture) return set;
  framelift::ChooseDecodeSet(plan);
  for (int i = 0; i < plan.pictures; ++i)
    if (plan.picture[i].needed) set.push_back(i);
  return set;
}

struct DecodeSetCase {
  const char* name;
  std::vector<int> set;
};

TEST(DecodePlan, DecodeSetIsTheLastPictureAndWhatItPredictsFrom) {
  const DecodeSetCase cases[] = {
      // I P B B ... I B B P B B P B: the last B, the two P pictures it and its references predict
      // from, back to the I picture; the open-GOP B pictures after that I picture are not needed.
      {"m1_cif_ipb_30.m1v", {22, 25, 28, 29}},
      {"m1_cif_1pic.m1v", {0}},
      {"m1_sif_ippp.m1v", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // every P predicts from the one before
      {"m2_hq.m2v", {0, 1, 3}},                                    // I P B P: the B is not referenced
      // ... P I B: the B after the I picture may predict from the P picture before it (open GOP).
      {"m2_1080_30.m2v", {13, 16, 19, 22, 25, 28, 29}},
  };
  for (const DecodeSetCase& c : cases) EXPECT_EQ(DecodeSet(Fixture(c.name)), c.set) << c.name;
}

TEST(DecodePlan, OutcomesWithoutAPictureDecodeNothing) {
  ScopedGrabMode planned(GrabMode::kPlanned);
  const framelift::GrabReport tooMany = GrabReportOf(Fixture("m1_cif_ipb_31.m1v"));
  EXPECT_EQ(tooMany.outcome, framelift::GrabOutcome::kTooManyPictures);
  EXPECT_EQ(tooMany.pictures, 30);
  EXPECT_EQ(tooMany.decodedPictures, 0);
  EXPECT_EQ(tooMany.decodePasses, 0);  // the header pass alone settles it
  EXPECT_FALSE(tooMany.fellBack);

  const int32_t cancel = 1;
  const framelift::GrabReport cancelled = GrabReportOf(Fixture("m1_sif_ippp.m1v"), &cancel);
  EXPECT_EQ(cancelled.outcome, framelift::GrabOutcome::kCancelled);
  EXPECT_EQ(cancelled.pictures, 1);
  EXPECT_EQ(cancelled.decodedPictures, 0);
}

TEST(DecodePlan, CleanStreamsDecodeOnlyTheirDecodeSet) {
  ScopedGrabMode planned(GrabMode::kPlanned);
  for (const char* name : {"m1_cif_ipb_30.m1v", "m2_576i_frame.m2v", "me_fields_ipbb.m2v", "m2_576p_ipb.m2v"}) {
    const std::vector<uint8_t> stream = Fixture(name);
    const framelift::GrabReport report = GrabReportOf(stream);
    EXPECT_EQ(report.outcome, framelift::GrabOutcome::kPicture) << name;
    EXPECT_FALSE(report.fellBack) << name;
    EXPECT_EQ(report.decodedPictures, static_cast<int32_t>(DecodeSet(stream).size())) << name;
    EXPECT_LT(report.decodedPictures, report.pictures) << name;
  }
}

TEST(DecodePlan, PlannedEqualsFullForEveryFixtureAndFuzzInput) {
  std::vector<std::string> paths = FilesIn("corpus");
  const std::vector<std::string> fuzz = FilesIn("fuzz");
  paths.insert(paths.end(), fuzz.begin(), fuzz.end());
  ASSERT_GT(paths.size(), 30u);
  for (const std::string& path : paths) {
    std::vector<uint8_t> stream;
    ASSERT_TRUE(ReadFile(path, stream)) << path;
    EXPECT_TRUE(PlannedEqualsFull(stream)) << path;
  }
}

// The damaged last slice of the 25th of 31 pictures reads into the start code of the 26th. Its
// reads end at that start code, so the full loop sees the 31 pictures the header pass sees: both
// give null, and the planned loop hands nothing over to the full loop.
TEST(DecodePlan, ASliceReadingIntoAPictureStartCodeLeavesThePictureCount) {
  std::vector<uint8_t> stream;
  ASSERT_TRUE(ReadFile(DataPath("fuzz/plan_slice_reads_through_picture_31.m2v"), stream));
  framelift::DecodePlan plan;
  ASSERT_EQ(framelift::PlanCall(stream.data(), static_cast<int32_t>(stream.size()), nullptr, plan), framelift::kOk);
  EXPECT_EQ(plan.outcome, framelift::GrabOutcome::kTooManyPictures);

  const BlockResult full = CallFrameliftEx(stream, GrabMode::kFullLoop);
  EXPECT_FALSE(full.bitmap);
  EXPECT_EQ(CallFrameliftEx(stream, GrabMode::kPlanned), full);
  ScopedGrabMode planned(GrabMode::kPlanned);
  const framelift::GrabReport report = GrabReportOf(stream);
  EXPECT_EQ(report.outcome, framelift::GrabOutcome::kTooManyPictures);
  EXPECT_EQ(report.decodedPictures, 0);
  EXPECT_FALSE(report.fellBack);
}

// The one intra picture of first_m2_odd_350x286.m2v, cut at byte 95, one bit into the 6-bit run
// of an escape in its first slice (the run and the 12-bit level would take 17 bits past the cut),
// then the same picture whole. The escape reads into the picture start code after the cut; the slice ends there,
// so the second picture is found and is the result, the clean picture, in both loops. The planned
// loop decodes it alone.
TEST(DecodePlan, APictureAfterASliceCutInsideAnEscapeIsKept) {
  std::vector<uint8_t> damaged, clean;
  ASSERT_TRUE(ReadFile(DataPath("damaged/escape_cut_before_picture.m2v"), damaged));
  ASSERT_TRUE(ReadFile(DataPath("corpus/first_m2_odd_350x286.m2v"), clean));
  const BlockResult expected = CallFrameliftEx(clean, GrabMode::kFullLoop);
  ASSERT_TRUE(expected.bitmap);
  EXPECT_EQ(CallFrameliftEx(damaged, GrabMode::kFullLoop), expected);
  EXPECT_EQ(CallFrameliftEx(damaged, GrabMode::kPlanned), expected);
  ScopedGrabMode planned(GrabMode::kPlanned);
  const framelift::GrabReport report = GrabReportOf(damaged);
  EXPECT_EQ(report.outcome, framelift::GrabOutcome::kPicture);
  EXPECT_EQ(report.pictures, 2);
  EXPECT_EQ(report.decodedPictures, 1);
  EXPECT_FALSE(report.fellBack);
}

// Cut inside slices, the last pictures leave macroblocks unwritten; cut inside headers, the
// outcome changes. Either way both loops must agree, and some of these cuts must make the plan
// widen its decode set (a truncated B picture shows the B picture before it).
TEST(DecodePlan, TruncatedStreamsAgreeAndWidenTheDecodeSet) {
  int widened = 0;
  for (const char* name : {"m1_cif_ipb_30.m1v", "m2_576i_frame.m2v", "me_fields_ipbb.m2v", "m2_422.m2v",
                           "me_fields_16x8.m2v", "me_frames444.m2v", "m2_ps.mpg"}) {
    const std::vector<uint8_t> stream = Fixture(name);
    for (int i = 1; i < 16; i += 2) {
      const std::vector<uint8_t> part(stream.begin(), stream.begin() + static_cast<long>(stream.size() * i / 16));
      EXPECT_TRUE(PlannedEqualsFull(part)) << name << " cut at " << i << "/16";
      ScopedGrabMode planned(GrabMode::kPlanned);
      widened += GrabReportOf(part).decodePasses > 1 ? 1 : 0;
    }
  }
  EXPECT_GT(widened, 0);
}

}  // namespace
}  // namespace framelift_test
