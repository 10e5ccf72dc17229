// The player's 0.1 s tick and the per-frame part of the modification, on
// the host with the module linked in: the location report, the llama's
// drops, the freeze of the freeze ray, and the ban command's cadence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "linked_host.h"
#include "player/player.h"

namespace {

// Drives a real client through whole server frames and checks what the tick sends or changes.
// SetUp builds one room, connects the client and runs three frames, after which p_ is the player
// behind that client's edict. The tests write fields on p_, let time pass, then read recorded
// commands, messages or entity fields.
class Ticks : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(100, -50, 36));
        ASSERT_TRUE(StartMap(map, "ticks"));
        slot_ = S().AddClient("alice", {}, false, "NET_0:0:7");
        S().RunFrames(3);
        p_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot_)));
        ASSERT_NE(p_, nullptr);
    }
    int Count(const std::vector<std::string>& texts, const std::string& text) {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    int slot_ = 0;
    CBasePlayer* p_ = nullptr;
};

TEST_F(Ticks, ALlamaDropsItsWeaponTwiceASecond) {
    p_->m_fLlama = 1;
    S().RunSeconds(2.0f);
    // At two drops a second, 2 s give four; one either way depends on where the first tick falls.
    const int drops = Count(S().ClientCommandsSent(slot_), "drop\n");
    EXPECT_GE(drops, 3);
    EXPECT_LE(drops, 5);
}

TEST_F(Ticks, TheLocationIsReportedEveryTick) {
    S().SetInput(slot_, 0, 0, 0, 0, Vector(0, -90, 0));  // a negative yaw reads plus 360
    S().RunFrames(2);
    p_->m_fLocate = 1;
    S().Msgs().Clear();
    // Ticks 0.1 s apart give five or so reports in 0.55 s, hence the range of four to six.
    S().RunSeconds(0.55f);
    std::vector<std::string> centre;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot_))
        if (m->name == "TextMsg" && m->writes.at(0).ivalue == HUD_PRINTCENTER) centre.push_back(m->writes.at(1).text);
    ASSERT_GE(centre.size(), 4u);
    EXPECT_LE(centre.size(), 6u);
    // rfind with start 0 is a prefix test; 100 and -50 are the spawn point's x and y.
    EXPECT_EQ(centre[0].rfind("Location: 100x -50y ", 0), 0u) << centre[0];
    EXPECT_NE(centre[0].find(", facing 270"), std::string::npos) << centre[0];
}

TEST_F(Ticks, AFrozenPlayerKeepsHisViewUntilTheFreezeEnds) {
    p_->m_vecFreezeAngles = Vector(10, 20, 0);
    p_->m_flFrozenUntil = gpGlobals->time + 1;
    p_->EnableControl(0);
    p_->m_pevSelf->rendermode = 1;
    // The client now asks for yaw 90, so finding (10, 20, 0) afterwards proves the stored angles
    // win.
    S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 90, 0));
    S().RunSeconds(0.5f);
    p_->PreThink();
    EXPECT_EQ(p_->m_pevSelf->v_angle, Vector(10, 20, 0));
    EXPECT_EQ(p_->m_pevSelf->fixangle, 1);
    EXPECT_TRUE(p_->m_pevSelf->flags & FL_FROZEN);
    // Now 1.1 s have passed since the freeze was set for 1 s.
    S().RunSeconds(0.6f);
    EXPECT_EQ(p_->m_flFrozenUntil, 0);
    EXPECT_FALSE(p_->m_pevSelf->flags & FL_FROZEN);
    EXPECT_EQ(p_->m_pevSelf->rendermode, 0);
}

TEST_F(Ticks, APendingBanIsSentOnTheNextTick) {
    R().performLevelChanges = false;
    p_->m_fBanPending = 1;
    // The test relies on five frames ending before this moment and thirteen ending after it.
    p_->m_flNextTickTime = gpGlobals->time + 0.1f;
    S().RunFrames(5);
    EXPECT_EQ(Count(S().ServerCommands(), "banid 30 NET_0:0:7 kick\n"), 0) << "not before the tick";
    S().RunFrames(8);
    EXPECT_EQ(Count(S().ServerCommands(), "banid 30 NET_0:0:7 kick\n"), 1);
}

}  // namespace
