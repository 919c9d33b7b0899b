// Doubly linked list of stream segments in a fixed pool of nodes.
#pragma once
#include <cstdint>
#include <memory>

#include "status.h"

namespace framelift {

// One run of stream bytes in the memory file.
struct StreamSegment {
  int32_t status;  // negative: no segment; else header bytes before the run
  int32_t offset;  // memory-file offset of the first byte of the run
  int32_t length;  // bytes in the run (0 allowed)
};

// Segments ordered by stream position, newest at `last`, oldest at `first`.
// A node whose link points at itself has no neighbour on that side. The list
// is never used empty: Clear is always followed by one push. At most kPoolSize
// segments are listed at once; a push onto a full pool is refused (false) and
// leaves the list as it was, and the only element is never popped.
class CSegmentList {
 public:
  static constexpr int32_t kPoolSize = 80;

  CSegmentList();
  ~CSegmentList();
  CSegmentList(const CSegmentList&) = delete;
  CSegmentList& operator=(const CSegmentList&) = delete;

  void Clear();
  bool PushLast(const StreamSegment& segment);
  bool PushFirst(const StreamSegment& segment);
  StreamSegment PopLast();
  StreamSegment PopFirst();
  StreamSegment Last() const;
  StreamSegment First() const;
  StreamSegment CursorRecord() const;
  void CursorToLast();
  void CursorToFirst();
  bool CursorEarlier();
  bool CursorLater();

  int32_t last;             // node of the newest segment
  int32_t first;            // node of the oldest segment
  int32_t freeHead;         // head of the free chain (through earlierLinks)
  std::unique_ptr<StreamSegment[]> records;  // kPoolSize records
  std::unique_ptr<int32_t[]> laterLinks;     // kPoolSize node indices
  std::unique_ptr<int32_t[]> earlierLinks;   // kPoolSize node indices
  int32_t cursor;           // node used by walks
  StatusCode status;        // 1 when the pool was allocated, -5 otherwise
  int32_t used;             // nodes listed, 0..kPoolSize
};

}  // namespace framelift
