// Placeholders for the player's callees not written yet: damage
// and death, inventory and impulses, protection and ticks, observers, the
// use key and auto-aim, the weapon framework and the runes. Each does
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

// ---- inventory and impulses ------------------------------------------------------------
int CBasePlayer::AddPlayerItem(CBasePlayerItem*) { return 0; }
int CBasePlayer::RemovePlayerItem(CBasePlayerItem*) { return 0; }
int CBasePlayer::GiveAmmo(int, const char*, int) { return -1; }
void CBasePlayer::ImpulseCommands() {}
// No ammunition registry before the weapon framework: every name is unknown.
int CBasePlayer::GetAmmoIndex(const char*) { return -1; }
// Spray logos of 1 to 7 frames; anything else means none.
void CBasePlayer::SetCustomDecalFrames(int frames) { m_iSprayFrames = frames >= 1 && frames <= 7 ? frames : -1; }

// ---- protection, ticks and identification ------------------------------------------------
void CBasePlayer::SRL_PreThink() {}
void CBasePlayer::SRL_Think() {}
void CBasePlayer::SRL_Identify() {}

// ---- observers ---------------------------------------------------------------------------
void CBasePlayer::Observer_HandleButtons() {}

// ---- weapon framework ----------------------------------------------------------------------
// No item object can exist before the framework, so these only see null.
void PlayerItemPreFrame(CBasePlayerItem*) {}
void PlayerItemPostFrame(CBasePlayerItem*) {}
CBasePlayerItem* PlayerItemNext(CBasePlayerItem*) { return nullptr; }
void PlayerItemCountDown(CBasePlayerItem*, float) {}

// ---- runes ---------------------------------------------------------------------------------
// Marks the map's runes as made, so that later spawns do not ask again.
void SRL_CreateRunes(CBasePlayer*, CBaseEntity*) { g_runes_exist = 1; }
