// A host of the shell thumbnail handler framelift_thumbnail.dll, as the shell uses it: an
// apartment-threaded thread looks the handler's class up from each file type (AssocQueryString,
// ASSOCSTR_SHELLEXTENSION with IThumbnailProvider's GUID), activates it with CoCreateInstance,
// initialises it from a stream and asks for bitmaps. Wine's own shell route to a thumbnail
// (IShellItemImageFactory) gives a placeholder bitmap, so the host calls the handler itself.
//
//   thumbnail_host --print-clsid
//   thumbnail_host --dll PATH [--refs DIR] [--work DIR] [--quick]
//                  [--present EXT...] [--absent EXT...] [--good FILE...] [--bad FILE...] [--maybe FILE...]
//
// --dll is the DLL that the registry must lead this host's architecture to. With --refs, every
// bitmap of a --good file at 32, 96, 256 and 1024 must equal DIR\NAME.SIZE.ppm (the Linux tool's
// `--thumbnail SIZE --format ppm`), from a memory stream and from a file stream alike. --bad files
// must fail; --maybe files (fuzzer finds) may give a picture or fail, but neither crash nor hang.
// --quick checks the look-ups, the activation and one bitmap only. Prints each failure and ends
// with "N passed, N failed".
#include <windows.h>

#include <psapi.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "handler_ids.h"

using framelift::thumbnail::FormatGuid;
using framelift::thumbnail::kHandlerClsid;
using framelift::thumbnail::kThumbnailProviderIid;

namespace {

// CheckPictures takes a pointer and a count, so kSizes + 1 with a count of 1 means 96 alone, which
// the --quick run and the stream without Stat use. Changing the order here changes that size.
const UINT kSizes[] = {32, 96, 256, 1024};
// A call that takes longer has hung: the handler's time budget is a few seconds.
const ULONGLONG kHangMs = 15000;

// Check adds to these and main turns `failed` into the exit status. They are plain ints, so checks
// must stay on one thread.
int passed, failed;

// A failed check is counted and printed, but control returns to the caller, so code that needs the
// checked thing must test it again. The message arguments are evaluated on success too and must be
// valid in both cases.
void Check(bool ok, const char* format, ...) {
  if (ok) {
    ++passed;
    return;
  }
  ++failed;
  va_list args;
  va_start(args, format);
  // The pointer size gives 32 or 64, which tells the output of the two builds apart in one log.
  fprintf(stderr, "thumbnail_host (%d-bit): FAIL: ", static_cast<int>(sizeof(void*) * 8));
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
}

// Arguments of main come in the ANSI code page, hence CP_ACP. The length counts the terminator:
// "abc" gives 4, so the string gets 3 characters and the second call writes its fourth on the
// string's own terminator. Length 1 (empty text) and 0 (failure) both give an empty string.
std::wstring Wide(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  return wide;
}

// Both separators count, as Windows takes either: "C:\clips/a.mpg" gives "a.mpg". A path without a
// separator comes back whole.
std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// False means that the file could not be opened, and `bytes` then keeps its old contents. An empty
// file gives true and no bytes.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  fclose(file);
  return true;
}

// Takes the pointer by reference and nulls it, so a second Release of the same variable does
// nothing and a later null test tells the truth.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// A `count` below bytes.size() gives a stream cut short, which CheckBadInputs relies on. The
// stream has its own copy of the data, so the vector may be refilled afterwards. With a count of 0
// the address of a static byte is passed, since an empty vector's data() may be null.
IStream* MemoryStream(const std::vector<unsigned char>& bytes, size_t count) {
  static const unsigned char kNothing = 0;
  return SHCreateMemStream(count > 0 ? bytes.data() : &kNothing, static_cast<UINT>(count));
}

// Gives null when the file cannot be opened; ProviderFor then counts the failure. Otherwise the
// caller owns one reference.
IStream* FileStream(const std::string& path) {
  IStream* stream = nullptr;
  if (FAILED(SHCreateStreamOnFileEx(Wide(path.c_str()).c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                    FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream)))
    return nullptr;
  return stream;
}

// A file stream that, unlike the system's, lets the file be renamed or deleted while it is open
// (FILE_SHARE_DELETE), as a shell that wants no lock on the file opens it.
class SharingFileStream final : public IStream {
 public:
  // Takes over the handle, which the destructor closes when the last reference goes.
  explicit SharingFileStream(HANDLE file) : file_(file) {}
  ~SharingFileStream() { CloseHandle(file_); }
  // Windows lets an open file be renamed only if its open handles share deletion, so CheckRename
  // would fail without FILE_SHARE_DELETE here. The new object's first reference belongs to the
  // caller.
  static IStream* Open(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path.c_str()).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : new SharingFileStream(file);
  }

  // One base chain leads to all three interfaces, so one pointer answers for each of them. On
  // refusal the output is nulled, as COM requires, so a caller can't use a stale pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The count is copied to `left` first, because the member is gone once `delete this` has run.
  // The count is not atomic, so references must be taken and dropped on one thread.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // A short read at the end of the file is a success told by S_FALSE: 4096 bytes asked with 100
  // left gives a count of 100. COM lets the caller pass null for `got`, so the count goes through
  // a local.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* got) override {
    DWORD count = 0;
    if (!::ReadFile(file_, buffer, size, &count, nullptr)) return STG_E_READFAULT;
    if (got != nullptr) *got = count;
    return count < size ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  // The origin goes through unchanged because STREAM_SEEK_SET, CUR and END have the same values
  // (0, 1, 2) as FILE_BEGIN, CURRENT and END. A move to before the start of the file fails.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LARGE_INTEGER now;
    if (!SetFilePointerEx(file_, move, &now, origin)) return STG_E_INVALIDFUNCTION;
    if (position != nullptr) position->QuadPart = now.QuadPart;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  // The stream refuses writes, so there is nothing to flush and success is the honest answer.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  // The flags are ignored and pwcsName stays null from the memset, so a caller that asks for the
  // name gets none and has nothing to free.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return STG_E_ACCESSDENIED;
    memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size.QuadPart;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  HANDLE file_;
  // Starts at 1 for whoever called new; that holder must call Release rather than delete.
  ULONG references_ = 1;
};

// A stream over a memory stream that fails as told: every Read past `readLimit` bytes read in all
// fails with STG_E_READFAULT, and Stat fails when `statFails`.
class FaultyStream final : public IStream {
 public:
  // Takes over the caller's reference to `inner` without an AddRef, and the destructor gives it
  // back. `inner` must not be null. A limit of ~0ull means that no read fails, a limit of 0 that
  // the first read of any bytes does.
  FaultyStream(IStream* inner, ULONGLONG readLimit, bool statFails)
      : inner_(inner), readLimit_(readLimit), statFails_(statFails) {}
  ~FaultyStream() { inner_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* got) override {
    // The size asked for is tested, not the size that would arrive. With a limit of 4096, one read
    // of 4096 passes and the next byte fails, while a first read of 8192 fails whole and delivers
    // nothing.
    if (readSoFar_ + size > readLimit_) return STG_E_READFAULT;
    ULONG count = 0;
    const HRESULT result = inner_->Read(buffer, size, &count);
    // Counts the bytes delivered, so a short read adds what came. Seek does not lower the sum: a
    // range read twice counts twice, against the limit and in BytesRead.
    readSoFar_ += count;
    if (got != nullptr) *got = count;
    return result;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return inner_->Seek(move, origin, position);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    // The refusal leaves `stat` untouched, so the handler has no size to take from it.
    return statFails_ ? E_NOTIMPL : inner_->Stat(stat, flags);
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
  ULONGLONG BytesRead() const { return readSoFar_; }

 private:
  IStream* inner_;
  ULONGLONG readLimit_;
  bool statFails_;
  ULONGLONG readSoFar_ = 0;
  ULONG references_ = 1;
};

// A handler activated through the registry, as the shell does.
IThumbnailProvider* Activate(HRESULT* result = nullptr) {
  IThumbnailProvider* provider = nullptr;
  // COM must be initialised on this thread first. An in-process server is loaded into this
  // process, so the registration used is the one for this build's bitness.
  const HRESULT made = CoCreateInstance(kHandlerClsid, nullptr, CLSCTX_INPROC_SERVER, kThumbnailProviderIid,
                                        reinterpret_cast<void**>(&provider));
  if (result != nullptr) *result = made;
  return SUCCEEDED(made) ? provider : nullptr;
}

// The second interface is needed for this one call only. Releasing it leaves the object alive
// through `provider`. If the object lacks the interface, that error is returned in place of
// Initialize's.
HRESULT InitializeWith(IThumbnailProvider* provider, IStream* stream) {
  IInitializeWithStream* initialize = nullptr;
  HRESULT result = provider->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize));
  if (FAILED(result)) return result;
  result = initialize->Initialize(stream, STGM_READ);
  initialize->Release();
  return result;
}

// A handler initialised from `stream` (released here either way), or null.
IThumbnailProvider* ProviderFor(IStream* stream, const char* what) {
  if (stream == nullptr) {
    Check(false, "%s: no stream", what);
    return nullptr;
  }
  IThumbnailProvider* provider = Activate();
  Check(provider != nullptr, "%s: CoCreateInstance failed", what);
  if (provider != nullptr) {
    const HRESULT result = InitializeWith(provider, stream);
    Check(result == S_OK, "%s: Initialize gives 0x%08lx", what, static_cast<unsigned long>(result));
    // A handler that refused its stream is dropped and nulled here, so callers need to test only
    // for null, and the failure is already counted.
    if (result != S_OK) Release(provider);
  }
  // Drops the host's reference before any bitmap is asked for, so the later GetThumbnail calls
  // also test that the handler holds a reference of its own. A caller that wants the stream
  // afterwards must AddRef it beforehand.
  stream->Release();
  return provider;
}

// Rows have no padding: pixel i starts at rgb[3 * i], and ReadPpm makes sure that rgb holds
// exactly 3 * width * height bytes.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // top-down rows of R, G, B
};

// Reads a binary PPM (P6, maxval 255) as the Linux tool writes it.
bool ReadPpm(const std::string& path, Picture* picture) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, &bytes) || bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
  size_t at = 2;
  // Width, height and maxval, in file order. "P6 96 54 255" gives 96, 54 and 255, to be followed
  // by 96 * 54 * 3 = 15552 bytes. A field with no digit ends the read with false, so a header with
  // a # comment is not accepted.
  int fields[3];
  for (int& field : fields) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
    field = 0;
    const size_t start = at;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') field = field * 10 + (bytes[at++] - '0');
    if (at == start) return false;
  }
  ++at;  // the single whitespace byte after maxval
  if (fields[2] != 255) return false;
  picture->width = fields[0];
  picture->height = fields[1];
  const size_t count = static_cast<size_t>(fields[0]) * fields[1] * 3;
  // Too few or too many bytes both fail, which keeps CheckBitmap's reads of rgb within range.
  // Width and height are already set by now, so `picture` means something only when the result is
  // true.
  if (bytes.size() - at != count) return false;
  picture->rgb.assign(bytes.begin() + at, bytes.end());
  return true;
}

// Checks what GetThumbnail gave at `cx`: a 32-bit top-down DIB section, WTSAT_RGB, long side
// min(cx, picture), every pixel B, G, R, 255; and, with a reference, equal to it. The rows are read
// back top-down through GetDIBits, as a consumer of the bitmap sees them, and compared with the
// section's own memory, which is top-down when the two agree.
void CheckBitmap(HBITMAP bitmap, WTS_ALPHATYPE alpha, UINT cx, const Picture* reference, const char* what) {
  DIBSECTION section;
  memset(&section, 0, sizeof section);
  // The returned size tells the kinds apart: for a bitmap that is no DIB section GetObject fills
  // in only the smaller BITMAP part.
  if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) {
    Check(false, "%s at %u: not a DIB section", what, cx);
    return;
  }
  const int width = section.dsBm.bmWidth, height = section.dsBm.bmHeight;
  // The loops below depend on this test. With a stride of exactly 4 * width, pixel i lies at bits
  // + 4 * i with no row arithmetic; a picture 96 wide has rows of 384 bytes.
  const bool shape = alpha == WTSAT_RGB && section.dsBm.bmBitsPixel == 32 && section.dsBmih.biCompression == BI_RGB &&
                     width > 0 && height > 0 && section.dsBm.bmBits != nullptr && section.dsBm.bmWidthBytes == 4 * width;
  Check(shape, "%s at %u: alpha %d, %d bits, %d x %d (want WTSAT_RGB, 32 bits)", what, cx, static_cast<int>(alpha),
        section.dsBm.bmBitsPixel, width, height);
  if (!shape) return;
  const int longSide = width > height ? width : height;
  // Only the upper bound is tested here. The exact width and height are checked further down, and
  // only when there is a reference.
  Check(longSide <= static_cast<int>(cx), "%s at %u: %d x %d is larger", what, cx, width, height);
  const unsigned char* bits = static_cast<const unsigned char*>(section.dsBm.bmBits);
  const size_t pixels = static_cast<size_t>(width) * height;
  bool opaque = true;
  for (size_t i = 0; i < pixels && opaque; ++i) opaque = bits[4 * i + 3] == 255;
  Check(opaque, "%s at %u: a pixel's fourth byte is not 255", what, cx);

  std::vector<unsigned char> rows(4 * pixels);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows. A positive one would deliver the bottom
  // row first, and the comparison with the section's memory would fail for a correct bitmap.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  const int lines = GetDIBits(dc, bitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  Check(lines == height, "%s at %u: GetDIBits gives %d rows of %d", what, cx, lines, height);
  if (lines != height) return;
  bool same = true;
  // Three bytes a pixel are compared, because the fourth has no meaning in a 32-bit BI_RGB bitmap
  // and GetDIBits need not carry it over. The section's own fourth bytes were checked above.
  for (size_t i = 0; i < pixels && same; ++i) same = memcmp(bits + 4 * i, rows.data() + 4 * i, 3) == 0;
  Check(same, "%s at %u: the section's rows are not top-down", what, cx);
  if (reference == nullptr) return;
  if (reference->width != width || reference->height != height) {
    Check(false, "%s at %u: %d x %d, the Linux tool gives %d x %d", what, cx, width, height, reference->width,
          reference->height);
    return;
  }
  // Stays at `pixels` while no difference is found, else becomes the index of the first differing
  // pixel. The bitmap holds B, G, R and the reference R, G, B, hence the crossed offsets. At width
  // 96 an index of 200 is reported as pixel (8, 2).
  size_t differ = pixels;
  for (size_t i = 0; i < pixels && differ == pixels; ++i) {
    if (rows[4 * i] != reference->rgb[3 * i + 2] || rows[4 * i + 1] != reference->rgb[3 * i + 1] ||
        rows[4 * i + 2] != reference->rgb[3 * i])
      differ = i;
  }
  Check(differ == pixels, "%s at %u: pixel (%d, %d) differs from the Linux tool's", what, cx,
        static_cast<int>(differ % width), static_cast<int>(differ / width));
}

// `*bitmap` must be null on entry, or an old handle could pass for a result when the handler
// writes nothing. A bitmap that comes back belongs to the caller, who must delete it.
HRESULT Thumbnail(IThumbnailProvider* provider, UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alpha, const char* what) {
  const ULONGLONG start = GetTickCount64();
  const HRESULT result = provider->GetThumbnail(cx, bitmap, alpha);
  const ULONGLONG took = GetTickCount64() - start;
  Check(took < kHangMs, "%s at %u: GetThumbnail took %lu ms", what, cx, static_cast<unsigned long>(took));
  // Tests both directions: a success without a bitmap fails, and so does an error that leaves one
  // behind.
  Check(SUCCEEDED(result) == (*bitmap != nullptr), "%s at %u: result 0x%08lx with bitmap %p", what, cx,
        static_cast<unsigned long>(result), static_cast<void*>(*bitmap));
  return result;
}

// Extensions go to AssocQueryStringW as typed, so they need their leading dot. `quick` selects the
// short run in main, and empty `refs` or `work` switch off the checks that need them.
struct Options {
  std::string dll, refs, work;
  bool quick = false;
  std::vector<std::string> present, absent, good, bad, maybe;
};

void CheckLookups(const Options& options) {
  const std::wstring clsid = FormatGuid(kHandlerClsid).text;
  const std::wstring shellEx = FormatGuid(kThumbnailProviderIid).text;
  // The first pass covers --present, where the handler must be ours, the second --absent, where it
  // must not be. An absent type passes with no handler at all as well as with another program's.
  for (int expected = 1; expected >= 0; --expected) {
    for (const std::string& extension : expected ? options.present : options.absent) {
      wchar_t found[64] = L"";
      // The call wants a length in characters, not bytes, hence the division. A GUID in braces
      // takes 38 characters and a terminator, so 64 is ample. The comparison ignores case because
      // hex digits may be registered in either.
      DWORD length = sizeof found / sizeof found[0];
      const HRESULT result = AssocQueryStringW(0, ASSOCSTR_SHELLEXTENSION, Wide(extension.c_str()).c_str(),
                                               shellEx.c_str(), found, &length);
      const bool ours = SUCCEEDED(result) && _wcsicmp(found, clsid.c_str()) == 0;
      Check(ours == (expected == 1), "%s: the shell's thumbnail handler is %ls (result 0x%08lx)", extension.c_str(),
            SUCCEEDED(result) ? found : L"none", static_cast<unsigned long>(result));
    }
  }
}

// The registry leads to --dll, and the object has the interfaces of a thumbnail handler only.
void CheckActivation(const Options& options) {
  HRESULT result;
  IThumbnailProvider* provider = Activate(&result);
  Check(provider != nullptr, "CoCreateInstance gives 0x%08lx", static_cast<unsigned long>(result));
  if (provider == nullptr) return;
  // Finds the DLL that the activation just loaded, without adding a reference, so it must come
  // after Activate. If no such module is loaded, `path` stays empty and the comparison fails. As
  // only case is ignored, --dll must be spelled as the full path that Windows reports.
  HMODULE module = GetModuleHandleW(L"framelift_thumbnail.dll");
  wchar_t path[MAX_PATH] = L"";
  if (module != nullptr) GetModuleFileNameW(module, path, MAX_PATH);
  Check(_wcsicmp(path, Wide(options.dll.c_str()).c_str()) == 0, "the handler loaded is %ls, not %s", path,
        options.dll.c_str());

  IInitializeWithStream* initialize = nullptr;
  IUnknown* fromProvider = nullptr;
  IUnknown* fromInitialize = nullptr;
  IPersistFile* persist = reinterpret_cast<IPersistFile*>(&result);  // must be cleared
  Check(provider->QueryInterface(IID_IInitializeWithStream, reinterpret_cast<void**>(&initialize)) == S_OK,
        "no IInitializeWithStream");
  // COM identity: asking any interface of an object for IUnknown must give the same pointer. The
  // null test stands before the call through `initialize`, which the && order protects.
  Check(provider->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromProvider)) == S_OK &&
            initialize != nullptr &&
            initialize->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromInitialize)) == S_OK &&
            fromProvider == fromInitialize,
        "IUnknown is not one object");
  Check(provider->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)) == E_NOINTERFACE &&
            persist == nullptr,
        "IPersistFile is given");
  Check(provider->QueryInterface(kThumbnailProviderIid, nullptr) == E_POINTER, "QueryInterface into null");

  // Starts as a non-null value that is never used as a bitmap, and alpha as WTSAT_ARGB, so the
  // check can see that the failing call really reset both outputs.
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(&result);
  WTS_ALPHATYPE alpha = WTSAT_ARGB;
  Check(FAILED(provider->GetThumbnail(96, &bitmap, &alpha)) && bitmap == nullptr && alpha == WTSAT_UNKNOWN,
        "GetThumbnail before Initialize");
  if (initialize != nullptr) {
    // The refused call must not count as the one Initialize allowed: the next one, with a real
    // stream, still has to give S_OK. An empty stream is enough for it, since bad content is
    // expected to show in GetThumbnail.
    Check(initialize->Initialize(nullptr, STGM_READ) == E_INVALIDARG, "Initialize with no stream");
    std::vector<unsigned char> none;
    IStream* first = MemoryStream(none, 0);
    IStream* second = MemoryStream(none, 0);
    Check(initialize->Initialize(first, STGM_READ) == S_OK, "Initialize");
    Check(initialize->Initialize(second, STGM_READ) == HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED),
          "a second Initialize is not ERROR_ALREADY_INITIALIZED");
    Release(first);
    Release(second);
  }
  // Comes after Initialize so that E_POINTER can be put down to the null output and not to a
  // missing stream.
  Check(provider->GetThumbnail(96, nullptr, &alpha) == E_POINTER, "GetThumbnail into null");
  Release(fromProvider);
  Release(fromInitialize);
  Release(initialize);
  Release(provider);
}

// The exports themselves, called as COM calls them.
void CheckExports(const Options& options) {
  HMODULE dll = LoadLibraryW(Wide(options.dll.c_str()).c_str());
  Check(dll != nullptr, "LoadLibrary %s", options.dll.c_str());
  if (dll == nullptr) return;
  typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
  typedef HRESULT(STDAPICALLTYPE * CanUnloadNowFn)();
  // The detour through void (*)() keeps GCC from warning about a cast between unlike function
  // types; the pointer itself does not change.
  GetClassObjectFn getClassObject =
      reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllGetClassObject")));
  CanUnloadNowFn canUnloadNow =
      reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllCanUnloadNow")));
  Check(getClassObject != nullptr && canUnloadNow != nullptr, "DllGetClassObject or DllCanUnloadNow missing");
  if (getClassObject != nullptr && canUnloadNow != nullptr) {
    // Any non-null address will do. It is not read through, and finding null afterwards shows that
    // the failing call cleared its output.
    void* object = &passed;
    Check(getClassObject(IID_IUnknown, IID_IClassFactory, &object) == CLASS_E_CLASSNOTAVAILABLE && object == nullptr,
          "DllGetClassObject of another class");
    // Holds only if CheckActivation has let go of everything it took, because the module, and with
    // it the count of live objects, is shared within the process.
    Check(canUnloadNow() == S_OK, "DllCanUnloadNow with nothing alive");
    IClassFactory* factory = nullptr;
    Check(getClassObject(kHandlerClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK,
          "DllGetClassObject");
    if (factory != nullptr) {
      // Any non-null outer object makes this a request for aggregation, so the factory itself
      // serves. IUnknown is the one interface COM allows in such a request, so the refusal can't
      // be blamed on the interface asked for.
      IUnknown* outer = factory;
      object = &passed;
      Check(factory->CreateInstance(outer, IID_IUnknown, &object) == CLASS_E_NOAGGREGATION && object == nullptr,
            "aggregation is not refused");
      object = &passed;
      Check(factory->CreateInstance(nullptr, IID_IClassFactory, &object) == E_NOINTERFACE && object == nullptr,
            "CreateInstance of an interface the handler lacks");
      IUnknown* handler = nullptr;
      Check(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&handler)) == S_OK,
            "CreateInstance");
      // The factory goes first, so that the S_FALSE expected next is due to the handler alone and
      // the S_OK after it to the handler's release.
      Release(factory);
      Check(canUnloadNow() == S_FALSE, "DllCanUnloadNow while a handler is alive");
      Release(handler);
      Check(canUnloadNow() == S_OK, "DllCanUnloadNow after the last release");
    }
  }
  FreeLibrary(dll);
}

// The reference of `file` at `cx`, loaded once; null without --refs (then only the shape is checked).
const Picture* Reference(const Options& options, const std::string& file, UINT cx) {
  // The key is the full path, which includes the size: `a.mpg` at 96 is looked up as
  // DIR\a.mpg.96.ppm. Adding an entry may move the others, so a returned pointer is good only
  // until the next load; CheckPictures uses it at once. A file that can't be read is not
  // remembered and fails again at each request.
  static std::vector<std::pair<std::string, Picture>> loaded;
  if (options.refs.empty()) return nullptr;
  const std::string path = options.refs + "\\" + BaseName(file) + "." + std::to_string(cx) + ".ppm";
  for (const auto& entry : loaded)
    if (entry.first == path) return &entry.second;
  Picture picture;
  if (!ReadPpm(path, &picture)) {
    Check(false, "no reference %s", path.c_str());
    return nullptr;
  }
  loaded.emplace_back(path, std::move(picture));
  return &loaded.back().second;
}

void CheckPictures(IThumbnailProvider* provider, const Options& options, const std::string& file, const char* kind,
                   const UINT* sizes, size_t sizeCount) {
  // ProviderFor has already counted this failure. One provider serves all the sizes in turn, so
  // the handler must be able to give a picture again from a stream it has already read.
  if (provider == nullptr) return;
  const std::string what = BaseName(file) + " (" + kind + ")";
  for (size_t i = 0; i < sizeCount; ++i) {
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    const HRESULT result = Thumbnail(provider, sizes[i], &bitmap, &alpha, what.c_str());
    Check(result == S_OK, "%s at %u: GetThumbnail gives 0x%08lx", what.c_str(), sizes[i],
          static_cast<unsigned long>(result));
    if (bitmap == nullptr) continue;
    CheckBitmap(bitmap, alpha, sizes[i], Reference(options, file, sizes[i]), what.c_str());
    Check(DeleteObject(bitmap) != 0, "%s: DeleteObject of the bitmap", what.c_str());
  }
}

void CheckGoodFiles(const Options& options) {
  for (const std::string& file : options.good) {
    std::vector<unsigned char> bytes;
    Check(ReadWholeFile(file, &bytes), "cannot read %s", file.c_str());
    IThumbnailProvider* provider = ProviderFor(MemoryStream(bytes, bytes.size()), "memory stream");
    CheckPictures(provider, options, file, "memory stream", kSizes, sizeof kSizes / sizeof kSizes[0]);
    Release(provider);
    provider = ProviderFor(FileStream(file), "file stream");
    CheckPictures(provider, options, file, "file stream", kSizes, sizeof kSizes / sizeof kSizes[0]);
    Release(provider);
    // A stream whose size Stat does not give: the handler finds the end by seeking. It reads what
    // the picture needs, not the whole file (a large one holds more than it needs).
    FaultyStream* counted = new FaultyStream(MemoryStream(bytes, bytes.size()), ~0ull, true);
    // Keeps the stream alive for BytesRead. ProviderFor releases the first reference, and if the
    // handler could not be made, nobody else would hold one.
    counted->AddRef();
    provider = ProviderFor(counted, "stream without Stat");
    CheckPictures(provider, options, file, "stream without Stat", kSizes + 1, 1);
    // Files up to 1 MiB are exempt, as a single picture may take all of a small file.
    if (bytes.size() > (1u << 20))
      Check(counted->BytesRead() < bytes.size(), "%s: %lu of %lu bytes read for one picture", file.c_str(),
            static_cast<unsigned long>(counted->BytesRead()), static_cast<unsigned long>(bytes.size()));
    Release(provider);
    counted->Release();
  }
}

// A failure HRESULT and no bitmap (`mustFail`), or else either that or a well-formed bitmap.
void CheckDamaged(IStream* stream, const std::string& what, bool mustFail) {
  // ProviderFor expects Initialize to succeed on damaged data too; the failure has to come from
  // GetThumbnail. Without `mustFail`, the time limit and the match of result and bitmap are still
  // checked, inside Thumbnail.
  IThumbnailProvider* provider = ProviderFor(stream, what.c_str());
  if (provider == nullptr) return;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  const HRESULT result = Thumbnail(provider, 96, &bitmap, &alpha, what.c_str());
  if (mustFail) Check(FAILED(result), "%s: GetThumbnail gives 0x%08lx", what.c_str(), static_cast<unsigned long>(result));
  if (bitmap != nullptr) {
    CheckBitmap(bitmap, alpha, 96, nullptr, what.c_str());
    DeleteObject(bitmap);
  }
  Release(provider);
}

// Gives the index of the first zero byte of the code, or the size when there is none: 00 00 01 B3
// 00 00 01 00 gives 4. Writing the bound as i + 3 < size keeps inputs under 4 bytes from wrapping
// around.
size_t FirstPictureStart(const std::vector<unsigned char>& bytes) {
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0) return i;
  return bytes.size();
}

void CheckBadInputs(const Options& options) {
  for (int mustFail = 1; mustFail >= 0; --mustFail) {
    for (const std::string& file : mustFail ? options.bad : options.maybe) {
      std::vector<unsigned char> bytes;
      Check(ReadWholeFile(file, &bytes), "cannot read %s", file.c_str());
      CheckDamaged(MemoryStream(bytes, bytes.size()), BaseName(file), mustFail == 1);
    }
  }
  std::vector<unsigned char> made(65536, 0);
  CheckDamaged(MemoryStream(made, 0), "an empty stream", true);
  CheckDamaged(MemoryStream(made, made.size()), "64 KiB of zero bytes", true);
  // A fixed seed makes the same bytes on each run, so a failure can be repeated. The top byte is
  // taken because the low bits of such a generator repeat after short periods. The first byte is
  // 5.
  uint32_t state = 12345;
  for (unsigned char& byte : made) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  CheckDamaged(MemoryStream(made, made.size()), "64 KiB of random bytes", true);
  for (const std::string& file : options.good) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(file, &bytes)) continue;
    const std::string name = BaseName(file);
    // Cut before the first picture start code (ISO/IEC 13818-2 6.2.3, 00 00 01 00) the file holds
    // no picture; cut later it may still hold one (the library conceals what is missing).
    const size_t picture = FirstPictureStart(bytes);
    // With 800000 bytes and the first picture at 150, the cuts are 4, 150, 100000 and 400000. The
    // first two must fail, since a cut at 150 keeps bytes 0 to 149 and so loses the start code;
    // the other two may go either way.
    const size_t cuts[] = {4, picture, bytes.size() / 8, bytes.size() / 2};
    for (size_t cut : cuts) {
      // Nothing would be cut off. This also skips `picture` when no start code was found, as it
      // then equals the size.
      if (cut >= bytes.size()) continue;
      CheckDamaged(MemoryStream(bytes, cut), name + " cut at " + std::to_string(cut), cut <= picture);
    }
    // Reads that fail, from the first one on or after some kilobytes.
    CheckDamaged(new FaultyStream(MemoryStream(bytes, bytes.size()), 0, false), name + " unreadable", true);
    CheckDamaged(new FaultyStream(MemoryStream(bytes, bytes.size()), 4096, false), name + " unreadable after 4 KiB",
                 true);
  }
}

// The handler holds the file only through the host's stream (one that shares deletion): the file
// can be renamed meanwhile, and read on through the stream.
void CheckRename(const Options& options) {
  if (options.good.empty() || options.work.empty()) return;
  // The bitness in the name keeps a 32-bit and a 64-bit host from touching each other's files in
  // one work directory.
  const std::string original = options.work + "\\rename_me_" + std::to_string(sizeof(void*) * 8) + ".mpg";
  const std::string renamed = options.work + "\\renamed_" + std::to_string(sizeof(void*) * 8) + ".mpg";
  // MoveFileA does not replace an existing file, so a leftover from an earlier run would make the
  // rename fail.
  DeleteFileA(renamed.c_str());
  Check(CopyFileA(options.good[0].c_str(), original.c_str(), FALSE) != 0, "copy to %s", original.c_str());
  IThumbnailProvider* provider = ProviderFor(SharingFileStream::Open(original), "file to rename");
  if (provider == nullptr) return;
  HBITMAP bitmap = nullptr;
  WTS_ALPHATYPE alpha;
  Check(Thumbnail(provider, 96, &bitmap, &alpha, "file to rename") == S_OK, "thumbnail of the file to rename");
  if (bitmap != nullptr) DeleteObject(bitmap);
  const BOOL moved = MoveFileA(original.c_str(), renamed.c_str());
  // Read before Check, whose own output calls may change the last error. It has meaning only when
  // the move failed.
  const DWORD error = GetLastError();
  Check(moved != 0, "rename while the handler holds the file: error %lu", static_cast<unsigned long>(error));
  // The old handle is deleted but not cleared by DeleteObject; without this line it would look
  // like a result of the second call.
  bitmap = nullptr;
  Check(Thumbnail(provider, 96, &bitmap, &alpha, "renamed file") == S_OK, "thumbnail after the rename");
  if (bitmap != nullptr) DeleteObject(bitmap);
  // Closes the stream first, as a file deleted while open stays until its last handle is closed.
  // Both names are deleted because the rename decides which of them exists.
  Release(provider);
  DeleteFileA(renamed.c_str());
  DeleteFileA(original.c_str());
}

// The process's committed private memory.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters;
  memset(&counters, 0, sizeof counters);
  counters.cb = sizeof counters;
  // If this fails, the zeroed struct gives 0, which CheckNoGrowth rejects through its memoryBefore
  // > 0 test.
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// 200 calls leave no GDI object and no memory behind.
void CheckNoGrowth(const Options& options) {
  if (options.good.empty()) return;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(options.good[0], &bytes)) return;
  IThumbnailProvider* provider = ProviderFor(MemoryStream(bytes, bytes.size()), "repeated calls");
  if (provider == nullptr) return;
  DWORD gdiBefore = 0;
  SIZE_T memoryBefore = 0;
  int failures = 0;
  for (int call = 0; call < 220; ++call) {
    // Calls 0 to 19 are warm-up; the measured span is the 200 calls from 20 to 219.
    if (call == 20) {  // after the first calls have set up what stays
      gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
      memoryBefore = PrivateBytes();
    }
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha;
    // Calls the handler directly, because Thumbnail would add two passed checks a call to the
    // totals. The || deletes a bitmap only after S_OK and counts each bad call once.
    if (provider->GetThumbnail(96, &bitmap, &alpha) != S_OK || !DeleteObject(bitmap)) ++failures;
  }
  // Measured while the provider is still alive, as at the start, so that its own memory does not
  // hide growth.
  const DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const SIZE_T memoryAfter = PrivateBytes();
  Release(provider);
  Check(failures == 0, "%d of 220 repeated calls failed", failures);
  // Wine counts no GDI objects (GetGuiResources gives 0): there, the import check of
  // scripts/check-windows.sh stands for this one (the handler makes no GDI object but the bitmap).
  if (gdiBefore != 0 || gdiAfter != 0)
    Check(gdiAfter == gdiBefore, "GDI objects %lu before 200 calls, %lu after", static_cast<unsigned long>(gdiBefore),
          static_cast<unsigned long>(gdiAfter));
  // The 4 MiB allowance comes to about 20 KiB a call over 200 calls, which leaves room for
  // ordinary heap movement while larger steady growth fails.
  Check(memoryBefore > 0 && memoryAfter < memoryBefore + (4u << 20), "private bytes %lu before 200 calls, %lu after",
        static_cast<unsigned long>(memoryBefore), static_cast<unsigned long>(memoryAfter));
  printf("thumbnail_host (%d-bit): 200 calls: GDI objects %lu -> %lu, private KiB %lu -> %lu\n",
         static_cast<int>(sizeof(void*) * 8), static_cast<unsigned long>(gdiBefore),
         static_cast<unsigned long>(gdiAfter), static_cast<unsigned long>(memoryBefore >> 10),
         static_cast<unsigned long>(memoryAfter >> 10));
}

bool ParseOptions(int argc, char** argv, Options* options) {
  // The list that plain arguments go to, or null when none is open. Naming --good twice adds to
  // the same list, and --quick or an option with a value closes it: `--good a.mpg --quick b.mpg`
  // is refused.
  std::vector<std::string>* list = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = nullptr;
    if (arg == "--dll") value = &options->dll;
    else if (arg == "--refs") value = &options->refs;
    else if (arg == "--work") value = &options->work;
    else if (arg == "--quick") { options->quick = true; list = nullptr; continue; }
    else if (arg == "--present") { list = &options->present; continue; }
    else if (arg == "--absent") { list = &options->absent; continue; }
    else if (arg == "--good") { list = &options->good; continue; }
    else if (arg == "--bad") { list = &options->bad; continue; }
    else if (arg == "--maybe") { list = &options->maybe; continue; }
    if (value != nullptr) {
      // The next argument is the value whatever it looks like, even if it starts with "--". An
      // option at the very end has none, which is a usage error.
      if (++i == argc) return false;
      *value = argv[i];
      list = nullptr;
    } else if (list != nullptr && arg.compare(0, 2, "--") != 0) {
      // An argument starting with "--" that matched no option above is refused and not taken for a
      // file name, so a mistyped option can't pass unnoticed.
      list->push_back(arg);
    } else {
      return false;
    }
  }
  return !options->dll.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the options are parsed and COM is started, so it works with no DLL named or
  // registered.
  if (argc == 2 && strcmp(argv[1], "--print-clsid") == 0) {
    printf("%ls\n", FormatGuid(kHandlerClsid).text);
    return 0;
  }
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fprintf(stderr, "usage: thumbnail_host --dll PATH [--refs DIR] [--work DIR] [--quick] [--present EXT...] "
                    "[--absent EXT...] [--good FILE...] [--bad FILE...] [--maybe FILE...]\n");
    // Status 2 marks a wrong command line; 1 stands for failed checks or a COM that would not
    // start.
    return 2;
  }
  // The shell's own thread: a single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    fprintf(stderr, "thumbnail_host: CoInitializeEx failed\n");
    return 1;
  }
  CheckLookups(options);
  CheckActivation(options);
  if (options.quick) {
    if (!options.good.empty()) {
      IThumbnailProvider* provider = ProviderFor(FileStream(options.good[0]), "file stream");
      CheckPictures(provider, options, options.good[0], "file stream", kSizes + 1, 1);
      Release(provider);
    }
  } else {
    CheckExports(options);
    CheckGoodFiles(options);
    CheckBadInputs(options);
    CheckRename(options);
    CheckNoGrowth(options);
  }
  // Every COM pointer must be released by now, since this may unload the handler's DLL and a later
  // Release would call into code that is gone.
  CoUninitialize();
  printf("thumbnail_host (%d-bit): %d passed, %d failed\n", static_cast<int>(sizeof(void*) * 8), passed, failed);
  return failed == 0 ? 0 : 1;
}
