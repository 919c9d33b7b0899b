// The forward start-code search shared by the header parser and the slice layer.
#include "bitstream/start_code_search.h"

namespace framelift {

void NextStartCode(COBitBuf& in) {
  if (!in.IsByteAligned()) in.GetByte();
  while (in.Status() == kOk) {
    const int32_t word = in.PeekWord();
    if (in.Status() != kOk) return;
    if (word != 0) {
      in.SkipBytes(1);
      continue;
    }
    in.SkipBytes(2);
    const uint8_t next = in.PeekByte();
    if (in.Status() != kOk) return;
    if (next == 1) {
      in.UnreadBytes(2);  // back onto the first 00 of 00 00 01
      return;
    }
    // 00 00 xx with xx != 01: the second zero may begin the prefix.
    in.UnreadBytes(1);
  }
}

}  // namespace framelift
