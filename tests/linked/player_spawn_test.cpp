// The player's spawn: what Spawn sets, where the player is put, the rules'
// part in it, and the spawn point choice of each kind of game.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "player_host.h"

namespace player_test {
namespace {

// Checks what a player's spawn resets, keeps and places, and then which point EntSelectSpawnPoint
// picks in single, cooperative and deathmatch play. The state checks take an unspawned player,
// fill its fields with leftovers and call Spawn themselves. The later fixtures override Map to lay
// out their own points, and their tests steer the choice through the flags in rules_ and queued
// random numbers. A choice is remembered in g_pLastSpawn and the next walk may go on from it, so
// the order of calls within a test matters.
class Spawn : public PlayerHost {};

TEST_F(Spawn, PutsThePlayerAtTheStartWithFreshState) {
    SetTime(5);
    CBasePlayer* p = NewPlayer(1, false);
    entvars_s* v = p->m_pevSelf;
    v->flags = FL_PROXY | FL_GODMODE | FL_ONGROUND;  // only the proxy bit survives
    v->health = 3;
    v->effects = EF_DIMLIGHT;
    p->m_afPhysicsFlags = PFLAG_ONTRAIN;
    p->m_fLongJump = 1;
    p->m_iRune = 4;
    p->m_rgAmmo[7] = 20;
    p->m_iSpawnKills = 2;  // the modification's counters outlive a respawn
    p->Spawn();

    EXPECT_EQ(v->origin, Vector(0, 0, 37)) << "one unit above the spot";
    EXPECT_EQ(v->angles, Vector(0, 90, 0));
    EXPECT_EQ(v->fixangle, 1);
    EXPECT_STREQ(STRING(v->classname), "player");
    EXPECT_EQ(v->flags, FL_PROXY | FL_CLIENT);
    EXPECT_EQ(v->health, 100);
    EXPECT_EQ(v->max_health, 100);
    EXPECT_EQ(v->takedamage, DAMAGE_AIM);
    EXPECT_EQ(v->solid, SOLID_SLIDEBOX);
    EXPECT_EQ(v->movetype, MOVETYPE_WALK);
    EXPECT_EQ(v->effects, 0);
    // The clock stands at 5, so this is 12 s of air; the Geiger time of 7 below is likewise 2 s
    // ahead.
    EXPECT_FLOAT_EQ(v->air_finished, 17);
    EXPECT_EQ(v->dmg, 2);
    EXPECT_EQ(v->view_ofs, Vector(0, 0, 28));
    EXPECT_EQ(v->mins, VEC_HULL_MIN);
    EXPECT_EQ(v->maxs, VEC_HULL_MAX);
    EXPECT_EQ(v->modelindex, g_ulModelIndexPlayer);
    EXPECT_EQ(v->sequence, p->LookupActivity(ACT_IDLE));
    EXPECT_NE(g_ulModelIndexPlayer, 0);

    EXPECT_EQ(p->m_afPhysicsFlags, 0);
    EXPECT_EQ(p->m_fLongJump, 0);
    EXPECT_EQ(p->m_iRune, 0);
    EXPECT_EQ(p->m_rgAmmo[7], 0);
    EXPECT_EQ(p->m_iSpawnKills, 2);
    EXPECT_EQ(p->m_bitsHUDDamage, -1);
    EXPECT_EQ(p->m_iSentFOV, -1);
    EXPECT_EQ(p->m_iSentBattery, -1);
    EXPECT_EQ(p->m_iTrain, TRAIN_NEW);
    EXPECT_EQ(p->m_iFlashBattery, 99);
    EXPECT_EQ(p->m_flFlashLightTime, 1);
    EXPECT_FLOAT_EQ(p->m_flNextGeigerTime, 7);
    EXPECT_EQ(p->m_flRadiationRange, 1000);
    EXPECT_EQ(p->m_fInitHUD, 1);
    EXPECT_EQ(p->m_iBloodColor, PLAYER_BLOOD_COLOR);
    EXPECT_EQ(p->m_vecGunOffset, Vector(0, 32, 0));
    EXPECT_FLOAT_EQ(p->m_flChatAllowedTime, 5);
    EXPECT_TRUE(p->IsSneaking());

    EXPECT_EQ(MovementKey(1, "slj"), "0");
    EXPECT_EQ(MovementKey(1, "kr"), "1");
    // The team is settled before a spot is asked for, and the rules' own PlayerSpawn comes last,
    // when the player has been placed.
    EXPECT_EQ(rules_->calls, (std::vector<std::string>{"SetDefaultPlayerTeam", "GetPlayerSpawnSpot", "PlayerSpawn"}));

    bool viewReset = false;
    // Other engine calls may be recorded around it, so the list is searched for a SetView whose
    // client and view entity are both 1.
    for (const auto& call : R().calls)
        if (call.name == "SetView" && call.args == std::vector<float>{1, 1}) viewReset = true;
    EXPECT_TRUE(viewReset) << "the client's view returns to its own entity";
    EXPECT_TRUE(server_->Logs().EngineErrors().empty()) << server_->Logs().EngineErrors().front();
}

TEST_F(Spawn, ADuckingPlayerGetsTheDuckedHull) {
    // Spawn clears the old flags first, so the ducking flag counts only when
    // the placing (the rules' spawn spot) sets it.
    CBasePlayer* p = NewPlayer(1, false);
    p->m_pevSelf->flags = FL_DUCKING;
    p->Spawn();
    EXPECT_EQ(p->m_pevSelf->maxs, VEC_HULL_MAX) << "an old ducking flag does not survive";

    // The hook runs inside GetPlayerSpawnSpot, after Spawn has cleared the old flags and before it
    // chooses the hull, so this ducking flag counts.
    rules_->onSpawnSpot = [](CBasePlayer* player) { player->m_pevSelf->flags |= FL_DUCKING; };
    p->Spawn();
    EXPECT_EQ(p->m_pevSelf->mins, VEC_DUCK_HULL_MIN);
    EXPECT_EQ(p->m_pevSelf->maxs, VEC_DUCK_HULL_MAX);
}

TEST_F(Spawn, TheFirstSpawnOfAMapWithoutDeathmatchPointsMakesNoRunes) {
    // The flag is a global that an earlier test may have left set.
    g_runes_exist = 0;
    CBasePlayer* p = NewPlayer();
    EXPECT_EQ(g_runes_exist, 0);
    EXPECT_EQ(p->m_pevSelf->health, 100) << "the spawn completes";
}

// ---- Spawn points ------------------------------------------------------------------------

class SpawnPoints : public PlayerHost {
protected:
    // Spot() counts the points of a class in the order they are added here. The named start comes
    // second, so picking it cannot be confused with falling back to the first. The deathmatch
    // points stand 200 units apart, which lets one of them be cleared without hurting a player on
    // the next.
    host::MapBuilder Map() const override {
        host::MapBuilder map;
        map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
        map.PointEntity("info_player_start", Vector(-400, 0, 36));
        map.PointEntity("info_player_start", Vector(-300, 0, 36), {{"targetname", "entry"}});
        map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(200, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, 0, 36));
        return map;
    }
    // Counts from zero; n must be the number of a point that the map has, or the index runs past
    // the list.
    edict_s* Spot(const char* className, int n) { return S().FindByClass(className)[static_cast<std::size_t>(n)]; }
    // A second player standing on a point.
    CBasePlayer* Blocker(int slot, const Vector& at) {
        // The player goes through a full spawn under the rules in force at that moment and is
        // moved only afterwards. Under deathmatch rules that spawn would itself walk the
        // deathmatch points, so the tests switch deathmatch off or leave it off until their
        // blockers stand. The extra unit of height matches where Spawn puts a player.
        CBasePlayer* other = NewPlayer(slot);
        UTIL_SetOrigin(other->m_pevSelf, at + Vector(0, 0, 1));
        return other;
    }
};

TEST_F(SpawnPoints, SinglePlayTakesTheNamedStartSpotOrTheFirstStart) {
    CBasePlayer* p = NewPlayer(1, false);
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_start", 0));
    gpGlobals->start_spot = S().AllocString("entry");
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_start", 1));
    // The choice is stored as the last spawn, the point from which a later walk goes on.
    EXPECT_EQ(static_cast<CBaseEntity*>(g_pLastSpawn), CBaseEntity::Instance(Spot("info_player_start", 1)));
    // The start spot is engine state outside the player, so it is put back to none.
    gpGlobals->start_spot = 0;
}

TEST_F(SpawnPoints, CooperativePlayTakesTheCoopPointThenTheNextStart) {
    rules_->coop = 1;
    CBasePlayer* p = NewPlayer(1, false);
    CBaseEntity* coop = NewPoint("info_player_coop", Vector(-200, 100, 36));  // no map class of its own
    EXPECT_EQ(EntSelectSpawnPoint(p), coop->edict());
    // After the last coop point the walk finds no other: the next start after it.
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_start", 0));
}

TEST_F(SpawnPoints, DeathmatchSkipsAheadAndAvoidsOccupiedPoints) {
    rules_->deathmatch = 1;
    rules_->multiplayer = 1;
    CBasePlayer* p = NewPlayer(1, false);
    QueueRandom({2});  // two points on from none: the second
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_deathmatch", 1));

    rules_->deathmatch = 0;  // the blocker spawns at the start, then stands 100 units from the third point
    Blocker(2, Spot("info_player_deathmatch", 1)->vars.origin + Vector(100, 0, 0));
    rules_->deathmatch = 1;
    QueueRandom({1});  // the third is next, but taken: the walk goes round to the first
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_deathmatch", 0));
}

TEST_F(SpawnPoints, DeathmatchWithEveryPointTakenClearsTheFirstByForce) {
    CBasePlayer* p = NewPlayer(1, false);
    CBasePlayer* a = Blocker(2, Spot("info_player_deathmatch", 0)->vars.origin);
    CBasePlayer* b = Blocker(3, Spot("info_player_deathmatch", 1)->vars.origin);
    CBasePlayer* c = Blocker(4, Spot("info_player_deathmatch", 2)->vars.origin);
    // Switched on only now: the three blockers have already spawned at the start, and the number
    // queued next is left for the call under test.
    rules_->deathmatch = 1;
    rules_->multiplayer = 1;
    QueueRandom({1});
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_deathmatch", 0));
    // The walk finds every point taken and comes back to the first, where it began. Only the
    // player on that point is killed; the other two, 200 and 400 units away, keep their full
    // health.
    EXPECT_LE(a->m_pevSelf->health, 0) << "telefragged";
    EXPECT_EQ(b->m_pevSelf->health, 100);
    EXPECT_EQ(c->m_pevSelf->health, 100);
}

TEST_F(SpawnPoints, ADeletedLastSpawnReadsAsNone) {
    rules_->deathmatch = 1;
    CBasePlayer* p = NewPlayer(1, false);
    // Three steps from no point lead to the third one, which becomes the last spawn.
    QueueRandom({3});
    edict_s* third = EntSelectSpawnPoint(p);
    ASSERT_EQ(third, Spot("info_player_deathmatch", 2));
    S().FreeEdict(third);  // an administrator's "delete"
    // The handle reads as empty once its edict is freed, so one step now leads to the first point
    // instead of going on from a dead entity.
    EXPECT_FALSE(g_pLastSpawn);
    QueueRandom({1});
    EXPECT_EQ(EntSelectSpawnPoint(p), Spot("info_player_deathmatch", 0)) << "the walk starts from no point";
}

class NoSpawnPoints : public PlayerHost {
protected:
    // A room with neither starts nor deathmatch points, so the search for one and the fallback to
    // the other both come back empty.
    host::MapBuilder Map() const override {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        return map;
    }
};

TEST_F(NoSpawnPoints, TheWorldIsAnsweredWithAnError) {
    rules_->deathmatch = 1;
    CBasePlayer* p = NewPlayer(1, false);
    // Entity 0 is the world: the caller still gets an edict to work with, and the error is logged
    // beside it.
    EXPECT_EQ(EntSelectSpawnPoint(p), INDEXENT(0));
    const auto errors = Alerts(at_error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "PutClientInServer: no info_player_start on level");
}

}  // namespace
}  // namespace player_test
