// The Froth Gun's heal charge with the runes its user carries, and the
// gun's save table.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "linked_host.h"
#include "player/player.h"
#include "support/save_round_trip.h"
#include "weapons/egon.h"

namespace linked {
namespace {

// Brings a player into a room with the gun as her active item. The tests then set rune, health and
// armour directly on the player and hold the attack button through the input, so the gun itself
// runs as it does in a game.
class EgonLinked : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        // These settings are made before the map starts, so they already hold when its entities
        // spawn and the client joins.
        S().Command("deathmatch 1; sr_gluon_mod 1; sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        map.PointEntity("weapon_egon", Vector(-100, -100, 20));
        // Gun and clips lie in one spot, and the player is moved onto it below. The second of
        // running after that gives her time to pick them up.
        for (int i = 0; i < 3; ++i) map.PointEntity("ammo_egonclip", Vector(-100, -100, 20));
        ASSERT_TRUE(StartMap(map));
        slot_ = S().AddClient("alice");
        S().RunFrames(5);
        S().SetPos(slot_, Vector(-100, -100, 36));
        S().RunSeconds(1.0f);
        alice_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot_)));
        ASSERT_NE(alice_, nullptr);
        // The tests use the active item as a CEgon, so setup fails here if she holds anything
        // else.
        ASSERT_NE(dynamic_cast<CEgon*>(alice_->m_pActiveItem), nullptr);
    }
    // Holds the secondary attack for the seconds and lets go.
    void Charge(float seconds) {
        S().SetInput(slot_, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
        S().RunSeconds(seconds);
        // Releasing the button is part of the charge: the two frames after it let the gun see the
        // release before the test looks at the result.
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
        S().RunFrames(2);
    }
    // Gives the rune directly, without a pickup. The end time 60 seconds ahead outlasts every test
    // here, so a rune cannot run out during a charge.
    void Rune(int bit) {
        alice_->m_iRune = bit;
        alice_->m_flRuneEndTime = gpGlobals->time + 60;
    }
    int slot_ = 0;
    CBasePlayer* alice_ = nullptr;
};

TEST_F(EgonLinked, WithTheArmourRuneTheBurstComesInHalfTheTimeAndRaisesArmourNotHealth) {
    struct Case {
        float armour;
        float after;
    };
    // The burst adds 70: armour 20 becomes 90, while 50 would become 120 and stops at 100.
    for (const Case c : {Case{20, 90}, Case{50, 100}}) {
        SCOPED_TRACE(c.armour);
        Rune(16);
        alice_->m_pevSelf->health = 40;
        alice_->m_pevSelf->armorvalue = c.armour;
        auto* gun = dynamic_cast<CEgon*>(alice_->m_pActiveItem);
        ASSERT_NE(gun, nullptr);
        // Clears the wait that the previous case's burst may have left, so that the second case
        // can charge at once.
        gun->m_flNextHealTime = 0;
        Charge(2.7f);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->armorvalue, c.after);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->health, 40);
        S().RunSeconds(0.6f);
    }
}

TEST_F(EgonLinked, WithTheHealthRuneTheBurstComesInHalfTheTimeAndStillHeals) {
    Rune(8);
    alice_->m_pevSelf->health = 20;
    // 2.2 s is just too short and the 2.7 s below is enough. The final 90 is 20 plus a single
    // burst of 70, the same amount the armour rune gives to armour.
    Charge(2.2f);
    EXPECT_FLOAT_EQ(alice_->m_pevSelf->health, 20) << "not yet at 22 ticks";
    S().RunSeconds(0.6f);
    Charge(2.7f);
    EXPECT_FLOAT_EQ(alice_->m_pevSelf->health, 90);
}

TEST_F(EgonLinked, TheEgonsSaveTableRoundTrips) {
    CEgon* from = GetClassPtr<CEgon>(nullptr);
    CEgon* to = GetClassPtr<CEgon>(nullptr);
    // Only the source is filled, and the target stays as it was created, so equal members
    // afterwards must have come through the saved data.
    host_test::FillSaveTable(from, {});
    host_test::SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
}

}  // namespace
}  // namespace linked
