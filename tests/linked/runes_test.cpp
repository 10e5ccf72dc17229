// Runes on the host with the module linked in: the learnt point list, the
// random kinds, and the pick-up rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/world.h"
#include "linked_host.h"
#include "player/player.h"
#include "weapons/SRL_rune.h"

namespace {

// Each test gets a deathmatch server whose six rune kinds are set to zero, so the runes it finds
// are those made through Make() or asked for with its own commands. A test sets its cvars, starts
// Hall(), then joins players or makes runes.
class RunesLinked : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        for (const char* kind : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + kind + " 0");
    }
    // ASSERT_TRUE returns without a value, so a helper that uses it has to be void.
    void StartWith(const host::MapBuilder& map) { ASSERT_TRUE(StartMap(map, "runes")); }
    // The order of the entities matters: the point list repeats them in this order, so the first
    // ones get the extra repeats.
    static host::MapBuilder Hall() {
        host::MapBuilder map;
        map.Room(Vector(-6500, -512, 0), Vector(6500, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-100, 0, 36));
        map.PointEntity("ammo_glockclip", Vector(0, 200, 20));
        map.PointEntity("info_player_deathmatch", Vector(100, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(6000, 0, 36));  // too far from the world's origin
        return map;
    }
    // Three frames run between connecting and looking up the player's entity.
    CBasePlayer* Join(const std::string& name) {
        const int slot = S().AddClient(name);
        S().RunFrames(3);
        return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
    }
    // The cast yields null for an entity that is no CRune, so callers assert the result before
    // using it.
    CRune* Make(const char* className) {
        return dynamic_cast<CRune*>(CBaseEntity::Create(className, Vector(0, -300, 36), g_vecZero, nullptr));
    }
};

TEST_F(RunesLinked, ThePointListRepeatsTheQualifyingEntitiesInSearchOrder) {
    StartWith(Hall());
    CRune* rune = Make("item_HealthRune");
    ASSERT_NE(rune, nullptr);
    // Clearing the flag makes Materialize() build the list from this map; it sets the flag back to
    // 1.
    g_runes_learn = 0;
    rune->Materialize();
    EXPECT_EQ(g_runes_learn, 1);
    // Keyed by x and y alone, which is enough to tell the three points apart.
    std::map<std::tuple<float, float>, int> counts;
    for (int i = 0; i < kRunePointCount; ++i) counts[{RunePoints()[i].x, RunePoints()[i].y}]++;
    ASSERT_EQ(counts.size(), 3u) << "the far start never becomes a point";
    // The 200 points are dealt in turns: 200 = 3 * 66 + 2, so the first two entities come up 67
    // times and the third 66.
    EXPECT_EQ(counts[std::make_tuple(-100.f, 0.f)], 67);
    EXPECT_EQ(counts[std::make_tuple(0.f, 200.f)], 67);
    EXPECT_EQ(counts[std::make_tuple(100.f, 0.f)], 66);
    EXPECT_FALSE(rune->m_pevSelf->effects & EF_NODRAW) << "shown";
    EXPECT_NEAR(rune->m_pevSelf->velocity.Length(), 300, 0.01);
    EXPECT_GT(rune->m_pevSelf->velocity.z, 0) << "always upward";
}

TEST_F(RunesLinked, RandomRunesWalkToAnEnabledKind) {
    S().Command("sr_rune_rand 2");
    // Only the kind with bit 8 passes the mask, so whichever kind is drawn, the walk has to end
    // there.
    S().Command("sr_runemask 8");
    StartWith(Hall());
    Join("alice");
    S().RunSeconds(3);
    int health = 0;
    for (edict_s* e : S().FindByClass("rune")) {
        auto* rune = dynamic_cast<CRune*>(CBaseEntity::Instance(e));
        ASSERT_NE(rune, nullptr);
        ASSERT_NE(rune->Kind(), nullptr);
        EXPECT_EQ(rune->Kind()->bit, 8);
        EXPECT_TRUE(rune->m_fRandom);
        ++health;
    }
    EXPECT_EQ(health, 2) << "two extra health runes";
}

TEST_F(RunesLinked, AMaskWithoutKindsMakesRandomRunesDisappear) {
    S().Command("sr_rune_rand 1");
    // No kind answers to 64, so the walk finds nothing and no rune may remain.
    S().Command("sr_runemask 64");
    StartWith(Hall());
    Join("alice");
    S().RunSeconds(3);
    EXPECT_TRUE(S().FindByClass("rune").empty());
}

TEST_F(RunesLinked, ACarrierTakesNoSecondRuneAndShortTimesCountAsOneSecond) {
    S().Command("sr_rune_cbar_t 0.5");
    StartWith(Hall());
    CBasePlayer* alice = Join("alice");
    CRune* crowbar = Make("item_CrowbarRune");
    CRune* shotgun = Make("item_ShotgunRune");
    ASSERT_NE(crowbar, nullptr);
    ASSERT_NE(shotgun, nullptr);
    // Drops the messages of joining, so that the search below sees only what the touch sends.
    S().Msgs().Clear();
    crowbar->RuneTouch(alice);
    EXPECT_EQ(alice->m_iRune, 1);
    // The carrying time is raised from 0.5 to 1 second, while the message below still uses 0.5:
    // 0.5 * 256 = 128.
    EXPECT_FLOAT_EQ(alice->m_flRuneEndTime, gpGlobals->time + 1);
    const host::RecordedMessage* text = nullptr;
    for (const host::RecordedMessage& m : S().Msgs().All())
        if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == 29) text = &m;
    ASSERT_NE(text, nullptr);
    const host::MessageWrite* hold = host::Messages::Field(*text, "holdtime");
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->ivalue, 128) << "0.5 s in 1/256 s: the text holds the unmended half second";
    EXPECT_TRUE(crowbar->m_pevSelf->effects & EF_NODRAW);

    // A refused touch must change neither the carrier nor the rune, which keeps its touch function
    // for the next player.
    shotgun->RuneTouch(alice);
    EXPECT_EQ(alice->m_iRune, 1) << "one rune at a time";
    EXPECT_NE(shotgun->m_pfnTouch, nullptr) << "the other rune stays";
}

}  // namespace
