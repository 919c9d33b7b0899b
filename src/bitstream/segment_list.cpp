// CSegmentList: the stream segments a CStreamBuf holds, in a fixed pool of nodes.
#include "bitstream/segment_list.h"

#include "platform/allocation.h"

namespace framelift {

// Keeps stream segments in a doubly linked list whose nodes are indices into a fixed pool, so
// pushes and pops allocate nothing. A node at either end links to itself on its outer side. Free
// nodes are chained through earlierLinks, which therefore has two uses, and a popped node is the
// next one handed out. The cursor walks between first and last without changing the list.
CSegmentList::CSegmentList()
    : last(0), first(0), freeHead(0), cursor(0), status(kOk), used(0) {
  records = NewArray<StreamSegment>(kPoolSize);
  if (records != nullptr) laterLinks = NewArray<int32_t>(kPoolSize);
  if (laterLinks != nullptr) earlierLinks = NewArray<int32_t>(kPoolSize);
  // A null here means one of the three allocations failed. Freeing the others lets later calls
  // test a single array.
  if (earlierLinks == nullptr) {
    records.reset();
    laterLinks.reset();
    status = kNoMemory;
    return;
  }
  for (int32_t i = 0; i < kPoolSize; ++i) {
    records[i] = StreamSegment{0, 0, 0};
    laterLinks[i] = i;
  }
  Clear();
}

CSegmentList::~CSegmentList() = default;

void CSegmentList::Clear() {
  freeHead = first = last = 0;
  cursor = 0;
  used = 0;
  if (earlierLinks == nullptr) return;
  // The free chain runs 0 -> 1 -> ... -> 79 and wraps to 0; `used` guards the wrap.
  for (int32_t i = 0; i < kPoolSize - 1; ++i) earlierLinks[i] = i + 1;
  earlierLinks[kPoolSize - 1] = 0;
}

bool CSegmentList::PushLast(const StreamSegment& segment) {
  if (records == nullptr || used >= kPoolSize) return false;
  const int32_t node = freeHead;
  // The next free node must be taken before earlierLinks[node] is overwritten with a list link.
  freeHead = earlierLinks[node];
  records[node] = segment;
  laterLinks[node] = node;
  // Only Clear empties the list, and it sets cursor and freeHead to 0, so the cursor already
  // stands on this first node.
  if (used == 0) {
    // The first push makes the node its own neighbour both ways.
    earlierLinks[node] = node;
    first = node;
  } else {
    earlierLinks[node] = last;
    laterLinks[last] = node;
  }
  last = node;
  ++used;
  return true;
}

// Mirror of PushLast: the same free chain and limit, but the new node goes before `first`. A full
// pool returns false and changes nothing.
bool CSegmentList::PushFirst(const StreamSegment& segment) {
  if (records == nullptr || used >= kPoolSize) return false;
  const int32_t node = freeHead;
  freeHead = earlierLinks[node];
  records[node] = segment;
  earlierLinks[node] = node;
  if (used == 0) {
    laterLinks[node] = node;
    last = node;
  } else {
    laterLinks[node] = first;
    earlierLinks[first] = node;
  }
  first = node;
  ++used;
  return true;
}

StreamSegment CSegmentList::PopLast() {
  if (records == nullptr) return StreamSegment{kInvalid, 0, 0};
  const int32_t node = last;
  // The only element is never unlinked: the list is never used empty.
  if (used <= 1) return records[node];
  // Read the neighbour before the link is reused for the free chain. With nodes 0, 1, 2 in use and
  // 3 free, last becomes 1, node 2 points to 3 and freeHead becomes 2.
  last = earlierLinks[node];
  laterLinks[last] = last;
  earlierLinks[node] = freeHead;
  freeHead = node;
  --used;
  // Keeps the cursor off a node that the next push will overwrite.
  if (cursor == node) cursor = last;
  return records[node];
}

StreamSegment CSegmentList::PopFirst() {
  if (records == nullptr) return StreamSegment{kInvalid, 0, 0};
  const int32_t node = first;
  // As in PopLast, a lone element is returned but stays in the list, so `used` does not fall to 0.
  if (used <= 1) return records[node];
  first = laterLinks[node];
  earlierLinks[first] = first;
  earlierLinks[node] = freeHead;
  freeHead = node;
  --used;
  if (cursor == node) cursor = first;
  return records[node];
}

StreamSegment CSegmentList::Last() const {
  return records != nullptr ? records[last] : StreamSegment{kInvalid, 0, 0};
}

StreamSegment CSegmentList::First() const {
  return records != nullptr ? records[first] : StreamSegment{kInvalid, 0, 0};
}

StreamSegment CSegmentList::CursorRecord() const {
  return records != nullptr ? records[cursor] : StreamSegment{kInvalid, 0, 0};
}

void CSegmentList::CursorToLast() { cursor = last; }

void CSegmentList::CursorToFirst() { cursor = first; }

bool CSegmentList::CursorEarlier() {
  // The test against `first` ends the walk; the self-link there would otherwise repeat the same
  // record forever.
  if (earlierLinks == nullptr || used == 0 || cursor == first) return false;
  cursor = earlierLinks[cursor];
  return true;
}

bool CSegmentList::CursorLater() {
  if (laterLinks == nullptr || used == 0 || cursor == last) return false;
  cursor = laterLinks[cursor];
  return true;
}

}  // namespace framelift
