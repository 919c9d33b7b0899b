// Module entry of the Windows DLL: thread attach and detach notifications are not needed, so they
// are switched off on process attach; every notification succeeds. Process detach does nothing:
// the library keeps nothing between calls (no heap blocks, handles or threads; a returned bitmap
// block belongs to the host), so there is nothing to release, and at process exit (a non-null
// `reserved`) other threads are already gone and nothing may be touched anyway. A shared object on
// other platforms needs no load-time hook, so there is nothing here for them.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
