// The blocks of a file read most recently, kept so that reading them again (a back-off towards an
// earlier position, a seek near the bytes read for the rate) takes nothing more from the caller's
// reader. Only the first blocks of each run of reads (after a move to another offset) are kept,
// which is what a back-off window reads again of the run before it, unless every block is to be
// kept for a while (the last bytes of a file, read for its rate); the first blocks of runs are
// given up last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelift::media {

class RecentBlocks {
 public:
  static constexpr size_t kBlockSize = size_t{64} << 10;
  static constexpr size_t kRunHead = 16;  // blocks kept at the start of each run

  // Keeps up to `blocks` blocks (0: none).
  void Reserve(size_t blocks) { capacity_ = blocks; }
  bool Enabled() const { return capacity_ > 0; }
  // A block's bytes: from byte `from` of the block to its end (or the end of the file).
  struct Bytes {
    size_t from = 0;
    std::vector<uint8_t> data;
  };
  // The block of number `index` when kept, else null.
  Bytes* Find(uint64_t index);
  // A new run starts at block `index`: its first kRunHead blocks are kept.
  void StartRun(uint64_t index) { runStart_ = index; }
  // Keeps the other blocks read too, until called with false.
  void KeepEvery(bool every) { every_ = every; }
  // Whether block `index` is to be kept.
  bool Wanted(uint64_t index) const { return every_ || RunHead(index); }
  // Keeps `bytes` as block `index`, giving up another block if all are in use.
  Bytes& Add(uint64_t index, Bytes bytes);

 private:
  struct Block {
    uint64_t index = 0;
    uint64_t used = 0;
    bool runHead = false;
    Bytes bytes;
  };
  bool RunHead(uint64_t index) const { return index >= runStart_ && index - runStart_ < kRunHead; }

  std::vector<Block> blocks_;
  bool every_ = false;
  size_t capacity_ = 0;
  uint64_t clock_ = 0;
  uint64_t runStart_ = 0;
};

}  // namespace framelift::media
