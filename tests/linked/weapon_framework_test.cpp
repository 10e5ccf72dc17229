// The weapon framework on the real host: the tables built at level start,
// a weapon picked up by walking over it, drawn, fired, reloaded, switched
// away when empty, and respawned; the HUD messages and the timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/multidamage.h"
#include "combat_host.h"
#include "support/save_round_trip.h"
#include "player/user_messages.h"
#include "weapons_host.h"

namespace weapons_test {
namespace {

using Framework = WeaponsHost;

// Drives two test weapons through the server's frames and checks what reaches the player, the HUD
// messages, the sounds and the events. The gun has a clip and relative timers that count down to
// zero; the charge has no clip and absolute timers compared with the server clock, and several
// tests set one against the other. Input goes through held buttons and RunFrames or Seconds, or
// straight to a weapon method where one step is tested alone. The host's records pile up, so tests
// clear them or note their size before the action. A drawn weapon cannot attack for half a second,
// so tests that fire wait that out or reset the timer.
int Byte(const host::RecordedMessage* m, std::size_t i) { return m->writes.at(i).ivalue; }

TEST_F(Framework, TheLevelStartRegistersEachWeaponAndItsAmmunitionInOrder) {
    // The table is indexed by weapon id, so a row's iId must equal its position.
    const ItemInfo& gun = CBasePlayerItem::ItemInfoArray[kGunId];
    EXPECT_EQ(gun.iId, kGunId);
    EXPECT_STREQ(gun.pszName, "weapon_testgun");
    EXPECT_EQ(gun.iMaxClip, 10);
    EXPECT_EQ(CBasePlayerItem::ItemInfoArray[kChargeId].iFlags, ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE);
    // Each row of the table is its weapon's own id or empty (a weapon not built in).
    for (int id = 0; id < MAX_WEAPONS; ++id)
        EXPECT_TRUE(CBasePlayerItem::ItemInfoArray[id].iId == 0 || CBasePlayerItem::ItemInfoArray[id].iId == id) << id;
    EXPECT_STREQ(CBasePlayerItem::ItemInfoArray[WEAPON_CROWBAR].pszName, "weapon_crowbar");
    // A maximum clip of -1 marks a weapon that has no clip.
    EXPECT_EQ(CBasePlayerItem::ItemInfoArray[WEAPON_CROWBAR].iMaxClip, -1);

    // The test weapons register after the level's own: "charges" is the last name given out.
    EXPECT_EQ(giAmmoIndex, Charges());
    // The ammunition index is the position in AmmoInfoArray; lookups that fail, for an unknown
    // name or a null pointer, return -1.
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[NineMm()].pszName, "9mm");
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[Charges()].pszName, "charges");
    EXPECT_LT(NineMm(), Charges());
    EXPECT_GT(NineMm(), 0);
    EXPECT_EQ(AmmoIndex("9MM"), NineMm()) << "any case";
    EXPECT_EQ(AmmoIndex("nails"), -1);
    EXPECT_EQ(AmmoIndex(nullptr), -1);

    EXPECT_EQ(MaxAmmoCarry("9mm"), 250);
    EXPECT_EQ(MaxAmmoCarry("charges"), 10);
    EXPECT_EQ(MaxAmmoCarry("9MM"), -1) << "the carry limit is looked up case-sensitively";
    EXPECT_TRUE(Alerted("MaxAmmoCarry() doesn't recognize '9MM'!"));
    EXPECT_FALSE(Alerted("NULL Ent in UTIL_PrecacheOtherWeapon")) << "every weapon class of the level exists";
}

TEST_F(Framework, ARegistryOfMoreThanThirtyOneNamesWrapsAndOverwrites) {
    // Static storage keeps the names valid after the test body ends.
    static char names[32][16];
    const int registered = giAmmoIndex;
    // These bounds keep the number of added names between 2 and 31, so the 32 buffers suffice.
    ASSERT_GT(registered, 0);
    ASSERT_LT(registered, 31);
    // With 12 names registered, for example, 20 are added: kind0 goes to index 13, kind18 to 31
    // and kind19 to 0.
    const int added = MAX_AMMO_TYPES - registered;  // the last of them goes to index 0
    for (int i = 0; i < added; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "kind%d", i);
        AddAmmoNameToAmmoRegistry(names[i]);
    }
    EXPECT_EQ(giAmmoIndex, 0) << "the 32nd name goes to index 0";
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[0].pszName, names[added - 1]);
    AddAmmoNameToAmmoRegistry("KIND3");
    EXPECT_EQ(giAmmoIndex, 0) << "a known name in any case adds nothing";
    // Index 1 is already in use; its name is kept for the failure text, since the next
    // registration replaces it.
    const char* first = CBasePlayerItem::AmmoInfoArray[1].pszName;
    ASSERT_NE(first, nullptr);
    // The loop stops at kind30 at the latest, so this name is new and takes the next index after
    // 0.
    AddAmmoNameToAmmoRegistry("kind31");
    EXPECT_EQ(giAmmoIndex, 1);
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[1].pszName, "kind31") << "overwrites " << first;
}

TEST_F(Framework, AClassThatIsNotAWeaponIsPrecachedButLeftOutOfTheTable) {
    // The whole table is copied so that a change to any row shows. The first name below is a class
    // that is no weapon, the second has no class at all.
    ItemInfo before[MAX_WEAPONS];
    std::memcpy(before, CBasePlayerItem::ItemInfoArray, sizeof(before));
    const int used = S().HighestEdict();
    UTIL_PrecacheOtherWeapon("info_target");
    UTIL_PrecacheOtherWeapon("weapon_nosuchthing");
    EXPECT_EQ(std::memcmp(before, CBasePlayerItem::ItemInfoArray, sizeof(before)), 0);
    EXPECT_TRUE(S().FindByClass("info_target").empty()) << "removed at once";
    EXPECT_LE(S().HighestEdict(), used);
}

TEST_F(Framework, AWeaponFallsMaterializesAndIsTakenByWalkingOverIt) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBaseEntity* gun = Place("weapon_testgun", Vector(200, 0, 100));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_pevSelf->movetype, MOVETYPE_TOSS);
    EXPECT_EQ(gun->m_pevSelf->solid, SOLID_BBOX);
    // At 0.01 s a frame this is one second, enough to fall and come to rest.
    RunFrames(100);
    EXPECT_TRUE(gun->m_pevSelf->flags & FL_ONGROUND);
    EXPECT_EQ(gun->m_pevSelf->solid, SOLID_TRIGGER) << "materialized on the ground";
    // The pickup box is a fixed 48 by 48 by 16 around the origin.
    EXPECT_EQ(gun->m_pevSelf->absmin, gun->m_pevSelf->origin + Vector(-24, -24, 0));
    EXPECT_EQ(gun->m_pevSelf->absmax, gun->m_pevSelf->origin + Vector(24, 24, 16));

    // The records are cleared so that the messages and sounds below come from the pickup alone.
    S().Msgs().Clear();
    S().ClearSounds();
    // Height 36 puts the standing hull's feet on the floor, so the player's box overlaps the
    // weapon's.
    S().SetPos(SlotOf(alice), Vector(200, 0, 36));
    RunFrames(3);

    CTestGun* carried = GunOf(alice);
    // The player carries the very entity that lay on the ground, not a copy.
    ASSERT_EQ(carried, gun);
    EXPECT_EQ(carried->m_pPlayer, alice);
    EXPECT_EQ(alice->m_pActiveItem, carried) << "the rules said to switch";
    EXPECT_TRUE(alice->m_pevSelf->weapons & (1 << kGunId));
    EXPECT_EQ(carried->m_pevSelf->movetype, MOVETYPE_FOLLOW);
    EXPECT_EQ(carried->m_pevSelf->effects, EF_NODRAW);
    EXPECT_EQ(carried->m_pevSelf->aiment, alice->edict());
    // The clip takes 10 of the 16 and the other 6 go to the player's reserve.
    EXPECT_EQ(carried->m_iClip, 10) << "the default 16: a full clip first";
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 6);
    EXPECT_EQ(alice->m_iAmmo9mm, 6) << "the client data's copy";
    EXPECT_STREQ(STRING(alice->m_pevSelf->viewmodel), "models/v_357.mdl");
    EXPECT_STREQ(STRING(alice->m_pevSelf->weaponmodel), "models/p_357.mdl");
    EXPECT_STREQ(alice->m_szWeaponAnimSuffix, "python");

    // The message reports only the 6 rounds that reached the reserve, not the 10 in the clip.
    const auto pickups = MessagesTo(alice, "AmmoPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(Byte(pickups[0], 0), NineMm());
    EXPECT_EQ(Byte(pickups[0], 1), 6);
    // The bytes are state, weapon id and clip. The last message counts, as earlier ones may show a
    // state on the way.
    const auto current = MessagesTo(alice, "CurWeapon");
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(Byte(current.back(), 0), WEAPON_STATE_ACTIVE);
    EXPECT_EQ(Byte(current.back(), 1), kGunId);
    EXPECT_EQ(Byte(current.back(), 2), 10);

    bool pickupSound = false;
    for (const host::SoundRecord& s : SoundsOf(alice))
        if (s.sample == "items/gunpickup2.wav" && s.channel == CHAN_ITEM && s.volume == 1.0f) pickupSound = true;
    EXPECT_TRUE(pickupSound);
}

TEST_F(Framework, AThrownWeaponClattersWhenItLands) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // The last argument makes the player its owner, which is what sets it apart from the second
    // gun. It starts with pitch 30 and roll 20 so that the reset to flat can be seen, while yaw 45
    // must survive.
    CBaseEntity* gun = CBaseEntity::Create("weapon_testgun", Vector(200, 0, 120), Vector(30, 45, 20), alice->edict());
    CBaseEntity* loose = Place("weapon_testgun", Vector(-200, 0, 120));
    ASSERT_TRUE(gun && loose);
    S().ClearSounds();
    RunFrames(100);
    int clatter = 0;
    for (const host::SoundRecord& s : S().Sounds()) {
        if (s.sample != "items/weapondrop1.wav") continue;
        clatter++;
        EXPECT_EQ(s.entity, gun->entindex()) << "only the one with an owner";
        EXPECT_EQ(s.channel, CHAN_VOICE);
        EXPECT_GE(s.pitch, 95);
        EXPECT_LE(s.pitch, 124);
    }
    EXPECT_EQ(clatter, 1);
    EXPECT_EQ(gun->m_pevSelf->angles.x, 0.0f) << "lies flat";
    EXPECT_EQ(gun->m_pevSelf->angles.z, 0.0f);
    EXPECT_EQ(gun->m_pevSelf->angles.y, 45.0f);
}

TEST_F(Framework, AFailedRespawnCopyIsReportedAndTheTakenWeaponStaysTaken) {
    rules_->weaponsRespawn = 1;
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBaseEntity* gun = Place("weapon_testgun", Vector(200, 0, 40));
    ASSERT_NE(gun, nullptr);
    // The weapon must have landed and become a trigger before the player is moved onto it.
    RunFrames(60);
    // The copy is created by class name. Renaming after the spawn leaves this entity working but
    // makes the creation of its copy fail.
    gun->m_pevSelf->classname = MAKE_STRING("weapon_withoutfactory");
    S().SetPos(SlotOf(alice), Vector(200, 0, 36));
    RunFrames(3);
    EXPECT_TRUE(Alerted("Respawn failed to create weapon_withoutfactory!"));
    EXPECT_EQ(Carried(alice, "weapon_withoutfactory"), gun);
    EXPECT_EQ(alice->m_pActiveItem, gun);
}

TEST_F(Framework, ADestroyedItemLeavesItsOwnersInventoryAndGoes) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    // The edict is kept because the item must not be used once it is destroyed. It leaves the
    // inventory at once, but the edict is checked as free only after some frames.
    edict_s* e = gun->edict();
    gun->DestroyItem();
    EXPECT_EQ(alice->m_pActiveItem, nullptr);
    EXPECT_EQ(Carried(alice, "weapon_testgun"), nullptr);
    RunFrames(20);
    EXPECT_TRUE(e->free);
}

TEST_F(Framework, TheWeaponListIsSentOnceWithEveryRegisteredWeapon) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    RunFrames(5);
    const auto rows = MessagesTo(alice, "WeaponList");
    std::size_t registered = 0;
    // An id of 0 marks an empty row, for which no message is sent.
    for (const ItemInfo& info : CBasePlayerItem::ItemInfoArray)
        if (info.iId) registered++;
    ASSERT_EQ(rows.size(), registered) << "one row per registered weapon, once";
    const host::RecordedMessage* gun = nullptr;
    const host::RecordedMessage* charge = nullptr;
    for (const host::RecordedMessage* row : rows) {
        // The first write is the name, so numeric field i of the table below is write i + 1.
        if (row->writes.at(0).text == "weapon_testgun") gun = row;
        if (row->writes.at(0).text == "weapon_testcharge") charge = row;
    }
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // The gun has no second ammunition type, and its -1 values compare as 255 once masked to a
    // byte.
    const int expected[] = {NineMm(), 250, 255, 255, 1, 2, kGunId, 0};  // ammo1, max1, ammo2 -1, max2 -1, slot, position, id, flags
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Byte(gun, i + 1) & 0xFF, expected[i]) << "field " << i + 1;
    EXPECT_EQ(Byte(charge, 8), ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE);
}

TEST_F(Framework, AHeldAttackFiresOnTheRelativeTimerAfterTheDrawDelay) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    EXPECT_FLOAT_EQ(alice->m_flNextAttack, 0.5f) << "drawn just now";
    const std::size_t before = S().Internals().events.size();
    Hold(alice, IN_ATTACK);
    // The two waits straddle the draw delay of 0.5 s: at 0.4 s nothing has fired, at 0.55 s
    // exactly one shot has.
    Seconds(0.4f);
    EXPECT_EQ(S().Internals().events.size(), before) << "not before the draw delay is over";
    Seconds(0.15f);
    ASSERT_EQ(S().Internals().events.size(), before + 1);
    const host::EventRecord& shot = S().Internals().events.back();
    EXPECT_EQ(shot.index, S().Internals().precache.IndexOf("event", kGunEvent));
    EXPECT_EQ(shot.invoker, SlotOf(alice));
    EXPECT_EQ(shot.flags, 1);
    EXPECT_EQ(shot.iparam1, 9) << "the clip after the shot";
    EXPECT_EQ(gun->m_iClip, 9);
    EXPECT_GT(gun->m_flNextPrimaryAttack, 0.0f);
    EXPECT_LE(gun->m_flNextPrimaryAttack, kGunFireDelay) << "a relative countdown";

    // The first shot came at about 0.5 s, and more follow at about 0.75, 1.0, 1.25 and 1.5, all
    // before the total of 1.55 s.
    Seconds(1.0f);
    EXPECT_EQ(S().Internals().events.size(), before + 5) << "one shot every 0.25 s";
    Hold(alice, 0);
    // The pause is long enough for the last 0.25 s delay to run past -1, so the floor is reached.
    // The secondary timer has its own floor, just below zero.
    Seconds(1.5f);
    EXPECT_FLOAT_EQ(gun->m_flNextPrimaryAttack, -1.0f) << "counted down to no less than -1";
    EXPECT_FLOAT_EQ(gun->m_flNextSecondaryAttack, -0.001f);
}

TEST_F(Framework, ABlockedSecondaryAttackLetsThePrimaryFireInTheSameFrame) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    // Clearing the draw delay and calling ItemPostFrame directly tests a single frame, with no
    // countdown in between.
    alice->m_flNextAttack = 0;
    // Both buttons are down, but the secondary attack is not due for 5 s, and this must not hold
    // up the primary.
    gun->m_flNextSecondaryAttack = 5.0f;
    gun->m_flNextPrimaryAttack = 0;
    alice->m_pevSelf->button = IN_ATTACK | IN_ATTACK2;
    gun->ItemPostFrame();
    EXPECT_EQ(gGunCalls.secondary, 0);
    EXPECT_EQ(gGunCalls.primary, 1);

    gun->m_flNextSecondaryAttack = 0;
    gun->m_flNextPrimaryAttack = 0;
    gun->ItemPostFrame();
    EXPECT_EQ(gGunCalls.secondary, 1) << "the secondary attack comes first when both can fire";
    EXPECT_EQ(gGunCalls.primary, 1);
    EXPECT_EQ(alice->m_pevSelf->button & IN_ATTACK2, 0) << "its button is cleared";
}

// A row gives clip and reserve before and after, and whether a reload starts. The total stays the
// same: 7 + 40 becomes 10 + 37.
struct ReloadCase {
    int clip;
    int reserve;
    int clipAfter;
    int reserveAfter;
    bool started;
};

TEST_F(Framework, AReloadMovesAtMostTheGapAndNeverMoreThanTheReserve) {
    const ReloadCase cases[] = {
        {7, 40, 10, 37, true},  // the gap
        {7, 2, 9, 0, true},     // the reserve
        {10, 40, 10, 40, false},  // full: nothing to do
        {3, 0, 3, 0, false},    // no reserve: no reload
    };
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " reserve " << c.reserve);
        // Lets the draw delay, or what is left of the previous row's timers, run out before the
        // next values are set.
        Seconds(2.0f);
        gun->m_iClip = c.clip;
        alice->m_rgAmmo[NineMm()] = c.reserve;
        Hold(alice, IN_RELOAD);
        RunFrames(2);
        Hold(alice, 0);
        EXPECT_EQ(gun->m_fInReload != 0, c.started);
        if (c.started) {
            // The tolerance covers the two frames that ran with the button down.
            EXPECT_NEAR(alice->m_flNextAttack, kGunReloadDelay, 0.02f);
            EXPECT_EQ(alice->m_pevSelf->weapon_animation, kGunReloadAnim);
            EXPECT_EQ(gun->m_iClip, c.clip) << "the rounds move only at the end";
        }
        // The extra 0.05 s carries the player past the end of the reload, where the rounds are
        // moved.
        Seconds(kGunReloadDelay + 0.05f);
        EXPECT_EQ(gun->m_iClip, c.clipAfter);
        EXPECT_EQ(alice->m_rgAmmo[NineMm()], c.reserveAfter);
        EXPECT_EQ(gun->m_fInReload, 0);
    }
}

TEST_F(Framework, AReloadThatFindsNoReserveAtItsEndStillEnds) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    Seconds(1.0f);
    gun->m_iClip = 4;
    Hold(alice, IN_RELOAD);
    RunFrames(2);
    Hold(alice, 0);
    ASSERT_TRUE(gun->m_fInReload);
    // The reserve is emptied after the reload has begun, so its end finds nothing to move and must
    // still clear the flag, or the weapon would stay in reload.
    alice->m_rgAmmo[NineMm()] = 0;
    Seconds(kGunReloadDelay + 0.05f);
    EXPECT_EQ(gun->m_fInReload, 0);
    EXPECT_EQ(gun->m_iClip, 4);
}

TEST_F(Framework, AnEmptyClipReloadsByItselfAndAnEmptyWeaponSwitchesAway) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // The charge was given last, so the gun is selected explicitly; the rest depends on it being
    // the active weapon.
    alice->SelectItem("weapon_testgun");
    Seconds(1.0f);
    // No button is held: the empty clip alone starts the reload. The reserve is the 6 rounds left
    // from the gun's default 16, so the clip ends at 6, not 10.
    gun->m_iClip = 0;
    Seconds(0.1f);
    EXPECT_EQ(gGunCalls.reload, 1) << "an empty clip with a reserve reloads";
    Seconds(2.0f);
    EXPECT_EQ(gun->m_iClip, 6);

    gun->m_iClip = 0;
    alice->m_rgAmmo[NineMm()] = 0;
    rules_->calls.clear();
    // One frame at a time, so that the timer is read in the very frame of the switch, after a
    // single countdown of 0.01 s.
    for (int i = 0; i < 20 && rules_->calls.empty(); ++i) RunFrames(1);
    ASSERT_FALSE(rules_->calls.empty());
    EXPECT_EQ(rules_->calls[0], "GetNextBestWeapon");
    EXPECT_EQ(alice->m_pActiveItem, charge);
    EXPECT_NEAR(gun->m_flNextPrimaryAttack, 0.3f - 0.01f, 0.001f) << "blocked for 0.3 s, less this frame's countdown";
}

TEST_F(Framework, AWeaponOnAbsoluteTimersComparesAgainstTheServerTime) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestCharge* charge = static_cast<CTestCharge*>(Give(alice, "weapon_testcharge"));
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(alice->m_rgAmmo[Charges()], kChargeDefaultAmmo);
    EXPECT_EQ(charge->m_iClip, -1) << "no clip";
    EXPECT_NEAR(charge->m_flTimeWeaponIdle, gpGlobals->time + 1.0f, 0.02f) << "idle time on the server clock";
    // Waits out the draw delay, so the attack fires in the first frame with the button down.
    Seconds(0.6f);
    Hold(alice, IN_ATTACK);
    RunFrames(1);
    ASSERT_EQ(gChargeCalls.primary, 1);
    const float fired = charge->m_flNextPrimaryAttack;
    EXPECT_NEAR(fired, gpGlobals->time + kChargeFireDelay, 0.02f);
    // After 20 frames the stored time is unchanged and the held button has not fired again; after
    // 40 more the clock has passed it and the second shot is out.
    RunFrames(20);
    EXPECT_EQ(charge->m_flNextPrimaryAttack, fired) << "not counted down";
    EXPECT_EQ(gChargeCalls.primary, 1);
    RunFrames(40);
    EXPECT_EQ(gChargeCalls.primary, 2);
}

TEST_F(Framework, CurWeaponIsResentOnlyWhenSomethingItShowsChanged) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    // The messages caused by the draw must be out before the count is taken.
    RunFrames(3);
    const std::size_t settled = MessagesTo(alice, "CurWeapon").size();
    RunFrames(10);
    EXPECT_EQ(MessagesTo(alice, "CurWeapon").size(), settled) << "clip, state, view and weapon unchanged";
    // From here one shown value changes at a time, and each change must cost exactly one message:
    // first the clip, then the field of view, then the aim state.
    gun->m_iClip = 3;
    RunFrames(1);
    auto sent = MessagesTo(alice, "CurWeapon");
    ASSERT_EQ(sent.size(), settled + 1);
    EXPECT_EQ(Byte(sent.back(), 2), 3);
    alice->m_iFOV = 40;
    RunFrames(1);
    EXPECT_EQ(MessagesTo(alice, "CurWeapon").size(), settled + 2) << "a new field of view";
    alice->m_fAutoAimOnTarget = 1;
    RunFrames(1);
    sent = MessagesTo(alice, "CurWeapon");
    ASSERT_EQ(sent.size(), settled + 3);
    EXPECT_EQ(Byte(sent.back(), 0), WEAPON_STATE_ONTARGET);
}

TEST_F(Framework, TheDrawAnimationGoesOnlyToAClientThatDoesNotPredictIt) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    Give(alice, "weapon_testgun");
    Give(alice, "weapon_testcharge");
    // The list is built anew on each call: it holds pointers into the host's record, which may
    // move when messages are added.
    auto anims = [&] {
        std::vector<const host::RecordedMessage*> found;
        for (const auto& m : S().Msgs().All())
            if (m.type == SVC_WEAPONANIM && m.target == alice->entindex()) found.push_back(&m);
        return found;
    };
    ASSERT_EQ(anims().size(), 2u) << "both draws, to a client that does not predict";
    EXPECT_EQ(Byte(anims()[0], 0), kGunDrawAnim);
    EXPECT_EQ(Byte(anims()[0], 1), 0) << "the weapon's body";

    // From here the client predicts. The animation is still stored in the player's fields, but the
    // message is left out for the gun, whose timers are relative.
    S().SetPredicts(SlotOf(alice), true);
    alice->SelectItem("weapon_testgun");
    EXPECT_EQ(anims().size(), 2u) << "the predicting client plays the relative weapon's itself";
    EXPECT_EQ(alice->m_pevSelf->weapon_animation, kGunDrawAnim);
    alice->SelectItem("weapon_testcharge");
    EXPECT_EQ(anims().size(), 3u) << "a weapon on absolute timers is not predicted";
}

TEST_F(Framework, AnEmptyClickSoundsOnceUntilItIsReset) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    S().ClearSounds();
    // The reset arms the click whatever the draw left behind; the second call has no reset before
    // it and must stay silent.
    gun->ResetEmptySound();
    gun->PlayEmptySound();
    gun->PlayEmptySound();
    int clicks = 0;
    for (const host::SoundRecord& s : SoundsOf(alice))
        if (s.sample == "weapons/357_cock1.wav" && s.channel == CHAN_WEAPON && s.volume == 0.8f) clicks++;
    EXPECT_EQ(clicks, 1);
}

TEST_F(Framework, ATakenWeaponRespawnsHiddenAndMaterializesAtTheRulesTime) {
    rules_->weaponsRespawn = 1;
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBaseEntity* gun = Place("weapon_testgun", Vector(200, 0, 100));
    ASSERT_NE(gun, nullptr);
    // The weapon needs time to land and materialize before it can be taken.
    Seconds(1.0f);
    S().SetPos(SlotOf(alice), Vector(200, 0, 36));
    RunFrames(3);
    ASSERT_EQ(GunOf(alice), gun);

    edict_s* copy = nullptr;
    // The taken entity keeps its class name in the inventory, so the other one found is the copy
    // made for the respawn.
    for (edict_s* e : S().FindByClass("weapon_testgun"))
        if (e != gun->edict()) copy = e;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->vars.effects & EF_NODRAW);
    // The copy waits in its think function: the next think is set to the moment it should appear.
    EXPECT_NEAR(copy->vars.nextthink, gpGlobals->time + rules_->respawnDelay, 0.05f);
    // The player steps away, otherwise the copy would be picked up again as soon as it became a
    // trigger.
    S().SetPos(SlotOf(alice), Vector(-200, 0, 36));
    S().ClearSounds();
    Seconds(rules_->respawnDelay + 0.2f);
    EXPECT_FALSE(copy->vars.effects & EF_NODRAW);
    EXPECT_TRUE(copy->vars.effects & EF_MUZZLEFLASH);
    EXPECT_EQ(copy->vars.solid, SOLID_TRIGGER);
    bool chime = false;
    for (const host::SoundRecord& s : S().Sounds())
        if (s.sample == "items/suitchargeok1.wav" && s.pitch == 150 && s.channel == CHAN_WEAPON) chime = true;
    EXPECT_TRUE(chime);
}

TEST_F(Framework, PelletsOnOneVictimInOneAttackAddUpAndAreDeliveredOnce) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // Angles of zero face +x, straight at the victim placed 300 units ahead at the same height.
    S().SetPos(SlotOf(alice), Vector(-200, 0, 36), Vector(0, 0, 0));
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    combat_test::Dummy* victim = GetClassPtr<combat_test::Dummy>(nullptr);
    entvars_s* v = victim->m_pevSelf;
    v->classname = S().AllocString("test_dummy");
    SET_MODEL(victim->edict(), "models/player.mdl");
    UTIL_SetSize(v, Vector(-16, -16, -36), Vector(16, 16, 36));
    v->solid = SOLID_SLIDEBOX;
    v->takedamage = DAMAGE_YES;
    // Enough health to survive both attacks, so that the second delivery can be counted.
    v->health = v->max_health = 1000;
    v->flags = FL_MONSTER;
    UTIL_SetOrigin(v, Vector(100, 0, 36));
    RunFrames(60);

    // One pellet gives the unit of damage; the later volley is compared with it, not with a fixed
    // number.
    gun->m_iPellets = 1;
    Hold(alice, IN_ATTACK2);
    RunFrames(1);
    Hold(alice, 0);
    ASSERT_EQ(victim->takeDamageCalls, 1);
    const float one = victim->lastDamage;
    ASSERT_GT(one, 0.0f);

    // Lets the secondary attack's delay run out before the next volley.
    Seconds(1.1f);
    gun->m_iPellets = 4;
    Hold(alice, IN_ATTACK2);
    RunFrames(1);
    Hold(alice, 0);
    EXPECT_EQ(victim->takeDamageCalls, 2) << "four hits, one delivery";
    EXPECT_FLOAT_EQ(victim->lastDamage, 4 * one);
}

TEST_F(Framework, AWeaponSwitchTextIsGreenLowInTheMiddleOnTheWeaponChannel) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    S().Msgs().Clear();
    WeaponModMessage(alice, "Test Mode On", 1.0f);
    const host::RecordedMessage* text = nullptr;
    for (const auto& m : S().Msgs().All())
        if (m.type == SVC_TEMPENTITY && m.target == alice->entindex()) text = &m;
    ASSERT_NE(text, nullptr);
    // Position is sent in units of 1/8192 and times in units of 1/256: -8192 is x -1, which
    // centres the text, 7168 is y 0.875, 256 is a fade of 1 s and 1024 a hold of 4 s. The colour,
    // 20, 250, 20, 240, appears twice.
    const int expected[] = {TE_TEXTMESSAGE, 4, -8192, 7168, 0, 20, 250, 20, 240, 20, 250, 20, 240, 256, 256, 1024};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(text->writes.at(i).ivalue, expected[i]) << "field " << i;
    EXPECT_EQ(text->writes.at(16).text, "Test Mode On");
}

TEST_F(Framework, AShellIsAModelEffectForThoseWhoCanSeeIt) {
    S().Msgs().Clear();
    EjectBrass(Vector(1, 2, 3), Vector(0, 50, 100), 90, 7, 1);
    ASSERT_EQ(S().Msgs().All().size(), 1u);
    const host::RecordedMessage& m = S().Msgs().All()[0];
    EXPECT_EQ(m.dest, MSG_PVS);
    EXPECT_TRUE(m.hasOrigin);
    EXPECT_EQ(m.origin, Vector(1, 2, 3));
    ASSERT_EQ(m.writes.size(), 11u);
    EXPECT_EQ(m.writes[0].ivalue, TE_MODEL);
    // Write 0 is the type, 1 to 3 the position and 4 to 6 the velocity, so this is the velocity's
    // y. The last write is the lifetime in tenths of a second.
    EXPECT_FLOAT_EQ(m.writes[5].fvalue, 50);
    EXPECT_FLOAT_EQ(m.writes[7].fvalue, 90) << "the yaw";
    EXPECT_EQ(m.writes[8].ivalue, 7);
    EXPECT_EQ(m.writes[9].ivalue, 1);
    EXPECT_EQ(m.writes[10].ivalue, 25) << "2.5 s";
}

TEST_F(Framework, APredictingClientGetsTheWeaponRecordsAndTheActiveWeaponInItsClientData) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    S().SetPredicts(SlotOf(alice), true);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(Give(alice, "weapon_testcharge"), nullptr);
    alice->SelectItem("weapon_testgun");
    ASSERT_NE(gun, nullptr);
    gun->m_iClip = 7;
    // Far below the floor, so the value sent shows the clamp.
    gun->m_flNextPrimaryAttack = -3.0f;
    RunFrames(2);
    const host::NetworkPicture* picture = S().Picture(SlotOf(alice));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->sendWeapons);
    const weapon_data_s& record = picture->weapons[kGunId];
    EXPECT_EQ(record.weapon_id, kGunId);
    EXPECT_EQ(record.clip, 7);
    EXPECT_FLOAT_EQ(record.next_primary_attack, -0.001f) << "raised to the floor the client expects";
    EXPECT_EQ(picture->weapons[kChargeId].weapon_id, 0) << "a weapon on absolute timers is not predicted";
    EXPECT_EQ(picture->clientData.active_weapon_id, kGunId);
    EXPECT_FLOAT_EQ(picture->clientData.user_vec4.x, static_cast<float>(NineMm())) << "its primary ammunition index";
    // The gun's default 16 left 6 in the reserve. The clip was set by hand, which does not touch
    // this count.
    EXPECT_FLOAT_EQ(picture->clientData.user_vec4.y, 6.0f) << "and the count of it";
    EXPECT_FLOAT_EQ(picture->clientData.user_vec1.x, 6.0f) << "the 9 mm count";
}

TEST_F(Framework, AWeaponRefusedAtTheCarryLimitLeavesNoBitBehind) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // With the reserve full the charge has nothing to add, so AddPlayerItem must refuse it and
    // also leave the weapon bit clear.
    alice->m_rgAmmo[Charges()] = 10;  // the most charges
    CBaseEntity* charge = Place("weapon_testcharge", alice->m_pevSelf->origin);
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(alice->AddPlayerItem(static_cast<CBasePlayerItem*>(charge)), 0);
    EXPECT_FALSE(alice->m_pevSelf->weapons & (1 << kChargeId));
    EXPECT_EQ(Carried(alice, "weapon_testcharge"), nullptr);

    // With room in the reserve the same kind of weapon is accepted, so the refusal was due to the
    // limit alone.
    alice->m_rgAmmo[Charges()] = 0;
    CBasePlayerItem* first = Give(alice, "weapon_testcharge");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(alice->m_pevSelf->weapons & (1 << kChargeId));
}

TEST_F(Framework, TheItemAndWeaponTablesRoundTripInOrderAfterTheAnimatingChunks) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // Distinct values go into the saved fields so that a field left out or swapped shows up after
    // the restore.
    gun->m_pNext = charge;
    gun->m_flNextPrimaryAttack = 0.75f;
    gun->m_flNextSecondaryAttack = -0.5f;
    gun->m_flTimeWeaponIdle = 2.0f;
    gun->m_iSecondaryAmmoType = 2;
    gun->m_iClip = 7;
    gun->m_iDefaultAmmo = 4;
    CTestGun* to = static_cast<CTestGun*>(Place("weapon_testgun", Vector(100, 100, 40)));
    ASSERT_NE(to, nullptr);
    // Cleared so that it differs from the source's 4 before the restore.
    to->m_iDefaultAmmo = 0;
    {
        host_test::SaveRoundTrip trip;
        // Saves the gun's fields and restores them into the other weapon. This trip covers the
        // item table, the next one the weapon table.
        trip.Expect<CBasePlayerItem>(gun, to);
        EXPECT_FALSE(trip.Damaged());
    }
    {
        host_test::SaveRoundTrip trip;
        trip.Expect<CBasePlayerWeapon>(gun, to);
        bool item = false, weapon = false;
        // The token table holds the names written to the save. Finding both class names shows that
        // saving the weapon also writes its base class's fields.
        for (int slot = 0; slot < trip.Record().tokenCount; slot++) {
            item = item || trip.Buffer().Token(slot) == "CBasePlayerItem";
            weapon = weapon || trip.Buffer().Token(slot) == "CBasePlayerWeapon";
        }
        EXPECT_TRUE(item && weapon);
    }
    EXPECT_EQ(to->m_pPlayer, alice);
    EXPECT_EQ(to->m_pNext, charge);
    EXPECT_EQ(to->m_iClip, 7);
    // The order of the rows is pinned as well as their names, so a reordered table fails here.
    const char* order[] = {"m_flNextPrimaryAttack", "m_flNextSecondaryAttack", "m_flTimeWeaponIdle",
                           "m_iPrimaryAmmoType", "m_iSecondaryAmmoType", "m_iClip", "m_iDefaultAmmo"};
    ASSERT_EQ(CBasePlayerWeapon::m_SaveDataCount, 7);
    for (int i = 0; i < 7; i++) EXPECT_STREQ(CBasePlayerWeapon::m_SaveData[i].fieldName, order[i]);
}

}  // namespace
}  // namespace weapons_test
