/*
 * Runs the team match and answers the questions in which teams matter. Think checks the time limit
 * and then the team scores, and ends the match when either limit is reached. The scores are sums
 * kept in teamplay_teams.cpp, so a kill is first scored by the deathmatch rules and then followed
 * by a recount. Damage, aiming, points and death notices all rest on PlayerRelationship, which
 * compares the names GetTeamID returns. Cases that do not involve team mates mostly pass on to
 * CKestrelMultiplay.
 */
#include "rules/teamplay_gamerules.h"

#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/match_clock.h"
#include "rules/multiplay_placeholders.h"

namespace {

// The frags-left and time-left values of the previous team think.
int last_frags = 0;
int last_time = 0;

// The cvar is set as text; the longest int, -2147483648, takes 12 bytes with its terminator and
// fits the 16.
void SetCvarInt(CvarId id, int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    SET_CVAR_DIRECT(&CvarRecord(id), text);
}

}  // namespace

void CKestrelTeamplay::Think() {
    VoiceManagerUpdate(gpGlobals->frame_time);
    SRL_Think();
    // Once the game is over the base class takes over the think, and the limits below are not
    // checked again. The voice manager and SRL_Think run before this, so they go on during the
    // intermission.
    if (g_fGameOver) {
        CKestrelMultiplay::Think();
        return;
    }

    const TimeLimitState time = CheckTimeLimit(GET_CVAR_FLOAT("mp_timelimit"), gpGlobals->time);
    if (time.over) {
        GoToIntermission();
        return;
    }

    const float fragLimit = CvarValue(CvarId::mp_fraglimit);
    int fragsLeft = 0;
    if (FragLimitSet(fragLimit)) {
        // A starting value above ordinary limits, from which the loop takes the minimum: with 20
        // and 8 frags left for two teams, 8 is kept. With no teams it stays 9999; with no frag
        // limit the value is 0.
        fragsLeft = 9999;
        for (int i = 0; i < TeamCount(); ++i) {
            const float score = static_cast<float>(TeamScore(i));
            if (ReachedFragLimit(fragLimit, score)) {
                GoToIntermission();
                return;
            }
            const int left = FragsLeft(fragLimit, score);
            if (left < fragsLeft) fragsLeft = left;
        }
    }

    // Written only when the number changed since the last think, which avoids setting the cvar
    // every frame.
    if (fragsLeft != last_frags) SetCvarInt(CvarId::mp_fragsleft, fragsLeft);
    if (WholePart(CvarValue(CvarId::mp_timeleft)) != last_time) SetCvarInt(CvarId::mp_timeleft, time.remaining);
    last_frags = fragsLeft;
    last_time = time.remaining;
}

// Returns 1 when the command is dealt with here. The voice manager is asked first, so a command it
// takes never reaches the menu test.
int CKestrelTeamplay::ClientCommand(CBasePlayer* player, const char* command) {
    if (VoiceManagerClientCommand(player, command)) return 1;
    if (command && std::strcmp(command, "menuselect") == 0) {
        // The menu's choice is read and not used.
        (void)COMMAND_ARGV(1);
        return 1;
    }
    return 0;
}

void CKestrelTeamplay::UpdateGameMode(CBasePlayer* player) {
    if (!player) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgGameMode, nullptr, player->edict());
    WRITE_BYTE(1);
    MESSAGE_END();
}

void CKestrelTeamplay::InitHUD(CBasePlayer* player) {
    if (!player) return;
    // The team has to be chosen first, as the text and the ChangePlayerTeam call below both use
    // m_szTeam.
    SetDefaultPlayerTeam(player);
    CKestrelMultiplay::InitHUD(player);

    char text[128];
    const char* info = GET_INFO_BUFFER(player->edict());
    const char* model = info ? INFO_KEY_VALUE(info, "model") : nullptr;
    // Compared before ChangePlayerTeam, which writes the team into the "model" key; afterwards the
    // two would normally match and the "assigned" text would be lost. The comparison is
    // case-sensitive, unlike the one for team names.
    if (!model || std::strcmp(model, player->m_szTeam) != 0)
        std::snprintf(text, sizeof(text), "* assigned to team %s\n", player->m_szTeam);
    else
        std::snprintf(text, sizeof(text), "* you are on team '%s'\n", player->m_szTeam);

    // The zeros ask for no kill, so joining costs the player no death.
    ChangePlayerTeam(player, player->m_szTeam, 0, 0);
    UTIL_SayText(text, player);
}

void CKestrelTeamplay::DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) {
    // ChangePlayerTeam raises this flag around the damage it deals, so a forced change stays
    // silent.
    if (m_fNoDeathNotice) return;
    if (victim && killer && (killer->flags & FL_CLIENT)) {
        CBaseEntity* killerEntity = CBaseEntity::Instance(killer);
        if (!killerEntity) killerEntity = CBaseEntity::Instance(INDEXENT(0));
        // Suicides are excluded here, since a player would otherwise count as his own team mate,
        // and go to the base class.
        if (killerEntity && killerEntity != victim && PlayerRelationship(victim, killerEntity) == RELATION_TEAMMATE) {
            MESSAGE_BEGIN(MSG_ALL, gmsgDeathMsg);
            WRITE_BYTE(ENTINDEX(ENT(killer)));
            WRITE_BYTE(victim->entindex());
            WRITE_STRING("teammate");
            MESSAGE_END();
            return;
        }
    }
    CKestrelMultiplay::DeathNotice(victim, killer, inflictor);
}

void CKestrelTeamplay::PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) {
    // Returning before the base class keeps a forced team change out of the score.
    if (m_fNoDeathPenalty) return;
    CKestrelMultiplay::PlayerKilled(victim, killer, inflictor);
    // The kill may have changed a member's frags, and team scores are stored sums, so they must be
    // rebuilt.
    RecountTeams(false);
}

int CKestrelTeamplay::FPlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) {
    // Blocks damage only from another member of the team; a player can still hurt himself with
    // friendly fire off.
    if (attacker && attacker != player && PlayerRelationship(player, attacker) == RELATION_TEAMMATE &&
        CvarValue(CvarId::mp_friendlyfire) == 0)
        return 0;
    return CKestrelMultiplay::FPlayerCanTakeDamage(player, attacker);
}

int CKestrelTeamplay::PlayerRelationship(CBaseEntity* player, CBaseEntity* target) {
    if (!player || !target || !target->IsPlayer()) return RELATION_NOT_TEAMMATE;
    const char* a = GetTeamID(player);
    const char* b = GetTeamID(target);
    // Without this, two entities with no team would compare equal and become team mates.
    if (!a[0] || !b[0]) return RELATION_NOT_TEAMMATE;
    return FStrEqNoCase(a, b) ? RELATION_TEAMMATE : RELATION_NOT_TEAMMATE;
}

int CKestrelTeamplay::ShouldAutoAim(CBasePlayer* player, edict_s* target) {
    // No target is read as entity 0, the world.
    if (!target) target = INDEXENT(0);
    if (!target) return 1;
    CBaseEntity* entity = CBaseEntity::Instance(target);
    if (entity && entity->IsPlayer() && PlayerRelationship(player, entity) == RELATION_TEAMMATE) return 0;
    return 1;
}

// The attacker's own death gives 1 here, as only a different player on the same team gives -1.
int CKestrelTeamplay::IPointsForKill(CBasePlayer* attacker, CBasePlayer* victim) {
    if (!victim) return 0;
    if (!attacker) return 1;
    if (attacker != victim && PlayerRelationship(attacker, victim) == RELATION_TEAMMATE) return -1;
    return 1;
}

// Turns a missing entity or name into "", which lets PlayerRelationship read the first character
// unchecked.
const char* CKestrelTeamplay::GetTeamID(CBaseEntity* entity) {
    if (!entity || !entity->m_pevSelf) return "";
    const char* team = entity->TeamID();
    return team ? team : "";
}
