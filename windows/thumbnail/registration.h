// Registration of the handler per machine (HKLM\Software\Classes), as regsvr32 asks for it.
//
// Written in the registry view of the DLL's own architecture: the class (CLSID\{...} with
// InprocServer32 naming this DLL and ThreadingModel=Apartment) and its entry among the approved
// shell extensions. Each registered file type gets .ext\ShellEx\{IThumbnailProvider} naming the
// class; those keys are shared by the 32-bit and 64-bit views, and both DLLs register the same
// class, so each architecture's hosts find their own DLL. A handler that the file type had before
// is kept in the value FrameliftPrevious of that key and put back when ours goes.
#ifndef FRAMELIFT_THUMBNAIL_REGISTRATION_H
#define FRAMELIFT_THUMBNAIL_REGISTRATION_H

#include <windows.h>

#include "extensions.h"

namespace framelift::thumbnail {

// The class in this architecture's view, and the file types of `extensions`.
HRESULT RegisterHandler(ExtensionSet extensions) noexcept;
// The file types of `extensions` only (the class stays).
HRESULT UnregisterExtensions(ExtensionSet extensions) noexcept;
// The class in this architecture's view; the file types too, unless the other architecture's DLL
// is still registered (it keeps working).
HRESULT UnregisterHandler() noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_REGISTRATION_H
