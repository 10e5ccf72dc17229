// The operating system's side of loading a module: open a library (or the
// program itself), find what its own image exports, tell a function from a
// variable and name a function's address. The loader is written once on top
// of this; module_image_posix.cpp and module_image_windows.cpp implement it.
#pragma once

#include <string>

namespace host::image {

// Opens the library at path; null with the system's reason in error.
void* Open(const std::string& path, std::string& error);
// The running program's own exported symbols (module code linked in).
void* OpenSelf(std::string& error);
void Close(void* handle);
// The base address of the image that holds address; null when none does.
void* BaseOf(const void* address);
// The symbol name as the system's lookup finds it from handle; null when
// there is none.
void* Symbol(void* handle, const char* name);
// The exported symbol name of the image at base (handle from Open or
// OpenSelf); null when the name is unknown or the symbol lives elsewhere.
void* OwnSymbol(void* handle, const void* base, const char* name);
// Whether symbol, found by OwnSymbol, is code rather than data.
bool IsFunction(const void* base, const void* symbol);
// The exported name of the function starting at address in the image at
// base; null when none starts there.
const char* NameOf(const void* base, const void* address);

}  // namespace host::image
