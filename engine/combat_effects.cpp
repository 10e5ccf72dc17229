// Temporary effects of hits: blood, decals, ricochets and bubbles. Each is
// engine message 23 with the effect type first.
#include <algorithm>
#include <cmath>

#include "cbase.h"
#include "combat.h"
#include "decals.h"
#include "rules/gamerules.h"

float g_Language = 0;
int g_sModelIndexBubbles = 0;
int g_sModelIndexBloodSpray = 0;
int g_sModelIndexBloodDrop = 0;

namespace {

// Decal indices from 256 on travel as the "high" kinds, less 256.
constexpr int kHighDecalBase = 256;
// How fast bubbles rise, sent with every bubble effect.
constexpr float kBubbleSpeed = 8.0f;
// Water must stand at least this far above a trail's end for bubbles.
constexpr float kMinBubbleDepth = 8.0f;
constexpr float kBubblesProbe = 1024.0f;
constexpr float kBubbleTrailProbe = 256.0f;
// Blood drip sprite size: a tenth of the amount, within these bounds.
constexpr int kMinDripSize = 3;
constexpr int kMaxDripSize = 16;

int ClampByte(int value) { return std::clamp(value, 0, 255); }

// A float to an int without the undefined conversion of values outside the
// int range; NaN reads 0.
int ToInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// Red blood is shown as colour 0 under the German language setting.
int ColourWritten(int colour) { return (colour == BLOOD_COLOR_RED && LanguageIsGerman()) ? 0 : colour; }

void WriteVector(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

// The engine's index of a decal row, or -1 when the row or index is unusable.
int DecalRowIndex(int decalNumber) {
    if (decalNumber < 0 || decalNumber >= DECAL_COUNT) return -1;
    return gDecals[decalNumber].index;
}

}  // namespace

float BloodAmountScale() { return std::max(0.0f, CvarValue(CvarId::sr_blood)); }

bool UTIL_ShouldShowBlood(int colour) {
    if (colour == DONT_BLEED) return false;
    return GET_CVAR_FLOAT(colour == BLOOD_COLOR_RED ? "violence_hblood" : "violence_ablood") != 0.0f;
}

void UTIL_BloodStream(const Vector& origin, const Vector& direction, int colour, int amount) {
    if (!UTIL_ShouldShowBlood(colour)) return;
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, origin);
    WRITE_BYTE(TE_BLOODSTREAM);
    WriteVector(origin);
    WriteVector(direction);
    WRITE_BYTE(ColourWritten(colour));
    WRITE_BYTE(ClampByte(amount));
    MESSAGE_END();
}

void UTIL_BloodDrips(const Vector& origin, const Vector& direction, int colour, int amount) {
    (void)direction;
    if (!UTIL_ShouldShowBlood(colour)) return;
    if (colour == DONT_BLEED || amount == 0) return;
    // More blood in multiplayer, so that hits show at a distance.
    if (GameRulesIsMultiplayer()) amount = ToInt(amount + static_cast<double>(amount) * BloodAmountScale());

    const int size = std::clamp(std::min(amount, 255) / 10, kMinDripSize, kMaxDripSize);
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, origin);
    WRITE_BYTE(TE_BLOODSPRITE);
    WriteVector(origin);
    WRITE_SHORT(g_sModelIndexBloodSpray);
    WRITE_SHORT(g_sModelIndexBloodDrop);
    WRITE_BYTE(ColourWritten(colour));
    WRITE_BYTE(size);
    MESSAGE_END();
}

Vector UTIL_RandomBloodVector() {
    Vector direction;
    direction.x = RANDOM_FLOAT(-1, 1);
    direction.y = RANDOM_FLOAT(-1, 1);
    direction.z = RANDOM_FLOAT(0, 1);
    return direction;
}

void UTIL_BloodDecalTrace(TraceResult* tr, int colour) {
    if (!UTIL_ShouldShowBlood(colour)) return;
    const int first = colour == BLOOD_COLOR_RED ? DECAL_BLOOD1 : DECAL_YBLOOD1;
    UTIL_DecalTrace(tr, first + RANDOM_INT(0, 5));
}

void UTIL_DecalTrace(TraceResult* tr, int decalNumber) {
    int index = DecalRowIndex(decalNumber);
    if (index < 0 || !tr || tr->fraction == 1.0f) return;

    int entityNumber = 0;
    if (tr->hit) {
        // Only brush models carry decals.
        CBaseEntity* entity = CBaseEntity::Instance(tr->hit);
        if (entity && !entity->IsBSPModel()) return;
        entityNumber = ENTINDEX(tr->hit);
    }

    int type = entityNumber ? TE_DECAL : TE_WORLDDECAL;
    if (index >= kHighDecalBase) {
        index -= kHighDecalBase;
        type = entityNumber ? TE_DECALHIGH : TE_WORLDDECALHIGH;
    }

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(type);
    WriteVector(tr->end_pos);
    WRITE_BYTE(index);
    if (entityNumber) WRITE_SHORT(entityNumber);
    MESSAGE_END();
}

void UTIL_GunshotDecalTrace(TraceResult* tr, int decalNumber) {
    const int index = DecalRowIndex(decalNumber);
    if (index < 0 || !tr || tr->fraction == 1.0f) return;
    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, tr->end_pos);
    WRITE_BYTE(TE_GUNSHOTDECAL);
    WriteVector(tr->end_pos);
    WRITE_SHORT(tr->hit ? ENTINDEX(tr->hit) : 0);
    WRITE_BYTE(index);
    MESSAGE_END();
}

void UTIL_PlayerDecalTrace(TraceResult* tr, int playerNumber, int decalNumber, bool isCustom) {
    const int index = isCustom ? decalNumber : DecalRowIndex(decalNumber);
    if (index < 0 || !tr || tr->fraction == 1.0f) return;
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_PLAYERDECAL);
    WRITE_BYTE(playerNumber);
    WriteVector(tr->end_pos);
    WRITE_SHORT(tr->hit ? ENTINDEX(tr->hit) : 0);
    WRITE_BYTE(index);
    MESSAGE_END();
}

void UTIL_Ricochet(const Vector& position, float scale) {
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, position);
    WRITE_BYTE(TE_ARMOR_RICOCHET);
    WriteVector(position);
    WRITE_BYTE(ClampByte(ToInt(scale * 10.0)));
    MESSAGE_END();
}

void UTIL_Bubbles(const Vector& mins, const Vector& maxs, int count) {
    const Vector middle = (mins + maxs) * 0.5f;
    const float surface = UTIL_WaterLevel(middle, middle.z, middle.z + kBubblesProbe);

    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, middle);
    WRITE_BYTE(TE_BUBBLES);
    WriteVector(mins);
    WriteVector(maxs);
    WRITE_COORD(surface - mins.z);
    WRITE_SHORT(g_sModelIndexBubbles);
    WRITE_BYTE(ClampByte(count));
    WRITE_COORD(kBubbleSpeed);
    MESSAGE_END();
}

void UTIL_BubbleTrail(const Vector& from, const Vector& to, int count) {
    float surface = UTIL_WaterLevel(from, from.z, from.z + kBubbleTrailProbe);
    if (surface - from.z < kMinBubbleDepth) {
        surface = UTIL_WaterLevel(to, to.z, to.z + kBubbleTrailProbe);
        if (surface - to.z < kMinBubbleDepth) return;
    }

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BUBBLETRAIL);
    WriteVector(from);
    WriteVector(to);
    WRITE_COORD(surface - from.z);
    WRITE_SHORT(g_sModelIndexBubbles);
    WRITE_BYTE(ClampByte(count));
    WRITE_COORD(kBubbleSpeed);
    MESSAGE_END();
}
