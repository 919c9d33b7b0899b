// The registry form of a GUID (as StringFromGUID2 writes it, without the ole32 import).
#include "handler_ids.h"

namespace framelift::thumbnail {

namespace {

wchar_t* PutHex(wchar_t* out, unsigned long value, int digits) noexcept {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
  return out;
}

}  // namespace

GuidText FormatGuid(const GUID& guid) noexcept {
  GuidText result;
  wchar_t* out = result.text;
  *out++ = L'{';
  out = PutHex(out, guid.Data1, 8);
  *out++ = L'-';
  out = PutHex(out, guid.Data2, 4);
  *out++ = L'-';
  out = PutHex(out, guid.Data3, 4);
  *out++ = L'-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) *out++ = L'-';
    out = PutHex(out, guid.Data4[i], 2);
  }
  *out++ = L'}';
  *out = L'\0';
  return result;
}

}  // namespace framelift::thumbnail
