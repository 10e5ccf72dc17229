// Bots fight a match on a bundled map with the gluon gun and the hornet gun
// as their spawn equipment, with and without the modification's switches:
// they fire and hurt with each, kills carry the guns' names, and the match
// runs without an engine error.
#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class EnergyWeaponsMatchTest : public HostTest {
protected:
    // Counts the kill lines naming the weapon.
    int KillsWith(const std::string& weapon) {
        int n = 0;
        for (const std::string& line : S().Logs().LogLines())
            n += line.find("\" killed \"") != std::string::npos &&
                 line.find("with \"" + weapon + "\"") != std::string::npos;
        return n;
    }
};

TEST_F(EnergyWeaponsMatchTest, SixBotsFightWithTheGluonGunAndTheHornetGunWithoutAnEngineError) {
    // One gun at a time: the bots switch only between weapons whose state
    // their clients predict, and these two keep absolute times.
    struct Case {
        const char* guns;
        const char* ammo;
        const char* modded;
        const char* shot;  // a sound each shot of the gun makes
        float seconds;
    };
    const Case cases[] = {
        {"egon", "egonclip;egonclip;egonclip", "0", "weapons/egon_windup2.wav", 16},
        {"hornetgun", "", "0", "agrunt/ag_fire", 6},
        {"hornetgun", "", "1", "bullchicken/bc_attack", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.guns) + " " + c.modded);
        keepSpawnEquipment_ = true;
        S().Command(std::string("sr_hornet_mod ") + c.modded + "; sr_gluon_mod " + c.modded);
        S().Command(std::string("sr_guns \"") + c.guns + "\"");
        S().Command(std::string("sr_ammo \"") + c.ammo + "\"");
        S().Command("mp_fraglimit 0; mp_timelimit 0");
        ASSERT_TRUE(S().StartMap("sorrel_cistern"));
        for (int i = 1; i <= 6; ++i) ASSERT_GT(S().AddClient("bot" + std::to_string(i), {}, true), 0);
        S().ClearSounds();
        int hurt = 0;  // samples of a bot below full health
        for (int step = 0; step < static_cast<int>(c.seconds * 10); ++step) {
            S().RunSeconds(0.1f);
            for (int i = 1; i <= 6; ++i) hurt += S().ClientEdict(i)->vars.health < 100;
        }
        EXPECT_TRUE(S().Logs().EngineErrors().empty());
        int shots = 0;
        for (const host::SoundRecord& s : S().Sounds()) shots += s.sample.rfind(c.shot, 0) == 0;
        EXPECT_GT(shots, 0) << "the gun fires";
        EXPECT_GT(hurt, 0) << "the gun hurts";
        for (int i = 1; i <= 6; ++i) S().DropClient(i);
    }
    // Kills, when there were any, are logged with the gun's names.
    const int kills = KillsWith("gluon gun") + KillsWith("hornet") + KillsWith("squidspit");
    int allKills = 0;
    for (const std::string& line : S().Logs().LogLines()) allKills += line.find("\" killed \"") != std::string::npos;
    EXPECT_EQ(kills, allKills);
}

}  // namespace
}  // namespace host_test
