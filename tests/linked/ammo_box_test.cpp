// Ammunition pick-ups and weapon boxes on the real host: what each kind
// gives, respawns and refusals, and the box's slots, keys and pick-up rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/const.h"
#include "weapons_host.h"

namespace weapons_test {
namespace {

using Ammo = WeaponsHost;
using Box = WeaponsHost;

// Takes an ammunition name out of the registry rebuilt at the level start:
// the registry of a build without the weapons of that kind.
void Unregister(const char* name) {
    // Clears the name and leaves the row in place, so the other kinds keep their indexes. Rows
    // without a name are passed over first, since a string cannot be built from a null pointer.
    // The match is case-sensitive.
    for (AmmoInfo& row : CBasePlayerItem::AmmoInfoArray)
        if (row.pszName && std::string(row.pszName) == name) row.pszName = nullptr;
}

// Walks the player onto a point and lets the touches run.
void StepOn(WeaponsHost* t, host::Server& s, CBasePlayer* player, const Vector& at) {
    // A standing player's origin is 36 above his feet, so this puts the feet on the point.
    s.SetPos(player->entindex(), at + Vector(0, 0, 36));
    s.RunFrames(3);
    (void)t;
}

// One row of the table below: what to place, under which settings, and how much of which
// ammunition the player must end up with. The settings belong to the row because the amount can
// depend on them: a rocket clip gives 2 with the multiplayer flag set and 1 without.
struct AmmoCase {
    const char* className;
    const char* ammo;
    int multiplayer;
    // Written to sr_mp5_mod as 1 or 0 before the pick-up is placed.
    int mp5Mod;
    int gives;
};

TEST_F(Ammo, EachKindGivesItsAmountOfItsAmmunition) {
    // The kinds whose weapon is not in this build are registered by hand.
    AddAmmoNameToAmmoRegistry("ARgrenades");
    AddAmmoNameToAmmoRegistry("rockets");
    AddAmmoNameToAmmoRegistry("bolts");
    const AmmoCase cases[] = {
        {"ammo_9mmclip", "9mm", 1, 0, 17},     {"ammo_glockclip", "9mm", 1, 0, 17},
        {"ammo_9mmAR", "9mm", 1, 0, 50},       {"ammo_mp5clip", "9mm", 1, 0, 50},
        {"ammo_9mmbox", "9mm", 1, 0, 200},     {"ammo_crossbow", "bolts", 1, 0, 5},
        {"ammo_ARgrenades", "ARgrenades", 1, 0, 2}, {"ammo_mp5grenades", "ARgrenades", 1, 1, 1},
        {"ammo_rpgclip", "rockets", 1, 0, 2},  {"ammo_rpgclip", "rockets", 0, 0, 1},
    };
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // The ten rows run from x -400 to 320 in steps of 80, so the player, still standing at the
    // last spot, does not touch the next pick-up before he is moved there.
    float x = -400;
    for (const AmmoCase& c : cases) {
        SCOPED_TRACE(c.className);
        // Set before placing, so that both the spawn and the touch see this row's values.
        rules_->multiplayer = c.multiplayer;
        S().Command(std::string("sr_mp5_mod ") + (c.mp5Mod ? "1" : "0"));
        const int index = AmmoIndex(c.ammo);
        // Index 0 is no valid kind; going on with it would check the wrong counter.
        ASSERT_GT(index, 0);
        // Without this the rows would add up: the second 9mm clip would leave 17 + 17 = 34 instead
        // of 17.
        for (int& count : alice->m_rgAmmo) count = 0;
        CBaseEntity* ammo = Place(c.className, Vector(x, 200, 40));
        ASSERT_NE(ammo, nullptr);
        // The edict is kept because the entity object must not be used once the pick-up has been
        // removed, while the edict's free flag can still be read.
        edict_s* e = ammo->edict();
        EXPECT_EQ(ammo->m_pevSelf->solid, SOLID_TRIGGER);
        EXPECT_EQ(ammo->m_pevSelf->movetype, MOVETYPE_TOSS);
        // Lets the pick-up drop from z 40 and settle; the player is then placed at its resting
        // point.
        RunFrames(50);
        S().ClearSounds();
        StepOn(this, S(), alice, e->vars.origin);
        EXPECT_EQ(alice->m_rgAmmo[index], c.gives);
        bool sound = false;
        for (const host::SoundRecord& s : S().Sounds())
            if (s.entity == S().EdictNumber(e) && s.sample == "items/9mmclip1.wav" && s.channel == CHAN_ITEM) sound = true;
        EXPECT_TRUE(sound);
        // Removal is not checked at the touch itself but some frames later, when the entity has
        // had time to go.
        RunFrames(20);
        EXPECT_TRUE(e->free) << "taken, and the rules do not respawn it";
        x += 80;
    }
}

TEST_F(Ammo, ATakenPickUpRespawnsHiddenAndARefusedOneStays) {
    // Makes the rules answer that taken ammunition comes back, the opposite of the test above.
    rules_->ammoRespawns = 1;
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBaseEntity* clip = Place("ammo_9mmclip", Vector(200, 0, 40));
    ASSERT_NE(clip, nullptr);
    RunFrames(50);
    // Read after the fall, as the place to step on now and again after the respawn.
    const Vector spot = clip->m_pevSelf->origin;
    StepOn(this, S(), alice, spot);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 17);
    EXPECT_TRUE(clip->m_pevSelf->effects & EF_NODRAW) << "waits to respawn";
    // The tolerance takes up the frames that pass between the touch and this check.
    EXPECT_NEAR(clip->m_pevSelf->nextthink, gpGlobals->time + rules_->respawnDelay, 0.05f);
    // The player is still standing on the spot, so a hidden clip that could be touched would raise
    // the count to 34.
    RunFrames(10);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 17) << "no touch while hidden";
    // Moved away before the delay ends; otherwise he would take the clip again as soon as it
    // reappeared.
    S().SetPos(SlotOf(alice), Vector(-300, 0, 36));
    Seconds(rules_->respawnDelay + 0.2f);
    EXPECT_FALSE(clip->m_pevSelf->effects & EF_NODRAW);
    // The flash marks the moment of reappearing, beside the clip being visible again.
    EXPECT_TRUE(clip->m_pevSelf->effects & EF_MUZZLEFLASH);

    // 250 is a full load of 9mm, so the next touch has nothing to give. A refused clip must
    // neither be removed nor start another respawn wait.
    alice->m_rgAmmo[NineMm()] = 250;
    StepOn(this, S(), alice, spot);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 250);
    EXPECT_FALSE(clip->edict()->free) << "a full player leaves it lying";
    EXPECT_FALSE(clip->m_pevSelf->effects & EF_NODRAW);
}

TEST_F(Ammo, AmmunitionThatNoWeaponRegisteredIsLeftLyingAndNotAnnounced) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // Comes after the level start, which rebuilds the registry, and before the pick-up is placed.
    Unregister("uranium");
    CBaseEntity* cells = Place("ammo_gaussclip", Vector(100, 0, 20));
    ASSERT_NE(cells, nullptr);
    edict_s* e = cells->edict();
    RunFrames(50);
    StepOn(this, S(), alice, e->vars.origin);
    RunFrames(20);
    EXPECT_FALSE(e->free);
    EXPECT_FALSE(cells->m_pevSelf->effects & EF_NODRAW);
    // The refusal has to be silent as well: the player's display is told of no pick-up.
    EXPECT_TRUE(MessagesTo(alice, "AmmoPickup").empty());
}

TEST_F(Ammo, AnUnregisteredKindIsRefusedAndRemovedOnlyWhileEverythingIsHandedOut) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // A kind no weapon registered.
    Unregister("uranium");
    CBaseEntity* shells = Place("ammo_gaussclip", Vector(200, 0, 40));
    ASSERT_NE(shells, nullptr);
    edict_s* e = shells->edict();
    RunFrames(50);
    StepOn(this, S(), alice, e->vars.origin);
    RunFrames(20);
    EXPECT_FALSE(e->free) << "no weapon registered \"uranium\"";
    // The flag is global, so it is raised around this one direct touch and lowered again before
    // frames run. The clip was refused a moment ago with the flag down; now it is still refused
    // but removed, not left lying.
    gEvilImpulse101 = 1;
    shells->Touch(alice);
    gEvilImpulse101 = 0;
    RunFrames(20);
    EXPECT_TRUE(e->free);
}

TEST_F(Box, AmmunitionSlotsMergeNamesInAnyCaseUpToTheLimit) {
    CWeaponBox* box = static_cast<CWeaponBox*>(Place("weaponbox", Vector(0, 100, 40)));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsEmpty());
    int index = 0;
    // The return value is the slot used, or -1 if nothing could be stored. Slots start at 1, so
    // the first kind goes there, and the optional last argument reports the same index.
    EXPECT_EQ(box->GiveAmmo(30, "9mm", 250, &index), 1);
    EXPECT_EQ(index, 1);
    // A different case finds the same slot: 30 + 240 = 270, cut to 250. A partly stored amount
    // still counts as success.
    EXPECT_EQ(box->GiveAmmo(240, "9MM", 250), 1);
    EXPECT_EQ(box->m_rgAmmo[1], 250) << "cut at the limit";
    EXPECT_EQ(box->GiveAmmo(5, "9mm", 250), -1) << "full";
    // Asking for 0 succeeds even though the slot is full, unlike the request for 5 just above.
    EXPECT_EQ(box->GiveAmmo(0, "9mm", 250), 1) << "nothing asked: the slot all the same";
    EXPECT_EQ(box->GiveAmmo(3, "charges", 10), 2);
    EXPECT_FALSE(box->IsEmpty());

    // Each name has a buffer of its own that outlives the calls, so the test does not depend on
    // whether the box copies the text.
    static char names[40][12];
    // Slots 1 and 2 are taken, so these 29 names fill 3 (i = 0) to 31 (i = 28). With slot 0 left
    // out that is the last one, and a further name has to fail.
    for (int i = 0; i < 29; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "kind%d", i);
        EXPECT_EQ(box->GiveAmmo(1, names[i], 10), i + 3);
    }
    EXPECT_EQ(box->GiveAmmo(1, "onemore", 10), -1);
    EXPECT_TRUE(Alerted("out of named ammo slots"));
    EXPECT_EQ(box->m_rgiszAmmo[0], 0) << "slot 0 is never filled";

    // Three separate reasons to refuse follow: no name, a name without a carry limit, and a known
    // name with a count of 0.
    EXPECT_FALSE(box->PackAmmo(0, 5));
    EXPECT_TRUE(Alerted("NULL String in PackAmmo!"));
    EXPECT_FALSE(box->PackAmmo(S().AllocString("nails"), 5)) << "no carry limit known";
    EXPECT_FALSE(box->PackAmmo(S().AllocString("9mm"), 0));
}

TEST_F(Box, MapKeysPackAmmunitionUntilThirtyTwoKindsAndNoMore) {
    std::vector<host::MapKey> keys{{"9mm", "40"}, {"charges", "junk"}, {"nails", "5"}};
    // Three keys and these 30 make 33, one more than the box accepts.
    for (int i = 0; i < 30; ++i) keys.push_back({"extra" + std::to_string(i), "1"});
    edict_s* e = S().SpawnEntity("weaponbox", keys);
    ASSERT_NE(e, nullptr);
    CWeaponBox* box = static_cast<CWeaponBox*>(CBaseEntity::Instance(e));
    // Keys count towards the limit even when they pack nothing: "junk" and the unknown "nails" are
    // among the 32, and the 33rd key raises the alert.
    EXPECT_EQ(box->m_cAmmoTypes, 32);
    EXPECT_EQ(box->m_rgAmmo[1], 40);
    EXPECT_STREQ(STRING(box->m_rgiszAmmo[1]), "9mm");
    EXPECT_EQ(box->m_rgiszAmmo[2], 0) << "a count that reads 0 packs nothing; an unknown kind neither";
    EXPECT_TRUE(Alerted("WeaponBox too full! only 32 ammotypes allowed"));
    EXPECT_STREQ(STRING(e->vars.model), "models/w_weaponbox.mdl");
    EXPECT_EQ(e->vars.solid, SOLID_TRIGGER);
}

TEST_F(Box, OnlyALivingPlayerTouchingItOnTheGroundTakesIt) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CWeaponBox* box = static_cast<CWeaponBox*>(Place("weaponbox", Vector(0, 150, 40)));
    ASSERT_NE(box, nullptr);
    box->GiveAmmo(20, "9mm", 250);
    box->GiveAmmo(4, "nails", 10);  // a kind without a carry limit
    // Touched directly, without running a frame, while the box is still in the air where it was
    // placed.
    box->Touch(alice);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 0) << "still falling";
    RunFrames(50);
    // Without this the next refusal could be due to the fall rather than to the dead player.
    ASSERT_TRUE(box->m_pevSelf->flags & FL_ONGROUND);
    alice->m_pevSelf->health = 0;
    box->Touch(alice);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 0) << "the dead take nothing";
    alice->m_pevSelf->health = 100;
    // A touch by nothing must leave the box as it was: the following touch still hands over all 20
    // rounds.
    box->Touch(nullptr);
    // Taken before the successful touch, after which the box is on its way out.
    edict_s* e = box->edict();
    box->Touch(alice);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 20);
    EXPECT_TRUE(Alerted("MaxAmmoCarry() doesn't recognize 'nails'!"));
    RunFrames(2);
    EXPECT_TRUE(e->free) << "the unknown kind is cleared with the rest";
}

TEST_F(Box, ABoxTakesOneCopyOfAWeaponAndAPlayerTakesWhatHeCan) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CWeaponBox* box = static_cast<CWeaponBox*>(Place("weaponbox", Vector(0, 150, 40)));
    CTestGun* gun = static_cast<CTestGun*>(Place("weapon_testgun", Vector(0, 200, 40)));
    CTestGun* other = static_cast<CTestGun*>(Place("weapon_testgun", Vector(0, 250, 40)));
    ASSERT_TRUE(box && gun && other);
    EXPECT_TRUE(box->PackWeapon(gun));
    EXPECT_FALSE(box->PackWeapon(other)) << "one of each class";
    // The second gun was not packed, yet the answer is yes: the box compares classes, not
    // individual weapons.
    EXPECT_TRUE(box->HasWeapon(other));
    // A packed weapon stays in the world as an entity but is neither drawn nor solid and has no
    // model, so it cannot be seen or picked up on its own.
    EXPECT_EQ(gun->m_pevSelf->effects, EF_NODRAW);
    EXPECT_EQ(gun->m_pevSelf->solid, SOLID_NOT);
    EXPECT_EQ(gun->m_pevSelf->modelindex, 0);

    // The player already has the weapon and its copy has given its ammunition
    // away: refused, it leaves the box for good and is removed.
    ASSERT_NE(Give(alice, "weapon_testgun"), nullptr);
    // The spare gun is emptied of both its stored ammunition and its clip, and the player's 9mm is
    // full, so the duplicate has nothing left to offer him.
    gun->m_iDefaultAmmo = 0;
    gun->m_iClip = 0;
    alice->m_rgAmmo[NineMm()] = 250;
    edict_s* gunEdict = gun->edict();
    // The box can be taken only once it lies on the ground.
    RunFrames(50);
    box->Touch(alice);
    RunFrames(20);
    EXPECT_TRUE(gunEdict->free);
}

TEST_F(Box, KillRemovesTheBoxAndEverythingInIt) {
    CWeaponBox* box = static_cast<CWeaponBox*>(Place("weaponbox", Vector(0, 150, 40)));
    CBaseEntity* gun = Place("weapon_testgun", Vector(0, 200, 40));
    // A different class from the gun, because the box would refuse a second weapon of the same
    // one.
    CBaseEntity* charge = Place("weapon_testcharge", Vector(0, 250, 40));
    ASSERT_TRUE(box && gun && charge);
    ASSERT_TRUE(box->PackWeapon(static_cast<CBasePlayerItem*>(gun)));
    ASSERT_TRUE(box->PackWeapon(static_cast<CBasePlayerItem*>(charge)));
    // Collected before the kill, while the three objects can still be asked for their edicts.
    edict_s* edicts[] = {box->edict(), gun->edict(), charge->edict()};
    box->Kill();
    RunFrames(20);
    for (edict_s* e : edicts) EXPECT_TRUE(e->free);
}

}  // namespace
}  // namespace weapons_test
