// func_wall, func_wall_toggle, func_conveyor, func_illusionary and
// func_monsterclip.
#include "entities/bmodels.h"

#include <cmath>

#include "util.h"

LINK_ENTITY_TO_CLASS(func_wall, CFuncWall);
LINK_ENTITY_TO_CLASS(func_wall_toggle, CFuncWallToggle);
LINK_ENTITY_TO_CLASS(func_conveyor, CFuncConveyor);
LINK_ENTITY_TO_CLASS(func_illusionary, CFuncIllusionary);
LINK_ENTITY_TO_CLASS(func_monsterclip, CFuncMonsterClip);

// ---- func_wall -----------------------------------------------------------------------

void CFuncWall::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->angles = Vector();
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    // Traces always stop at it, as at the level's own walls.
    vars->flags |= FL_WORLDBRUSH;
}

void CFuncWall::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    // The alternate texture of the brush shows while frame is 1.
    if (ShouldToggle(useType, m_pevSelf->frame != 0 ? 1 : 0)) m_pevSelf->frame = 1 - m_pevSelf->frame;
}

// ---- func_wall_toggle ------------------------------------------------------------------

void CFuncWallToggle::Spawn() {
    CFuncWall::Spawn();
    if (m_pevSelf->spawnflags & SF_WALL_START_OFF) TurnOff();
}

void CFuncWallToggle::TurnOff() {
    m_pevSelf->solid = SOLID_NOT;
    m_pevSelf->effects |= EF_NODRAW;
    UTIL_SetOrigin(m_pevSelf, m_pevSelf->origin);
}

void CFuncWallToggle::TurnOn() {
    m_pevSelf->solid = SOLID_BSP;
    m_pevSelf->effects &= ~EF_NODRAW;
    UTIL_SetOrigin(m_pevSelf, m_pevSelf->origin);
}

bool CFuncWallToggle::IsOn() const { return m_pevSelf->solid != SOLID_NOT; }

void CFuncWallToggle::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    const bool on = IsOn();
    if (!ShouldToggle(useType, on ? 1 : 0)) return;
    if (on) TurnOff();
    else TurnOn();
}

// ---- func_conveyor ---------------------------------------------------------------------

void CFuncConveyor::Spawn() {
    entvars_s* vars = m_pevSelf;
    SetMovedir(vars);
    CFuncWall::Spawn();
    // The engine carries what stands on a conveyor along movedir at speed.
    if (!(vars->spawnflags & SF_CONVEYOR_VISUAL)) vars->flags |= FL_CONVEYOR;
    if (vars->spawnflags & SF_CONVEYOR_NOTSOLID) {
        vars->solid = SOLID_NOT;
        vars->skin = 0;
    }
    if (vars->speed == 0) vars->speed = 100;
    UpdateSpeed(vars->speed);
}

void CFuncConveyor::UpdateSpeed(float speed) {
    // The speed in 1/16 units as a 16-bit code: the high byte in green, the
    // low in blue, the direction in red. A speed from the map that is not a
    // number, or past what an int holds, is held to 0 or the largest code.
    const double scaled = std::fabs(static_cast<double>(speed)) * 16.0;
    int code = 0;
    if (std::isfinite(scaled)) code = scaled >= 2147483647.0 ? 2147483647 : static_cast<int>(scaled);
    m_pevSelf->rendercolor.x = speed < 0 ? 1.f : 0.f;
    m_pevSelf->rendercolor.y = static_cast<float>(code >> 8);
    m_pevSelf->rendercolor.z = static_cast<float>(code & 255);
}

void CFuncConveyor::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    m_pevSelf->speed = -m_pevSelf->speed;
    UpdateSpeed(m_pevSelf->speed);
}

// ---- func_illusionary ------------------------------------------------------------------

void CFuncIllusionary::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "skin")) {
        m_pevSelf->skin = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseToggle::KeyValue(kv);
    }
}

void CFuncIllusionary::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->angles = Vector();
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_NOT;
    SET_MODEL(edict(), STRING(vars->model));
}

// ---- func_monsterclip ------------------------------------------------------------------

void CFuncMonsterClip::Spawn() {
    CFuncWall::Spawn();
    m_pevSelf->flags |= FL_MONSTERCLIP;
    if (GET_CVAR_FLOAT("showtriggers") == 0) m_pevSelf->effects = EF_NODRAW;
}
