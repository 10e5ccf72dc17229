// The movement code alone: PM_Move of the loaded library over a flat floor
// answered analytically (the plane z = 0; solid below, empty above;
// "concrete" under foot), with the host's default movement settings.
//
// The course: commands of 10 ms, forward at full speed, side move at full
// speed changing sign every 50 commands, the jump button on every 100th
// command, the view turning 0.5 degrees of yaw per command.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "benches.h"
#include "callgrind_report.h"
#include "common/const.h"
#include "host/runtime.h"
#include "host/server.h"
#include "probe.h"

namespace bench {

namespace {

constexpr float kStopDistance = 0.03125f;  // a sweep stops this far before the floor
constexpr int kSideSwitch = 50;
constexpr int kJumpEvery = 100;
constexpr float kYawStep = 0.5f;
constexpr int kDurationMs = 10;

// The callbacks get no context argument, so the floor finds the current hull through this pointer.
// It has to be set before the module can make its first trace.
pmove_s* g_record = nullptr;
move_settings_s g_settings{};
// The course's clock in seconds. RunCourse advances it by 0.01 per command and Now hands it to the
// module, so no real time enters the course.
double g_now = 1.0;
int g_sounds = 0;
int g_model = 0;  // what the world's model pointer points at

// Height of the current hull's underside with its origin at the point: an origin at z = 40 with
// hull_mins z of -36 gives 4.
float BoxBottom(const float* point) { return point[2] + g_record->hull_mins[g_record->hull].z; }

// Sweeps the current hull against the floor. The plane has no edges, so only the heights of the
// hull's underside at both ends matter: starting below is solid, ending at or above 0 is a free
// sweep, and anything else is cut short just above the plane.
pm_trace_s FloorTrace(const float* start, const float* end, int, int) {
    pm_trace_s t{};
    t.fraction = 1.0f;
    t.entity = -1;
    t.end_pos = Vector(end);
    const float from = BoxBottom(start), to = BoxBottom(end);
    if (from < 0.0f) {
        t.start_solid = 1;
        // Solid all the way only if the end is below the floor as well; a sweep that climbs out
        // merely starts solid.
        t.all_solid = to < 0.0f ? 1 : 0;
        t.fraction = 0.0f;
        t.end_pos = Vector(start);
        t.entity = 0;
        t.plane_normal = Vector(0.0f, 0.0f, 1.0f);
        return t;
    }
    if (to >= 0.0f) return t;
    // Here from >= 0 > to, so the divisor is positive. From 10 down to -10 gives (10 - 0.03125) /
    // 20 = 0.4984, which leaves the underside at 0.03125.
    float f = (from - kStopDistance) / (from - to);
    // A start closer to the floor than the stop distance gives a negative fraction, for instance
    // from = 0.01; unclamped, the sweep would end behind its start.
    if (f < 0.0f) f = 0.0f;
    const Vector s(start), e(end);
    t.fraction = f;
    t.end_pos = s + (e - s) * f;
    t.plane_normal = Vector(0.0f, 0.0f, 1.0f);
    t.plane_dist = 0.0f;
    t.entity = 0;
    return t;
}

// Tests the bare point, not the hull. A height of exactly 0 is empty, in line with FloorTrace, and
// a null point counts as empty.
int FloorContents(const float* point, int* trueContents) {
    const int contents = point && point[2] < 0.0f ? CONTENTS_SOLID : CONTENTS_EMPTY;
    if (trueContents) *trueContents = contents;
    return contents;
}

int FloorTrueContents(const float* point) { return FloorContents(point, nullptr); }

// The current hull at a point: in the floor (the world, entity 0) when its
// bottom is below z = 0.
int FloorTestPosition(const float* point, pm_trace_s* trace) {
    if (!point) return -1;
    const bool inside = BoxBottom(point) < 0.0f;
    if (trace) {
        *trace = pm_trace_s{};
        // A test of one position has no travel, so start and whole sweep share the same answer.
        trace->start_solid = trace->all_solid = inside ? 1 : 0;
        trace->fraction = inside ? 0.0f : 1.0f;
        trace->end_pos = Vector(point);
        trace->entity = inside ? 0 : -1;
        if (inside) trace->plane_normal = Vector(0.0f, 0.0f, 1.0f);
    }
    // The result is an index into phys_entities, where SetUpRecord puts the world at 0; -1 means
    // the position is free.
    return inside ? 0 : -1;
}

const char* NoValue(const char*, const char*) { return ""; }
void NoParticle(const float*, int, float, int, int) {}
void NoPrintN(int, const char*, ...) {}
void NoPrint(const char*, ...) {}
double Now() { return g_now; }
void NoStuckTouch(int, pm_trace_s*) {}
int NoHullContents(pm_hull_s*, int, const float*) { return CONTENTS_EMPTY; }
// The result lives in one static record, so it holds only until the next call; it is cleared each
// time in case the caller wrote to it.
pm_trace_s* NoTraceLine(const float*, const float*, int, int, int) {
    static pm_trace_s t;
    t = pm_trace_s{};
    t.fraction = 1.0f;
    t.entity = -1;
    return &t;
}
// The random callbacks return their lower bound, which keeps the course the same from run to run.
int LowInt(int low, int) { return low; }
float LowFloat(float low, float) { return low; }
int NotBrush(model_s*) { return 3; }
void NoBounds(model_s*, float* mins, float* maxs) {
    for (int i = 0; i < 3; ++i) mins[i] = maxs[i] = 0.0f;
}
pm_hull_s* NoHull(pm_entity_s*, float*) { return nullptr; }
void NoModelTrace(pm_entity_s*, const float*, const float* end, pm_trace_s* trace) {
    *trace = pm_trace_s{};
    trace->fraction = 1.0f;
    trace->entity = -1;
    trace->end_pos = Vector(end);
}
int NoFileSize(const char*) { return -1; }
unsigned char* NoFile(const char*, int, int* length) {
    if (length) *length = 0;
    return nullptr;
}
void NoFree(void*) {}
char* NoLine(unsigned char*, int, int*, char*, int) { return nullptr; }
// Sounds are only counted; the total is what the report prints as footsteps.
void CountSound(int, const char*, float, float, int, int) { ++g_sounds; }
const char* Concrete(int, const float*, const float*) { return "concrete"; }
void NoEvent(int, int, unsigned short, float, float*, float*, float, float, int, int, int, int) {}

// Puts the bare callbacks into the record, replacing any wrappers that WrapMoveCallbacks left
// there. The second run under valgrind relies on this to count the floor together with the module.
void SetFloorCallbacks(pmove_s& pm) {
    pm.info_value_for_key = NoValue;
    pm.particle = NoParticle;
    pm.test_player_position = FloorTestPosition;
    pm.print_n = NoPrintN;
    pm.debug_print = NoPrint;
    pm.print = NoPrint;
    pm.float_time = Now;
    pm.stuck_touch = NoStuckTouch;
    pm.point_contents = FloorContents;
    pm.true_point_contents = FloorTrueContents;
    pm.hull_point_contents = NoHullContents;
    pm.player_trace = FloorTrace;
    pm.trace_line = NoTraceLine;
    pm.random_long = LowInt;
    pm.random_float = LowFloat;
    pm.model_type = NotBrush;
    pm.model_bounds = NoBounds;
    pm.hull_for_bsp = NoHull;
    pm.trace_model = NoModelTrace;
    pm.file_size = NoFileSize;
    pm.load_file = NoFile;
    pm.free_file = NoFree;
    pm.read_line = NoLine;
    pm.run_functions = 1;
    pm.play_sound = CountSound;
    pm.trace_texture = Concrete;
    pm.playback_event = NoEvent;
}

// The host's default movement settings, read from its console.
void ReadSettings(host::Console& c) {
    // The record only points at these settings, and SetUpRecord copies max_speed out of them, so
    // they must be read before the record is set up.
    move_settings_s& s = g_settings;
    s.gravity = c.GetFloat("sv_gravity");
    s.stop_speed = c.GetFloat("sv_stopspeed");
    s.max_speed = c.GetFloat("sv_maxspeed");
    s.spectator_max_speed = c.GetFloat("sv_spectatormaxspeed");
    s.accelerate = c.GetFloat("sv_accelerate");
    s.air_accelerate = c.GetFloat("sv_airaccelerate");
    s.water_accelerate = c.GetFloat("sv_wateraccelerate");
    s.friction = c.GetFloat("sv_friction");
    s.edge_friction = c.GetFloat("edgefriction");
    s.water_friction = c.GetFloat("sv_waterfriction");
    s.ent_gravity = 1.0f;
    s.bounce = c.GetFloat("sv_bounce");
    s.step_size = c.GetFloat("sv_stepsize");
    s.max_velocity = c.GetFloat("sv_maxvelocity");
    s.z_max = c.GetFloat("sv_zmax");
    s.footsteps = static_cast<int>(c.GetFloat("mp_footsteps"));
    s.roll_angle = c.GetFloat("sv_rollangle");
    s.roll_speed = c.GetFloat("sv_rollspeed");
}

// Expects a zeroed record, as ResetRecord leaves it: velocity, the current hull and the other
// fields not set here stay 0.
void SetUpRecord(pmove_s& pm, host::Server& server) {
    SetFloorCallbacks(pm);
    for (int h = 0; h < PM_HULL_COUNT; ++h) {
        float mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
        // The module gives the bounds of hulls 0 to 2. Later hulls, or all of them when it has no
        // GetHullBounds, stay a point of no size.
        if (h < 3 && server.Entries().GetHullBounds) server.Entries().GetHullBounds(h, mins, maxs);
        pm.hull_mins[h] = Vector(mins);
        pm.hull_maxs[h] = Vector(maxs);
    }
    pm.settings = &g_settings;
    pm.phys_entity_count = 1;
    // The pointer only has to be non-null: it leads to a plain int, and the callbacks above that
    // take a model never look inside it.
    pm.phys_entities[0].model = reinterpret_cast<model_s*>(&g_model);
    pm.phys_entities[0].entity_index = 0;
    pm.phys_entities[0].solid = SOLID_BSP;
    pm.vis_entity_count = 1;
    // Copied after the world's physics entry is complete, so both lists describe the same world.
    pm.vis_entities[0] = pm.phys_entities[0];
    pm.is_multiplayer = 1;
    pm.player_index = 0;
    // Starts hull 0 where a sweep would have stopped it: with hull_mins z of -36 the origin is at
    // 36.03125 and the underside at 0.03125.
    pm.origin = Vector(0.0f, 0.0f, -pm.hull_mins[0].z + kStopDistance);
    pm.view_ofs = Vector(0.0f, 0.0f, 28.0f);
    pm.flags = FL_ONGROUND | FL_CLIENT;
    pm.ground_entity = 0;
    pm.gravity = 1.0f;
    pm.friction = 1.0f;
    pm.movetype = MOVETYPE_WALK;
    pm.watertype = CONTENTS_EMPTY;
    pm.max_speed = g_settings.max_speed;
    pm.client_max_speed = g_settings.max_speed;
}

// What one run of the course saw.
struct Course {
    // Heights of the origin, taken after each command.
    float highest = 0.0f, lowest = 0.0f;
    int airborne = 0;
};

// Plays the commands one by one. Each depends only on its index, the settings and the clock, so a
// second run from a reset record gets the same input.
Course RunCourse(entry_table_s& entries, pmove_s& pm, int commands) {
    const float speed = g_settings.max_speed;
    float yaw = 0.0f;
    Course course;
    // Starting both at the origin's height matters: from 0, lowest could never show that the
    // player stayed above the floor.
    course.highest = course.lowest = pm.origin.z;
    for (int i = 0; i < commands; ++i) {
        usercmd_s& cmd = pm.cmd;
        cmd = usercmd_s{};
        cmd.duration = kDurationMs;
        cmd.forward_speed = speed;
        // Commands 0 to 49 move to one side, 50 to 99 to the other, and so on.
        cmd.side_speed = (i / kSideSwitch) % 2 == 0 ? speed : -speed;
        // The button is down on commands 99, 199 and so on, and up on the next, so each jump is a
        // fresh press.
        cmd.button = static_cast<unsigned short>(i % kJumpEvery == kJumpEvery - 1 ? IN_JUMP : 0);
        cmd.view_angles = Vector(0.0f, yaw, 0.0f);
        yaw += kYawStep;
        if (yaw >= 360.0f) yaw -= 360.0f;
        // The clock moves before the command runs, so the first one sees 1.01 s from Now and 1010
        // ms in pm.time.
        g_now += kDurationMs / 1000.0;
        pm.time = static_cast<float>(g_now * 1000.0);
        entries.PM_Move(&pm, 1);
        if (pm.origin.z > course.highest) course.highest = pm.origin.z;
        if (pm.origin.z < course.lowest) course.lowest = pm.origin.z;
        if (pm.ground_entity == -1) ++course.airborne;
    }
    return course;
}

// The record as the course starts it.
void ResetRecord(pmove_s& pm, host::Server& server) {
    // Clears the velocity and whatever else the last run left, so it has to come before the setup.
    // The clock goes back as well, so that a repeated course sees the same times.
    std::memset(static_cast<void*>(&pm), 0, sizeof(pm));
    SetUpRecord(pm, server);
    g_now = 1.0;
    g_sounds = 0;
}

}  // namespace

int RunMoveBench(const Options& options) {
    host::Options hostOptions;
    hostOptions.quiet = true;
    host::Server server(hostOptions);
    std::string error;
    if (!server.Load(&error)) {
        std::fprintf(stderr, "move: the module did not load: %s\n", error.c_str());
        return 1;
    }
    entry_table_s& entries = server.Entries();
    if (!entries.PM_Init || !entries.PM_Move) {
        std::fprintf(stderr, "move: the module has no movement entry points\n");
        return 1;
    }
    // The wrappers have to be in the table before the course, because RunCourse calls PM_Move
    // through it and the account fills only that way.
    WrapEntries(entries);
    ReadSettings(server.Con());

    auto record = std::make_unique<pmove_s>();
    pmove_s& pm = *record;
    g_record = &pm;
    ResetRecord(pm, server);
    entries.PM_Init(&pm);
    // The floor's callbacks are the engine's: the first run counts the
    // module alone.
    WrapMoveCallbacks(pm);

    const int commands = options.count > 0 ? options.count : 10000;
    const Vector start = pm.origin;
    BeginWindow();
    const Course course = RunCourse(entries, pm, commands);
    EndWindow();
    // ReportInstructions finds dumps by number: this one is read as 1 and the one with the floor
    // as 2, so another dump between them would shift the count.
    callgrind::DumpNow("movement");

    // Refers to the probe's own array, which the next BeginWindow clears; the time per command is
    // therefore worked out at once. With 30,000,000 ticks of 0.25 ns over 10,000 commands it is
    // 750 ns.
    const Account& account = AccountOf(EntrySlot("PM_Move"));
    const double ns = static_cast<double>(account.ticks) * NanosecondsPerTick() / commands;
    Report("movement: %d commands of %d ms over a flat floor\n", commands, kDurationMs);
    // Under valgrind the clock says nothing about the module.
    if (!UnderValgrind()) {
        Report("movement: %.1f ns per command (module side)\n", ns);
        Report("movement: %.1f ns per command (whole loop)\n", WindowSeconds() * 1e9 / commands);
    }
    // The height to pass is 20 units above the start. Runs of fewer than 100 commands never press
    // jump, so the final check asks them only not to sink.
    const bool jumped = course.highest > start.z + 20.0f;
    const bool stood = course.lowest > start.z - 1.0f;
    const float travelled = (Vector(pm.origin.x, pm.origin.y, 0.0f) - Vector(start.x, start.y, 0.0f)).Length();
    Report("movement: course: highest %.1f, lowest %.1f, %d airborne commands, %d footsteps, %.0f units from the start\n",
           course.highest, course.lowest, course.airborne, g_sounds, travelled);
    // Exactly where the course ends: an optimisation that keeps the
    // behaviour keeps these bits.
    Report("movement: end: origin %a %a %a, velocity %a %a %a\n", pm.origin.x, pm.origin.y, pm.origin.z,
           pm.velocity.x, pm.velocity.y, pm.velocity.z);
    if (!ReportInstructions(options, "movement", EntrySlot("PM_Move"), commands, "command", 1, "module side"))
        return 1;
    if (UnderValgrind()) {
        // The same course again, the floor's callbacks counted with the module.
        ResetRecord(pm, server);
        // The reset has put the bare callbacks back, so no host scope opens during this run and
        // the floor's instructions stay in PM_Move's account.
        BeginWindow();
        RunCourse(entries, pm, commands);
        EndWindow();
        callgrind::DumpNow("movement with the floor");
        if (!ReportInstructions(options, "movement", EntrySlot("PM_Move"), commands, "command", 2,
                                "with the floor's callbacks"))
            return 1;
    }
    // The course must have run as built: jumps leave the floor, nothing
    // sinks into it, and the player walks.
    if (!stood || (commands >= kJumpEvery && (!jumped || course.airborne == 0))) {
        std::fprintf(stderr, "movement: the course did not run as built\n");
        return 1;
    }
    return 0;
}

}  // namespace bench
