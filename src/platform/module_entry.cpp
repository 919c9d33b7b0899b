// Module entry of the Windows DLL: thread attach and detach notifications are switched off on
// process attach, and every notification succeeds. Process detach has nothing to release: the
// library keeps nothing between calls. Other platforms need no load-time hook.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
