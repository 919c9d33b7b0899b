// The class object that DllGetClassObject gives for the handler's CLSID.
#ifndef FRAMELIFT_THUMBNAIL_CLASS_FACTORY_H
#define FRAMELIFT_THUMBNAIL_CLASS_FACTORY_H

#include <windows.h>

namespace framelift::thumbnail {

// The factory's interface `iid` (IUnknown or IClassFactory) in *object.
HRESULT GetClassFactory(REFIID iid, void** object) noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_CLASS_FACTORY_H
