#include "crowd.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "probe.h"

namespace bench {

namespace {

// Spots on the room's open floor: clear of the step, the slope and the pool,
// and far from the spawn points (a player put in there would kill whoever
// stands near).
struct Area {
    float x0, y0, x1, y1;
};
constexpr Area kKeepOut[] = {
    {0, -384, 128, -256},      // the step
    {-384, -448, -128, -320},  // the slope
    {256, 256, 448, 448},      // the pool
};
constexpr float kSpawnPoints[][2] = {{-256, 256}, {256, -128}, {-256, 0}};
constexpr float kMargin = 40.0f, kSpawnDistance = 160.0f;

std::vector<Vector> OpenSpots() {
    std::vector<Vector> spots;
    for (float y = -448.0f; y <= 448.0f; y += 128.0f) {
        for (float x = -448.0f; x <= 448.0f; x += 128.0f) {
            bool open = true;
            for (const Area& a : kKeepOut)
                if (x > a.x0 - kMargin && x < a.x1 + kMargin && y > a.y0 - kMargin && y < a.y1 + kMargin) open = false;
            for (const auto& p : kSpawnPoints)
                if (std::hypot(x - p[0], y - p[1]) < kSpawnDistance) open = false;
            if (open) spots.push_back(Vector(x, y, 37.0f));
        }
    }
    return spots;
}

Vector Spot(int i) {
    static const std::vector<Vector> spots = OpenSpots();
    const Vector& base = spots[static_cast<std::size_t>(i) % spots.size()];
    // More clients than spots: the next round stands a little higher up.
    return base + Vector(0.0f, 0.0f, 80.0f * static_cast<float>(static_cast<std::size_t>(i) / spots.size()));
}

}  // namespace

host::Options CrowdHostOptions(int clients) {
    host::Options options;
    options.maxPlayers = clients;
    options.quiet = true;
    return options;
}

bool Crowd::Start(host::Server& server, const char* bench) {
    std::string error;
    if (!server.Load(&error)) {
        std::fprintf(stderr, "%s: the module did not load: %s\n", bench, error.c_str());
        return false;
    }
    host::Runtime& runtime = server.Internals();
    WrapEntries(server.Entries());
    WrapEncoderRegistration(runtime.engine);
    runtime.operationHook = &OnOperation;
    runtime.clients.beforeMove = [](pmove_s& record) { WrapMoveCallbacks(record); };
    if (!server.StartMap(kCrowdMap)) {
        std::fprintf(stderr, "%s: the map %s did not start\n", bench, kCrowdMap);
        return false;
    }
    // One at a time: each is put in at a spawn point, then moved to his own
    // spot, so that the next one finds the spawn point free.
    for (int i = 0; i < clients_; ++i) {
        std::string refusal;
        char name[32];
        std::snprintf(name, sizeof(name), "walker%d", i + 1);
        const int slot = server.AddClient(name, {}, false, {}, &refusal);
        if (slot < 0) {
            std::fprintf(stderr, "%s: client %s refused: %s\n", bench, name, refusal.c_str());
            return false;
        }
        server.RunFrames(2);
        if (!server.InServer(slot)) {
            std::fprintf(stderr, "%s: client %d was not put in\n", bench, slot);
            return false;
        }
        server.SetPos(slot, Spot(i), Vector(0.0f, 45.0f * static_cast<float>(i), 0.0f));
        slots_.push_back(slot);
    }
    return true;
}

void Crowd::Frame(host::Server& server) {
    // Forward at full speed, a side move that changes sign every second and
    // a turn of 1.5 degrees a frame, a little different for each client.
    const float speed = server.Con().GetFloat("sv_maxspeed");
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const float side = ((frame_ / 100 + static_cast<long>(i)) % 2 == 0) ? speed : -speed;
        const float yaw = std::fmod(45.0f * static_cast<float>(i) + 1.5f * static_cast<float>(frame_), 360.0f);
        server.SetInput(slots_[i], speed, side, 0.0f, 0, Vector(0.0f, yaw, 0.0f));
    }
    server.RunFrames(1);
    ++frame_;
}

void Crowd::MarkPositions(host::Server& server) {
    marks_.clear();
    for (int slot : slots_) {
        const edict_s* e = server.ClientEdict(slot);
        marks_.push_back(e ? e->vars.origin : Vector());
    }
}

bool Crowd::AllMoved(host::Server& server, const char* bench) const {
    bool ok = true;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const edict_s* e = server.ClientEdict(slots_[i]);
        if (!e || !server.InServer(slots_[i])) {
            std::fprintf(stderr, "%s: client %d is gone\n", bench, slots_[i]);
            ok = false;
            continue;
        }
        if (i < marks_.size() && (e->vars.origin - marks_[i]).Length() < 1.0f) {
            std::fprintf(stderr, "%s: client %d did not move\n", bench, slots_[i]);
            ok = false;
        }
    }
    return ok;
}

}  // namespace bench
