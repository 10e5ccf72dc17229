// The engine's level-free console commands, driven as an operator types them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/console.h"
#include "host/files.h"
#include "host/log.h"
#include "host/messages.h"
#include "host/random.h"
#include "support/fixture.h"
#include "temp_game_dir.h"

namespace {

// Runs console command lines against real host services and reads the effect back from the log,
// the cvars, the message echo switch, the random source or a file on disk. The constructor wires
// the services together and registers the cvars and commands, so each test starts with a fresh
// console and an empty game directory. Run carries out a line at once, while Append queues text
// that Execute then works through.
class ServiceCommandsTest : public ::testing::Test {
protected:
    ServiceCommandsTest() : files(game.Path()), console(files, log), messages(log) {
        log.SetQuiet(true);
        // The 8 becomes the value of maxplayers, which the cvarlist test looks for.
        host::RegisterEngineCvars(console, 8);
        host::RegisterServiceCommands(console, log, messages, random);
    }
    // Declaration order matters: files needs the directory's path, console needs files and log,
    // and messages needs log. Destruction runs backwards, so the directory is removed last.
    host_test::TempGameDir game;
    host::Files files;
    host::Log log;
    host::Console console;
    host::Messages messages;
    host::Random random;
};

TEST_F(ServiceCommandsTest, EchoPrintsItsWords) {
    // Quotes group words and are dropped, the run of spaces becomes one, and %s must come out
    // untouched, not be taken as a format.
    console.Run("echo hello   \"big world\" 100%s");
    EXPECT_EQ(log.ConsoleOutput().back(), "hello big world 100%s\n");
}

TEST_F(ServiceCommandsTest, ExecAndCvarsFromAScript) {
    // The gravity line comes after the missing script, so it shows that a failed exec doesn't stop
    // the rest.
    game.Put("server.cfg", "hostname \"Test Server\"\nexec extra.cfg\nexec missing.cfg\nsv_gravity 600\n");
    game.Put("extra.cfg", "deathmatch 0\n");
    console.Append("exec server.cfg\n");
    console.Execute();
    EXPECT_STREQ(console.GetString("hostname"), "Test Server");
    EXPECT_EQ(console.GetFloat("deathmatch"), 0.f);
    EXPECT_EQ(console.GetFloat("sv_gravity"), 600.f);
    EXPECT_TRUE(log.Saw("couldn't exec missing.cfg"));
    console.Run("exec");
    EXPECT_TRUE(log.Saw("exec <filename>"));
}

TEST_F(ServiceCommandsTest, WaitDefersTheRestToLaterFrames) {
    console.Append("sv_gravity 100; wait 2; sv_gravity 200\n");
    // Sets gravity to 100 and stops at the wait; the remainder stays queued until two wait frames
    // have been consumed.
    console.Execute();
    int frames = 0;
    while (console.GetFloat("sv_gravity") != 200.f && frames < 10) {
        ++frames;
        console.ConsumeWaitFrame();
        console.Execute();
    }
    EXPECT_EQ(frames, 2);
}

TEST_F(ServiceCommandsTest, MsglogSwitchesTheMessageEcho) {
    console.Run("msglog on");
    EXPECT_TRUE(messages.echo);
    console.Run("msglog off");
    EXPECT_FALSE(messages.echo);
    console.Run("msglog maybe");
    EXPECT_FALSE(messages.echo);
    EXPECT_TRUE(log.Saw("msglog on|off"));
}

TEST_F(ServiceCommandsTest, RandomQueuesNumbersAndSkipsTheRest) {
    console.Run("random 3 0.5 x7 -2");
    EXPECT_TRUE(log.Saw("\"x7\" is not a number"));
    // Draws take the queued numbers in order, whether asked for as Int or Float: 3, 0.5, then -2,
    // with x7 leaving no gap.
    EXPECT_EQ(random.Int(0, 10), 3);
    EXPECT_EQ(random.Float(0, 1), 0.5f);
    EXPECT_EQ(random.Int(-5, 5), -2);
    EXPECT_EQ(random.Calls().size(), 3u);
}

TEST_F(ServiceCommandsTest, LogOnWritesServerLogLinesUnderTheGameDirectory) {
    console.Run("log on");
    EXPECT_TRUE(log.Logging());
    // 1700000000 seconds is 22:13:20 on 14 November 2023 in universal time; the switch to
    // universal time keeps the expected text the same in any time zone.
    log.SetFixedTime(1700000000);
    host_test::UseUniversalTime();
    log.ConsoleMessage(5, "Server cvar \"sv_gravity\" = \"800\"\n");
    console.Run("log off");
    EXPECT_FALSE(log.Logging());
    log.ConsoleMessage(5, "not written\n");
    std::string text;
    ASSERT_TRUE(files.Read("logs/server.log", text));
    EXPECT_EQ(text, "L 11/14/2023 - 22:13:20: Server cvar \"sv_gravity\" = \"800\"\n");
}

TEST_F(ServiceCommandsTest, CvarlistListsEveryVariable) {
    console.Run("cvarlist");
    EXPECT_TRUE(log.Saw("\"sv_gravity\" is \"800\""));
    EXPECT_TRUE(log.Saw("\"maxplayers\" is \"8\""));
    // Taken from the console itself, so adding a cvar doesn't break the test.
    const std::string count = std::to_string(console.AllCvars().size()) + " console variables";
    EXPECT_TRUE(log.Saw(count)) << count;
}

}  // namespace
