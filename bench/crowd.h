// The moving crowd of the frame and long benchmarks: the host's bots (each
// walks, turns, jumps and fights as a player would) on a bundled deathmatch
// map.
#pragma once

#include <string>
#include <vector>

#include "host/server.h"

namespace bench {

constexpr const char* kCrowdMap = "sorrel_cistern";

class Crowd {
public:
    explicit Crowd(int clients) : clients_(clients) {}

    // Loads the module with the probe in place, starts the map and puts
    // the bots in. False (with the reason printed) when any step fails.
    bool Start(host::Server& server, const char* bench);
    void Frame(host::Server& server) { server.RunFrames(1); }
    // Notes where every bot stands.
    void MarkPositions(host::Server& server);
    // True when every bot is still in and most have moved since
    // MarkPositions (a bot may stand where it died, or face a wall); prints
    // what is wrong.
    bool Moved(host::Server& server, const char* bench) const;
    int Clients() const { return clients_; }

private:
    int clients_;
    std::vector<int> slots_;
    std::vector<Vector> marks_;
};

// Options of the host for a crowd of this many clients.
host::Options CrowdHostOptions(int clients);

}  // namespace bench
