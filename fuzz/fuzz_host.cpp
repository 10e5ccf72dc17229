/*
 * Builds one server per process on first use and puts it back in order between inputs. TheServer
 * and TheLinkedServer share the same pointer, so whichever is called first decides how the module
 * is bound. That call also makes the game directory, which PutFile and the cleanup rely on. After
 * an input, EnsureLevel brings a level back and Verdict reads the logged errors before it clears
 * them.
 */
#include "fuzz_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "host/runtime.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::unique_ptr<host::Server> g_server;
std::string g_gameDir;
long g_inputs = 0;

// Runs at a normal exit only; abort skips exit handlers, so the directory then stays behind. The
// error code keeps a failed removal from throwing.
void RemoveGameDir() {
    std::error_code ec;
    if (!g_gameDir.empty()) fs::remove_all(g_gameDir, ec);
}

// A fatal engine error would end the process quietly; aborted, the fuzzer
// reports it and keeps the input.
[[noreturn]] void AbortOnFatal() { std::abort(); }

void MakeGameDir() {
    if (!g_gameDir.empty()) return;
    host::SetFatalEngineErrorHook(AbortOnFatal);
    g_gameDir = (fs::temp_directory_path() / ("sorrel_fuzz_" + std::to_string(::getpid()))).string();
    std::error_code ec;
    // The process id keeps parallel fuzzers apart, but ids are reused, so leftovers of an earlier
    // process go first.
    fs::remove_all(g_gameDir, ec);
    fs::copy(host::DefaultGameDir(), g_gameDir, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "fuzz: cannot copy the game directory: %s\n", ec.message().c_str());
        std::abort();
    }
    std::atexit(RemoveGameDir);
}

// Read once, when the server is built; later changes have no effect on it.
int g_maxEntities = 900;

host::Options FuzzOptions() {
    host::Options options;
    options.maxEntities = g_maxEntities;
    options.gameDir = g_gameDir;
    options.quiet = true;
    return options;
}

[[noreturn]] void Fail(const char* what, const std::string& reason) {
    std::fprintf(stderr, "fuzz %s: %s\n", what, reason.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void SetMaxEntities(int maxEntities) { g_maxEntities = maxEntities; }

host::Server& TheServer() {
    if (g_server) return *g_server;
    MakeGameDir();
    g_server = std::make_unique<host::Server>(FuzzOptions());
    std::string error;
    if (!g_server->Load(&error)) Fail("setup", "the module does not load: " + error);
    return *g_server;
}

host::Server& TheLinkedServer(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2) {
    if (g_server) return *g_server;
    MakeGameDir();
    g_server = std::make_unique<host::Server>(FuzzOptions());
    std::string error;
    if (!g_server->BindLinked(give, api2, &error)) Fail("setup", "the linked module does not bind: " + error);
    return *g_server;
}

const std::string& GameDir() { return g_gameDir; }

void PutFile(const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(g_gameDir) / name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Binary mode keeps the input's bytes as they are. The temporary stream closes at the end of
    // the statement, so the server can read the file at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void EnsureLevel(host::Server& server) {
    host::Runtime& r = server.Internals();
    // Cleared even when a level is running, so one input's quit does not carry over.
    r.quitRequested = false;
    if (server.LevelActive()) return;
    if (!server.StartMap("sorrel_box")) Fail("setup", "the bundled room does not start");
}

void Verdict(host::Server& server, const char* target) {
    const auto& errors = server.Logs().EngineErrors();
    if (!errors.empty()) Fail(target, "engine error: " + errors[0]);
    server.Logs().Clear();
    server.Msgs().Clear();
    server.ClearSounds();
    host::Runtime& r = server.Internals();
    r.random.ClearCalls();
    r.events.clear();
    r.calls.clear();
    r.clientTexts.clear();
    r.particles.clear();
    r.staticDecals.clear();
    r.levelChanges.clear();
    // Saves, logs and ban lists the inputs wrote would fill the disk over a long run.
    if (++g_inputs % 1000 == 0) {
        std::error_code ec;
        for (const char* dir : {"save", "logs"}) fs::remove_all(fs::path(g_gameDir) / dir, ec);
    }
}

std::string Text(const std::uint8_t* data, std::size_t size) {
    // The length is passed because inputs may hold NUL bytes, which the console target splits on.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Returns at least one part, so parts[0] exists even for empty text. Empty parts are kept: "a,,b"
// split at the comma gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace fuzz
