// env_sprite and env_glow: sprites shown by the engine, their frames
// advanced here.
#include "entities/sprites.h"

#include <cmath>

#include "common/const.h"
#include "util.h"

// Shows sprites and glows that take no part in collision, and advances their frames by the time
// that has passed. Spawn loads the model and takes m_maxFrame from it, and that value helps decide
// whether an entity starts to think. A sprite changes its behaviour by swapping its think
// function: looping, animating until a deadline, or growing and fading. These thinks share
// m_lastTime as the moment of the last step, so the next step covers the time since then. A glow
// has one fixed think and no switch.
LINK_ENTITY_TO_CLASS(env_sprite, CSprite)
LINK_ENTITY_TO_CLASS(env_glow, CGlow)

SAVE_TABLE(CSprite) = {
    SAVE_FIELD(CSprite, m_lastTime, FIELD_TIME),
    SAVE_FIELD(CSprite, m_maxFrame, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CSprite, CPointEntity);

SAVE_TABLE(CGlow) = {
    SAVE_FIELD(CGlow, m_lastTime, FIELD_TIME),
    SAVE_FIELD(CGlow, m_maxFrame, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CGlow, CPointEntity);

namespace {

constexpr float kFrameInterval = 0.1f;

// A map sprite or glow without a model shows nothing and never thinks.
bool HasModel(CBaseEntity* entity, const char* className) {
    entvars_s* vars = entity->m_pevSelf;
    // A missing key leaves a null handle and an empty one leaves an empty string, so both are
    // tested.
    if (!FStringNull(vars->model) && STRING(vars->model)[0]) return true;
    vars->effects = EF_NODRAW;
    vars->nextthink = 0;
    ALERT(at_aiconsole, "%s at (%.0f %.0f %.0f) has no model\n", className, vars->origin.x, vars->origin.y,
          vars->origin.z);
    return false;
}

// frame + advance, wrapped by real remainder when the sprite has frames to wrap over.
float Wrapped(float frame, float maxFrame) { return maxFrame > 0 ? std::fmod(frame, maxFrame) : frame; }

}  // namespace

// ---- env_sprite ------------------------------------------------------------------

void CSprite::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    vars->effects = 0;
    vars->frame = 0;
    if (!HasModel(this, "env_sprite")) return;
    // Precache comes before SET_MODEL because the engine sets only models that are already
    // precached. SET_MODEL then fills in modelindex, which the frame count is read from.
    Precache();
    SET_MODEL(edict(), STRING(vars->model));
    // Ten frames give 9, the index of the last one. TurnOn compares this value with 1, so it must
    // be set before the switch below.
    m_maxFrame = static_cast<float>(MODEL_FRAME_COUNT(vars->modelindex) - 1);
    if (!FStringNull(vars->targetname) && !(vars->spawnflags & SF_SPRITE_STARTON))
        TurnOff();
    else
        TurnOn();
    // Sprites turn about their roll axis.
    if (vars->angles.y != 0 && vars->angles.z == 0) {
        // Angles of (0 90 0) become (0 0 90). A sprite with a roll of its own keeps both angles.
        vars->angles.z = vars->angles.y;
        vars->angles.y = 0;
    }
}

void CSprite::Precache() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->model) && STRING(vars->model)[0]) PRECACHE_MODEL(STRING(vars->model));
    // Re-derives the followed entity's number after a restore.
    if (vars->aiment) {
        // SetAttachment also sets movetype follow, which replaces the MOVETYPE_NONE that Spawn
        // wrote before calling here.
        SetAttachment(vars->aiment, vars->body);
    } else {
        vars->skin = 0;
        vars->body = 0;
    }
}

// The base class's capabilities are not added in: the answer is FCAP_DONT_SAVE alone or nothing.
int CSprite::ObjectCaps() { return (m_pevSelf->spawnflags & SF_SPRITE_TEMPORARY) ? FCAP_DONT_SAVE : 0; }

CSprite* CSprite::SpriteCreate(const char* spriteName, const Vector& origin, int animate) {
    CSprite* sprite = GetClassPtr(static_cast<CSprite*>(nullptr));
    if (!sprite) return nullptr;
    sprite->SpriteInit(spriteName, origin);
    entvars_s* vars = sprite->m_pevSelf;
    vars->classname = MAKE_STRING("env_sprite");
    vars->solid = SOLID_NOT;
    // Set after SpriteInit, because Spawn runs in there and writes MOVETYPE_NONE. With noclip a
    // caller can give the sprite a velocity and it will drift.
    vars->movetype = MOVETYPE_NOCLIP;
    if (animate) sprite->TurnOn();
    return sprite;
}

void CSprite::SpriteInit(const char* spriteName, const Vector& origin) {
    // The model goes in before Spawn, which gives up on a sprite that has none.
    m_pevSelf->model = MAKE_STRING(spriteName);
    m_pevSelf->origin = origin;
    Spawn();
}

void CSprite::SetAttachment(edict_s* entity, int attachment) {
    if (!entity) return;
    entvars_s* vars = m_pevSelf;
    vars->skin = ENTINDEX(entity);
    vars->body = attachment;
    vars->aiment = entity;
    vars->movetype = MOVETYPE_FOLLOW;
}

void CSprite::SetTransparency(int renderMode, int r, int g, int b, int amount, int fx) {
    entvars_s* vars = m_pevSelf;
    vars->rendermode = renderMode;
    SetColor(r, g, b);
    vars->renderamt = static_cast<float>(amount);
    vars->renderfx = fx;
}

void CSprite::SetColor(int r, int g, int b) {
    m_pevSelf->rendercolor = Vector(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

void CSprite::TurnOn() {
    entvars_s* vars = m_pevSelf;
    vars->effects = 0;
    // Looping needs a rate and at least three frames, since m_maxFrame must be above 1. A
    // play-once sprite thinks whatever its rate and frame count.
    if ((vars->framerate != 0 && m_maxFrame > 1.0f) || (vars->spawnflags & SF_SPRITE_ONCE)) {
        SetThink(&CSprite::AnimateThink);
        vars->nextthink = gpGlobals->time;
        m_lastTime = gpGlobals->time;
    }
    vars->frame = 0;
}

void CSprite::TurnOff() {
    m_pevSelf->effects = EF_NODRAW;
    m_pevSelf->nextthink = 0;
}

void CSprite::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    // A sprite without a model stays inert.
    if (FStringNull(m_pevSelf->model) || !STRING(m_pevSelf->model)[0]) return;
    // TurnOn and TurnOff write the whole of effects, so an exact comparison tells the state.
    const bool on = m_pevSelf->effects != EF_NODRAW;
    if (!ShouldToggle(useType, on ? 1 : 0)) return;
    if (on)
        TurnOff();
    else
        TurnOn();
}

void CSprite::Animate(float frames) {
    entvars_s* vars = m_pevSelf;
    vars->frame += frames;
    // With m_maxFrame 9, a looping sprite at 9.3 goes to 0.3, while exactly 9 stays as it is.
    if (vars->frame > m_maxFrame) {
        if (vars->spawnflags & SF_SPRITE_ONCE)
            TurnOff();
        else if (m_maxFrame > 0)
            vars->frame = std::fmod(vars->frame, m_maxFrame);
    }
}

void CSprite::AnimateThink() {
    // A late think skips frames and does not slow the animation: at rate 10, 0.1 s gives one frame
    // and 0.3 s gives three.
    Animate(m_pevSelf->framerate * (gpGlobals->time - m_lastTime));
    m_pevSelf->nextthink = gpGlobals->time + kFrameInterval;
    m_lastTime = gpGlobals->time;
}

void CSprite::AnimateUntilDead() {
    if (gpGlobals->time > m_pevSelf->dmgtime) {
        UTIL_Remove(this);
        return;
    }
    AnimateThink();
    // Replaces the 0.1 s wait AnimateThink has just set, so the sprite is due again in the next
    // server frame.
    m_pevSelf->nextthink = gpGlobals->time;
}

void CSprite::Expand(float scaleSpeed, float fadeSpeed) {
    // Speed and health only hold the two rates for ExpandThink. At a fadeSpeed of 510, a renderamt
    // of 255 is gone in about half a second; at 0 it never falls, and a visible sprite is not
    // removed.
    m_pevSelf->speed = scaleSpeed;
    m_pevSelf->health = fadeSpeed;
    SetThink(&CSprite::ExpandThink);
    m_pevSelf->nextthink = gpGlobals->time;
    m_lastTime = gpGlobals->time;
}

void CSprite::ExpandThink() {
    entvars_s* vars = m_pevSelf;
    const float elapsed = gpGlobals->time - m_lastTime;
    vars->scale += vars->speed * elapsed;
    vars->renderamt -= vars->health * elapsed;
    if (vars->renderamt <= 0) {
        vars->renderamt = 0;
        UTIL_Remove(this);
        return;
    }
    vars->nextthink = gpGlobals->time + kFrameInterval;
    m_lastTime = gpGlobals->time;
}

// ---- env_glow ----------------------------------------------------------------------

void CGlow::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    vars->effects = 0;
    vars->frame = 0;
    if (!HasModel(this, "env_glow")) return;
    PRECACHE_MODEL(STRING(vars->model));
    SET_MODEL(edict(), STRING(vars->model));
    m_maxFrame = static_cast<float>(MODEL_FRAME_COUNT(vars->modelindex) - 1);
    // Without a rate or with fewer than three frames no think is set, and the glow stays on frame
    // 0.
    if (m_maxFrame > 1.0f && vars->framerate != 0) vars->nextthink = gpGlobals->time + kFrameInterval;
    m_lastTime = gpGlobals->time;
}

void CGlow::Think() {
    entvars_s* vars = m_pevSelf;
    const float advance = vars->framerate * (gpGlobals->time - m_lastTime);
    // Unlike in CSprite, reaching m_maxFrame exactly also wraps: 8.5 + 0.5 with a maximum of 9
    // gives 0.
    if (m_maxFrame > 0) vars->frame = Wrapped(vars->frame + advance, m_maxFrame);
    vars->nextthink = gpGlobals->time + kFrameInterval;
    m_lastTime = gpGlobals->time;
}
