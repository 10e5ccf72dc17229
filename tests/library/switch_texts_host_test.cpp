// The weapon switches' HUD texts through the loaded library: a deathmatch
// player who spawns with the switched weapons of the gun list sees each
// switch's text as each gun is drawn, green, low in the middle, on the
// weapon channel, and only he sees it; a later draw shows it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

const char kCrowbarText[] = "\nCROWBAR\nSECONDARY FIRE: Throw crowbar.";
const char kMp5Text[] = "MP5\nContact grenade damage is lowered.\nGrenade carry capacity is 5.";
const char kShotgunText[] = "\nSHOTGUN\nFast fire rate / fast reload.";

struct ShownText {
    std::string text;
    int fadeOut;  // in 1/256 s
    bool operator==(const ShownText& o) const { return text == o.text && fadeOut == o.fadeOut; }
};

std::ostream& operator<<(std::ostream& out, const ShownText& t) { return out << '{' << t.fadeOut << ", " << t.text << '}'; }

class SwitchTextsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        keepSpawnEquipment_ = true;
        S().Command("deathmatch 1");
        S().Command("sr_guns \"crowbar;9mmAR;shotgun\"");
        S().Command("sr_ammo \"\"");
    }
    void Switches(const char* crowbar, const char* mp5, const char* shotgun) {
        S().Command(std::string("sr_cbar_mod ") + crowbar);
        S().Command(std::string("sr_mp5_mod ") + mp5);
        S().Command(std::string("sr_shotty_mod ") + shotgun);
    }
    // The weapon texts one client got: the text messages on the weapon
    // channel. Each must have the switch texts' place, colours and times.
    std::vector<ShownText> WeaponTexts(int slot) {
        std::vector<ShownText> found;
        for (const auto* m : S().ClientMessages(slot)) {
            if (m->type != SVC_TEMPENTITY || m->writes.empty() || m->writes[0].ivalue != TE_TEXTMESSAGE) continue;
            if (m->writes.at(1).ivalue != 4) continue;
            // x centred, y at 0.875, no effect, (20, 250, 20, 240) twice,
            // fade-in 1 s, then fade-out, hold 4 s.
            const int form[] = {TE_TEXTMESSAGE, 4, -8192, 7168, 0, 20, 250, 20, 240, 20, 250, 20, 240, 256};
            for (std::size_t i = 0; i < sizeof(form) / sizeof(form[0]); ++i)
                EXPECT_EQ(m->writes.at(i).ivalue, form[i]) << "field " << i << " of " << m->writes.back().text;
            EXPECT_EQ(m->writes.at(15).ivalue, 1024) << "held 4 s";
            found.push_back(ShownText{m->writes.at(16).text, m->writes.at(14).ivalue});
        }
        return found;
    }
};

TEST_F(SwitchTextsTest, EachSwitchedGunOfTheSpawnListShowsItsTextAsItIsDrawn) {
    struct Case {
        const char* crowbar;
        const char* mp5;
        const char* shotgun;
        std::vector<ShownText> shown;  // in the order of the gun list
    } const cases[] = {
        {"1", "1", "1", {{kCrowbarText, 256}, {kMp5Text, 512}, {kShotgunText, 512}}},
        {"0", "0", "0", {}},
        // Any non-zero value switches the crowbar and the submachine gun on;
        // the shotgun shows its text only for exactly 1.
        {"-1", "0.5", "2", {{kCrowbarText, 256}, {kMp5Text, 512}}},
        {"0", "0", "1", {{kShotgunText, 512}}},
    };
    ASSERT_TRUE(StartRoom());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.crowbar) + " " + c.mp5 + " " + c.shotgun);
        Switches(c.crowbar, c.mp5, c.shotgun);
        const int alice = S().AddClient("player" + std::to_string(++n));
        RunFrames(10);
        S().SetPos(alice, Vector(-200 + 80.f * n, 150, 36));  // off the start for the next one
        ASSERT_TRUE(S().ClientEdict(alice)->vars.weapons & (1 << 7)) << "the shotgun came with the spawn";
        EXPECT_EQ(WeaponTexts(alice), c.shown);
    }
}

TEST_F(SwitchTextsTest, OnlyTheDrawingPlayerSeesTheTextAndEveryDrawShowsItAgain) {
    Switches("1", "0", "0");
    ASSERT_TRUE(StartRoom());
    const int bob = S().AddClient("bob");
    RunFrames(10);
    const std::vector<ShownText> crowbar{{kCrowbarText, 256}};
    ASSERT_EQ(WeaponTexts(bob), crowbar);
    S().SetPos(bob, Vector(150, 150, 36));
    const int alice = S().AddClient("alice");
    RunFrames(10);
    EXPECT_EQ(WeaponTexts(alice), crowbar);
    EXPECT_EQ(WeaponTexts(bob), crowbar) << "alice's draw is not shown to bob";

    ASSERT_TRUE(S().ClientCommand(alice, "weapon_crowbar"));
    RunFrames(60);
    EXPECT_EQ(WeaponTexts(alice), (std::vector<ShownText>{crowbar[0], crowbar[0]}));
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(60);
    EXPECT_EQ(WeaponTexts(alice).size(), 2u) << "the shotgun's switch is off";

    // Switched on during play: the next draw shows it.
    S().Command("sr_shotty_mod 1");
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(60);
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(60);
    const auto shown = WeaponTexts(alice);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2], crowbar[0]);
    EXPECT_EQ(shown[3], (ShownText{kShotgunText, 512}));
    EXPECT_EQ(WeaponTexts(bob).size(), 1u);
}

}  // namespace
}  // namespace host_test
