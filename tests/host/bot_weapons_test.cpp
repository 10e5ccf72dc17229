// A bot's weapon switch through the probe module: it reads the weapon in
// hand from its own client data and weapon records, learns the weapons'
// names from the weapon list messages it received, and sends the weapon
// command of another one when the one in hand has nothing left to fire.
#include <string>
#include <vector>

#include "support/fixture.h"

namespace host_test {
namespace {

// The probe's armoury (tests/host/probe_module.cpp, ProbeArms).
struct Arms {
    int owned;
    int active;
    int ammoIndex;
    int reserve;
    int clip[32];
};

constexpr int kNoClip = -1;

class BotWeaponsTest : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
        arms_ = static_cast<Arms*>(S().ModuleSymbol("probe_arms"));
        ASSERT_NE(arms_, nullptr);
        bot_ = S().AddClient("Robo", {}, true);
        ASSERT_EQ(bot_, 1);
        RunFrames(2);
        // The probe's players have no health of their own; this one is alive.
        S().ClientEdict(bot_)->vars.health = 100.f;
    }

    // The weapon list the module sends a client: one message per weapon.
    void Announce(int id, const std::string& name) {
        ASSERT_TRUE(S().ClientCommand(bot_, "weapon_list " + std::to_string(id) + " " + name));
    }

    // The weapon commands the bot sent, in order, while frames ran.
    std::vector<std::string> SwitchesDuring(int frames) {
        auto* log = static_cast<char*>(S().ModuleSymbol("probe_client_log"));
        log[0] = '\0';
        RunFrames(frames);
        std::vector<std::string> out;
        const std::string text = log;
        const std::string mark = "command:1:1:";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const std::size_t start = at + mark.size();
            out.push_back(text.substr(start, text.find(';', start) - start));
        }
        return out;
    }

    Arms* arms_ = nullptr;
    int bot_ = 0;
};

TEST_F(BotWeaponsTest, SwitchesFromAnEmptyWeaponToAnotherItKnowsByName) {
    Announce(1, "weapon_one");    // no clip (a weapon that never runs dry)
    Announce(3, "weapon_three");  // a clip
    Announce(4, "weapon_four");   // a clip
    // weapon 6 is owned but never announced: the bot cannot name it.

    struct Case {
        const char* what;
        int owned, active, ammoIndex, reserve;
        int clips[7];  // by id 0..6
        const char* expected;  // the weapon command, or "" for none
    };
    const Case cases[] = {
        {"a loaded weapon in hand", 0x5A, 3, 2, 0, {0, kNoClip, 0, 4, 6, 0, 9}, ""},
        {"an empty clip with rounds in reserve (it reloads)", 0x5A, 3, 2, 12, {0, kNoClip, 0, 0, 6, 0, 9}, ""},
        {"empty clip, no reserve: the loaded one", 0x5A, 3, 2, 0, {0, kNoClip, 0, 0, 6, 0, 9}, "weapon_four"},
        {"no clip and no ammunition left", 0x5A, 4, 5, 0, {0, kNoClip, 0, 3, kNoClip, 0, 9}, "weapon_three"},
        {"only a weapon without a clip to go to", 0x1A, 3, 2, 0, {0, kNoClip, 0, 0, 0, 0, 0}, "weapon_one"},
        {"a weapon without ammunition in hand is never empty", 0x1A, 1, -1, 0, {0, kNoClip, 0, 0, 0, 0, 0}, ""},
        {"the only loaded one has no name it knows", 0x48, 3, 2, 0, {0, 0, 0, 0, 0, 0, 9}, ""},
    };
    for (const Case& c : cases) {
        // Between cases: a loaded weapon in hand for over a second, so the
        // bot's pause between switches has run out.
        *arms_ = Arms{0x08, 3, 2, 0, {}};
        arms_->clip[3] = 5;
        RunFrames(110);

        *arms_ = Arms{c.owned, c.active, c.ammoIndex, c.reserve, {}};
        for (int id = 0; id < 7; ++id) arms_->clip[id] = c.clips[id];
        const std::vector<std::string> sent = SwitchesDuring(60);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(sent.empty()) << c.what << ": sent " << sent.front();
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.what << ": one switch, then a pause";
            EXPECT_EQ(sent[0], c.expected) << c.what;
        }
    }
}

TEST_F(BotWeaponsTest, KeepsTryingOnceASecondWhileTheWeaponStaysEmpty) {
    Announce(3, "weapon_three");
    Announce(4, "weapon_four");
    *arms_ = Arms{0x18, 3, 2, 0, {}};
    arms_->clip[4] = 6;
    const std::vector<std::string> sent = SwitchesDuring(250);  // 2.5 s
    EXPECT_EQ(sent, (std::vector<std::string>{"weapon_four", "weapon_four", "weapon_four"}));
}

TEST_F(BotWeaponsTest, ADeadBotSwitchesNothing) {
    Announce(4, "weapon_four");
    *arms_ = Arms{0x18, 3, 2, 0, {}};
    arms_->clip[4] = 6;
    S().ClientEdict(bot_)->vars.health = 0.f;
    EXPECT_TRUE(SwitchesDuring(150).empty());
}

}  // namespace
}  // namespace host_test
