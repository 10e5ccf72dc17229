// env_laser: a damaging beam from its origin to a named aim point, redrawn
// every 0.1 s, with an optional sprite where it ends.
#include "common/const.h"
#include "entities/beams.h"
#include "entities/effect_bytes.h"
#include "entities/sprites.h"
#include "util.h"

// While the laser is on, StrikeThink repeats every 0.1 s: it picks an aim entity, traces towards
// it, and FireAtPoint puts the beam's end, the sprite, the damage and the sparks where the trace
// stopped. The EF_NODRAW bit is the on/off state, and TurnOn and TurnOff keep the think timer and
// the sprite in step with it. The sprite is a separate entity that may vanish on its own, so it is
// reached through Sprite().
LINK_ENTITY_TO_CLASS(env_laser, CLaser)

SAVE_TABLE(CLaser) = {
    SAVE_FIELD(CLaser, m_pSprite, FIELD_CLASSPTR),
    SAVE_FIELD(CLaser, m_iszSpriteName, FIELD_STRING),
    SAVE_FIELD(CLaser, m_firePosition, FIELD_POSITION_VECTOR),
};
// Only the field count is defined here, as Save and Restore are written out below: Restore has
// work to do after reading.
SAVE_TABLE_COUNT(CLaser);

namespace {

constexpr float kInterval = 0.1f;

bool Named(string_t name) { return !FStringNull(name) && STRING(name)[0]; }

// A colour or brightness as the sprite takes it: truncated, and NaN or out
// of the int range reads 0.
int Whole(float value) {
    // Written as a negated range test so that NaN, which fails every comparison, lands in the 0
    // case. Converting a float outside the int range is undefined in C++. 254.9 gives 254, and 3e9
    // gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int>(value);
}

}  // namespace

int CLaser::Save(CSave& save) {
    // The base fields go first, and Restore reads them back in the same order.
    if (!CBeam::Save(save)) return 0;
    return save.WriteFields("CLaser", this, m_SaveData, m_SaveDataCount);
}

int CLaser::Restore(CRestore& restore) {
    if (!CBeam::Restore(restore)) return 0;
    const int status = restore.ReadFields("CLaser", this, m_SaveData, m_SaveDataCount);
    // A damaged file may name anything as the end sprite.
    KeepRestoredPointerOfClass(m_pSprite);
    // The handle is not in the save table; it is rebuilt here, after the pointer has been checked.
    // Without it Sprite() would report no sprite after a load.
    m_hSprite = m_pSprite;
    return status;
}

// The handle stops resolving to the sprite once that entity is gone, while the raw pointer would
// still look valid. Callers must use this and accept null.
CSprite* CLaser::Sprite() const {
    if (!m_pSprite) return nullptr;
    CBaseEntity* alive = m_hSprite;
    return alive == m_pSprite ? m_pSprite : nullptr;
}

void CLaser::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    const char* value = kv->value;
    entvars_s* vars = m_pevSelf;
    // Set first for all the keys below; those not listed are left to CBeam.
    kv->handled = 1;
    if (FStrEq(key, "LaserTarget"))
        vars->message = ALLOC_STRING(value);
    else if (FStrEq(key, "width"))
        SetWidth(Whole(FiniteOrZero(UTIL_StringToFloat(value))));
    else if (FStrEq(key, "NoiseAmplitude"))
        SetNoise(UTIL_StringToInt(value));
    else if (FStrEq(key, "TextureScroll"))
        SetScrollRate(UTIL_StringToInt(value));
    else if (FStrEq(key, "framestart"))
        SetFrame(static_cast<float>(UTIL_StringToInt(value)));
    else if (FStrEq(key, "texture"))
        vars->model = ALLOC_STRING(value);
    else if (FStrEq(key, "EndSprite"))
        m_iszSpriteName = ALLOC_STRING(value);
    else if (FStrEq(key, "damage"))
        vars->dmg = FiniteOrZero(UTIL_StringToFloat(value));
    else
        CBeam::KeyValue(kv);
}

void CLaser::Precache() {
    m_pevSelf->modelindex = PRECACHE_MODEL(STRING(m_pevSelf->model));
    if (Named(m_iszSpriteName)) PRECACHE_MODEL(STRING(m_iszSpriteName));
}

void CLaser::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (!Named(vars->model)) {
        SetThink(&CBaseEntity::SUB_Remove);
        return;
    }
    vars->solid = SOLID_NOT;
    Precache();
    SetThink(&CLaser::StrikeThink);
    vars->flags |= FL_CUSTOMENTITY;
    // Both ends start at the origin, so the beam has no length until the first strike sets its
    // end.
    PointsInit(vars->origin, vars->origin);

    m_pSprite = nullptr;
    if (Named(m_iszSpriteName)) {
        m_pSprite = CSprite::SpriteCreate(STRING(m_iszSpriteName), vars->origin, 1);
        if (m_pSprite)
            m_pSprite->SetTransparency(kRenderGlow, Whole(vars->rendercolor.x), Whole(vars->rendercolor.y),
                                       Whole(vars->rendercolor.z), Whole(vars->renderamt), vars->renderfx);
    }
    // Has to come before TurnOn or TurnOff, which find the sprite through this handle.
    m_hSprite = m_pSprite;

    // An unnamed laser could not be triggered, so it starts on whatever its flags say.
    if (!FStringNull(vars->targetname) && !(vars->spawnflags & SF_BEAM_STARTON))
        TurnOff();
    else
        TurnOn();
}

bool CLaser::IsOn() const { return !(m_pevSelf->effects & EF_NODRAW); }

void CLaser::TurnOn() {
    m_pevSelf->effects &= ~EF_NODRAW;
    if (CSprite* sprite = Sprite()) sprite->TurnOn();
    // Damage is counted from dmgtime; resetting it keeps the time spent off from being charged to
    // the first strike.
    m_pevSelf->dmgtime = gpGlobals->time;
    m_pevSelf->nextthink = gpGlobals->time;
}

void CLaser::TurnOff() {
    m_pevSelf->effects |= EF_NODRAW;
    // Clearing the timer stops StrikeThink, which otherwise keeps rescheduling itself.
    m_pevSelf->nextthink = 0;
    if (CSprite* sprite = Sprite()) sprite->TurnOff();
}

void CLaser::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    // Without its texture the laser stays inert.
    if (!Named(m_pevSelf->model)) return;
    const bool on = IsOn();
    if (!ShouldToggle(useType, on ? 1 : 0)) return;
    if (on)
        TurnOff();
    else
        TurnOn();
}

void CLaser::StrikeThink() {
    entvars_s* vars = m_pevSelf;
    CBaseEntity* aim = RandomTargetname(STRING(vars->message));
    // With several entities of the name the aim can change at each strike. With none, the last
    // position stays in use; it is saved, so this holds after a load too.
    if (aim) m_firePosition = aim->m_pevSelf->origin;
    TraceResult tr;
    UTIL_TraceLine(vars->origin, m_firePosition, dont_ignore_monsters, nullptr, &tr);
    FireAtPoint(tr);
    vars->nextthink = gpGlobals->time + kInterval;
}

void CLaser::FireAtPoint(TraceResult& tr) {
    SetEndPos(tr.end_pos);
    if (CSprite* sprite = Sprite()) UTIL_SetOrigin(sprite->m_pevSelf, tr.end_pos);
    BeamDamage(&tr);
    DoSparks(GetStartPos(), tr.end_pos);
}
