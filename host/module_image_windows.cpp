// The module image on Windows: LoadLibrary and GetProcAddress, and the PE
// headers of the loaded image for its sections (code or data) and its export
// names.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "module_image.h"

namespace host::image {

namespace {

// Formats a Windows error code as its system text plus the number, such as "reason (error 126)".
// When FormatMessageA finds no text it returns 0, reason is empty and only "error 126" remains.
std::string SystemError(DWORD code) {
    char text[256] = {};
    // No insert arguments are passed, so IGNORE_INSERTS is needed to leave placeholders such as %1
    // in the text unexpanded.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   text, sizeof(text), nullptr);
    std::string reason(text, n);
    // System messages end in a line break, which would otherwise split the reason from the number.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    char number[32];
    std::snprintf(number, sizeof(number), "error %lu", static_cast<unsigned long>(code));
    return reason.empty() ? number : reason + " (" + number + ")";
}

// A loaded module's handle is also its base address, so the headers can be read straight from
// memory. Both signatures must match; base must be null or point to readable memory.
const IMAGE_NT_HEADERS* Headers(const void* base) {
    if (!base) return nullptr;
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(static_cast<const char*>(base) + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// The offset of address inside the image at base, or -1 outside it.
long long Offset(const void* base, const void* address) {
    const IMAGE_NT_HEADERS* nt = Headers(base);
    if (!nt) return -1;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    // The lower bound is tested first because the unsigned subtraction would wrap. With start
    // 0x10000000 and an image size of 0x5000, 0x10004FFF gives 0x4FFF and 0x10005000 gives -1.
    if (at < start || at - start >= nt->OptionalHeader.SizeOfImage) return -1;
    return static_cast<long long>(at - start);
}

}  // namespace

void* Open(const std::string& path, std::string& error) {
    // LoadLibrary expects backslashes, so "mods/game.dll" is opened as "mods\game.dll"; the
    // caller's path stays unchanged.
    std::string native = path;
    for (char& c : native)
        if (c == '/') c = '\\';
    HMODULE handle = LoadLibraryA(native.c_str());
    // The error code is read at once, before another system call can replace it. On success error
    // is left untouched.
    if (!handle) error = SystemError(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void* OpenSelf(std::string& error) {
    HMODULE handle = GetModuleHandleA(nullptr);
    if (!handle) error = SystemError(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void Close(void* handle) {
    // The program's own handle (OpenSelf) is not counted and is never freed.
    if (handle && handle != reinterpret_cast<void*>(GetModuleHandleA(nullptr)))
        FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* BaseOf(const void* address) {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT means the lookup takes no reference, so the result must not be passed to
    // Close on its own account.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return reinterpret_cast<void*>(module);
}

// Unlike OwnSymbol, this accepts a forwarded export that resolves into another library.
void* Symbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

void* OwnSymbol(void* handle, const void* base, const char* name) {
    if (!handle || !name) return nullptr;
    void* symbol = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
    // A forwarded export resolves into another library: not the module's own.
    if (!symbol || Offset(base, symbol) < 0) return nullptr;
    return symbol;
}

// The section that holds the symbol decides: executable means function, anything else means data.
bool IsFunction(const void* base, const void* symbol) {
    const IMAGE_NT_HEADERS* nt = Headers(base);
    const long long offset = Offset(base, symbol);
    if (!nt || offset < 0) return false;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // A section without a virtual size is measured by its raw size instead.
        const DWORD size = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
        // A section at 0x1000 of size 0x800 covers offsets 0x1000 to 0x17FF. The sum is made in 64
        // bits so that it cannot wrap.
        if (offset >= section->VirtualAddress && offset < static_cast<long long>(section->VirtualAddress) + size)
            return (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
    }
    // The offset lies in the headers or in a gap between sections.
    return false;
}

// Searches the export table linearly for an exact start address. The returned text lies inside the
// image itself, so it is valid only while the module stays loaded.
const char* NameOf(const void* base, const void* address) {
    const IMAGE_NT_HEADERS* nt = Headers(base);
    const long long offset = Offset(base, address);
    if (!nt || offset < 0) return nullptr;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) return nullptr;
    const char* image = static_cast<const char*>(base);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image + dir.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(image + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(image + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(image + exports->AddressOfNameOrdinals);
    // Names and ordinals run in parallel, and the ordinal indexes functions directly: if
    // ordinals[2] is 5, names[2] belongs to functions[5]. Exports without a name are not found,
    // and of several names for one address the first in the table wins.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const WORD ordinal = ordinals[i];
        if (ordinal < exports->NumberOfFunctions && functions[ordinal] == static_cast<DWORD>(offset))
            return image + names[i];
    }
    return nullptr;
}

}  // namespace host::image
