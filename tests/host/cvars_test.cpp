// Console variables: module records rewritten in place, engine records,
// names, numbers and the engine's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "host/log.h"
#include "temp_game_dir.h"

namespace {

// A console over a temporary game directory. Its exec command is registered here so that a script
// can set a variable just as a typed line does.
class CvarTest : public ::testing::Test {
protected:
    CvarTest() : files(game.Path()), console(files, log) {
        log.SetQuiet(true);
        console.AddCommand("exec", [this] { console.Exec(console.Argv(1)); });
    }
    host_test::TempGameDir game;
    host::Files files;
    host::Log log;
    host::Console console;
};

TEST_F(CvarTest, ModuleRecordIsRewrittenInPlaceByEveryKindOfSet) {
    // The record starts with the text "5" but a value of 0. Registering it has to parse the text
    // and fill in the number.
    cvar_record_s record{"sr_test", "5", FCVAR_SERVER | FCVAR_UNLOGGED, 0.f, nullptr};
    console.RegisterModuleCvar(&record);
    EXPECT_EQ(record.value, 5.f);
    // 260 is 4 for FCVAR_SERVER plus 256 for FCVAR_UNLOGGED.
    EXPECT_EQ(record.flags, 260);
    // Find gives the address of the caller's own record, not of a copy. The module reads its
    // record directly, so every set has to write there.
    EXPECT_EQ(console.Find("SR_Test"), &record);

    std::vector<cvar_record_s*> changed;
    // Hooked up after registration, so that only later changes are collected.
    console.onCvarChanged = [&](cvar_record_s* c) { changed.push_back(c); };
    game.Put("set.cfg", "sr_test 11\n");
    struct Case {
        const char* how;
        std::function<void()> set;
        const char* text;
        float value;
    } const cases[] = {
        {"console line", [&] { console.Run("sr_test 7"); }, "7", 7.f},
        {"console line, other case", [&] { console.Run("SR_TEST \"7.5\""); }, "7.5", 7.5f},
        {"buffer", [&] { console.Append("sr_test 8\n"); console.Execute(); }, "8", 8.f},
        {"exec", [&] { console.Run("exec set.cfg"); }, "11", 11.f},
        {"Set", [&] { console.Set("sr_test", "-3"); }, "-3", -3.f},
        {"SetFloat", [&] { console.SetFloat("sr_test", 0.5f); }, "0.5", 0.5f},
        {"SetDirect", [&] { console.SetDirect(&record, "garbage"); }, "garbage", 0.f},
    };
    // Whichever way the set arrives, the record, the lookups by name and the callback must agree.
    // The list is cleared first, so comparing it with a single pointer also proves that one set
    // reports exactly one change. Text that is no number, such as "garbage", is kept as it is and
    // reads as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        changed.clear();
        c.set();
        EXPECT_STREQ(record.string, c.text);
        EXPECT_EQ(record.value, c.value);
        EXPECT_STREQ(console.GetString("sr_test"), c.text);
        EXPECT_EQ(console.GetFloat("sr_test"), c.value);
        EXPECT_EQ(changed, std::vector<cvar_record_s*>{&record});
    }
    EXPECT_EQ(record.flags, 260) << "flags are kept through every set";
    EXPECT_STREQ(record.name, "sr_test");
}

// Callers may hold on to the pointer GetString returned. A set therefore has to put its text
// somewhere else instead of overwriting or freeing the old one.
TEST_F(CvarTest, TextsHandedOutStayValidAfterLaterSets) {
    cvar_record_s record{"sr_text", "first", 0, 0.f, nullptr};
    console.RegisterModuleCvar(&record);
    const char* before = console.GetString("sr_text");
    // A different text each time, from 0.25 to 99.25, so no set is a repeat of the one before.
    for (int i = 0; i < 100; ++i) console.SetFloat("sr_text", static_cast<float>(i) + 0.25f);
    EXPECT_STREQ(before, "first");
}

// A lookup by name has a harmless answer for a name that does not exist, so only users of Find
// must check for null.
TEST_F(CvarTest, UnknownNamesAreNullEmptyAndZero) {
    EXPECT_EQ(console.Find("no_such_cvar"), nullptr);
    EXPECT_STREQ(console.GetString("no_such_cvar"), "");
    EXPECT_EQ(console.GetFloat("no_such_cvar"), 0.f);
    console.Run("no_such_cvar 1");
    EXPECT_TRUE(log.Saw("Unknown command \"no_such_cvar\""));
    EXPECT_EQ(console.Find("no_such_cvar"), nullptr) << "typing a name does not create a cvar";
}

// The reply uses the registered spelling, not the typed one.
TEST_F(CvarTest, TypingANameReadsItBack) {
    console.AddEngineCvar("hostname", "My Server");
    console.Run("HostName");
    EXPECT_TRUE(log.Saw("\"hostname\" is \"My Server\""));
}

// The first definition stays, whether the later one differs only in case or comes from the module
// after an engine variable of that name. Here sv_gravity keeps 800 although the module's record
// says 1.
TEST_F(CvarTest, ASecondRecordOfTheSameNameIsRefused) {
    cvar_record_s first{"sr_dup", "1", 0, 0.f, nullptr};
    cvar_record_s second{"SR_DUP", "2", 0, 0.f, nullptr};
    console.RegisterModuleCvar(&first);
    console.RegisterModuleCvar(&second);
    EXPECT_EQ(console.Find("sr_dup"), &first);
    EXPECT_TRUE(log.Saw("already defined"));
    cvar_record_s clash{"sv_gravity", "1", 0, 0.f, nullptr};
    console.AddEngineCvar("sv_gravity", "800");
    console.RegisterModuleCvar(&clash);
    EXPECT_EQ(console.GetFloat("sv_gravity"), 800.f);
}

TEST_F(CvarTest, NumbersFromText) {
    struct Case {
        const char* text;
        float value;
    } const cases[] = {{"12", 12.f}, {" 2.5", 2.5f}, {"12abc", 12.f}, {"abc", 0.f}, {"", 0.f},
                       {"-0.75", -0.75f}, {"1e999", 0.f}, {"nan", 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Nothing registered "num" beforehand: Set creates the variable, unlike typing an unknown
        // name. The text is stored unchanged even when the number falls back to 0, as it does for
        // "1e999", which is too large, and for "nan". Otherwise the leading number counts, so
        // "12abc" is 12.
        console.Set("num", c.text);
        EXPECT_STREQ(console.GetString("num"), c.text);
        EXPECT_EQ(console.GetFloat("num"), c.value);
    }
}

// The text is shortened but the number is not: -0.70710678 is written as "-0.707107", yet GetFloat
// must return the original float rather than the text parsed again. Large whole numbers are
// written out without an exponent, and both negative zero and NaN become "0".
TEST_F(CvarTest, SetFloatWritesShortTextAndKeepsTheExactValue) {
    struct Case {
        float value;
        const char* text;
    } const cases[] = {{1.f, "1"},
                       {0.5f, "0.5"},
                       {-0.70710678f, "-0.707107"},
                       {369.f, "369"},
                       {1234567.f, "1234567"},
                       {0.1f, "0.1"},
                       {-0.f, "0"},
                       {std::numeric_limits<float>::quiet_NaN(), "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        console.SetFloat("f", c.value);
        EXPECT_STREQ(console.GetString("f"), c.text);
        // NaN compares unequal to everything, itself included, so only its text can be checked
        // this way.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(console.GetFloat("f"), c.value);
        }
    }
}

// Setting the variable must change the log's level at once. Quiet is switched off because the
// check is on the printed output: the level 2 message is dropped at developer 0 and printed at
// developer 1.
TEST_F(CvarTest, DeveloperReachesTheLog) {
    console.AddEngineCvar("developer", "0");
    log.SetQuiet(false);
    testing::internal::CaptureStdout();
    log.ConsoleMessage(2, "hidden\n");
    console.Run("developer 1");
    log.ConsoleMessage(2, "shown\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
}

TEST_F(CvarTest, ADeveloperLevelBeyondAnIntIsTheHighestLevel) {
    // The float went to an int unchecked: undefined beyond its range.
    console.AddEngineCvar("developer", "0");
    log.SetQuiet(false);
    for (const char* value : {"7.7e28", "nan", "-1e30"}) {
        SCOPED_TRACE(value);
        // Run before the capture starts, so that anything printed while setting the variable is
        // not mistaken for the message.
        console.Run(std::string("developer ") + value);
        testing::internal::CaptureStdout();
        log.ConsoleMessage(2, "detail\n");
        const bool shown = testing::internal::GetCapturedStdout() == "detail\n";
        // Only 7.7e28, a valid float far beyond an int, lets the detail message through. NaN and
        // the huge negative value must both leave it hidden.
        EXPECT_EQ(shown, std::strcmp(value, "7.7e28") == 0);
    }
}

TEST_F(CvarTest, EngineCvarsHaveTheirDefaults) {
    host::RegisterEngineCvars(console, 12);
    struct Row {
        const char* name;
        const char* value;
    } const rows[] = {
        {"deathmatch", "1"},        {"coop", "0"},           {"teamplay", "0"},
        {"maxplayers", "12"},       {"hostname", "Sorrel"},  {"skill", "1"},
        {"sv_cheats", "0"},         {"sv_aim", "0"},         {"developer", "0"},
        {"sv_gravity", "800"},      {"sv_maxspeed", "320"},  {"sv_stepsize", "18"},
        {"sv_maxvelocity", "2000"}, {"mp_footsteps", "1"},   {"edgefriction", "2"},
        {"suitvolume", "0.25"},     {"sv_zmax", "4096"},     {"sv_skyname", ""},
        {"sv_skyvec_z", "0"},       {"mapcyclefile", "mapcycle.txt"},
        {"lservercfgfile", "listenserver.cfg"},              {"violence_hgibs", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Needed before the text is compared: a missing variable also reads as an empty string, so
        // the sv_skyname row would pass without it.
        ASSERT_NE(console.Find(row.name), nullptr);
        EXPECT_STREQ(console.GetString(row.name), row.value);
    }
    // The rows compare texts only; this confirms that the number was parsed along with the text.
    EXPECT_GT(console.GetFloat("suitvolume"), 0.05f);
    // The module registers these itself, with its own records.
    EXPECT_EQ(console.Find("sv_alltalk"), nullptr);
    EXPECT_EQ(console.Find("voice_serverdebug"), nullptr);
}

}  // namespace
