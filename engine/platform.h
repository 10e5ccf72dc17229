// The few things in which the Windows library and the Linux shared object
// differ at the engine seam: how a symbol is exported and the calling
// convention of the binding function. Nothing else in the module may test
// the platform.
#pragma once

#include "common/entry_api.h"

#if defined(_WIN32)
#define SORREL_EXPORT extern "C" __declspec(dllexport)
// Member functions that saved games name by symbol (think, touch, use,
// blocked) must be visible to the engine's name lookup.
#define SORREL_SAVED_FN __declspec(dllexport)
#else
#define SORREL_EXPORT extern "C" __attribute__((visibility("default")))
#define SORREL_SAVED_FN __attribute__((visibility("default")))
#endif

// GiveFnptrsToDll's calling convention (stdcall on Windows).
#define SORREL_BINDING SORREL_BINDING_CALL
