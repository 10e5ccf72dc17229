// The module's movement code driving a real player across the bundled
// movement course (game/maps/sorrel_moves.map): stairs, slopes, ledges, a
// ladder, a pool with a current, a low duct and floors of every material.
// The numbers here are the course's; its comments say where each part is.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/const.h"
#include "common/pmove.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr float kStand = 36.f;  // origin above the floor of a standing player
constexpr float kGravity = 800.f;

// Lanes of the course (y of a walker's line).
constexpr float kFootstepsY = -448.f;
constexpr float kStairsY = -320.f;
constexpr float kHighStepY = -192.f;
constexpr float kSlopesY = -64.f;
constexpr float kLedgesY = 64.f;
constexpr float kOpenY = 150.f;  // the ladder lane, clear of the ladder wall
constexpr float kLadderY = 224.f;
constexpr float kPoolY = 416.f;

constexpr int kChanBody = 4;  // footsteps, swims and splashes
constexpr int kChanVoice = 2;  // the fall-pain cry

class MovementCourse : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(S().StartMap("sorrel_moves"));
    }

    // A scripted client put in the course.
    void Join() {
        slot_ = S().AddClient("Walker");
        ASSERT_GT(slot_, 0);
        RunFrames(2);
        ASSERT_NE(P(), nullptr);
        ASSERT_STREQ(Str(V().classname), "player");
    }

    edict_s* P() { return S().ClientEdict(slot_); }
    entvars_s& V() { return P()->vars; }

    // Puts the player at a spot, at rest, looking along yaw, with no input.
    void Place(const Vector& origin, float yaw = 0.f, float pitch = 0.f) {
        const Vector view(pitch, yaw, 0.f);
        S().SetPos(slot_, origin, view);
        V().velocity = Vector();
        V().basevelocity = Vector();
        V().fall_velocity = 0.f;
        S().SetInput(slot_, 0.f, 0.f, 0.f, 0, view);
    }
    void Drive(float forward, int buttons, float yaw = 0.f, float pitch = 0.f, int msec = 0) {
        S().SetInput(slot_, forward, 0.f, 0.f, buttons, Vector(pitch, yaw, 0.f), 0, msec);
    }

    // The player's own sounds on a channel, in order.
    std::vector<host::SoundRecord> PlayerSounds(int channel) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == slot_ && s.channel == channel) out.push_back(s);
        return out;
    }

    // The course's ladder is the map's func_ladder entity: not solid, with
    // the ladder contents, so the host lists it for the movement code.
    void EnsureLadder() {
        const std::vector<edict_s*> ladders = S().FindByClass("func_ladder");
        ASSERT_EQ(ladders.size(), 1u);
        EXPECT_EQ(ladders[0]->vars.solid, SOLID_NOT);
        EXPECT_EQ(ladders[0]->vars.skin, CONTENTS_LADDER);
    }

    int slot_ = -1;
};

std::string Text(const Vector& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// --- the course ----------------------------------------------------------------

// Footsteps are only as right as the material rows: every surface of the
// course is listed in the materials file (as the movement code reads its
// names: without a liquid prefix).
TEST_F(MovementCourse, EveryTextureOfTheCourseHasAMaterial) {
    int length = 0;
    unsigned char* data = S().Fs().LoadFile("sound/materials.txt", &length);
    ASSERT_NE(data, nullptr);
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
    host::Files::FreeFile(data);
    std::set<std::string> listed;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string letter, name;
        if (words >> letter >> name && std::isalpha(static_cast<unsigned char>(letter[0]))) listed.insert(name);
    }
    std::set<std::string> used;
    for (const host::Submodel& model : S().Map().Submodels())
        for (const host::Brush& brush : model.brushes)
            for (const host::Plane& face : brush.planes) used.insert(face.texture);
    EXPECT_GE(used.size(), 18u) << "a texture per surface";
    for (const std::string& texture : used) {
        if (texture == "sky") continue;
        const std::string name = texture[0] == '!' ? texture.substr(1) : texture;
        EXPECT_TRUE(listed.count(name)) << texture;
    }
}

// --- walking ------------------------------------------------------------------

// Driven only through the console, as an operator's script would.
TEST_F(MovementCourse, AConsoleScriptedClientWalksTheFloorToTheFarWall) {
    S().Command("client_add Runner\n");
    RunFrames(2);
    const int slot = S().FindClient("Runner");
    ASSERT_GT(slot, 0);
    S().Command("setpos Runner -900 150 37 0 0\ninput Runner forward 320 buttons 8\n");
    RunFrames(50);
    const entvars_s& v = S().ClientEdict(slot)->vars;
    EXPECT_GT(v.origin.x, -900.f + 100.f);
    EXPECT_NEAR(v.origin.z, kStand, 0.1f) << "on the floor";
    EXPECT_TRUE(v.flags & FL_ONGROUND);
    EXPECT_NEAR(std::hypot(v.velocity.x, v.velocity.y), 320.f, 1.f) << "full speed after half a second";
    RunFrames(700);
    EXPECT_NEAR(v.origin.x, 1024.f - 16.f, 0.1f) << "against the east wall";
    EXPECT_NEAR(v.origin.y, kOpenY, 0.01f);
    EXPECT_NEAR(v.origin.z, kStand, 0.1f);
}

struct StepCase {
    const char* name;
    float y;
    bool climbs;
    float top;  // the floor the walker ends on
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepCourse : public MovementCourse, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepCourse, ClimbsEighteenUnitStairsButNotANineteenUnitStep) {
    const StepCase& c = GetParam();
    Join();
    Place(Vector(-200, c.y, kStand + 1));
    Drive(320, IN_FORWARD);
    RunFrames(150);
    if (c.climbs) {
        EXPECT_GT(V().origin.x, 64.f + 16.f) << "on the landing";
    } else {
        EXPECT_NEAR(V().origin.x, 0.f - 16.f, 0.1f) << "stopped at the step";
    }
    EXPECT_NEAR(V().origin.z, c.top + kStand, 0.1f);
    EXPECT_TRUE(V().flags & FL_ONGROUND);
}

INSTANTIATE_TEST_SUITE_P(Course, StepCourse,
                         ::testing::Values(StepCase{"Stairs18", kStairsY, true, 54.f},
                                           StepCase{"Step19", kHighStepY, false, 0.f}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct SlopeCase {
    const char* name;
    float x;       // where the player is put, on the slope
    float height;  // the slope's height under the box's uphill edge
    bool slides;
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class SlopeCourse : public MovementCourse, public ::testing::WithParamInterface<SlopeCase> {};

// 45 degrees (normal z 0.707) can be stood on; 60 degrees (0.5) cannot.
TEST_P(SlopeCourse, StandsOnFortyFiveDegreesAndSlidesOffSixty) {
    const SlopeCase& c = GetParam();
    Join();
    const Vector start(c.x, kSlopesY, c.height + kStand + 0.5f);
    Place(start);
    bool everOnGround = false;
    for (int i = 0; i < 20; ++i) {
        RunFrames(1);
        everOnGround = everOnGround || (V().flags & FL_ONGROUND);
    }
    RunFrames(80);
    if (c.slides) {
        EXPECT_FALSE(everOnGround) << "no footing on the slope";
        EXPECT_LT(V().origin.x, 256.f) << "slid down to the floor";
        EXPECT_NEAR(V().origin.z, kStand, 0.1f);
    } else {
        EXPECT_TRUE(V().flags & FL_ONGROUND);
        EXPECT_NEAR(V().origin.x, start.x, 0.5f) << "stays put";
        EXPECT_NEAR(V().origin.z, start.z, 1.f);
    }
}

INSTANTIATE_TEST_SUITE_P(Course, SlopeCourse,
                         ::testing::Values(SlopeCase{"Slope45", -448.f, 80.f, false},
                                           SlopeCase{"Slope60", 290.f, (306.f - 256.f) * 128.f / 74.f, true}),
                         [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

TEST_F(MovementCourse, WalksUpTheFortyFiveDegreeSlope) {
    Join();
    Place(Vector(-700, kSlopesY, kStand + 1));
    Drive(320, IN_FORWARD);
    float highest = 0.f;
    for (int i = 0; i < 150 && V().origin.x < -384.f; ++i) {
        RunFrames(1);
        if (V().flags & FL_ONGROUND) highest = std::fmax(highest, V().origin.z);
    }
    EXPECT_GT(highest, 100.f + kStand) << "walked most of the way up, on his feet";
}

// --- ducking ------------------------------------------------------------------

struct DuctCase {
    const char* name;
    int buttons;
    bool through;
};
void PrintTo(const DuctCase& c, std::ostream* os) { *os << c.name; }

class DuctCourse : public MovementCourse, public ::testing::WithParamInterface<DuctCase> {};

TEST_P(DuctCourse, OnlyADuckedPlayerGetsThroughTheDuct) {
    const DuctCase& c = GetParam();
    Join();
    Place(Vector(250, kPoolY, kStand + 1));
    Drive(320, IN_FORWARD | c.buttons);
    bool ductedInside = false;
    for (int i = 0; i < 500; ++i) {
        RunFrames(1);
        if (V().origin.x > 400.f && V().origin.x < 620.f) {
            ductedInside = true;
            EXPECT_TRUE(V().flags & FL_DUCKING);
            EXPECT_FLOAT_EQ(V().view_ofs.z, 12.f);
            EXPECT_NEAR(V().origin.z, 18.f, 0.1f) << "the ducked hull on the floor";
        }
    }
    if (c.through) {
        EXPECT_TRUE(ductedInside);
        EXPECT_GT(V().origin.x, 640.f + 16.f) << "out at the far end";
        Drive(0, 0);
        RunFrames(5);
        EXPECT_FALSE(V().flags & FL_DUCKING) << "stands up in the open";
        EXPECT_NEAR(V().origin.z, kStand, 0.1f);
    } else {
        EXPECT_NEAR(V().origin.x, 384.f - 16.f, 0.1f) << "stopped at the mouth of the duct";
    }
}

INSTANTIATE_TEST_SUITE_P(Course, DuctCourse,
                         ::testing::Values(DuctCase{"Ducked", IN_DUCK, true}, DuctCase{"Standing", 0, false}),
                         [](const ::testing::TestParamInfo<DuctCase>& info) { return std::string(info.param.name); });

// --- the ladder -----------------------------------------------------------------

TEST_F(MovementCourse, ClimbsTheLadderAndHangsStillWithoutInput) {
    EnsureLadder();
    Join();
    Place(Vector(400, kLadderY, kStand + 1));
    S().ClearSounds();
    Drive(320, IN_FORWARD);
    RunFrames(150);
    EXPECT_EQ(V().movetype, MOVETYPE_FLY) << "on the ladder";
    EXPECT_GE(V().origin.x, 504.f - 16.f) << "in the ladder's reach";
    EXPECT_LE(V().origin.x, 512.f - 16.f);
    EXPECT_GT(V().origin.z, kStand + 100.f) << "climbed";
    EXPECT_FLOAT_EQ(V().gravity, 0.f);
    bool rungs = false;
    for (const host::SoundRecord& s : PlayerSounds(kChanBody)) rungs = rungs || StartsWith(s.sample, "player/pl_ladder");
    EXPECT_TRUE(rungs) << "ladder steps are heard";

    Drive(0, 0);
    RunFrames(2);
    const float held = V().origin.z;
    RunFrames(50);
    EXPECT_FLOAT_EQ(V().origin.z, held) << "no input: he holds on";
    EXPECT_EQ(V().movetype, MOVETYPE_FLY);
}

// --- water ------------------------------------------------------------------------

TEST_F(MovementCourse, WalksIntoThePoolWithASplashAndSwims) {
    Join();
    Place(Vector(-200, kPoolY, kStand + 1), 180.f);
    S().ClearSounds();
    Drive(320, IN_FORWARD, 180.f);
    int deepest = 0;
    for (int i = 0; i < 200; ++i) {
        RunFrames(1);
        deepest = std::max(deepest, V().waterlevel);
    }
    EXPECT_EQ(deepest, 3) << "under water";
    EXPECT_EQ(V().watertype, CONTENTS_WATER);
    bool splash = false;
    for (const host::SoundRecord& s : PlayerSounds(kChanBody))
        splash = splash || (StartsWith(s.sample, "player/pl_wade") && s.volume == 1.f);
    EXPECT_TRUE(splash) << "entering the water is heard";
    EXPECT_LT(V().origin.x, -256.f - 16.f) << "swam on west";
    EXPECT_LE(std::hypot(V().velocity.x, V().velocity.y), 320.f * 0.8f + 1.f) << "slower than on foot";
}

struct PoolCase {
    const char* name;
    float x;
    bool current;
};
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class PoolCourse : public MovementCourse, public ::testing::WithParamInterface<PoolCase> {};

// Without input a swimmer sinks at a wished 48 units a second. In the east
// half the current carries him north, and as it is faster than that wish the
// sinking never gains on the water's friction.
TEST_P(PoolCourse, StillWaterLetsASwimmerSinkAndTheCurrentCarriesHim) {
    const PoolCase& c = GetParam();
    Join();
    const Vector start(c.x, kPoolY, -60.f);
    Place(start);
    RunFrames(30);
    EXPECT_EQ(V().waterlevel, 3);
    if (c.current) {
        EXPECT_GT(V().origin.y, start.y + 20.f) << "carried north";
        EXPECT_NEAR(V().origin.z, start.z, 0.5f) << "held up";
    } else {
        EXPECT_NEAR(V().origin.y, start.y, 0.5f);
        EXPECT_LT(V().origin.z, start.z - 5.f) << "sinking";
        EXPECT_GT(V().velocity.z, -48.f - 1.f) << "no faster than the sink speed";
    }
    EXPECT_NEAR(V().origin.x, start.x, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Course, PoolCourse,
                         ::testing::Values(PoolCase{"Still", -640.f, false}, PoolCase{"Current", -384.f, true}),
                         [](const ::testing::TestParamInfo<PoolCase>& info) { return std::string(info.param.name); });

// --- falls --------------------------------------------------------------------------

struct FallCase {
    const char* name;
    float ledgeX0, ledgeX1, height;
    bool hurts;           // above the safe landing speed
    float landingVolume;  // the landing footstep's volume; 0: an ordinary step only
};
void PrintTo(const FallCase& c, std::ostream* os) { *os << c.name; }

class FallCourse : public MovementCourse, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallCourse, TheFallSpeedDecidesTheLandingAndTheDamage) {
    const FallCase& c = GetParam();
    S().Command("mp_falldamage 1");  // the realistic rule in deathmatch too
    Join();
    Place(Vector(c.ledgeX1 - 20.f, kLedgesY, c.height + kStand + 1));
    RunFrames(5);
    ASSERT_TRUE(V().flags & FL_ONGROUND) << "on the ledge";
    S().ClearSounds();
    Drive(320, IN_FORWARD);
    float fastest = 0.f;
    bool left = false;
    for (int i = 0; i < 200; ++i) {
        RunFrames(1);
        left = left || !(V().flags & FL_ONGROUND);
        fastest = std::fmax(fastest, V().fall_velocity);
        if (left && (V().flags & FL_ONGROUND)) break;
    }
    ASSERT_TRUE(left);
    EXPECT_NEAR(V().origin.z, kStand, 0.1f) << "landed on the floor";
    EXPECT_EQ(V().fall_velocity, 0.f) << "cleared on the ground";
    // The player records the speed at the start of each command in the air:
    // the last one before the landing falls short by up to three frames of gravity.
    const float expected = std::sqrt(2.f * kGravity * c.height);
    EXPECT_LE(fastest, expected);
    EXPECT_GE(fastest, expected - 3.f * kGravity * 0.01f);
    RunFrames(2);

    if (c.hurts) {
        EXPECT_NEAR(100.f - V().health, (fastest - 580.f) * 100.f / 444.f, 3.f) << "the realistic fall rule";
    } else {
        EXPECT_EQ(V().health, 100.f);
    }
    bool pain = false;
    for (const host::SoundRecord& s : PlayerSounds(kChanVoice)) pain = pain || s.sample == "player/pl_fallpain3.wav";
    EXPECT_EQ(pain, c.hurts);
    bool landing = false;
    for (const host::SoundRecord& s : PlayerSounds(kChanBody))
        landing = landing || (StartsWith(s.sample, "player/pl_step") && s.volume > 0.5f);
    if (c.landingVolume > 0.f) {
        bool atVolume = false;
        for (const host::SoundRecord& s : PlayerSounds(kChanBody))
            atVolume = atVolume || (StartsWith(s.sample, "player/pl_step") && s.volume == c.landingVolume);
        EXPECT_TRUE(atVolume) << "a landing footstep at " << c.landingVolume;
    } else {
        EXPECT_FALSE(landing) << "too slow for a landing footstep";
    }
}

INSTANTIATE_TEST_SUITE_P(Course, FallCourse,
                         ::testing::Values(FallCase{"Low", -768.f, -640.f, 64.f, false, 0.f},
                                           FallCase{"Middle", -384.f, -256.f, 160.f, false, 0.85f},
                                           FallCase{"High", 0.f, 128.f, 320.f, true, 1.f}),
                         [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

// --- footsteps -------------------------------------------------------------------------

TEST_F(MovementCourse, FootstepsFollowTheMaterialOfEachFloorStrip) {
    struct Strip {
        float x0, x1;
        const char* family;  // the footstep samples of its material
    };
    const Strip strips[] = {{-1024, -512, "player/pl_step"}, {-512, -256, "player/pl_metal"},
                            {-256, 0, "player/pl_dirt"},     {0, 256, "player/pl_duct"},
                            {256, 512, "player/pl_grate"},   {512, 1024, "player/pl_tile"}};
    Join();
    Place(Vector(-1000, kFootstepsY, kStand + 1));
    S().ClearSounds();
    Drive(320, IN_FORWARD);
    RunFrames(700);
    ASSERT_NEAR(V().origin.x, 1024.f - 16.f, 0.1f) << "walked the whole lane";

    int heard[6] = {};
    for (const host::SoundRecord& s : PlayerSounds(kChanBody)) {
        if (!StartsWith(s.sample, "player/pl_")) continue;
        for (int i = 0; i < 6; ++i) {
            if (s.origin.x < strips[i].x0 || s.origin.x >= strips[i].x1) continue;
            EXPECT_TRUE(StartsWith(s.sample, strips[i].family)) << s.sample << " at x " << s.origin.x;
            ++heard[i];
        }
    }
    for (int i = 0; i < 6; ++i) EXPECT_GE(heard[i], 2) << strips[i].family;
}

// --- the movement code is a pure transform ----------------------------------------------

TEST_F(MovementCourse, TheMovementCodeCallsNoEngineOperation) {
    EnsureLadder();
    Join();
    const std::uint64_t before = R().operationCallTotal;
    // A tour: run over two materials, climb the ladder, drop into the pool.
    Place(Vector(-600, kFootstepsY, kStand + 1));
    Drive(320, IN_FORWARD);
    RunFrames(100);
    Place(Vector(400, kLadderY, kStand + 1));
    Drive(320, IN_FORWARD);
    RunFrames(100);
    Place(Vector(-300, kPoolY, kStand + 1), 180.f);
    Drive(320, IN_FORWARD | IN_JUMP, 180.f);
    RunFrames(100);
    EXPECT_GT(R().operationCallTotal, before) << "the player code around the moves does call the engine";
    EXPECT_FALSE(server_->Sounds().empty()) << "the callbacks were used";
    EXPECT_EQ(R().clients.operationCallsInMove, 0u);
}

const enginefuncs_s* g_counted = nullptr;

// The counter sees every operation the module can call: each slot the host
// fills reaches the module through it.
TEST_F(MovementCourse, EveryOperationTheModuleIsHandedIsCounted) {
    const enginefuncs_s& real = S().Engine();
    const enginefuncs_s& counted = host::CountedEngineTable(real);
    const auto* a = reinterpret_cast<void* const*>(&real);
    const auto* b = reinterpret_cast<void* const*>(&counted);
    for (int i = 0; i < ENGINE_OPERATION_SLOTS; ++i) {
        if (a[i]) EXPECT_NE(a[i], b[i]) << "slot " << i << " is handed over uncounted";
        else EXPECT_EQ(b[i], nullptr) << "slot " << i;
    }
    Join();
    const auto slot = [](std::size_t offset) { return offset / sizeof(void*); };
    EXPECT_GT(R().operationCalls[slot(offsetof(enginefuncs_s, PrecacheModel))], 0u);
    EXPECT_GT(R().operationCalls[slot(offsetof(enginefuncs_s, SetMovementInfoKey))], 0u) << "the spawn";

    // A movement code that asked the engine for contents would be seen.
    g_counted = &counted;
    R().clients.beforeMove = [](pmove_s& pm) {
        pm.point_contents = [](const float* point, int*) { return g_counted->PointContents(point); };
    };
    RunFrames(1);
    EXPECT_GT(R().clients.operationCallsInMove, 0u);
}

// --- bad input ---------------------------------------------------------------------------

TEST_F(MovementCourse, AnUnknownMoveTypeOnTheEntityIsResetToWalking) {
    Join();
    Place(Vector(-900, kOpenY, kStand + 1));
    V().movetype = 42;
    Drive(320, IN_FORWARD);
    RunFrames(20);
    EXPECT_EQ(V().movetype, MOVETYPE_WALK);
    EXPECT_GT(V().origin.x, -900.f + 10.f) << "walks on";
}

// Where the driver cannot reset it (riding a train), the move is refused.
TEST_F(MovementCourse, AnUnknownMoveTypeOnATrainIsReportedAndDoesNotMove) {
    Join();
    Place(Vector(-900, kOpenY, kStand + 1));
    RunFrames(5);
    const Vector at = V().origin;
    R().clients.beforeMove = [](pmove_s& pm) {
        pm.movetype = 42;
        pm.flags |= FL_ONTRAIN;
        pm.velocity = Vector(100, 0, 0);
    };
    Drive(320, IN_FORWARD);
    RunFrames(10);
    EXPECT_TRUE(Saw("Bogus pmove player movetype 42 on (1) 0=cl 1=sv"));
    EXPECT_EQ(V().origin, at);
}

struct NanCase {
    const char* name;
    bool origin;  // else the velocity
    int axis;
    const char* report;
};
void PrintTo(const NanCase& c, std::ostream* os) { *os << c.name; }

class NanInput : public MovementCourse, public ::testing::WithParamInterface<NanCase> {};

TEST_P(NanInput, IsReportedAndZeroedWithoutHarm) {
    const NanCase& c = GetParam();
    Join();
    Place(Vector(-900, kOpenY, kStand + 1));
    RunFrames(5);
    int spoiled = 0;
    R().clients.beforeMove = [&c, &spoiled](pmove_s& pm) {
        if (spoiled++ > 0) return;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        if (c.origin) pm.origin[c.axis] = nan;
        else pm.velocity[c.axis] = nan;
    };
    Drive(320, IN_FORWARD);
    RunFrames(1);
    EXPECT_TRUE(Saw(c.report));
    EXPECT_TRUE(Finite(V().origin)) << V().origin.x << " " << V().origin.y << " " << V().origin.z;
    EXPECT_TRUE(Finite(V().velocity));
    RunFrames(50);
    EXPECT_TRUE(Finite(V().origin));
    EXPECT_NEAR(V().origin.z, kStand, 0.1f) << "back on the floor";
}

INSTANTIATE_TEST_SUITE_P(Course, NanInput,
                         ::testing::Values(NanCase{"VelocityX", false, 0, "PM  Got a NaN velocity 0"},
                                           NanCase{"VelocityZ", false, 2, "PM  Got a NaN velocity 2"},
                                           NanCase{"OriginX", true, 0, "PM  Got a NaN origin on 0"},
                                           NanCase{"OriginY", true, 1, "PM  Got a NaN origin on 1"}),
                         [](const ::testing::TestParamInfo<NanCase>& info) { return std::string(info.param.name); });

// The longest command a client can send is 255 ms; a longer one is cut to it.
TEST_F(MovementCourse, CommandsOfTheLongestDurationStillCollide) {
    Join();
    int longest = 0;
    R().clients.beforeMove = [&longest](pmove_s& pm) { longest = std::max(longest, static_cast<int>(pm.cmd.duration)); };
    // Off the high ledge and on into the east wall, a quarter second a command.
    Place(Vector(100, kLedgesY, 320 + kStand + 1));
    Drive(320, IN_FORWARD, 0.f, 0.f, 1000);
    RunFrames(60);
    EXPECT_EQ(longest, 255);
    EXPECT_NEAR(V().origin.z, kStand, 0.1f) << "landed on the floor, not through it";
    EXPECT_NEAR(V().origin.x, 1024.f - 16.f, 0.1f) << "stopped by the wall";
    EXPECT_TRUE(Finite(V().velocity));

    S().Command("input Walker msec 256\n");
    EXPECT_TRUE(Saw("input: bad \"msec\" \"256\"")) << "the console refuses it";
}

class PlayerIndexInput : public MovementCourse, public ::testing::WithParamInterface<int> {};

// The stuck tables are per player: an index outside them must reach no
// memory past them, and the stuck player is handled as any other. Wedged 1.5
// units into the hall's south-west corner, he is freed only by the offset
// (2, 2, 0), the 35th of the paced tries (one per 0.05 s).
TEST_P(PlayerIndexInput, AnOutOfRangeIndexIsHandledLikeAnyOther) {
    const int index = GetParam();
    Join();
    const Vector start(-1024.f + 16.f - 1.5f, -512.f + 16.f - 1.5f, kStand);
    Place(start);
    R().clients.beforeMove = [index](pmove_s& pm) { pm.player_index = index; };
    RunFrames(120);
    EXPECT_EQ(V().origin, start) << "still wedged: " << Text(V().origin);
    RunFrames(180);
    EXPECT_EQ(V().origin, start + Vector(2, 2, 0)) << "moved out of both walls: " << Text(V().origin);
    Drive(320, IN_FORWARD);
    RunFrames(50);
    EXPECT_GT(V().origin.x, start.x + 10.f) << "free to walk";
}

INSTANTIATE_TEST_SUITE_P(Course, PlayerIndexInput, ::testing::Values(0, 31, 32, -1, 1000000));

// --- friction at an edge -----------------------------------------------------------

// A platform with its top at z 128 ending at x 0, and past its end a lower
// floor at a drop of its own (none: the platform goes on). The probe sweeps
// the standing box from foot level 34 units down, so its bottom reaches 36 +
// 34 = 70 below the feet: a stair, or any floor up to 70 down, is no edge.
struct EdgeCase {
    const char* name;
    float drop;       // from the platform's top to the floor past its end
    float expectedX;  // speed after one 10 ms frame from 200 with no input
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class EdgeFriction : public HostTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeFriction, OnlyADropBeyondTheProbesReachDoublesTheFriction) {
    const EdgeCase& c = GetParam();
    constexpr float kTop = 128.f;
    host::MapBuilder map;
    map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
    map.Box(Vector(-512, -256, 0), Vector(0, 256, kTop));
    if (c.drop < kTop) map.Box(Vector(0, -256, 0), Vector(512, 256, kTop - c.drop));
    map.PointEntity("info_player_start", Vector(-300, 0, kTop + kStand + 1));
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("Walker");
    ASSERT_GT(slot, 0);
    RunFrames(2);
    edict_s* player = S().ClientEdict(slot);
    ASSERT_NE(player, nullptr);
    // Standing over the end with the box's back half on the platform: the
    // probe, the player's box 16 units ahead, is clear of the platform.
    S().SetPos(slot, Vector(5, 0, kTop + kStand + 1), Vector());
    S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector());
    player->vars.velocity = Vector();
    RunFrames(5);
    ASSERT_TRUE(player->vars.flags & FL_ONGROUND);
    ASSERT_NEAR(player->vars.origin.z, kTop + kStand, 0.1f);

    player->vars.velocity = Vector(200, 0, 0);
    RunFrames(1);
    // 200 - 200 x friction 4 x 0.01 s, twice that friction at an edge.
    EXPECT_NEAR(player->vars.velocity.x, c.expectedX, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Course, EdgeFriction,
                         ::testing::Values(EdgeCase{"NoEdge", 0.f, 192.f}, EdgeCase{"OneStair", 18.f, 192.f},
                                           EdgeCase{"AlmostTwoStairs", 34.f, 192.f},
                                           EdgeCase{"WithinTheProbe", 64.f, 192.f},
                                           EdgeCase{"AtTheProbesReach", 69.f, 192.f},
                                           EdgeCase{"JustBeyondTheProbe", 71.f, 184.f},
                                           EdgeCase{"ToTheFloor", 128.f, 184.f}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_test
