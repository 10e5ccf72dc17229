// Runes: glowing pick-ups that fly about the map, each giving the player
// who catches it one advantage for a while. A player carries at most one,
// as a bit in CBasePlayer::m_iRune; the things a rune changes test that bit
// themselves. The runes of a map are made at its first player spawn and
// live until the map ends: caught, a rune hides and comes back later at
// another of the points learnt from the map.
#pragma once

#include "engine/cbase.h"
#include "engine/game.h"

class CBasePlayer;

// One kind of rune: its bit, look, text and the variables it reads.
struct RuneKind {
    int bit;
    const char* className;
    float colour[3];
    const char* model;
    const char* text;      // the two-line pick-up text
    CvarId duration;       // seconds the carrier keeps it
    CvarId comeBack;       // seconds until the caught rune returns
    CvarId count;          // how many the map gets
};
constexpr int kRuneKindCount = 6;
extern const RuneKind kRuneKinds[kRuneKindCount];
// The row of a rune bit; null for anything but one of the six.
const RuneKind* RuneKindOf(int bit);

// Points a rune may reappear at, learnt once per map.
constexpr int kRunePointCount = 200;

// The plain rune ("item_rune") and the base of the six kinds. Entity
// memory is engine-allocated and zeroed; nothing here owns anything.
class CRune : public CBaseEntity {
public:
    void Spawn() override;
    void Precache() override;
    // Hides the rune until its next think brings it back (a random rune
    // as a new rune of a random kind).
    CBaseEntity* Respawn() override;
    // 1 when the player takes the rune.
    virtual int MyTouch(CBasePlayer* player);
    virtual const char* RuneName() { return "Generic Rune"; }
    // The kind's row; null for the plain rune.
    virtual const RuneKind* Kind() { return nullptr; }

    SORREL_SAVED_FN void Materialize();
    SORREL_SAVED_FN void MaterializeRandom();
    SORREL_SAVED_FN void RuneTouch(CBaseEntity* other);

    int m_fRandom;     // takes a new random kind each time it comes back
    Vector m_vecColor;  // its glow and the glow it gives its carrier
};

class CCrowbarRune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[0]; }
};
class CGrenadeRune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[1]; }
};
class C357Rune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[2]; }
};
class CHealthRune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[3]; }
};
class CBatteryRune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[4]; }
};
class CShotgunRune : public CRune {
public:
    const RuneKind* Kind() override { return &kRuneKinds[5]; }
};

// The runes of a map, made at its first player spawn at the point, owned
// by the spawning player; sets g_runes_exist.
void SRL_CreateRunes(CBasePlayer* owner, CBaseEntity* point);
// The point list every rune shares (for tests of the learning).
const Vector* RunePoints();
