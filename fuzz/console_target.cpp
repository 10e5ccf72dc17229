// Console scripts: the input is up to four scripts separated by NUL bytes,
// written as fuzz0.cfg .. fuzz3.cfg; the first is run as typed at the
// console, then exec'd, and frames run while its waits hold the buffer.
#include "fuzz_host.h"

#include <cctype>
#include <string>

#include "host/runtime.h"

namespace {

constexpr int kScripts = 4;
constexpr int kMostFrames = 20;
// The operator's "create" makes an entity a command, and one exec chain may
// queue 16384 commands: scripts that create in a loop would use up the
// edicts, which stops the engine as it would any server (the operator's
// own doing, like a map with too many entities). The word is taken out of
// the inputs; the command has tests of its own.
// Other commands make entities too (cheats given to the clients a script
// connects, bots): the server has the largest edict table the host offers,
// and the level starts again between inputs once it holds many entities
// (every frame of every later input moves them all: falling gibs and boxes
// made the physics a good part of each input's time).
constexpr int kEdicts = 8192;
constexpr int kRestartAbove = 256;

// Commands are matched in any case.
void TakeOutCreate(std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at = lower.find("create"); at != std::string::npos; at = lower.find("create", at + 1))
        text[at + 2] = '_';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetMaxEntities(kEdicts);
    fuzz::EnsureLevel(fuzz::TheServer());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Server& server = fuzz::TheServer();
    std::string text = fuzz::Text(data, size);
    TakeOutCreate(text);
    const std::vector<std::string> parts = fuzz::Split(text, '\0');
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
