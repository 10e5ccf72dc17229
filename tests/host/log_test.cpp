// Alerts by level, server log lines, console prints and engine errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "host/log.h"
#include "support/fixture.h"
#include "temp_game_dir.h"

namespace {

// Tests host::Log by itself, without a server: which list each kind of message lands in, and which
// messages also reach standard output or the log file. The fixture fixes both the time zone and
// the clock, so stamped lines can be compared as whole strings. Developer level, quiet, frame and
// logging are set before a message is sent, because they act on the messages that follow.
constexpr std::time_t kTuesdayEvening = 1700000000;  // 11/14/2023 22:13:20 UTC

class LogTest : public ::testing::Test {
protected:
    LogTest() {
        // Without this the expected 22:13:20 would depend on the time zone of the machine.
        host_test::UseUniversalTime();
        log.SetFixedTime(kTuesdayEvening);
    }
    host::Log log;
};

TEST_F(LogTest, LogLineFormat) {
    EXPECT_EQ(log.FormatLogLine("World triggered \"Round_Start\"\n"),
              "L 11/14/2023 - 22:13:20: World triggered \"Round_Start\"\n");
    // 3661 seconds are 1 hour, 1 minute and 1 second, which also shows the zero padding. The text
    // below has no newline and gets none.
    log.SetFixedTime(946684800 + 3661);  // 01/01/2000 01:01:01
    EXPECT_EQ(log.FormatLogLine("x"), "L 01/01/2000 - 01:01:01: x");
}

TEST_F(LogTest, LogLineUsesTheClockByDefault) {
    // Zero is not a fixed time: it puts the log back on the real clock.
    log.SetFixedTime(0);
    const std::time_t before = std::time(nullptr);
    const std::string line = log.FormatLogLine("now");
    const std::time_t after = std::time(nullptr);
    bool matches = false;
    // The second may tick over while the line is made, so each second from before to after is
    // tried and one has to match.
    for (std::time_t t = before; t <= after && !matches; ++t) {
        host::Log fixed;
        fixed.SetFixedTime(t);
        matches = fixed.FormatLogLine("now") == line;
    }
    EXPECT_TRUE(matches) << line;
}

TEST_F(LogTest, AlertsAreAlwaysRecordedAndPrintedByLevelDeveloperAndQuiet) {
    struct Case {
        int level;
        int developer;
        bool quiet;
        bool printed;
    } const cases[] = {
        {1, 0, false, true},  {2, 0, false, false}, {2, 1, false, true}, {3, 0, false, true},
        {4, 0, false, true},  {1, 0, true, false},  {2, 2, true, false}, {4, 0, true, false},
    };
    // Level 2 is the one level here that depends on developer: hidden at 0, printed at 1. Quiet
    // hides levels 1, 2 and 4, even with developer at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " developer " << c.developer << " quiet " << c.quiet);
        // A new log for each row keeps the expected count of alerts at one.
        host::Log fresh;
        fresh.SetDeveloper(c.developer);
        fresh.SetQuiet(c.quiet);
        testing::internal::CaptureStdout();
        fresh.ConsoleMessage(c.level, "alert text\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed ? "alert text\n" : "");
        ASSERT_EQ(fresh.Alerts().size(), 1u);
        EXPECT_EQ(fresh.Alerts()[0].level, c.level);
        EXPECT_EQ(fresh.AlertsAt(c.level), std::vector<std::string>{"alert text\n"});
        EXPECT_TRUE(fresh.LogLines().empty());
    }
}

TEST_F(LogTest, LevelFiveIsALogLinePrintedEvenWhenQuiet) {
    log.SetQuiet(true);
    log.SetFrame(42);
    testing::internal::CaptureStdout();
    log.ConsoleMessage(5, "\"Alice<1><ID_1><>\" say \"hi\"\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "L 11/14/2023 - 22:13:20: \"Alice<1><ID_1><>\" say \"hi\"\n");
    // The stored line is the bare text; the stamp is added only on the way out.
    EXPECT_EQ(log.LogLines(), std::vector<std::string>{"\"Alice<1><ID_1><>\" say \"hi\"\n"});
    ASSERT_EQ(log.Alerts().size(), 1u);
    EXPECT_EQ(log.Alerts()[0].frame, 42);
}

TEST_F(LogTest, TextIsNeverAFormat) {
    testing::internal::CaptureStdout();
    // Used as a format, %n would write through an argument that was never passed. The text has to
    // come out unchanged, with %% still two characters.
    log.ConsoleMessage(1, "%s%n%d%%\n");
    log.Print("100% %x\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "%s%n%d%%\n100% %x\n");
    // Only Print feeds ConsoleOutput; the alert before it is not in the list.
    EXPECT_EQ(log.ConsoleOutput(), std::vector<std::string>{"100% %x\n"});
}

TEST_F(LogTest, EngineErrorsArePrintedEvenWhenQuiet) {
    log.SetQuiet(true);
    testing::internal::CaptureStdout();
    log.EngineError("MessageEnd without MessageBegin");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: MessageEnd without MessageBegin\n");
    // The prefix and the newline belong to the printed form, not to the stored one.
    EXPECT_EQ(log.EngineErrors(), std::vector<std::string>{"MessageEnd without MessageBegin"});
}

TEST_F(LogTest, SawSearchesConsoleOutputAndAlerts) {
    log.SetQuiet(true);
    log.Print("Server logging off\n");
    log.ConsoleMessage(2, "GibShooter Body is <= 1!\n");
    EXPECT_TRUE(log.Saw("logging off"));
    EXPECT_TRUE(log.Saw("Body is <= 1"));
    EXPECT_FALSE(log.Saw("not said"));
    log.Clear();
    EXPECT_FALSE(log.Saw("logging off"));
    EXPECT_TRUE(log.Alerts().empty());
}

TEST_F(LogTest, LogLinesGoToTheFileOnlyWhileLogging) {
    host_test::TempGameDir game;
    const std::string path = game.Path() + "/logs/server.log";
    log.SetQuiet(true);
    // Naming the file does not start logging, so "before" must not reach it.
    log.SetLogFile(path);
    testing::internal::CaptureStdout();
    log.ConsoleMessage(5, "before\n");
    log.SetLogging(true);
    log.ConsoleMessage(5, "during\n");
    log.ConsoleMessage(1, "an alert is not a log line\n");
    log.SetLogging(false);
    log.ConsoleMessage(5, "after\n");
    // Level 5 prints even when quiet, so the output is captured and dropped here. The capture must
    // be ended before another one can begin.
    testing::internal::GetCapturedStdout();
    // The log object still exists at this point, so the line must already have been written out to
    // the file.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "L 11/14/2023 - 22:13:20: during\n");
}

}  // namespace
