// A ladder brush turned by its angles is climbed where it stands, not where
// its unturned brush would be: the movement callbacks place brush models as
// the world's traces do.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr float kStand = 36.f;

class TurnedLadderTest : public HostTest {
protected:
    // A ladder 64 wide and 4 deep across x at x = 100, turned a quarter
    // about its centre (100, 0, 200): it then runs along x from 68 to 132,
    // 4 deep across y. The edict is the one a ladder class makes of such
    // a brush (not solid, ladder contents).
    void StartWithTurnedLadder() {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 512));
        map.PointEntity("info_player_deathmatch", Vector(-200, -200, 36));
        map.BrushEntityAbout("ladder_stand_in", Vector(98, -32, 0), Vector(102, 32, 400), Vector(100, 0, 200), {},
                             "!ladder");
        ASSERT_TRUE(StartMap(map));
        std::string model;
        for (const host::MapEntity& m : S().Map().Entities())
            if (m.Get("classname") == "ladder_stand_in") model = m.Get("model");
        ASSERT_FALSE(model.empty());
        edict_s* e = R().edicts.Create();
        ASSERT_NE(e, nullptr);
        e->vars.classname = S().AllocString("func_ladder");
        e->vars.model = S().AllocString(model.c_str());
        e->vars.solid = SOLID_NOT;
        e->vars.movetype = MOVETYPE_NONE;
        e->vars.skin = CONTENTS_LADDER;
        e->vars.origin = Vector(100, 0, 200);
        e->vars.angles = Vector(0, 90, 0);
        const host::Submodel& brush =
            S().Map().Submodels()[static_cast<std::size_t>(host::World::SubmodelNumber(model.c_str()))];
        e->vars.mins = brush.mins;
        e->vars.maxs = brush.maxs;
        e->vars.size = brush.maxs - brush.mins;
        S().Relink(e);
        slot_ = S().AddClient("climber");
        RunFrames(3);
        ASSERT_NE(S().ClientEdict(slot_), nullptr);
    }
    entvars_s& V() { return S().ClientEdict(slot_)->vars; }
    int slot_ = -1;
};

TEST_F(TurnedLadderTest, ThePlayerClimbsTheLadderWhereItIsTurnedTo) {
    StartWithTurnedLadder();
    // South of the turned ladder, facing it (+y): x 125 is on it only turned.
    S().SetPos(slot_, Vector(125, -40, kStand + 1), Vector(0, 90, 0));
    S().SetInput(slot_, 320, 0, 0, IN_FORWARD, Vector(0, 90, 0));
    RunFrames(150);
    EXPECT_EQ(V().movetype, MOVETYPE_FLY) << "on the ladder";
    EXPECT_GT(V().origin.z, kStand + 60.f) << "climbed";
    EXPECT_FLOAT_EQ(V().gravity, 0.f);
}

TEST_F(TurnedLadderTest, WhereTheUnturnedBrushWouldBeThereIsNoLadder) {
    StartWithTurnedLadder();
    // x 100, y -40: inside the unturned brush's reach, clear of the turned one.
    S().SetPos(slot_, Vector(100, -40, kStand + 1), Vector(0, 0, 0));
    S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(50);
    EXPECT_EQ(V().movetype, MOVETYPE_WALK);
    EXPECT_NEAR(V().origin.z, kStand, 0.5f) << "stands on the floor";
    // Walking east along the turned ladder's side, clear of it, is walking.
    S().SetInput(slot_, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
    RunFrames(30);
    EXPECT_EQ(V().movetype, MOVETYPE_WALK);
}

}  // namespace
}  // namespace host_test
