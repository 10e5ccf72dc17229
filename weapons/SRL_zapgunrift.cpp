// The zap rift and the zap bolt. A rift crackles for 3 s where a lightning
// bolt struck water (or where the gun discharged in its holder's hands):
// once a second it throws three lightning beams through the water around
// it and shocks everything in water within 512 units that it can see; then
// it hides while its glow grows and fades, and goes 5 s later. A bolt hops
// 128 units every 0.05 s, five times, off walls and through what it hits,
// and mostly splits in two, each half weaker.
#include "weapons/zap.h"

#include "common/const.h"
#include "engine/combat.h"
#include "engine/level_precache.h"
#include "engine/multidamage.h"
#include "engine/sound.h"
#include "entities/sprites.h"

// Two entities deal shock damage by tracing lines and drawing beams between points. A rift stays
// put: Animate runs every tenth of a second, flickers the glow, closes the rift when its time is
// up, and in each zap round asks FindBeam for end points before shocking what it can reach. A bolt
// has no moving body: BounceThink carries its position, direction, damage and remaining hops from
// one trace to the next and may create a second bolt with the same state. Both take their owner
// from the entity's owner field in Spawn, so a creator has to set it beforehand.
LINK_ENTITY_TO_CLASS(zaprift, CZapRift)
LINK_ENTITY_TO_CLASS(zapbounce, CZapBounce)

namespace {

constexpr float kRiftLife = 3.0f;
constexpr float kFadeTime = 5.0f;
constexpr float kThink = 0.1f;
constexpr float kZapInterval = 1.0f;
constexpr float kShockRadius = 512.0f;
constexpr float kShockDamage = 30.0f;
constexpr float kBeamReach = 1024.0f;
constexpr int kBeamsPerRound = 3;
constexpr int kCandidates = 5;
constexpr float kHop = 128.0f;
constexpr float kHopInterval = 0.05f;
constexpr float kFirstHopDelay = 0.2f;
constexpr float kBoltDamage = 90.0f;
constexpr int kBoltHops = 5;
constexpr float kSplitWeakening = 0.75f;
constexpr int kGlow = 3;           // render mode
constexpr int kNoDissipation = 14;  // render effect
const Vector kRiftFade(180, 255, 96);
const Vector kBoltFade(96, 180, 255);

void WriteCoords(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

// The client reads these fields by position, so their order and sizes are fixed. Life is in tenths
// of a second: 20 keeps a beam for two seconds.
void Lightning(const Vector& from, const Vector& to, int life, int width, int noise, int r, int g, int b,
               int brightness) {
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BEAMPOINTS);
    WriteCoords(from);
    WriteCoords(to);
    WRITE_SHORT(g_sModelIndexLightning);
    WRITE_BYTE(0);  // start frame
    WRITE_BYTE(0);  // frame rate
    WRITE_BYTE(life);
    WRITE_BYTE(width);
    WRITE_BYTE(noise);
    WRITE_BYTE(r);
    WRITE_BYTE(g);
    WRITE_BYTE(b);
    WRITE_BYTE(brightness);
    WRITE_BYTE(0);  // scroll
    MESSAGE_END();
}

// Only plain water counts; slime and lava give other contents values.
bool InWater(const Vector& point) { return UTIL_PointContents(point) == CONTENTS_WATER; }

// A missing owner becomes a null attacker instead of a null dereference.
entvars_s* VarsOf(CBaseEntity* entity) { return entity ? entity->m_pevSelf : nullptr; }

}  // namespace

void ZapPrecache() {
    PRECACHE_SOUND("debris/zap4.wav");
    PRECACHE_SOUND("weapons/electro4.wav");
    PRECACHE_SOUND("hassault/hw_shoot1.wav");
    PRECACHE_MODEL("sprites/cnt1.spr");
}

// ---- The rift ------------------------------------------------------------------------

void CZapRift::Precache() { ZapPrecache(); }

void CZapRift::Spawn() {
    entvars_s* vars = m_pevSelf;
    m_hOwner = CBaseEntity::Instance(vars->owner);
    vars->movetype = MOVETYPE_FLY;
    vars->classname = MAKE_STRING("zapgun");
    vars->solid = SOLID_NOT;
    vars->renderfx = kNoDissipation;
    vars->rendermode = kGlow;
    vars->renderamt = 240;
    UTIL_MakeAimVectors(vars->angles);

    SET_MODEL(edict(), "sprites/cnt1.spr");
    vars->frame = 0;
    vars->scale = 2;
    m_maxFrame = MODEL_FRAME_COUNT(vars->modelindex) - 1;

    if (CSprite* glow = CSprite::SpriteCreate("sprites/cnt1.spr", vars->origin, 1)) {
        glow->Animate(1);
        glow->SetScale(1);
        glow->SetTransparency(kGlow, 255, 255, 255, 180, kNoDissipation);
        glow->m_pevSelf->spawnflags |= SF_SPRITE_TEMPORARY;
        m_pSprite = glow;
    }

    SetThink(&CZapRift::Animate);
    vars->nextthink = gpGlobals->time + kThink;
    m_flDieTime = gpGlobals->time + kRiftLife;
    // The first round is due almost at once, so the rift does not wait a full kZapInterval before
    // it strikes.
    m_flNextZapTime = gpGlobals->time + kThink;
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/zap4.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

void CZapRift::Animate() {
    entvars_s* vars = m_pevSelf;
    const float now = gpGlobals->time;
    const float previous = vars->frame;
    vars->frame = previous + 1;
    // With a last index of 4, frame 4 steps to 5 and wraps to 0.
    if (previous != 0 && vars->frame > static_cast<float>(m_maxFrame)) vars->frame = 0;

    // Comes out null once the link is cleared at closing, so later thinks leave the glow's size
    // alone.
    CSprite* glow = dynamic_cast<CSprite*>(static_cast<CBaseEntity*>(m_pSprite));
    if (glow) glow->SetScale(RANDOM_FLOAT(0.5f, 3.0f));

    if (now > m_flDieTime && !m_fClosed) {
        // Closes once: hidden, the glow handed over to grow, fade and remove itself.
        m_fClosed = 1;
        vars->effects |= EF_NODRAW;
        if (glow) glow->Expand(10, 100);
        // Expand now governs the glow; keeping the link would let the random scaling above fight
        // its growth.
        m_pSprite = nullptr;
    }
    // The rift entity goes 8 seconds after its spawn, 3 of life plus 5 of fading.
    if (m_fClosed && now >= m_flDieTime + kFadeTime) {
        UTIL_Remove(this);
        return;
    }

    if (now > m_flNextZapTime) {
        for (int beam = 0; beam < kBeamsPerRound; ++beam) {
            Vector farthest = vars->origin;
            // Starting below zero lets the first candidate win even at length 0. The longest of
            // five tries is drawn, which favours beams that reach far through the water.
            float best = -1;
            for (int i = 0; i < kCandidates; ++i) {
                const Vector point = FindBeam();
                const float d = (point - vars->origin).Length();
                if (d > best) {
                    best = d;
                    farthest = point;
                }
            }
            Lightning(vars->origin, farthest, 20, 80, 50, 180, 255, 96, 255);
        }

        entvars_s* attacker = VarsOf(m_hOwner);
        for (CBaseEntity* e = UTIL_FindEntityInSphere(nullptr, vars->origin, kShockRadius); e;
             e = UTIL_FindEntityInSphere(e, vars->origin, kShockRadius)) {
            // The owner is not exempt: anyone who can be damaged and stands in water is a target.
            if (!e->m_pevSelf->takedamage || e->m_pevSelf->waterlevel <= 0) continue;
            TraceResult tr;
            UTIL_TraceLine(vars->origin, e->BodyTarget(vars->origin), dont_ignore_monsters, edict(), &tr);
            // A fraction of 1 means the line met nothing, and a hit on the target itself is just
            // as good; only something else in between spares it.
            if (tr.fraction != 1.0f && tr.hit != e->edict()) continue;  // something is in the way
            ClearMultiDamage();
            e->TraceAttack(attacker, kShockDamage, Vector(0, 0, 1), &tr, DMG_SHOCK | DMG_ALWAYSGIB);
            ApplyMultiDamage(vars, attacker);
            UTIL_ScreenFade(e, kRiftFade, 2, 0.5f, 128, 0);
        }
        // Counted from now, not from the planned time, so a late think does not cause a burst of
        // rounds to catch up.
        m_flNextZapTime = now + kZapInterval;
    }
    vars->nextthink = now + kThink;
}

Vector CZapRift::FindBeam() {
    entvars_s* vars = m_pevSelf;
    // The direction vectors are globals that other code overwrites, so they are worked out again
    // for this rift's angles.
    UTIL_MakeAimVectors(vars->angles);
    const float r = RANDOM_FLOAT(-1, 1);
    const float u = RANDOM_FLOAT(-1, 1);
    // Forward runs from 0 to 1 while the other two run from -1 to 1, so no beam points behind the
    // rift.
    const float f = RANDOM_FLOAT(0, 1);
    const Vector dir = (gpGlobals->right * r + gpGlobals->up * u + gpGlobals->forward * f).Normalize();

    TraceResult tr;
    UTIL_TraceLine(vars->origin, vars->origin + dir * kBeamReach, ignore_monsters, edict(), &tr);
    float d = (tr.end_pos - vars->origin).Length();
    if (InWater(tr.end_pos)) return vars->origin + dir * d;

    if (d > 1) {
        // Halves the segment until the water's edge is within a unit.
        Vector inside = vars->origin;
        Vector outside = tr.end_pos;
        Vector mid = inside;
        // Each round halves the distance, so 1024 units take about ten. If the end is 400 units
        // away and the water stops at 130, the midpoints are 200 (dry), 100 (wet), 150 (dry), 125
        // (wet) and so on. With several pockets of water it settles on one edge, not necessarily
        // the nearest.
        while ((outside - inside).Length() > 1) {
            const Vector span = outside - inside;
            mid = inside + span.Normalize() * (span.Length() / 2);
            if (InWater(mid))
                inside = mid;
            else
                outside = mid;
        }
        d = (mid - vars->origin).Length();
    }
    return vars->origin + dir * d;
}

// ---- The bolt ------------------------------------------------------------------------

void CZapBounce::Precache() { ZapPrecache(); }

void CZapBounce::Spawn() {
    entvars_s* vars = m_pevSelf;
    m_hOwner = CBaseEntity::Instance(vars->owner);
    vars->movetype = MOVETYPE_FLY;
    vars->classname = MAKE_STRING("multizapper");
    vars->solid = SOLID_NOT;
    m_vecPos = vars->origin;
    m_vecDir = vars->angles;  // creators pass the direction in the angles
    // These are the values of a fresh bolt; a split overwrites them after creation.
    m_flDamage = kBoltDamage;
    m_iBounces = kBoltHops;
    m_fFirstHop = 1;
    SetThink(&CZapBounce::BounceThink);
    vars->nextthink = gpGlobals->time + kFirstHopDelay;
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/zap4.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

void CZapBounce::BounceThink() {
    entvars_s* vars = m_pevSelf;
    if (!m_fFirstHop) {
        // The bolt wanders a little at every hop after the first.
        const float x = RANDOM_FLOAT(-1, 1);
        const float y = RANDOM_FLOAT(-1, 1);
        const float z = RANDOM_FLOAT(-1, 1);
        // The factor 5 relies on a direction of length 1. The random part is at most about 1.73
        // long, so a hop turns by some 20 degrees at most.
        m_vecDir = m_vecDir * 5 + Vector(x, y, z);
    }
    m_vecDir = m_vecDir.Normalize();

    TraceResult tr;
    // The entity hit last is left out of the trace, since the hop starts on its surface and would
    // otherwise hit it again at once.
    UTIL_TraceLine(m_vecPos, m_vecPos + m_vecDir * kHop, dont_ignore_monsters, m_pIgnoreEdict, &tr);
    // The same beam is sent twice. With 5 hops left it has width 50, noise 10 and brightness 250;
    // with 1 left, 10, 50 and 50. More than 5 hops would push the brightness past what a byte
    // holds.
    for (int i = 0; i < 2; ++i)
        Lightning(m_vecPos, tr.end_pos, 10, m_iBounces * 10, 60 - m_iBounces * 10, 96, 180, 255, m_iBounces * 50);
    m_vecPos = tr.end_pos;

    // A hop that meets nothing may have no hit entity, so the world stands in for it.
    CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
    if (hit) {
        if (hit->m_pevSelf->takedamage) {
            entvars_s* attacker = VarsOf(m_hOwner);
            ClearMultiDamage();
            hit->TraceAttack(attacker, m_flDamage, m_vecDir, &tr, DMG_SHOCK | DMG_ALWAYSGIB);
            ApplyMultiDamage(attacker, attacker);
            UTIL_ScreenFade(hit, kBoltFade, 2, 0.5f, 128, 0);
        } else {
            // Off a wall.
            const Vector& n = tr.plane_normal;
            // Mirrors the direction in the surface: (0.6, 0, -0.8) on a floor with normal (0, 0,
            // 1) has a dot product of -0.8 and becomes (0.6, 0, 0.8). The length stays 1, and a
            // zero normal changes nothing.
            m_vecDir = m_vecDir - n * (2 * DotProduct(n, m_vecDir));
        }
        m_pIgnoreEdict = hit->edict();
    }

    m_fFirstHop = 0;
    // The old count is compared and then lowered, so a bolt starting at 5 makes exactly five hops
    // and a split made below gets the lowered count.
    if (m_iBounces-- <= 1) {
        SetThink(&CBaseEntity::SUB_Remove);
        vars->nextthink = gpGlobals->time + 0.1f;
        return;
    }
    // The range includes both ends, so 80 of 101 values split, about 79 percent. If each hop but
    // the last splits, 16 bolts make the fifth.
    if (RANDOM_INT(0, 100) <= 79) {
        // The parent weakens along with the split, even if the creation fails: 90, 67.5, 50.6. A
        // hop without a split keeps its damage.
        m_flDamage *= kSplitWeakening;
        CBaseEntity* owner = m_hOwner;
        CBaseEntity* made = CBaseEntity::Create("zapbounce", m_vecPos, m_vecDir, owner ? owner->edict() : nullptr);
        if (CZapBounce* split = dynamic_cast<CZapBounce*>(made)) {
            // Spawn has given the new bolt full damage, five hops and a 0.2 second delay, so these
            // are replaced only after Create returns. The direction travelled in the angles.
            split->m_fFirstHop = 0;
            split->m_flDamage = m_flDamage;
            split->m_iBounces = m_iBounces;
            split->m_pevSelf->nextthink = gpGlobals->time;
        }
    }
    vars->nextthink = gpGlobals->time + kHopInterval;
}
