// The moving crowd of the frame and long benchmarks: scripted clients on
// the bundled room, each walking forward at full speed, strafing and
// turning, so every frame moves every player.
#pragma once

#include <string>
#include <vector>

#include "host/server.h"

namespace bench {

constexpr const char* kCrowdMap = "sorrel_room";

class Crowd {
public:
    explicit Crowd(int clients) : clients_(clients) {}

    // Loads the module with the probe in place, starts the map, connects
    // the clients, puts them in and spreads them over the floor. False
    // (with the reason printed) when any step fails.
    bool Start(host::Server& server, const char* bench);
    // The clients' commands for the next frame, then the frame.
    void Frame(host::Server& server);
    // Notes where every client stands.
    void MarkPositions(host::Server& server);
    // True when every client is still in and each has moved since
    // MarkPositions; prints what is wrong.
    bool AllMoved(host::Server& server, const char* bench) const;
    int Clients() const { return clients_; }

private:
    int clients_;
    std::vector<int> slots_;
    std::vector<Vector> marks_;
    long frame_ = 0;
};

// Options of the host for a crowd of this many clients.
host::Options CrowdHostOptions(int clients);

}  // namespace bench
