// The deathmatch rules: construction, the answers, the per-frame think with
// the frag and time limits, the intermission and the level change.
#include "rules/multiplay_gamerules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/skill.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/map_vote.h"
#include "rules/match_clock.h"
#include "rules/multiplay_placeholders.h"
#include "rules/name_rules.h"
#include "rules/player_cache.h"
#include "rules/rules_seams.h"

// Set by GoToIntermission and cleared by the constructor. Think measures both the chat time and
// the 120 second maximum from it.
float g_flIntermissionStartTime = 0;

namespace {

// The frags-left and time-left values of the previous think.
int last_frags = 0;
int last_time = 0;

constexpr float kWeaponRespawnDelay = 20.0f;
constexpr float kItemRespawnDelay = 30.0f;
constexpr float kAmmoRespawnDelay = 20.0f;
constexpr float kHealthChargerRecharge = 60.0f;
constexpr float kSuitChargerRecharge = 30.0f;
constexpr float kFlatFallDamage = 10.0f;
constexpr float kFootstepSpeed = 220.0f;
constexpr int kSpawnFlagNoRespawn = 1 << 30;  // placed items and weapons with it never come back
constexpr int kItemFlagLimitInWorld = 8;      // item-info flag: the world holds a limited number
constexpr int kEntityReserve = 100;           // a limited weapon waits while this few edicts are left
constexpr int kIntermissionButtons = IN_ATTACK | IN_JUMP | IN_DUCK | IN_USE | IN_ATTACK2;

// The fixed damage of the deathmatch weapons, over whatever the skill
// variables hold.
struct SkillOverride {
    // A pointer to member, so that one loop in RefreshDeathmatchSkill can write every row into
    // gSkillData; a new override needs only a new row.
    float skilldata_t::*field;
    float value;
};
constexpr SkillOverride kDeathmatchSkill[] = {
    {&skilldata_t::suitcharger, 30},          {&skilldata_t::plr_crowbar, 25},
    {&skilldata_t::plr_9mm_bullet, 12},       {&skilldata_t::plr_357_bullet, 40},
    {&skilldata_t::plr_9mmAR_bullet, 12},     {&skilldata_t::plr_9mmAR_grenade, 100},
    {&skilldata_t::plr_buckshot, 20},         {&skilldata_t::plr_xbow_bolt_client, 20},
    {&skilldata_t::plr_rpg, 120},             {&skilldata_t::plr_egon_narrow, 10},
    {&skilldata_t::plr_egon_wide, 20},        {&skilldata_t::plr_hand_grenade, 100},
    {&skilldata_t::plr_satchel, 120},         {&skilldata_t::plr_tripmine, 150},
    {&skilldata_t::plr_hornet, 10},
};

Vector OriginOf(CBaseEntity* entity) { return entity ? entity->m_pevSelf->origin : g_vecZero; }

bool HasNoRespawnFlag(CBaseEntity* entity) {
    return entity && (entity->m_pevSelf->spawnflags & kSpawnFlagNoRespawn) != 0;
}

bool WeaponStays() { return CvarValue(CvarId::mp_weaponstay) > 0; }

void SendIntermission(int dest, edict_s* client) {
    MESSAGE_BEGIN(dest, SVC_INTERMISSION, nullptr, client);
    MESSAGE_END();
}

// Writes back a chat time outside 1..120 and answers the value in force.
int CorrectedChatTime() {
    const int seconds = CvarInt(CvarId::mp_chattime);
    // Only the two ends can be written: 0 becomes "1" and 500 becomes "120". Writing the setting
    // back keeps what players read in line with what the intermission uses.
    if (ChatTimeNeedsClamp(seconds)) SetCvarText(CvarId::mp_chattime, seconds < 1 ? "1" : "120");
    return ClampChatTime(seconds);
}

void SetCvarInt(CvarId id, int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    SET_CVAR_DIRECT(&CvarRecord(id), text);
}

void ExecServerConfig() {
    const bool dedicated = IS_DEDICATED_SERVER() != 0;
    const char* file = GET_CVAR_STRING(dedicated ? "servercfgfile" : "lservercfgfile");
    if (!file || !file[0]) return;
    ALERT(at_console, dedicated ? "Executing dedicated server config file\n" : "Executing listen server config file\n");
    // The name becomes part of a console command line, so it has to pass the check before the
    // command is built. A refused name leaves the server config unexecuted, and the map config
    // still follows.
    if (!IsSafeConfigName(file)) {
        ALERT(at_error, "Server config file name refused: it is not a plain relative file name\n");
        return;
    }
    char command[300];
    const int n = std::snprintf(command, sizeof(command), "exec %s\n", file);
    // A command that did not fit is dropped rather than run with its name cut short. With 300
    // bytes, "exec ", the newline and the terminator leave room for a name of 293 characters.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof(command)) SERVER_COMMAND(command);
}

void ExecMapConfig() {
    const char* map = CvarText(CvarId::sr_map);
    ALERT(at_console, "Executing map config file\n");
    if (!IsSafeMapName(map)) {
        ALERT(at_console, "Map config skipped: the map name is not a plain map name\n");
        return;
    }
    char command[64];
    std::snprintf(command, sizeof(command), "exec maps/%s.cfg\n", map);
    SERVER_COMMAND(command);
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

CKestrelMultiplay::CKestrelMultiplay() {
    VoiceManagerInit(gpGlobals->max_clients);
    RefreshDeathmatchSkill();
    m_flIntermissionEnd = 0;
    g_flIntermissionStartTime = 0;
    SRL_PreChangeLevel();
    // A vote's limits end with its map; the server's scripts still win.
    SRL_RestoreVoteLimits();
    // The map script is submitted after the server script, so where both set the same variable the
    // map's value stands. Both come after the vote limits are restored; otherwise the restore
    // would overwrite what they set.
    ExecServerConfig();
    ExecMapConfig();
    UTIL_SaveRestorePlayer(nullptr, 0, 1);
}

void CKestrelMultiplay::RefreshSkillData() { RefreshDeathmatchSkill(); }

// The base class fills gSkillData first and the table then overwrites its rows; the other way
// round, the fixed deathmatch values would be lost. The constructor and RefreshSkillData both come
// through here, so a later refresh keeps the overrides.
void CKestrelMultiplay::RefreshDeathmatchSkill() {
    CGameRules::RefreshSkillData();
    for (const SkillOverride& row : kDeathmatchSkill) gSkillData.*row.field = row.value;
}

// ---- The frame: limits and intermission ------------------------------------------

void CKestrelMultiplay::Think() {
    // Voice and SRL_Think run on each frame, even during the intermission. After them a finished
    // match only waits for its level change, while a running one is tested against the time limit
    // first and the frag limit second.
    VoiceManagerUpdate(gpGlobals->frame_time);
    SRL_Think();

    const float now = gpGlobals->time;
    if (g_fGameOver) {
        const int chat = CorrectedChatTime();
        // The chat time is read again on each frame, so a change to mp_chattime takes effect in an
        // intermission already under way. IntermissionOver works from the start time and the chat
        // seconds, not from m_flIntermissionEnd.
        m_flIntermissionEnd = g_flIntermissionStartTime + static_cast<float>(chat);
        if (IntermissionOver(now, g_flIntermissionStartTime, chat, m_fIntermissionButtonHit != 0)) ChangeLevel();
        return;
    }

    const TimeLimitState time = CheckTimeLimit(CvarValue(CvarId::mp_timelimit), now);
    if (time.over) {
        GoToIntermission();
        return;
    }

    const float fragLimit = CvarValue(CvarId::mp_fraglimit);
    int fragsLeft = 0;
    if (FragLimitSet(fragLimit)) {
        // Starting value for the search for the smallest remainder. With a limit of 20 and players
        // at 5 and 12 frags, it falls to 15 and then to 8, the leader's distance. With no players,
        // or a limit further off than that, it stays 9999. Without a frag limit the reading is 0.
        fragsLeft = 9999;
        for (int i = 1; i <= gpGlobals->max_clients; ++i) {
            CBaseEntity* player = UTIL_PlayerByIndex(i);
            if (!player) continue;
            const float frags = player->m_pevSelf->frags;
            // The first player found at the limit ends the match and leaves Think at once, so the
            // two published readings are not updated on that frame.
            if (ReachedFragLimit(fragLimit, frags)) {
                GoToIntermission();
                return;
            }
            const int left = FragsLeft(fragLimit, frags);
            if (left < fragsLeft) fragsLeft = left;
        }
    }

    // Written only when the value differs from the previous think, which spares a console variable
    // write on each frame.
    if (fragsLeft != last_frags) SetCvarInt(CvarId::mp_fragsleft, fragsLeft);
    if (WholePart(CvarValue(CvarId::mp_timeleft)) != last_time) SetCvarInt(CvarId::mp_timeleft, time.remaining);
    last_frags = fragsLeft;
    last_time = time.remaining;
}

void CKestrelMultiplay::PlayerThink(CBasePlayer* player) {
    if (!g_fGameOver || !player) return;
    // The press has to be noted before the fields are cleared below, or no button could ever
    // shorten the intermission. One player's press counts for the whole server, and it is
    // remembered: pressed early, it takes effect once the chat time has passed.
    if (player->m_afButtonPressed & kIntermissionButtons) m_fIntermissionButtonHit = 1;
    // Nothing reaches the player while the intermission runs.
    player->m_afButtonPressed = 0;
    player->m_pevSelf->button = 0;
    player->m_afButtonReleased = 0;
}

void CKestrelMultiplay::GoToIntermission() {
    // Without this guard a second call during the intermission would move the start time forward,
    // forget the button press and send the message again.
    if (g_fGameOver) return;
    SendIntermission(MSG_ALL, nullptr);
    const int chat = CorrectedChatTime();
    m_flIntermissionEnd = gpGlobals->time + static_cast<float>(chat);
    g_flIntermissionStartTime = gpGlobals->time;
    g_fGameOver = 1;
    m_fIntermissionButtonHit = 0;
}

void CKestrelMultiplay::ChangeLevel() {
    char next[64];
    std::snprintf(next, sizeof(next), "%s", CvarText(CvarId::sr_nextmap));
    // The check runs on the local copy, after it may have been cut to 63 characters, so the name
    // tested is exactly the name that is used. On refusal the running map's name takes its place,
    // so the level change still happens.
    if (!IsSafeMapName(next)) {
        ALERT(at_error, "The next map is not a plain map name; the current map is played again\n");
        std::snprintf(next, sizeof(next), "%s", STRING(gpGlobals->map_name));
    }
    g_fGameOver = 1;
    ALERT(at_console, "CHANGE LEVEL: %s\n", next);
    START_LEVEL_CHANGE(next, nullptr);
}

void CKestrelMultiplay::EndMultiplayerGame() { GoToIntermission(); }

// ---- Answers ---------------------------------------------------------------------

int CKestrelMultiplay::IsAllowedToSpawn(CBaseEntity*) { return 1; }
int CKestrelMultiplay::FAllowFlashlight() { return CvarValue(CvarId::mp_flashlight) != 0; }

// Decides whether a newly gained weapon is taken in hand. A typing player is left alone, and empty
// hands accept whatever can be deployed. Otherwise the new weapon must weigh strictly more: 10
// against 10 keeps the current one.
int CKestrelMultiplay::FShouldSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon) {
    if (!RulesCanDeploy(weapon)) return 0;
    if (player && player->SRL_IsTyping()) return 0;
    CBasePlayerItem* active = RulesActiveItem(player);
    if (!active) return 1;
    if (!RulesCanHolster(active)) return 0;
    return RulesItemWeight(weapon) > RulesItemWeight(active) ? 1 : 0;
}

// Picks a replacement for a weapon being put away. An equal weight wins at once, even over a
// heavier weapon: with 15 in hand and 10, 20 and 15 met in that order, 20 is the best so far, yet
// the second 15 is taken. If that switch fails, the search goes on.
int CKestrelMultiplay::GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) {
    if (!player || !current) return 0;
    if (!RulesCanHolster(current)) return 0;
    const int currentWeight = RulesItemWeight(current);
    CBasePlayerItem* best = nullptr;
    int bestWeight = -1;
    for (int slot = 0; slot < MAX_ITEM_TYPES; ++slot) {
        for (CBasePlayerItem* item = player->m_rgpPlayerItems[slot]; item; item = RulesNextItem(item)) {
            if (item == current) continue;
            const int weight = RulesItemWeight(item);
            if (weight > -1 && weight == currentWeight) {
                // As good as the one put away: taken at once when it can be.
                if (RulesCanDeploy(item) && RulesSwitchWeapon(player, item)) return 1;
                continue;
            }
            // Starting from -1 keeps weapons of negative weight out of the choice. The comparison
            // is strict, so of two equally heavy candidates the first one met is kept.
            if (weight > bestWeight && RulesCanDeploy(item)) {
                best = item;
                bestWeight = weight;
            }
        }
    }
    if (!best) return 0;
    RulesSwitchWeapon(player, best);
    return 1;
}

int CKestrelMultiplay::IsMultiplayer() { return 1; }
int CKestrelMultiplay::IsDeathmatch() { return 1; }
int CKestrelMultiplay::IsCoOp() { return gpGlobals->coop != 0.0f ? 1 : 0; }

void CKestrelMultiplay::UpdateGameMode(CBasePlayer* player) {
    if (!player) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgGameMode, nullptr, player->edict());
    WRITE_BYTE(0);
    MESSAGE_END();
}

// Only a setting of exactly 1 makes the damage depend on the falling speed; 0, 2 or a missing
// velocity gives the flat 10.
float CKestrelMultiplay::FlPlayerFallDamage(CBasePlayer* player) {
    float* fallVelocity = RulesFallVelocity(player);
    if (CvarInt(CvarId::mp_falldamage) == 1 && fallVelocity) return RealisticFallDamage(*fallVelocity);
    return kFlatFallDamage;
}

// Compares m_flFrozenUntil with 0 and not with the clock, so the player stays immune until the
// field is reset, not merely until that time has passed.
int CKestrelMultiplay::FPlayerCanTakeDamage(CBasePlayer* player, CBaseEntity*) {
    return player && player->m_flFrozenUntil > 0 ? 0 : 1;
}

int CKestrelMultiplay::FPlayerCanRespawn(CBasePlayer*) { return 1; }
float CKestrelMultiplay::FlPlayerSpawnTime(CBasePlayer*) { return gpGlobals->time; }

edict_s* CKestrelMultiplay::GetPlayerSpawnSpot(CBasePlayer* player) {
    edict_s* spot = CGameRules::GetPlayerSpawnSpot(player);
    CBaseEntity* spotEntity = CBaseEntity::Instance(spot);
    // Lets a map react to a spawn: the spot's target, if it names one, is fired with the player as
    // activator and caller.
    if (spotEntity && spotEntity->m_pevSelf->target && STRING(spotEntity->m_pevSelf->target)[0])
        FireTargets(STRING(spotEntity->m_pevSelf->target), player, player, USE_TOGGLE, 0);
    return spot;
}

int CKestrelMultiplay::AllowAutoTargetCrosshair() { return CvarValue(CvarId::mp_autocrosshair) != 0; }

int CKestrelMultiplay::ClientCommand(CBasePlayer* player, const char* command) {
    return VoiceManagerClientCommand(player, command);
}

int CKestrelMultiplay::IPointsForKill(CBasePlayer*, CBasePlayer*) { return 1; }

// With weapon stay on, a weapon whose item id the player already holds is refused, because
// FlWeaponRespawnTime brings it back at once and it could be collected again and again. Weapons
// limited in the world skip this test and go straight to the base rules.
int CKestrelMultiplay::CanHavePlayerItem(CBasePlayer* player, CBasePlayerItem* weapon) {
    if (WeaponStays() && !(RulesItemFlags(weapon) & kItemFlagLimitInWorld) && player) {
        const int id = RulesItemId(weapon);
        for (int slot = 0; slot < MAX_ITEM_TYPES; ++slot)
            for (CBasePlayerItem* item = player->m_rgpPlayerItems[slot]; item; item = RulesNextItem(item))
                if (RulesItemId(item) == id) return 0;
    }
    return CGameRules::CanHavePlayerItem(player, weapon);
}

void CKestrelMultiplay::PlayerGotWeapon(CBasePlayer*, CBasePlayerItem*) {}

int CKestrelMultiplay::WeaponShouldRespawn(CBasePlayerItem* weapon) {
    return HasNoRespawnFlag(RulesWeaponEntity(weapon)) ? ANSWER_WEAPON_NO_RESPAWN : ANSWER_WEAPON_RESPAWNS;
}

float CKestrelMultiplay::FlWeaponRespawnTime(CBasePlayerItem* weapon) {
    if (WeaponStays() && !(RulesItemFlags(weapon) & kItemFlagLimitInWorld)) return gpGlobals->time;
    return gpGlobals->time + kWeaponRespawnDelay;
}

// Answers 0 when the weapon need not wait, otherwise the time of the next attempt. Only limited
// weapons with a nonzero id can be held back.
float CKestrelMultiplay::FlWeaponTryRespawn(CBasePlayerItem* weapon) {
    if (!weapon || RulesItemId(weapon) == 0) return 0;
    if (!(RulesItemFlags(weapon) & kItemFlagLimitInWorld)) return 0;
    // With max_entities at 900 the threshold is 800: at 799 entities the weapon may return, at 800
    // it waits. The wait is then always 20 seconds, since the limited flag rules out the weapon
    // stay shortcut in FlWeaponRespawnTime.
    if (ENTITY_COUNT() < gpGlobals->max_entities - kEntityReserve) return 0;
    return FlWeaponRespawnTime(weapon);
}

Vector CKestrelMultiplay::VecWeaponRespawnSpot(CBasePlayerItem* weapon) { return OriginOf(RulesWeaponEntity(weapon)); }
int CKestrelMultiplay::CanHaveItem(CBasePlayer*, CItem*) { return 1; }
void CKestrelMultiplay::PlayerGotItem(CBasePlayer*, CItem*) {}

int CKestrelMultiplay::ItemShouldRespawn(CItem* item) {
    return HasNoRespawnFlag(RulesItemEntity(item)) ? ANSWER_ITEM_NO_RESPAWN : ANSWER_ITEM_RESPAWNS;
}

float CKestrelMultiplay::FlItemRespawnTime(CItem*) { return gpGlobals->time + kItemRespawnDelay; }
Vector CKestrelMultiplay::VecItemRespawnSpot(CItem* item) { return OriginOf(RulesItemEntity(item)); }
void CKestrelMultiplay::PlayerGotAmmo(CBasePlayer*, char*, int) {}

int CKestrelMultiplay::AmmoShouldRespawn(CBasePlayerAmmo* ammo) {
    return HasNoRespawnFlag(RulesAmmoEntity(ammo)) ? ANSWER_AMMO_NO_RESPAWN : ANSWER_AMMO_RESPAWNS;
}

float CKestrelMultiplay::FlAmmoRespawnTime(CBasePlayerAmmo*) { return gpGlobals->time + kAmmoRespawnDelay; }
Vector CKestrelMultiplay::VecAmmoRespawnSpot(CBasePlayerAmmo* ammo) { return OriginOf(RulesAmmoEntity(ammo)); }
float CKestrelMultiplay::FlHealthChargerRechargeTime() { return kHealthChargerRecharge; }
float CKestrelMultiplay::FlHEVChargerRechargeTime() { return kSuitChargerRecharge; }
int CKestrelMultiplay::DeadPlayerWeapons(CBasePlayer*) { return ANSWER_DROP_ACTIVE_GUN; }
int CKestrelMultiplay::DeadPlayerAmmo(CBasePlayer*) { return ANSWER_DROP_ACTIVE_AMMO; }
const char* CKestrelMultiplay::GetTeamID(CBaseEntity*) { return ""; }
int CKestrelMultiplay::PlayerRelationship(CBaseEntity*, CBaseEntity*) { return RELATION_NOT_TEAMMATE; }
int CKestrelMultiplay::PlayTextureSounds() { return 0; }

// A footsteps setting of 0 silences everyone. Otherwise a player on a ladder is heard at whatever
// speed.
int CKestrelMultiplay::PlayFootstepSounds(CBasePlayer* player, float) {
    if (g_footsteps && g_footsteps->value == 0) return 0;
    if (!player) return 1;
    if (player->IsOnLadder()) return 1;
    const Vector& v = player->m_pevSelf->velocity;
    // Only horizontal speed counts, so falling makes no footsteps. A velocity of 200 and 100 gives
    // about 223.6 and is heard; 200 and 90 gives about 219.3 and is silent.
    return std::sqrt(v.x * v.x + v.y * v.y) > kFootstepSpeed ? 1 : 0;
}

int CKestrelMultiplay::FAllowMonsters() { return CvarValue(CvarId::mp_allowmonsters) != 0; }
