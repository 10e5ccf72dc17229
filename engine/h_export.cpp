// The engine binding: the operation table and the global block the engine
// hands over first, and the Windows library entry.
#include <cstring>

#include "common/platform.h"
#include "enginecallback.h"

#if defined(_WIN32)
#include <windows.h>
#endif

enginefuncs_s g_engfuncs;
globalvars_t* gpGlobals = nullptr;

// Called once, before anything else. The engine's arguments are trusted: it
// owns both and the block never moves.
SORREL_EXPORT void SORREL_BINDING_CALL GiveFnptrsToDll(enginefuncs_s* engineFunctions, globalvars_t* globals) {
    std::memcpy(&g_engfuncs, engineFunctions, sizeof(enginefuncs_s));
    gpGlobals = globals;
}

#if defined(_WIN32)
// Every notification is answered with success; the C++ run time constructs
// and destroys the module's globals around attach and detach.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
