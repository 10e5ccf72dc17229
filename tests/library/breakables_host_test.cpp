// Breakables and pushable crates through the host: each material breaks
// into its shards with its sounds, damage breaks what may break and only
// sounds on what holds, touch and weight break panes as their flags say,
// a broken crate leaves its item (or nothing, for a class the game lacks),
// and crates are pushed by walking players, held to their speed limit and
// stopped by walls.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "library/effects_host.h"

namespace host_test {
namespace {

// Builds a small map for each case round one brush entity, a breakable or a pushable crate, sets
// it off by name, blast, crowbar, weight or a walking player, and reads what came of it. The
// evidence is the break message with this number, the sounds the host recorded and the entity's
// own variables. Messages and sounds pile up, so tests clear them once the map and its players are
// in place and just before the act they measure. The crowbar and crate fixtures build on the
// breakable one and share its helpers.
constexpr int kBreakModel = 108;

class BreakablesTest : public EffectsTest {
protected:
    // Matches by edict number and keeps the order of the records. A number says nothing of when
    // the sound was made, so callers that count sounds clear the records first.
    std::vector<host::SoundRecord> SoundsOf(const edict_s* e, int channel) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel) out.push_back(s);
        return out;
    }
    // A pane of 64 x 16 x 96 standing at x 100 across the room's middle.
    static void Pane(host::MapBuilder& map, const Keys& keys) {
        // The box is centred on (108, 0, 48) and measures 16 by 64 by 96 along the axes, the
        // numbers the break message is checked against. Moving it means changing those checks and
        // the runner's x limits too.
        map.BrushEntity("func_breakable", Vector(100, -32, 0), Vector(116, 32, 96), keys);
    }
    // The charge waits for a test to fire "boom", which leaves time to note the pane's health and
    // clear the records first.
    void Blast(host::MapBuilder& map, const Vector& at, const std::string& magnitude = "100") {
        map.PointEntity("env_explosion", at, {{"targetname", "boom"}, {"iMagnitude", magnitude}, {"spawnflags", "60"}});
    }
    // True as soon as no entity answers to the name, which may be before the edict is freed; the
    // material test therefore looks for the class as well, some frames later.
    bool Gone(const std::string& name) {
        edict_s* e = Named(name);
        return e == nullptr;
    }
};

TEST_F(BreakablesTest, EachMaterialBreaksIntoItsShardsWithItsBreakSound) {
    // Numbers outside the known materials, 12 and -1 here, behave as wood. A gibmodel replaces
    // only the shards' model: glass with metal plates keeps glass's flag 1 and glass's sounds.
    // Material 9 has neither shards nor sound of its own, so its model index is 0 unless a
    // gibmodel supplies one.
    const struct {
        const char* material;
        const char* gibmodel;
        const char* shards;  // "" for none: model index 0
        int flag;
        std::set<std::string> sounds;
    } cases[] = {
        {"0", "", "models/glassgibs.mdl", 1, {"debris/bustglass1.wav", "debris/bustglass2.wav"}},
        {"1", "", "models/woodgibs.mdl", 8, {"debris/bustcrate1.wav", "debris/bustcrate2.wav"}},
        {"2", "", "models/metalplategibs.mdl", 2, {"debris/bustmetal1.wav", "debris/bustmetal2.wav"}},
        {"3", "", "models/fleshgibs.mdl", 4, {"debris/bustflesh1.wav", "debris/bustflesh2.wav"}},
        {"4", "", "models/cindergibs.mdl", 0x40, {"debris/bustconcrete1.wav", "debris/bustconcrete2.wav"}},
        {"5", "", "models/ceilinggibs.mdl", 0, {"debris/bustceiling.wav"}},
        {"6", "", "models/computergibs.mdl", 2, {"debris/bustmetal1.wav", "debris/bustmetal2.wav"}},
        {"8", "", "models/rockgibs.mdl", 0x40, {"debris/bustconcrete1.wav", "debris/bustconcrete2.wav"}},
        {"9", "", "", 0, {}},
        {"9", "models/woodgibs.mdl", "models/woodgibs.mdl", 0, {}},
        {"12", "", "models/woodgibs.mdl", 8, {"debris/bustcrate1.wav", "debris/bustcrate2.wav"}},
        {"-1", "", "models/woodgibs.mdl", 8, {"debris/bustcrate1.wav", "debris/bustcrate2.wav"}},
        {"0", "models/metalplategibs.mdl", "models/metalplategibs.mdl", 1, {"debris/bustglass1.wav", "debris/bustglass2.wav"}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string("material ") + c.material + " gibmodel " + c.gibmodel;
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "pane"}, {"material", c.material}, {"health", "20"}, {"target", "after"}};
        // The key is left out altogether when the case has no model, rather than being sent with
        // an empty value.
        if (c.gibmodel[0]) keys.push_back({"gibmodel", c.gibmodel});
        Pane(map, keys);
        // This explosion only serves as a marker: its message shows that the breaking pane fired
        // its target.
        map.PointEntity("env_explosion", Vector(0, 0, 128), {{"targetname", "after"}, {"spawnflags", "61"}});
        ASSERT_TRUE(StartMap(map)) << what;
        edict_s* pane = Named("pane");
        ASSERT_NE(pane, nullptr) << what;
        S().Msgs().Clear();
        S().ClearSounds();
        Use("pane");
        // Fields are read by position. Field 0 is the effect's type, followed by three coordinates
        // each for position, size and velocity, so the single values begin at 10: random speed,
        // model index, count, life in tenths of a second (25 is 2.5 s) and flags.
        const auto shards = Effects(kBreakModel);
        ASSERT_EQ(shards.size(), 1u) << what;
        EXPECT_EQ(At(shards[0], 1), Vector(108, 0, 48)) << "the brush's centre";
        EXPECT_EQ(At(shards[0], 4), Vector(16, 64, 96)) << "its size";
        EXPECT_EQ(I(shards[0], 10), 10);
        EXPECT_EQ(I(shards[0], 11), c.shards[0] ? ModelIndex(c.shards) : 0) << what;
        // Guards the comparison above: were the model's index itself 0, both sides would agree on
        // nothing. With shards the index must be above 0; without them -1 as the bound lets 0
        // through.
        EXPECT_GT(I(shards[0], 11), c.shards[0] ? 0 : -1) << what;
        EXPECT_EQ(I(shards[0], 12), 0);
        EXPECT_EQ(I(shards[0], 13), 25);
        EXPECT_EQ(I(shards[0], 14), c.flag) << what;
        // The edict is still readable here because no frame has run since the break.
        const auto broke = SoundsOf(pane, CHAN_VOICE);
        if (c.sounds.empty()) {
            EXPECT_TRUE(broke.empty()) << what;
        } else {
            ASSERT_EQ(broke.size(), 1u) << what;
            EXPECT_EQ(c.sounds.count(broke[0].sample), 1u) << what << ": " << broke[0].sample;
            // The pitch is not fixed, so only its range is checked.
            EXPECT_GE(broke[0].pitch, 95);
            EXPECT_LE(broke[0].pitch, 124);
        }
        // Counted before any frame runs, so the target has to fire within the same call that
        // breaks the pane.
        EXPECT_EQ(Effects(TE_EXPLOSION).size(), 1u) << "its target fired: " << what;
        EXPECT_TRUE(Gone("pane")) << "nothing can fire it again";
        RunFrames(15);
        EXPECT_TRUE(S().FindByClass("func_breakable").empty()) << "removed shortly after: " << what;
    }
}

TEST_F(BreakablesTest, DamageBreaksWhatMayBreakAndOnlySoundsOnWhatHolds) {
    // Health 5 and health 5000 lie far to either side of what a charge of 100 can do, so the exact
    // damage does not matter. The last two rows have little health and still hold, one for its
    // material and one for its flag.
    const struct {
        const char* material;
        const char* health;
        const char* spawnflags;
        bool breaks;
        std::set<std::string> hits;  // impact sounds when it holds
    } cases[] = {
        {"0", "5", "0", true, {}},
        {"1", "5", "0", true, {}},
        {"1", "5000", "0", false, {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"}},
        {"2", "5000", "0", false, {"debris/metal1.wav", "debris/metal3.wav"}},
        {"7", "5", "0", false, {}},  // unbreakable glass: not a sound
        {"0", "5", "1", false, {}},  // trigger only: takes no damage
    };
    for (const auto& c : cases) {
        const std::string what = std::string("material ") + c.material + " health " + c.health + " flags " + c.spawnflags;
        host::MapBuilder map = Room();
        Pane(map, {{"targetname", "pane"}, {"material", c.material}, {"health", c.health}, {"spawnflags", c.spawnflags}});
        // The charge hangs 40 units in front of the near face at x 100, level with the pane's
        // centre.
        Blast(map, Vector(60, 0, 48));
        ASSERT_TRUE(StartMap(map)) << what;
        edict_s* pane = Named("pane");
        ASSERT_NE(pane, nullptr);
        const float before = pane->vars.health;
        S().Msgs().Clear();
        S().ClearSounds();
        Use("boom");
        EXPECT_EQ(Effects(kBreakModel).size(), c.breaks ? 1u : 0u) << what;
        // What follows reads the state of a pane that still stands, which a broken one no longer
        // has.
        if (c.breaks) continue;
        ASSERT_FALSE(pane->free) << what;
        EXPECT_EQ(pane->vars.solid, SOLID_BSP) << what;
        const auto hits = SoundsOf(pane, CHAN_VOICE);
        // No expected sound means the damage was ignored altogether, so the health must be exactly
        // what it was, not merely close.
        if (c.hits.empty()) {
            EXPECT_TRUE(hits.empty()) << what;
            EXPECT_EQ(pane->vars.health, before) << what;
        } else {
            ASSERT_EQ(hits.size(), 1u) << what;
            EXPECT_EQ(c.hits.count(hits[0].sample), 1u) << hits[0].sample;
            EXPECT_LT(pane->vars.health, before) << what;
        }
    }
}

TEST_F(BreakablesTest, APlayerRunningIntoATouchPaneBreaksItAndIsCutButNotAPlainPane) {
    // Both passes use the same pane, health and run; only the flag differs, so the flag alone
    // accounts for the different outcome.
    for (const char* flags : {"2", "0"}) {
        host::MapBuilder map = Room();
        Pane(map, {{"targetname", "pane"}, {"material", "0"}, {"health", "1"}, {"spawnflags", flags}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join("runner", Vector(0, 0, 36));
        S().Msgs().Clear();
        S().SetInput(slot, 400, 0, 0, IN_FORWARD, Vector(0, 0, 0));
        // Stops at the first break. The plain pane never sends one, so its pass uses up all 100
        // frames, which also gives the runner ample time to press against it.
        for (int i = 0; i < 100 && Effects(kBreakModel).empty(); ++i) RunFrames(1);
        RunFrames(40);
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        if (std::string(flags) == "2") {
            EXPECT_EQ(Effects(kBreakModel).size(), 1u) << "broken by the run";
            EXPECT_GT(Health(slot), 95.0f) << "a quarter of a few points at most";
            // The pane's far face is at 116, so an origin beyond 120 means he went through; a
            // stopped player stays short of the near face at 100.
            EXPECT_GT(S().ClientEdict(slot)->vars.origin.x, 120.0f) << "ran on through the gap";
        } else {
            EXPECT_TRUE(Effects(kBreakModel).empty());
            EXPECT_EQ(Health(slot), 100.0f);
            EXPECT_LT(S().ClientEdict(slot)->vars.origin.x, 100.0f) << "the pane stops the player";
        }
        // The same server runs both passes, so the client leaves before the next one joins.
        S().DropClient(slot);
    }
}

TEST_F(BreakablesTest, AFloorThatBreaksUnderWeightDropsThePlayerAfterItsDelay) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_breakable", Vector(-64, -64, 0), Vector(64, 64, 16),
                    {{"targetname", "floor"}, {"material", "1"}, {"health", "50"}, {"spawnflags", "4"}, {"delay", "0.5"}});
    ASSERT_TRUE(StartMap(map));
    // The slab's top is at 16 and a standing player's origin is 36 above his floor, so he rests at
    // 52. Starting at 60 lets him drop onto it, and once it is gone he rests at 36, below the 50
    // checked at the end.
    const int slot = Join("heavy", Vector(0, 0, 60));
    RunFrames(5);
    S().Msgs().Clear();
    RunFrames(2);
    ASSERT_TRUE(Effects(kBreakModel).empty()) << "not at once";
    // Timing starts here and not at the exact moment he touches the slab, so the measured wait can
    // stray from the half second; the tolerance of 0.2 takes that up.
    const float stood = Now();
    for (int i = 0; i < 200 && Effects(kBreakModel).empty(); ++i) RunFrames(1);
    ASSERT_EQ(Effects(kBreakModel).size(), 1u);
    EXPECT_NEAR(Now() - stood, 0.5f, 0.2f);
    RunFrames(30);
    EXPECT_LT(S().ClientEdict(slot)->vars.origin.z, 50.0f) << "fallen to the room's floor";
}

TEST_F(BreakablesTest, ABrokenCrateLeavesItsItemAndNothingForAClassTheGameLacksOrAnIndexOutOfTheTable) {
    // The item by "spawnobject", or none; an item is made only when the game
    // has its class (the module exports a factory of that name).
    const struct {
        // Index 21 still gives an item while 22 is just past the end of the table; 0 stands for no
        // item and -3 lies below the table.
        const char* spawnobject;
        const char* item;
    } cases[] = {
        {"2", "item_healthkit"}, {"16", "ammo_gaussclip"}, {"14", "weapon_rpg"}, {"21", "weapon_hornetgun"},
        {"0", ""},               {"22", ""},               {"-3", ""},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntity("func_breakable", Vector(-16, 100, 0), Vector(16, 132, 32),
                        {{"targetname", "crate"}, {"material", "1"}, {"spawnobject", c.spawnobject}});
        ASSERT_TRUE(StartMap(map)) << c.spawnobject;
        // Edicts above this number are the ones searched afterwards for something the break made.
        const int before = S().HighestEdict();
        Use("crate");
        RunFrames(3);
        ASSERT_TRUE(S().LevelActive()) << c.spawnobject;
        // The expectation follows the module: a row whose class has no factory goes on to the same
        // check as the rows without an item, so nothing of the kind may appear.
        const bool known = c.item[0] && S().ModuleSymbol(c.item) != nullptr;
        if (known) {
            const auto made = S().FindByClass(c.item);
            ASSERT_EQ(made.size(), 1u) << c.spawnobject;
            // The item appears at the crate's centre: halfway from -16 to 16 is 0, and halfway
            // from 100 to 132 is 116. The height is left unchecked.
            EXPECT_NEAR(made[0]->vars.origin.x, 0.0f, 1.0f);
            EXPECT_NEAR(made[0]->vars.origin.y, 116.0f, 1.0f);
            continue;
        }
        // New entities as such are allowed; only a class name beginning with item_, weapon_ or
        // ammo_ counts as a leftover item.
        for (int i = before + 1; i <= S().HighestEdict(); ++i) {
            edict_s* e = S().Edict(i);
            if (!e || e->free) continue;
            const std::string cls = Str(e->vars.classname);
            EXPECT_TRUE(cls.rfind("item_", 0) != 0 && cls.rfind("weapon_", 0) != 0 && cls.rfind("ammo_", 0) != 0)
                << c.spawnobject << " made " << cls;
        }
    }
}

class CrowbarBreakablesTest : public BreakablesTest {
protected:
    // Arms a spawning player with the crowbar and no ammunition, and sets the rune variables to 0,
    // so that the damage counted is the plain crowbar's. The flag keeps the spawn equipment,
    // without which there would be nothing to swing.
    void SetUp() override {
        BreakablesTest::SetUp();
        S().Command("deathmatch 1");
        keepSpawnEquipment_ = true;
        S().Command("sr_guns crowbar");
        S().Command("sr_ammo \"\"");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
    }
    // Attack is held for a single frame and then released, so one call makes one swing. The 60
    // frames after it let that swing finish, so that a second call starts a new one.
    void Swing(int slot) {
        S().SetInput(slot, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(1);
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(60);
    }
};

TEST_F(CrowbarBreakablesTest, AClubHitBreaksACrowbarPaneAtOnceAndCountsDoubleOnAnyOther) {
    const struct {
        const char* spawnflags;
        const char* health;
        // The plain pane goes from 60 to 60 - 2 * 25 = 10, and the next 50 finish it. The flagged
        // pane has 500, ten such hits' worth, so breaking at the first swing cannot come from
        // damage alone.
        float afterOne;  // health after one swing; 0 when broken
    } cases[] = {
        {"256", "500", 0},
        {"0", "60", 10},  // the crowbar's 25, doubled
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        // The near face is 30 units from the player's origin and the pane is wide and tall, so a
        // swing straight ahead along x meets it.
        map.BrushEntity("func_breakable", Vector(30, -64, 0), Vector(46, 64, 128),
                        {{"targetname", "pane"}, {"material", "0"}, {"health", c.health}, {"spawnflags", c.spawnflags}});
        ASSERT_TRUE(StartMap(map)) << c.spawnflags;
        const int slot = S().AddClient("swinger");
        RunFrames(60);
        S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
        RunFrames(5);
        S().Msgs().Clear();
        Swing(slot);
        if (c.afterOne == 0) {
            EXPECT_EQ(Effects(kBreakModel).size(), 1u) << c.spawnflags;
        } else {
            ASSERT_NE(Named("pane"), nullptr);
            EXPECT_EQ(Named("pane")->vars.health, c.afterOne) << c.spawnflags;
            Swing(slot);
            EXPECT_EQ(Effects(kBreakModel).size(), 1u) << "the second swing breaks it";
        }
        S().DropClient(slot);
    }
}

class PushablesTest : public BreakablesTest {
protected:
    // A 32-unit crate on the floor in front of a player standing at the origin.
    void Crate(host::MapBuilder& map, float x, const Keys& more = {}) {
        // The x given is the crate's near face. Extra keys are appended after the name and do not
        // replace an earlier key of the same name.
        Keys keys = {{"targetname", "crate"}};
        keys.insert(keys.end(), more.begin(), more.end());
        map.BrushEntity("func_pushable", Vector(x, -16, 0), Vector(x + 32, 16, 32), keys);
    }
    // Uses the absolute bounds because they give the place in the world whatever the brush's
    // origin is. If the crate is gone the result is NaN, for which every ordered comparison is
    // false, so the checks fail instead of passing by chance.
    float CrateX() {
        edict_s* crate = Named("crate");
        return crate ? crate->vars.absmin.x : NAN;
    }
};

TEST_F(PushablesTest, APlayerWalkingIntoACrateWithForwardHeldPushesItWithItsSound) {
    host::MapBuilder map = Room();
    Crate(map, 40);
    ASSERT_TRUE(StartMap(map));
    const int slot = Join("mover", Vector(0, 0, 36));
    RunFrames(10);
    const float start = CrateX();
    S().ClearSounds();
    // Both the forward speed and the forward button are set, since the case under test is walking
    // with the button held.
    S().SetInput(slot, 200, 0, 0, IN_FORWARD, Vector(0, 0, 0));
    RunFrames(60);
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    EXPECT_GT(CrateX(), start + 20) << "pushed along x";
    bool sounded = false;
    // A stop request is recorded on the same channel, so records flagged SND_STOP do not count as
    // the crate being heard.
    for (const host::SoundRecord& s : SoundsOf(Named("crate"), CHAN_WEAPON))
        if (s.sample.rfind("debris/pushbox", 0) == 0 && !(s.flags & SND_STOP)) sounded = true;
    EXPECT_TRUE(sounded);
}

TEST_F(PushablesTest, TheFrictionKeySetsTheCratesSpeedLimit) {
    const struct {
        const char* friction;
        // The limit is 400 less the friction, with friction held to 399 at most: 300 gives 100, 0
        // gives 400, and 500 counts as 399 and gives 1.
        float limit;
    } cases[] = {{"500", 1}, {"399", 1}, {"300", 100}, {"0", 400}};
    // The box may not go faster than its limit: in one second of pushing it
    // covers at most the limit, and a loose box covers a good part of it.
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Crate(map, 40, {{"friction", c.friction}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join("mover", Vector(0, 0, 36));
        RunFrames(10);
        S().SetInput(slot, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
        RunFrames(5);
        const float start = CrateX();
        const float began = Now();
        RunFrames(50);
        const float moved = CrateX() - start;
        // The bound uses the clock's own elapsed time, not an assumed frame length. With friction
        // 300 and half a second gone, it is 100 * 0.5 + 0.5 = 50.5 units; the last half unit is
        // slack for rounding.
        EXPECT_LE(moved, c.limit * (Now() - began) + 0.5f) << c.friction;
        // A crate limited to 1 unit a second hardly moves in this time, so only the looser ones
        // must show progress.
        if (c.limit > 50) {
            EXPECT_GT(moved, 10.0f) << c.friction;
        }
        S().DropClient(slot);
    }
}

TEST_F(PushablesTest, ACratePushedIntoAWallEveryFrameStopsThereAndTheLevelRuns) {
    host::MapBuilder map = Room();
    Crate(map, 200);
    ASSERT_TRUE(StartMap(map));
    const int slot = Join("mover", Vector(150, 0, 36));
    S().SetInput(slot, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
    // Far more frames than the crate needs to arrive, so most of the run is spent pushing against
    // the wall.
    RunFrames(400);
    ASSERT_TRUE(S().LevelActive());
    edict_s* crate = Named("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_LE(crate->vars.absmax.x, 257.0f) << "held by the wall";
    // The far face starts at 232, so passing 240 proves that the crate moved before it was
    // stopped.
    EXPECT_GT(crate->vars.absmax.x, 240.0f) << "pushed up to it";
    EXPECT_TRUE(std::isfinite(crate->vars.origin.x));
    // The player must still be on the near side, not inside the crate or past it.
    EXPECT_LT(S().ClientEdict(slot)->vars.origin.x, crate->vars.absmin.x);
}

TEST_F(PushablesTest, OnlyABreakableCrateBreaksUnderDamage) {
    // Material, health and blast are the same in both passes, so only flag 128 decides whether the
    // crate can break.
    for (const char* flags : {"128", "0"}) {
        host::MapBuilder map = Room();
        Crate(map, 40, {{"spawnflags", flags}, {"material", "1"}, {"health", "5"}});
        // The crate spans x 40 to 72, so the charge hangs over its middle, 48 units above its top.
        Blast(map, Vector(56, 0, 80));
        ASSERT_TRUE(StartMap(map));
        RunFrames(5);
        S().Msgs().Clear();
        Use("boom");
        RunFrames(1);
        EXPECT_EQ(Effects(kBreakModel).size(), std::string(flags) == "128" ? 1u : 0u) << flags;
    }
}

}  // namespace
}  // namespace host_test
