// Auto-aim: bends a weapon's aim toward a damageable target near the
// crosshair, by "sv_aim" and the skill level, and tells the client where to
// draw the crosshair.
#include "player/player.h"

#include <cmath>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

namespace {

constexpr float kAutoaimDistance = 8192.0f;
constexpr float kMaxPitch = 25.0f;
constexpr float kMaxYaw = 12.0f;
constexpr float kEasyKeep = 0.67f;   // easy skill: share of the old deflection
constexpr float kEasyTake = 0.33f;   // and of the new one
constexpr float kOtherTake = 0.9f;   // other skills: share of the new deflection
constexpr int kSkillEasy = 1;
constexpr int kSkillHard = 3;
constexpr int kSubmerged = 3;        // waterlevel: fully under water

// A water surface lies between the two: one fully under water, the other
// not (the entity out of the water when the player is under).
bool AcrossWater(const entvars_s* player, const entvars_s* target) {
    if (player->waterlevel != kSubmerged && target->waterlevel == kSubmerged) return true;
    // A player at waterlevel 3 may still aim at a target at 1 or 2, but a player at 2 may not aim
    // at one at 3.
    return player->waterlevel == kSubmerged && target->waterlevel == 0;
}

// Brings an angle into -180 up to, but not including, 180: 350 becomes fmod(530, 360) - 180 = -10.
// fmod keeps the sign of its argument, so a negative remainder is lifted by a full turn. A value
// that is not finite gives 0, which keeps NaN out of Clamp.
float WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

float Clamp(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

}  // namespace

// Returns the angles to add to the view and punch angles, or zero when no target qualifies. delta
// is the highest score a target may have, so a larger delta widens the search.
Vector CBasePlayer::AutoaimDeflection(Vector& source, float distance, float delta) {
    entvars_s* vars = m_pevSelf;
    if (EngineCvarValue(EngineCvar::sv_aim) == 0) {
        m_fAutoAimOnTarget = 0;
        return g_vecZero;
    }
    UTIL_MakeVectors(vars->v_angle + vars->punchangle + m_vecAutoAimAngles);
    // Copied because gpGlobals holds one shared set of vectors, which the next UTIL_MakeVectors
    // overwrites.
    const Vector forward = gpGlobals->forward;
    const Vector right = gpGlobals->right;
    const Vector up = gpGlobals->up;
    m_fAutoAimOnTarget = 0;

    // Already on something that can be hurt: keep aiming as now.
    TraceResult tr;
    UTIL_TraceLine(source, source + forward * distance, dont_ignore_monsters, edict(), &tr);
    if (tr.hit && tr.hit->vars.takedamage != DAMAGE_NO && !AcrossWater(vars, &tr.hit->vars)) {
        if (tr.hit->vars.takedamage == DAMAGE_AIM) m_fAutoAimOnTarget = 1;
        return m_vecAutoAimAngles;
    }

    const bool deathmatch = GameRulesIsDeathmatch();
    CBaseEntity* best = nullptr;
    Vector bestDir = forward;
    float bestScore = delta;
    for (int i = 1; i < gpGlobals->max_entities; ++i) {
        edict_s* e = INDEXENT(i);
        if (!e || e->free || e->vars.takedamage != DAMAGE_AIM || e == edict()) continue;
        if (g_pGameRules && !g_pGameRules->ShouldAutoAim(this, e)) continue;
        CBaseEntity* target = CBaseEntity::Instance(e);
        if (!target || !target->IsAlive() || AcrossWater(vars, &e->vars)) continue;

        const Vector centre = target->BodyTarget(source);
        const Vector dir = (centre - source).Normalize();
        if (DotProduct(dir, forward) < 0) continue;
        // Offset from the aim line, with up and down counting half, then raised by a fifth at full
        // range; the lowest score wins. A target 0.05 to the right and 0.04 up, 4096 of 8192 units
        // away, scores (0.05 + 0.02) * 1.1 = 0.077.
        float score = std::fabs(DotProduct(dir, right)) + 0.5f * std::fabs(DotProduct(dir, up));
        score *= 1.0f + 0.2f * (centre - source).Length() / distance;
        if (score > bestScore) continue;

        UTIL_TraceLine(source, centre, dont_ignore_monsters, edict(), &tr);
        if (tr.fraction != 1.0f && tr.hit != e) continue;
        if (IRelationship(target) < 0 && !target->IsPlayer() && !deathmatch) continue;
        best = target;
        bestScore = score;
        bestDir = dir;
    }
    if (!best) return g_vecZero;

    // UTIL_VecToAngles gives pitch with the opposite sign to view angles, hence the negation. View
    // and punch are taken off because the caller adds them back.
    Vector angles = UTIL_VecToAngles(bestDir);
    angles.x = -angles.x;
    angles = angles - vars->v_angle - vars->punchangle;
    if (best->m_pevSelf->takedamage == DAMAGE_AIM) m_fAutoAimOnTarget = 1;
    return angles;
}

Vector CBasePlayer::GetAutoaimVector(float delta) {
    entvars_s* vars = m_pevSelf;
    if (g_iSkillLevel == kSkillHard) {
        UTIL_MakeVectors(vars->v_angle + vars->punchangle);
        return gpGlobals->forward;
    }

    Vector source = GetGunPosition();
    m_vecAutoAimAngles = g_vecZero;
    const int wasOnTarget = m_fAutoAimOnTarget;
    Vector angles = AutoaimDeflection(source, kAutoaimDistance, delta);

    if (g_pGameRules && !g_pGameRules->AllowAutoTargetCrosshair())
        m_fAutoAimOnTarget = 0;
    else if (wasOnTarget != m_fAutoAimOnTarget && m_pActiveItem)
        m_pActiveItem->UpdateItemInfo();

    // Wrapping must come before clamping. With the view at yaw 355 and the target at 5 the
    // difference is -350; wrapped it is 10 and stays 10, while clamping it directly would give
    // -12, to the wrong side.
    angles.x = Clamp(WrapAngle(angles.x), kMaxPitch);
    angles.y = Clamp(WrapAngle(angles.y), kMaxYaw);
    if (g_iSkillLevel == kSkillEasy)
        m_vecAutoAimAngles = m_vecAutoAimAngles * kEasyKeep + angles * kEasyTake;
    else
        m_vecAutoAimAngles = angles * kOtherTake;

    if (EngineCvarValue(EngineCvar::sv_aim) != 0 &&
        (m_vecAutoAimAngles.x != static_cast<float>(m_iLastAutoAimX) ||
         m_vecAutoAimAngles.y != static_cast<float>(m_iLastAutoAimY))) {
        SET_CROSSHAIR_ANGLE(edict(), -m_vecAutoAimAngles.x, m_vecAutoAimAngles.y);
        m_iLastAutoAimX = static_cast<int>(m_vecAutoAimAngles.x);
        m_iLastAutoAimY = static_cast<int>(m_vecAutoAimAngles.y);
    }

    // Built again with the new deflection, so that right and up in gpGlobals also match the
    // returned forward.
    UTIL_MakeVectors(vars->v_angle + vars->punchangle + m_vecAutoAimAngles);
    return gpGlobals->forward;
}

// The client is sent a centred crosshair only if there was a deflection, so repeated calls send
// nothing.
void CBasePlayer::ResetAutoaim() {
    if (m_vecAutoAimAngles.x != 0 || m_vecAutoAimAngles.y != 0) {
        m_vecAutoAimAngles = g_vecZero;
        SET_CROSSHAIR_ANGLE(edict(), 0, 0);
    }
    m_fAutoAimOnTarget = 0;
}
