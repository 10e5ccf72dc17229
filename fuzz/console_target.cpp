// Console scripts: the input is up to four scripts separated by NUL bytes,
// written as fuzz0.cfg .. fuzz3.cfg; the first is run as typed at the
// console, then exec'd, and frames run while its waits hold the buffer.
#include "fuzz_host.h"

#include "host/runtime.h"

namespace {

constexpr int kScripts = 4;
constexpr int kMostFrames = 20;
// The operator's "create" makes an entity (or two) a command, and one exec
// chain may queue 16384 commands; an input runs two chains (the typed line's
// and the script's). The server has room for all that on top of a level
// that starts again once it holds kRestartAbove entities, so entities the
// operator asked for never run out (running out stops the engine, as it
// would any server).
constexpr int kRestartAbove = 4096;
constexpr int kEdicts = 2 * 2 * 16384 + 2 * kRestartAbove;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetMaxEntities(kEdicts);
    fuzz::EnsureLevel(fuzz::TheServer());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Server& server = fuzz::TheServer();
    const std::vector<std::string> parts = fuzz::Split(fuzz::Text(data, size), '\0');
    for (int i = 0; i < kScripts; ++i)
        fuzz::PutFile("fuzz" + std::to_string(i) + ".cfg", i < static_cast<int>(parts.size()) ? parts[i] : "");
    server.Internals().quitRequested = false;
    server.Command(parts[0]);
    server.Command("exec fuzz0.cfg");
    for (int frame = 0; frame < kMostFrames && server.Con().PendingWaitFrames() > 0; ++frame) server.RunFrames(1);
    server.RunFrames(1);
    // What the scripts set for the engine stays theirs; a quit, a dead level,
    // what still waits in the buffer or the clients they connected do not.
    server.Con().ClearBuffer();
    if (server.Internals().edicts.HighestUsed() > kRestartAbove && !server.StartMap("sorrel_box")) std::abort();
    fuzz::EnsureLevel(server);
    server.RunFrames(1);
    for (int slot = 1; slot <= server.Internals().edicts.MaxClients(); ++slot)
        if (server.ClientEdict(slot)) server.DropClient(slot, "the next input");
    fuzz::Verdict(server, "console");
    return 0;
}
