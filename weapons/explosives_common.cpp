// Shared pieces of the explosives: the reserve, the spawn column and the
// announcement of an explosive placed in one.
#include "weapons/explosives_common.h"

#include <cmath>

#include "engine/cbase.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "weapons/weapons.h"

namespace {

constexpr float kFloorReach = 1024.0f;
constexpr float kColumnTop = 36.0f;
constexpr float kColumnHalfWidth = 24.0f;

// Both callers go through this check, so a missing owner or an index outside 1 to MAX_AMMO_SLOTS -
// 1 gives null instead of an access outside m_rgAmmo. Index 0 counts as no ammunition type.
int* ReserveSlot(CBasePlayerWeapon* weapon) {
    if (!weapon || !weapon->m_pPlayer) return nullptr;
    const int index = weapon->m_iPrimaryAmmoType;
    if (index <= 0 || index >= MAX_AMMO_SLOTS) return nullptr;
    return &weapon->m_pPlayer->m_rgAmmo[index];
}

}  // namespace

int PrimaryReserve(CBasePlayerWeapon* weapon) {
    const int* slot = ReserveSlot(weapon);
    return slot ? *slot : 0;
}

void TakePrimary(CBasePlayerWeapon* weapon, int count) {
    int* slot = ReserveSlot(weapon);
    if (!slot) return;
    *slot -= count;
    // Taking 5 from a reserve of 3 gives -2, which is stored as 0.
    if (*slot < 0) *slot = 0;
}

SpawnColumn SpawnColumnOf(CBaseEntity* spawn, edict_s* ignore) {
    const Vector origin = spawn->m_pevSelf->origin;
    TraceResult tr;
    UTIL_TraceLine(origin, origin - Vector(0, 0, kFloorReach), ignore_monsters, ignore, &tr);
    // When nothing is hit within the reach, the end position is the trace's own end, so the column
    // then starts 1024 units below the origin.
    const float floor = tr.end_pos.z;
    const float top = origin.z + kColumnTop;
    SpawnColumn column;
    column.centre = Vector(origin.x, origin.y, (floor + top) / 2);
    // Extents are half sizes measured from the centre. With the origin at z 100 and the floor at
    // 60, the top is 136, the centre 98 and the half height 38.
    column.extents = Vector(kColumnHalfWidth, kColumnHalfWidth, std::fabs(top - floor) / 2);
    return column;
}

const char* PlacerName(edict_s* placer) {
    CBaseEntity* entity = placer ? CBaseEntity::Instance(placer) : nullptr;
    return entity && entity->m_pevSelf ? STRING(entity->m_pevSelf->netname) : "";
}

void AnnounceSpawnExplosive(const char* text) {
    UTIL_SpeakBadWeapon();
    UTIL_ClientPrintAll(HUD_PRINTTALK, text);
}
