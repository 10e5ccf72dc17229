// What clients send: commands, chat and user info. The input is lines; the
// first byte of a line picks what it is and who sends it:
//   bits 0-1: 0 a client command, 1 chat ("say"), 2 a user-info key and
//             value (split at the first blank), 3 a new name
//   bit 2:    the second client instead of the first
// A frame runs after every eighth line and at the end.
#include "fuzz_host.h"

#include "host/runtime.h"

namespace {

int g_clients[2] = {-1, -1};
const char* const kNames[2] = {"Speaker", "Listener"};

void Connect(host::Server& server) {
    bool joined = false;
    for (int i = 0; i < 2; ++i) {
        if (g_clients[i] > 0 && server.ClientEdict(g_clients[i])) continue;
        g_clients[i] = server.AddClient(kNames[i]);
        joined = true;
    }
    if (joined) server.RunFrames(2);  // put in
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Server& server = fuzz::TheServer();
    fuzz::EnsureLevel(server);
    Connect(server);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Server& server = fuzz::TheServer();
    fuzz::EnsureLevel(server);
    Connect(server);
    int lines = 0;
    for (const std::string& line : fuzz::Split(fuzz::Text(data, size), '\n')) {
        if (line.empty()) continue;
        const unsigned char kind = static_cast<unsigned char>(line[0]);
        const int slot = g_clients[(kind >> 2) & 1];
        const std::string rest = line.substr(1);
        if (slot <= 0 || !server.ClientEdict(slot)) break;  // kicked or gone: the rest waits for the next input
        switch (kind & 3) {
            case 0: server.ClientCommand(slot, rest); break;
            case 1: server.ClientCommand(slot, "say " + rest); break;
            case 2: {
                const std::size_t blank = rest.find(' ');
                server.SetInfo(slot, rest.substr(0, blank), blank == std::string::npos ? "" : rest.substr(blank + 1));
                break;
            }
            default: server.SetInfo(slot, "name", rest); break;
        }
        if (++lines % 8 == 0) server.RunFrames(1);
    }
    server.RunFrames(1);
    fuzz::EnsureLevel(server);
    fuzz::Verdict(server, "client");
    return 0;
}
