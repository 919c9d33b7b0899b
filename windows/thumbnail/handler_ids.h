// The identifiers of the thumbnail handler, shared by the DLL and its test host.
#ifndef FRAMELIFT_THUMBNAIL_HANDLER_IDS_H
#define FRAMELIFT_THUMBNAIL_HANDLER_IDS_H

#include <windows.h>

namespace framelift::thumbnail {

// The class of framelift's thumbnail handler (made for it; no other class uses it).
inline constexpr CLSID kHandlerClsid = {0x468fdb51, 0xe257, 0x4660, {0x8a, 0xc9, 0xbb, 0x3c, 0x26, 0x31, 0x9d, 0x2c}};

// IThumbnailProvider, {E357FCCD-A995-4576-B01F-234630154E96} (Microsoft documentation of
// thumbcache.h). MinGW-w64's libuuid.a lacks it. The same GUID names the ShellEx subkey of a
// file type under which the shell looks for its thumbnail handler.
inline constexpr IID kThumbnailProviderIid = {0xe357fccd, 0xa995, 0x4576, {0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96}};

// A GUID as the registry writes it: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters.
struct GuidText {
  wchar_t text[39];
};
GuidText FormatGuid(const GUID& guid) noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_HANDLER_IDS_H
