/*
 * Implements the COM object that turns one stream into one bitmap. CreateThumbnailProvider makes
 * it and hands out the requested interface; Initialize must then supply the stream before
 * GetThumbnail, which passes it to MakeThumbnailBitmap. The object holds its own reference to the
 * stream and a lock on the module from construction to destruction, and the last Release gives
 * both back.
 */
#include "thumbnail_provider.h"

#include <propsys.h>
#include <thumbcache.h>

#include <new>

#include "com_method.h"
#include "handler_ids.h"
#include "module_state.h"
#include "thumbnail_bitmap.h"

namespace framelift::thumbnail {

namespace {

class ThumbnailProvider final : public IInitializeWithStream, public IThumbnailProvider {
 public:
  ThumbnailProvider() noexcept { LockModule(); }
  ~ThumbnailProvider() {
    if (stream_ != nullptr) stream_->Release();
    UnlockModule();
  }
  ThumbnailProvider(const ThumbnailProvider&) = delete;
  ThumbnailProvider& operator=(const ThumbnailProvider&) = delete;

  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {
    if (object == nullptr) return E_POINTER;
    // Both bases derive from IUnknown, so the cast has to name one of them, and the same one each
    // time: COM tells whether two interfaces belong to one object by comparing their IUnknown
    // pointers.
    if (iid == IID_IUnknown || iid == IID_IInitializeWithStream) {
      *object = static_cast<IInitializeWithStream*>(this);
    } else if (iid == kThumbnailProviderIid) {
      *object = static_cast<IThumbnailProvider*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  FRAMELIFT_REALIGN ULONG STDMETHODCALLTYPE AddRef() noexcept override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  FRAMELIFT_REALIGN ULONG STDMETHODCALLTYPE Release() noexcept override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    // The count comes from the local, as references_ no longer exists after the delete.
    return static_cast<ULONG>(left);
  }

  // The stream is kept (not read) until GetThumbnail; one stream per object.
  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, DWORD /*mode*/) noexcept override {
    if (stream_ != nullptr) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    if (stream == nullptr) return E_INVALIDARG;
    stream->AddRef();
    stream_ = stream;
    return S_OK;
  }

  FRAMELIFT_REALIGN HRESULT STDMETHODCALLTYPE GetThumbnail(UINT cx, HBITMAP* bitmap,
                                                           WTS_ALPHATYPE* alpha) noexcept override {
    if (bitmap == nullptr) return E_POINTER;
    *bitmap = nullptr;
    if (alpha != nullptr) *alpha = WTSAT_UNKNOWN;
    if (stream_ == nullptr) return E_UNEXPECTED;
    const HRESULT result = MakeThumbnailBitmap(stream_, cx, bitmap);
    if (SUCCEEDED(result) && alpha != nullptr) *alpha = WTSAT_RGB;
    return result;
  }

 private:
  volatile LONG references_ = 1;
  IStream* stream_ = nullptr;
};

}  // namespace

HRESULT CreateThumbnailProvider(REFIID iid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ThumbnailProvider* provider = new (std::nothrow) ThumbnailProvider();
  if (provider == nullptr) return E_OUTOFMEMORY;
  // On success the count goes from 1 to 2 here and back to 1 at Release, which leaves the caller
  // the only reference. For an iid it lacks the count stays 1, so Release destroys the provider
  // and *object is null.
  const HRESULT result = provider->QueryInterface(iid, object);
  provider->Release();
  return result;
}

}  // namespace framelift::thumbnail
