// The standing clock on Linux: the module's relocations that bind time() are
// found in its dynamic section and their slots set to a function of the
// host's. A slot in the read-only part after relocation is made writable for
// the change and read-only again.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "clock.h"

namespace host::clock {

namespace {

// StandingTime gets no context from its callers, so the moment reaches it through this variable; a
// later FixModuleClock call moves it for modules redirected earlier too.
std::int64_t g_seconds = 0;

// Keeps the contract of time(): the moment is returned, and also stored through out unless that is
// null.
std::time_t StandingTime(std::time_t* out) {
    const auto now = static_cast<std::time_t>(g_seconds);
    if (out) *out = now;
    return now;
}

// base is the input that picks the image; start and end stay 0 when the image has no such range,
// and then no slot counts as lying in it.
struct ReadOnlyRange {
    std::uintptr_t base;
    std::uintptr_t start = 0, end = 0;
};

// The range of the image at range.base that is read-only after relocation.
int FindReadOnlyRange(dl_phdr_info* info, std::size_t, void* data) {
    auto* range = static_cast<ReadOnlyRange*>(data);
    // Returning 0 lets dl_iterate_phdr go on to the next image; the 1 below ends the walk at the
    // matching one.
    if (info->dlpi_addr != range->base) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO) continue;
        range->start = info->dlpi_addr + header.p_vaddr;
        range->end = range->start + header.p_memsz;
    }
    return 1;
}

// mprotect works on whole pages, so the slot is widened to the pages it touches. With 4096-byte
// pages, a 4-byte value at 0x1ffe gives start 0x1000 and length 0x2000, because it reaches into
// the second page.
bool SetSlot(std::uintptr_t slot, std::uintptr_t value, const ReadOnlyRange& readOnly) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    void* start = reinterpret_cast<void*>(slot & ~(page - 1));
    const std::size_t length = (slot + sizeof(value) - (slot & ~(page - 1)) + page - 1) & ~(page - 1);
    if (mprotect(start, length, PROT_READ | PROT_WRITE) != 0) return false;
    std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof(value));
    if (slot >= readOnly.start && slot < readOnly.end) mprotect(start, length, PROT_READ);
    return true;
}

}  // namespace

void UseUniversalTime() {
    // The 1 replaces a TZ that is already set; tzset then makes the C library take up the new
    // value.
    setenv("TZ", "UTC0", 1);
    tzset();
}

bool FixModuleClock(void* handle, std::int64_t seconds, std::string& error) {
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        error = "the module's image cannot be read";
        return false;
    }
    // Set before a slot changes, so a redirected call reads the right moment from the start.
    g_seconds = seconds;
    const std::uintptr_t base = map->l_addr;
    // The loader has made most of the section's addresses absolute already.
    auto at = [base](ElfW(Addr) address) { return address < base ? base + address : address; };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    // Index 0 is for the procedure linkage table's relocations, index 1 for the others; sizes are
    // in bytes. The dynamic section's entries may come in varying order, so both are gathered
    // before use.
    const ElfW(Rel)* tables[2] = {nullptr, nullptr};
    std::size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
            case DT_STRTAB: names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
            case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rel)*>(at(d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
            case DT_REL: tables[1] = reinterpret_cast<const ElfW(Rel)*>(at(d->d_un.d_ptr)); break;
            case DT_RELSZ: sizes[1] = d->d_un.d_val; break;
            default: break;
        }
    }
    if (!symbols || !names) {
        error = "the module has no dynamic symbols";
        return false;
    }
    ReadOnlyRange readOnly{base};
    dl_iterate_phdr(FindReadOnlyRange, &readOnly);
    const auto replacement = reinterpret_cast<std::uintptr_t>(&StandingTime);
    for (int t = 0; t < 2; ++t) {
        for (std::size_t i = 0; tables[t] && i < sizes[t] / sizeof(ElfW(Rel)); ++i) {
            const ElfW(Rel)& rel = tables[t][i];
            const auto type = ELF32_R_TYPE(rel.r_info);
            // Both types hold the symbol's plain address, so StandingTime's address can be written
            // as it is.
            if (type != R_386_JMP_SLOT && type != R_386_GLOB_DAT) continue;
            const ElfW(Sym)& symbol = symbols[ELF32_R_SYM(rel.r_info)];
            // An undefined symbol is one the module imports; a function named time that it defines
            // itself stays bound.
            if (symbol.st_shndx != SHN_UNDEF || std::strcmp(names + symbol.st_name, "time") != 0) continue;
            if (!SetSlot(base + rel.r_offset, replacement, readOnly)) {
                error = "the module's binding of time() cannot be changed";
                return false;
            }
        }
    }
    return true;
}

}  // namespace host::clock
