// trigger_teleport and its destination point.
#include "entities/trigger_volumes.h"

#include "util.h"

LINK_ENTITY_TO_CLASS(trigger_teleport, CTriggerTeleport);
LINK_ENTITY_TO_CLASS(info_teleport_destination, CPointEntity);

void CTriggerTeleport::Spawn() {
    InitTrigger();
    SetTouch(&CBaseTrigger::TeleportTouch);
}

void CBaseTrigger::TeleportTouch(CBaseEntity* other) {
    if (!other) return;
    entvars_s* o = other->m_pevSelf;
    if (!(o->flags & (FL_CLIENT | FL_MONSTER))) return;
    if (!UTIL_IsMasterTriggered(m_sMaster, other)) return;

    const int flags = m_pevSelf->spawnflags;
    const bool player = other->IsPlayer();
    if (!(flags & SF_TELEPORT_ALLOWMONSTERS) && (o->flags & FL_MONSTER)) return;
    if ((flags & SF_TELEPORT_NOCLIENTS) && player) return;

    // An unset or empty destination name finds nothing.
    const char* name = STRING(m_pevSelf->target);
    if (FStringNull(m_pevSelf->target) || !*name) return;
    edict_s* destination = FIND_ENTITY_BY_STRING(nullptr, "targetname", name);
    if (FNullEnt(destination)) return;

    Vector position = destination->vars.origin;
    // A player's origin is the centre of its box: put its feet on the point.
    if (player) position.z -= o->mins.z;
    position.z += 1;

    o->flags &= ~FL_ONGROUND;
    UTIL_SetOrigin(o, position);
    o->angles = destination->vars.angles;
    if (player) o->v_angle = destination->vars.angles;
    o->fixangle = 1;
    o->velocity = Vector();
    o->basevelocity = Vector();
}
