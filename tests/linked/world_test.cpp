// The world's level state seen from inside the module (linked host): the
// decal indices it fills, the body queue and the globals it resets.
#include <gtest/gtest.h>

#include "common/const.h"
#include "engine/decals.h"
#include "engine/world.h"
#include "linked_host.h"
#include "rules/gamerules.h"

namespace {

// Supplies a body whose fields hold distinctive values, so a field that the corpse copy misses
// shows up in the comparison.
class WorldHost : public linked::LinkedHostTest {
protected:
    // A dead body to copy: drawn, posed and moving.
    entvars_s* DeadBody(int slot, const Vector& origin) {
        CBaseEntity* body = PlaceClient<CBaseEntity>(slot);
        entvars_s* vars = body->m_pevSelf;
        vars->model = S().AllocString("models/player.mdl");
        vars->modelindex = 7;
        vars->angles = Vector(0, 90, 0);
        vars->frame = 12;
        vars->colormap = 0x2040;
        vars->velocity = Vector(10, 0, 50);
        vars->deadflag = DEAD_DEAD;
        vars->sequence = 5;
        vars->animtime = 3.5f;
        vars->effects = 0x8;
        // Set so the corpse test can tell cleared flags from copied ones: it expects 0 afterwards.
        vars->flags |= FL_ONGROUND;
        vars->mins = Vector(-16, -16, -36);
        vars->maxs = Vector(16, 16, 36);
        // Done after the bounds are set, because setting the origin also links the entity into the
        // world using its size.
        UTIL_SetOrigin(vars, origin);
        return vars;
    }
};

TEST_F(WorldHost, FillsEveryDecalIndexFromTheEngine) {
    // The names must be known to the engine before StartRoom, since the indices are filled as the
    // level starts.
    R().extraDecals["{shot1"] = 300;
    R().extraDecals["{mommablob"] = 301;
    // A marker no lookup should return, so a row left unfilled fails the final loop.
    for (DLL_DECALLIST& decal : gDecals) decal.index = -7;
    ASSERT_TRUE(StartRoom());
    EXPECT_EQ(gDecals[0].index, 300);
    EXPECT_EQ(gDecals[40].index, 301);
    EXPECT_EQ(gDecals[41].index, 301) << "the last two rows share a name";
    for (const DLL_DECALLIST& decal : gDecals) EXPECT_EQ(decal.index, S().Engine().DecalIndex(decal.name)) << decal.name;
}

TEST_F(WorldHost, TheFifthCopyReusesTheFirstCorpse) {
    ASSERT_TRUE(StartRoom());
    ASSERT_NE(g_pBodyQueueHead, nullptr);
    edict_s* first = g_pBodyQueueHead;
    entvars_s* dead = DeadBody(1, Vector(10, 20, 36));

    edict_s* used[5] = {};
    // Notes the head before each copy, as that is the corpse about to be written. The queue is a
    // ring of four: copies one to four use different edicts and the fifth comes back to the first.
    for (edict_s*& corpse : used) {
        corpse = g_pBodyQueueHead;
        CopyToBodyQue(dead);
    }
    EXPECT_EQ(used[4], first);
    for (int i = 1; i < 4; ++i) EXPECT_NE(used[i], first);

    const entvars_s& body = first->vars;
    EXPECT_STREQ(S().String(body.model), "models/player.mdl");
    EXPECT_EQ(body.modelindex, 7);
    EXPECT_EQ(body.angles, Vector(0, 90, 0));
    EXPECT_EQ(body.frame, 12.0f);
    EXPECT_EQ(body.colormap, 0x2040);
    EXPECT_EQ(body.velocity, Vector(10, 0, 50));
    EXPECT_EQ(body.deadflag, DEAD_DEAD);
    EXPECT_EQ(body.sequence, 5);
    EXPECT_EQ(body.animtime, 3.5f);
    // Not copied: DeadBody leaves movetype alone, so this value comes from the queue, as do the
    // render effect and the extra EF_NOINTERP bit below.
    EXPECT_EQ(body.movetype, MOVETYPE_TOSS);
    EXPECT_EQ(body.flags, 0);
    EXPECT_EQ(body.renderfx, kRenderFxDeadPlayer);
    EXPECT_EQ(body.renderamt, 1.0f) << "the dead player's entity number";
    EXPECT_EQ(body.effects, 0x8 | EF_NOINTERP);
    EXPECT_EQ(body.origin, Vector(10, 20, 36));
    EXPECT_EQ(body.mins, Vector(-16, -16, -36));
    EXPECT_EQ(body.maxs, Vector(16, 16, 36));
    // After the fifth copy the head has moved one past the first corpse, to the one used second.
    EXPECT_EQ(g_pBodyQueueHead, used[1]);
}

TEST_F(WorldHost, AnUndrawnBodyLeavesNoCorpse) {
    ASSERT_TRUE(StartRoom());
    edict_s* head = g_pBodyQueueHead;
    entvars_s* dead = DeadBody(1, Vector(0, 0, 36));
    dead->effects |= EF_NODRAW;
    CopyToBodyQue(dead);
    EXPECT_EQ(g_pBodyQueueHead, head);
    // A model index still at 0 shows that the corpse was not written, besides the head not having
    // moved.
    EXPECT_EQ(head->vars.modelindex, 0);
}

TEST_F(WorldHost, ARemovedCorpseIsNeverWritten) {
    ASSERT_TRUE(StartRoom());
    edict_s* head = g_pBodyQueueHead;
    S().FreeEdict(head);
    CopyToBodyQue(DeadBody(1, Vector(0, 0, 36)));
    EXPECT_TRUE(head->free);
    EXPECT_EQ(head->vars.modelindex, 0);
    // Meeting a freed corpse drops the whole queue by clearing the head, so the second copy below
    // runs with a null head.
    EXPECT_EQ(g_pBodyQueueHead, nullptr);
    CopyToBodyQue(DeadBody(1, Vector(0, 0, 36)));  // and stays quiet after
}

TEST_F(WorldHost, EachLevelStartResetsTheLevelGlobals) {
    ASSERT_TRUE(StartRoom());
    CGameRules* firstRules = g_pGameRules;
    ASSERT_NE(firstRules, nullptr);
    // Each global gets a nonzero value, so a zero after the second start can only come from a
    // reset.
    g_fGameOver = 1;
    g_VoteStatus = 2;
    g_runes_exist = 1;
    g_runes_learn = 1;
    gDisplayTitle = 1;
    // Set before the second level because g_flWeaponCheat is expected to follow this cvar at level
    // start, ending at 1 rather than 0.
    S().Command("sv_cheats 1");

    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    ASSERT_TRUE(StartMap(map, "second"));
    EXPECT_NE(g_pGameRules, nullptr);
    EXPECT_EQ(g_fGameOver, 0);
    EXPECT_EQ(g_VoteStatus, 0);
    EXPECT_EQ(g_runes_exist, 0);
    EXPECT_EQ(g_runes_learn, 0);
    EXPECT_EQ(gDisplayTitle, 0);
    EXPECT_EQ(g_flWeaponCheat, 1.0f);
}

TEST_F(WorldHost, TheGameTitleFlagAsksForTheTitle) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    // The key goes on the world entity itself; without it the flag stays 0, as the second level in
    // the previous test shows.
    map.WorldKey("gametitle", "1");
    ASSERT_TRUE(StartMap(map));
    EXPECT_EQ(gDisplayTitle, 1);
}

}  // namespace
