// The host's standing wall clock (Options::wallClock) as the module sees it:
// the "time" chat word answers the moment the clock stands at, in universal
// time, however much game time passes; the log's stamps show the same moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr std::int64_t kNewYearAfternoon = 1767274200;  // 01/01/2026 13:30:00 UTC

class StandingClock : public HostTest {
protected:
    host::Options MakeOptions() const override {
        host::Options options = HostTest::MakeOptions();
        options.wallClock = kNewYearAfternoon;
        return options;
    }
    // Chat texts (TextMsg kind 3) sent to every client, in order.
    std::vector<std::string> Answers() {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg"))
            if (m->dest == MSG_ALL && m->writes.at(0).ivalue == 3) texts.push_back(m->writes.at(1).text);
        return texts;
    }
};

TEST_F(StandingClock, TheTimeWordAnswersTheMomentTheClockStandsAt) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartRoom());
    const int a = S().AddClient("alice", {{"model", "blue"}});
    ASSERT_GT(a, 0);
    RunFrames(3);

    S().ClientCommand(a, "say time");
    RunFrames(6000);  // a minute of game time; the wall clock does not move
    S().ClientCommand(a, "say time");
    const std::string answer = "<SERVER> Local server time is: 1:30 PM\n";
    EXPECT_EQ(Answers(), (std::vector<std::string>{answer, answer}));
    EXPECT_EQ(R().log.FormatLogLine("x"), "L 01/01/2026 - 13:30:00: x");
}

}  // namespace
}  // namespace host_test
