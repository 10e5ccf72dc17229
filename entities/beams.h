// Beams: entities the engine draws as a textured band between two ends.
// The module keeps no beam state of its own: every property lives in the
// beam entity's engine variables, which reach the clients through the beam
// delta encoder. The encoding:
//
//   type (0-3)          rendermode bits 0-3: BEAM_POINTS, BEAM_ENTPOINT, BEAM_ENTS, BEAM_HOSE
//   drawing flags       rendermode bits 4-7 (BEAM_FSHADEIN, BEAM_FSHADEOUT, ...)
//   start point         origin (types 0, 1, 3)
//   end point           angles (types 0, 3; for the hose its second vector)
//   start entity        sequence bits 0-11 (type 2), bits 12-15 its attachment; edict in owner
//   end entity          skin bits 0-11 (types 1, 2), bits 12-15 its attachment; edict in aiment
//   width, noise        scale, body
//   scroll, start frame animtime, frame
//   colour, brightness  rendercolor, renderamt
//   texture             model and modelindex (a sprite)
//   beam marker         FL_CUSTOMENTITY in flags
//   damage per second   dmg, with the time of the last application in dmgtime
//
// CBeam is the class weapons, mines and mounted guns create (BeamCreate,
// then one of the ...Init calls, then the setters); CLightning (env_beam,
// env_lightning) and CLaser (env_laser) are the map's beams.
#pragma once

#include "cbase.h"

class CSprite;

// Beam types (rendermode bits 0-3).
constexpr int BEAM_POINTS = 0;
constexpr int BEAM_ENTPOINT = 1;
constexpr int BEAM_ENTS = 2;
constexpr int BEAM_HOSE = 3;

// Drawing flags (rendermode bits 4-7), interpreted by the engine.
constexpr int BEAM_FSINE = 0x10;
constexpr int BEAM_FSOLID = 0x20;
constexpr int BEAM_FSHADEIN = 0x40;
constexpr int BEAM_FSHADEOUT = 0x80;

// Spawnflags of env_beam, env_lightning and env_laser.
constexpr int SF_BEAM_STARTON = 0x0001;
constexpr int SF_BEAM_TOGGLE = 0x0002;  // a striking beam keeps its use after the first use
constexpr int SF_BEAM_RANDOM = 0x0004;  // random pause between strikes
constexpr int SF_BEAM_RING = 0x0008;
constexpr int SF_BEAM_SPARKSTART = 0x0010;
constexpr int SF_BEAM_SPARKEND = 0x0020;
constexpr int SF_BEAM_DECALS = 0x0040;  // decals on the brush entities it damages
constexpr int SF_BEAM_SHADEIN = 0x0080;
constexpr int SF_BEAM_SHADEOUT = 0x0100;
constexpr int SF_BEAM_TEMPORARY = 0x8000;  // not saved

// Entity numbers a beam can name: 12 bits.
constexpr int BEAM_ENTITY_MASK = 0x0FFF;

class CBeam : public CBaseEntity {
public:
    void Spawn() override;
    // Re-derives the end entity numbers from owner and aiment (after a restore).
    void Precache() override;
    int ObjectCaps() override;
    Vector Center() override { return (GetStartPos() + GetEndPos()) * 0.5f; }

    // A new entity of class "beam" initialised by BeamInit; not spawned.
    // The sprite name is kept as a handle, not copied: it must live as long
    // as the module. Null when no entity could be made.
    static CBeam* BeamCreate(const char* spriteName, int width);
    // White, full brightness, no noise, frame 0, no scroll; the sprite
    // precached; type 0 with no flags; the beam marker set.
    void BeamInit(const char* spriteName, int width);
    void PointsInit(const Vector& start, const Vector& end);
    void PointEntInit(const Vector& start, int endIndex);
    void EntsInit(int startIndex, int endIndex);
    void HoseInit(const Vector& start, const Vector& direction);

    // ---- fields -------------------------------------------------------------
    void SetType(int type) { m_pevSelf->rendermode = (m_pevSelf->rendermode & 0xF0) | (type & 0x0F); }
    void SetFlags(int flags) { m_pevSelf->rendermode = (m_pevSelf->rendermode & 0x0F) | (flags & 0xF0); }
    void SetStartPos(const Vector& position) { m_pevSelf->origin = position; }
    void SetEndPos(const Vector& position) { m_pevSelf->angles = position; }
    // The number goes to bits 0-11 (the attachment stays), the edict beside it.
    void SetStartEntity(int entityIndex);
    void SetEndEntity(int entityIndex);
    void SetStartAttachment(int attachment);
    void SetEndAttachment(int attachment);
    void SetTexture(int spriteIndex) { m_pevSelf->modelindex = spriteIndex; }
    void SetWidth(int width) { m_pevSelf->scale = static_cast<float>(width); }
    void SetNoise(int amplitude) { m_pevSelf->body = amplitude; }
    void SetColor(int r, int g, int b);
    void SetBrightness(int brightness) { m_pevSelf->renderamt = static_cast<float>(brightness); }
    void SetFrame(float frame) { m_pevSelf->frame = frame; }
    void SetScrollRate(int speed) { m_pevSelf->animtime = static_cast<float>(speed); }

    int GetType() const { return m_pevSelf->rendermode & 0x0F; }
    int GetFlags() const { return m_pevSelf->rendermode & 0xF0; }
    int GetStartEntity() const { return m_pevSelf->sequence & BEAM_ENTITY_MASK; }
    int GetEndEntity() const { return m_pevSelf->skin & BEAM_ENTITY_MASK; }
    int GetTexture() const { return m_pevSelf->modelindex; }
    int GetWidth() const { return static_cast<int>(m_pevSelf->scale); }
    int GetNoise() const { return m_pevSelf->body; }
    int GetBrightness() const { return static_cast<int>(m_pevSelf->renderamt); }
    float GetFrame() const { return m_pevSelf->frame; }
    int GetScrollRate() const { return static_cast<int>(m_pevSelf->animtime); }
    // The start entity's origin for type 2, else origin; the end entity's
    // origin for types 1 and 2, else angles. An entity number that names no
    // entity reads the stored point.
    Vector GetStartPos() const;
    Vector GetEndPos() const;

    // The entity box spanned by both ends, relative to origin; relinked.
    void RelinkBeam();
    // Each entity of the name with equal chance; null when none (or no name).
    static CBaseEntity* RandomTargetname(const char* name);
    // Sparks at start (SF_BEAM_SPARKSTART) and end (SF_BEAM_SPARKEND).
    void DoSparks(const Vector& start, const Vector& end);
    // dmg per second of contact to what the trace hit since dmgtime; then
    // dmgtime = now. Nothing at all for a damage of 0 or less.
    void BeamDamage(TraceResult* tr);

    // A touch for beams that fire their owner's use at clients and monsters.
    SORREL_SAVED_FN void TriggerTouch(CBaseEntity* other);
};

// No model, or one of the point classes a beam treats as a bare point.
bool IsPointEntity(CBaseEntity* entity);

// env_beam / env_lightning: a persistent beam between two named entities,
// or timed strikes between them, around one, or between nearby surfaces.
class CLightning : public CBeam {
public:
    int m_active;
    string_t m_iszStartEntity;  // key "LightningStart"
    string_t m_iszEndEntity;    // key "LightningEnd"
    float m_life;               // seconds a strike lasts; 0 persistent
    int m_boltWidth;
    int m_noiseAmplitude;
    int m_brightness;
    int m_speed;                // scroll rate
    float m_restrike;           // seconds between strikes (the bound of a random pause)
    int m_spriteTexture;
    string_t m_iszSpriteName;   // key "texture"
    int m_frameStart;
    float m_radius;             // reach of random strikes

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Activate() override;
    // Save table "CLightning".
    DECLARE_SAVE_RESTORE();

    bool IsPersistent() const;

    SORREL_SAVED_FN void StrikeThink();
    SORREL_SAVED_FN void DamageThink();
    SORREL_SAVED_FN void ToggleUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void StrikeUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);

private:
    void BeamUpdateVars();
    void RandomArea();
    void RandomPoint(const Vector& centre);
    void Zap(const Vector& start, const Vector& end);
    // The tail every strike message shares: texture, frame, rate, life, width, noise, colour, brightness, scroll.
    void WriteStrikeTail();
};

// env_laser: a damaging beam from its origin to a named point, with an
// optional sprite at its end.
class CLaser : public CBeam {
public:
    CSprite* m_pSprite;         // the end sprite, or null
    string_t m_iszSpriteName;   // key "EndSprite"
    Vector m_firePosition;      // the point it aims at
    EHANDLE m_hSprite;          // not saved: tells whether m_pSprite still lives

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    // Save table "CLaser".
    DECLARE_SAVE_RESTORE();

    void TurnOn();
    void TurnOff();
    bool IsOn() const;
    // Ends the beam at the trace end, moves the sprite there, damages and sparks.
    void FireAtPoint(TraceResult& tr);
    // The end sprite while it still exists, else null.
    CSprite* Sprite() const;

    SORREL_SAVED_FN void StrikeThink();
};
