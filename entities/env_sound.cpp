// env_sound: sets the room-acoustics type of a player it can see within
// its radius; the nearest point in charge keeps him until he leaves it.
#include <climits>
#include <cmath>

#include "entities/map_sounds.h"
#include "player/player.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(env_sound, CEnvSound);

namespace {

constexpr float kNearThink = 0.25f;
constexpr float kFarThink = 0.75f;

// Whether the player is within the point's radius along a clear line (not
// across a water surface); the distance along the line when he is.
bool EnvSoundInRange(CEnvSound* sound, CBaseEntity* player, float& range) {
    const entvars_s* s = sound->m_pevSelf;
    const entvars_s* p = player->m_pevSelf;
    const Vector from = s->origin + s->view_ofs;
    const Vector to = p->origin + p->view_ofs;
    TraceResult tr;
    UTIL_TraceLine(from, to, ignore_monsters, sound->edict(), &tr);
    if ((tr.in_open && tr.in_water) || tr.fraction != 1.0f) return false;
    const float length = (tr.end_pos - from).Length();
    if (length > sound->m_flRadius) return false;
    range = length;
    return true;
}

// The room type as the message's short: truncated, held to the short's range.
int RoomTypeShort(float roomType) {
    if (!std::isfinite(roomType)) return 0;
    if (roomType >= SHRT_MAX) return SHRT_MAX;
    if (roomType <= SHRT_MIN) return SHRT_MIN;
    return static_cast<int>(roomType);
}

}  // namespace

SAVE_TABLE(CEnvSound) = {
    SAVE_FIELD(CEnvSound, m_flRadius, FIELD_FLOAT),
    SAVE_FIELD(CEnvSound, m_flRoomtype, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CEnvSound, CBaseEntity);

void CEnvSound::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "radius")) {
        m_flRadius = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "roomtype")) {
        m_flRoomtype = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    }
}

void CEnvSound::Spawn() {
    // Spread the points' thinks.
    m_pevSelf->nextthink = gpGlobals->time + RANDOM_FLOAT(0, 0.5f);
}

void CEnvSound::Think() {
    entvars_s* vars = m_pevSelf;
    edict_s* client = FIND_CLIENT_IN_VISIBLE_SET(edict());
    CBaseEntity* entity = FNullEnt(client) ? nullptr : CBaseEntity::Instance(client);
    if (!entity || !entity->IsPlayer()) {
        vars->nextthink = gpGlobals->time + kFarThink;
        return;
    }
    CBasePlayer* player = static_cast<CBasePlayer*>(entity);
    float range = 0;

    if (player->m_pentLastSoundEnt == edict()) {
        // In charge of him: follow him while he stays in range.
        if (player->m_flSoundRoomType != 0 && player->m_flSoundRange != 0) {
            if (EnvSoundInRange(this, player, range)) {
                player->m_flSoundRange = range;
                vars->nextthink = gpGlobals->time + kNearThink;
                return;
            }
            // Out of range: let another point take him; the client keeps
            // the room type it was sent.
            player->m_flSoundRange = 0;
            player->m_flSoundRoomType = 0;
        }
        vars->nextthink = gpGlobals->time + kFarThink;
        return;
    }

    if (EnvSoundInRange(this, player, range) && (range < player->m_flSoundRange || player->m_flSoundRange == 0)) {
        player->m_pentLastSoundEnt = edict();
        player->m_flSoundRoomType = m_flRoomtype;
        player->m_flSoundRange = range;
        MESSAGE_BEGIN(MSG_ONE, SVC_ROOMTYPE, nullptr, player->edict());
        WRITE_SHORT(RoomTypeShort(m_flRoomtype));
        MESSAGE_END();
    }
    vars->nextthink = gpGlobals->time + kNearThink;
}
