// Loading and binding the module, as an engine does: the library opened, the
// three binding functions by plain name, the operation table, the entry table
// at interface version 140, then GameDLLInit once. Factories and saved-game
// function names resolve through the module's own exported symbols
// (module_image.h holds what differs between the systems).
#include <cstdio>
#include <cstring>

#include "clock.h"
#include "module_image.h"
#include "runtime.h"

namespace host {

namespace {

bool g_moduleBound = false;  // one module load per process

// Names that are exported by the module but are never entity factories.
bool IsReservedExport(const char* name) {
    static const char* const kBinding[] = {"GiveFnptrsToDll", "GetEntityAPI", "GetEntityAPI2"};
    for (const char* reserved : kBinding)
        if (std::strcmp(name, reserved) == 0) return true;
    return std::strncmp(name, "PM_", 3) == 0;
}

// A factory's name is a plain identifier: letters, digits and underscores,
// not starting with an underscore. Anything else (a mangled member function
// a saved game names, a versioned symbol, a name with blanks) is no class.
bool IsFactoryName(const char* name) {
    if (!name || !*name || *name == '_') return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

bool Runtime::LoadModule(const std::string& path, std::string& error) {
    if (module_ || g_moduleBound) {
        error = "a module is already loaded in this process";
        return false;
    }
    std::string why;
    void* handle = image::Open(path, why);
    if (!handle) {
        error = "cannot load module " + path + ": " + why;
        return false;
    }
    auto refuse = [&](const std::string& reason) {
        error = "module " + path + " refused: " + reason;
        image::Close(handle);
        return false;
    };
    auto give = reinterpret_cast<GiveFnptrsToDllFn>(image::Symbol(handle, "GiveFnptrsToDll"));
    auto api = reinterpret_cast<GetEntityAPIFn>(image::Symbol(handle, "GetEntityAPI"));
    auto api2 = reinterpret_cast<GetEntityAPI2Fn>(image::Symbol(handle, "GetEntityAPI2"));
    if (!give) return refuse("it exports no GiveFnptrsToDll");
    if (!api && !api2) return refuse("it exports neither GetEntityAPI2 nor GetEntityAPI");
    std::string clockError;
    if (options.wallClock > 0 && !clock::FixModuleClock(handle, options.wallClock, clockError))
        return refuse(clockError);

    std::string reason;
    if (!Bind(handle, give, api, api2, reason)) return refuse(reason);
    return true;
}

bool Runtime::BindLinkedModule(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string& error) {
    if (module_ || g_moduleBound) {
        error = "a module is already loaded in this process";
        return false;
    }
    if (!give || !api2) {
        error = "linked module: no binding functions";
        return false;
    }
    // The program itself stands in for the library: factories and function
    // names resolve through its own exported symbols.
    std::string why;
    void* handle = image::OpenSelf(why);
    if (!handle) {
        error = "cannot open the program's own symbols: " + why;
        return false;
    }
    if (!Bind(handle, give, nullptr, api2, error)) {
        image::Close(handle);
        error = "linked module refused: " + error;
        return false;
    }
    return true;
}

bool Runtime::Bind(void* handle, GiveFnptrsToDllFn give, GetEntityAPIFn api, GetEntityAPI2Fn api2,
                   std::string& refusal) {
    auto refuse = [&](const std::string& reason) {
        refusal = reason;
        return false;
    };
    void* base = image::BaseOf(reinterpret_cast<const void*>(give));
    if (!base) return refuse("cannot locate its image");

    give(&CountedEngineTable(engine), &globals);
    entry_table_s table{};
    if (api2) {
        int version = INTERFACE_VERSION;
        if (!api2(&table, &version)) {
            char reason[128];
            std::snprintf(reason, sizeof(reason), "GetEntityAPI2 refused interface version %d (it asks for %d)",
                          INTERFACE_VERSION, version);
            return refuse(reason);
        }
        if (version != INTERFACE_VERSION) {
            char reason[128];
            std::snprintf(reason, sizeof(reason), "GetEntityAPI2 answered interface version %d, not %d", version,
                          INTERFACE_VERSION);
            return refuse(reason);
        }
    } else if (!api(&table, INTERFACE_VERSION)) {
        return refuse("GetEntityAPI refused interface version 140");
    }

    module_ = handle;
    moduleBase_ = base;
    entries = table;
    g_moduleBound = true;

    if (entries.GameDLLInit) entries.GameDLLInit();
    // GameDLLInit queues "exec skill.cfg": it runs before the first map.
    console.Execute();
    return true;
}

void* Runtime::ModuleSymbol(const char* name) const {
    if (!module_ || !name || !*name) return nullptr;
    return image::OwnSymbol(module_, moduleBase_, name);
}

EntityFactoryFn Runtime::Factory(const char* className) const {
    if (!IsFactoryName(className) || IsReservedExport(className)) return nullptr;
    void* symbol = ModuleSymbol(className);
    // Only a function may be called: an exported variable of that name is not a factory.
    if (!symbol || !image::IsFunction(moduleBase_, symbol)) return nullptr;
    return reinterpret_cast<EntityFactoryFn>(symbol);
}

std::uint32_t Runtime::FunctionFromName(const char* name) const {
    // Names come from saved games: only a function of the module itself may
    // come back, never one of its variables.
    void* symbol = ModuleSymbol(name);
    if (!symbol || !image::IsFunction(moduleBase_, symbol)) return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(symbol));
}

const char* Runtime::NameFromFunction(std::uint32_t function) const {
    if (!module_ || function == 0) return nullptr;
    return image::NameOf(moduleBase_, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(function)));
}

}  // namespace host
