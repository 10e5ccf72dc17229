// The skill record and the module's own reads of its variables, on the real
// host with the module linked in (GameDLLInit has registered everything).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/skill.h"
#include "fake_engine.h"
#include "linked_host.h"
#include "support/cvar_table.h"

namespace {

class SkillTest : public linked::LinkedHostTest {
protected:
    void Set(const std::string& name, const std::string& value) { S().Con().Set(name, value); }
    int ZeroReports(const std::string& variable) {
        const std::string report = "\n\n** GetSkillCVar Got a zero for " + variable + " **\n\n";
        const std::vector<std::string> alerts = S().Logs().AlertsAt(1);
        return static_cast<int>(std::count(alerts.begin(), alerts.end(), report));
    }
};

TEST_F(SkillTest, GetSkillCvarReadsTheVariableOfTheRecordsLevel) {
    struct Case {
        int level;
        const char* value;   // set on "sk_plr_crowbar<level>", null for none
        float expected;
        bool reported;       // the zero report for "sk_plr_crowbar<level>"
    };
    const Case cases[] = {
        {1, "11", 11.f, false},
        {2, "22", 22.f, false},
        {3, "33.5", 33.5f, false},
        {2, "0", 0.f, true},        // a zero is returned, and reported
        {2, "-4", -4.f, true},      // below zero too
        {2, "banana", 0.f, true},   // garbage reads 0
        {0, nullptr, 0.f, true},    // outside 1..3 names a variable nobody registered
        {4, nullptr, 0.f, true},
    };
    for (const Case& c : cases) {
        const std::string variable = "sk_plr_crowbar" + std::to_string(c.level);
        SCOPED_TRACE(variable + " = " + (c.value ? c.value : "(none)"));
        for (int level = 1; level <= 3; ++level) Set("sk_plr_crowbar" + std::to_string(level), "99");
        if (c.value) Set(variable, c.value);
        S().Logs().Clear();
        gSkillData.iSkillLevel = c.level;
        EXPECT_FLOAT_EQ(GetSkillCvar("sk_plr_crowbar"), c.expected);
        EXPECT_EQ(ZeroReports(variable), c.reported ? 1 : 0);
    }
}

TEST_F(SkillTest, GetSkillCvarOfAnUnknownOrOverlongNameReadsZero) {
    gSkillData.iSkillLevel = 2;
    EXPECT_FLOAT_EQ(GetSkillCvar("sk_no_such_thing"), 0.f);
    EXPECT_EQ(ZeroReports("sk_no_such_thing2"), 1);

    // A name longer than any variable: no read past the work buffer, and a
    // cut name that happens to exist is not read instead.
    const std::string longName(200, 'x');
    Set(std::string(63, 'x'), "5");
    S().Logs().Clear();
    EXPECT_FLOAT_EQ(GetSkillCvar(longName.c_str()), 0.f);
    EXPECT_EQ(S().Logs().AlertsAt(1).size(), 1u);
}

// Each variable of level 2 gets a value of its own; the record must then hold
// every one exactly once, plus the fixed hornet damage.
TEST_F(SkillTest, LoadSkillDataFillsEveryValueFromItsVariable) {
    const std::vector<std::string>& names = cvar_table::SkillNames();
    for (std::size_t i = 0; i < names.size(); ++i) Set("sk_" + names[i] + "2", std::to_string(100 + i));
    Set("sk_plr_hornet2", "99");  // no variable feeds the player's hornet damage
    for (const std::string& name : names) Set("sk_" + name + "3", "1");
    gSkillData.iSkillLevel = 2;
    S().Logs().Clear();
    LoadSkillData();

    EXPECT_EQ(gSkillData.iSkillLevel, 2) << "the level is the refresh's to set";
    EXPECT_TRUE(S().Logs().AlertsAt(1).empty()) << "no value read zero";
    const auto* values = reinterpret_cast<const float*>(reinterpret_cast<const char*>(&gSkillData) + sizeof(int));
    std::vector<float> loaded(values, values + 84);
    std::vector<float> expected;
    for (std::size_t i = 0; i < names.size(); ++i) expected.push_back(static_cast<float>(100 + i));
    expected.push_back(kPlayerHornetDamage);
    std::sort(loaded.begin(), loaded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);

    // Fields the record orders differently from the registration.
    auto value = [&](const char* name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return static_cast<float>(100 + (at - names.begin()));
    };
    EXPECT_FLOAT_EQ(gSkillData.plr_xbow_bolt_client, value("plr_xbow_bolt_client"));
    EXPECT_FLOAT_EQ(gSkillData.plr_xbow_bolt_monster, value("plr_xbow_bolt_monster"));
    EXPECT_FLOAT_EQ(gSkillData.monster_leg, value("monster_leg"));
    EXPECT_FLOAT_EQ(gSkillData.monster_arm, value("monster_arm"));
    EXPECT_FLOAT_EQ(gSkillData.player_leg, value("player_leg"));
    EXPECT_FLOAT_EQ(gSkillData.player_arm, value("player_arm"));
    EXPECT_FLOAT_EQ(gSkillData.dmg_9mm_bullet, value("9mm_bullet"));
    EXPECT_FLOAT_EQ(gSkillData.dmg_12mm_bullet, value("12mm_bullet"));
    EXPECT_FLOAT_EQ(gSkillData.hornet_dmg, value("hornet_dmg"));
    EXPECT_FLOAT_EQ(gSkillData.plr_hornet, 7.f);
    EXPECT_FLOAT_EQ(gSkillData.agrunt_health, value("agrunt_health"));
    EXPECT_FLOAT_EQ(gSkillData.player_arm, value("player_arm"));

    gSkillData.iSkillLevel = 3;
    LoadSkillData();
    EXPECT_FLOAT_EQ(gSkillData.plr_crowbar, 1.f);
    EXPECT_FLOAT_EQ(gSkillData.plr_hornet, 7.f);
}

TEST_F(SkillTest, LoadSkillDataWithDefaultsReportsEveryZero) {
    // Straight after start-up nothing but the multipliers and the big
    // momma values is set; the rest reads 0 and is reported once each.
    gSkillData.iSkillLevel = 1;
    for (const std::string& name : cvar_table::SkillNames()) Set("sk_" + name + "1", cvar_table::SkillDefault(name));
    S().Logs().Clear();
    LoadSkillData();
    int zeros = 0;
    for (const std::string& name : cvar_table::SkillNames()) zeros += cvar_table::SkillDefault(name) == "0";
    EXPECT_EQ(static_cast<int>(S().Logs().AlertsAt(1).size()), zeros);
    EXPECT_FLOAT_EQ(gSkillData.player_head, 2.f);
    EXPECT_FLOAT_EQ(gSkillData.bigmomma_health_factor, 1.f);
    EXPECT_FLOAT_EQ(gSkillData.plr_crowbar, 0.f);
}

// ---- the module's typed reads of its own variables ----------------------------------

TEST_F(SkillTest, CvarAccessorsReadTheRecordTheEngineKeeps) {
    EXPECT_STREQ(CvarName(CvarId::sr_bantime), "sr_bantime");
    EXPECT_EQ(&CvarRecord(CvarId::sr_bantime), S().Con().Find("sr_bantime")) << "the engine holds the module's record";
    EXPECT_EQ(&CvarRecord(CvarId::displaysoundlist), S().Con().Find("displaysoundlist"));
    EXPECT_EQ(&CvarRecord(CvarId::sr_rune_shotty_r), S().Con().Find("sr_rune_shotty_r"));
    EXPECT_EQ(&CvarRecord(CvarId::mp_chattime), S().Con().Find("mp_chattime"));
    EXPECT_EQ(&CvarRecord(CvarId::sr_ver), S().Con().Find("sr_ver"));
    EXPECT_EQ(static_cast<int>(CvarId::Count), 83);

    struct Case {
        const char* text;
        float value;
        int integer;
    };
    const Case cases[] = {
        {"45", 45.f, 45},
        {"banana", 0.f, 0},
        {"12abc", 12.f, 12},
        {"  7", 7.f, 7},
        {"-3", -3.f, -3},
        {"2.9", 2.9f, 2},
        {"", 0.f, 0},
        {"99999999999", 99999999999.f, INT_MAX},
        {"-99999999999", -99999999999.f, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        S().Command(std::string("sr_bantime \"") + c.text + "\"\n");
        EXPECT_STREQ(CvarText(CvarId::sr_bantime), c.text);
        EXPECT_FLOAT_EQ(CvarValue(CvarId::sr_bantime), c.value);
        EXPECT_EQ(CvarInt(CvarId::sr_bantime), c.integer);
    }

    SetCvarText(CvarId::sr_nextmap, "sorrel_box");
    EXPECT_STREQ(S().Con().GetString("sr_nextmap"), "sorrel_box");
    EXPECT_STREQ(CvarText(CvarId::sr_nextmap), "sorrel_box");
}

TEST_F(SkillTest, EngineVariablesReadThroughTheirRecordsOrByNameOrTheDefault) {
    ASSERT_NE(g_psv_gravity, nullptr);
    ASSERT_NE(g_psv_aim, nullptr);
    ASSERT_NE(g_footsteps, nullptr);
    S().Command("sv_gravity 600\nsv_aim 1\nmp_footsteps 0\n");
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::sv_gravity), 600.f);
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::sv_aim), 1.f);
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::mp_footsteps), 0.f);

    // An engine that did not know the variable at start-up: looked up by
    // name once it does.
    g_psv_gravity = nullptr;
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::sv_gravity), 600.f);
    EXPECT_EQ(g_psv_gravity, S().Con().Find("sv_gravity"));
}

// An engine that never knows the variable: its usual default.
TEST(EngineCvarDefaults, AnEngineWithoutTheVariablesGivesTheirDefaults) {
    fake::Install();
    g_psv_gravity = g_psv_aim = g_footsteps = nullptr;
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::sv_gravity), 800.f);
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::sv_aim), 0.f);
    EXPECT_FLOAT_EQ(EngineCvarValue(EngineCvar::mp_footsteps), 1.f);
    // The module's own records read their defaults before any engine saw them.
    EXPECT_FLOAT_EQ(CvarValue(CvarId::sr_freezetime), 4.5f);
    EXPECT_FLOAT_EQ(CvarValue(CvarId::mp_chattime), 10.f);
    EXPECT_STREQ(CvarText(CvarId::sr_guns), "crowbar;357;9mmhandgun");
}

}  // namespace
