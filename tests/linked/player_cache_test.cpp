// The player cache on the host with the module linked in: the punishment
// state comes back whatever the switches say, the observer mode a returning
// player or a newcomer gets, and a full table. (Observer mode is set here
// by the cache itself; the spawn that acts on it is tested with it.)
#include <gtest/gtest.h>

#include <string>

#include "engine/util.h"
#include "linked_host.h"
#include "player/player.h"
#include "rules/player_cache.h"
#include "rules/SRL_util.h"

namespace {

class PlayerCacheUnitTest : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        // Sent before the room starts, so that the map already begins in deathmatch.
        S().Command("deathmatch 1");
        ASSERT_TRUE(StartRoom());
    }
    // The auth id is what the cache finds a record by. The frames let the join take effect before
    // the player is looked up, and the result may be null, so callers check it.
    CBasePlayer* Join(const std::string& name, const std::string& auth) {
        const int slot = S().AddClient(name, {}, false, auth);
        EXPECT_GT(slot, 0);
        RunFrames(3);
        return UTIL_CastPlayer(slot);
    }
};

TEST_F(PlayerCacheUnitTest, PunishmentComesBackWhateverTheSwitchesSay) {
    CBasePlayer* p = Join("alice", "NET_0:1:11");
    ASSERT_NE(p, nullptr);
    for (const char* off : {"sr_cache_frags 0", "sr_cache_deaths 0", "sr_cache_health 0", "sr_cache_armor 0",
                            "sr_cache_spectator 0"})
        S().Command(off);
    p->m_fLlama = 1;
    p->m_iSpawnKills = 2;
    p->m_iTypeKills = 4;
    p->m_pevSelf->frags = 6;
    // A second argument of 1 stores the player's state and 0 restores it. The members are changed
    // in between, so the old values can come only from the record.
    UTIL_SaveRestorePlayer(p, 1, 0);
    p->m_fLlama = 0;
    p->m_iSpawnKills = 0;
    p->m_iTypeKills = 0;
    p->m_pevSelf->frags = 1;
    UTIL_SaveRestorePlayer(p, 0, 0);
    EXPECT_EQ(p->m_fLlama, 1);
    EXPECT_EQ(p->m_iSpawnKills, 2);
    EXPECT_EQ(p->m_iTypeKills, 4);
    // With sr_cache_frags off the stored 6 is not brought back, and the 1 set after storing stays.
    EXPECT_EQ(p->m_pevSelf->frags, 1) << "frags stay as they are";

    // The record is free again: the next restore finds nothing and starts clean.
    UTIL_SaveRestorePlayer(p, 0, 0);
    EXPECT_EQ(p->m_fLlama, 0);
    EXPECT_EQ(p->m_iSpawnKills, 0);
    EXPECT_EQ(p->m_iTypeKills, 0);
    // Without a record even the frags are reset, unlike the restore before it.
    EXPECT_EQ(p->m_pevSelf->frags, 0);
}

TEST_F(PlayerCacheUnitTest, TheObserverModeFollowsForcedRespawnAndTheSpectatorSwitch) {
    struct Case {
        const char* what;
        int forceRespawn;
        int spectatorSwitch;
        bool stored;
        int leftObserving;  // observer mode when he left
        int expected;
    };
    // Forced respawn gives 0 whatever is stored. Otherwise a missing record or a switched-off
    // cache gives 3, a stored 0 stays 0, and a stored 5 comes back as 3, so the exact observing
    // mode is not kept.
    const Case cases[] = {
        {"forced respawn: never observing", 1, 1, true, 3, 0},
        {"a newcomer with forced respawn plays", 1, 1, false, 0, 0},
        {"a newcomer without forced respawn observes", 0, 1, false, 0, 3},
        {"without forced respawn the stored mode comes back", 0, 1, true, 0, 0},
        {"... also an observing one", 0, 1, true, 5, 3},
        {"without the spectator switch he observes", 0, 0, true, 0, 3},
    };
    CBasePlayer* p = Join("alice", "NET_0:1:11");
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        S().Command("mp_forcerespawn " + std::to_string(c.forceRespawn));
        S().Command("sr_cache_spectator " + std::to_string(c.spectatorSwitch));
        // The call without a player empties the table, so no row finds the record of an earlier
        // one.
        UTIL_SaveRestorePlayer(nullptr, 0, 1);
        p->m_pevSelf->user_int1 = c.leftObserving;
        if (c.stored) UTIL_SaveRestorePlayer(p, 1, 0);
        // Cleared after the store, so a 3 below must come from the restore.
        p->m_pevSelf->user_int1 = 0;
        UTIL_SaveRestorePlayer(p, 0, 0);
        EXPECT_EQ(p->m_pevSelf->user_int1, c.expected) << c.what;
    }
}

TEST_F(PlayerCacheUnitTest, AFullTableDropsFurtherStoresSilently) {
    CBasePlayer* p = Join("alice", "NET_0:1:11");
    ASSERT_NE(p, nullptr);
    UTIL_SaveRestorePlayer(nullptr, 0, 1);
    for (int i = 0; i < PLAYER_CACHE_SLOTS; ++i) {
        // One player takes a new auth id for each store, so each store claims a record of its own
        // until all are used.
        S().SetAuthId(p->entindex(), "NET_0:0:" + std::to_string(i));
        UTIL_SaveRestorePlayer(p, 1, 0);
    }
    // Earlier stores may have logged the same words; only the extra one may count here.
    S().Logs().Clear();
    S().SetAuthId(p->entindex(), "NET_0:1:99");
    UTIL_SaveRestorePlayer(p, 1, 0);
    EXPECT_FALSE(Saw("CACHE: Stored Player"));
    const player_cache_s* records = PlayerCacheRecords();
    // The first and last records still hold their ids, so the extra store pushed nobody out.
    EXPECT_STREQ(records[0].auth_id, "NET_0:0:0");
    EXPECT_STREQ(records[PLAYER_CACHE_SLOTS - 1].auth_id, "NET_0:0:63");
    UTIL_SaveRestorePlayer(p, 0, 0);
    EXPECT_TRUE(Saw("CACHE: Unknown Player: alice\n"));
}

}  // namespace
