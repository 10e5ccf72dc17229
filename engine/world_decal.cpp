// Decals the map places: static ones become part of the level as soon as
// they think; named ones wait for a trigger and go to every client.
#include "world.h"

// Turns a placed decal into a mark on a nearby surface by one of two routes chosen at spawn.
// KeyValue must run before Spawn, because it stores the texture's index in skin and Spawn removes
// the entity when that index is negative. Without a targetname the entity thinks once, places a
// static decal and removes itself; with one it waits for a use, broadcasts the decal and goes
// shortly afterwards.
LINK_ENTITY_TO_CLASS(infodecal, CDecal)

namespace {

constexpr float kSurfaceReach = 5.0f;  // how far from the origin the decal looks for a surface
constexpr float kTriggeredLinger = 0.1f;

}  // namespace

void CDecal::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "texture")) {
        m_pevSelf->skin = DECAL_INDEX(kv->value);
        if (m_pevSelf->skin < 0) ALERT(at_console, "Can't find decal %s\n", kv->value);
        kv->handled = 1;
    } else {
        kv->handled = 0;
    }
}

void CDecal::Spawn() {
    if (m_pevSelf->skin < 0 ||
        (gpGlobals->deathmatch != 0.0f && (m_pevSelf->spawnflags & SF_DECAL_NOTINDEATHMATCH))) {
        REMOVE_ENTITY(edict());
        return;
    }
    if (FStringNull(m_pevSelf->targetname)) {
        SetThink(&CDecal::StaticDecal);
        m_pevSelf->nextthink = gpGlobals->time;
    } else {
        SetThink(&CBaseEntity::SUB_DoNothing);
        SetUse(&CDecal::TriggerDecal);
    }
}

// Traces one diagonal through the origin, from -5 to +5 on each axis. No hit entity, or the world
// itself, gives 0 for both results.
void CDecal::FindSurface(int& entityIndex, int& modelIndex) {
    const Vector reach(kSurfaceReach, kSurfaceReach, kSurfaceReach);
    TraceResult trace;
    UTIL_TraceLine(m_pevSelf->origin - reach, m_pevSelf->origin + reach, ignore_monsters, edict(), &trace);
    entityIndex = trace.hit ? ENTINDEX(trace.hit) : 0;
    modelIndex = entityIndex != 0 ? trace.hit->vars.modelindex : 0;
}

void CDecal::TriggerDecal(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    int entityIndex = 0, modelIndex = 0;
    FindSurface(entityIndex, modelIndex);
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BSPDECAL);
    WRITE_COORD(m_pevSelf->origin.x);
    WRITE_COORD(m_pevSelf->origin.y);
    WRITE_COORD(m_pevSelf->origin.z);
    WRITE_SHORT(m_pevSelf->skin);
    WRITE_SHORT(entityIndex);
    // The model index follows only a non-zero entity number, so the message's length depends on
    // the short before it.
    if (entityIndex) WRITE_SHORT(modelIndex);
    MESSAGE_END();
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time + kTriggeredLinger;
}

void CDecal::StaticDecal() {
    int entityIndex = 0, modelIndex = 0;
    FindSurface(entityIndex, modelIndex);
    PLACE_STATIC_DECAL(m_pevSelf->origin, m_pevSelf->skin, entityIndex, modelIndex);
    SUB_Remove();
}
