// The beam base class, the bare "beam" entity, and info_target, the plain
// point entity maps use as a beam end.
#include "entities/beams.h"

#include "common/const.h"
#include "combat.h"
#include "decals.h"
#include "impact_effects.h"
#include "multidamage.h"
#include "util.h"

// Builds beams, keeps their entity box in step with their ends and deals damage along them.
// BeamInit comes first, because it clears the variables that carry type, entities and attachments;
// one of the four shape initialisers then sets type and ends and finishes with RelinkBeam.
// RelinkBeam asks GetStartPos and GetEndPos where the ends are now, so it has to run again after
// an end, or the entity it follows, has moved. BeamDamage does that itself before it charges the
// traced target for the time since the last call.
LINK_ENTITY_TO_CLASS(beam, CBeam)
LINK_ENTITY_TO_CLASS(info_target, CPointEntity)

namespace {

constexpr int kAttachmentShift = 12;
constexpr int kAttachmentMask = 0xF;
constexpr int kBigShotDecals = 5;

// The origin of the entity with that number, when there is one.
bool EntityOrigin(int index, Vector* out) {
    edict_s* e = INDEXENT(index);
    if (!e || e->free) return false;
    *out = e->vars.origin;
    return true;
}

// Taken per axis, since the ends of a beam come in any order and the entity box needs its minimum
// corner first.
Vector Smallest(const Vector& a, const Vector& b) {
    return Vector(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
Vector Largest(const Vector& a, const Vector& b) {
    return Vector(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

}  // namespace

// An entity without a model counts whatever its class; the class names matter only for one that
// has a model. Null is not a point.
bool IsPointEntity(CBaseEntity* entity) {
    if (!entity) return false;
    entvars_s* vars = entity->m_pevSelf;
    if (!vars->modelindex) return true;
    return FClassnameIs(vars, "info_target") || FClassnameIs(vars, "info_landmark") ||
           FClassnameIs(vars, "path_corner");
}

void CBeam::Spawn() {
    m_pevSelf->solid = SOLID_NOT;
    Precache();
}

void CBeam::Precache() {
    if (m_pevSelf->owner) SetStartEntity(ENTINDEX(m_pevSelf->owner));
    if (m_pevSelf->aiment) SetEndEntity(ENTINDEX(m_pevSelf->aiment));
}

int CBeam::ObjectCaps() { return (m_pevSelf->spawnflags & SF_BEAM_TEMPORARY) ? FCAP_DONT_SAVE : 0; }

CBeam* CBeam::BeamCreate(const char* spriteName, int width) {
    CBeam* beam = GetClassPtr(static_cast<CBeam*>(nullptr));
    if (!beam) return nullptr;
    beam->m_pevSelf->classname = MAKE_STRING("beam");
    beam->BeamInit(spriteName, width);
    return beam;
}

void CBeam::BeamInit(const char* spriteName, int width) {
    entvars_s* vars = m_pevSelf;
    vars->flags |= FL_CUSTOMENTITY;
    SetColor(255, 255, 255);
    SetBrightness(255);
    SetNoise(0);
    SetFrame(0);
    SetScrollRate(0);
    vars->model = MAKE_STRING(spriteName);
    SetTexture(PRECACHE_MODEL(spriteName));
    SetWidth(width);
    // Zeroing skin and sequence drops both entity numbers and both attachments, so calling this
    // after a shape initialiser would undo it.
    vars->skin = 0;
    vars->sequence = 0;
    vars->rendermode = 0;
}

void CBeam::PointsInit(const Vector& start, const Vector& end) {
    // The type must be set before RelinkBeam, which uses it to decide whether an end is a stored
    // point or an entity's origin.
    SetType(BEAM_POINTS);
    SetStartPos(start);
    SetEndPos(end);
    SetStartAttachment(0);
    SetEndAttachment(0);
    RelinkBeam();
}

void CBeam::PointEntInit(const Vector& start, int endIndex) {
    SetType(BEAM_ENTPOINT);
    SetStartPos(start);
    SetEndEntity(endIndex);
    SetStartAttachment(0);
    SetEndAttachment(0);
    RelinkBeam();
}

void CBeam::EntsInit(int startIndex, int endIndex) {
    SetType(BEAM_ENTS);
    SetStartEntity(startIndex);
    SetEndEntity(endIndex);
    SetStartAttachment(0);
    SetEndAttachment(0);
    RelinkBeam();
}

void CBeam::HoseInit(const Vector& start, const Vector& direction) {
    SetType(BEAM_HOSE);
    SetStartPos(start);
    SetEndPos(direction);
    SetStartAttachment(0);
    SetEndAttachment(0);
    RelinkBeam();
}

void CBeam::SetStartEntity(int entityIndex) {
    // Numbers above 4095 wrap into the low 12 bits. With sequence at 0x2005, attachment 2 on
    // entity 5, passing 9 gives 0x2009.
    const int index = entityIndex & BEAM_ENTITY_MASK;
    m_pevSelf->sequence = (m_pevSelf->sequence & ~BEAM_ENTITY_MASK) | index;
    m_pevSelf->owner = INDEXENT(index);
}

void CBeam::SetEndEntity(int entityIndex) {
    const int index = entityIndex & BEAM_ENTITY_MASK;
    m_pevSelf->skin = (m_pevSelf->skin & ~BEAM_ENTITY_MASK) | index;
    m_pevSelf->aiment = INDEXENT(index);
}

void CBeam::SetStartAttachment(int attachment) {
    m_pevSelf->sequence =
        (m_pevSelf->sequence & BEAM_ENTITY_MASK) | ((attachment & kAttachmentMask) << kAttachmentShift);
}

void CBeam::SetEndAttachment(int attachment) {
    m_pevSelf->skin = (m_pevSelf->skin & BEAM_ENTITY_MASK) | ((attachment & kAttachmentMask) << kAttachmentShift);
}

void CBeam::SetColor(int r, int g, int b) {
    m_pevSelf->rendercolor = Vector(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

Vector CBeam::GetStartPos() const {
    Vector position;
    if (GetType() == BEAM_ENTS && EntityOrigin(GetStartEntity(), &position)) return position;
    return m_pevSelf->origin;
}

Vector CBeam::GetEndPos() const {
    const int type = GetType();
    if (type == BEAM_POINTS || type == BEAM_HOSE) return m_pevSelf->angles;
    Vector position;
    if (EntityOrigin(GetEndEntity(), &position)) return position;
    return m_pevSelf->angles;
}

void CBeam::RelinkBeam() {
    entvars_s* vars = m_pevSelf;
    const Vector start = GetStartPos();
    const Vector end = GetEndPos();
    // Kept apart from start, because with BEAM_ENTS the start is another entity's origin. For an
    // origin and start at x = 10 and an end at x = -20, the box runs from -30 to 0 on that axis.
    const Vector origin = vars->origin;
    UTIL_SetSize(vars, Smallest(start, end) - origin, Largest(start, end) - origin);
    UTIL_SetOrigin(vars, origin);
}

CBaseEntity* CBeam::RandomTargetname(const char* name) {
    if (!name || !name[0]) return nullptr;
    CBaseEntity* choice = nullptr;
    int seen = 0;
    CBaseEntity* entity = nullptr;
    while ((entity = UTIL_FindEntityByTargetname(entity, name)) != nullptr) {
        seen++;
        // Picks in one pass without knowing the count: the nth match replaces the choice with
        // chance 1/n. Of three matches, the second is kept with 1/2 * 2/3 = 1/3, the same as the
        // others.
        if (RANDOM_INT(0, seen - 1) < 1) choice = entity;
    }
    return choice;
}

void CBeam::DoSparks(const Vector& start, const Vector& end) {
    if (m_pevSelf->spawnflags & SF_BEAM_SPARKSTART) UTIL_Sparks(start);
    if (m_pevSelf->spawnflags & SF_BEAM_SPARKEND) UTIL_Sparks(end);
}

void CBeam::BeamDamage(TraceResult* tr) {
    entvars_s* vars = m_pevSelf;
    RelinkBeam();
    CBaseEntity* hit = tr->fraction != 1.0f ? CBaseEntity::Instance(tr->hit) : nullptr;
    if (hit) {
        // A negative damage would heal what the beam touches: only positive amounts are dealt.
        const float amount = vars->dmg * (gpGlobals->time - vars->dmgtime);
        if (amount > 0) {
            Vector direction = tr->end_pos - vars->origin;
            // A hit exactly at the origin leaves no direction to normalise, so straight up is
            // used.
            direction = direction.IsZero() ? Vector(0, 0, 1) : direction.Normalize();
            ClearMultiDamage();
            hit->TraceAttack(vars, amount, direction, tr, DMG_ENERGYBEAM);
            ApplyMultiDamage(vars, vars);
        }
        // This test stands outside the damage check, so decals do not depend on the amount. One of
        // five consecutive decal numbers is picked.
        if ((vars->spawnflags & SF_BEAM_DECALS) && hit->IsBSPModel())
            UTIL_DecalTrace(tr, DECAL_BIGSHOT1 + RANDOM_INT(0, kBigShotDecals - 1));
    }
    // Updated on a miss as well, so time spent off target is not charged to the next thing hit.
    vars->dmgtime = gpGlobals->time;
}

void CBeam::TriggerTouch(CBaseEntity* other) {
    if (!other || !(other->m_pevSelf->flags & (FL_CLIENT | FL_MONSTER))) return;
    if (!m_pevSelf->owner) return;
    CBaseEntity* owner = CBaseEntity::Instance(m_pevSelf->owner);
    if (!owner) return;
    // The toucher is passed as activator and the beam as caller. A beam without an owner has
    // nothing to fire and has already returned.
    owner->Use(other, this, USE_TOGGLE, 0);
    ALERT(at_console, "Firing targets!!!\n");
}
