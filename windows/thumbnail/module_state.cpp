/*
 * Keeps the module handle and a lock count changed with interlocked operations, since COM objects
 * may be created and released on several threads at once.
 */
#include "module_state.h"

namespace framelift::thumbnail {

namespace {
HINSTANCE moduleInstance;
volatile LONG moduleLocks;
}  // namespace

void SetModuleInstance(HINSTANCE instance) noexcept { moduleInstance = instance; }
HINSTANCE ModuleInstance() noexcept { return moduleInstance; }

void LockModule() noexcept { InterlockedIncrement(&moduleLocks); }
void UnlockModule() noexcept { InterlockedDecrement(&moduleLocks); }
bool ModuleLocked() noexcept { return InterlockedCompareExchange(&moduleLocks, 0, 0) != 0; }

}  // namespace framelift::thumbnail
