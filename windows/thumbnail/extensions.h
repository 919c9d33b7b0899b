// The file types whose thumbnails the handler makes.
#ifndef FRAMELIFT_THUMBNAIL_EXTENSIONS_H
#define FRAMELIFT_THUMBNAIL_EXTENSIONS_H

#include <stddef.h>
#include <wchar.h>

namespace framelift::thumbnail {

// MPEG-1/2 by nature: DllRegisterServer registers these.
inline constexpr const wchar_t* kMpegExtensions[] = {L".mpg", L".mpeg", L".mpe", L".m1v", L".m2v",
                                                     L".mpv", L".vob", L".mod", L".tod", L".m2t"};
// Often other codecs (H.264 above all): registered only on request, through DllInstall.
inline constexpr const wchar_t* kOptInExtensions[] = {L".ts", L".m2ts", L".mts", L".mkv", L".mp4"};

inline constexpr size_t kExtensionCount =
    sizeof kMpegExtensions / sizeof kMpegExtensions[0] + sizeof kOptInExtensions / sizeof kOptInExtensions[0];

// A set of the extensions above, one bit each in the order of kMpegExtensions then kOptInExtensions.
using ExtensionSet = unsigned;
static_assert(kExtensionCount <= sizeof(ExtensionSet) * 8, "one bit per extension");

inline constexpr ExtensionSet kMpegSet = (1u << (sizeof kMpegExtensions / sizeof kMpegExtensions[0])) - 1;
inline constexpr ExtensionSet kAllSet = (1u << kExtensionCount) - 1;

// The extension of bit `index`.
const wchar_t* ExtensionAt(size_t index) noexcept;

// Parses DllInstall's command line: extensions separated by commas, semicolons or spaces, each with
// or without its dot, in any case ("ts,m2ts", ".TS; .mkv"; quotes are ignored). False (and *set untouched) when one of
// them is none of the above or the line names none.
bool ParseExtensionList(const wchar_t* line, ExtensionSet* set) noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_EXTENSIONS_H
