// The CD-track entities: a trigger volume and a point that play a track
// on the first client's CD player, then remove themselves.
#include <climits>
#include <cmath>
#include <cstdio>

#include "entities/trigger_volumes.h"

#include "util.h"

LINK_ENTITY_TO_CLASS(trigger_cdaudio, CTriggerCDAudio);
LINK_ENTITY_TO_CLASS(target_cdaudio, CTargetCDAudio);

namespace {

// The first client slot, when a player is in it.
CBaseEntity* FirstClient() {
    CBaseEntity* entity = UTIL_PlayerByIndex(1);
    return (entity && entity->IsPlayer()) ? entity : nullptr;
}

// The track number an entity's health names, truncated; a value past the
// int range is held at its end, NaN and infinities read 0.
int TrackOf(const entvars_s* vars) {
    const double health = vars->health;
    if (!std::isfinite(health)) return 0;
    if (health >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (health <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(health);
}

}  // namespace

void PlayCDTrack(int track) {
    CBaseEntity* client = FirstClient();
    if (!client) return;
    if (track < CD_TRACK_MIN || track > CD_TRACK_MAX) {
        ALERT(at_console, "TriggerCDAudio - Track %d out of range\n", track);
        return;
    }
    if (track == -1) {
        SEND_CLIENT_COMMAND(client->edict(), "cd pause\n");
        return;
    }
    char command[32];
    std::snprintf(command, sizeof(command), "cd play %3d\n", track);
    SEND_CLIENT_COMMAND(client->edict(), command);
}

void CTriggerCDAudio::Spawn() { InitTrigger(); }

void CTriggerCDAudio::Touch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) return;
    PlayTrack();
}

void CTriggerCDAudio::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) { PlayTrack(); }

void CTriggerCDAudio::PlayTrack() {
    PlayCDTrack(TrackOf(m_pevSelf));
    SetTouch(nullptr);
    UTIL_Remove(this);
}

void CTargetCDAudio::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "radius")) {
        m_pevSelf->scale = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

void CTargetCDAudio::Spawn() {
    m_pevSelf->solid = SOLID_NOT;
    m_pevSelf->movetype = MOVETYPE_NONE;
    if (m_pevSelf->scale > 0) m_pevSelf->nextthink = gpGlobals->time + 1.0f;
}

void CTargetCDAudio::Think() {
    CBaseEntity* client = FirstClient();
    if (!client) return;  // no further think
    m_pevSelf->nextthink = gpGlobals->time + 0.5f;
    if ((client->m_pevSelf->origin - m_pevSelf->origin).Length() <= m_pevSelf->scale) Play();
}

void CTargetCDAudio::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) { Play(); }

void CTargetCDAudio::Play() {
    PlayCDTrack(TrackOf(m_pevSelf));
    UTIL_Remove(this);
}
