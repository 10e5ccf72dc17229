// Placeholders for the player's callees not written yet: damage
// and death, protection and ticks, observers, the use key and auto-aim,
// and the runes. Each does
// nothing harmful until its real definition replaces it here; the call
// sites are final.
#include "player/player.h"
#include "player/player_placeholders.h"

#include "engine/world.h"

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
void CBasePlayer::Killed(entvars_s*, int) {}
void CBasePlayer::DeathSound() {}
void CBasePlayer::PlayerDeathThink() {}
void CBasePlayer::StartDeathCam() {}
void CBasePlayer::CheckTimeBasedDamage() {}
void CBasePlayer::PackDeadPlayerItems() {}
void CBasePlayer::AddPoints(int, int) {}
void CBasePlayer::AddPointsToTeam(int, int) {}

// ---- protection, ticks and identification ------------------------------------------------
void CBasePlayer::SRL_PreThink() {}
void CBasePlayer::SRL_Think() {}
void CBasePlayer::SRL_Identify() {}
// Firing or drawing a weapon ends spawn protection; a pick-up ends typing protection.
void CBasePlayer::SRL_ResetSpawnKill() {}
void CBasePlayer::SRL_ResetTypeKill() {}

// ---- use key and auto-aim ------------------------------------------------------------------
void CBasePlayer::PlayerUse() {}
void CBasePlayer::ResetAutoaim() {}

// ---- observers ---------------------------------------------------------------------------
void CBasePlayer::Observer_HandleButtons() {}

// ---- runes ---------------------------------------------------------------------------------
// Marks the map's runes as made, so that later spawns do not ask again.
void SRL_CreateRunes(CBasePlayer*, CBaseEntity*) { g_runes_exist = 1; }
