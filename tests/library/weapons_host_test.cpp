// The weapon framework, ammunition, boxes and impulses through the loaded
// library: what the level start precaches, ammunition that no weapon of the
// build has registered, a map-placed box, and the impulses a client sends.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class WeaponsThroughHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // No spawn equipment: these tests hand out what they need.
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
    }
    bool Precached(const std::string& kind, const std::string& name) const {
        for (const host::Precache& p : server_->Precaches())
            if (p.kind == kind && p.name == name) return true;
        return false;
    }
    int Join(const char* name = "alice") {
        const int slot = S().AddClient(name);
        // A deathmatch spawn draws the crowbar: impulses wait out its draw delay.
        RunFrames(60);
        return slot;
    }
    void SendImpulse(int slot, int impulse, const Vector& view = Vector(0, 0, 0)) {
        S().SetInput(slot, 0, 0, 0, 0, view, impulse);
        RunFrames(1);
    }
    std::vector<const host::RecordedMessage*> ToClient(int slot, const std::string& name) const {
        std::vector<const host::RecordedMessage*> found;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == name) found.push_back(m);
        return found;
    }
    int SoundCount(const std::string& sample) const {
        int n = 0;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.sample == sample) n++;
        return n;
    }
};

TEST_F(WeaponsThroughHost, TheLevelStartPrecachesTheAmmunitionAndTheSharedEffects) {
    S().Command("deathmatch 0");
    ASSERT_TRUE(StartRoom());
    for (const char* model : {"models/w_9mmclip.mdl", "models/w_357ammobox.mdl", "models/w_9mmARclip.mdl",
                              "models/w_chainammo.mdl", "models/w_ARgrenade.mdl", "models/w_crossbow_clip.mdl",
                              "models/w_shotbox.mdl", "models/w_rpgammo.mdl", "models/w_gaussammo.mdl",
                              "sprites/zerogxplode.spr", "sprites/laserdot.spr", "models/grenade.mdl"})
        EXPECT_TRUE(Precached("model", model)) << model;
    for (const char* sound : {"items/9mmclip1.wav", "weapons/bullet_hit2.wav", "fvox/alert.wav"})
        EXPECT_TRUE(Precached("sound", sound)) << sound;
    // Single play registers no "weaponbox"; the crowbar precaches its model for its thrown box.
    EXPECT_TRUE(Precached("model", "models/w_weaponbox.mdl"));
    EXPECT_TRUE(Precached("model", "models/v_crowbar.mdl"));
    for (const char* model : {"models/w_hgun.mdl", "models/w_egon.mdl"})
        EXPECT_TRUE(Precached("model", model)) << model;
    EXPECT_FALSE(Saw("NULL Ent in UTIL_PrecacheOtherWeapon")) << "every weapon of the game is built";
}

TEST_F(WeaponsThroughHost, EveryModelAndSpriteTheLevelStartPrecachesIsInTheGameDirectory) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    for (const host::Precache& p : server_->Precaches()) {
        if (p.kind != "model") continue;
        EXPECT_FALSE(p.missing) << p.name;
    }
}

TEST_F(WeaponsThroughHost, DeathmatchAlsoPrecachesTheWeaponBox) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    EXPECT_TRUE(Precached("model", "models/w_weaponbox.mdl"));
}

TEST_F(WeaponsThroughHost, AMapPlacedBoxPacksOnlyKindsThatHaveACarryLimit) {
    S().Command("deathmatch 1");
    host::MapBuilder map = Room();
    // A kind no weapon carries.
    map.PointEntity("weaponbox", Vector(-100, 0, 20), {{"pebbles", "20"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("MaxAmmoCarry() doesn't recognize 'pebbles'!"));
    const auto boxes = S().FindByClass("weaponbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(Str(boxes[0]->vars.model), "models/w_weaponbox.mdl");
}

TEST_F(WeaponsThroughHost, TheLogoImpulseRegistersItsMessageAndAlternates) {
    ASSERT_TRUE(StartRoom());
    const int slot = Join();
    SendImpulse(slot, 99);
    auto logos = ToClient(slot, "Logo");
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0]->writes.at(0).ivalue, 1);
    SendImpulse(slot, 99);
    logos = ToClient(slot, "Logo");
    ASSERT_EQ(logos.size(), 2u);
    EXPECT_EQ(logos[1]->writes.at(0).ivalue, 0);
    SendImpulse(slot, 99);
    EXPECT_EQ(ToClient(slot, "Logo").back()->writes.at(0).ivalue, 1);
    EXPECT_EQ(S().ClientEdict(slot)->vars.impulse, 0) << "used up";
}

TEST_F(WeaponsThroughHost, WithoutCheatsTheDeveloperImpulsesDoNothing) {
    ASSERT_TRUE(StartRoom());
    const int slot = Join();
    const int highest = S().HighestEdict();
    for (int impulse : {76, 101, 102, 103, 104, 105, 106, 107, 195, 196, 197, 199, 202, 203}) SendImpulse(slot, impulse);
    RunFrames(5);
    EXPECT_FALSE(Saw("Player is silent"));
    EXPECT_FALSE(Saw("You must now restart"));
    EXPECT_FALSE(Saw("Classname:"));
    EXPECT_LE(S().HighestEdict(), highest) << "nothing given or created";
}

TEST_F(WeaponsThroughHost, WithCheatsTheSilenceImpulseTogglesAndEverythingIsHandedOut) {
    S().Command("sv_cheats 1");
    // No spawn ammunition: refused at the spawn, it would lie at the start.
    S().Command("sr_ammo \"\"");
    ASSERT_TRUE(StartRoom());
    const int slot = Join();
    SendImpulse(slot, 105);
    EXPECT_TRUE(Saw("Player is silent"));
    SendImpulse(slot, 105);
    EXPECT_TRUE(Saw("Player is audible"));
    SendImpulse(slot, 76);
    EXPECT_TRUE(Saw("You must now restart to use Grunt-o-matic."));
    SendImpulse(slot, 101);
    RunFrames(20);
    // Every class handed out exists; she takes the weapons (the hornet gun
    // and the gluon gun among them), and what she cannot take is removed.
    EXPECT_FALSE(Saw("NULL Ent in GiveNamedItem!"));
    const int weapons = static_cast<int>(S().ClientEdict(slot)->vars.weapons);
    EXPECT_NE(weapons & (1 << 10), 0) << "the gluon gun";
    EXPECT_NE(weapons & (1 << 11), 0) << "the hornet gun";
    EXPECT_TRUE(S().FindByClass("ammo_9mmclip").empty());
    EXPECT_TRUE(S().FindByClass("ammo_rpgclip").empty());
}

TEST_F(WeaponsThroughHost, WithCheatsTheLookImpulsesReportWhatIsAhead) {
    S().Command("sv_cheats 1");
    ASSERT_TRUE(StartRoom());
    const int alice = Join("alice");
    S().SetPos(alice, Vector(-150, 0, 36), Vector(0, 0, 0));
    const int bob = Join("bob");
    S().SetPos(bob, Vector(50, 0, 36), Vector(0, 180, 0));
    RunFrames(2);
    SendImpulse(alice, 106, Vector(0, 0, 0));
    EXPECT_TRUE(Saw("Classname: player"));
    EXPECT_TRUE(Saw(" - TargetName: No Targetname"));
    EXPECT_TRUE(Saw("Model: models/player.mdl"));
    EXPECT_FALSE(Saw("Globalname:"));

    S().SetPos(bob, Vector(50, 150, 36), Vector(0, 180, 0));
    RunFrames(2);
    SendImpulse(alice, 107, Vector(0, 0, 0));
    EXPECT_TRUE(Saw("Texture: wall")) << "the wall behind";
}

TEST_F(WeaponsThroughHost, ASprayNeedsAWallAheadAndWaitsOutTheDecalFrequency) {
    ASSERT_TRUE(StartRoom());
    const int slot = Join();
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    RunFrames(1);
    SendImpulse(slot, 201);
    EXPECT_EQ(SoundCount("player/sprayer.wav"), 0) << "no wall within reach";

    S().SetPos(slot, Vector(200, 0, 36), Vector(0, 0, 0));
    RunFrames(1);
    S().Msgs().Clear();
    SendImpulse(slot, 201);
    EXPECT_EQ(SoundCount("player/sprayer.wav"), 1);
    RunFrames(15);
    bool decal = false;
    for (const auto& m : S().Msgs().All())
        if (m.type == SVC_TEMPENTITY && !m.writes.empty() && (m.writes[0].ivalue == TE_WORLDDECAL || m.writes[0].ivalue == TE_DECAL))
            decal = true;
    EXPECT_TRUE(decal) << "a player without a logo paints the world decal";

    SendImpulse(slot, 201);
    EXPECT_EQ(SoundCount("player/sprayer.wav"), 1) << "within decalfrequency";
}

}  // namespace
}  // namespace host_test

namespace host_test {
namespace {

TEST_F(WeaponsThroughHost, AWeaponTakenBeforeItsFallEndedStaysCarried) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    const int alice = Join();
    // Two of a kind: the second is a duplicate, so the first must stay the
    // one carried when its fall think comes round.
    edict_s* first = Spawn("weapon_9mmAR", {{"origin", "100 100 20"}});
    ASSERT_NE(Spawn("weapon_9mmAR", {{"origin", "100 100 20"}}), nullptr);
    ASSERT_NE(first, nullptr);
    // Taken in the frames between its landing and the fall think that
    // would make it a pick-up on the ground.
    bool taken = false;
    for (int i = 0; i < 100 && !taken; ++i) {
        RunFrames(1);
        if ((first->vars.flags & FL_ONGROUND) && first->vars.solid == SOLID_BBOX) {
            S().SetPos(alice, Vector(100, 100, 36));
            RunFrames(1);
            taken = first->vars.movetype == MOVETYPE_FOLLOW;
        }
    }
    ASSERT_TRUE(taken);
    RunFrames(60);
    EXPECT_FALSE(first->free);
    EXPECT_EQ(first->vars.movetype, MOVETYPE_FOLLOW) << "still attached to its carrier";
    EXPECT_EQ(first->vars.solid, SOLID_NOT);
    EXPECT_NE(S().ClientEdict(alice)->vars.weapons & (1 << 4), 0);
}

}  // namespace
}  // namespace host_test
