// The module image on ELF systems: dlopen, dlsym, and dladdr for which image
// holds an address and what kind of symbol it is.
#include <dlfcn.h>
#include <link.h>

#include "module_image.h"

namespace host::image {

namespace {

std::string DlError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

}  // namespace

void* Open(const std::string& path, std::string& error) {
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = DlError();
    return handle;
}

void* OpenSelf(std::string& error) {
    dlerror();
    void* handle = dlopen(nullptr, RTLD_NOW);
    if (!handle) error = DlError();
    return handle;
}

void Close(void* handle) {
    if (handle) dlclose(handle);
}

void* BaseOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return nullptr;
    return info.dli_fbase;
}

void* Symbol(void* handle, const char* name) { return dlsym(handle, name); }

void* OwnSymbol(void* handle, const void* base, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) return nullptr;
    // dlsym also searches the module's dependencies: accept only what the
    // module itself defines, so a class named "exit" is not libc's.
    Dl_info info{};
    if (!dladdr(symbol, &info) || info.dli_fbase != base) return nullptr;
    return symbol;
}

bool IsFunction(const void* base, const void* symbol) {
    Dl_info info{};
    void* raw = nullptr;
    if (!dladdr1(symbol, &info, &raw, RTLD_DL_SYMENT) || !raw || info.dli_fbase != base) return false;
    return ELF32_ST_TYPE(static_cast<const ElfW(Sym)*>(raw)->st_info) == STT_FUNC;
}

const char* NameOf(const void* base, const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || info.dli_fbase != base || !info.dli_sname || info.dli_saddr != address)
        return nullptr;
    return info.dli_sname;
}

}  // namespace host::image
