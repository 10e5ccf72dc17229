// The standing clock on Windows: the module's import address table entries
// for the C library's time(), _time32() and _time64() are set to functions
// of the host's.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clock.h"

namespace host::clock {

namespace {

std::int64_t g_seconds = 0;

// The calling convention must match the one the module uses for the C library, or the stack would
// be left unbalanced. The moment is cut to 32 bits here, so it has to lie before the January 2038
// limit.
std::int32_t __cdecl StandingTime32(std::int32_t* out) {
    const auto now = static_cast<std::int32_t>(g_seconds);
    if (out) *out = now;
    return now;
}

std::int64_t __cdecl StandingTime64(std::int64_t* out) {
    if (out) *out = g_seconds;
    return g_seconds;
}

// The host's function for an imported name, or null.
void* Replacement(const char* name) {
    // A plain time import is answered with the 32-bit form, so the module's C library must be one
    // whose time() returns 32 bits.
    if (std::strcmp(name, "time") == 0 || std::strcmp(name, "_time32") == 0)
        return reinterpret_cast<void*>(&StandingTime32);
    if (std::strcmp(name, "_time64") == 0) return reinterpret_cast<void*>(&StandingTime64);
    return nullptr;
}

}  // namespace

void UseUniversalTime() {
    _putenv("TZ=UTC0");
    _tzset();
}

bool FixModuleClock(void* handle, std::int64_t seconds, std::string& error) {
    auto* base = static_cast<unsigned char*>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // A module handle is the address its image is loaded at, so the headers are read straight from
    // it; null is ruled out before dos is read.
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        error = "the module's image cannot be read";
        return false;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) {
        error = "the module's image cannot be read";
        return false;
    }
    g_seconds = seconds;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Without an import directory there is nothing to redirect, which counts as success.
    if (imports.VirtualAddress == 0) return true;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        const DWORD lookup = library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + lookup);
        // The two tables run in step: entry i of names tells which function's address sits in
        // entry i of slots.
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            void* replacement = Replacement(reinterpret_cast<const char*>(byName->Name));
            if (!replacement) continue;
            DWORD old = 0;
            // The table may lie in read-only memory, so the entry is opened for the write and then
            // given back the protection saved in old.
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old)) {
                error = "the module's import of the clock cannot be changed";
                return false;
            }
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
        }
    }
    return true;
}

}  // namespace host::clock
