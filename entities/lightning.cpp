// env_beam and env_lightning: a persistent beam bound to two named entities
// at level activation, or strikes between them, around one of them, or
// between two surfaces near the entity, each optionally damaging.
#include <utility>

#include "common/const.h"
#include "entities/beams.h"
#include "entities/effect_bytes.h"
#include "util.h"

// IsPersistent splits this class in two. A persistent beam is set up once by BeamUpdateVars, stays
// in the world as an entity, and is shown or hidden by ToggleUse while DamageThink hurts what
// crosses it. Any other beam is only a timer: StrikeThink sends each strike to the clients as a
// temporary entity and schedules the next from m_life and m_restrike. Key values must be set
// before Spawn, which chooses the think and use functions, and named ends are looked up later,
// when the other entities exist.
LINK_ENTITY_TO_CLASS(env_beam, CLightning)
LINK_ENTITY_TO_CLASS(env_lightning, CLightning)

SAVE_TABLE(CLightning) = {
    SAVE_FIELD(CLightning, m_active, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_iszStartEntity, FIELD_STRING),
    SAVE_FIELD(CLightning, m_iszEndEntity, FIELD_STRING),
    SAVE_FIELD(CLightning, m_life, FIELD_FLOAT),
    SAVE_FIELD(CLightning, m_boltWidth, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_noiseAmplitude, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_brightness, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_speed, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_restrike, FIELD_FLOAT),
    SAVE_FIELD(CLightning, m_spriteTexture, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_iszSpriteName, FIELD_STRING),
    SAVE_FIELD(CLightning, m_frameStart, FIELD_INTEGER),
    SAVE_FIELD(CLightning, m_radius, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CLightning, CBeam);

namespace {

// Seconds between two damage traces of a persistent beam.
constexpr float kDamageInterval = 0.1f;
constexpr float kFirstStrike = 1.0f;
constexpr float kStrikeAfterUse = 0.1f;
constexpr int kRandomAttempts = 10;
// Draws of a second direction facing away from the first; each draw does
// with an even chance, so this many failing means a broken generator.
constexpr int kOppositeDraws = 64;
constexpr float kShortestStrike = 0.1f;  // of the radius

bool Named(string_t name) { return !FStringNull(name) && STRING(name)[0]; }

// The first entity of the name; the world when none has it.
edict_s* FirstNamed(string_t name) {
    // Index 0 is the world, so the callers always get an entity to read from, even for an empty or
    // unknown name.
    edict_s* e = Named(name) ? FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(name)) : nullptr;
    return FNullEnt(e) ? INDEXENT(0) : e;
}

bool PointEdict(edict_s* e) {
    CBaseEntity* entity = CBaseEntity::Instance(e);
    // An entity without a class object is judged by its model: having none makes it a point.
    return entity ? IsPointEntity(entity) : !e->vars.modelindex;
}

// A point in a cube, not a unit vector; callers normalize it where the length matters.
Vector RandomComponents() {
    Vector v;
    v.x = RANDOM_FLOAT(-1.f, 1.f);
    v.y = RANDOM_FLOAT(-1.f, 1.f);
    v.z = RANDOM_FLOAT(-1.f, 1.f);
    return v;
}

void WriteCoords(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

}  // namespace

void CLightning::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    const char* value = kv->value;
    kv->handled = 1;
    if (FStrEq(key, "LightningStart"))
        m_iszStartEntity = ALLOC_STRING(value);
    else if (FStrEq(key, "LightningEnd"))
        m_iszEndEntity = ALLOC_STRING(value);
    else if (FStrEq(key, "life"))
        m_life = FiniteOrZero(UTIL_StringToFloat(value));
    else if (FStrEq(key, "BoltWidth"))
        m_boltWidth = UTIL_StringToInt(value);
    else if (FStrEq(key, "NoiseAmplitude"))
        m_noiseAmplitude = UTIL_StringToInt(value);
    else if (FStrEq(key, "TextureScroll"))
        m_speed = UTIL_StringToInt(value);
    else if (FStrEq(key, "StrikeTime"))
        m_restrike = FiniteOrZero(UTIL_StringToFloat(value));
    else if (FStrEq(key, "texture"))
        m_iszSpriteName = ALLOC_STRING(value);
    else if (FStrEq(key, "framestart"))
        m_frameStart = UTIL_StringToInt(value);
    else if (FStrEq(key, "Radius"))
        m_radius = FiniteOrZero(UTIL_StringToFloat(value));
    else if (FStrEq(key, "damage"))
        m_pevSelf->dmg = FiniteOrZero(UTIL_StringToFloat(value));
    else
        CBeam::KeyValue(kv);
}

// A ring is never persistent, even with a life of 0: it exists only as a strike message.
bool CLightning::IsPersistent() const { return m_life == 0 && !(m_pevSelf->spawnflags & SF_BEAM_RING); }

void CLightning::Precache() {
    // The index is kept because the strike messages and SetTexture take the number, not the name.
    if (Named(m_iszSpriteName)) m_spriteTexture = PRECACHE_MODEL(STRING(m_iszSpriteName));
    CBeam::Precache();
}

void CLightning::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (!Named(m_iszSpriteName)) {
        SetThink(&CBaseEntity::SUB_Remove);
        return;
    }
    vars->solid = SOLID_NOT;
    Precache();
    vars->dmgtime = gpGlobals->time;

    if (IsPersistent()) {
        SetThink(nullptr);
        // A beam without damage has no think at all. ToggleUse makes the same test before it sets
        // the timer.
        if (vars->dmg > 0) {
            SetThink(&CLightning::DamageThink);
            vars->nextthink = gpGlobals->time + kDamageInterval;
        }
        if (!FStringNull(vars->targetname)) {
            if (!(vars->spawnflags & SF_BEAM_STARTON)) {
                vars->effects = EF_NODRAW;
                m_active = 0;
                // Only the timer is cleared. DamageThink stays set, so ToggleUse can resume the
                // damage by setting nextthink alone.
                vars->nextthink = 0;
            } else {
                m_active = 1;
            }
            SetUse(&CLightning::ToggleUse);
        }
        return;
    }
    // The beam counts as inactive until its first strike, as StrikeThink is what sets m_active.
    m_active = 0;
    if (!FStringNull(vars->targetname)) SetUse(&CLightning::StrikeUse);
    // An unnamed beam can't be triggered, so it starts by itself. A named one without the start
    // flag waits for StrikeUse.
    if (FStringNull(vars->targetname) || (vars->spawnflags & SF_BEAM_STARTON)) {
        SetThink(&CLightning::StrikeThink);
        vars->nextthink = gpGlobals->time + kFirstStrike;
    }
}

void CLightning::Activate() {
    // Done at activation and not in Spawn, since the entities named as ends may spawn after this
    // one.
    if (IsPersistent() && Named(m_iszSpriteName)) BeamUpdateVars();
}

void CLightning::BeamUpdateVars() {
    entvars_s* vars = m_pevSelf;
    edict_s* start = FirstNamed(m_iszStartEntity);
    edict_s* end = FirstNamed(m_iszEndEntity);
    bool pointStart = PointEdict(start);
    bool pointEnd = PointEdict(end);

    // A beam entity reuses these fields for its end entities and its type, so they are cleared
    // before the setters below write to them.
    vars->skin = 0;
    vars->sequence = 0;
    vars->rendermode = 0;
    vars->flags |= FL_CUSTOMENTITY;
    vars->model = m_iszSpriteName;
    SetTexture(m_spriteTexture);

    int type = BEAM_ENTS;
    if (pointStart || pointEnd) {
        // A point end becomes the start: the engine draws a point-to-entity beam.
        if (!pointStart) {
            std::swap(start, end);
            std::swap(pointStart, pointEnd);
        }
        type = pointEnd ? BEAM_POINTS : BEAM_ENTPOINT;
    }
    SetType(type);
    if (type == BEAM_POINTS || type == BEAM_ENTPOINT) {
        SetStartPos(start->vars.origin);
        if (type == BEAM_POINTS)
            SetEndPos(end->vars.origin);
        else
            SetEndEntity(ENTINDEX(end));
    } else {
        SetStartEntity(ENTINDEX(start));
        SetEndEntity(ENTINDEX(end));
    }
    RelinkBeam();
    SetWidth(m_boltWidth);
    SetNoise(m_noiseAmplitude);
    SetFrame(static_cast<float>(m_frameStart));
    SetScrollRate(m_speed);
    // Shading in wins when both flags are set.
    if (vars->spawnflags & SF_BEAM_SHADEIN)
        SetFlags(BEAM_FSHADEIN);
    else if (vars->spawnflags & SF_BEAM_SHADEOUT)
        SetFlags(BEAM_FSHADEOUT);
}

void CLightning::ToggleUse(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    entvars_s* vars = m_pevSelf;
    if (!ShouldToggle(useType, m_active)) return;
    if (m_active) {
        m_active = 0;
        vars->effects |= EF_NODRAW;
        vars->nextthink = 0;
    } else {
        m_active = 1;
        vars->effects &= ~EF_NODRAW;
        DoSparks(GetStartPos(), GetEndPos());
        if (vars->dmg > 0) {
            // Damage resumes at once, and is counted from now so that the time spent hidden is not
            // charged.
            vars->nextthink = gpGlobals->time;
            vars->dmgtime = gpGlobals->time;
        }
    }
}

void CLightning::StrikeUse(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    if (!ShouldToggle(useType, m_active)) return;
    if (m_active) {
        m_active = 0;
        SetThink(nullptr);
    } else {
        // m_active is left for StrikeThink to set, so another use within this 0.1 s still sees an
        // inactive beam.
        SetThink(&CLightning::StrikeThink);
        m_pevSelf->nextthink = gpGlobals->time + kStrikeAfterUse;
    }
    // Without the toggle flag the beam answers one use only; later ones find no function to call.
    if (!(m_pevSelf->spawnflags & SF_BEAM_TOGGLE)) SetUse(nullptr);
}

void CLightning::DamageThink() {
    // Traces along the beam's stored ends, so it follows whatever BeamUpdateVars or the engine
    // holds there.
    m_pevSelf->nextthink = gpGlobals->time + kDamageInterval;
    TraceResult tr;
    UTIL_TraceLine(GetStartPos(), GetEndPos(), dont_ignore_monsters, nullptr, &tr);
    BeamDamage(&tr);
}

// The shared end of every strike message, written after the type and the ends. The order of the
// fields is fixed by the engine's message format and must not change.
void CLightning::WriteStrikeTail() {
    entvars_s* vars = m_pevSelf;
    WRITE_SHORT(m_spriteTexture);
    WRITE_BYTE(EffectByte(m_frameStart));
    WRITE_BYTE(EffectByte(vars->framerate));
    // The message counts life in tenths of a second, so 0.5 s is sent as 5. The product is taken
    // in double, where no finite float can overflow.
    WRITE_BYTE(EffectByte(static_cast<double>(m_life) * 10.0));
    WRITE_BYTE(EffectByte(m_boltWidth));
    WRITE_BYTE(EffectByte(m_noiseAmplitude));
    WRITE_BYTE(EffectByte(vars->rendercolor.x));
    WRITE_BYTE(EffectByte(vars->rendercolor.y));
    WRITE_BYTE(EffectByte(vars->rendercolor.z));
    WRITE_BYTE(EffectByte(vars->renderamt));
    WRITE_BYTE(EffectByte(m_speed));
}

void CLightning::StrikeThink() {
    entvars_s* vars = m_pevSelf;
    // Scheduled before any of the returns below, so a strike that finds no entities is tried again
    // later. A life of 0.5 and a restrike of 2 give 2.5 s between strikes, or 0.5 to 2.5 s with
    // the random flag. With a life of 0, which only a ring has here, nothing is scheduled and it
    // strikes once.
    if (m_life != 0) {
        const float pause = (vars->spawnflags & SF_BEAM_RANDOM) ? RANDOM_FLOAT(0, m_restrike) : m_restrike;
        vars->nextthink = gpGlobals->time + m_life + pause;
    }
    m_active = 1;

    // Without an end name the strike is around a random entity of the start name, or, with no
    // start name either, between surfaces near this entity.
    if (!Named(m_iszEndEntity)) {
        if (Named(m_iszStartEntity)) {
            CBaseEntity* centre = RandomTargetname(STRING(m_iszStartEntity));
            if (centre)
                RandomPoint(centre->m_pevSelf->origin);
            else
                ALERT(at_console, "env_beam: unknown entity \"%s\"\n", STRING(m_iszStartEntity));
        } else {
            RandomArea();
        }
        return;
    }

    CBaseEntity* start = RandomTargetname(STRING(m_iszStartEntity));
    CBaseEntity* end = RandomTargetname(STRING(m_iszEndEntity));
    // This and the ring test return before MESSAGE_BEGIN, so no message is left open.
    if (!start || !end) return;
    bool pointStart = IsPointEntity(start);
    bool pointEnd = IsPointEntity(end);
    const bool ring = (vars->spawnflags & SF_BEAM_RING) != 0;
    // A ring message carries two entity numbers and no coordinates, so a point cannot be one of
    // its ends.
    if ((pointStart || pointEnd) && ring) return;

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    if (pointStart || pointEnd) {
        // The point entity goes last.
        if (!pointEnd) {
            std::swap(start, end);
            std::swap(pointStart, pointEnd);
        }
        if (pointStart) {
            WRITE_BYTE(TE_BEAMPOINTS);
            WriteCoords(start->m_pevSelf->origin);
        } else {
            WRITE_BYTE(TE_BEAMENTPOINT);
            WRITE_SHORT(start->entindex());
        }
        WriteCoords(end->m_pevSelf->origin);
    } else {
        WRITE_BYTE(ring ? TE_BEAMRING : TE_BEAMENTS);
        WRITE_SHORT(start->entindex());
        WRITE_SHORT(end->entindex());
    }
    WriteStrikeTail();
    MESSAGE_END();

    DoSparks(start->m_pevSelf->origin, end->m_pevSelf->origin);
    if (vars->dmg > 0) {
        TraceResult tr;
        UTIL_TraceLine(start->m_pevSelf->origin, end->m_pevSelf->origin, dont_ignore_monsters, nullptr, &tr);
        // One second's worth per strike.
        vars->dmgtime = gpGlobals->time - 1;
        BeamDamage(&tr);
    }
}

// Looks for two surfaces within m_radius that lie in opposing directions, are not too close
// together and can see each other. An attempt that fails any test starts afresh; after ten
// failures there is no strike this time.
void CLightning::RandomArea() {
    entvars_s* vars = m_pevSelf;
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const Vector first = RandomComponents().Normalize();
        TraceResult tr1;
        UTIL_TraceLine(vars->origin, vars->origin + first * m_radius, ignore_monsters, edict(), &tr1);
        // A full fraction means the trace met nothing within the radius, so there is no surface to
        // strike.
        if (tr1.fraction == 1.0f) continue;

        Vector second;
        int draws = 0;
        do {
            second = RandomComponents();
        } while (DotProduct(first, second) > 0 && ++draws < kOppositeDraws);
        // Tells a loop that ran out of draws from one that found a direction.
        if (DotProduct(first, second) > 0) continue;
        second = second.Normalize();
        TraceResult tr2;
        UTIL_TraceLine(vars->origin, vars->origin + second * m_radius, ignore_monsters, edict(), &tr2);
        if (tr2.fraction == 1.0f) continue;

        // With a radius of 256, ends less than 25.6 apart are refused.
        if ((tr1.end_pos - tr2.end_pos).Length() < m_radius * kShortestStrike) continue;
        TraceResult between;
        UTIL_TraceLine(tr1.end_pos, tr2.end_pos, ignore_monsters, edict(), &between);
        // Anything hit on the way would put the beam through a wall.
        if (between.fraction != 1.0f) continue;
        Zap(tr1.end_pos, tr2.end_pos);
        return;
    }
}

// Needs only one surface, as the other end is the centre itself. A hit nearer than a tenth of the
// radius is passed over, as is a trace that reaches nothing, for up to ten directions.
void CLightning::RandomPoint(const Vector& centre) {
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const Vector direction = RandomComponents().Normalize();
        TraceResult tr;
        UTIL_TraceLine(centre, centre + direction * m_radius, ignore_monsters, edict(), &tr);
        if ((tr.end_pos - centre).Length() < m_radius * kShortestStrike) continue;
        if (tr.fraction != 1.0f) {
            Zap(centre, tr.end_pos);
            return;
        }
    }
}

// Both ends are plain coordinates, so the strike does not follow any entity once it has been sent.
void CLightning::Zap(const Vector& start, const Vector& end) {
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BEAMPOINTS);
    WriteCoords(start);
    WriteCoords(end);
    WriteStrikeTail();
    MESSAGE_END();
    DoSparks(start, end);
}
