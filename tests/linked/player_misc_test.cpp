// The player's small operations: the flashlight, sneaking, aim points and
// the fixed answers of the entity interface.
#include <gtest/gtest.h>

#include "player_host.h"

namespace player_test {
namespace {

// Drives one spawned player directly through its flashlight, sneaking, aim point, entity answer
// and barnacle calls, and compares the fields, messages and sounds they leave. The fixture sets
// the clock to 10 before the spawn, so times such as 11.2 or 40 are to be read against that base.
// It clears the recorded sounds after the spawn, so that a test counts only the sounds it causes.
class Operations : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        SetTime(10);
        p_ = NewPlayer();
        S().ClearSounds();
    }
    CBasePlayer* p_ = nullptr;
};

TEST_F(Operations, TheFlashlightNeedsTheSuitAndTheRules) {
    p_->FlashlightTurnOn();
    EXPECT_FALSE(p_->FlashlightIsOn()) << "no suit";
    p_->m_pevSelf->weapons |= PLAYER_SUIT_BIT;
    rules_->flashlight = 0;
    p_->FlashlightTurnOn();
    EXPECT_FALSE(p_->FlashlightIsOn()) << "the rules forbid it";
    EXPECT_TRUE(Messages("Flashlight").empty());

    rules_->flashlight = 1;
    // A battery value that stands out, so that it can be traced into the second byte of both
    // messages.
    p_->m_iFlashBattery = 42;
    p_->FlashlightTurnOn();
    EXPECT_TRUE(p_->FlashlightIsOn());
    // Turning on sets the time 1.2 s ahead of the clock at 10, turning off only 0.2 s ahead.
    EXPECT_FLOAT_EQ(p_->m_flFlashLightTime, 11.2f);
    p_->FlashlightTurnOff();
    EXPECT_FALSE(p_->FlashlightIsOn());
    EXPECT_FLOAT_EQ(p_->m_flFlashLightTime, 10.2f);

    const auto sent = Messages("Flashlight");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->target, p_->entindex());
    EXPECT_EQ(sent[0]->bytes, (std::vector<std::uint8_t>{1, 42}));
    EXPECT_EQ(sent[1]->bytes, (std::vector<std::uint8_t>{0, 42}));
    const auto sounds = SoundsOf(p_->edict());
    ASSERT_EQ(sounds.size(), 2u);
    for (const auto& s : sounds) {
        EXPECT_EQ(s.sample, "items/flashlight1.wav");
        EXPECT_EQ(s.channel, CHAN_WEAPON);
    }
}

TEST_F(Operations, SneakingHoldsFromItsTime) {
    p_->StopSneaking();
    EXPECT_FALSE(p_->IsSneaking());
    // Exactly 30 s after the stop at 10, which shows that the end of the wait already counts as
    // sneaking.
    SetTime(40);
    EXPECT_TRUE(p_->IsSneaking()) << "30 s later";
    p_->StopSneaking();
    p_->StartSneaking();
    EXPECT_TRUE(p_->IsSneaking());
}

TEST_F(Operations, FixedAnswersOfTheEntityInterface) {
    entvars_s* v = p_->m_pevSelf;
    EXPECT_EQ(p_->Classify(), 2);
    EXPECT_EQ(p_->ObjectCaps(), 0);
    EXPECT_TRUE(p_->IsPlayer());
    EXPECT_TRUE(p_->IsNetClient());
    EXPECT_FALSE(p_->ShouldFadeOnDeath());
    EXPECT_EQ(ToBasePlayer(p_), p_);
    EXPECT_EQ(ToBasePlayer(CBaseEntity::Instance(INDEXENT(0))), nullptr);
    EXPECT_EQ(p_->GetGunPosition(), v->origin + Vector(0, 0, 28));
    EXPECT_STREQ(p_->TeamID(), "");
    EXPECT_EQ(p_->AmmoInventory(-1), -1);
    p_->m_rgAmmo[3] = 17;
    EXPECT_EQ(p_->AmmoInventory(3), 17);
    EXPECT_EQ(p_->AmmoInventory(40), -1);
    EXPECT_EQ(p_->HasWeapons(), 0);
    EXPECT_EQ(p_->IsOnLadder(), 0);
    v->movetype = MOVETYPE_FLY;
    EXPECT_EQ(p_->IsOnLadder(), 1);

    EXPECT_TRUE(p_->IsAlive());
    v->health = 0;
    EXPECT_FALSE(p_->IsAlive());
    // Health goes back above zero first, so that the dying flag alone makes the next answer false.
    v->health = 50;
    v->deadflag = DEAD_DYING;
    EXPECT_FALSE(p_->IsAlive()) << "dying counts as dead";
}

TEST_F(Operations, AimPointsAndLightLevel) {
    entvars_s* v = p_->m_pevSelf;
    // The queued draw is the share of the view offset added to the centre: 0.5 of 28 aims 14 units
    // above it.
    QueueRandom({0.5});
    EXPECT_EQ(p_->BodyTarget(g_vecZero), p_->Center() + v->view_ofs * 0.5f);
    p_->m_iWeaponFlash = 1000;
    EXPECT_EQ(p_->Illumination(), 255);
}

TEST_F(Operations, ABarnacleBiteKillsThroughArmour) {
    entvars_s* v = p_->m_pevSelf;
    v->armorvalue = 50;
    CBaseEntity* barnacle = NewPoint("test_barnacle", Vector(0, 0, 200));
    EXPECT_TRUE(p_->FBecomeProne());
    EXPECT_EQ(p_->m_afPhysicsFlags & PFLAG_ONBARNACLE, PFLAG_ONBARNACLE);
    // The bite is health + armour: the armour takes its part (50 / 0.5 of
    // the 150) and is gone, the second bite kills.
    p_->BarnacleVictimBitten(barnacle->m_pevSelf);
    EXPECT_EQ(v->armorvalue, 0);
    EXPECT_EQ(v->health, 50);
    // With the armour gone the bite is just the remaining 50 health, and nothing absorbs any of
    // it.
    p_->BarnacleVictimBitten(barnacle->m_pevSelf);
    EXPECT_LE(v->health, 0);
    EXPECT_EQ(p_->m_bitsDamageType & (DMG_SLASH | DMG_ALWAYSGIB), DMG_SLASH | DMG_ALWAYSGIB);
}

}  // namespace
}  // namespace player_test
