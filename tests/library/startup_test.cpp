// Server start-up through the host: what GameDLLInit registers and in which
// order, the server commands, and the skill script run before the first map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/entry_api.h"
#include "host/module_image.h"
#include "support/cvar_table.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// ---- the calls GameDLLInit makes, recorded on their way to the host ---------------
struct Call {
    std::string op;  // "GetCvarPointer", "RegisterCvar", "AddServerCommand", "ServerCommand"
    std::string name;
    std::string value;  // a record's text at registration
    // Flags and number keep their zeros for the calls that carry just a name or a text.
    int flags = 0;
    float number = 0.f;  // a record's value at registration
};

// Makes an entry for the calls without a record, leaving value, flags and number at their
// defaults. For a server command the name holds the whole text, line end included.
Call Named(const std::string& op, const std::string& name) {
    Call call;
    call.op = op;
    call.name = name;
    return call;
}

// The engine table holds plain function pointers with no room for an object, so the recorders
// reach the list and the tables through globals.
std::vector<Call> g_calls;
// Keeps the host's own entries, through which the recorders pass each call on. They must not go
// through the recording table, or they would call themselves.
enginefuncs_s g_hostTable;
// Lives as long as the process, so a module that keeps the pointer to its table still has a valid
// one after binding.
enginefuncs_s g_recordingTable;
// The library's real binding function. Bind fills it in, and RecordingGive calls it.
GiveFnptrsToDllFn g_moduleGive = nullptr;

// Notes the call before passing it on, so the list follows the order in which the module made its
// calls. A null name is written as a word, because building a string from a null pointer is
// undefined.
cvar_record_s* RecordGetCvarPointer(const char* name) {
    g_calls.push_back(Named("GetCvarPointer", name ? name : "(null)"));
    return g_hostTable.GetCvarPointer(name);
}
// Copies text, flags and value out of the record before the host sees it. Keeping the pointer
// instead would show whatever the record holds later, after the host or a script has changed it.
void RecordRegisterCvar(cvar_record_s* cvar) {
    g_calls.push_back(Call{"RegisterCvar", cvar->name ? cvar->name : "(null)", cvar->string ? cvar->string : "(null)",
                           cvar->flags, cvar->value});
    g_hostTable.RegisterCvar(cvar);
}
void RecordAddServerCommand(const char* name, ServerCommandFn handler) {
    g_calls.push_back(Named("AddServerCommand", name ? name : "(null)"));
    g_hostTable.AddServerCommand(name, handler);
}
// Passes the command on as well as noting it, so the skill script is still queued and start-up
// goes on as usual.
void RecordServerCommand(const char* text) {
    g_calls.push_back(Named("ServerCommand", text ? text : "(null)"));
    g_hostTable.ServerCommand(text);
}

// Stands in for the library's binding function. It takes two copies of the host's table, swaps
// four entries in the second and hands that one to the module; the other entries still lead
// straight to the host.
void SORREL_BINDING_CALL RecordingGive(enginefuncs_s* table, globalvars_t* globals) {
    g_hostTable = *table;
    g_recordingTable = *table;
    g_recordingTable.GetCvarPointer = RecordGetCvarPointer;
    g_recordingTable.RegisterCvar = RecordRegisterCvar;
    g_recordingTable.AddServerCommand = RecordAddServerCommand;
    g_recordingTable.ServerCommand = RecordServerCommand;
    g_moduleGive(&g_recordingTable, globals);
}

// Binds the built library with the recording table in between, so that the
// one GameDLLInit of the process is seen call by call. The game directory is
// empty: no script changes a default.
class StartupCallsTest : public WithGameDir<HostTest> {
protected:
    // Opens the library by hand and looks up its two binding functions, then gives the server
    // RecordingGive in place of the real one. The entity functions go through unchanged. On
    // failure it returns false with a text in error.
    bool Bind(std::string* error) override {
        void* handle = host::image::Open(host::DefaultModulePath(), *error);
        if (!handle) return false;
        // Must be set before BindLinked, which is given RecordingGive, and that calls through this
        // pointer.
        g_moduleGive = reinterpret_cast<GiveFnptrsToDllFn>(host::image::Symbol(handle, "GiveFnptrsToDll"));
        auto api2 = reinterpret_cast<GetEntityAPI2Fn>(host::image::Symbol(handle, "GetEntityAPI2"));
        if (!g_moduleGive || !api2) {
            *error = "the library lacks its binding functions";
            return false;
        }
        return server_->BindLinked(RecordingGive, api2, error);
    }
};

// Builds the full list of expected calls in order and compares it entry by entry with the recorded
// one, so a call that is missing, extra or out of place shows up.
TEST_F(StartupCallsTest, LooksUpEngineVariablesRegistersEveryVariableOnceThenAddsCommandsThenQueuesSkillScript) {
    std::vector<Call> expected;
    for (const char* name : {"sv_gravity", "sv_aim", "mp_footsteps"}) expected.push_back(Named("GetCvarPointer", name));
    const std::vector<cvar_table::Row> rows = cvar_table::All();
    for (const cvar_table::Row& row : rows)
        expected.push_back(Call{"RegisterCvar", row.name, row.value, row.flags, std::strtof(row.value, nullptr)});
    for (const std::string& name : cvar_table::ServerCommands()) expected.push_back(Named("AddServerCommand", name));
    expected.push_back(Named("ServerCommand", "exec skill.cfg\n"));

    // Stops the test on a different length, since the loop below uses one index for both lists.
    ASSERT_EQ(g_calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + ": " + expected[i].op + " " + expected[i].name);
        EXPECT_EQ(g_calls[i].op, expected[i].op);
        EXPECT_EQ(g_calls[i].name, expected[i].name);
        // Lookups and commands have no record, so value, flags and number are compared for
        // registrations alone.
        if (expected[i].op != "RegisterCvar") continue;
        EXPECT_EQ(g_calls[i].value, expected[i].value);
        EXPECT_EQ(g_calls[i].flags, expected[i].flags);
        EXPECT_FLOAT_EQ(g_calls[i].number, expected[i].number) << "the record carries its default's value";
    }

    // The counts by kind, and no name twice.
    std::map<std::string, int> byKind;
    std::set<std::string> names;
    for (const Call& call : g_calls) {
        if (call.op != "RegisterCvar") continue;
        // Inserting into a set reports false for a name it already holds, which reveals a second
        // registration.
        EXPECT_TRUE(names.insert(call.name).second) << call.name << " registered twice";
        const std::string prefix = call.name.substr(0, 3);
        // Sorts by the first three characters: sk_plr_rpg1 counts as skill, sr_guns as
        // modification, and mp_teamlist, having neither prefix, as general. The three counts below
        // add up to 332.
        ++byKind[prefix == "sk_" ? "skill" : prefix == "sr_" ? "modification" : "general"];
    }
    EXPECT_EQ(names.size(), 332u);
    EXPECT_EQ(byKind["general"], 18);
    EXPECT_EQ(byKind["skill"], 249);
    EXPECT_EQ(byKind["modification"], 65);
    // The host must not have refused a name as taken, which the module's own calls would not show.
    EXPECT_FALSE(server_->Logs().Saw("already defined"));
}

TEST_F(StartupCallsTest, EveryRecordIsTheEnginesAfterwards) {
    // The engine keeps the module's records: each name answers a record
    // holding the default, and a console set reaches it.
    host::Console& console = server_->Con();
    for (const cvar_table::Row& row : cvar_table::All()) {
        const cvar_record_s* cvar = console.Find(row.name);
        ASSERT_NE(cvar, nullptr) << row.name;
        // Compares the text as well as the flags, so a default that was rewritten on its way into
        // the console is noticed.
        EXPECT_STREQ(cvar->string, row.value) << row.name;
        EXPECT_EQ(cvar->flags, row.flags) << row.name;
    }
    // Two commands in one text, parted by a line end. The values are then read from the records
    // themselves, so the change must have reached them as numbers.
    server_->Command("sr_bantime 45\nsk_plr_crowbar2 17\n");
    EXPECT_FLOAT_EQ(console.Find("sr_bantime")->value, 45.f);
    EXPECT_FLOAT_EQ(console.Find("sk_plr_crowbar2")->value, 17.f);
}

// ---- start-up on the bundled game directory ------------------------------------

class StartupTest : public HostTest {};

// These defaults hold lists or hex digits, so they are compared as text; as numbers they would
// tell little.
TEST_F(StartupTest, ListValuesReadTheirDefaultsAfterStartUp) {
    EXPECT_STREQ(S().Con().GetString("sr_guns"), "crowbar;357;9mmhandgun");
    EXPECT_STREQ(S().Con().GetString("mp_teamlist"), "hgrunt;scientist");
    EXPECT_STREQ(S().Con().GetString("sr_snarktrails"), "0AE00AC8");
}

// Each command alone (or one word short) prints its usage and changes
// nothing; markspawnpoints takes no words and, with no spawn point, says
// nothing at all.
TEST_F(StartupTest, EveryServerCommandShortOfWordsAnswersWithItsUsage) {
    struct Usage {
        const char* line;
        const char* usage;
    };
    // The rows follow the order of cvar_table::ServerCommands(), because the loop pairs the two by
    // index. A command added to that table needs a row at the same place here.
    const Usage cases[] = {
        {"s", "Not enough arguments.\nUSAGE: s \"<string>\"\n"},
        {"w 7", "Not enough arguments.\nUSAGE: w <PlayerUID> \"<string>\"\n"},
        {"markspawnpoints", nullptr},
        {"sspeak", "Not enough arguments.\nUSAGE: sspeak \"<vox string>\"\n"},
        {"create weapon_mp5 0 0 64", "Not enough arguments.\nUSAGE: create <entity> <xpos> <ypos> <zpos> <y angle>\n"},
        {"remove", "Not enough arguments.\nUSAGE: remove <entity name>\n"},
        {"delete weapon_mp5 0 0", "Not enough arguments.\nUSAGE: delete <entity name> <xpos> <ypos> <zpos>\n"},
        {"replace weapon_mp5", "Not enough arguments.\nUSAGE: replace <entity> <with entity>\n"},
        {"info", "Not enough arguments.\nUSAGE: info <PlayerUID>\n"},
        {"llama", "Not enough arguments.\nUSAGE: llama <PlayerUID>\n"},
        {"unllama", "Not enough arguments.\nUSAGE: unllama <PlayerUID>\n"},
    };
    // Stops before the loop if the tables differ in length, which would otherwise read past the
    // end of cases.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), cvar_table::ServerCommands().size());
    for (std::size_t i = 0; i < cvar_table::ServerCommands().size(); ++i) {
        const std::string& name = cvar_table::ServerCommands()[i];
        // A search that may match at position 0 alone tests for a prefix, and so catches a row
        // that has slipped out of step with the command names.
        ASSERT_EQ(std::string(cases[i].line).rfind(name, 0), 0u) << name;
        ASSERT_TRUE(S().Con().HasCommand(name)) << name;
        // Cleared for each command, so that the output compared below is this command's own.
        S().Logs().Clear();
        S().Command(cases[i].line);
        // A null usage turns into an empty list, which demands silence; otherwise exactly one
        // output entry with the full text is expected.
        const std::vector<std::string> expected =
            cases[i].usage ? std::vector<std::string>{cases[i].usage} : std::vector<std::string>{};
        EXPECT_EQ(S().Logs().ConsoleOutput(), expected) << name;
        EXPECT_TRUE(S().Logs().LogLines().empty()) << name;
    }
}

// The damage, health and charge values the game reads: the bundled script
// must give each one a value above zero at every level.
TEST_F(StartupTest, BundledSkillScriptGivesEveryReadValueAtEveryLevel) {
    // Names are given without the leading sk_ and the level digit, which the loop adds: plr_rpg
    // stands for sk_plr_rpg1, sk_plr_rpg2 and sk_plr_rpg3.
    const char* const read[] = {
        "plr_crowbar",      "plr_9mm_bullet",   "plr_357_bullet", "plr_9mmAR_bullet",      "plr_9mmAR_grenade",
        "plr_buckshot",     "plr_xbow_bolt_client", "plr_xbow_bolt_monster", "plr_rpg", "plr_gauss",
        "plr_egon_narrow",  "plr_egon_wide",    "plr_hand_grenade", "plr_satchel",         "plr_tripmine",
        "9mm_bullet",       "9mmAR_bullet",     "12mm_bullet",    "hornet_dmg",            "suitcharger",
        "battery",          "healthcharger",    "healthkit",      "snark_health",          "snark_dmg_bite",
        "snark_dmg_pop",    "scientist_heal",
    };
    // Checked first because back() on an empty list is undefined.
    ASSERT_TRUE(S().ServerCommands().size() >= 1);
    EXPECT_EQ(S().ServerCommands().back(), "exec skill.cfg\n");
    // The console takes a line whose first word it does not know for an unknown command, so a
    // misspelt variable in the script would show here.
    EXPECT_FALSE(Saw("Unknown command")) << "every line of the script names a variable";
    EXPECT_FALSE(Saw("couldn't exec"));
    for (const char* name : read)
        for (int level = 1; level <= 3; ++level) {
            const std::string variable = std::string("sk_") + name + std::to_string(level);
            // Zero is what a variable keeps when the script leaves it out, as the crowbar test
            // further down shows, so a value above zero means that the script set it.
            EXPECT_GT(S().Con().GetFloat(variable), 0.f) << variable;
        }
    // Every variable the script names exists, and the hit-group multipliers
    // keep their defaults.
    for (int level = 1; level <= 3; ++level) {
        // The head multiplier is 2 for players and monsters alike, and the four other groups stay
        // at 1, so a hit there costs just the plain damage.
        const std::string digit = std::to_string(level);
        EXPECT_FLOAT_EQ(S().Con().GetFloat("sk_player_head" + digit), 2.f);
        EXPECT_FLOAT_EQ(S().Con().GetFloat("sk_monster_head" + digit), 2.f);
        for (const char* group : {"chest", "stomach", "arm", "leg"}) {
            EXPECT_FLOAT_EQ(S().Con().GetFloat(std::string("sk_player_") + group + digit), 1.f);
            EXPECT_FLOAT_EQ(S().Con().GetFloat(std::string("sk_monster_") + group + digit), 1.f);
        }
    }
}

// Takes the text of the console's variables before and after running both scripts. Maps keyed by
// name make the comparison independent of the console's order, and a variable that a script
// created would show up as a difference too.
TEST_F(StartupTest, BundledGameAndServerScriptsChangeNoVariable) {
    std::map<std::string, std::string> before;
    for (const cvar_record_s* cvar : S().Con().AllCvars()) before[cvar->name] = cvar->string;
    // Drops the messages of start-up, so that the two checks after the scripts concern these
    // scripts.
    S().Logs().Clear();
    S().Command("exec game.cfg\nexec server.cfg\n");
    EXPECT_FALSE(Saw("couldn't exec"));
    EXPECT_FALSE(Saw("Unknown command"));
    std::map<std::string, std::string> after;
    for (const cvar_record_s* cvar : S().Con().AllCvars()) after[cvar->name] = cvar->string;
    EXPECT_EQ(before, after);
}

// ---- the skill script of a game directory of the test's own -----------------------

class SkillScriptTest : public WithGameDir<HostTest> {
protected:
    // Value reads a variable as a number and Text as the string it holds. The two can differ: a
    // variable set to a word keeps the word as text and reads 0 as a number.
    float Value(const char* name) { return S().Con().GetFloat(name); }
    std::string Text(const char* name) { return S().Con().GetString(name); }
};

// Supplies a script that sets levels 1 and 3 and skips 2, with one value bare and one in quotes,
// so one start-up shows both ways of writing and the gap between them.
class OwnSkillScriptTest : public SkillScriptTest {
    void PutFiles() override { game_.Put("skill.cfg", "sk_plr_crowbar1 33\nsk_plr_crowbar3 \"44.5\"\n"); }
};

TEST_F(OwnSkillScriptTest, RunsBeforeTheFirstMap) {
    // With no map running, the values below can come from nowhere but the script run at start-up.
    ASSERT_FALSE(S().LevelActive());
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar1"), 33.f);
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar2"), 0.f) << "a level the script leaves out keeps its default";
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar3"), 44.5f);
}

// Puts no file in place, so the server starts in a game directory that has no skill.cfg.
class MissingSkillScriptTest : public SkillScriptTest {};

TEST_F(MissingSkillScriptTest, IsNotedAndEveryDefaultStays) {
    EXPECT_TRUE(Saw("couldn't exec skill.cfg"));
    // Compares the text of each variable in the table, not just the skill values, so that a failed
    // script cannot have touched the others.
    for (const cvar_table::Row& row : cvar_table::All()) EXPECT_STREQ(S().Con().GetString(row.name), row.value);
    // The server goes on.
    S().Command("sk_plr_crowbar1 12\n");
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar1"), 12.f);
}

class BrokenSkillScriptTest : public SkillScriptTest {
    // Each line is broken in its own way: a word for a number, digits followed by letters, bytes
    // that are no command with format signs among them, a quote left open, a name without a value,
    // and a number too large for a float. The good line for sk_plr_rpg2 comes right after the open
    // quote, to show that the quote ends with its line.
    void PutFiles() override {
        game_.Put("skill.cfg",
                  "sk_plr_crowbar1 banana\n"
                  "sk_plr_crowbar2 \"12abc\"\n"
                  "\x01\x02\xff junk line %s%n\n"
                  "sk_plr_rpg1 \"never closed\n"
                  "sk_plr_rpg2 90\n"
                  "sk_plr_rpg3\n"
                  "sk_plr_satchel1 1e999\n");
    }
};

TEST_F(BrokenSkillScriptTest, GarbageReadsZeroAndTheRestOfTheScriptStillRuns) {
    // The set itself succeeded and the word is stored as given; just its reading as a number
    // fails.
    EXPECT_EQ(Text("sk_plr_crowbar1"), "banana");
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar1"), 0.f) << "garbage reads 0";
    EXPECT_FLOAT_EQ(Value("sk_plr_crowbar2"), 12.f) << "leading digits count";
    // The junk line must be reported like any other unknown word, and its %s and %n must not stop
    // the run.
    EXPECT_TRUE(Saw("Unknown command"));
    EXPECT_FLOAT_EQ(Value("sk_plr_rpg1"), 0.f) << "the unbalanced quote gives text, not a number";
    EXPECT_FLOAT_EQ(Value("sk_plr_rpg2"), 90.f) << "the line after a broken one still runs";
    // The text is still the default, so a name without a value was not taken as setting it to
    // nothing.
    EXPECT_EQ(Text("sk_plr_rpg3"), "0") << "a name alone only asks for the value";
    // The overflow gives 0 and not infinity, which would otherwise go on into whatever uses the
    // value.
    EXPECT_FLOAT_EQ(Value("sk_plr_satchel1"), 0.f) << "an overflowing number is no number";
    EXPECT_EQ(Text("sk_player_head1"), "2") << "untouched variables keep their defaults";
    EXPECT_EQ(Text("sr_guns"), "crowbar;357;9mmhandgun");
}

}  // namespace
}  // namespace host_test
