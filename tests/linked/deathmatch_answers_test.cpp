// The deathmatch rules' answers about weapons, damage and footsteps, and
// kills with weapons in hand, on the weapon tests' host with their two test
// weapons (a gun of weight 12, and a limited charge of weight -5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "rules/multiplay_gamerules.h"
#include "weapons_host.h"

namespace weapons_test {
namespace {

// Asks a deathmatch rules object questions and compares the answers, first by direct calls and
// then through kills that run the game's own damage path. The fixture installs a fresh
// CKestrelMultiplay in g_pGameRules, so both routes meet the same object. Weapons are either laid
// in the world or given to joined players, and the kill tests read the result from log lines and
// recorded messages. Settings changed by console command hold for the rest of a test, so the order
// of commands and checks matters.
constexpr int kNoRespawnFlag = 1 << 30;

class DeathmatchAnswers : public WeaponsHost {
protected:
    void SetUp() override {
        WeaponsHost::SetUp();
        // Spawn protection is off, or a kill straight after joining would count as a spawn kill
        // and score nothing. A test about protection must turn it back on.
        S().Command("sr_spawnkilltime 0");
        for (const char* kind : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + kind + " 0");  // no rune on the start to catch
        dm_ = new CKestrelMultiplay();
        g_pGameRules = dm_;
    }
    void TearDown() override {
        // The global pointer leaves dm_ before the delete, so nothing that runs during the base
        // teardown can reach a destroyed rules object.
        g_pGameRules = rules_;
        delete dm_;
        WeaponsHost::TearDown();
    }
    CBasePlayerItem* Loose(const char* className) {
        // The cast gives null when the placed entity is not a player item, hence the null checks
        // in the tests.
        return dynamic_cast<CBasePlayerItem*>(Place(className, Vector(200, 200, 20)));
    }
    std::vector<std::string> LogLines() { return S().Logs().LogLines(); }
    // Two players: the first steps off the only start before the second spawns on it.
    void JoinTwo(CBasePlayer*& a, CBasePlayer*& b) {
        // The players come back through reference parameters because ASSERT_NE can only be used in
        // a function that returns void.
        a = Join("alice");
        ASSERT_NE(a, nullptr);
        S().SetPos(SlotOf(a), Vector(-300, -300, 36));
        RunFrames(1);
        b = Join("bob");
        ASSERT_NE(b, nullptr);
    }

    CKestrelMultiplay* dm_ = nullptr;
};

TEST_F(DeathmatchAnswers, WeaponStayKeepsASecondCopyOutOfHandsUnlessItIsLimited) {
    CBasePlayer* alice = Join();
    ASSERT_NE(Give(alice, "weapon_testgun"), nullptr);
    ASSERT_NE(Give(alice, "weapon_testcharge"), nullptr);
    CBasePlayerItem* gun = Loose("weapon_testgun");
    CBasePlayerItem* charge = Loose("weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // Respawn answers are points in time, not delays: with now at 50, a gun that stays answers 50
    // and any 20 second wait answers 70.
    const float now = gpGlobals->time;

    S().Command("mp_weaponstay 1");
    EXPECT_EQ(dm_->CanHavePlayerItem(alice, gun), 0) << "he carries one";
    EXPECT_EQ(dm_->CanHavePlayerItem(alice, charge), 1) << "limited: the base rule (ammunition not full)";
    EXPECT_FLOAT_EQ(dm_->FlWeaponRespawnTime(gun), now) << "stays: back at once";
    EXPECT_FLOAT_EQ(dm_->FlWeaponRespawnTime(charge), now + 20);

    S().Command("mp_weaponstay 0");
    EXPECT_EQ(dm_->CanHavePlayerItem(alice, gun), 1) << "the base rule: its ammunition is not full";
    EXPECT_FLOAT_EQ(dm_->FlWeaponRespawnTime(gun), now + 20);
}

TEST_F(DeathmatchAnswers, RespawnAnswersFollowTheNoRespawnFlag) {
    CBasePlayerItem* gun = Loose("weapon_testgun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(dm_->WeaponShouldRespawn(gun), ANSWER_WEAPON_RESPAWNS);
    // The bit is or-ed in so that other spawn flags on the entity keep their values.
    gun->m_pevSelf->spawnflags |= kNoRespawnFlag;
    EXPECT_EQ(dm_->WeaponShouldRespawn(gun), ANSWER_WEAPON_NO_RESPAWN);

    auto* ammo = dynamic_cast<CBasePlayerAmmo*>(Place("ammo_9mmclip", Vector(-200, 200, 20)));
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(dm_->AmmoShouldRespawn(ammo), ANSWER_AMMO_RESPAWNS);
    ammo->m_pevSelf->spawnflags |= kNoRespawnFlag;
    EXPECT_EQ(dm_->AmmoShouldRespawn(ammo), ANSWER_AMMO_NO_RESPAWN);
    EXPECT_FLOAT_EQ(dm_->FlAmmoRespawnTime(ammo), gpGlobals->time + 20);
    EXPECT_EQ(dm_->VecWeaponRespawnSpot(gun), gun->m_pevSelf->origin);
    // Both questions are asked without a player, so the rules must answer them for null too.
    EXPECT_EQ(dm_->DeadPlayerWeapons(nullptr), ANSWER_DROP_ACTIVE_GUN);
    EXPECT_EQ(dm_->DeadPlayerAmmo(nullptr), ANSWER_DROP_ACTIVE_AMMO);
}

TEST_F(DeathmatchAnswers, ALimitedWeaponWaitsWhileTheWorldIsNearlyFull) {
    CBasePlayerItem* gun = Loose("weapon_testgun");
    CBasePlayerItem* charge = Loose("weapon_testcharge");
    ASSERT_NE(charge, nullptr);
    // An answer of 0 means the weapon may come back at once; otherwise the answer is the time of
    // the next try.
    EXPECT_EQ(dm_->FlWeaponTryRespawn(nullptr), 0);
    EXPECT_EQ(dm_->FlWeaponTryRespawn(gun), 0) << "not limited";
    EXPECT_EQ(dm_->FlWeaponTryRespawn(charge), 0) << "room enough";
    while (ENTITY_COUNT() < gpGlobals->max_entities - 100) ASSERT_NE(CREATE_ENTITY(), nullptr);
    // The loop above fills the world until at most 100 entity slots are free: with max_entities at
    // 1024 it stops at 924. Its assertion also ends the test if creation fails, where the loop
    // could otherwise run forever.
    EXPECT_FLOAT_EQ(dm_->FlWeaponTryRespawn(charge), gpGlobals->time + 20) << "postponed";
}

TEST_F(DeathmatchAnswers, TheHeavierWeaponIsSwitchedToUnlessTheirOwnerTypes) {
    CBasePlayer* alice = Join();
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(charge, nullptr);
    // Her hands were empty, so even a weight of -5 is enough to be drawn.
    EXPECT_EQ(alice->m_pActiveItem, charge);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(alice->m_pActiveItem, gun) << "the heavier gun is taken into hand";
    // The active item is written directly from here on, so only the rule's answer is tested and no
    // weapon change takes place.
    alice->m_pActiveItem = nullptr;
    EXPECT_EQ(dm_->FShouldSwitchWeapon(alice, gun), 1) << "nothing in hand";
    alice->m_pActiveItem = charge;
    EXPECT_EQ(dm_->FShouldSwitchWeapon(alice, gun), 1) << "12 outweighs -5";
    // A check time in the past marks her as typing. Her hands are emptied again because a gun in
    // hand would end the typing; empty hands alone gave 1 above, so the 0 comes from typing.
    alice->m_flTypeCheckTime = gpGlobals->time - 1;
    alice->m_pActiveItem = nullptr;
    EXPECT_EQ(dm_->FShouldSwitchWeapon(alice, gun), 0) << "typing";
}

TEST_F(DeathmatchAnswers, TheNextBestWeaponIsTheHeaviestThatWeighsAtLeastZero) {
    CBasePlayer* alice = Join();
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // The second argument is the weapon to be replaced, not the candidate, which leaves only the
    // charge to choose from.
    EXPECT_EQ(dm_->GetNextBestWeapon(alice, gun), 0) << "the charge weighs -5: never better than none";
    // The charge has to be in hand first, or the switch back to the gun could not be seen in
    // m_pActiveItem.
    alice->SwitchWeapon(charge);
    EXPECT_EQ(dm_->GetNextBestWeapon(alice, charge), 1);
    EXPECT_EQ(alice->m_pActiveItem, gun);
}

TEST_F(DeathmatchAnswers, DamageFallsAndFootsteps) {
    CBasePlayer* alice = Join();
    EXPECT_EQ(dm_->FPlayerCanTakeDamage(alice, nullptr), 1);
    alice->m_flFrozenUntil = gpGlobals->time + 3;
    EXPECT_EQ(dm_->FPlayerCanTakeDamage(alice, nullptr), 0) << "a frozen player takes no damage";
    // The freeze is lifted so that it cannot colour the answers that follow.
    alice->m_flFrozenUntil = 0;

    // The same fall speed is used for both modes, so the step from 10 to 100 comes from the
    // setting alone.
    alice->m_flFallVelocity = 1024;
    EXPECT_FLOAT_EQ(dm_->FlPlayerFallDamage(alice), 10) << "flat";
    S().Command("mp_falldamage 1");
    EXPECT_FLOAT_EQ(dm_->FlPlayerFallDamage(alice), 100) << "realistic";

    // Speed is the length of the vector: (200, 100) gives about 223.6, just over 220, while (100,
    // 100) below gives about 141.4 and stays silent.
    alice->m_pevSelf->velocity = Vector(200, 100, 0);
    EXPECT_EQ(dm_->PlayFootstepSounds(alice, 1), 1) << "faster than 220";
    alice->m_pevSelf->velocity = Vector(100, 100, 0);
    EXPECT_EQ(dm_->PlayFootstepSounds(alice, 1), 0);
    // She still moves at 141.4, so the movement type alone brings the sound back; mp_footsteps 0
    // then silences even that.
    alice->m_pevSelf->movetype = MOVETYPE_FLY;
    EXPECT_EQ(dm_->PlayFootstepSounds(alice, 1), 1) << "on a ladder";
    S().Command("mp_footsteps 0");
    EXPECT_EQ(dm_->PlayFootstepSounds(alice, 1), 0);
}

TEST_F(DeathmatchAnswers, TwoPlayersWithTheSameGunMakeAMatchKill) {
    CBasePlayer *alice = nullptr, *bob = nullptr;
    JoinTwo(alice, bob);
    ASSERT_NE(Give(alice, "weapon_testgun"), nullptr);
    ASSERT_NE(Give(bob, "weapon_testgun"), nullptr);
    ASSERT_NE(alice->m_pActiveItem, nullptr);
    const std::size_t from = LogLines().size();
    S().Msgs().Clear();
    // Alice is both inflictor and attacker, so the weapon's name has to come from what she holds.
    bob->TakeDamage(alice->m_pevSelf, alice->m_pevSelf, 1000, DMG_BULLET);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), from + 1);
    const std::string& line = lines.back();
    EXPECT_NE(line.find("with \"testgun\" (location \"generic\") (match) (defgun \"testgun\")\n"), std::string::npos)
        << line;
    // Other TextMsg messages may have reached her too, so all of them are searched instead of the
    // last one.
    bool told = false;
    for (const host::RecordedMessage* m : MessagesTo(alice, "TextMsg"))
        told = told || (m->writes.at(0).ivalue == HUD_PRINTNOTIFY && m->writes.at(1).text == "Match kill!\n");
    EXPECT_TRUE(told);
    EXPECT_EQ(alice->m_pevSelf->frags, 1) << "a match kill scores as usual";

    S().Command("sr_matchkills 0");
    S().SetPos(SlotOf(alice), Vector(-300, -300, 36));
    bob->Spawn();
    // Bob gets the same gun again, which leaves sr_matchkills as the only reason for the missing
    // mark.
    ASSERT_NE(Give(bob, "weapon_testgun"), nullptr);
    bob->TakeDamage(alice->m_pevSelf, alice->m_pevSelf, 1000, DMG_BULLET);
    EXPECT_EQ(LogLines().back().find("(match)"), std::string::npos);
}

TEST_F(DeathmatchAnswers, SentThingsNameTheKillAndTheLogUsesLongNames) {
    CBasePlayer *alice = nullptr, *bob = nullptr;
    JoinTwo(alice, bob);
    // The death message shows the class name without its prefix, as weapon_egon becomes egon,
    // while the log has longer names for some weapons. The snark and the door check that other
    // names are the same in both.
    struct Case {
        const char* inflictorClass;
        const char* shown;
        const char* logged;
    };
    for (const Case c : {Case{"weapon_egon", "egon", "gluon gun"}, Case{"weapon_gauss", "gauss", "tau_cannon"},
                         Case{"monster_snark", "snark", "snark"}, Case{"func_door", "door", "door"}}) {
        SCOPED_TRACE(c.inflictorClass);
        // A bare entity with a class name is enough, since the kill is named after the inflictor
        // while Alice remains the attacker.
        edict_s* thing = CREATE_ENTITY();
        thing->vars.classname = ALLOC_STRING(c.inflictorClass);
        bob->Spawn();
        bob->TakeDamage(&thing->vars, alice->m_pevSelf, 1000, DMG_BULLET);
        const host::RecordedMessage* death = S().Msgs().Named("DeathMsg").back();
        EXPECT_EQ(death->writes.at(2).text, c.shown);
        EXPECT_NE(LogLines().back().find(std::string("with \"") + c.logged + "\""), std::string::npos)
            << LogLines().back();
    }
}

TEST_F(DeathmatchAnswers, ATripMineKillOfAFreshSpawnIsNoSpawnKillButTypingStillCounts) {
    // The fixture switched protection off; it must be on here, or the missing spawn mark would
    // prove nothing.
    S().Command("sr_spawnkilltime 10");
    CBasePlayer *alice = nullptr, *bob = nullptr;
    JoinTwo(alice, bob);
    ASSERT_TRUE(bob->SRL_IsASpawn());
    edict_s* mine = CREATE_ENTITY();
    mine->vars.classname = ALLOC_STRING("monster_tripmine");
    bob->m_flTypeCheckTime = gpGlobals->time - 1;
    // The mine is the inflictor and Alice the attacker, so the kill is hers although the mine's
    // class decides that it is no spawn kill.
    bob->TakeDamage(&mine->vars, alice->m_pevSelf, 1000, DMG_BLAST);
    const std::string line = LogLines().back();
    EXPECT_EQ(line.find("(spawn)"), std::string::npos) << line;
    EXPECT_NE(line.find("with \"tripmine\" (location \"generic\") (typekill)"), std::string::npos) << line;
    EXPECT_EQ(alice->m_iSpawnKills, 0);
    EXPECT_EQ(alice->m_iTypeKills, 1);
}

TEST_F(DeathmatchAnswers, AGunInHandEndsTypingAndTheCrowbarWouldNot) {
    CBasePlayer* alice = Join("alice");
    alice->m_flTypeCheckTime = gpGlobals->time - 1;
    EXPECT_TRUE(alice->SRL_IsTyping()) << "empty hands";
    ASSERT_NE(Give(alice, "weapon_testgun"), nullptr);
    ASSERT_NE(alice->m_pActiveItem, nullptr);
    // SRL_IsTyping is more than a query: with the gun in hand it answers false and also moves the
    // check time to 4 seconds ahead. The time is set back again here so that the second call
    // starts from the same state as the first.
    alice->m_flTypeCheckTime = gpGlobals->time - 1;
    EXPECT_FALSE(alice->SRL_IsTyping());
    EXPECT_FLOAT_EQ(alice->m_flTypeCheckTime, gpGlobals->time + 4) << "the check starts again";
}

}  // namespace
}  // namespace weapons_test
