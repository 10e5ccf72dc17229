// The client's own high-precision data for local prediction, the state of
// the weapons it predicts, and the per-command hooks around the movement:
// the command's group trace and its shared random seed.
#include "client_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/network.h"
#include "engine/cbase.h"
#include "engine/entry_points.h"
#include "player.h"
#include "weapons/weapons.h"
#include "truncate.h"

namespace {

constexpr int kGroupOpAnd = 0;
constexpr int kRocketLauncherId = 8;

// The hooks hold a const edict while Instance is handed a mutable one, hence the cast. A null
// edict answers null, and each caller tests the result before using it.
CBasePlayer* PlayerOf(const edict_s* e) {
    return e ? ToBasePlayer(CBaseEntity::Instance(const_cast<edict_s*>(e))) : nullptr;
}

// An index outside 0..MAX_AMMO_SLOTS - 1 answers -1, so a count of 0 means a real slot that is
// empty.
int AmmoCount(const CBasePlayer* player, int index) {
    return index >= 0 && index < MAX_AMMO_SLOTS ? player->m_rgAmmo[index] : -1;
}

// The predicted weapon in hand, if any.
bool ActivePredictedWeapon(CBasePlayer* player, PredictedWeapon* out) {
    return player->m_pActiveItem && PredictedWeaponOf(player->m_pActiveItem, out);
}

}  // namespace

void FillWeaponRecord(const PredictedWeapon& weapon, weapon_data_s* record) {
    record->weapon_id = weapon.id;
    record->clip = weapon.clip;
    // A timer of -5.0 is written as -0.001, while 0.3 stays 0.3.
    record->next_primary_attack = std::max(weapon.nextPrimaryAttack, kWeaponTimerFloor);
    record->next_secondary_attack = std::max(weapon.nextSecondaryAttack, kWeaponTimerFloor);
    record->idle_time = std::max(weapon.idleTime, kWeaponTimerFloor);
    record->in_reload = weapon.inReload;
    record->in_special_reload = weapon.inSpecialReload;
    record->user_float1 = std::max(weapon.userFloat1, kWeaponTimerFloor);
    record->user_int1 = weapon.chargeReady;
    // The two throw times are copied as they are, without the floor.
    record->user_float2 = weapon.throwStartTime;
    record->user_float3 = weapon.throwReleaseTime;
    record->user_int2 = weapon.inAttack;
    record->user_int3 = weapon.fireState;
}

// The array must have room for MAX_WEAPON_RECORDS records. It is cleared before the player is
// looked up, so an edict that is no player still leaves zeros rather than old data, and the answer
// is 1 on every path.
int GetWeaponData(edict_s* playerEdict, weapon_data_s* records) {
    if (!records) return 1;
    std::memset(static_cast<void*>(records), 0, sizeof(weapon_data_s) * MAX_WEAPON_RECORDS);
    CBasePlayer* player = PlayerOf(playerEdict);
    if (!player) return 1;
    // Each slot holds the head of a list linked by m_pNext. Records are placed by weapon id, not
    // by slot or order, so ids that are not carried stay zero.
    for (CBasePlayerItem* first : player->m_rgpPlayerItems) {
        for (CBasePlayerItem* item = first; item; item = item->m_pNext) {
            PredictedWeapon weapon{};
            if (!PredictedWeaponOf(item, &weapon)) continue;
            // The index comes from the weapon's own id; an id equal to MAX_WEAPON_RECORDS would
            // already write past the array.
            if (weapon.id < 0 || weapon.id >= MAX_WEAPON_RECORDS) continue;
            FillWeaponRecord(weapon, &records[weapon.id]);
        }
    }
    return 1;
}

// Works in three stages: entity fields for every client, ammunition when sendWeapons is set and
// the edict is a player, then the predicted weapon in hand. A stage that is not reached leaves its
// fields as the caller passed them; nothing is cleared here.
void UpdateClientData(const edict_s* client, int sendWeapons, clientdata_s* data) {
    if (!client || !data) return;
    const entvars_s& v = client->vars;
    data->flags = v.flags;
    data->health = v.health;
    data->viewmodel = MODEL_INDEX(STRING(v.viewmodel));
    data->waterlevel = v.waterlevel;
    data->watertype = v.watertype;
    data->origin = v.origin;
    data->weapons = v.weapons;
    data->velocity = v.velocity;
    data->view_ofs = v.view_ofs;
    data->punchangle = v.punchangle;
    data->ducking = v.ducking;
    data->step_sound_time = v.step_sound_time;
    data->duck_time = v.duck_time;
    data->swim_time = v.swim_time;
    data->water_jump_time = TruncToInt(v.teleport_time);
    // The record holds 255 characters and the terminator.
    const char* info = GET_MOVEMENT_INFO(client);
    std::snprintf(data->physics_info, sizeof(data->physics_info), "%s", info ? info : "");
    data->weapon_anim = v.weapon_animation;
    data->max_speed = v.max_speed;
    data->push_time = v.push_time;
    data->field_of_view = v.field_of_view;
    data->user_int1 = v.user_int1;  // observer mode
    data->user_int2 = v.user_int2;  // observed player

    CBasePlayer* player = PlayerOf(client);
    if (!sendWeapons || !player) return;
    data->next_attack = player->m_flNextAttack;
    data->user_float2 = player->m_flNextAmmoBurnTime;
    data->user_float3 = player->m_flFullChargeTime;
    // Counts travel as floats in general-purpose vectors: x is 9mm, y is 357, z is AR grenades.
    // The reader must unpack them in the same order.
    data->user_vec1 = Vector(static_cast<float>(player->m_iAmmo9mm), static_cast<float>(player->m_iAmmo357),
                             static_cast<float>(player->m_iAmmoARgrenades));
    data->ammo_bolts = player->m_iAmmoBolts;
    data->ammo_buckshot = player->m_iAmmoBuckshot;
    data->ammo_rockets = player->m_iAmmoRockets;
    data->ammo_uranium = player->m_iAmmoUranium;
    data->user_vec2.x = static_cast<float>(player->m_iAmmoHornets);

    PredictedWeapon active{};
    if (!ActivePredictedWeapon(player, &active)) return;
    data->active_weapon_id = active.id;
    data->user_vec3.z = static_cast<float>(active.secondaryAmmoIndex);
    // x is the primary ammo index, y its count, z the secondary count; the secondary index went
    // into user_vec3.z. Index 2 with 30 rounds and a secondary index of -1 gives (2, 30, -1).
    data->user_vec4 = Vector(static_cast<float>(active.primaryAmmoIndex),
                             static_cast<float>(AmmoCount(player, active.primaryAmmoIndex)),
                             static_cast<float>(AmmoCount(player, active.secondaryAmmoIndex)));
    // user_vec2.x already carries the hornets, so only y and z are written here.
    if (active.id == kRocketLauncherId) {
        data->user_vec2.y = static_cast<float>(active.spotActive);
        data->user_vec2.z = static_cast<float>(active.activeRockets);
    }
}

// Opens what CmdEnd closes: the group set here stays in force for the traces made during the
// command. The seed is stored for code that runs later in the same command.
void CmdStart(const edict_s* playerEdict, const usercmd_s*, unsigned int randomSeed) {
    CBasePlayer* player = PlayerOf(playerEdict);
    if (!player) return;
    if (player->m_pevSelf->group_bits) UTIL_SetGroupTrace(player->m_pevSelf->group_bits, kGroupOpAnd);
    player->m_iRandomSeed = static_cast<int>(randomSeed);
}

// Tests group_bits as CmdStart does, so a player without a group leaves the group trace alone.
void CmdEnd(const edict_s* playerEdict) {
    CBasePlayer* player = PlayerOf(playerEdict);
    if (player && player->m_pevSelf->group_bits) UTIL_UnsetGroupTrace();
}
