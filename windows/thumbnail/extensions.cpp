/*
 * Translates between file extensions and the bits of an ExtensionSet. Indexes run through the
 * first table and on into the second, so ".ts" is bit 10 and the list "ts,m2ts" parses to 0xC00.
 */
#include "extensions.h"

#include <wctype.h>

namespace framelift::thumbnail {

namespace {

constexpr size_t kMpegCount = sizeof kMpegExtensions / sizeof kMpegExtensions[0];

bool IsSeparator(wchar_t c) noexcept { return c == L',' || c == L';' || c == L' ' || c == L'\t' || c == L'"'; }

// The index of the extension spelt by [begin, end) (no dot), or kExtensionCount.
size_t FindExtension(const wchar_t* begin, const wchar_t* end) noexcept {
  for (size_t index = 0; index < kExtensionCount; ++index) {
    const wchar_t* known = ExtensionAt(index) + 1;  // after the dot
    const wchar_t* p = begin;
    // Only the input is lowered, so the table entries must be in lower case.
    while (p != end && *known != L'\0' && towlower(*p) == *known) {
      ++p;
      ++known;
    }
    // Both must end together: "mpeg" is not taken for ".mpe", nor "m2t" for ".m2ts".
    if (p == end && *known == L'\0') return index;
  }
  return kExtensionCount;
}

}  // namespace

const wchar_t* ExtensionAt(size_t index) noexcept {
  return index < kMpegCount ? kMpegExtensions[index] : kOptInExtensions[index - kMpegCount];
}

bool ParseExtensionList(const wchar_t* line, ExtensionSet* set) noexcept {
  if (line == nullptr) return false;
  ExtensionSet found = 0;
  const wchar_t* p = line;
  while (*p != L'\0') {
    while (IsSeparator(*p)) ++p;
    if (*p == L'\0') break;
    // A lone dot leaves an empty word, which matches no entry and refuses the list.
    if (*p == L'.') ++p;
    const wchar_t* begin = p;
    while (*p != L'\0' && !IsSeparator(*p)) ++p;
    const size_t index = FindExtension(begin, p);
    if (index == kExtensionCount) return false;
    found |= 1u << index;
  }
  if (found == 0) return false;
  *set = found;
  return true;
}

}  // namespace framelift::thumbnail
