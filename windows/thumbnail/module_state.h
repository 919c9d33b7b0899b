// The DLL's own state: its module handle and the count of live objects and server locks that
// DllCanUnloadNow reports.
#ifndef FRAMELIFT_THUMBNAIL_MODULE_STATE_H
#define FRAMELIFT_THUMBNAIL_MODULE_STATE_H

#include <windows.h>

namespace framelift::thumbnail {

void SetModuleInstance(HINSTANCE instance) noexcept;
HINSTANCE ModuleInstance() noexcept;

void LockModule() noexcept;
void UnlockModule() noexcept;
bool ModuleLocked() noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_MODULE_STATE_H
