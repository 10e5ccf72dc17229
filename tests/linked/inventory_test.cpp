// The player's inventory on the real host: selection by name and "lastinv",
// duplicates, ammunition counts, dropping into a weapon box that another
// player takes, giving by name, and stripping everything.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "engine/world.h"
#include "weapons_host.h"

namespace weapons_test {
namespace {

using Inventory = WeaponsHost;

// Calls the player's inventory methods directly on a joined player and checks the item lists, the
// ammunition counts, the view model and the messages recorded for the client. The weapons are
// mostly a test gun and a test charge, and switches on the shared rules_ object decide what the
// game allows. Removed entities are freed some frames later, so tests keep the edict, run frames
// and only then ask whether it is free. The last two tests use impulses for the spray logo and the
// removal command.
int Byte(const host::RecordedMessage* m, std::size_t i) { return m->writes.at(i).ivalue; }

TEST_F(Inventory, SelectionByNameRemembersThePreviousWeaponAndLastinvSwapsBack) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(alice->m_pActiveItem, charge) << "each pick-up switched";
    EXPECT_EQ(alice->m_pLastItem, nullptr) << "a switch does not remember";
    EXPECT_EQ(alice->m_rgpPlayerItems[kGunSlot], gun);
    EXPECT_EQ(alice->m_rgpPlayerItems[kChargeSlot], charge);

    // Unlike a pick-up, SelectItem stores the weapon being put away in m_pLastItem.
    alice->SelectItem("weapon_testgun");
    EXPECT_EQ(alice->m_pActiveItem, gun);
    EXPECT_EQ(alice->m_pLastItem, charge);
    EXPECT_STREQ(STRING(alice->m_pevSelf->viewmodel), "models/v_357.mdl");

    // SelectLastItem exchanges the active and the remembered weapon, so a second call brings the
    // gun back.
    alice->SelectLastItem();
    EXPECT_EQ(alice->m_pActiveItem, charge);
    EXPECT_EQ(alice->m_pLastItem, gun);
    EXPECT_STREQ(STRING(alice->m_pevSelf->viewmodel), "models/v_tripmine.mdl");
    alice->SelectLastItem();
    EXPECT_EQ(alice->m_pActiveItem, gun);
}

TEST_F(Inventory, ASelectionOfNothingHeldChangesNothing) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    alice->SelectLastItem();  // nothing to go back to
    EXPECT_EQ(alice->m_pActiveItem, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    const std::string longName(300, 'w');
    // In turn: no name, an empty one, a weapon not carried, a bare prefix, a name of 300
    // characters and the weapon already in hand. The last must return early too; otherwise the gun
    // would be remembered as its own predecessor and "lastinv" would lead nowhere.
    for (const char* name : {static_cast<const char*>(nullptr), "", "weapon_testcharge", "weapon_", longName.c_str(),
                             "weapon_testgun"}) {
        alice->SelectItem(name);
        EXPECT_EQ(alice->m_pActiveItem, gun);
        EXPECT_EQ(alice->m_pLastItem, nullptr) << "not even reselecting the weapon in hand";
    }
}

TEST_F(Inventory, ASecondCopyGivesItsAmmunitionAndIsRemoved) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    // The first copy filled its clip with 10 and left 6 in reserve; both numbers are the base for
    // the sums below.
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 6);
    CBaseEntity* second = Place("weapon_testgun", alice->m_pevSelf->origin);
    ASSERT_NE(second, nullptr);
    // The edict is fetched now, because the copy itself must not be touched once it has been
    // killed.
    edict_s* secondEdict = second->edict();
    // Cleared so that the call recorded for the first gun is not counted with the second.
    rules_->calls.clear();
    // The answer 0 says that the item did not join the list, even though its ammunition was taken.
    // The first gun stays in its slot with nothing linked behind it.
    EXPECT_EQ(alice->AddPlayerItem(static_cast<CBasePlayerItem*>(second)), 0);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 6 + kGunDefaultAmmo) << "the clip is not empty: all into the reserve";
    EXPECT_EQ(gun->m_iClip, 10);
    EXPECT_EQ(alice->m_rgpPlayerItems[kGunSlot], gun);
    EXPECT_EQ(gun->m_pNext, nullptr);
    EXPECT_EQ(rules_->calls, std::vector<std::string>{"PlayerGotWeapon"});
    RunFrames(20);
    EXPECT_TRUE(secondEdict->free) << "the copy is killed";

    // A copy that has given its default ammunition (as from a box) gives its clip.
    CTestGun* boxed = static_cast<CTestGun*>(Place("weapon_testgun", alice->m_pevSelf->origin));
    ASSERT_NE(boxed, nullptr);
    // With no default ammunition left, the 4 rounds in the clip are all this copy can give, and
    // they too go to the reserve.
    boxed->m_iDefaultAmmo = 0;
    boxed->m_iClip = 4;
    alice->AddPlayerItem(boxed);
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 6 + kGunDefaultAmmo + 4);
}

// One call of GiveAmmo with a limit of 125: the count before, the amount offered, then the
// expected answer, count and message.
struct GiveAmmoCase {
    int carried;
    int amount;
    const char* name;
    int answer;
    int after;
    int sent;  // the AmmoPickup amount, 0 for none
};

TEST_F(Inventory, GiveAmmoAddsUpToTheLimitAndTellsTheClientWhatItAdded) {
    // Answers: 1 stands for the 9 mm index, 0 for the charges', -1 for none.
    const GiveAmmoCase cases[] = {
        {100, 50, "9mm", 1, 125, 25},
        {125, 50, "9mm", 1, 125, 0},  // nothing added: the index all the same
        {0, 7, "CHARGES", 0, 7, 7},   // names in any case (answer 0: the charges' index, looked up)
        {3, 5, "nails", -1, 3, 0},    // no such ammunition
        {3, 5, nullptr, -1, 3, 0},
    };
    // The rules would otherwise refuse a full count first, and the limit inside GiveAmmo would not
    // be reached in the second case.
    rules_->ammoAlwaysAllowed = 1;
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    for (const GiveAmmoCase& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const int answer = c.answer == 0 ? Charges() : c.answer == 1 ? NineMm() : c.answer;
        // A refused name has no row of its own, so the 9 mm row is watched instead and must keep
        // its 3.
        const int index = answer > 0 ? answer : NineMm();
        alice->m_rgAmmo[index] = c.carried;
        S().Msgs().Clear();
        // In the first case 100 + 50 passes the limit, so the count ends at 125 and the client is
        // told 25, the amount really added, not the 50 offered.
        EXPECT_EQ(alice->GiveAmmo(c.amount, c.name, 125), answer);
        EXPECT_EQ(alice->m_rgAmmo[index], c.after);
        const auto sent = MessagesTo(alice, "AmmoPickup");
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(Byte(sent[0], 0), index);
            EXPECT_EQ(Byte(sent[0], 1), c.sent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
    // The same full count that was answered with the index above is now refused with -1, because
    // the rules are asked first.
    rules_->ammoAlwaysAllowed = 0;
    alice->m_rgAmmo[NineMm()] = 125;
    EXPECT_EQ(alice->GiveAmmo(5, "9mm", 125), -1) << "the rules refuse a full count";
}

TEST_F(Inventory, ADroppedWeaponGoesIntoABoxThatAnotherPlayerTakes) {
    CBasePlayer* alice = Join("alice");
    ASSERT_NE(alice, nullptr);
    S().SetPos(SlotOf(alice), Vector(200, -200, 36));  // off the start, where bob appears
    CBasePlayer* bob = Join("bob");
    ASSERT_NE(bob, nullptr);
    S().SetPos(SlotOf(bob), Vector(-300, 300, 36));
    CTestGun* gun = static_cast<CTestGun*>(Give(alice, "weapon_testgun"));
    ASSERT_NE(gun, nullptr);
    // An odd count shows the rounding: 17 gives 8 to the box and leaves 8 with alice.
    alice->m_rgAmmo[NineMm()] = 17;
    gun->m_iClip = 5;

    char none[] = "";
    alice->DropPlayerItem(none);
    EXPECT_EQ(Carried(alice, "weapon_testgun"), nullptr);
    EXPECT_EQ(alice->m_pActiveItem, nullptr);
    EXPECT_FALSE(alice->m_pevSelf->weapons & (1 << kGunId));
    EXPECT_EQ(alice->m_rgAmmo[NineMm()], 8) << "half, the odd round lost";
    const auto boxes = S().FindByClass("weaponbox");
    ASSERT_EQ(boxes.size(), 1u);
    CWeaponBox* box = static_cast<CWeaponBox*>(CBaseEntity::Instance(boxes[0]));
    // The box holds the very same weapon object, not a copy, which is why its clip of 5 reaches
    // bob later.
    EXPECT_EQ(box->m_rgpPlayerItems[kGunSlot], gun);
    EXPECT_STREQ(STRING(box->m_rgiszAmmo[1]), "9mm");
    EXPECT_EQ(box->m_rgAmmo[1], 8);
    EXPECT_STREQ(STRING(box->m_pevSelf->model), "models/w_357.mdl") << "the weapon's world model";
    EXPECT_FLOAT_EQ(box->m_pevSelf->velocity.Length(), 400.0f);
    EXPECT_EQ(box->m_pfnThink, static_cast<BASEPTR>(&CWeaponBox::Kill));
    EXPECT_NEAR(box->m_pevSelf->nextthink, gpGlobals->time + 120.0f, 0.001f) << "gone after two minutes if not taken";
    // While boxed, the weapon is owned by the box. SF_NORESPAWN keeps a dropped weapon from
    // leaving another one behind when it is taken.
    EXPECT_EQ(gun->m_pevSelf->owner, box->edict());
    EXPECT_TRUE(gun->m_pevSelf->spawnflags & SF_NORESPAWN);

    // Alice is moved off so that she does not take back her own weapon while the box flies and
    // lands.
    S().SetPos(SlotOf(alice), Vector(300, -300, 36));
    Seconds(1.5f);
    ASSERT_TRUE(box->m_pevSelf->flags & FL_ONGROUND);
    S().ClearSounds();
    // Kept because the box is freed once it has been emptied, and its own pointer is useless after
    // that.
    edict_s* boxEdict = box->edict();
    // A standing player's origin is 36 units above his feet, so this puts bob right on the box.
    S().SetPos(SlotOf(bob), box->m_pevSelf->origin + Vector(0, 0, 36));
    RunFrames(3);
    EXPECT_EQ(Carried(bob, "weapon_testgun"), gun);
    EXPECT_EQ(gun->m_pPlayer, bob);
    EXPECT_EQ(gun->m_iClip, 5) << "the clip travels with the weapon";
    EXPECT_EQ(bob->m_rgAmmo[NineMm()], 8);
    EXPECT_TRUE(boxEdict->free) << "taken whole";
    bool sound = false;
    // Taking the box may cause other sounds as well, so both the sample and the channel have to
    // match.
    for (const host::SoundRecord& s : SoundsOf(bob))
        if (s.sample == "items/gunpickup2.wav" && s.channel == CHAN_ITEM) sound = true;
    EXPECT_TRUE(sound);
}

TEST_F(Inventory, AnExhaustibleWeaponTakesTheWholeCountIntoTheBox) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    ASSERT_NE(Give(alice, "weapon_testcharge"), nullptr);
    // Seven would split into 3 and 3 for an ordinary weapon. The charge is its own ammunition, so
    // all 7 go and none stay behind.
    alice->m_rgAmmo[Charges()] = 7;
    char name[] = "weapon_testcharge";
    alice->DropPlayerItem(name);
    EXPECT_EQ(alice->m_rgAmmo[Charges()], 0);
    const auto boxes = S().FindByClass("weaponbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(static_cast<CWeaponBox*>(CBaseEntity::Instance(boxes[0]))->m_rgAmmo[1], 7);
}

TEST_F(Inventory, ADropDoesNothingInSinglePlayWithWeaponStayOrWithNothingToDrop) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    char none[] = "";
    alice->DropPlayerItem(none);
    EXPECT_TRUE(S().FindByClass("weaponbox").empty()) << "nothing in hand";
    ASSERT_NE(Give(alice, "weapon_testgun"), nullptr);
    // Longer than any real class name, and not const, because DropPlayerItem takes a writable
    // string.
    std::string longName(300, 'x');
    char unknown[] = "weapon_testcharge";
    alice->DropPlayerItem(unknown);
    alice->DropPlayerItem(&longName[0]);
    EXPECT_TRUE(S().FindByClass("weaponbox").empty()) << "not carried";

    S().Command("mp_weaponstay 1");
    alice->DropPlayerItem(none);
    EXPECT_TRUE(S().FindByClass("weaponbox").empty()) << "weapons stay";
    // Set back before single play is tried, so that each refusal has only one possible reason.
    S().Command("mp_weaponstay 0");
    rules_->multiplayer = 0;
    alice->DropPlayerItem(none);
    EXPECT_TRUE(S().FindByClass("weaponbox").empty()) << "single play";
    EXPECT_NE(Carried(alice, "weapon_testgun"), nullptr);
}

TEST_F(Inventory, GiveRefusesThePlayerTheWorldAndUnknownNames) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    const int players = static_cast<int>(S().FindByClass("player").size());
    // Taken before the calls, so that any entity left over from a refused name shows as a higher
    // edict number.
    const int highest = S().HighestEdict();
    alice->GiveNamedItem("player");
    alice->GiveNamedItem("worldspawn");
    alice->GiveNamedItem("weapon_nosuchthing");
    alice->GiveNamedItem(nullptr);
    EXPECT_EQ(static_cast<int>(S().FindByClass("player").size()), players);
    EXPECT_TRUE(S().FindByClass("worldspawn").size() <= 1u);
    EXPECT_TRUE(Alerted("NULL Ent in GiveNamedItem!"));
    // Entities marked for removal need a frame to go, so the edict count is compared only after
    // these two.
    RunFrames(2);
    EXPECT_LE(S().HighestEdict(), highest);
    EXPECT_EQ(alice->m_pevSelf->weapons & ~PLAYER_SUIT_BIT, 0);
}

TEST_F(Inventory, AGivenItemIsTakenAtOnceAndNeverRespawns) {
    // Respawning is switched on, or the SF_NORESPAWN flag checked below would make no difference.
    rules_->weaponsRespawn = 1;
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->m_pevSelf->spawnflags & SF_NORESPAWN);
    EXPECT_EQ(alice->m_pActiveItem, gun);
}

TEST_F(Inventory, RemoveAllItemsEmptiesEverythingButTheSuit) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    CBasePlayerItem* charge = Give(alice, "weapon_testcharge");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(charge, nullptr);
    // The suit is a bit in the same field as the weapons, so clearing the weapons has to spare it.
    // The argument 0 keeps it and 1, further down, takes it.
    alice->m_pevSelf->weapons |= PLAYER_SUIT_BIT;
    edict_s* gunEdict = gun->edict();
    edict_s* chargeEdict = charge->edict();
    S().Msgs().Clear();
    alice->RemoveAllItems(0);
    EXPECT_EQ(alice->m_pActiveItem, nullptr);
    EXPECT_EQ(alice->m_pLastItem, nullptr);
    for (CBasePlayerItem* list : alice->m_rgpPlayerItems) EXPECT_EQ(list, nullptr);
    for (int count : alice->m_rgAmmo) EXPECT_EQ(count, 0);
    EXPECT_EQ(alice->m_pevSelf->weapons, PLAYER_SUIT_BIT);
    EXPECT_EQ(alice->m_pevSelf->viewmodel, 0);
    const auto current = MessagesTo(alice, "CurWeapon");
    ASSERT_FALSE(current.empty());
    // The last CurWeapon message must be all zeros, which tells the client that nothing is in
    // hand.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Byte(current.back(), i), 0);
    RunFrames(20);
    EXPECT_TRUE(gunEdict->free);
    EXPECT_TRUE(chargeEdict->free);

    alice->RemoveAllItems(1);
    EXPECT_EQ(alice->m_pevSelf->weapons, 0) << "and the suit too";
}

TEST_F(Inventory, AWeaponRemovedFromHandLeavesTheViewEmpty) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    CBasePlayerItem* gun = Give(alice, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    // The answer is 1 only while the weapon is in the list, so a repeated call gives 0 and changes
    // nothing.
    EXPECT_EQ(alice->RemovePlayerItem(gun), 1);
    EXPECT_EQ(alice->m_pActiveItem, nullptr);
    EXPECT_EQ(alice->m_pevSelf->viewmodel, 0);
    EXPECT_EQ(alice->m_pevSelf->weaponmodel, 0);
    EXPECT_EQ(alice->RemovePlayerItem(gun), 0) << "no longer in its list";
    EXPECT_EQ(alice->HasPlayerItem(gun), 0);
    EXPECT_EQ(alice->HasNamedPlayerItem("weapon_testgun"), 0);
}

TEST_F(Inventory, ASprayLogoIsPaintedFrameByFrameATenthApart) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    alice->SetCustomDecalFrames(8);
    // Counts of 8 and 0 are both refused and read back as -1. The 3 set afterwards is accepted and
    // decides how many frames the spray paints.
    EXPECT_EQ(alice->GetCustomDecalFrames(), -1);
    alice->SetCustomDecalFrames(0);
    EXPECT_EQ(alice->GetCustomDecalFrames(), -1);
    alice->SetCustomDecalFrames(3);
    S().SetPos(SlotOf(alice), Vector(450, 0, 36), Vector(0, 0, 0));
    RunFrames(1);
    S().Msgs().Clear();
    Impulse(alice, 201);
    Seconds(0.6f);
    std::vector<int> frames;
    std::vector<int> when;
    for (const auto& m : S().Msgs().All()) {
        // Only player decals count. The last value written in the message is the frame number.
        if (m.type != SVC_TEMPENTITY || m.writes.empty() || m.writes[0].ivalue != TE_PLAYERDECAL) continue;
        when.push_back(m.frame);
        frames.push_back(m.writes.back().ivalue);
    }
    ASSERT_EQ(when.size(), 3u) << "three frames, then the can is gone";
    // Ten host frames of a hundredth of a second make the tenth between two paintings.
    EXPECT_EQ(when[1] - when[0], 10);
    EXPECT_EQ(when[2] - when[1], 10);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));
}

TEST_F(Inventory, TheRemovalImpulseSparesPlayers) {
    // The impulse is a cheat and does nothing while this is 0, so bob would be spared for the
    // wrong reason.
    g_flWeaponCheat = 1;
    CBasePlayer* alice = Join("alice");
    ASSERT_NE(alice, nullptr);
    S().SetPos(SlotOf(alice), Vector(-200, 0, 36), Vector(0, 0, 0));
    CBasePlayer* bob = Join("bob");
    ASSERT_NE(bob, nullptr);
    S().SetPos(SlotOf(bob), Vector(0, 0, 36), Vector(0, 180, 0));
    RunFrames(2);
    // Makes sure that bob is the entity in front of alice, and so the one the impulse would pick.
    ASSERT_EQ(alice->FindEntityForward(alice), bob);
    Impulse(alice, 203);
    RunFrames(5);
    EXPECT_FALSE(bob->edict()->free);
    // Removal works by setting this think function, so a removal still pending would show here
    // even before the edict is freed.
    EXPECT_NE(bob->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
    g_flWeaponCheat = 0;
}

}  // namespace
}  // namespace weapons_test
