/*
 * Serves the class factory from one static object whose references are counted on the module: each
 * interface pointer given out and each LockServer(TRUE) adds a module lock, and each Release or
 * LockServer(FALSE) takes one away. DllCanUnloadNow therefore answers S_FALSE until callers have
 * returned everything.
 */
#include "class_factory.h"

#include "com_method.h"
#include "module_state.h"
#include "thumbnail_provider.h"

namespace framelift::thumbnail {

namespace {

// One static factory for the process; each reference to it keeps the DLL loaded.
class ClassFactory final : public IClassFactory {
 public:
  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  FRAMELIFT_REALIGN ULONG STDMETHODCALLTYPE AddRef() noexcept override {
    LockModule();
    // A constant will do, because the static object is not destroyed by its last Release. COM
    // callers may use the returned count for diagnostics only.
    return 2;
  }
  FRAMELIFT_REALIGN ULONG STDMETHODCALLTYPE Release() noexcept override {
    UnlockModule();
    return 1;
  }
  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid,
                                                             void** object) noexcept override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The provider checks `iid` itself; *object is already null here.
    return CreateThumbnailProvider(iid, object);
  }
  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override {
    if (lock)
      LockModule();
    else
      UnlockModule();
    return S_OK;
  }
};

ClassFactory factory;

}  // namespace

HRESULT GetClassFactory(REFIID iid, void** object) noexcept { return factory.QueryInterface(iid, object); }

}  // namespace framelift::thumbnail
