// Placeholders for the player's callees not written yet: damage
// and death, protection and ticks, observers and the typing camera. Each does
// nothing harmful until its real definition replaces it here; the call
// sites are final.
#include "player/player.h"
#include "player/player_placeholders.h"

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/world.h"
#include "player/client.h"
#include "rules/gamerules.h"

// ---- damage and death ------------------------------------------------------------------
// Until the player's own damage rules: the monster rules (armour, god mode
// and the rest come with them).
void CBasePlayer::TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) {
    CBaseMonster::TraceAttack(attacker, damage, direction, tr, damageBits);
}
int CBasePlayer::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    return CBaseMonster::TakeDamage(inflictor, attacker, damage, damageBits);
}
// A player's death must not take the monster path (gibs, corpse removal).
// Until the player's own death: the rules score it, the body lies inert,
// and the player comes back on a button press or after the forced-respawn
// delay.
void CBasePlayer::Killed(entvars_s* attacker, int) {
    // The last inflictor belongs to this death only; a later suicide by
    // command must not name it.
    entvars_s* inflictor = g_pevLastInflictor;
    g_pevLastInflictor = nullptr;
    if (g_pGameRules) g_pGameRules->PlayerKilled(this, attacker, inflictor);
    entvars_s* vars = m_pevSelf;
    vars->deadflag = DEAD_RESPAWNABLE;
    vars->takedamage = DAMAGE_NO;
    vars->solid = SOLID_NOT;
    vars->health = vars->health > 0 ? 0 : vars->health;
    m_flDeathTime = gpGlobals->time;
}
void CBasePlayer::DeathSound() {}
void CBasePlayer::PlayerDeathThink() {
    constexpr float kForcedRespawnDelay = 5.0f;
    constexpr float kRespawnPressDelay = 1.0f;
    const float dead = gpGlobals->time - m_flDeathTime;
    const bool pressed = m_afButtonPressed != 0 && dead > kRespawnPressDelay;
    const bool forced = GameRulesIsMultiplayer() && CvarValue(CvarId::mp_forcerespawn) > 0 && dead > kForcedRespawnDelay;
    if (!pressed && !forced) return;
    m_pevSelf->button = 0;
    respawn(m_pevSelf, 0);
}
void CBasePlayer::StartDeathCam() {}
void CBasePlayer::CheckTimeBasedDamage() {}
void CBasePlayer::PackDeadPlayerItems() {}
void CBasePlayer::AddPoints(int, int) {}
void CBasePlayer::AddPointsToTeam(int, int) {}

// ---- the typing camera --------------------------------------------------------------------
void SRL_StartTypingCamera(CBasePlayer*) {}

// ---- observers ---------------------------------------------------------------------------
void CBasePlayer::Observer_HandleButtons() {}
void CBasePlayer::StartObserver(Vector, Vector) {}
void CBasePlayer::Observer_SetMode(int) {}
void CBasePlayer::Observer_FindNextPlayer(int) {}
void CBasePlayer::Observer_FindPlayerByName(const char*) {}

