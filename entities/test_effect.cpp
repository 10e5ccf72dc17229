// test_effect: each use grows a bundle of lightning beams from the point
// over three seconds, then clears them.
#include "entities/beams.h"
#include "entities/oneshot_effects.h"

// Each use starts a think every 0.1 seconds that shoots a beam in a random direction, brightens
// the beams made so far and, three seconds after the use, removes them together. m_iBeam counts
// the filled slots of m_hBeam and m_flBeamTime; the cleanup sets it back to 0 so that the next use
// fills them from the start.
LINK_ENTITY_TO_CLASS(test_effect, CTestEffect);

namespace {

constexpr const char* kLightning = "sprites/lgtning.spr";
constexpr float kRunSeconds = 3.0f;
constexpr float kStep = 0.1f;

}  // namespace

void CTestEffect::Precache() { PRECACHE_MODEL(kLightning); }

void CTestEffect::Spawn() { Precache(); }

void CTestEffect::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    SetThink(&CTestEffect::TestThink);
    m_pevSelf->nextthink = gpGlobals->time + kStep;
    m_flStartTime = gpGlobals->time;
}

void CTestEffect::TestThink() {
    const float now = gpGlobals->time;
    if (m_iBeam < TEST_EFFECT_BEAMS) {
        const Vector origin = m_pevSelf->origin;
        const Vector direction = Vector(RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1)).Normalize();
        TraceResult tr;
        UTIL_TraceLine(origin, origin + direction * 128, ignore_monsters, edict(), &tr);
        // When no beam can be made the slot stays free and the next think tries again.
        if (CBeam* beam = CBeam::BeamCreate(kLightning, 100)) {
            beam->PointsInit(origin, tr.end_pos);
            beam->SetColor(255, 180, 100);
            beam->SetWidth(100);
            beam->SetScrollRate(12);
            m_hBeam[m_iBeam] = beam;
            m_flBeamTime[m_iBeam] = now;
            m_iBeam++;
        }
    }

    if (now - m_flStartTime < kRunSeconds) {
        for (int i = 0; i < m_iBeam; i++) {
            CBaseEntity* entity = m_hBeam[i];
            CBeam* beam = entity ? dynamic_cast<CBeam*>(entity) : nullptr;
            if (!beam) continue;  // removed by someone else
            // Runs from 0 at the beam's creation to 1 at the end of the run: a beam made 1 second
            // in has t = 1 / 2 at 2 seconds, so brightness 127.
            const float t = (now - m_flBeamTime[i]) / (kRunSeconds + m_flStartTime - m_flBeamTime[i]);
            beam->SetBrightness(static_cast<int>(255 * t));
        }
        m_pevSelf->nextthink = now + kStep;
        return;
    }
    for (int i = 0; i < m_iBeam; i++) {
        CBaseEntity* entity = m_hBeam[i];
        if (entity) UTIL_Remove(entity);
        m_hBeam[i] = nullptr;
    }
    m_iBeam = 0;
    m_flStartTime = now;
    SetThink(nullptr);
}
