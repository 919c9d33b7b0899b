// The in-process server's entry points (Microsoft documentation: DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer, DllUnregisterServer, DllInstall), exported under these
// undecorated names by framelift_thumbnail.def.
#include <windows.h>

#include "class_factory.h"
#include "com_method.h"
#include "extensions.h"
#include "handler_ids.h"
#include "module_state.h"
#include "registration.h"

using namespace framelift::thumbnail;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

FRAMELIFT_REALIGN HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != kHandlerClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return GetClassFactory(iid, object);
}

FRAMELIFT_REALIGN HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ModuleLocked() ? S_FALSE : S_OK; }

FRAMELIFT_REALIGN HRESULT STDAPICALLTYPE DllRegisterServer() { return RegisterHandler(kMpegSet); }

FRAMELIFT_REALIGN HRESULT STDAPICALLTYPE DllUnregisterServer() { return UnregisterHandler(); }

// regsvr32 /i:"ts,m2ts" registers the handler with those file types too (regsvr32 calls
// DllRegisterServer first, unless /n); regsvr32 /u /n /i:"ts" takes those file types back alone.
// Without a list: DllRegisterServer or DllUnregisterServer.
FRAMELIFT_REALIGN HRESULT STDAPICALLTYPE DllInstall(BOOL install, PCWSTR line) {
  const bool noList = line == nullptr || line[0] == L'\0';
  ExtensionSet extensions = 0;
  if (!noList && !ParseExtensionList(line, &extensions)) return E_INVALIDARG;
  if (install) return RegisterHandler(noList ? kMpegSet : extensions);
  return noList ? UnregisterHandler() : UnregisterExtensions(extensions);
}

}  // extern "C"
