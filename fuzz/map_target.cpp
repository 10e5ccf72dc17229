// Map text: the level starts from it (parse, world, every entity's keys and
// spawn), a client walks and jumps in it, frames run, and the level is saved
// and loaded again.
#include "fuzz_host.h"

#include "common/const.h"
#include "host/runtime.h"

namespace {

int g_client = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Server& server = fuzz::TheServer();
    fuzz::EnsureLevel(server);
    g_client = server.AddClient("Walker");
    server.RunFrames(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Server& server = fuzz::TheServer();
    const std::string text = fuzz::Text(data, size);
    if (server.StartMapText("fuzzmap", text)) {
        // The walk depends on the input, so inputs that differ move differently.
        const float turn = size ? static_cast<float>(data[size / 2]) * 1.4f : 0.f;
        server.SetInput(g_client, 250.f, size % 2 ? 100.f : -100.f, 0.f, 0, Vector(0, turn, 0));
        server.RunFrames(4);
        server.SetInput(g_client, 250.f, 0.f, 0.f, IN_JUMP, Vector(10, turn + 90.f, 0));
        server.RunFrames(4);
        if (server.Save("fuzzmap")) {
            server.Load("fuzzmap");
            server.RunFrames(2);
        }
    }
    fuzz::EnsureLevel(server);
    fuzz::Verdict(server, "map");
    return 0;
}
