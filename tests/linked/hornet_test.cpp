// Hornets, bolts and spit through the linked module: the hornet's life,
// damage by owner, its touches and its save table; a bolt's splits; what
// is left when the one who fired them is gone.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/skill.h"
#include "host/runtime.h"
#include "linked_host.h"
#include "player/player.h"
#include "support/save_round_trip.h"
#include "weapons/hornetgun.h"
#include "weapons/zap.h"

namespace linked {
namespace {

// Runs hornets, a splitting bolt, squid spit and the hornet gun inside a started room and reads
// the results from their fields. Tests on this fixture start the room with StartIn, let players
// join, create the entity and often call its touch or think method directly, so no flight has to
// be simulated. Players are dropped by slot number, so the order of joining matters. The derived
// fixture further down puts the gun in alice's hands and mostly works it through held input
// instead.
class HornetLinked : public LinkedHostTest {
protected:
    // The commands go in before the room starts, so the map comes up with them already set.
    // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on and meets its
    // own checks.
    void StartIn(bool deathmatch) {
        S().Command(deathmatch ? "deathmatch 1" : "deathmatch 0");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        ASSERT_TRUE(StartRoom());
    }
    // Five frames pass between the connection and the move, so that the position given here
    // replaces the one the player started at. The first to join is slot 1 and the second slot 2,
    // which the DropClient calls below count on.
    CBasePlayer* Join(const char* name, const Vector& at) {
        const int slot = S().AddClient(name);
        S().RunFrames(5);
        S().SetPos(slot, at);
        S().RunFrames(2);
        return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
    }
    // The owner is handed to Create itself, because the hornet's damage and class depend on it.
    // The cast gives null both when nothing was created and when the entity is of another class,
    // so callers test one pointer.
    CHornet* Hornet(const Vector& at, edict_s* owner) {
        return dynamic_cast<CHornet*>(CBaseEntity::Create("hornet", at, g_vecZero, owner));
    }
};

TEST_F(HornetLinked, AHornetGivesUpAfterThreeAndAHalfSecondsInDeathmatchAndFiveInSinglePlay) {
    // Each pass starts the room again, because the game mode has to be set before the hornet is
    // made.
    for (bool deathmatch : {true, false}) {
        SCOPED_TRACE(deathmatch);
        StartIn(deathmatch);
        CHornet* hornet = Hornet(Vector(0, 0, 100), nullptr);
        ASSERT_NE(hornet, nullptr);
        // m_flStopAttack is a point in time, not a length. No frame runs between the creation and
        // this line, so subtracting the clock gives the whole life: 3.5 or 5 seconds.
        EXPECT_FLOAT_EQ(hornet->m_flStopAttack - gpGlobals->time, deathmatch ? 3.5f : 5.0f);
    }
}

TEST_F(HornetLinked, APlayersHornetHurtsByThePlayerDamageAndAnOwnerlessOneByTheAlienDamage) {
    StartIn(true);
    CBasePlayer* alice = Join("alice", Vector(-200, 0, 36));
    ASSERT_NE(alice, nullptr);
    CHornet* fired = Hornet(Vector(0, 0, 100), alice->edict());
    CHornet* stray = Hornet(Vector(0, 50, 100), nullptr);
    ASSERT_NE(fired, nullptr);
    ASSERT_NE(stray, nullptr);
    // The expected damage is read from the skill table, not written as a number, so tuning the
    // values does not break the test. Only the choice between the two entries is checked.
    EXPECT_FLOAT_EQ(fired->m_pevSelf->dmg, gSkillData.plr_hornet);
    EXPECT_FLOAT_EQ(stray->m_pevSelf->dmg, gSkillData.hornet_dmg);
    EXPECT_EQ(fired->Classify(), 12);
    EXPECT_EQ(stray->Classify(), 13);
}

TEST_F(HornetLinked, AHornetPassesThroughItsShooterAndOtherHornetsAndBouncesOffWhatItDoesNotHate) {
    StartIn(true);
    CBasePlayer* alice = Join("alice", Vector(-200, 0, 36));
    CHornet* hornet = Hornet(Vector(0, 0, 100), alice->edict());
    CHornet* other = Hornet(Vector(0, 50, 100), nullptr);
    ASSERT_NE(hornet, nullptr);
    ASSERT_NE(other, nullptr);

    // The touch is called by hand, without a collision. Turning SOLID_NOT is how a hornet passes
    // through; the field is set back to SOLID_BBOX before the next touch, so that each check sees
    // the effect of its own call.
    hornet->TrackTouch(alice);
    EXPECT_EQ(hornet->m_pevSelf->solid, SOLID_NOT);
    hornet->m_pevSelf->solid = SOLID_BBOX;
    hornet->TrackTouch(other);
    EXPECT_EQ(hornet->m_pevSelf->solid, SOLID_NOT);

    hornet->m_pevSelf->solid = SOLID_BBOX;
    // This velocity has length 500 and direction (0.6, 0.8, 0). The bounce reverses the direction
    // and takes its speed from m_flFlySpeed, which gives the -0.6 and -0.8 factors below.
    hornet->m_pevSelf->velocity = Vector(300, 400, 0);
    const float health = alice->m_pevSelf->health;
    hornet->TrackTouch(CBaseEntity::Instance(INDEXENT(0)));  // the world: no relationship
    const Vector v = hornet->m_pevSelf->velocity;
    EXPECT_NEAR(v.x, -0.6f * hornet->m_flFlySpeed, 0.01f);
    EXPECT_NEAR(v.y, -0.8f * hornet->m_flFlySpeed, 0.01f);
    EXPECT_NE(hornet->m_pevSelf->modelindex, 0) << "it flies on";
    EXPECT_FLOAT_EQ(alice->m_pevSelf->health, health);
}

TEST_F(HornetLinked, AHornetWhoseShooterLeftStingsWithoutAnAttackerAndHuntsOn) {
    StartIn(true);
    CBasePlayer* alice = Join("alice", Vector(-200, 0, 36));
    CBasePlayer* bob = Join("bob", Vector(150, 0, 36));
    ASSERT_NE(bob, nullptr);
    CHornet* hornet = Hornet(Vector(0, 0, 60), alice->edict());
    ASSERT_NE(hornet, nullptr);
    hornet->m_hEnemyEntity = bob;
    // Slot 1 is alice, who joined first. The two frames after it let her departure take effect
    // before the owner is read.
    S().DropClient(1);
    S().RunFrames(2);
    EXPECT_EQ(hornet->Owner(), nullptr);
    EXPECT_EQ(hornet->Classify(), 13);
    // With the owner gone the sting has no attacker to name, yet bob must still lose health. The
    // model index of 0 afterwards shows that the hornet is spent.
    hornet->DieTouch(bob);
    EXPECT_LT(bob->m_pevSelf->health, 100);
    EXPECT_EQ(hornet->m_pevSelf->modelindex, 0);
}

TEST_F(HornetLinked, AHornetWhoseTargetLeftLooksForAnother) {
    StartIn(true);
    Join("alice", Vector(-200, 0, 36));
    CBasePlayer* bob = Join("bob", Vector(150, 0, 36));
    CHornet* hornet = Hornet(Vector(0, 0, 60), nullptr);
    ASSERT_NE(hornet, nullptr);
    hornet->m_hEnemyEntity = bob;
    // The think is set straight to TrackTarget, so the hunt starts with bob already chosen as the
    // enemy.
    hornet->SetThink(&CHornet::TrackTarget);
    S().DropClient(2);
    S().RunSeconds(0.5f);
    // Alice is still in the room, so the hornet may have found a new enemy or have none. Both
    // pass; bob's old pointer is only compared, never followed.
    EXPECT_TRUE(!hornet->m_hEnemyEntity || static_cast<CBaseEntity*>(hornet->m_hEnemyEntity) != bob);
}

TEST_F(HornetLinked, AHornetNeverBurstsIntoGibs) {
    StartIn(true);
    CHornet* hornet = Hornet(Vector(0, 0, 100), nullptr);
    ASSERT_NE(hornet, nullptr);
    S().Msgs().Clear();
    // The damage asks for gibs outright. The stored bits must show that request replaced by
    // DMG_NEVERGIB, or a hornet killed this way would burst.
    hornet->TakeDamage(nullptr, nullptr, 100, DMG_ALWAYSGIB | DMG_BULLET);
    EXPECT_NE(hornet->m_bitsDamageType & DMG_NEVERGIB, 0);
    EXPECT_EQ(hornet->m_bitsDamageType & DMG_ALWAYSGIB, 0);
    S().RunFrames(2);
    EXPECT_TRUE(S().FindByClass("gib").empty());
}

TEST_F(HornetLinked, TheHornetsSaveTableRoundTrips) {
    StartIn(true);
    CHornet* from = GetClassPtr<CHornet>(nullptr);
    CHornet* to = GetClassPtr<CHornet>(nullptr);
    // Only the first object is filled; the second receives what is restored, so a match has to
    // come through the save table.
    host_test::FillSaveTable(from, {});
    host_test::SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
}

TEST_F(HornetLinked, EachSplitWeakensBothBoltsByAQuarter) {
    StartIn(true);
    CBasePlayer* alice = Join("alice", Vector(-200, 0, 36));
    CBaseEntity* made = CBaseEntity::Create("zapbounce", Vector(0, 0, 100), Vector(1, 0, 0), alice->edict());
    CZapBounce* bolt = dynamic_cast<CZapBounce*>(made);
    ASSERT_NE(bolt, nullptr);
    EXPECT_FLOAT_EQ(bolt->m_flDamage, 90);
    EXPECT_EQ(bolt->m_iBounces, 5);
    // Every hop until one splits.
    for (int hop = 0; hop < 4 && bolt->m_flDamage == 90; ++hop) bolt->BounceThink();
    // Four hops at most are tried, one fewer than the five the bolt starts with, so it still has a
    // hop left when the loop ends.
    ASSERT_NE(bolt->m_flDamage, 90) << "four chances in five at each hop to split";
    // One split takes 90 to 90 * 0.75 = 67.5. The loop stops at the first change, so a second
    // split, which would give 50.625, cannot have happened.
    EXPECT_FLOAT_EQ(bolt->m_flDamage, 67.5f);
    CZapBounce* split = nullptr;
    // The bolt is created as "zapbounce" but found under "multizapper". The search meets the
    // original too, so that one is skipped.
    for (edict_s* e : S().FindByClass("multizapper"))
        if (CBaseEntity::Instance(e) != bolt) split = dynamic_cast<CZapBounce*>(CBaseEntity::Instance(e));
    ASSERT_NE(split, nullptr);
    EXPECT_FLOAT_EQ(split->m_flDamage, 67.5f);
    // The new bolt gets the hops its parent has left, not a fresh five. Without this, splits could
    // go on breeding.
    EXPECT_EQ(split->m_iBounces, bolt->m_iBounces);
    EXPECT_EQ(split->m_fFirstHop, 0);
    EXPECT_EQ(split->m_pevSelf->owner, alice->edict());
}

TEST_F(HornetLinked, TheSplitsOfABoltNeverOutliveItsFiveHops) {
    StartIn(true);
    ASSERT_NE(CBaseEntity::Create("zapbounce", Vector(0, 0, 100), Vector(1, 0, 0), nullptr), nullptr);
    // The sum is 0.75 seconds, of which 0.25 are the five hops at 0.05 each.
    S().RunSeconds(0.2f + 5 * 0.05f + 0.3f);
    int live = 0;
    // An entity marked FL_KILLME can still be found by class until it is removed, so only unmarked
    // ones count as live.
    for (edict_s* e : S().FindByClass("multizapper")) live += !(e->vars.flags & FL_KILLME);
    EXPECT_EQ(live, 0);
}

TEST_F(HornetLinked, ASpitWhoseShooterLeftBurnsWithoutAnAttacker) {
    StartIn(true);
    CBasePlayer* alice = Join("alice", Vector(-200, 0, 36));
    CBasePlayer* bob = Join("bob", Vector(150, 0, 36));
    SRLSquidSpit::Shoot(alice->m_pevSelf, Vector(0, 0, 60), Vector(1100, 0, 0));
    const auto spits = S().FindByClass("squidspit");
    ASSERT_EQ(spits.size(), 1u);
    auto* spit = dynamic_cast<SRLSquidSpit*>(CBaseEntity::Instance(spits[0]));
    ASSERT_NE(spit, nullptr);
    EXPECT_EQ(spit->Shooter(), alice->m_pevSelf);
    S().DropClient(1);
    // Shooter() must turn null once alice is gone; the touch that follows then burns bob with
    // nobody to blame.
    S().RunFrames(1);
    EXPECT_EQ(spit->Shooter(), nullptr);
    spit->Touch(bob);
    EXPECT_LT(bob->m_pevSelf->health, 100);
}

TEST_F(HornetLinked, TheGunsModeOutsideItsRangeReadsAsTheFirst) {
    StartIn(true);
    CHgun* gun = GetClassPtr<CHgun>(nullptr);
    // One value below the range and two above it. Mode() answers with the first mode, while the
    // field keeps what was written.
    for (int mode : {-1, 5, 1000}) {
        gun->m_iMode = mode;
        EXPECT_EQ(gun->Mode(), HGUN_MODE_SPIT);
    }
    // A valid mode has to come back unchanged, which shows that Mode() does not simply answer the
    // first one every time.
    gun->m_iMode = HGUN_MODE_FREEZE;
    EXPECT_EQ(gun->Mode(), HGUN_MODE_FREEZE);
}

// The gun in alice's hands with the switch on, in a mode, with a count of
// hornets that does not regrow during the test.
class HornetGunLinked : public HornetLinked {
protected:
    // Builds its own map instead of calling StartIn, because the weapon must be placed before the
    // map starts. Alice is set down on it and given a second to pick it up. Null means that the
    // gun did not become her active item. EXPECT_TRUE is used since ASSERT cannot appear in a
    // function that returns a value.
    CHgun* Armed(int mode, int hornets) {
        S().Command("sr_hornet_mod 1");
        host::MapBuilder map = Room();
        map.PointEntity("weapon_hornetgun", Vector(-100, -100, 20));
        S().Command("deathmatch 1; sr_spawnkilltime 0");
        EXPECT_TRUE(StartMap(map));
        slot_ = S().AddClient("alice");
        S().RunFrames(5);
        S().SetPos(slot_, Vector(-100, -100, 36));
        S().RunSeconds(1.0f);
        alice_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot_)));
        CHgun* gun = alice_ ? dynamic_cast<CHgun*>(alice_->m_pActiveItem) : nullptr;
        if (!gun) return nullptr;
        gun->m_iMode = mode;
        // Recharging is put off by 1000 seconds, so the count changes only by firing.
        gun->m_flRechargeTime = gpGlobals->time + 1000;
        alice_->m_rgAmmo[gun->m_iPrimaryAmmoType] = hornets;
        S().SetPos(slot_, Vector(-200, 0, 36), Vector(0, 0, 0));
        S().RunFrames(1);
        return gun;
    }
    // Presses and releases the trigger. The last frame lets the gun see the button up before the
    // caller reads anything.
    void Hold(float seconds) {
        S().SetInput(slot_, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        S().RunSeconds(seconds);
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
        S().RunFrames(1);
    }
    int slot_ = 0;
    CBasePlayer* alice_ = nullptr;
};

TEST_F(HornetGunLinked, ElevenHornetsAreTooFewForTheFreezeRayAndMultizapAndTwelveFreezeAtOnce) {
    struct Case {
        int mode;
        int hornets;
        int left;
    };
    // With 11 hornets the two costly modes refuse and the count stays 11; with 12 the freeze ray
    // takes them all. Lightning refuses at 3, and the snark launcher keeps its 12 because it has
    // no snark to launch.
    const Case cases[] = {
        {HGUN_MODE_FREEZE, 11, 11},
        {HGUN_MODE_MULTIZAP, 11, 11},
        {HGUN_MODE_FREEZE, 12, 0},
        {HGUN_MODE_LIGHTNING, 3, 3},
        {HGUN_MODE_SNARK, 12, 12},  // no snarks carried
    };
    CHgun* gun = Armed(HGUN_MODE_SPIT, 0);
    ASSERT_NE(gun, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.hornets));
        gun->m_iMode = c.mode;
        gun->m_flRechargeTime = gpGlobals->time + 1000;
        alice_->m_rgAmmo[gun->m_iPrimaryAmmoType] = c.hornets;
        Hold(0.3f);
        EXPECT_EQ(alice_->m_rgAmmo[gun->m_iPrimaryAmmoType], c.left);
        EXPECT_EQ(gun->m_iBeams, 0);
        // A second of rest keeps the delay after one case from holding up the next.
        S().RunSeconds(1.0f);
    }
}

TEST_F(HornetGunLinked, HolsteringEmptyLeavesOneHornetAndClearsTheCharge) {
    CHgun* gun = Armed(HGUN_MODE_LIGHTNING, 12);
    ASSERT_NE(gun, nullptr);
    // The trigger is pressed without Hold, because the gun has to be put away while the button is
    // still down and the charge is building.
    S().SetInput(slot_, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(0.25f);
    // Without beams at this point, the zero counts after Holster would prove nothing.
    ASSERT_GT(gun->m_iBeams, 0);
    // Emptied by hand, so the single hornet found afterwards can only come from Holster.
    alice_->m_rgAmmo[gun->m_iPrimaryAmmoType] = 0;
    gun->Holster();
    EXPECT_EQ(gun->m_iBeams, 0);
    EXPECT_EQ(gun->m_iFirePhase, 0);
    EXPECT_EQ(alice_->m_rgAmmo[gun->m_iPrimaryAmmoType], 1);
    S().RunFrames(2);
    int beams = 0;
    for (edict_s* e : S().FindByClass("beam")) beams += !(e->vars.flags & FL_KILLME);
    EXPECT_EQ(beams, 0);
}

TEST_F(HornetGunLinked, TheSnarkLauncherShootsALiveSnarkForOneSnarkAndNoHornets) {
    CHgun* gun = Armed(HGUN_MODE_SNARK, 12);
    ASSERT_NE(gun, nullptr);
    const int snarks = CBasePlayer::GetAmmoIndex("Snarks");
    // The index is used as a subscript below, so a failed lookup has to stop the test here.
    ASSERT_GT(snarks, 0) << "the snark weapon registers them";
    alice_->m_rgAmmo[snarks] = 3;
    // Short enough for a single launch: 3 snarks become 2, one live snark appears and the 12
    // hornets are untouched.
    Hold(0.05f);
    int live = 0;
    for (edict_s* e : S().FindByClass("monster_snark")) {
        if (e->vars.flags & FL_KILLME) continue;
        ++live;
        EXPECT_EQ(e->vars.owner, alice_->edict());
        EXPECT_GT(e->vars.velocity.x, 1000.0f) << "launched along the view";
    }
    EXPECT_EQ(live, 1);
    EXPECT_EQ(alice_->m_rgAmmo[snarks], 2);
    EXPECT_EQ(alice_->m_rgAmmo[gun->m_iPrimaryAmmoType], 12);
}

}  // namespace
}  // namespace linked
