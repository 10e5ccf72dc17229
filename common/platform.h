// The few things in which the Windows library and the Linux shared object
// differ at the engine seam, and the compiler attributes both sides of the
// interface use: how a symbol is exported, the calling convention of the
// binding function, and the printf-format check of the engine's print
// operations. Nothing else may test the platform or the compiler.
#pragma once

#if defined(_WIN32)
#define SORREL_EXPORT extern "C" __declspec(dllexport)
// Member functions that saved games name by symbol (think, touch, use,
// blocked) must be visible to the engine's name lookup.
#define SORREL_SAVED_FN __declspec(dllexport)
// GiveFnptrsToDll is stdcall on Windows (and also exported as
// "GiveFnptrsToDll@8").
#define SORREL_BINDING_CALL __stdcall
#else
#define SORREL_EXPORT extern "C" __attribute__((visibility("default")))
#define SORREL_SAVED_FN __attribute__((visibility("default")))
#define SORREL_BINDING_CALL
#endif

// Checks the arguments of a printf-like function against its format:
// fmt is the position of the format, args that of the first argument.
#if defined(__GNUC__)
#define SORREL_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define SORREL_PRINTF(fmt, args)
#endif
