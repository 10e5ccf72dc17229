// The hand grenade and the grenade rune, through the linked module: the
// rune is given to the carrier directly (a rune flies about the map), then
// the weapon is fired by his commands as the host sends them. A thrown or
// dropped hand grenade of a carrier goes off with the rune's damage and the
// rising blasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/cbase.h"
#include "linked_host.h"
#include "player/player.h"

namespace linked {
namespace {

class HandGrenadeRune : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(400, 400, 36));
        map.PointEntity("weapon_handgrenade", Vector(-400, 0, 20));
        map.PointEntity("weapon_crowbar", Vector(-400, 0, 20));
        ASSERT_TRUE(StartMap(map, "arena"));
        slot_ = S().AddClient("alice");
        S().RunFrames(5);
        S().SetPos(slot_, Vector(-400, 0, 36), Vector(90, 0, 0));
        S().SetInput(slot_, 0, 0, 0, 0, Vector(90, 0, 0));
        S().RunFrames(100);
        alice_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot_)));
        ASSERT_NE(alice_, nullptr);
        alice_->m_pevSelf->health = 1000;
        alice_->m_iRune = 2;
        alice_->m_flRuneEndTime = gpGlobals->time + 30;
    }
    std::vector<const host::RecordedMessage*> Effects(int kind) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) found.push_back(&m);
        return found;
    }
    int slot_ = -1;
    CBasePlayer* alice_ = nullptr;
};

TEST_F(HandGrenadeRune, ACarriersThrownOrDroppedGrenadeRisesInFourShrinkingBlasts) {
    struct Case {
        const char* how;
        const char* putAway;  // a command while cooking, or null to throw
    } const cases[] = {{"thrown", nullptr}, {"dropped by a switch", "weapon_crowbar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        S().ClientCommand(slot_, "weapon_handgrenade");
        S().RunFrames(100);
        S().Msgs().Clear();
        S().SetInput(slot_, 0, 0, 0, IN_ATTACK, Vector(90, 0, 0));
        S().RunFrames(2);
        if (c.putAway) S().ClientCommand(slot_, c.putAway);
        S().SetInput(slot_, 0, 0, 0, 0, Vector(90, 0, 0));
        S().RunFrames(400);
        const auto blasts = Effects(TE_EXPLOSION);
        ASSERT_EQ(blasts.size(), 4u) << "the blast and three more";
        const int scales[] = {59, 41, 27, 16};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(blasts[i]->writes.at(5).ivalue, scales[i]) << i;
        EXPECT_EQ(Effects(TE_BEAMTORUS).size(), 1u);
        alice_->m_pevSelf->health = 1000;
    }
}

}  // namespace
}  // namespace linked
