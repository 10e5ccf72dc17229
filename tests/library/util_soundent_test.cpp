// The sound list through the loaded library: class "soundent" reserves one
// entry per client slot and reports its counts every think when
// "displaysoundlist" is 1.
#include <gtest/gtest.h>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class SoundListThroughHost : public HostTest {
protected:
    host::Options MakeOptions() const override {
        host::Options options = HostTest::MakeOptions();
        options.maxPlayers = 16;
        return options;
    }
};

// The level's list is the one the world makes at the level start.
TEST_F(SoundListThroughHost, ReportsItsCountsEveryThink) {
    static cvar_record_s display{"displaysoundlist", "1", 0, 1.0f, nullptr};
    if (S().Engine().GetCvarPointer("displaysoundlist")) S().Command("displaysoundlist 1");
    else S().Engine().RegisterCvar(&display);
    ASSERT_TRUE(StartRoom());
    S().Logs().Clear();

    RunFrames(99);
    EXPECT_TRUE(Alerts(at_aiconsole).empty()) << "the first think comes 1 s after the spawn";
    S().RunSeconds(0.35f);
    const auto reports = Alerts(at_aiconsole);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "Soundlist: 16 / 48  (16)\n");
    EXPECT_EQ(reports[1], "Soundlist: 16 / 48  (0)\n");
}

TEST_F(SoundListThroughHost, StaysQuietByDefault) {
    ASSERT_TRUE(StartRoom());
    S().Logs().Clear();
    edict_s* list = Spawn("soundent");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vars.solid, SOLID_NOT);
    S().RunSeconds(2.0f);
    EXPECT_TRUE(Alerts(at_aiconsole).empty());
}

}  // namespace
}  // namespace host_test
