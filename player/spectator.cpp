// The engine's spectator clients (spectator.h).
#include "player/spectator.h"

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/util.h"

namespace {

constexpr const char* kSpawnPointClass = "info_player_deathmatch";
constexpr int kImpulseNextSpawnPoint = 1;

// The spawn point the spectators jumped to last, shared by all of them. A
// handle: the point may be deleted by the operator while the level runs.
EHANDLE g_spectatorGoal;

}  // namespace

void SpectatorResetGoal() { g_spectatorGoal = nullptr; }

CBaseSpectator* ToSpectator(CBaseEntity* entity) { return dynamic_cast<CBaseSpectator*>(entity); }

void CBaseSpectator::Spawn() { SpectatorConnect(); }

void CBaseSpectator::SpectatorConnect() {
    entvars_s* vars = m_pevSelf;
    m_pGoalEnt = nullptr;
    vars->flags = FL_SPECTATOR;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NOCLIP;
}

void CBaseSpectator::SpectatorDisconnect() {}

void CBaseSpectator::SpectatorThink() {
    entvars_s* vars = m_pevSelf;
    if (!(vars->flags & FL_SPECTATOR)) vars->flags = FL_SPECTATOR;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NOCLIP;
    if (vars->impulse) SpectatorImpulseCommand();
}

// Impulse 1: on to the next deathmatch spawn point after the last one
// visited, from the first again after the last.
void CBaseSpectator::SpectatorImpulseCommand() {
    entvars_s* vars = m_pevSelf;
    if (vars->impulse == kImpulseNextSpawnPoint) {
        CBaseEntity* goal = UTIL_FindEntityByClassname(g_spectatorGoal, kSpawnPointClass);
        if (!goal) goal = UTIL_FindEntityByClassname(nullptr, kSpawnPointClass);
        if (goal && !FNullEnt(goal->edict())) {
            g_spectatorGoal = goal;
            UTIL_SetOrigin(vars, goal->m_pevSelf->origin);
            vars->angles = goal->m_pevSelf->angles;
            vars->fixangle = 0;
        } else {
            ALERT(at_console, "Could not find a spawn spot.\n");
        }
    } else {
        ALERT(at_console, "Unknown spectator impulse\n");
    }
    vars->impulse = 0;
}
