// Console scripts: the input is up to four scripts separated by NUL bytes,
// written as fuzz0.cfg .. fuzz3.cfg; the first is run as typed at the
// console, then exec'd, and frames run while its waits hold the buffer.
#include "fuzz_host.h"

#include "host/runtime.h"

namespace {

constexpr int kScripts = 4;
constexpr int kMostFrames = 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
    fuzz::EnsureLevel(server);
    server.RunFrames(1);
    for (int slot = 1; slot <= server.Internals().edicts.MaxClients(); ++slot)
        if (server.ClientEdict(slot)) server.DropClient(slot, "the next input");
    fuzz::Verdict(server, "console");
    return 0;
}
