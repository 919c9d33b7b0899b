// CSegmentList: ordering, the 80-node pool, and walks with the cursor.
#include "bitstream/segment_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace framelift {
namespace {

// Status 0, with offset and length both derived from `n`, so a record identifies itself by either
// field: Seg(7) has offset 700 and length 7. The order checks below compare offsets, the
// single-record checks compare lengths.
StreamSegment Seg(int32_t n) { return StreamSegment{0, n * 100, n}; }

// The offsets of the listed segments from first to last, walked with the cursor.
std::vector<int32_t> Walk(CSegmentList& list) {
  // The first record is read before any step, so the list must hold at least one segment. The
  // cursor is left on the last one.
  std::vector<int32_t> offsets;
  list.CursorToFirst();
  offsets.push_back(list.CursorRecord().offset);
  while (list.CursorLater()) offsets.push_back(list.CursorRecord().offset);
  return offsets;
}

// A fresh list hands out node 0 first. Alone, that node is its own neighbour in both link arrays,
// and the cursor cannot leave it in either direction.
TEST(SegmentList, FirstPushIsTheOnlyElementAtEitherEnd) {
  for (bool atEnd : {true, false}) {
    CSegmentList list;
    ASSERT_EQ(list.status, kOk);
    ASSERT_TRUE(atEnd ? list.PushLast(Seg(7)) : list.PushFirst(Seg(7)));
    EXPECT_EQ(list.first, 0);
    EXPECT_EQ(list.last, 0);
    EXPECT_EQ(list.laterLinks[0], 0);
    EXPECT_EQ(list.earlierLinks[0], 0);
    EXPECT_EQ(list.First().length, 7);
    EXPECT_EQ(list.Last().length, 7);
    list.CursorToLast();
    EXPECT_FALSE(list.CursorEarlier());
    EXPECT_FALSE(list.CursorLater());
  }
}

TEST(SegmentList, PushesAndPopsKeepStreamOrder) {
  CSegmentList list;
  list.PushLast(Seg(3));
  list.PushLast(Seg(4));
  list.PushFirst(Seg(2));
  list.PushFirst(Seg(1));
  EXPECT_EQ(Walk(list), (std::vector<int32_t>{100, 200, 300, 400}));

  // Each pop returns the record it removes, and the two middle ones keep their order.
  EXPECT_EQ(list.PopFirst().length, 1);
  EXPECT_EQ(list.PopLast().length, 4);
  EXPECT_EQ(Walk(list), (std::vector<int32_t>{200, 300}));
  // Freed nodes are taken again by later pushes.
  list.PushLast(Seg(5));
  list.PushFirst(Seg(0));
  EXPECT_EQ(Walk(list), (std::vector<int32_t>{0, 200, 300, 500}));
  list.CursorToLast();
  EXPECT_EQ(list.CursorRecord().length, 5);
  ASSERT_TRUE(list.CursorEarlier());
  EXPECT_EQ(list.CursorRecord().length, 3);
}

TEST(SegmentList, PoolHoldsEightySegmentsAndRefusesMore) {
  CSegmentList list;
  for (int32_t i = 0; i < CSegmentList::kPoolSize; ++i) ASSERT_TRUE(list.PushLast(Seg(i))) << i;
  EXPECT_FALSE(list.PushLast(Seg(999)));
  EXPECT_FALSE(list.PushFirst(Seg(999)));
  // The two refused pushes must have left no trace: still 80 records, in push order.
  const std::vector<int32_t> offsets = Walk(list);
  ASSERT_EQ(offsets.size(), 80u);
  for (int32_t i = 0; i < 80; ++i) EXPECT_EQ(offsets[i], i * 100);

  // After popping one, one more fits; Clear makes the whole pool free again.
  list.PopFirst();
  EXPECT_TRUE(list.PushFirst(Seg(500)));
  EXPECT_FALSE(list.PushFirst(Seg(501)));
  list.Clear();
  // PushFirst reverses the order, so the last record pushed, 79, is first and 0 is last. A node
  // lost by Clear would make a push fail before 79.
  for (int32_t i = 0; i < CSegmentList::kPoolSize; ++i) ASSERT_TRUE(list.PushFirst(Seg(i))) << i;
  EXPECT_EQ(list.First().length, 79);
  EXPECT_EQ(list.Last().length, 0);
}

// A pop on a single-element list returns the record but keeps it, so `used` stays 1 and both pops
// yield length 6. The later push therefore lands behind it.
TEST(SegmentList, TheOnlyElementIsNeverPopped) {
  CSegmentList list;
  list.PushLast(Seg(6));
  EXPECT_EQ(list.PopLast().length, 6);
  EXPECT_EQ(list.PopFirst().length, 6);
  EXPECT_EQ(list.used, 1);
  EXPECT_EQ(list.First().length, 6);
  list.PushLast(Seg(8));
  EXPECT_EQ(Walk(list), (std::vector<int32_t>{600, 800}));
}

}  // namespace
}  // namespace framelift
