// The rules interface, the single-player rules, the skill refresh and the
// choice of rules, on the real host with the module linked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/enginecallback.h"
#include "engine/skill.h"
#include "linked_host.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "rules/multiplay_gamerules.h"
#include "rules/teamplay_gamerules.h"
#include "rules/singleplay_gamerules.h"
#include "support/with_game_dir.h"

namespace {

// Shared base for the rules tests: a test may install rules in g_pGameRules and simply leave them
// there. Rules built as local objects are never put in that pointer, or they would be deleted
// twice.
class RulesTest : public linked::LinkedHostTest {
protected:
    void TearDown() override {
        // Deleting null does nothing, so tests that install no rules need no special case. The
        // pointer is cleared because a later test may require that no rules are installed when it
        // starts.
        delete g_pGameRules;
        g_pGameRules = nullptr;
    }
    void Set(const std::string& name, const std::string& value) { S().Con().Set(name, value); }
    // Compares the whole alert, line breaks included, and finds it anywhere among those recorded
    // at that level. A test that repeats a step must clear the log first, or an older alert will
    // satisfy it.
    bool SawAlert(int level, const std::string& text) const {
        const std::vector<std::string> alerts = server_->Logs().AlertsAt(level);
        return std::find(alerts.begin(), alerts.end(), text) != alerts.end();
    }
};

// ---- Answers -------------------------------------------------------------------

struct IntAnswer {
    // Printed when the check fails, since all rows share the same line of test code.
    const char* operation;
    // A lambda without captures converts to this plain pointer. Calls through the reference reach
    // the overrides, while a qualified call such as r.CGameRules::AllowAutoTargetCrosshair() asks
    // the interface's own default.
    int (*ask)(CKestrelRules&);
    int expected;
};

// Every answer that needs no player, weapon or item object.
const IntAnswer kIntAnswers[] = {
    // Defaults of the interface.
    {"IsTeamplay", [](CKestrelRules& r) { return r.IsTeamplay(); }, 0},
    {"FPlayerCanTakeDamage", [](CKestrelRules& r) { return r.FPlayerCanTakeDamage(nullptr, nullptr); }, 1},
    {"ShouldAutoAim", [](CKestrelRules& r) { return r.ShouldAutoAim(nullptr, nullptr); }, 1},
    {"base AllowAutoTargetCrosshair", [](CKestrelRules& r) { return r.CGameRules::AllowAutoTargetCrosshair(); }, 1},
    {"ClientCommand", [](CKestrelRules& r) { return r.ClientCommand(nullptr, "say hi"); }, 0},
    {"CanHaveAmmo without a name", [](CKestrelRules& r) { return r.CanHaveAmmo(nullptr, nullptr, 250); }, 0},
    {"GetTeamIndex", [](CKestrelRules& r) { return r.GetTeamIndex("blue"); }, -1},
    {"IsValidTeam", [](CKestrelRules& r) { return r.IsValidTeam("nobody"); }, 1},
    {"PlayTextureSounds", [](CKestrelRules& r) { return r.PlayTextureSounds(); }, 1},
    {"PlayFootstepSounds", [](CKestrelRules& r) { return r.PlayFootstepSounds(nullptr, 0.5f); }, 1},
    // Single play.
    {"IsAllowedToSpawn", [](CKestrelRules& r) { return r.IsAllowedToSpawn(nullptr); }, 1},
    {"FAllowFlashlight", [](CKestrelRules& r) { return r.FAllowFlashlight(); }, 1},
    {"FShouldSwitchWeapon with nothing in hand", [](CKestrelRules& r) { return r.FShouldSwitchWeapon(nullptr, nullptr); }, 1},
    {"GetNextBestWeapon", [](CKestrelRules& r) { return r.GetNextBestWeapon(nullptr, nullptr); }, 0},
    {"IsMultiplayer", [](CKestrelRules& r) { return r.IsMultiplayer(); }, 0},
    {"IsDeathmatch", [](CKestrelRules& r) { return r.IsDeathmatch(); }, 0},
    {"IsCoOp", [](CKestrelRules& r) { return r.IsCoOp(); }, 0},
    {"FPlayerCanRespawn", [](CKestrelRules& r) { return r.FPlayerCanRespawn(nullptr); }, 1},
    {"IPointsForKill", [](CKestrelRules& r) { return r.IPointsForKill(nullptr, nullptr); }, 1},
    {"WeaponShouldRespawn", [](CKestrelRules& r) { return r.WeaponShouldRespawn(nullptr); }, ANSWER_WEAPON_NO_RESPAWN},
    {"CanHaveItem", [](CKestrelRules& r) { return r.CanHaveItem(nullptr, nullptr); }, 1},
    {"ItemShouldRespawn", [](CKestrelRules& r) { return r.ItemShouldRespawn(nullptr); }, ANSWER_ITEM_NO_RESPAWN},
    {"AmmoShouldRespawn", [](CKestrelRules& r) { return r.AmmoShouldRespawn(nullptr); }, ANSWER_AMMO_NO_RESPAWN},
    {"DeadPlayerWeapons", [](CKestrelRules& r) { return r.DeadPlayerWeapons(nullptr); }, ANSWER_DROP_NO_GUNS},
    {"DeadPlayerAmmo", [](CKestrelRules& r) { return r.DeadPlayerAmmo(nullptr); }, ANSWER_DROP_NO_AMMO},
    {"PlayerRelationship", [](CKestrelRules& r) { return r.PlayerRelationship(nullptr, nullptr); }, RELATION_NOT_TEAMMATE},
    {"FAllowMonsters", [](CKestrelRules& r) { return r.FAllowMonsters(); }, 1},
};

// Kept apart from the integer rows so that the results are compared as floats, with a small
// tolerance.
struct FloatAnswer {
    const char* operation;
    float (*ask)(CKestrelRules&);
    float expected;
};

// The respawn times of -1 go with the NO_RESPAWN answers in the integer table. FlWeaponTryRespawn
// differs with 0, so the two kinds of answer should not be merged.
const FloatAnswer kFloatAnswers[] = {
    {"FlHEVChargerRechargeTime", [](CKestrelRules& r) { return r.FlHEVChargerRechargeTime(); }, 0.0f},
    {"FlHealthChargerRechargeTime", [](CKestrelRules& r) { return r.FlHealthChargerRechargeTime(); }, 0.0f},
    {"FlWeaponRespawnTime", [](CKestrelRules& r) { return r.FlWeaponRespawnTime(nullptr); }, -1.0f},
    {"FlWeaponTryRespawn", [](CKestrelRules& r) { return r.FlWeaponTryRespawn(nullptr); }, 0.0f},
    {"FlItemRespawnTime", [](CKestrelRules& r) { return r.FlItemRespawnTime(nullptr); }, -1.0f},
    {"FlAmmoRespawnTime", [](CKestrelRules& r) { return r.FlAmmoRespawnTime(nullptr); }, -1.0f},
};

// The texts are compared by content, so the rules may return any pointer to the same characters.
struct TextAnswer {
    const char* operation;
    const char* (*ask)(CKestrelRules&);
    const char* expected;
};

// Texts are never null: callers copy and compare them.
const TextAnswer kTextAnswers[] = {
    {"GetGameDescription", [](CKestrelRules& r) { return r.GetGameDescription(); }, "Kestrel"},
    {"GetIndexedTeamName", [](CKestrelRules& r) { return r.GetIndexedTeamName(3); }, ""},
    {"SetDefaultPlayerTeam", [](CKestrelRules& r) { return r.SetDefaultPlayerTeam(nullptr); }, ""},
    {"GetTeamID", [](CKestrelRules& r) { return r.GetTeamID(nullptr); }, ""},
};

TEST_F(RulesTest, SinglePlayAnswersTheFixedQuestions) {
    // One object answers all three tables, in order, so none of these questions may depend on a
    // player or on an earlier answer. Most rows pass null, which the single-player rules must
    // accept.
    CKestrelRules rules;
    for (const IntAnswer& a : kIntAnswers) EXPECT_EQ(a.ask(rules), a.expected) << a.operation;
    for (const FloatAnswer& a : kFloatAnswers) EXPECT_FLOAT_EQ(a.ask(rules), a.expected) << a.operation;
    for (const TextAnswer& a : kTextAnswers) {
        const char* answer = a.ask(rules);
        // Null and an empty string are different answers here, and three of the rows expect the
        // empty one. A null stops the test with the operation's name.
        ASSERT_NE(answer, nullptr) << a.operation;
        EXPECT_STREQ(answer, a.expected) << a.operation;
    }
}

TEST_F(RulesTest, APlayerMaySpawnAgainAtOnce) {
    CKestrelRules rules;
    // Two different times show that the answer follows the clock; a fixed value or a delay would
    // fail at least one of them.
    for (float now : {1.0f, 37.25f}) {
        gpGlobals->time = now;
        EXPECT_FLOAT_EQ(rules.FlPlayerSpawnTime(nullptr), now);
    }
}

// The slot order is part of the interface: the deathmatch rules append
// their own operations after slot 60.
TEST_F(RulesTest, OperationsSitInTheirSlots) {
    // A pointer to a virtual member holds 1 + its table offset, then an
    // adjustment.
    auto slotOf = [](auto member) {
        // The decoding below relies on a member pointer made of two words, as in the Itanium C++
        // ABI. A platform with another layout fails to compile here instead of giving wrong slots.
        static_assert(sizeof(member) == 2 * sizeof(std::intptr_t), "two-word member pointers");
        std::intptr_t words[2];
        // Copies the bytes because a member pointer cannot be cast to an integer.
        std::memcpy(words, &member, sizeof(words));
        // With 8-byte pointers slot 9 sits at offset 72 and is held as 73, so (73 - 1) / 8 = 9.
        // Dividing by the pointer size keeps this right for 4-byte pointers too, where 37 gives 36
        // / 4 = 9.
        return static_cast<int>((words[0] - 1) / static_cast<std::intptr_t>(sizeof(void*)));
    };
    // Samples spread over the table are enough to catch a shift: a virtual function inserted after
    // slot 11 would move GetPlayerSpawnSpot from 23 to 24 and fail each check from there on. The
    // last one fixes where the deathmatch operations begin.
    EXPECT_EQ(slotOf(&CGameRules::SRL_PreChangeLevel), 0);
    EXPECT_EQ(slotOf(&CGameRules::RefreshSkillData), 1);
    EXPECT_EQ(slotOf(&CGameRules::IsTeamplay), 9);
    EXPECT_EQ(slotOf(&CGameRules::GetGameDescription), 11);
    EXPECT_EQ(slotOf(&CGameRules::GetPlayerSpawnSpot), 23);
    EXPECT_EQ(slotOf(&CGameRules::CanHavePlayerItem), 30);
    EXPECT_EQ(slotOf(&CGameRules::CanHaveAmmo), 41);
    EXPECT_EQ(slotOf(&CGameRules::DeadPlayerAmmo), 49);
    EXPECT_EQ(slotOf(&CGameRules::PlayTextureSounds), 57);
    EXPECT_EQ(slotOf(&CGameRules::EndMultiplayerGame), 60);
}

// The world deletes the rules through the interface pointer.
TEST_F(RulesTest, DeletingThroughTheInterfaceRunsTheRulesOwnDestructor) {
    // Counts through a pointer to an outside variable, because the object is gone by the time the
    // count is read.
    struct Probe : CKestrelRules {
        explicit Probe(int* destroyed) : destroyed_(destroyed) {}
        ~Probe() override { ++*destroyed_; }
        int* destroyed_;
    };
    int destroyed = 0;
    // Held as the interface type on purpose. The delete reaches ~Probe only if the interface's
    // destructor is virtual.
    CGameRules* rules = new Probe(&destroyed);
    delete rules;
    EXPECT_EQ(destroyed, 1);
}

// ---- Falls and spawn spots -------------------------------------------------------

TEST_F(RulesTest, FallDamageCountsOnlyTheSpeedAboveTheSafeOne) {
    struct Case {
        float speed, damage, speedAfter;
    };
    // The damage is 100 for each 444 of speed above 580. For 802 the excess is 222, which gives
    // 50, and for 1024 it is 444, which gives 100.
    const Case cases[] = {
        {580.0f, 0.0f, 0.0f},      // the greatest safe speed
        {1024.0f, 100.0f, 444.0f}, // the member keeps the reduced speed
        {802.0f, 50.0f, 222.0f},
    };
    for (const Case& c : cases) {
        // A copy, because RealisticFallDamage takes the speed by reference and leaves the excess
        // in it.
        float speed = c.speed;
        EXPECT_FLOAT_EQ(RealisticFallDamage(speed), c.damage) << c.speed;
        EXPECT_FLOAT_EQ(speed, c.speedAfter) << c.speed;
    }
}

TEST_F(RulesTest, APlayerStandsAboveTheSpotFacingItsWayAtRest) {
    edict_s* spot = CREATE_ENTITY();
    edict_s* player = CREATE_ENTITY();
    ASSERT_TRUE(spot && player);
    spot->vars.origin = Vector(10, -20, 36);
    spot->vars.angles = Vector(0, 90, 0);
    // Each field starts with a value that differs from the expected one, so a field that
    // PlaceOnSpawnSpot failed to write would show.
    player->vars.origin = Vector(200, 200, 200);
    player->vars.v_angle = Vector(30, 45, 0);
    player->vars.velocity = Vector(100, 0, -300);
    player->vars.angles = Vector(10, 45, 5);
    player->vars.punchangle = Vector(-5, 0, 0);

    PlaceOnSpawnSpot(&player->vars, &spot->vars);

    // The player stands 1 unit above the spot, so z goes from 36 to 37, while x and y are taken
    // unchanged.
    EXPECT_EQ(player->vars.origin, Vector(10, -20, 37));
    EXPECT_EQ(player->vars.angles, Vector(0, 90, 0));
    // The spot's direction goes into angles only; v_angle is cleared rather than given the same 90
    // degrees.
    EXPECT_EQ(player->vars.v_angle, Vector(0, 0, 0));
    EXPECT_EQ(player->vars.velocity, Vector(0, 0, 0));
    EXPECT_EQ(player->vars.punchangle, Vector(0, 0, 0));
    EXPECT_EQ(player->vars.fixangle, 1.0f) << "the client must take the new view direction";
}

// A player in client slot 1 of a room, under the single-player rules.
class RulesPlayerTest : public RulesTest {
protected:
    // The order matters: the mode is set before the map starts, then whatever rules the start left
    // are replaced, and only then is the client placed, so it joins under the single-player rules.
    // Answers null if the map does not start, which callers must check.
    CBasePlayer* StartWithPlayer(const host::MapBuilder& map) {
        S().Command("deathmatch 0");
        if (!StartMap(map)) return nullptr;
        delete g_pGameRules;
        // Owned by the global pointer from here on, and deleted by the fixture's TearDown.
        g_pGameRules = new CKestrelRules;
        return PlaceClient<CBasePlayer>(1);
    }
    // Has no spawn point, so that a test can add one or check what happens without it.
    static host::MapBuilder Room() {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        return map;
    }
};

TEST_F(RulesPlayerTest, TheFallSpeedMemberKeepsTheReducedSpeed) {
    CBasePlayer* player = StartWithPlayer(Room());
    ASSERT_NE(player, nullptr);
    // 580 is the greatest speed that does no harm, so it must give exactly 0 damage.
    player->m_flFallVelocity = 580.0f;
    EXPECT_FLOAT_EQ(g_pGameRules->FlPlayerFallDamage(player), 0.0f);
    player->m_flFallVelocity = 1024.0f;
    EXPECT_FLOAT_EQ(g_pGameRules->FlPlayerFallDamage(player), 100.0f);
    // The rules work on the player's member itself: 1024 - 580 = 444 stays in it after the call,
    // so code that reads it later sees the reduced speed.
    EXPECT_FLOAT_EQ(player->m_flFallVelocity, 444.0f);
}

// Each map needs a host of its own, so each case is a test.
void ExpectPutOnSpot(CBasePlayer* player, const Vector& expected, const Vector& angles) {
    // Catches the null that StartWithPlayer gives when the map fails. A fatal check leaves only
    // the function it is in, and needs that function to return void, as this helper does.
    ASSERT_NE(player, nullptr);
    entvars_s* vars = player->m_pevSelf;
    // Movement, view and punch are set again here, because placing the client may already have put
    // the player on a spot and cleared them.
    vars->velocity = Vector(0, 0, -500);
    vars->v_angle = Vector(20, 30, 0);
    vars->punchangle = Vector(-3, 0, 0);

    edict_s* spot = g_pGameRules->GetPlayerSpawnSpot(player);
    ASSERT_NE(spot, nullptr);
    // Ties the returned entity to the result: the spot itself must lie 1 unit below the expected
    // place, so answering one spot and using another fails.
    EXPECT_EQ(spot->vars.origin + Vector(0, 0, 1), expected);
    EXPECT_EQ(vars->origin, expected);
    EXPECT_EQ(vars->angles, angles);
    EXPECT_EQ(vars->velocity, Vector(0, 0, 0));
    EXPECT_EQ(vars->v_angle, Vector(0, 0, 0));
    EXPECT_EQ(vars->punchangle, Vector(0, 0, 0));
    EXPECT_EQ(vars->fixangle, 1.0f);
}

TEST_F(RulesPlayerTest, APlayerIsPutOnTheLevelStart) {
    host::MapBuilder map = Room();
    map.PointEntity("info_player_start", Vector(40, -60, 36), {{"angles", "0 90 0"}});
    // The spot is at z = 36 and the player ends at 37, with the angles read from the map entity's
    // text key.
    ExpectPutOnSpot(StartWithPlayer(map), Vector(40, -60, 37), Vector(0, 90, 0));
}

TEST_F(RulesPlayerTest, WithoutASpawnPointAPlayerIsPutOnTheWorld) {
    // The fallback spot has its origin and angles at zero, so the player ends 1 unit above the
    // map's origin.
    ExpectPutOnSpot(StartWithPlayer(Room()), Vector(0, 0, 1), Vector(0, 0, 0));
}

TEST_F(RulesPlayerTest, ADeadPlayerCanPickUpNoWeapon) {
    CBasePlayer* player = StartWithPlayer(Room());
    ASSERT_NE(player, nullptr);
    // Checks the living case first, so the refusals below can come only from deadflag. The weapon
    // is null throughout, which means the answer is reached without looking at it.
    player->m_pevSelf->deadflag = DEAD_NO;
    EXPECT_EQ(g_pGameRules->CanHavePlayerItem(player, nullptr), 1);
    // Each state other than DEAD_NO must refuse, not just DEAD_DEAD. The cast is there because
    // deadflag is stored as a float.
    for (int dead : {DEAD_DYING, DEAD_DEAD, DEAD_RESPAWNABLE}) {
        player->m_pevSelf->deadflag = static_cast<float>(dead);
        EXPECT_EQ(g_pGameRules->CanHavePlayerItem(player, nullptr), 0) << dead;
    }
}

TEST_F(RulesPlayerTest, WithNothingInHandAnyWeaponMayBeTaken) {
    CBasePlayer* player = StartWithPlayer(Room());
    ASSERT_NE(player, nullptr);
    // Cleared by hand, since the player may have been given a weapon when placed. Unlike the row
    // in the answer table, this case has a real player whose hand is empty.
    player->m_pActiveItem = nullptr;
    EXPECT_EQ(g_pGameRules->FShouldSwitchWeapon(player, nullptr), 1);
}

// ---- Skill refresh -----------------------------------------------------------------

TEST_F(RulesTest, TheSkillRefreshClampsTheLevelButNotTheVariable) {
    // Splits what one setting leads to: the level as read, the level clamped to 1 to 3, and the
    // crosshair answer.
    struct Case {
        const char* skill;
        int raw;       // g_iSkillLevel
        int level;     // gSkillData
        int crosshair; // the single-player answer
    };
    // The crosshair follows the raw level: skill 0 is clamped to 1 and still answers 0, while only
    // a raw 1 answers 1. Fractions are cut off, so 2.9 gives 2, and 1e20, too large for an int,
    // ends at INT_MAX and is then clamped to 3.
    const Case cases[] = {
        {"1", 1, 1, 1},  {"2", 2, 2, 0},   {"3", 3, 3, 0},          {"0", 0, 1, 0},
        {"-2", -2, 1, 0}, {"7", 7, 3, 0},  {"2.9", 2, 2, 0},        {"1e20", INT_MAX, 3, 0},
    };
    // Gives each level its own values, 10, 20 and 30 for the crowbar and 101 to 103 for the
    // hornets, so the result shows which level was read. Skill 7 must give 30 and 103.
    for (int level = 1; level <= 3; ++level) {
        Set("sk_plr_crowbar" + std::to_string(level), std::to_string(level * 10));
        Set("sk_hornet_dmg" + std::to_string(level), std::to_string(level + 100));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("skill ") + c.skill);
        Set("skill", c.skill);
        // Several cases end at the same clamped level, so an alert left from an earlier one could
        // hide a missing alert.
        S().Logs().Clear();
        // Built only after the skill variable is set, and new for each case, so that every refresh
        // reads that case's value.
        CKestrelRules rules;  // construction runs the refresh
        EXPECT_EQ(g_iSkillLevel, c.raw);
        EXPECT_EQ(gSkillData.iSkillLevel, c.level);
        EXPECT_TRUE(SawAlert(1, "\nGAME SKILL LEVEL:" + std::to_string(c.level) + "\n"));
        EXPECT_FLOAT_EQ(gSkillData.plr_crowbar, c.level * 10.0f) << "values of the clamped level";
        EXPECT_FLOAT_EQ(gSkillData.hornet_dmg, c.level + 100.0f) << "sk_hornet_dmg feeds the monster hornets";
        EXPECT_FLOAT_EQ(gSkillData.plr_hornet, 7.0f) << "the player's hornets read no variable";
        EXPECT_EQ(rules.AllowAutoTargetCrosshair(), c.crosshair);
    }
}

// ---- Installation ---------------------------------------------------------------------

TEST_F(RulesTest, SinglePlayIsInstalledWhateverTheTeamPlaySetting) {
    Set("mp_teamplay", "1");
    gpGlobals->deathmatch = 0;
    // A leftover from an earlier team game, set on purpose: the installation must reset it to 0
    // even though mp_teamplay asks for teams.
    g_teamplay = 1;
    g_pGameRules = InstallGameRules();
    ASSERT_NE(g_pGameRules, nullptr);
    EXPECT_EQ(g_pGameRules->IsMultiplayer(), 0);
    EXPECT_EQ(g_pGameRules->IsDeathmatch(), 0);
    EXPECT_EQ(g_teamplay, 0);
    EXPECT_TRUE(SawAlert(1, "\nGAME SKILL LEVEL:1\n"));
    const std::vector<std::string>& commands = S().ServerCommands();
    ASSERT_FALSE(commands.empty());
    // Checks the last command sent, so nothing may be queued after the configuration script during
    // installation.
    EXPECT_EQ(commands.back(), "exec game.cfg\n");
    for (const std::string& alert : S().Logs().AlertsAt(2)) EXPECT_EQ(alert.find("placeholder"), std::string::npos);
}

TEST_F(RulesTest, DeathmatchGetsTheDeathmatchRulesWithTheirSkillValues) {
    for (const char* teamplay : {"0", "1"}) {
        SCOPED_TRACE(std::string("mp_teamplay ") + teamplay);
        Set("mp_teamplay", teamplay);
        // A value the deathmatch rules must override. If their own skill values were not applied
        // after the variables are read, the crowbar would come out as 99 instead of 25.
        Set("sk_plr_crowbar1", "99");
        // 2 rather than 1, so that a choice of rules that tests for exactly 1 fails here.
        gpGlobals->deathmatch = 2;
        S().Logs().Clear();
        // Frees the rules from the first round before the pointer is overwritten; in the first
        // round it is null and nothing happens.
        delete g_pGameRules;
        g_pGameRules = InstallGameRules();
        ASSERT_NE(g_pGameRules, nullptr);
        const bool teams = std::string(teamplay) == "1";
        // Holds in both rounds because the team rules also count as multiplayer rules. The next
        // check tells the two apart.
        EXPECT_NE(dynamic_cast<CKestrelMultiplay*>(g_pGameRules), nullptr);
        EXPECT_EQ(dynamic_cast<CKestrelTeamplay*>(g_pGameRules) != nullptr, teams);
        EXPECT_EQ(g_pGameRules->IsMultiplayer(), 1);
        EXPECT_EQ(g_pGameRules->IsDeathmatch(), 1);
        EXPECT_EQ(g_pGameRules->IsTeamplay(), teams ? 1 : 0);
        EXPECT_EQ(g_teamplay, teams ? 1 : 0);
        EXPECT_STREQ(g_pGameRules->GetGameDescription(), teams ? "KR Teamplay" : "Kestrel");
        EXPECT_TRUE(SawAlert(1, "\nGAME SKILL LEVEL:1\n"));
        EXPECT_EQ(gSkillData.plr_crowbar, 25) << "the deathmatch value over the variable";
        EXPECT_EQ(gSkillData.plr_hornet, 10);
        EXPECT_EQ(gSkillData.suitcharger, 30);
    }
}

TEST_F(RulesTest, QuestionsOfOtherCodeFollowTheInstalledRules) {
    gpGlobals->deathmatch = 1;
    // The first half describes the answers given without rules, so the test would prove nothing if
    // some were already installed.
    ASSERT_EQ(g_pGameRules, nullptr);
    EXPECT_TRUE(GameRulesIsMultiplayer()) << "before any rules: the engine's mode";
    EXPECT_TRUE(GameRulesIsDeathmatch());
    EXPECT_TRUE(GameRulesAllowsSpawn(nullptr));
    EXPECT_TRUE(GameRulesPlayTextureSounds());

    // Changing only the engine's mode changes the answer, which shows that it is read on each call
    // and not remembered.
    gpGlobals->deathmatch = 0;
    EXPECT_FALSE(GameRulesIsMultiplayer());

    // Each override gives the opposite of the answer used without rules, and IsMultiplayer
    // contradicts the engine's mode of 0 set above. IsDeathmatch is left alone, so the last check
    // shows that each question is asked separately.
    struct Quiet : CKestrelRules {
        int IsAllowedToSpawn(CBaseEntity*) override { return 0; }
        int PlayTextureSounds() override { return 0; }
        int IsMultiplayer() override { return 1; }
    };
    g_pGameRules = new Quiet;
    EXPECT_FALSE(GameRulesAllowsSpawn(nullptr));
    EXPECT_FALSE(GameRulesPlayTextureSounds());
    EXPECT_TRUE(GameRulesIsMultiplayer()) << "the rules, not the engine's mode";
    EXPECT_FALSE(GameRulesIsDeathmatch());
}

// The configuration script runs before the choice, so what it sets counts
// for this level already.
class RulesScriptTest : public host_test::WithGameDir<RulesTest> {};

TEST_F(RulesScriptTest, GameCfgRunsBeforeTheRulesAreChosen) {
    // The script must exist before InstallGameRules runs. It changes both the skill and a value
    // that only level 3 reads, so 42 appears only if both lines took effect before the refresh.
    game_.Put("game.cfg", "skill 3\nsk_plr_crowbar3 42\n");
    // Set to a different level first, so that reaching 3 can come only from the script. Were the
    // script run after the rules were built, the level would still be 1 here.
    Set("skill", "1");
    gpGlobals->deathmatch = 0;
    g_pGameRules = InstallGameRules();
    EXPECT_EQ(g_iSkillLevel, 3);
    EXPECT_EQ(gSkillData.iSkillLevel, 3);
    EXPECT_FLOAT_EQ(gSkillData.plr_crowbar, 42.0f);
    EXPECT_TRUE(SawAlert(1, "\nGAME SKILL LEVEL:3\n"));
}

}  // namespace
