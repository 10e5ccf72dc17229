// Saved games: a real save of the bundled room (a client, entities with
// names, globals and a delay) is made once; every input is then loaded in
// one of four forms, picked by its first byte:
//   0 the rest is the whole file
//   1 the real file with bytes changed: the rest is (offset low, offset
//     high, byte) triples, offsets taken modulo the file's size
//   2 the same changes to the module's data inside an intact container
//   3 the module's data cut at the offset of the first two bytes, the rest
//     spliced in there, the container intact
// Frames run after the load; a refused load leaves the server to start the
// room again.
#include "fuzz_host.h"

#include "host/runtime.h"
#include "host/saved_game.h"

namespace {

std::string g_file;
host::SavedGame g_game;

void Patch(std::string& bytes, const std::uint8_t* triples, std::size_t size) {
    if (bytes.empty()) return;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::size_t at = (static_cast<std::size_t>(triples[i]) | static_cast<std::size_t>(triples[i + 1]) << 8);
        bytes[at % bytes.size()] = static_cast<char>(triples[i + 2]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Server& server = fuzz::TheServer();
    fuzz::EnsureLevel(server);
    server.AddClient("Saver");
    server.RunFrames(3);
    server.SpawnEntity("info_landmark", {{"targetname", "mark"}, {"origin", "16 32 48"}, {"globalname", "kept"}});
    server.SpawnEntity("info_null", {{"targetname", "spot"}, {"angles", "0 45 0"}});
    server.SpawnEntity("DelayedUse", {{"delay", "2"}, {"killtarget", "spot"}});
    server.RunFrames(10);
    std::string error;
    if (!server.Save("base") || !server.Fs().Read("save/base.sav", g_file) ||
        !host::DecodeSavedGame(g_file, server.Internals().edicts.Max(), g_game, error)) {
        std::fprintf(stderr, "fuzz save: no base saved game: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host::Server& server = fuzz::TheServer();
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    std::string file;
    switch (data[0] % 4) {
        case 0: file = fuzz::Text(rest, restSize); break;
        case 1:
            file = g_file;
            Patch(file, rest, restSize);
            break;
        case 2: {
            host::SavedGame game = g_game;
            Patch(game.data, rest, restSize);
            file = host::EncodeSavedGame(game);
            break;
        }
        default: {
            host::SavedGame game = g_game;
            const std::size_t cut = restSize >= 2 ? (rest[0] | rest[1] << 8) % (game.data.size() + 1) : 0;
            game.data = game.data.substr(0, cut) + (restSize > 2 ? fuzz::Text(rest + 2, restSize - 2) : "") +
                        game.data.substr(cut);
            file = host::EncodeSavedGame(game);
            break;
        }
    }
    fuzz::PutFile("save/fuzz.sav", file);
    server.Internals().quitRequested = false;
    if (server.Load("fuzz")) server.RunFrames(3);
    fuzz::EnsureLevel(server);
    fuzz::Verdict(server, "save");
    return 0;
}
