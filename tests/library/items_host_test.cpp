// The pick-up items through the loaded library: what each gives and when it
// refuses, the HUD message and the sounds, hiding and coming back, the
// items that never return, world_items, an item outside the level, and the
// air tank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Bit 31 is the sign bit of the int that holds the weapons, so the shift is done unsigned and the
// result cast. Shifting a signed 1 that far would not fit an int.
constexpr int kSuitBit = static_cast<int>(1u << 31);
// The item and the place to stand on it share x and y, and the player's origin is 16 higher. kAway
// lies 250 units off along both x and y, well clear of a touch.
const Vector kItemAt(100, 100, 20);
const Vector kOnItem(100, 100, 36);
const Vector kAway(-150, -150, 36);

class ItemsTest : public HostTest {
protected:
    // Starts the room with the point entities given, deathmatch or single
    // play, and joins alice away from them; her slot.
    int Start(const std::vector<std::pair<std::string, Keys>>& items, bool deathmatch = true) {
        // A table's next case starts a fresh level with a fresh player.
        if (slot_ > 0) S().DropClient(slot_);
        // The mode and the other variables are set before StartMap, so the level comes up under
        // them. Setting them afterwards would leave the level started under the values of the case
        // before.
        S().Command(deathmatch ? "deathmatch 1" : "deathmatch 0");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        // The items share one point, so a single Touch reaches whatever the list has put there.
        for (const auto& item : items) map.PointEntity(item.first, kItemAt, ToMapKeys(item.second));
        EXPECT_TRUE(StartMap(map));
        const int slot = S().AddClient("alice");
        // Alice has to be in the game before she can be moved, and the move needs frames of its
        // own. The messages and sounds are cleared last, so that nothing from joining or from the
        // level start is counted as a pickup.
        RunFrames(5);
        S().SetPos(slot, kAway, Vector(0, 0, 0));
        RunFrames(2);
        slot_ = slot;
        S().Msgs().Clear();
        S().ClearSounds();
        return slot;
    }
    // The player of the last Start, or 0 while nobody has joined. The next Start drops this player
    // first, so armour, weapons and messages do not carry over between cases.
    int slot_ = 0;
    // The fixture and the map builder have different key list types, so the pairs are copied one
    // by one, in their order.
    static host::MapBuilder::Keys ToMapKeys(const Keys& keys) {
        host::MapBuilder::Keys out;
        for (const auto& k : keys) out.push_back(k);
        return out;
    }
    // Walks alice onto the items and back off.
    void Touch(int slot) {
        // Touches happen while frames run, not in SetPos itself. Alice is moved off again so that
        // an item coming back later stays visible instead of being taken at once.
        S().SetPos(slot, kOnItem, Vector(0, 0, 0));
        RunFrames(3);
        S().SetPos(slot, kAway, Vector(0, 0, 0));
        RunFrames(2);
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Answers null for several entities as well as for none, so a check against null also proves
    // that there is no duplicate.
    edict_s* Only(const std::string& className) {
        const auto found = S().FindByClass(className);
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Collects the class names sent since the messages were last cleared. ClearSounds does not
    // empty this list, so in a test with several touches the count is a running total.
    std::vector<std::string> Pickups(int slot) const {
        std::vector<std::string> names;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == "ItemPickup") names.push_back(m->writes.at(0).text);
        return names;
    }
    // Matches the whole sample name and keeps the order of playing, looking back to the last
    // ClearSounds.
    std::vector<host::SoundRecord> Played(const std::string& sample) const {
        std::vector<host::SoundRecord> found;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.sample == sample) found.push_back(s);
        return found;
    }
};

TEST_F(ItemsTest, ABatteryAddsItsChargeUpToAHundredAndIsRefusedWhenFullOrWithoutTheSuit) {
    struct Case {
        float armour;
        bool suit;
        float after;
        bool taken;
    };
    // The charge is 15 here: 0 becomes 15, while 95 + 15 = 110 is held at 100. The last two rows
    // leave the armour as it was and the battery in place.
    const Case cases[] = {
        {0, true, 15, true},
        {95, true, 100, true},
        {100, true, 100, false},
        {0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armour);
        const int alice = Start({{"item_battery", {}}});
        edict_s* battery = Only("item_battery");
        ASSERT_NE(battery, nullptr);
        V(alice).armorvalue = c.armour;
        // In deathmatch the player already has the suit, so the row without it must take the bit
        // away. The other weapon bits stay.
        if (!c.suit) V(alice).weapons &= ~kSuitBit;
        S().ClearSounds();
        Touch(alice);
        EXPECT_FLOAT_EQ(V(alice).armorvalue, c.after);
        EXPECT_EQ(Pickups(alice).size(), c.taken ? 1u : 0u);
        const auto sounds = Played("items/gunpickup2.wav");
        // This has to stop the test on a wrong count, because sounds[0] is read below.
        ASSERT_EQ(sounds.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(Pickups(alice)[0], "item_battery");
            EXPECT_EQ(sounds[0].entity, Number(S().ClientEdict(alice)));
            EXPECT_EQ(sounds[0].channel, CHAN_ITEM);
        }
        EXPECT_EQ((battery->vars.effects & EF_NODRAW) != 0, c.taken) << "a taken item hides";
    }
}

TEST_F(ItemsTest, ATakenItemComesBackAfterThirtySecondsUnlessItsSpawnflagsSayNever) {
    const int alice = Start({{"item_battery", {}}});
    edict_s* battery = Only("item_battery");
    ASSERT_NE(battery, nullptr);
    Touch(alice);
    ASSERT_NE(battery->vars.effects & EF_NODRAW, 0);
    S().ClearSounds();
    // The pickup falls within Touch, whose five frames of a hundredth of a second also count. At
    // most 29.55 s have passed here and about 30.5 s after the next step, so the two checks
    // enclose the thirty seconds.
    S().RunSeconds(29.5f);
    EXPECT_NE(battery->vars.effects & EF_NODRAW, 0) << "still away";
    S().RunSeconds(1.0f);
    EXPECT_EQ(battery->vars.effects & EF_NODRAW, 0);
    // The sounds were cleared after the pickup, so this one belongs to the return. It comes from
    // the battery itself, not from the player.
    const auto back = Played("items/suitchargeok1.wav");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].pitch, 150);
    EXPECT_EQ(back[0].entity, Number(battery));
    // Without this the second battery would bring the armour to 30, and the check for 15 could not
    // tell a fresh charge from the old one.
    V(alice).armorvalue = 0;
    Touch(alice);
    EXPECT_FLOAT_EQ(V(alice).armorvalue, 15) << "taken again";

    // 1073741824 is 1 << 30, the spawnflag that stops an item from coming back. Start drops alice
    // and loads a new level, so the first battery cannot be the one found.
    const int bob = Start({{"item_battery", {{"spawnflags", "1073741824"}}}});
    Touch(bob);
    EXPECT_FLOAT_EQ(V(bob).armorvalue, 15);
    RunFrames(2);
    EXPECT_TRUE(S().FindByClass("item_battery").empty()) << "removed, not hidden";
}

TEST_F(ItemsTest, AHealthKitHealsUpToTheMaximumAndStaysForAPlayerAtFullHealth) {
    const int alice = Start({{"item_healthkit", {}}});
    edict_s* kit = Only("item_healthkit");
    ASSERT_NE(kit, nullptr);
    // The kit refused here is the one taken below, so the first touch must leave it both visible
    // and usable.
    Touch(alice);
    EXPECT_FLOAT_EQ(V(alice).health, 100);
    EXPECT_TRUE(Pickups(alice).empty()) << "full health takes nothing";
    EXPECT_EQ(kit->vars.effects & EF_NODRAW, 0);

    // 90 + 15 would be 105, so this health reaches the cap and still leaves room for the kit to be
    // accepted.
    V(alice).health = 90;
    Touch(alice);
    EXPECT_FLOAT_EQ(V(alice).health, 100) << "15 capped at the maximum";
    EXPECT_EQ(Pickups(alice), std::vector<std::string>{"item_healthkit"});
    const auto sounds = Played("items/smallmedkit1.wav");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].channel, CHAN_ITEM);
    EXPECT_NE(kit->vars.effects & EF_NODRAW, 0);
}

TEST_F(ItemsTest, TheLongJumpModuleNeedsTheSuitAndIsTakenOnce) {
    const int alice = Start({{"item_longjump", {}}});
    edict_s* module = Only("item_longjump");
    ASSERT_NE(module, nullptr);
    // The suit goes first, so the first touch shows a refusal that does not use up the module.
    V(alice).weapons &= ~kSuitBit;
    Touch(alice);
    EXPECT_TRUE(Pickups(alice).empty());
    EXPECT_EQ(std::string(S().Engine().GetMovementInfo(S().ClientEdict(alice))).find("\\slj\\1"), std::string::npos);

    V(alice).weapons |= kSuitBit;
    Touch(alice);
    EXPECT_EQ(Pickups(alice), std::vector<std::string>{"item_longjump"});
    // The ability shows in the player's movement info string as the key slj with the value 1. The
    // same search found nothing before the suit came back.
    EXPECT_NE(std::string(S().Engine().GetMovementInfo(S().ClientEdict(alice))).find("\\slj\\1"), std::string::npos);

    // 31 seconds is past the thirty an item stays away. The module must be visible before the next
    // touch, or a refusal could not be told from an item still hidden.
    S().RunSeconds(31);
    ASSERT_EQ(module->vars.effects & EF_NODRAW, 0) << "back";
    Touch(alice);
    // The messages were not cleared, so the total still holds the first pickup and a second one
    // would make it 2.
    EXPECT_EQ(Pickups(alice).size(), 1u) << "a second module is refused";
    EXPECT_EQ(module->vars.effects & EF_NODRAW, 0);
}

TEST_F(ItemsTest, WorldItemsMakeTheItemOfTheirTypeWithTheirNamesOrReportTheNumber) {
    // Type 44 becomes a battery that takes over targetname and target. Type 7 makes nothing and is
    // reported by its number.
    const int alice = Start({{"world_items", {{"type", "44"}, {"targetname", "cell"}, {"target", "lamp"}}},
                             {"world_items", {{"type", "7"}}}});
    EXPECT_TRUE(S().FindByClass("world_items").empty()) << "both freed at once";
    edict_s* battery = Only("item_battery");
    ASSERT_NE(battery, nullptr);
    EXPECT_STREQ(Str(battery->vars.targetname), "cell");
    EXPECT_STREQ(Str(battery->vars.target), "lamp");
    EXPECT_TRUE(Saw("unable to create world_item 7\n"));
    // The battery made this way must also work when touched, giving the usual 15.
    Touch(alice);
    EXPECT_FLOAT_EQ(V(alice).armorvalue, 15);
}

TEST_F(ItemsTest, AnItemThatCannotReachTheFloorIsReportedAndRemoved) {
    // Start is not used, since it puts items at a fixed point inside the room and this one must
    // lie outside. No player is needed either.
    S().Command("deathmatch 1");
    host::MapBuilder map = Room();
    map.PointEntity("item_healthkit", Vector(0, 0, 600));  // above the room, in the void
    ASSERT_TRUE(StartMap(map));
    RunFrames(2);
    EXPECT_TRUE(S().FindByClass("item_healthkit").empty());
    // One matching alert is enough. Comparing the find result with 0 demands that the alert begins
    // with this text, and the coordinates are printed with six decimals.
    bool reported = false;
    for (const std::string& a : Alerts(at_error))
        reported |= a.find("Item item_healthkit fell out of level at 0.000000,0.000000,600.000000") == 0;
    EXPECT_TRUE(reported);
}

TEST_F(ItemsTest, AnAirTankGivesTwelveSecondsOfAirOnceAndFillsAgainThirtySecondsLater) {
    const int alice = Start({{"item_airtank", {}}});
    edict_s* tank = Only("item_airtank");
    ASSERT_NE(tank, nullptr);
    S().ClearSounds();
    const float now = S().Globals().time;
    // She starts 40 units west of the tank and walks east, so the touch comes from moving into it.
    // The input is set back to zero afterwards, or she would go on walking.
    S().SetPos(alice, kOnItem + Vector(-40, 0, 0), Vector(0, 0, 0));
    S().SetInput(alice, 400, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(10);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    const auto hiss = Played("doors/aliendoor3.wav");
    // Several frames of contact give a single hiss, as the tank is empty after the first.
    ASSERT_EQ(hiss.size(), 1u);
    EXPECT_EQ(hiss[0].channel, CHAN_VOICE);
    EXPECT_EQ(hiss[0].entity, Number(tank));
    // air_finished is a point in time, not a duration. The ten frames take about 0.1 s, so a touch
    // in any of them stays within the 0.2 allowed.
    EXPECT_NEAR(V(alice).air_finished, now + 12, 0.2f);
    EXPECT_GE(Played("player/pl_swim2.wav").size(), 1u) << "touched again while empty";
    EXPECT_EQ(Played("player/pl_swim2.wav")[0].channel, CHAN_BODY);

    // She waits away from the tank, and the sounds are cleared after the wait, so the hiss counted
    // next belongs to the new touch.
    S().SetPos(alice, kAway, Vector(0, 0, 0));
    S().RunSeconds(31);
    S().ClearSounds();
    S().SetPos(alice, kOnItem + Vector(-40, 0, 0), Vector(0, 0, 0));
    S().SetInput(alice, 400, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(10);
    EXPECT_EQ(Played("doors/aliendoor3.wav").size(), 1u) << "full again";
}

// Single play: the suit speaks there.
class ItemSentencesTest : public WithGameDir<ItemsTest> {
protected:
    // The order of these lines is the numbering that Said relies on: the first sentence is 0 and
    // the last is 4. Adding or moving a line means changing kNames in the same way.
    void PutFiles() override {
        game_.Put("sound/sentences.txt",
                  "HEV_A0 fvox/bell\nHEV_AAx fvox/bell\nHEV_0P fvox/bell\nHEV_9P fvox/bell\nHEV_19P fvox/bell\n");
    }
    // The sentences the suit said to the player, as their names.
    std::vector<std::string> Said(int slot) const {
        static const char* const kNames[] = {"HEV_A0", "HEV_AAx", "HEV_0P", "HEV_9P", "HEV_19P"};
        std::vector<std::string> said;
        for (const host::SoundRecord& s : server_->Sounds()) {
            // A sentence is played as an exclamation mark and its number, so !3 is HEV_9P. The
            // length check keeps a lone mark away from stoi, which would throw on empty text.
            if (s.entity != server_->EdictNumber(server_->ClientEdict(slot)) || s.sample.size() < 2 ||
                s.sample[0] != '!')
                continue;
            const int n = std::stoi(s.sample.substr(1));
            // A number outside 0 to 4 keeps its raw text, so a failed comparison shows what was
            // played.
            said.push_back(n >= 0 && n < 5 ? kNames[n] : s.sample);
        }
        return said;
    }
};

TEST_F(ItemSentencesTest, TheSuitGreetsByItsSpawnflagAndTheBatterySaysItsChargeInSteps) {
    struct Case {
        const char* suitFlags;
        const char* greeting;
        const char* battery;
        float armour;
        const char* sentence;
    };
    // The armour after the pickup decides the sentence: 85 + 15 = 100 gives HEV_19P, 35 + 15 = 50
    // gives HEV_9P and 0 + 3 = 3 gives HEV_0P. The last row lowers the charge to reach the bottom
    // step.
    const Case cases[] = {
        {"1", "HEV_A0", "15", 85, "HEV_19P"},
        {"0", "HEV_AAx", "15", 35, "HEV_9P"},
        {"0", "HEV_AAx", "3", 0, "HEV_0P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The three variables get the same charge, so the result does not depend on which one the
        // level uses. They are set before Start, so the new level begins with them.
        S().Command(std::string("sk_battery1 ") + c.battery + "; sk_battery2 " + c.battery + "; sk_battery3 " +
                    c.battery);
        const int alice = Start({{"item_suit", {{"spawnflags", c.suitFlags}}}}, false);
        EXPECT_EQ(V(alice).weapons & kSuitBit, 0) << "single play starts without the suit";
        Touch(alice);
        EXPECT_NE(V(alice).weapons & kSuitBit, 0);
        EXPECT_TRUE(S().FindByClass("item_suit").empty()) << "single play never brings it back";
        EXPECT_EQ(Said(alice), std::vector<std::string>{c.greeting});

        V(alice).armorvalue = c.armour;
        // The battery is made only now because it lies where the suit lay. Had it been in the map,
        // the first Touch would have reached both.
        S().SpawnEntity("item_battery", {{"origin", "100 100 20"}});
        S().ClearSounds();
        Touch(alice);
        // The battery's sentence may come some time after the pickup, so the suit is given three
        // seconds to speak. The greeting was cleared away before the touch.
        S().RunSeconds(3);
        EXPECT_EQ(Said(alice), std::vector<std::string>{c.sentence});
    }
}

}  // namespace
}  // namespace host_test
