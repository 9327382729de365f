// Load-time entry point of the Windows DLL: no thread notifications are
// wanted, and the library never refuses to load.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE Module, DWORD Reason, LPVOID) {
    if (Reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(Module);
    return TRUE;
}
#endif
