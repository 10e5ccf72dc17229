// The deathmatch spawn equipment on the weapon tests' host: the configured
// ammunition, guns and items a spawning player is given, the map's equipment
// entities that replace them, bad words in the lists, and the published
// "sr_g" and "sr_mods" masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "rules/equipment_words.h"
#include "rules/multiplay_gamerules.h"
#include "weapons_host.h"

namespace weapons_test {

// Stands in for a map's equipment entity: counts the players it touched.
class CTestEquipper : public CPointEntity {
public:
    // Placed under the test's own class name, the entity takes the map class name here, so a
    // search for game_player_equip meets it.
    void Spawn() override { m_pevSelf->classname = ALLOC_STRING("game_player_equip"); }
    // Only players count, and a null toucher is passed over, so the total equals the number of
    // times a player was equipped.
    void Touch(CBaseEntity* other) override {
        if (other && other->IsPlayer()) m_iTouched++;
    }
    int m_iTouched;
};

namespace {

// The alert for a class name that was asked for but does not exist. Counting it tells a word that
// was skipped from one that was tried and failed.
constexpr const char* kNullEnt = "NULL Ent in GiveNamedItem!";

class SpawnEquipment : public WeaponsHost {
protected:
    // Puts deathmatch rules in place of the rules the base set up. The base's object stays in
    // rules_ and is put back at the end.
    void SetUp() override {
        WeaponsHost::SetUp();
        S().Command("sr_spawnkilltime 0");
        dm_ = new CKestrelMultiplay();
        g_pGameRules = dm_;
    }
    // The base's rules go back before dm_ is deleted; in the other order g_pGameRules would point
    // at freed memory, and the base would tear down with it.
    void TearDown() override {
        g_pGameRules = rules_;
        delete dm_;
        WeaponsHost::TearDown();
    }
    // The quotes keep the whole list one argument. Without them the console would end the command
    // at the first semicolon of "testcharge;testgun".
    void Set(const char* name, const std::string& value) { S().Command(std::string(name) + " \"" + value + "\""); }
    // Writes the variable's text directly, with no command line in between. The lists with the
    // 300-character word go in this way.
    void SetList(CvarId list, const std::string& value) { SetCvarText(list, value.c_str()); }
    // Counts lines over alert levels 1 to 4, not occurrences: a line holding the text twice adds
    // one.
    int Count(const std::string& text) const {
        int n = 0;
        for (int level = 1; level <= 4; ++level)
            for (const std::string& line : Alerts(level))
                if (line.find(text) != std::string::npos) n++;
        return n;
    }
    // Answers an empty text for an empty hand, so the string comparison never gets a null pointer.
    const char* Held(CBasePlayer* player) const {
        return player->m_pActiveItem ? STRING(player->m_pActiveItem->m_pevSelf->classname) : "";
    }

    CKestrelMultiplay* dm_ = nullptr;
};

TEST_F(SpawnEquipment, TheConfiguredAmmunitionComesFirstAndTheLastGunOfTheListIsInHand) {
    struct Case {
        const char* guns;
        const char* ammo;
        const char* held;
        int nineMillimetre;  // carried: clips of 17 and what of the gun's own 16 its clip of 10 leaves
    };
    // The gun's own ammunition less the 10 rounds that fill its clip. With 16 rounds that leaves
    // 6, so the first row carries 17 + 17 + 6 = 40.
    constexpr int kLeft = kGunDefaultAmmo - 10;
    // The first two rows swap the guns to show that the last one ends in hand, the third has empty
    // words that must be skipped, and the last gives ammunition without a gun.
    const Case cases[] = {
        {"testcharge;testgun", "9mmclip;9mmclip", "weapon_testgun", 17 + 17 + kLeft},
        {"testgun;testcharge", "9mmclip", "weapon_testcharge", 17 + kLeft},
        {";;testgun;;", "", "weapon_testgun", kLeft},
        {"", "9mmclip", "", 17},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guns);
        Set("sr_guns", c.guns);
        Set("sr_ammo", c.ammo);
        CBasePlayer* player = Join("p" + std::to_string(round++));
        ASSERT_NE(player, nullptr);
        // The suit is expected in each round, also in the one with no gun at all.
        EXPECT_NE(player->m_pevSelf->weapons & PLAYER_SUIT_BIT, 0);
        EXPECT_STREQ(Held(player), c.held);
        EXPECT_EQ(player->m_rgAmmo[AmmoIndex("9mm")], c.nineMillimetre);
        // A gun named earlier in the list must still be carried when a later one is in hand, as in
        // the second row.
        EXPECT_EQ(Carried(player, "weapon_testgun") != nullptr, std::string(c.guns).find("testgun") != std::string::npos);
        // round has already gone up, so the players are parked at x -240, -180, -120 and -60, and
        // the next one finds the start free.
        S().SetPos(SlotOf(player), Vector(-300 + 60 * round, -300, 36));  // off the only start
        RunFrames(1);
    }
    EXPECT_EQ(Count(kNullEnt), 0) << "every name of these lists exists";
}

TEST_F(SpawnEquipment, TheGivenGunKeepsItsClassNameAfterTheListChanges) {
    Set("sr_guns", "testgun");
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    // Overwrites the list the gun was created from. A class name that still pointed into that text
    // would now read as a row of x.
    Set("sr_guns", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    CBasePlayerItem* gun = Carried(player, "weapon_testgun");
    ASSERT_NE(gun, nullptr);
    EXPECT_STREQ(STRING(gun->m_pevSelf->classname), "weapon_testgun");
}

TEST_F(SpawnEquipment, BadWordsGiveNothingAndTheGoodOnesStillCount) {
    const std::string longest(72, 'g');  // "weapon_" + 72 = 79 characters: asked for, does not exist
    const std::string tooLong(73, 'g');
    const std::string tooLongAmmo(75, 'a');  // "ammo_" + 75 = 80 characters
    const std::string huge(300, 'h');
    // The good word stands last, so it is reached only if each bad one before it is passed over
    // without ending the list.
    SetList(CvarId::sr_guns, "player;" + tooLong + ";worldspawn;nosuchgun;" + longest + ";" + huge + ";testgun");
    SetList(CvarId::sr_ammo, "player;worldspawn;" + tooLongAmmo + ";9mmclip");
    SetList(CvarId::sr_items, "player;worldspawn;" + huge);
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(Held(player), "weapon_testgun");
    EXPECT_EQ(player->m_rgAmmo[AmmoIndex("9mm")], 17 + kGunDefaultAmmo - 10) << "the clip of 10 filled first";
    EXPECT_EQ(S().FindByClass("player").size(), 1u) << "no second player entity";
    EXPECT_EQ(S().FindByClass("worldspawn").size(), 1u) << "no second world";
    // Asked for and not found: weapon_player, weapon_worldspawn, weapon_nosuchgun,
    // the 79-character name, ammo_player, ammo_worldspawn, and the three items.
    EXPECT_EQ(Count(kNullEnt), 9);
    EXPECT_EQ(Count("a word of 73 characters is too long, skipped"), 1);
    EXPECT_EQ(Count("a word of 75 characters is too long, skipped"), 1);
    // The 300-character word stands in both the gun list and the item list, yet the length is
    // reported once, for the guns.
    EXPECT_EQ(Count("a word of 300 characters is too long, skipped"), 1) << "items are words, never names";
}

TEST_F(SpawnEquipment, AnyEquipmentEntityOfTheMapReplacesTheGunsButNotTheItems) {
    // The entity must exist before the player joins, because the spawn on joining is what looks
    // for it.
    CBaseEntity* equipper = Place("equip_test_touch", Vector(200, 200, 20));
    ASSERT_NE(equipper, nullptr);
    Set("sr_guns", "testgun");
    Set("sr_ammo", "9mmclip");
    // A word without an item behind it, so its alert shows that the item list was still read.
    Set("sr_items", "nosuchitem");
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(static_cast<CTestEquipper*>(equipper)->m_iTouched, 1);
    EXPECT_EQ(Carried(player, "weapon_testgun"), nullptr);
    EXPECT_EQ(Count(kNullEnt), 1) << "the item word is still asked for";

    dm_->PlayerSpawn(player);
    EXPECT_EQ(static_cast<CTestEquipper*>(equipper)->m_iTouched, 2) << "every spawn";
}

TEST_F(SpawnEquipment, TheGunMaskFollowsTheListWordByWord) {
    struct Case {
        const char* guns;
        const char* mask;
    };
    // Crowbar has bit 1 and a repeated word sets its bit once. The aliases give 2 + 4 + 8 = 14,
    // and the eleven other guns fill bits 8 to 8192, together 16376. Case and a trailing space
    // matter, and testgun exists but has no bit.
    const Case cases[] = {
        {"crowbar;357;9mmhandgun", "7"},
        {"glock;python;mp5", "14"},
        {"crowbar;;crowbar", "1"},
        {"nosuchgun;testgun", "0"},
        {"shotgun;egon;gauss;rpg;hornetgun;tripmine;satchel;handgrenade;snark;crossbow;9mmAR", "16376"},
        {"Crowbar;crowbar ", "0"},
        {"", "0"},
    };
    for (const Case& c : cases) {
        Set("sr_guns", c.guns);
        dm_->SRL_UpdateGuns();
        EXPECT_STREQ(CvarText(CvarId::sr_g), c.mask) << c.guns;
    }
}

TEST_F(SpawnEquipment, TheModificationMaskHasTheBitOfEverySwitchThatIsOn) {
    const char* switches[] = {"sr_cbar_mod", "sr_mp5_mod",    "sr_shotty_mod", "sr_gluon_mod",  "sr_tau_mod",
                              "sr_rpg_mod",  "sr_hornet_mod", "sr_trip_mod",   "sr_snarks_mod", "sr_xbow_mod"};
    for (const char* name : switches) Set(name, "1");
    dm_->SRL_UpdateMods();
    // Ten switches, ten bits: 8192 + 4096 + 512 + 256 + 128 + 64 + 32 + 16 + 8 + 1 = 13305. Bits
    // 2, 4, 1024 and 2048 belong to none of them.
    EXPECT_STREQ(CvarText(CvarId::sr_mods), "13305");
    for (const char* name : switches) Set(name, "0");
    dm_->SRL_UpdateMods();
    EXPECT_STREQ(CvarText(CvarId::sr_mods), "0");
    // Any value but zero counts as on, a negative one too: 64 + 4096 gives 4160.
    Set("sr_tau_mod", "2");
    Set("sr_snarks_mod", "-1");
    dm_->SRL_UpdateMods();
    EXPECT_STREQ(CvarText(CvarId::sr_mods), std::to_string(0x40 | 0x1000).c_str());
}

TEST(EquipmentWords, ClassNamesTakeTheGunAliasesExactlyAndRefuseLongNames) {
    struct Case {
        const char* prefix;
        std::string word;
        bool guns;
        bool built;
        const char* name;
    };
    // A null name stands for prefix and word joined unchanged. The whole name may have 79
    // characters: 7 + 72 and 5 + 74 pass, one more is refused. Aliases apply only with the gun
    // flag set, so ammo_glock stays as it is.
    const Case cases[] = {
        {"weapon_", "glock", true, true, "weapon_9mmhandgun"},
        {"weapon_", "mp5", true, true, "weapon_9mmAR"},
        {"weapon_", "python", true, true, "weapon_357"},
        {"weapon_", "Glock", true, true, "weapon_Glock"},
        {"weapon_", "glock2", true, true, "weapon_glock2"},
        {"ammo_", "glock", false, true, "ammo_glock"},
        {"weapon_", std::string(72, 'w'), true, true, nullptr},
        {"weapon_", std::string(73, 'w'), true, false, ""},
        {"ammo_", std::string(74, 'a'), false, true, nullptr},
        {"ammo_", std::string(75, 'a'), false, false, ""},
    };
    for (const Case& c : cases) {
        // Left unset on purpose of the check below: a refused name must still leave an empty,
        // terminated text here.
        char out[kEquipClassNameMax + 1];
        const bool built = EquipClassName(c.prefix, c.word.data(), c.word.size(), c.guns, out, sizeof(out));
        EXPECT_EQ(built, c.built) << c.word;
        const std::string expected = c.name ? c.name : std::string(c.prefix) + c.word;
        EXPECT_EQ(std::string(out), expected) << c.word;
    }
}

TEST(EquipmentWords, OnlyTheFirst1023CharactersOfAListAreRead) {
    // The semicolon is character 1015 and crowbar takes 1016 to 1022, inside the limit. With 1016
    // letters in front the word would end at 1024, so its last letter is lost and no bit is set.
    EXPECT_EQ(EquipGunMask((std::string(1014, 'a') + ";crowbar").c_str()), 1) << "ends at character 1022";
    EXPECT_EQ(EquipGunMask((std::string(1016, 'a') + ";crowbar").c_str()), 0) << "cut inside the word";
    EXPECT_STREQ(EquipItemClass("longjump", 8), "item_longjump");
    EXPECT_STREQ(EquipItemClass("battery", 7), "item_battery");
    // The whole word has to match; one that merely begins with a known item gives an empty name.
    EXPECT_STREQ(EquipItemClass("longjumps", 9), "");
}

}  // namespace
}  // namespace weapons_test

LINK_ENTITY_TO_CLASS(equip_test_touch, weapons_test::CTestEquipper)
