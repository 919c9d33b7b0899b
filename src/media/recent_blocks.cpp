// Keeping the blocks read most recently.
#include "media/recent_blocks.h"

#include <utility>

namespace framelift::media {

RecentBlocks::Bytes* RecentBlocks::Find(uint64_t index) {
  for (Block& block : blocks_) {
    if (block.index != index) continue;
    block.used = ++clock_;
    return &block.bytes;
  }
  return nullptr;
}

RecentBlocks::Bytes& RecentBlocks::Add(uint64_t index, Bytes bytes) {
  Block* slot = nullptr;
  if (blocks_.size() < capacity_) {
    blocks_.emplace_back();
    slot = &blocks_.back();
  } else {
    // The least recently used block, one that does not start a run if there is one.
    for (Block& block : blocks_) {
      if (slot == nullptr || (slot->runHead && !block.runHead) ||
          (slot->runHead == block.runHead && block.used < slot->used))
        slot = &block;
    }
  }
  slot->index = index;
  slot->used = ++clock_;
  slot->runHead = RunHead(index);
  slot->bytes = std::move(bytes);
  return slot->bytes;
}

}  // namespace framelift::media
