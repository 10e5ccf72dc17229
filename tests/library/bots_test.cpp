// The host's bots driving real players: finding and facing the nearest enemy
// they can see, never one behind a wall, walking round a wall that stands
// between, keeping off a high drop, getting out of water, attacking in
// pulses, and doing the same again for the same seed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/host_run.h"

namespace host_test {
namespace {

constexpr float kStand = 36.f;  // origin above the floor of a standing player

class BotsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // No spawn equipment: these tests hand out what they need.
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
    }
    // Connects a client (a bot or one that stands still), lets it spawn, then
    // puts it where the test wants it: away from the spawn spot, so that the
    // next one spawns in a free place.
    int Join(const std::string& name, bool bot, const Vector& origin, float yaw = 0.f) {
        const int slot = S().AddClient(name, {}, bot);
        EXPECT_GT(slot, 0) << name;
        RunFrames(2);
        EXPECT_NE(S().ClientEdict(slot)->private_data, nullptr) << name << " has a player";
        S().SetPos(slot, origin, Vector(0.f, yaw, 0.f));
        return slot;
    }

    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    Vector Eye(int slot) { return V(slot).origin + V(slot).view_ofs; }

    // What a shot along the player's view would hit first (null: nothing).
    edict_s* InSights(int slot) {
        S().Engine().MakeVectors(V(slot).v_angle);
        const Vector start = Eye(slot);
        const Vector end = start + S().Globals().forward * 4096.f;
        TraceResult tr{};
        S().Engine().TraceLine(start, end, 0, S().ClientEdict(slot), &tr);
        return tr.hit;
    }

    // Runs frames one by one and records the attack button that reached the
    // player each frame.
    std::vector<bool> AttackTrace(int slot, int frames) {
        std::vector<bool> held;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            held.push_back((static_cast<int>(V(slot).button) & IN_ATTACK) != 0);
        }
        return held;
    }

    // A room split in two by a full wall at x -16..16.
    static host::MapBuilder SplitRoom() {
        host::MapBuilder map;
        map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
        map.Box(Vector(-16, -256, 0), Vector(16, 256, 256));
        map.PointEntity("info_player_start", Vector(-448, -192, kStand));
        map.PointEntity("info_player_deathmatch", Vector(-448, -192, kStand));
        return map;
    }
};

TEST_F(BotsTest, FacesTheNearestVisibleEnemyWhereverHeStands) {
    // A room with a high block; the enemy stands level, up on the block or
    // in the far corner, and the bot starts looking the other way.
    host::MapBuilder map;
    map.Room(Vector(-512, -512, 0), Vector(512, 512, 384));
    map.Box(Vector(256, 256, 0), Vector(384, 384, 160));
    map.PointEntity("info_player_start", Vector(-448, -448, kStand));
    map.PointEntity("info_player_deathmatch", Vector(-448, -448, kStand));
    ASSERT_TRUE(StartMap(map));

    struct Case {
        const char* where;
        Vector enemy;
    };
    const Case cases[] = {
        {"level, east", Vector(300, 0, kStand)},
        {"up on the block", Vector(320, 320, 160 + kStand)},
        {"in the south-west corner", Vector(-440, -440, kStand)},
    };
    const int enemy = Join("Target", false, Vector(-440, 440, kStand));
    const int bot = Join("Hunter", true, Vector(0, 0, kStand), 180.f);
    for (const Case& c : cases) {
        S().SetPos(enemy, c.enemy);
        S().SetPos(bot, Vector(0, 0, kStand), Vector(0, 90, 0));
        RunFrames(60);  // half a turn at most takes a third of a second
        EXPECT_EQ(InSights(bot), S().ClientEdict(enemy)) << c.where << ": the bot's view is on him";
        EXPECT_GT(V(bot).health, 0.f);
    }
}

TEST_F(BotsTest, PicksTheNearestOfTwoVisibleEnemies) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    const int far = Join("Far", false, Vector(-448, 192, kStand));
    const int near = Join("Near", false, Vector(-256, -160, kStand));
    const int bot = Join("Hunter", true, Vector(-224, 64, kStand), 0.f);
    RunFrames(60);
    EXPECT_EQ(InSights(bot), S().ClientEdict(near));
    (void)far;
}

TEST_F(BotsTest, InTeamPlayATeamMateIsNoEnemyAndAnOpponentIs) {
    S().Command("mp_teamplay 1");
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartMap(SplitRoom()));
    auto join = [&](const char* name, const char* model, bool bot, const Vector& at) {
        const int slot = S().AddClient(name, {{"model", model}}, bot);
        RunFrames(2);
        S().SetPos(slot, at, Vector(0, 0, 0));
        return slot;
    };
    const int opponent = join("Far", "scientist", false, Vector(-448, 192, kStand));
    const int mate = join("Near", "hgrunt", false, Vector(-256, -160, kStand));
    const int bot = join("Hunter", "hgrunt", true, Vector(-224, 64, kStand));
    RunFrames(60);
    EXPECT_EQ(InSights(bot), S().ClientEdict(opponent)) << "the nearer one is on his team";
    EXPECT_GT(V(mate).health, 0.f);
}

TEST_F(BotsTest, AnEnemyBehindAWallIsNotTargetedEvenWhenNearer) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    // The hidden one is 96 units away through the wall; the seen one is 350
    // away on the bot's own side.
    const int hidden = Join("Hidden", false, Vector(48, 0, kStand));
    const int seen = Join("Seen", false, Vector(-400, 160, kStand));
    const int bot = Join("Hunter", true, Vector(-48, 0, kStand), 0.f);
    RunFrames(60);
    EXPECT_EQ(InSights(bot), S().ClientEdict(seen));

    // With the seen one gone, the hidden one is never attacked.
    S().DropClient(seen);
    const std::vector<bool> held = AttackTrace(bot, 300);
    for (std::size_t i = 0; i < held.size(); ++i) ASSERT_FALSE(held[i]) << "attack at frame " << i;
    EXPECT_GT(V(hidden).health, 0.f);
}

TEST_F(BotsTest, AttackComesInPressAndReleasePulses) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    S().Command("sr_spawnkilltime 0");  // the target is fair game from his spawn on
    const int enemy = Join("Target", false, Vector(-448, 0, kStand));
    const int bot = Join("Hunter", true, Vector(-160, 0, kStand), 0.f);
    RunFrames(40);  // turned onto him
    const std::vector<bool> held = AttackTrace(bot, 200);  // two seconds
    int presses = 0, longest = 0, run = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i] && (i == 0 || !held[i - 1])) ++presses;
        run = held[i] ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    EXPECT_GE(presses, 6) << "one press after another while he is in sight";
    EXPECT_LE(longest, 15) << "each press is let go again within a moment";
    EXPECT_EQ(InSights(bot), S().ClientEdict(enemy));
}

// Frames, run one by one, in which the player pressed attack.
int Presses(const std::vector<bool>& held) {
    int presses = 0;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i] && (i == 0 || !held[i - 1])) ++presses;
    return presses;
}

TEST_F(BotsTest, HoldsFireWhileTheOneInItsSightsIsAFreshSpawn) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    S().Command("sr_spawnkilltime 4");
    const int enemy = Join("Fresh", false, Vector(-448, 0, kStand));
    const int bot = Join("Hunter", true, Vector(-160, 0, kStand), 0.f);
    RunFrames(40);
    ASSERT_EQ(InSights(bot), S().ClientEdict(enemy));
    EXPECT_EQ(Presses(AttackTrace(bot, 200)), 0) << "told not to shoot a fresh spawn";
    RunFrames(250);  // his four seconds are over
    EXPECT_GT(Presses(AttackTrace(bot, 100)), 2);
}

TEST_F(BotsTest, HoldsFireWhileTheOneInItsSightsIsTyping) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    S().Command("sr_spawnkilltime 0");
    // Idle, with nothing in hand, his face to the wall: he is typing.
    const int typist = Join("Typist", false, Vector(-480, 0, kStand), 180.f);
    RunFrames(600);
    const int bot = Join("Hunter", true, Vector(-160, 0, kStand), 0.f);
    RunFrames(40);
    ASSERT_EQ(InSights(bot), S().ClientEdict(typist));
    EXPECT_EQ(Presses(AttackTrace(bot, 200)), 0) << "told not to shoot a typing player";
    // He stops typing.
    S().SetInput(typist, 0.f, 0.f, 0.f, IN_RELOAD, Vector(0, 180, 0));
    RunFrames(100);
    EXPECT_GT(Presses(AttackTrace(bot, 100)), 2);
}

TEST_F(BotsTest, WalksRoundAWallItSeesHimOver) {
    // A long wall with a slot at eye height: the bot sees him through it but
    // cannot pass; the way round is at either end, 640 units off.
    host::MapBuilder map;
    map.Room(Vector(-512, -768, 0), Vector(512, 768, 256));
    map.Box(Vector(-16, -640, 0), Vector(16, 640, 48));
    map.Box(Vector(-16, -640, 96), Vector(16, 640, 256));
    map.PointEntity("info_player_start", Vector(-448, -704, kStand));
    map.PointEntity("info_player_deathmatch", Vector(-448, -704, kStand));
    ASSERT_TRUE(StartMap(map));
    const int enemy = Join("Target", false, Vector(300, 0, kStand));
    const int bot = Join("Hunter", true, Vector(-200, 0, kStand), 0.f);
    RunFrames(30);
    ASSERT_EQ(InSights(bot), S().ClientEdict(enemy)) << "seen through the slot";

    bool passed = false;
    for (int i = 0; i < 800 && !passed; ++i) {  // 8 s
        RunFrames(1);
        passed = V(bot).origin.x > 32.f;
    }
    EXPECT_TRUE(passed) << "still on the wrong side at " << V(bot).origin.x << " " << V(bot).origin.y;
}

TEST_F(BotsTest, KeepsOffAHighDropAndWandersOnTop) {
    // A plateau 192 high in the middle of a room; the bot wanders alone on it.
    host::MapBuilder map;
    map.Room(Vector(-512, -512, 0), Vector(512, 512, 512));
    map.Box(Vector(-256, -256, 0), Vector(256, 256, 192));
    map.PointEntity("info_player_start", Vector(-448, -448, kStand));
    map.PointEntity("info_player_deathmatch", Vector(-448, -448, kStand));
    ASSERT_TRUE(StartMap(map));
    const int bot = Join("Walker", true, Vector(0, 0, 192 + kStand), 0.f);
    const Vector start = V(bot).origin;
    float farthest = 0.f;
    for (int i = 0; i < 1500; ++i) {  // 15 s
        RunFrames(1);
        ASSERT_GT(V(bot).origin.z, 190.f) << "walked off the plateau at frame " << i;
        farthest = std::fmax(farthest, (V(bot).origin - start).Length2D());
    }
    EXPECT_GT(farthest, 150.f) << "it walks about up there";
}

TEST_F(BotsTest, WandersRoundAPoolWithoutWalkingIn) {
    // A pool filling most of the room's middle, its water 24 below the floor.
    host::MapBuilder map;
    map.Room(Vector(-512, -512, -96), Vector(512, 512, 256));
    map.Box(Vector(-512, -512, -96), Vector(512, -320, 0));
    map.Box(Vector(-512, 320, -96), Vector(512, 512, 0));
    map.Box(Vector(-512, -320, -96), Vector(-320, 320, 0));
    map.Box(Vector(320, -320, -96), Vector(512, 320, 0));
    map.Liquid(Vector(-320, -320, -96), Vector(320, 320, -24));
    map.PointEntity("info_player_start", Vector(-448, -448, kStand));
    map.PointEntity("info_player_deathmatch", Vector(-448, -448, kStand));
    ASSERT_TRUE(StartMap(map));
    const int bot = Join("Walker", true, Vector(-416, 0, kStand), 0.f);  // facing the pool
    float travelled = 0.f;
    Vector last = V(bot).origin;
    for (int i = 0; i < 1500; ++i) {  // 15 s
        RunFrames(1);
        ASSERT_EQ(V(bot).waterlevel, 0) << "in the water at frame " << i;
        travelled += (V(bot).origin - last).Length2D();
        last = V(bot).origin;
    }
    EXPECT_GT(travelled, 1500.f) << "it walks round";
}

TEST_F(BotsTest, GetsOutOfAPoolOverItsEdge) {
    // A pit whose water stands 24 below the floor round it.
    host::MapBuilder map;
    map.Room(Vector(-512, -512, -96), Vector(512, 512, 256));
    map.Box(Vector(-512, -512, -96), Vector(512, -128, 0));
    map.Box(Vector(-512, 128, -96), Vector(512, 512, 0));
    map.Box(Vector(-512, -128, -96), Vector(-128, 128, 0));
    map.Box(Vector(128, -128, -96), Vector(512, 128, 0));
    map.Liquid(Vector(-128, -128, -96), Vector(128, 128, -24));
    map.PointEntity("info_player_start", Vector(-448, -448, kStand));
    map.PointEntity("info_player_deathmatch", Vector(-448, -448, kStand));
    ASSERT_TRUE(StartMap(map));
    const int bot = Join("Swimmer", true, Vector(0, 0, -40), 0.f);
    RunFrames(5);
    ASSERT_GE(V(bot).waterlevel, 1) << "in the pool";
    bool out = false;
    for (int i = 0; i < 800 && !out; ++i) {  // 8 s
        RunFrames(1);
        out = V(bot).waterlevel == 0 && (static_cast<int>(V(bot).flags) & FL_ONGROUND) && V(bot).origin.z > 0.f;
    }
    EXPECT_TRUE(out) << "still in the water at " << V(bot).origin.x << " " << V(bot).origin.y << " "
                     << V(bot).origin.z;
}

TEST_F(BotsTest, WandersWhenAloneAndJumpsNowAndThen) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    const int bot = Join("Walker", true, Vector(-256, 0, kStand), 0.f);
    float minYaw = 1e9f, maxYaw = -1e9f, travelled = 0.f;
    int jumps = 0;
    Vector last = V(bot).origin;
    bool wasJumping = false;
    for (int i = 0; i < 1000; ++i) {  // 10 s
        RunFrames(1);
        const float yaw = V(bot).v_angle.y;
        minYaw = std::fmin(minYaw, yaw);
        maxYaw = std::fmax(maxYaw, yaw);
        travelled += (V(bot).origin - last).Length2D();
        last = V(bot).origin;
        const bool jumping = (static_cast<int>(V(bot).button) & IN_JUMP) != 0;
        if (jumping && !wasJumping) ++jumps;
        wasJumping = jumping;
        ASSERT_EQ(static_cast<int>(V(bot).button) & IN_ATTACK, 0) << "nobody to attack";
    }
    EXPECT_GT(travelled, 1000.f);
    EXPECT_GT(maxYaw - minYaw, 90.f) << "it looks about";
    EXPECT_GE(jumps, 1);
    EXPECT_LE(jumps, 10);
}

TEST_F(BotsTest, ADeadBotPressesAttackToRespawn) {
    ASSERT_TRUE(StartMap(SplitRoom()));
    S().Command("mp_forcerespawn 0");
    const int idle = Join("Idle", false, Vector(-400, 160, kStand));
    const int bot = Join("Hunter", true, Vector(-200, -160, kStand), 0.f);
    RunFrames(200);  // past the spawn's pause before "kill" is taken
    for (int slot : {idle, bot}) {
        ASSERT_TRUE(S().ClientCommand(slot, "kill"));
        ASSERT_NE(V(slot).deadflag, 0.f) << "slot " << slot << " died";
    }
    RunFrames(300);
    EXPECT_EQ(V(bot).deadflag, 0.f) << "the bot pressed attack and respawned";
    EXPECT_GT(V(bot).health, 0.f);
    EXPECT_NE(V(idle).deadflag, 0.f) << "without a press nobody respawns";
}

TEST_F(BotsTest, AfterALevelChangeItLooksAndFightsAtOnce) {
    // Ten seconds on one level, then a new level whose clock starts again.
    ASSERT_TRUE(StartMap(SplitRoom()));
    const int enemy = Join("Target", false, Vector(-448, 0, kStand));
    const int bot = Join("Hunter", true, Vector(-160, 0, kStand), 0.f);
    RunFrames(1000);
    host::MapBuilder second = SplitRoom();  // a start for each of the two put in together
    second.PointEntity("info_player_deathmatch", Vector(-448, 192, kStand));
    ASSERT_TRUE(S().ChangeLevelText("second", second.Text()));
    RunFrames(2);
    ASSERT_NE(S().ClientEdict(bot)->private_data, nullptr);
    S().SetPos(enemy, Vector(-448, 160, kStand));
    S().SetPos(bot, Vector(-160, -160, kStand), Vector(0, -90, 0));
    RunFrames(60);
    EXPECT_EQ(InSights(bot), S().ClientEdict(enemy));
}

TEST_F(BotsTest, EightBotsOnABundledMapWalkTurnAndAttack) {
    ASSERT_TRUE(S().StartMap("sorrel_cistern"));
    constexpr int kBots = 8;
    for (int i = 1; i <= kBots; ++i) ASSERT_EQ(S().AddClient("bot" + std::to_string(i), {}, true), i);
    RunFrames(5);
    struct Seen {
        Vector start;
        float startYaw = 0.f;
        float moved = 0.f, turned = 0.f;
        int pressed = 0, inSights = 0;
    };
    Seen seen[kBots + 1];
    for (int i = 1; i <= kBots; ++i) {
        seen[i].start = V(i).origin;
        seen[i].startYaw = V(i).v_angle.y;
    }
    for (int frame = 0; frame < 2000; ++frame) {  // 20 s
        RunFrames(1);
        for (int i = 1; i <= kBots; ++i) {
            Seen& b = seen[i];
            b.moved = std::fmax(b.moved, (V(i).origin - b.start).Length());
            b.turned = std::fmax(b.turned, std::fabs(std::remainder(V(i).v_angle.y - b.startYaw, 360.f)));
            if (static_cast<int>(V(i).button) & IN_ATTACK) ++b.pressed;
            if (frame % 10 == 0) {
                const edict_s* hit = InSights(i);
                const int n = hit ? Number(hit) : 0;
                if (n >= 1 && n <= kBots && n != i) ++b.inSights;
            }
        }
    }
    int facing = 0;
    for (int i = 1; i <= kBots; ++i) {
        EXPECT_GT(seen[i].moved, 200.f) << "bot" << i << " walks";
        EXPECT_GT(seen[i].turned, 45.f) << "bot" << i << " turns";
        EXPECT_GT(seen[i].pressed, 0) << "bot" << i << " attacks";
        if (seen[i].inSights > 0) ++facing;
    }
    EXPECT_GE(facing, kBots / 2) << "bots with another in their sights";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// The command line: the same seed gives the same run, another seed another.
// Log lines carry the clock, so only the rest of the output is kept.
std::string RunHost(int seed) {
    const HostRun run = RunHostCommand("-bots 3 -seed " + std::to_string(seed) + " +map sorrel_cistern",
                                       "wait 400\nent 1\nent 2\nent 3\n");
    std::string output;
    for (const std::string& line : run.Lines())
        if (line.rfind("L ", 0) != 0) output += line + "\n";
    return output;
}

TEST(BotsCommandLine, ARunIsTheSameForTheSameSeed) {
    const std::string first = RunHost(7);
    ASSERT_NE(first.find("origin ("), std::string::npos) << first;
    EXPECT_EQ(RunHost(7), first);
    EXPECT_NE(RunHost(8), first) << "another seed, another run";
}

}  // namespace
}  // namespace host_test
