// The rules interface's default answers, the skill refresh and the choice
// of the rules object at every level start.
#include "rules/gamerules.h"

#include <cmath>
#include <limits>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/skill.h"
#include "engine/util.h"
#include "rules/rules_seams.h"
#include "rules/multiplay_gamerules.h"
#include "rules/singleplay_gamerules.h"
#include "rules/teamplay_gamerules.h"

// InstallGameRules only returns a new object; it neither stores it here nor deletes an earlier
// one. The questions at the end of the file accept null.
CGameRules* g_pGameRules = nullptr;
// 1 only when InstallGameRules last chose the team rules.
int g_teamplay = 0;
// The "skill" variable as a whole number, not held to 1..3; that value is in gSkillData.
int g_iSkillLevel = 0;

namespace {

constexpr float kMaxSafeFallSpeed = 580.0f;
constexpr float kFallSpeedToDamage = 100.0f / 444.0f;  // 1024 units per second do 100

// "skill" as an int. The engine hands any float; one outside the int range
// would make the conversion undefined, so it is pinned to the range first.
int SkillVariableAsInt(float value) {
    // NaN compares false with both bounds and would otherwise reach the cast.
    if (std::isnan(value)) return 0;
    // A double holds both int limits exactly, while a float would round the upper one to
    // 2147483648.
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    const double v = value;
    if (v <= kLow) return std::numeric_limits<int>::min();
    if (v >= kHigh) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

int SkillLevelOf(int value) {
    if (value <= 0) return 1;
    if (value >= 4) return 3;
    return value;
}

}  // namespace

// ---- Default answers ---------------------------------------------------------

CGameRules::~CGameRules() = default;

void CGameRules::SRL_PreChangeLevel() {}

// A "skill" of 7.9 leaves 7 in g_iSkillLevel and 3 in gSkillData; 0 leaves 0 and 1.
void CGameRules::RefreshSkillData() {
    g_iSkillLevel = SkillVariableAsInt(GET_CVAR_FLOAT("skill"));
    gSkillData.iSkillLevel = SkillLevelOf(g_iSkillLevel);
    ALERT(at_console, "\nGAME SKILL LEVEL:%d\n", gSkillData.iSkillLevel);
    LoadSkillData();
}

int CGameRules::IsTeamplay() { return 0; }
const char* CGameRules::GetGameDescription() { return "Kestrel"; }
void CGameRules::UpdateGameMode(CBasePlayer*) {}
int CGameRules::FPlayerCanTakeDamage(CBasePlayer*, CBaseEntity*) { return 1; }
int CGameRules::ShouldAutoAim(CBasePlayer*, edict_s*) { return 1; }

// The player is moved only when both entity and spot exist, but the spot is returned either way
// and may be null.
edict_s* CGameRules::GetPlayerSpawnSpot(CBasePlayer* player) {
    edict_s* spot = RulesSelectSpawnPoint(player);
    CBaseEntity* entity = RulesPlayerEntity(player);
    if (entity && spot) PlaceOnSpawnSpot(entity->m_pevSelf, VARS(spot));
    return spot;
}

int CGameRules::AllowAutoTargetCrosshair() { return 1; }
int CGameRules::ClientCommand(CBasePlayer*, const char*) { return 0; }
void CGameRules::ClientUserInfoChanged(CBasePlayer*, char*) {}

// Room for the weapon's primary ammo is enough, even if the player already owns the weapon.
// Without room, or for a weapon that names no ammo, only one not yet owned is accepted. A player
// who is not alive gets nothing.
int CGameRules::CanHavePlayerItem(CBasePlayer* player, CBasePlayerItem* weapon) {
    CBaseEntity* entity = RulesPlayerEntity(player);
    if (entity && entity->m_pevSelf->deadflag != DEAD_NO) return 0;
    const char* ammo = RulesPrimaryAmmoName(weapon);
    if (ammo && CanHaveAmmo(player, ammo, RulesPrimaryAmmoMax(weapon))) return 1;
    return RulesHasPlayerItem(player, weapon) ? 0 : 1;
}

// The bound is strict: with maxCarry 250, a player holding 249 gets 1 and one holding 250 gets 0.
// A negative index is refused before the inventory is asked.
int CGameRules::CanHaveAmmo(CBasePlayer* player, const char* ammoName, int maxCarry) {
    if (!ammoName) return 0;
    const int index = RulesAmmoIndex(ammoName);
    return index >= 0 && RulesAmmoInventory(player, index) < maxCarry ? 1 : 0;
}

float CGameRules::FlHEVChargerRechargeTime() { return 0.0f; }
int CGameRules::GetTeamIndex(const char*) { return -1; }
const char* CGameRules::GetIndexedTeamName(int) { return ""; }
int CGameRules::IsValidTeam(const char*) { return 1; }
void CGameRules::ChangePlayerTeam(CBasePlayer*, const char*, int, int) {}
const char* CGameRules::SetDefaultPlayerTeam(CBasePlayer*) { return ""; }
int CGameRules::PlayTextureSounds() { return 1; }
int CGameRules::PlayFootstepSounds(CBasePlayer*, float) { return 1; }
void CGameRules::EndMultiplayerGame() {}

// ---- Shared rules ------------------------------------------------------------

float RealisticFallDamage(float& fallVelocity) {
    // The parameter is a reference, so the caller's speed drops by 580 as well: 802 becomes 222,
    // and the damage is 222 * 100 / 444 = 50.
    fallVelocity -= kMaxSafeFallSpeed;
    return fallVelocity * kFallSpeedToDamage;
}

void PlaceOnSpawnSpot(entvars_s* player, const entvars_s* spot) {
    if (!player || !spot) return;
    player->origin = spot->origin + Vector(0, 0, 1);
    player->v_angle = g_vecZero;
    player->velocity = g_vecZero;
    player->angles = spot->angles;
    player->punchangle = g_vecZero;
    // Makes the engine impose these angles on the client, which otherwise keeps its own view
    // direction.
    player->fixangle = 1;
}

// ---- Installation ------------------------------------------------------------

CGameRules* InstallGameRules() {
    // The script's settings must be in place before the choice.
    SERVER_COMMAND("exec game.cfg\n");
    // SERVER_COMMAND only queues its text; without this call the variables read below would still
    // have their values from before the script.
    SERVER_EXECUTE();

    // Cleared at every start, because only the team branch sets it and the previous level may have
    // done so.
    g_teamplay = 0;
    // Tested first, so with deathmatch at 0 the value of mp_teamplay does not matter.
    if (gpGlobals->deathmatch == 0.0f) return new CKestrelRules;
    if (CvarValue(CvarId::mp_teamplay) > 0) {
        g_teamplay = 1;
        return new CKestrelTeamplay;
    }
    return new CKestrelMultiplay;
}

// ---- Questions of other code -------------------------------------------------

bool GameRulesAllowsSpawn(CBaseEntity* entity) {
    // Without a rules object nothing is refused.
    return !g_pGameRules || g_pGameRules->IsAllowedToSpawn(entity) != 0;
}

bool GameRulesPlayTextureSounds() { return !g_pGameRules || g_pGameRules->PlayTextureSounds() != 0; }

bool GameRulesIsMultiplayer() {
    // Before a rules object exists, the answer comes from the same variable by which
    // InstallGameRules chooses; GameRulesIsDeathmatch does likewise.
    return g_pGameRules ? g_pGameRules->IsMultiplayer() != 0 : gpGlobals->deathmatch != 0.0f;
}

bool GameRulesIsDeathmatch() {
    return g_pGameRules ? g_pGameRules->IsDeathmatch() != 0 : gpGlobals->deathmatch != 0.0f;
}
