// The pick-ups and chargers with the runes a player carries, the typing
// state a touch ends, the air tank shot by nobody, and the save tables.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "host/runtime.h"
#include "linked_host.h"
#include "player/player.h"
#include "support/save_round_trip.h"
#include "weapons/items.h"

namespace linked {
namespace {

// Touches pick-ups and uses wall chargers on behalf of one player and compares her health, armour
// and item counts with worked cases. SetUp starts a room with a health charger and an armour
// charger and lets alice join; pick-ups are created as needed. The same player and chargers serve
// all cases of a test, so each case writes its starting values and rune before the Touch or Use.
// The remaining tests cover the air tank and the save tables.
constexpr int kHealthRune = 8;
// Tests write these values straight into m_iRune; 0 there means that no rune is carried.
constexpr int kArmourRune = 16;

class ItemsLinked : public LinkedHostTest {
protected:
    // The chargers are brush entities and have to be in the map before it starts. The map's own
    // runes are turned off, so that alice has only the rune a test gives her.
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        map.BrushEntity("func_healthcharger", Vector(240, -32, 0), Vector(256, 32, 72));
        map.BrushEntity("func_recharge", Vector(-256, -32, 0), Vector(-240, 32, 72));
        ASSERT_TRUE(StartMap(map));
        const int slot = S().AddClient("alice");
        S().RunFrames(5);
        S().SetPos(slot, Vector(0, 0, 36));
        S().RunFrames(1);
        alice_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
        ASSERT_NE(alice_, nullptr);
    }
    // Created away from alice, who stands at the centre, so nothing is picked up before the test
    // calls Touch. A class that does not match T gives null.
    template <class T>
    T* Made(const char* className) {
        return dynamic_cast<T*>(CBaseEntity::Create(className, Vector(100, 100, 20), g_vecZero));
    }
    // Finds the charger that came with the map instead of making one. Null if there is none or its
    // type differs.
    template <class T>
    T* Charger(const char* className) {
        const auto found = S().FindByClass(className);
        return found.empty() ? nullptr : dynamic_cast<T*>(CBaseEntity::Instance(found[0]));
    }
    CBasePlayer* alice_ = nullptr;
};

TEST_F(ItemsLinked, TheArmourRuneDoublesABatteryUpToAHundred) {
    struct Case {
        float armour;
        int rune;
        float after;
    };
    // A battery is worth 15. The armour rune makes it 30, so 95 would become 125 and stops at 100.
    // With the health rune or none it stays 15: 0 to 15, and 50 to 65.
    const Case cases[] = {{0, kArmourRune, 30}, {95, kArmourRune, 100}, {0, kHealthRune, 15}, {50, 0, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armour);
        CItem* battery = Made<CItem>("item_battery");
        ASSERT_NE(battery, nullptr);
        alice_->m_pevSelf->armorvalue = c.armour;
        alice_->m_iRune = c.rune;
        battery->Touch(alice_);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->armorvalue, c.after);
    }
}

TEST_F(ItemsLinked, TheHealthRuneHealsAKitTwiceEachHalfCappedAtTheMaximum) {
    struct Case {
        float health;
        int rune;
        float after;
    };
    // The kit heals 15, twice with the health rune: 50 becomes 65, then 80. From 80 it reaches 95
    // and the second half stops at 100. The armour rune adds nothing, so 50 ends at 65.
    const Case cases[] = {{50, kHealthRune, 80}, {80, kHealthRune, 100}, {50, kArmourRune, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        CItem* kit = Made<CItem>("item_healthkit");
        ASSERT_NE(kit, nullptr);
        alice_->m_pevSelf->health = c.health;
        alice_->m_iRune = c.rune;
        kit->Touch(alice_);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->health, c.after);
    }
}

TEST_F(ItemsLinked, TouchingAnItemEndsTypingEvenWhenItIsRefused) {
    CItem* kit = Made<CItem>("item_healthkit");
    ASSERT_NE(kit, nullptr);
    // The flag has to be cleared before the item decides whether it is wanted, or a player at full
    // health would go on typing. The kit stays visible because it was not taken.
    alice_->m_fTyping = 1;
    kit->Touch(alice_);  // full health: refused
    EXPECT_EQ(alice_->m_fTyping, 0);
    EXPECT_EQ(kit->m_pevSelf->effects & EF_NODRAW, 0) << "it stays";
}

TEST_F(ItemsLinked, TheAntidoteAndTheSecurityCardCountInTheirRows) {
    // Two rounds show that each touch adds one to its own row; a row that was merely set would
    // stop at 1.
    for (int i = 0; i < 2; ++i) {
        CItem* antidote = Made<CItem>("item_antidote");
        CItem* card = Made<CItem>("item_security");
        ASSERT_NE(antidote, nullptr);
        ASSERT_NE(card, nullptr);
        antidote->Touch(alice_);
        card->Touch(alice_);
    }
    EXPECT_EQ(alice_->m_rgItems[ITEM_ANTIDOTE], 2);
    EXPECT_EQ(alice_->m_rgItems[ITEM_SECURITY], 2);
}

TEST_F(ItemsLinked, ChargerTicksAreDoubledByTheRunesWhileTheStoreLosesOne) {
    struct Case {
        const char* className;
        int rune;
        float health, armour;
        float healthAfter, armourAfter;
        int storeLoss;
    };
    // A rune doubles what the player gets, not what the charger pays: 50 becomes 52 and the store
    // loses 1. At 99 only one point fits, at the same cost. At full health nothing is given and
    // nothing is lost. The health rune does not help at the armour charger, so 10 becomes 11.
    const Case cases[] = {
        {"func_healthcharger", kHealthRune, 50, 0, 52, 0, 1},
        {"func_healthcharger", kHealthRune, 99, 0, 100, 0, 1},
        {"func_healthcharger", 0, 100, 0, 100, 0, 0},
        {"func_recharge", kArmourRune, 100, 99, 100, 100, 1},
        {"func_recharge", kArmourRune, 100, 10, 100, 12, 1},
        {"func_recharge", kHealthRune, 100, 10, 100, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.health) + " " + std::to_string(c.armour));
        CWallCharger* charger = Charger<CWallCharger>(c.className);
        ASSERT_NE(charger, nullptr);
        // The clock does not advance between cases, so the wait left by the previous use has to be
        // cleared or this one would be ignored.
        charger->m_flNextCharge = 0;
        // Read anew for each case, since the cases share a charger and earlier ones have already
        // drawn from it.
        const int store = charger->m_iJuice;
        alice_->m_pevSelf->health = c.health;
        alice_->m_pevSelf->armorvalue = c.armour;
        alice_->m_iRune = c.rune;
        charger->Use(alice_, alice_, USE_SET, 1);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->health, c.healthAfter);
        EXPECT_FLOAT_EQ(alice_->m_pevSelf->armorvalue, c.armourAfter);
        EXPECT_EQ(store - charger->m_iJuice, c.storeLoss);
    }
}

TEST_F(ItemsLinked, ChargersIgnoreAnythingButAPlayer) {
    for (const char* className : {"func_healthcharger", "func_recharge"}) {
        CWallCharger* charger = Charger<CWallCharger>(className);
        ASSERT_NE(charger, nullptr);
        const int store = charger->m_iJuice;
        CBaseEntity* kit = Made<CBaseEntity>("item_healthkit");
        // First no user at all, then an entity that is not a player. Both must be turned away
        // before the charger switches on, which the m_iOn check shows.
        charger->Use(nullptr, nullptr, USE_SET, 1);
        charger->Use(kit, kit, USE_SET, 1);
        EXPECT_EQ(charger->m_iJuice, store);
        EXPECT_EQ(charger->m_iOn, 0);
    }
}

TEST_F(ItemsLinked, AnAirTankShotByNobodyExplodesWithoutAnOwner) {
    CAirtank* tank = Made<CAirtank>("item_airtank");
    ASSERT_NE(tank, nullptr);
    // An owner is set first, so the null found after the damage proves that TakeDamage replaced it
    // with the missing attacker.
    tank->m_pevSelf->owner = alice_->edict();
    S().Msgs().Clear();
    tank->TakeDamage(nullptr, nullptr, 50, DMG_BULLET);
    EXPECT_EQ(tank->m_pevSelf->owner, nullptr);
    int blasts = 0;
    // The type and the presence of a first value are checked before that value is read; each
    // explosion message adds one.
    for (const host::RecordedMessage& m : S().Msgs().All())
        blasts += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == TE_EXPLOSION;
    EXPECT_EQ(blasts, 1);
    // The tank outlives its blast for a while to give off smoke, so its removal is checked only
    // after two seconds.
    S().RunSeconds(2);
    EXPECT_TRUE(S().FindByClass("item_airtank").empty()) << "gone after its smoke";
}

TEST_F(ItemsLinked, TheSaveTablesOfTheAirTankAndTheChargersRoundTrip) {
    {
        // Each class has a block of its own with a fresh SaveRoundTrip, so damage found in one
        // cannot colour the result of the next.
        CAirtank* from = GetClassPtr<CAirtank>(nullptr);
        CAirtank* to = GetClassPtr<CAirtank>(nullptr);
        host_test::FillSaveTable(from, {});
        host_test::SaveRoundTrip trip;
        trip.Expect(from, to);
        EXPECT_FALSE(trip.Damaged());
    }
    {
        CWallHealth* from = GetClassPtr<CWallHealth>(nullptr);
        CWallHealth* to = GetClassPtr<CWallHealth>(nullptr);
        host_test::FillSaveTable(from, {});
        host_test::SaveRoundTrip trip;
        trip.Expect(from, to);
        EXPECT_FALSE(trip.Damaged());
    }
    {
        CRecharge* from = GetClassPtr<CRecharge>(nullptr);
        CRecharge* to = GetClassPtr<CRecharge>(nullptr);
        host_test::FillSaveTable(from, {});
        host_test::SaveRoundTrip trip;
        trip.Expect(from, to);
        EXPECT_FALSE(trip.Damaged());
    }
}

}  // namespace
}  // namespace linked
