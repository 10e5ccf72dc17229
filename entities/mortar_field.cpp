// The mortar field and its shells: each use plays the launch, picks an aim
// point in the area (random, at the activator, or by two controllers) and
// drops the salvo around it, each shell a little later than the one
// before; a shell draws its beam, explodes and shakes the screens near it.
#include "entities/mortar_field.h"

#include "engine/combat.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "util.h"

// Calls shells down on an area. FieldUse picks the aim point, traces from it to the ground for
// every shell and creates a monster_mortar there with its own think time. The shell's Spawn has
// already set MortarExplode as its think, so the shell waits unseen at its landing spot and goes
// off when that time comes. Nothing is tracked between uses, so salvos may overlap.
LINK_ENTITY_TO_CLASS(func_mortar_field, CFuncMortarField);
LINK_ENTITY_TO_CLASS(monster_mortar, CMortar);

namespace {

constexpr float kFirstShellDelay = 2.5f;
constexpr float kShellDropHeight = 4096.0f;
constexpr float kBeamHeight = 1024.0f;

}  // namespace

SAVE_TABLE(CFuncMortarField) = {
    SAVE_FIELD(CFuncMortarField, m_iszXController, FIELD_STRING),
    SAVE_FIELD(CFuncMortarField, m_iszYController, FIELD_STRING),
    SAVE_FIELD(CFuncMortarField, m_flSpread, FIELD_FLOAT),
    SAVE_FIELD(CFuncMortarField, m_flDelay, FIELD_FLOAT),
    SAVE_FIELD(CFuncMortarField, m_iCount, FIELD_INTEGER),
    SAVE_FIELD(CFuncMortarField, m_fControl, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CFuncMortarField, CBaseToggle);

void CFuncMortarField::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "m_iszXController")) {
        m_iszXController = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_iszYController")) {
        m_iszYController = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_flSpread")) {
        m_flSpread = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_fControl")) {
        m_fControl = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_iCount")) {
        m_iCount = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    }
}

void CFuncMortarField::Precache() {
    PRECACHE_SOUND("weapons/mortar.wav");
    PRECACHE_SOUND("weapons/mortarhit.wav");
    PRECACHE_MODEL("sprites/lgtning.spr");
}

void CFuncMortarField::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    SET_MODEL(edict(), STRING(vars->model));
    vars->movetype = MOVETYPE_NONE;
    // The model is set only for its bounds, from which FieldUse takes mins, maxs and size; the
    // volume itself is not drawn.
    vars->effects |= EF_NODRAW;
    SetUse(&CFuncMortarField::FieldUse);
    Precache();
}

void CFuncMortarField::FieldUse(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    const entvars_s* vars = m_pevSelf;
    // The height is the top of the volume, because the traces below run downwards from it. This
    // random point also serves as the fallback for the other two aim modes.
    Vector aim(RANDOM_FLOAT(vars->mins.x, vars->maxs.x), RANDOM_FLOAT(vars->mins.y, vars->maxs.y), vars->maxs.z);

    if (m_fControl == MORTAR_AIM_ACTIVATOR) {
        // Without an activator the random point stands.
        if (activator) {
            aim.x = activator->m_pevSelf->origin.x;
            aim.y = activator->m_pevSelf->origin.y;
        }
    } else if (m_fControl == MORTAR_AIM_CONTROLLERS) {
        // A controller's ideal_yaw holds its fraction 0..1 of the area.
        if (!FStringNull(m_iszXController))
            if (CBaseEntity* x = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszXController)))
                aim.x = vars->mins.x + x->m_pevSelf->ideal_yaw * vars->size.x;
        // Each axis is settled by itself, so one whose controller is unnamed or not found keeps
        // its random value. With mins.y -512, size.y 1024 and a fraction of 0.25 the aim is -512 +
        // 256 = -256.
        if (!FStringNull(m_iszYController))
            if (CBaseEntity* y = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszYController)))
                aim.y = vars->mins.y + y->m_pevSelf->ideal_yaw * vars->size.y;
    }

    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/mortar.wav", 1, ATTN_NONE, 0, RANDOM_INT(95, 124));

    edict_s* owner = activator ? activator->edict() : nullptr;
    // Time from the use to the shell's explosion. The first goes off after 2.5 seconds, the second
    // between 2.7 and 3.0, the fifth between 3.3 and 4.5.
    float t = kFirstShellDelay;
    for (int i = 0; i < m_iCount; i++) {
        // The spread is a square around the aim point and is not clamped to the volume, so shells
        // aimed near an edge can land outside it.
        const Vector spot = aim + Vector(RANDOM_FLOAT(-m_flSpread, m_flSpread), RANDOM_FLOAT(-m_flSpread, m_flSpread), 0);
        TraceResult tr;
        // Monsters are ignored so that the shell is placed on the ground and not on someone's
        // head. If the line meets nothing, the spot is its far end, 4096 units down.
        UTIL_TraceLine(spot, spot + Vector(0, 0, -kShellDropHeight), ignore_monsters, edict(), &tr);
        CBaseEntity* shell = CBaseEntity::Create("monster_mortar", tr.end_pos, Vector(), owner);
        // The engine is out of entities: the rest of the salvo is not fired.
        if (!shell) break;
        // Spawn picks the think function but no time, so without this line the shell would never
        // go off. It has to follow Create, which is what yields the shell.
        shell->m_pevSelf->nextthink = gpGlobals->time + t;
        t += RANDOM_FLOAT(0.2f, 0.5f);
        // One danger sound, at the first landing spot, stands for the whole salvo.
        if (i == 0) CSoundEnt::InsertSound(bits_SOUND_DANGER, tr.end_pos, 400, 0.3f);
    }
}

// The beam message needs the sprite's index, so each shell keeps it; Spawn calls this well before
// the explosion.
void CMortar::Precache() { m_iMortarBeamSprite = PRECACHE_MODEL("sprites/lgtning.spr"); }

void CMortar::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_NOT;
    vars->dmg = 200;
    SetThink(&CMortar::MortarExplode);
    Precache();
}

void CMortar::MortarExplode() {
    const Vector origin = m_pevSelf->origin;
    // The client reads these values by position, so their order and widths must stay exactly those
    // of TE_BEAMPOINTS, or it misreads what follows. The beam rises straight up from the shell for
    // 1024 units.
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BEAMPOINTS);
    WRITE_COORD(origin.x);
    WRITE_COORD(origin.y);
    WRITE_COORD(origin.z);
    WRITE_COORD(origin.x);
    WRITE_COORD(origin.y);
    WRITE_COORD(origin.z + kBeamHeight);
    WRITE_SHORT(m_iMortarBeamSprite);
    WRITE_BYTE(0);    // start frame
    WRITE_BYTE(0);    // frame rate
    WRITE_BYTE(1);    // life in tenths of a second
    WRITE_BYTE(40);   // width
    WRITE_BYTE(0);    // noise
    WRITE_BYTE(255);  // colour
    WRITE_BYTE(160);
    WRITE_BYTE(100);
    WRITE_BYTE(128);  // brightness
    WRITE_BYTE(0);    // scroll
    MESSAGE_END();

    TraceResult tr;
    // The shell lies right on the surface, so the trace starts well above it to be sure of
    // crossing the ground. Monsters count this time, so one standing over the spot can be what the
    // blast strikes.
    UTIL_TraceLine(origin + Vector(0, 0, kBeamHeight), origin - Vector(0, 0, kBeamHeight), dont_ignore_monsters, edict(), &tr);
    Explode(&tr, DMG_BLAST | DMG_MORTAR);
    // The shake is centred on the point the trace hit: amplitude 25, frequency 150, for one
    // second, within 750 units.
    UTIL_ScreenShake(tr.end_pos, 25.0f, 150.0f, 1.0f, 750.0f);
}
