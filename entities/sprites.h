// Sprites, glows and bubbles: env_sprite (CSprite: an animated or still
// sprite that can be switched, attached to an entity, played once, or grown
// and faded until it removes itself; code makes them through SpriteCreate
// for muzzle flashes, laser ends and weapon effects), env_glow (a looping
// glow) and env_bubbles (a brush volume whose clients emit rising bubbles).
// Frames advance on the server in steps of 0.1 s and reach the clients
// through the entity's frame.
#pragma once

#include "cbase.h"

// env_sprite spawnflags.
constexpr int SF_SPRITE_STARTON = 1;
constexpr int SF_SPRITE_ONCE = 2;  // turns off after its last frame
constexpr int SF_SPRITE_TEMPORARY = 0x8000;  // not saved

// env_bubbles spawnflags.
constexpr int SF_BUBBLES_STARTOFF = 1;

// Render modes and effects the effects use.
constexpr int kRenderTransColor = 1;
constexpr int kRenderGlow = 3;
constexpr int kRenderTransAdd = 5;
constexpr int kRenderFxNoDissipation = 14;

class CSprite : public CPointEntity {
public:
    float m_lastTime;  // when the frame was last advanced
    float m_maxFrame;  // the sprite's frame count - 1

    void Spawn() override;
    void Precache() override;
    int ObjectCaps() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    // Save table "CSprite".
    DECLARE_SAVE_RESTORE();

    // A new sprite at origin; class "env_sprite", not solid, noclip; turned
    // on when animate is non-zero. The name is kept as a handle, not copied:
    // it must live as long as the module. Null when no entity could be made.
    static CSprite* SpriteCreate(const char* spriteName, const Vector& origin, int animate);
    void SpriteInit(const char* spriteName, const Vector& origin);

    void TurnOn();
    void TurnOff();
    // Advances the frame; past the last one a play-once sprite turns off,
    // others wrap by real remainder.
    void Animate(float frames);
    // Grows by scaleSpeed and fades by fadeSpeed per second until invisible,
    // then removes itself.
    void Expand(float scaleSpeed, float fadeSpeed);
    // Follows the entity's attachment (movetype follow).
    void SetAttachment(edict_s* entity, int attachment);

    void SetTransparency(int renderMode, int r, int g, int b, int amount, int fx);
    void SetScale(float scale) { m_pevSelf->scale = scale; }
    void SetColor(int r, int g, int b);
    void SetBrightness(int brightness) { m_pevSelf->renderamt = static_cast<float>(brightness); }
    float Frames() const { return m_maxFrame; }

    SORREL_SAVED_FN void AnimateThink();
    SORREL_SAVED_FN void ExpandThink();
    // Animates every frame until dmgtime, then removes itself. Callers set
    // framerate, dmgtime = now + m_maxFrame / framerate, this think and the
    // next think to now.
    SORREL_SAVED_FN void AnimateUntilDead();
};

class CGlow : public CPointEntity {
public:
    float m_lastTime;
    float m_maxFrame;

    void Spawn() override;
    void Think() override;
    // Save table "CGlow".
    DECLARE_SAVE_RESTORE();
};

class CBubbling : public CBaseEntity {
public:
    int m_density;        // key "density": bubbles per burst
    int m_frequency;      // key "frequency": burst rate
    int m_iBubbleSprite;  // "sprites/bubble.spr", not saved
    int m_state;          // 1 running, 0 stopped

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    int ObjectCaps() override { return 0; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    // Save table "CBubbling".
    DECLARE_SAVE_RESTORE();

    SORREL_SAVED_FN void FizzThink();
};
