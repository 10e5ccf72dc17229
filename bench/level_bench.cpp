// Level start: the bundled room with 800 generated point entities of the
// module's own classes, each with the keys a map gives such an entity
// (classname, origin, angles, targetname). Time and instructions from "map"
// to the end of the first frame, and the module's share per entity: what
// the level start costs beyond the bare room's, divided by the entities.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "benches.h"
#include "callgrind_report.h"
#include "host/runtime.h"
#include "host/server.h"
#include "probe.h"

namespace bench {

namespace {

constexpr const char* kLevelMap = "sorrel_room";
constexpr const char* kClasses[] = {"info_player_deathmatch", "info_player_start", "info_landmark", "info_null"};
constexpr int kClassCount = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0]));

// The room's own text (its world and entities), then the generated ones.
bool MapText(int entities, std::string& text) {
    std::ifstream in(host::DefaultGameDir() + "/maps/" + kLevelMap + ".map");
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf() << "\n";
    for (int i = 0; i < entities; ++i) {
        const int x = -480 + (i % 30) * 32, y = -480 + (i / 30 % 30) * 32, z = 40 + (i / 900) * 16;
        out << "{\n"
            << "\"classname\" \"" << kClasses[i % kClassCount] << "\"\n"
            << "\"origin\" \"" << x << " " << y << " " << z << "\"\n"
            << "\"angles\" \"0 " << (i * 15) % 360 << " 0\"\n"
            << "\"targetname\" \"mark" << i << "\"\n"
            << "}\n";
    }
    text = out.str();
    return true;
}

// The generated entities left after the level start (their names start "mark").
int CountGenerated(host::Server& server) {
    int found = 0;
    for (const char* name : kClasses)
        for (edict_s* e : server.FindByClass(name))
            if (std::strncmp(server.String(e->vars.targetname), "mark", 4) == 0) ++found;
    return found;
}

}  // namespace

int RunLevelBench(const Options& options) {
    const int entities = options.count > 0 ? static_cast<int>(options.count) : 800;
    host::Options hostOptions;
    hostOptions.quiet = true;
    hostOptions.maxEntities = entities + 200;
    host::Server server(hostOptions);
    std::string error;
    if (!server.Load(&error)) {
        std::fprintf(stderr, "level: the module did not load: %s\n", error.c_str());
        return 1;
    }
    WrapEntries(server.Entries());
    server.Internals().operationHook = &OnOperation;
    std::string bare, text;
    if (!MapText(0, bare) || !MapText(entities, text)) {
        std::fprintf(stderr, "level: cannot read the map %s\n", kLevelMap);
        return 1;
    }
    // The bare room once unmeasured (first-level work), then measured, then
    // the room with the generated entities.
    if (!server.StartMapText("bench_bare", bare)) {
        std::fprintf(stderr, "level: the room did not start\n");
        return 1;
    }
    server.RunFrames(1);
    struct Start {
        double seconds = 0.0, moduleSeconds = 0.0;
        bool started = false;
    } runs[2];
    const std::string* texts[2] = {&bare, &text};
    for (int run = 0; run < 2; ++run) {
        BeginWindow(Collect::Everything);
        runs[run].started = server.StartMapText(run == 0 ? "bench_bare" : "bench_level", *texts[run]);
        server.RunFrames(1);
        EndWindow();
        callgrind::DumpNow(run == 0 ? "bare room" : "level start");
        std::uint64_t ticks = 0;
        for (int a = 0; a < kAccountCount; ++a) ticks += AccountOf(a).ticks;
        runs[run].seconds = WindowSeconds();
        runs[run].moduleSeconds = static_cast<double>(ticks) * NanosecondsPerTick() / 1e9;
    }
    if (!runs[0].started || !runs[1].started) {
        std::fprintf(stderr, "level: the generated map did not start\n");
        return 1;
    }
    // info_null removes itself when it spawns: count what stays.
    const int kept = CountGenerated(server);
    const double n = static_cast<double>(entities);
    Report("level: %d generated entities (%d kept after spawning) on %s\n", entities, kept, kLevelMap);
    if (!UnderValgrind())
        Report("level: %.2f ms from map to the first frame (the bare room %.2f ms); module entry points %.2f ms "
                "(%.2f), %.2f us per entity\n",
                runs[1].seconds * 1e3, runs[0].seconds * 1e3, runs[1].moduleSeconds * 1e3,
                runs[0].moduleSeconds * 1e3, (runs[1].moduleSeconds - runs[0].moduleSeconds) * 1e6 / n);
    if (UnderValgrind() && !options.callgrindOut.empty()) {
        std::uint64_t total[2] = {0, 0}, share[2] = {0, 0};
        for (int run = 0; run < 2; ++run) {
            callgrind::Profile profile;
            if (!callgrind::Read(callgrind::Dump(options.callgrindOut, run + 1), profile, &error)) {
                std::fprintf(stderr, "level: %s\n", error.c_str());
                return 1;
            }
            total[run] = profile.total;
            share[run] = callgrind::ModuleShare(profile, kModuleFile);
        }
        Report("level: %" PRIu64 " instructions in all (the bare room %" PRIu64 "), the module's share %" PRIu64
                    " (%" PRIu64 "): %.0f per entity\n",
                    total[1], total[0], share[1], share[0],
                    (static_cast<double>(share[1]) - static_cast<double>(share[0])) / n);
    }
    const int expectedKept = entities - entities / kClassCount;  // all but the info_null ones
    if (kept < expectedKept) {
        std::fprintf(stderr, "level: %d of the generated entities are missing\n", expectedKept - kept);
        return 1;
    }
    return 0;
}

}  // namespace bench
