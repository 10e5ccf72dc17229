// The spawn equipment through the loaded library: the default lists put the
// handgun in a deathmatch player's hands with the revolver beside it, and
// the rules' think publishes the guns of the list once a second.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace host_test {
namespace {

class SpawnEquipmentThroughHost : public HostTest {
protected:
    int OwnedBy(const std::string& className, edict_s* owner) {
        int n = 0;
        for (edict_s* e : S().FindByClass(className))
            if (e->vars.owner == owner) n++;
        return n;
    }
};

TEST_F(SpawnEquipmentThroughHost, TheDefaultListsArmADeathmatchPlayerWithTheHandgunInHand) {
    keepSpawnEquipment_ = true;
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    const int slot = S().AddClient("alice");
    RunFrames(2);
    edict_s* player = S().ClientEdict(slot);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(OwnedBy("weapon_9mmhandgun", player), 1);
    EXPECT_EQ(OwnedBy("weapon_357", player), 1);
    EXPECT_STREQ(S().String(player->vars.viewmodel), "models/v_9mmhandgun.mdl") << "the last gun of the list";
    RunFrames(50);
    EXPECT_TRUE(S().FindByClass("ammo_9mmclip").empty()) << "the clips were taken";
    EXPECT_TRUE(S().FindByClass("ammo_357").empty());
}

TEST_F(SpawnEquipmentThroughHost, TheThinkPublishesTheGunsOfTheListOnceASecond) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    S().Command("sr_guns \"glock;python;mp5\"");
    RunFrames(120);
    EXPECT_STREQ(S().Con().GetString("sr_g"), "14");
    S().Command("sr_guns \"crowbar;;crowbar;nosuchgun\"");
    RunFrames(120);
    EXPECT_STREQ(S().Con().GetString("sr_g"), "1");
    S().Command("sr_xbow_mod 0");
    RunFrames(120);
    EXPECT_STREQ(S().Con().GetString("sr_mods"), "5113") << "13305 without the crossbow's bit";
}

}  // namespace
}  // namespace host_test
