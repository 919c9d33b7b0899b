// Module entry of the Windows DLL: thread attach and detach notifications are not needed, so they
// are switched off on process attach; every notification succeeds. A shared object on other
// platforms needs no load-time hook, so there is nothing here for them.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
