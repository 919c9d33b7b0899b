/*
 * Writes and removes the handler's machine-wide registry entries: the COM class with its DLL path,
 * the value in the approved list and one ShellEx association per file type. Registering writes the
 * class first and goes on to the associations only if that succeeded. An association that
 * displaces another handler keeps its CLSID in a second value of the same key, from which removal
 * restores it. Full removal leaves the associations alone while the DLL of the other architecture
 * is still registered. Each public function ends by notifying the shell, even after a failure.
 */
#include "registration.h"

#include <shlobj.h>
#include <wchar.h>

#include "handler_ids.h"
#include "module_state.h"

namespace framelift::thumbnail {

namespace {

constexpr wchar_t kDescription[] = L"framelift thumbnail handler";
constexpr wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr wchar_t kPreviousValue[] = L"FrameliftPrevious";
// The view of the other architecture (on 32-bit Windows there is none: the flag is ignored there
// and names this view).
constexpr REGSAM kOtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// A registry path built from parts; empty (and Ok() false) when it would not fit.
class KeyPath {
 public:
  KeyPath& operator<<(const wchar_t* part) noexcept {
    const size_t length = wcslen(part);
    // The strict comparison leaves room for the terminator: at most 255 characters fit in the 256.
    if (ok_ && used_ + length < sizeof text_ / sizeof text_[0]) {
      wmemcpy(text_ + used_, part, length + 1);
      used_ += length;
    } else {
      // This stays false for good, so a shorter part appended later cannot produce a path with a
      // piece missing.
      ok_ = false;
      text_[0] = L'\0';
    }
    return *this;
  }
  const wchar_t* Text() const noexcept { return text_; }
  bool Ok() const noexcept { return ok_; }

 private:
  wchar_t text_[256] = L"";
  size_t used_ = 0;
  bool ok_ = true;
};

KeyPath ClassKey() noexcept {
  KeyPath path;
  // The temporary GuidText lives until the end of this statement, by which time its text has been
  // copied.
  path << L"Software\\Classes\\CLSID\\" << FormatGuid(kHandlerClsid).text;
  return path;
}

KeyPath AssociationKey(const wchar_t* extension) noexcept {
  KeyPath path;
  path << L"Software\\Classes\\" << extension << L"\\ShellEx\\" << FormatGuid(kThumbnailProviderIid).text;
  return path;
}

struct ValueText {
  wchar_t text[260];
};

// Owns an open key.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  LONG Create(const wchar_t* path, REGSAM access) noexcept {
    // Use a Key for one Create or Open only: a second call would overwrite the handle without
    // closing it.
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key_, nullptr);
  }
  LONG Open(const wchar_t* path, REGSAM access) noexcept {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key_);
  }
  LONG SetText(const wchar_t* name, const wchar_t* text) noexcept {
    // The size is in bytes and includes the terminator: "Apartment" gives (9 + 1) * 2 = 20.
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
  }
  // A REG_SZ value of fewer than 260 characters; false for any other.
  bool GetText(const wchar_t* name, ValueText* text) const noexcept {
    DWORD type = 0;
    // One character is held back for the terminator added below, as the registry may store a
    // string without one. That leaves 518 bytes; a longer value makes the query fail.
    DWORD bytes = sizeof text->text - sizeof(wchar_t);
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text->text), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
      return false;
    // At the full 518 bytes this writes element 259, the last one.
    text->text[bytes / sizeof(wchar_t)] = L'\0';
    return true;
  }
  bool Empty() const noexcept {
    DWORD subkeys = 0, values = 0;
    return RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
  }
  HKEY Handle() const noexcept { return key_; }

 private:
  HKEY key_ = nullptr;
};

HRESULT FromRegistry(LONG error) noexcept { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// Case is ignored because a CLSID may be written with either case of hex digits.
bool IsOurs(const ValueText& text) noexcept { return _wcsicmp(text.text, FormatGuid(kHandlerClsid).text) == 0; }

// Deletes the key at `path` when it holds no value and no subkey.
void DeleteIfEmpty(const wchar_t* path) noexcept {
  Key key;
  if (key.Open(path, KEY_QUERY_VALUE) != ERROR_SUCCESS || !key.Empty()) return;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
}

HRESULT RegisterClassKeys() noexcept {
  wchar_t module[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(ModuleInstance(), module, sizeof module / sizeof module[0]);
  // A path that does not fit is reported with a length equal to the buffer size; it is refused,
  // not registered cut short.
  if (length == 0 || length >= sizeof module / sizeof module[0]) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

  const KeyPath classPath = ClassKey();
  KeyPath serverPath;
  serverPath << classPath.Text() << L"\\InprocServer32";
  if (!serverPath.Ok()) return E_UNEXPECTED;
  Key classKey, server, approved;
  // From here the first error skips the remaining steps and is the one returned.
  LONG error = classKey.Create(classPath.Text(), KEY_SET_VALUE);
  if (error == ERROR_SUCCESS) error = classKey.SetText(nullptr, kDescription);
  if (error == ERROR_SUCCESS) error = server.Create(serverPath.Text(), KEY_SET_VALUE);
  if (error == ERROR_SUCCESS) error = server.SetText(nullptr, module);
  // COM then calls each object on the thread of the single-threaded apartment that created it.
  if (error == ERROR_SUCCESS) error = server.SetText(L"ThreadingModel", L"Apartment");
  if (error == ERROR_SUCCESS) error = approved.Create(kApprovedKey, KEY_SET_VALUE);
  if (error == ERROR_SUCCESS) error = approved.SetText(FormatGuid(kHandlerClsid).text, kDescription);
  return FromRegistry(error);
}

HRESULT Associate(const wchar_t* extension) noexcept {
  const KeyPath path = AssociationKey(extension);
  if (!path.Ok()) return E_UNEXPECTED;
  Key key;
  LONG error = key.Create(path.Text(), KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return FromRegistry(error);
  ValueText current, previous;
  // Only a non-empty CLSID of another handler is kept, and only if none is kept yet. Registering
  // twice finds our own CLSID the second time and so does not save it as the previous handler.
  if (key.GetText(nullptr, &current) && current.text[0] != L'\0' && !IsOurs(current) &&
      !key.GetText(kPreviousValue, &previous)) {
    // Saved before the default value is overwritten, so a failure here leaves the other handler in
    // effect.
    error = key.SetText(kPreviousValue, current.text);
    if (error != ERROR_SUCCESS) return FromRegistry(error);
  }
  return FromRegistry(key.SetText(nullptr, FormatGuid(kHandlerClsid).text));
}

HRESULT Dissociate(const wchar_t* extension) noexcept {
  const KeyPath path = AssociationKey(extension);
  if (!path.Ok()) return E_UNEXPECTED;
  {
    // The inner block closes this key before the deletion further down.
    Key key;
    const LONG error = key.Open(path.Text(), KEY_QUERY_VALUE | KEY_SET_VALUE);
    // The type was never associated or is already cleared, which counts as success.
    if (error == ERROR_FILE_NOT_FOUND) return S_OK;
    if (error != ERROR_SUCCESS) return FromRegistry(error);
    ValueText current, previous;
    if (!key.GetText(nullptr, &current) || !IsOurs(current)) {
      // Another handler took the type over since: it stays, and what we kept for it goes.
      RegDeleteValueW(key.Handle(), kPreviousValue);
      return S_OK;
    }
    if (key.GetText(kPreviousValue, &previous)) {
      // Restoring comes before deleting the kept copy; in the other order a failed write would
      // lose the previous CLSID.
      const LONG restored = key.SetText(nullptr, previous.text);
      if (restored != ERROR_SUCCESS) return FromRegistry(restored);
      return FromRegistry(RegDeleteValueW(key.Handle(), kPreviousValue));
    }
  }
  // Reached when the association is ours and no previous handler was kept, so the whole key can
  // go.
  const LONG error = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.Text());
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return FromRegistry(error);
  KeyPath shellEx, type;
  shellEx << L"Software\\Classes\\" << extension << L"\\ShellEx";
  type << L"Software\\Classes\\" << extension;
  // The inner key goes first, because the type's key does not count as empty while ShellEx is
  // under it.
  DeleteIfEmpty(shellEx.Text());
  DeleteIfEmpty(type.Text());
  return S_OK;
}

bool OtherViewRegistered() noexcept {
  KeyPath serverPath;
  serverPath << ClassKey().Text() << L"\\InprocServer32";
  Key key;
  // Ask only after this view's class key has been deleted: where the flag is ignored, this opens
  // that same key and must find it gone.
  return key.Open(serverPath.Text(), KEY_QUERY_VALUE | kOtherView) == ERROR_SUCCESS;
}

void NotifyShell() noexcept { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// Runs `action` for each bit in the set, going on after a failure so that one bad type does not
// hold up the others; the first failure is returned.
HRESULT ForEachExtension(ExtensionSet extensions, HRESULT (*action)(const wchar_t*)) noexcept {
  HRESULT result = S_OK;
  for (size_t index = 0; index < kExtensionCount; ++index) {
    if ((extensions & (1u << index)) == 0) continue;
    const HRESULT one = action(ExtensionAt(index));
    if (FAILED(one) && SUCCEEDED(result)) result = one;
  }
  return result;
}

}  // namespace

HRESULT RegisterHandler(ExtensionSet extensions) noexcept {
  HRESULT result = RegisterClassKeys();
  if (SUCCEEDED(result)) result = ForEachExtension(extensions, &Associate);
  NotifyShell();
  return result;
}

HRESULT UnregisterExtensions(ExtensionSet extensions) noexcept {
  const HRESULT result = ForEachExtension(extensions, &Dissociate);
  NotifyShell();
  return result;
}

HRESULT UnregisterHandler() noexcept {
  const KeyPath classPath = ClassKey();
  // Takes InprocServer32 along with the class key. A missing key counts as success, so
  // unregistering can be repeated.
  LONG error = RegDeleteTreeW(HKEY_LOCAL_MACHINE, classPath.Text());
  HRESULT result = error == ERROR_FILE_NOT_FOUND ? S_OK : FromRegistry(error);
  const GuidText clsid = FormatGuid(kHandlerClsid);
  {
    Key approved;
    if (approved.Open(kApprovedKey, KEY_SET_VALUE) == ERROR_SUCCESS) RegDeleteValueW(approved.Handle(), clsid.text);
  }
  if (OtherViewRegistered()) {
    // Where the approved list is one for both views, the other DLL's entry was just deleted.
    Key approved;
    // Writes the value back through the other view, so the DLL still registered there stays
    // approved.
    error = approved.Create(kApprovedKey, KEY_SET_VALUE | kOtherView);
    if (error == ERROR_SUCCESS) error = approved.SetText(clsid.text, kDescription);
    if (error != ERROR_SUCCESS && SUCCEEDED(result)) result = FromRegistry(error);
  } else {
    // The full set also covers types added through DllInstall, with no record of which were
    // chosen; types without an association or with another handler's pass as success.
    const HRESULT dissociated = ForEachExtension(kAllSet, &Dissociate);
    if (FAILED(dissociated) && SUCCEEDED(result)) result = dissociated;
  }
  NotifyShell();
  return result;
}

}  // namespace framelift::thumbnail
