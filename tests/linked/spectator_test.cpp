// The engine's spectator clients on the host with the module linked in
// (nothing in the module creates one, so the test places the object in a
// client slot): the entry points set it up and keep it a spectator, impulse
// 1 visits the deathmatch spawn points in turn, a deleted point or a new
// level starts the round again, and the entries leave a player alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "linked_host.h"
#include "player/player.h"
#include "player/spectator.h"

namespace {

// The points are visited in the order they are put in the map, and no two share a place, so an
// origin alone tells which one was visited.
const Vector kSpots[] = {Vector(-300, 0, 36), Vector(300, 0, 36), Vector(0, 300, 36)};
// Pitch, yaw and roll as map text. The third has a pitch as well, to show that more than the yaw
// is taken over.
const char* const kSpotAngles[] = {"0 90 0", "0 180 0", "10 270 0"};

class SpectatorTest : public linked::LinkedHostTest {
protected:
    // The variable is set before the map starts, so the level comes up as deathmatch.
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        ASSERT_TRUE(StartArena());
    }
    // Also called in the middle of a test to change the level. Spectators placed before the call
    // belong to the old level and have to be placed again.
    bool StartArena() {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        for (int i = 0; i < 3; ++i) map.PointEntity("info_player_deathmatch", kSpots[i], {{"angles", kSpotAngles[i]}});
        return StartMap(map, "spectators");
    }
    CBaseSpectator* Place(int slot) {
        CBaseSpectator* spectator = PlaceClient<CBaseSpectator>(slot);
        // An EXPECT, since googletest's ASSERT macros return without a value and do not compile in
        // a function that returns one.
        EXPECT_NE(spectator, nullptr);
        return spectator;
    }
    // One think of the engine's spectator with this impulse.
    void Impulse(CBaseSpectator* spectator, int impulse) {
        // Set anew for each think, because the think puts the impulse back to 0 once it has dealt
        // with it.
        spectator->m_pevSelf->impulse = impulse;
        S().Entries().SpectatorThink(spectator->edict());
    }
    // Looks at alert level 1 only and compares whole texts, so the line break at the end is part
    // of the match.
    bool Alerted(const std::string& text) {
        for (const std::string& alert : Alerts(1))
            if (alert == text) return true;
        return false;
    }
};

TEST_F(SpectatorTest, ConnectingAndThinkingMakeAnUnseenFlyerOfIt) {
    CBaseSpectator* spectator = Place(3);
    entvars_s* vars = spectator->m_pevSelf;
    // Starts from the state of a walking player, so that each value checked below must have been
    // changed by the connect. The flags are compared whole: FL_CLIENT has to be gone too.
    vars->flags = FL_CLIENT | FL_ONGROUND;
    vars->solid = SOLID_SLIDEBOX;
    vars->movetype = MOVETYPE_WALK;
    S().Entries().SpectatorConnect(spectator->edict());
    EXPECT_EQ(static_cast<int>(vars->flags), FL_SPECTATOR);
    EXPECT_EQ(vars->solid, SOLID_NOT);
    EXPECT_EQ(vars->movetype, MOVETYPE_NOCLIP);
    EXPECT_EQ(spectator->m_pGoalEnt, nullptr);

    // A think keeps the flag (only ever set alone) and the flying.
    vars->flags = FL_ONGROUND;
    vars->movetype = MOVETYPE_WALK;
    Impulse(spectator, 0);
    EXPECT_EQ(static_cast<int>(vars->flags), FL_SPECTATOR);
    EXPECT_EQ(vars->movetype, MOVETYPE_NOCLIP);
    // With the spectator flag already there, the think leaves the other bits alone. Just above,
    // with the flag missing, the whole field was replaced by it.
    vars->flags = FL_SPECTATOR | FL_ONGROUND;
    Impulse(spectator, 0);
    EXPECT_EQ(static_cast<int>(vars->flags), FL_SPECTATOR | FL_ONGROUND);
    // Disconnecting changes no flags; the record keeps what the last think left.
    S().Entries().SpectatorDisconnect(spectator->edict());
    EXPECT_EQ(static_cast<int>(vars->flags), FL_SPECTATOR | FL_ONGROUND);
}

TEST_F(SpectatorTest, ImpulseOneVisitsTheSpawnPointsInTurnAndStartsOverAfterTheLast) {
    CBaseSpectator* first = Place(3);
    CBaseSpectator* second = Place(4);
    S().Entries().SpectatorConnect(first->edict());
    std::vector<Vector> visited;
    // Four presses on three points, so the last one has to come round to the first point.
    for (int press = 0; press < 4; ++press) {
        // Raised before each press so that the 0 read afterwards is the work of the think.
        first->m_pevSelf->fixangle = 1;
        Impulse(first, 1);
        EXPECT_EQ(first->m_pevSelf->impulse, 0);
        EXPECT_EQ(first->m_pevSelf->fixangle, 0);
        visited.push_back(first->m_pevSelf->origin);
        if (press == 2) {
            EXPECT_EQ(first->m_pevSelf->angles, Vector(10, 270, 0));
        }
    }
    EXPECT_EQ(visited, (std::vector<Vector>{kSpots[0], kSpots[1], kSpots[2], kSpots[0]}));
    // The last point visited is shared by every spectator.
    Impulse(second, 1);
    // The first spectator stopped on point 0, so the second one's very first press gives point 1.
    // It was never connected, and the think serves it all the same.
    EXPECT_EQ(second->m_pevSelf->origin, kSpots[1]);
    EXPECT_EQ(second->m_pevSelf->angles, Vector(0, 180, 0));

    // An impulse other than 1 is reported and cleared but moves nobody.
    Impulse(first, 7);
    EXPECT_TRUE(Alerted("Unknown spectator impulse\n"));
    EXPECT_EQ(first->m_pevSelf->impulse, 0);
    EXPECT_EQ(first->m_pevSelf->origin, kSpots[0]) << "it stays where it was";
}

TEST_F(SpectatorTest, ADeletedPointOrANewLevelStartsTheRoundAgain) {
    CBaseSpectator* spectator = Place(3);
    Impulse(spectator, 1);
    Impulse(spectator, 1);
    ASSERT_EQ(spectator->m_pevSelf->origin, kSpots[1]);
    // Deletes the very point visited last, the one from which the search would go on.
    S().Command("delete info_player_deathmatch 300 0 36");
    // The deletion needs a frame to take effect before the next press.
    RunFrames(1);
    Impulse(spectator, 1);
    EXPECT_EQ(spectator->m_pevSelf->origin, kSpots[0]) << "the deleted point is forgotten";
    Impulse(spectator, 1);
    // The round goes on over what is left: after point 0 comes point 2, as point 1 is gone.
    EXPECT_EQ(spectator->m_pevSelf->origin, kSpots[2]);

    S().Command("delete info_player_deathmatch -300 0 36");
    S().Command("delete info_player_deathmatch 0 300 36");
    RunFrames(1);
    // Cleared so that the alert found below can only come from this press.
    S().Logs().Clear();
    Impulse(spectator, 1);
    EXPECT_TRUE(Alerted("Could not find a spawn spot.\n"));
    EXPECT_EQ(spectator->m_pevSelf->origin, kSpots[2]);
    EXPECT_EQ(spectator->m_pevSelf->impulse, 0);

    // A new level: from the first point again.
    ASSERT_TRUE(StartArena());
    CBaseSpectator* again = Place(3);
    // Two presses leave the round on point 1 before the level changes again. A place carried over
    // would lead on to point 2, so point 0 shows that the round was reset.
    Impulse(again, 1);
    Impulse(again, 1);
    ASSERT_TRUE(StartArena());
    again = Place(3);
    Impulse(again, 1);
    EXPECT_EQ(again->m_pevSelf->origin, kSpots[0]);
}

TEST_F(SpectatorTest, TheEntriesLeaveAPlayerAndAnEmptyRecordAlone) {
    const int slot = S().AddClient("alice");
    RunFrames(3);
    edict_s* e = S().ClientEdict(slot);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(ToBasePlayer(CBaseEntity::Instance(e)), nullptr);
    const int flags = static_cast<int>(e->vars.flags);
    const int movetype = e->vars.movetype;
    // A spectator's think would use up this impulse and set it to 0. Finding it still 1 shows that
    // the entries turned back before touching the player.
    e->vars.impulse = 1;
    S().Entries().SpectatorConnect(e);
    S().Entries().SpectatorThink(e);
    S().Entries().SpectatorDisconnect(e);
    EXPECT_EQ(static_cast<int>(e->vars.flags), flags);
    EXPECT_EQ(e->vars.movetype, movetype);
    EXPECT_EQ(e->vars.impulse, 1);
    // Neither a null record nor the world's edict is a spectator; both calls must return without
    // an engine error.
    S().Entries().SpectatorThink(nullptr);
    S().Entries().SpectatorThink(S().Edict(0));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
