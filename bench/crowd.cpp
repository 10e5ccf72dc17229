/*
 * Fills a host server with bots and checks that they move, so that a benchmark does not measure an
 * idle crowd. Start puts the probe's hooks in and records each bot's slot; MarkPositions and Moved
 * work on those slots, with marks_ parallel to slots_. Call Start first, then MarkPositions before
 * the measured frames and Moved after them.
 */
#include "crowd.h"

#include <cstdio>

#include "host/runtime.h"
#include "probe.h"

namespace bench {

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
    // The hooks go in after loading and before the map starts, so that they are in place for the
    // map start and the bots' entry.
    WrapEntries(server.Entries());
    WrapEncoderRegistration(runtime.engine);
    runtime.operationHook = &OnOperation;
    runtime.clients.beforeMove = [](pmove_s& record) { WrapMoveCallbacks(record); };
    if (!server.StartMap(kCrowdMap)) {
        std::fprintf(stderr, "%s: the map %s did not start\n", bench, kCrowdMap);
        return false;
    }
    for (int i = 0; i < clients_; ++i) {
        std::string refusal;
        const std::string name = "bot" + std::to_string(i + 1);
        const int slot = server.AddClient(name, {}, true, {}, &refusal);
        if (slot < 0) {
            std::fprintf(stderr, "%s: bot %s refused: %s\n", bench, name.c_str(), refusal.c_str());
            return false;
        }
        slots_.push_back(slot);
    }
    server.RunFrames(2);
    for (int slot : slots_) {
        if (!server.InServer(slot)) {
            std::fprintf(stderr, "%s: bot %d was not put in\n", bench, slot);
            return false;
        }
    }
    return true;
}

void Crowd::MarkPositions(host::Server& server) {
    marks_.clear();
    for (int slot : slots_) {
        const edict_s* e = server.ClientEdict(slot);
        // A missing edict still gets an entry, which keeps the indexes of both lists in step.
        marks_.push_back(e ? e->vars.origin : Vector());
    }
}

bool Crowd::Moved(host::Server& server, const char* bench) const {
    int moved = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const edict_s* e = server.ClientEdict(slots_[i]);
        if (!e || !server.InServer(slots_[i])) {
            std::fprintf(stderr, "%s: bot %d is gone\n", bench, slots_[i]);
            return false;
        }
        if (i < marks_.size() && (e->vars.origin - marks_[i]).Length() >= 1.0f) ++moved;
    }
    // Half the crowd is enough: of 32 bots, 16 pass and 15 fail.
    if (moved * 2 < static_cast<int>(slots_.size())) {
        std::fprintf(stderr, "%s: only %d of %zu bots moved\n", bench, moved, slots_.size());
        return false;
    }
    return true;
}

}  // namespace bench
