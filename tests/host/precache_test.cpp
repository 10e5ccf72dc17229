// Precache discipline: new names only while the level spawns; a name known
// answers its index at any time; an event played by an index that was never
// precached is an engine error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr int kThinkPrecache = 8;
constexpr int kThinkPlayEvent = 9;

class PrecacheTest : public ProbeTest {
protected:
    // A room whose map entity precaches a model while the level spawns.
    bool StartWithPrecacher() {
        host::MapBuilder map = Room();
        map.PointEntity("probe", Vector(0, 0, 64), {{"precache", "models/early.mdl"}, {"targetname", "early"}});
        return StartMap(map);
    }
    const std::vector<std::string>& Errors() { return S().Logs().EngineErrors(); }
    bool ErrorSaid(const std::string& text) {
        for (const std::string& e : Errors())
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
    edict_s* Thinker(int mode, const std::string& name = {}) {
        edict_s* e = Spawn("probe", {{"mode", std::to_string(mode)}, {"netname", name}});
        if (e) e->vars.nextthink = S().Globals().time + 0.05f;
        return e;
    }
};

TEST_F(PrecacheTest, TheSpawnPhasePrecachesFreelyAndAKnownNameAnswersLater) {
    ASSERT_TRUE(StartWithPrecacher());
    const auto early = S().FindByTargetname("early");
    ASSERT_EQ(early.size(), 1u);
    const int index = static_cast<int>(early[0]->vars.user_float3);
    EXPECT_GT(index, 0);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    // In a frame, the same name again: its index, no error.
    edict_s* again = Thinker(kThinkPrecache, "models/early.mdl");
    ASSERT_NE(again, nullptr);
    RunFrames(10);
    ASSERT_EQ(again->vars.user_int1, 1);
    EXPECT_EQ(static_cast<int>(again->vars.user_float3), index);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(PrecacheTest, ANewNameAfterTheSpawnPhaseIsAnEngineError) {
    ASSERT_TRUE(StartWithPrecacher());
    edict_s* late = Thinker(kThinkPrecache, "models/late.mdl");
    ASSERT_NE(late, nullptr);
    RunFrames(10);
    ASSERT_EQ(late->vars.user_int1, 1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(ErrorSaid("\"models/late.mdl\" after the level's spawn phase")) << Errors()[0];
    EXPECT_GT(static_cast<int>(late->vars.user_float3), 0) << "the module still gets an index";

    // A client's command precaching a new sound, outside a frame.
    const int slot = S().AddClient("Alice");
    RunFrames(2);
    ASSERT_TRUE(S().ClientCommand(slot, "precache late/voice.wav"));
    EXPECT_TRUE(ErrorSaid("Precache sound: \"late/voice.wav\" after"));

    // The next level spawns: precaching is open again.
    const std::size_t before = Errors().size();
    ASSERT_TRUE(StartWithPrecacher());
    EXPECT_EQ(Errors().size(), before);
}

TEST_F(PrecacheTest, PlayingAnEventThatWasNeverPrecachedIsAnEngineError) {
    ASSERT_TRUE(StartRoom());
    const int shot = S().Engine().PrecacheEvent(1, "events/shot.sc");  // a test's own set-up, between frames
    ASSERT_EQ(shot, 1);
    ASSERT_TRUE(Errors().empty());
    struct Case {
        int index;
        bool error;
    };
    const Case cases[] = {{shot, false}, {0, true}, {shot + 1, true}, {65535, true}};
    for (const Case& c : cases) {
        const std::size_t before = Errors().size();
        edict_s* player = Thinker(kThinkPlayEvent);
        ASSERT_NE(player, nullptr);
        player->vars.frags = static_cast<float>(c.index);
        RunFrames(10);
        ASSERT_EQ(player->vars.user_int1, 1);
        EXPECT_EQ(Errors().size(), before + (c.error ? 1u : 0u)) << "index " << c.index;
        if (c.error) {
            EXPECT_TRUE(ErrorSaid("PlaybackEvent: event index " + std::to_string(c.index) + " was never precached"));
        }
        S().FreeEdict(player);
    }
    EXPECT_EQ(R().events.size(), 4u) << "every playback is still recorded";
}

}  // namespace
}  // namespace host_test
