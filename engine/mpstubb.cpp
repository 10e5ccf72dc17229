// The parts of the creature code the module keeps without thinking
// monsters: the empty navigation graph and the sight, relationship and
// corpse operations of CBaseMonster that the player, hornets and snarks
// inherit.
#include <cmath>

#include "cbase.h"
#include "monsters.h"
#include "nodes.h"

// ---- Node graph --------------------------------------------------------------

CGraph WorldGraph;

int CGraph::FLoadGraph(const char*) { return 0; }
int CGraph::AllocNodes() { return 0; }
int CGraph::CheckNODFile(const char*) { return 0; }
int CGraph::FSetGraphPointers() { return 0; }
void CGraph::ShowNodeConnections(int) {}
int CGraph::FindNearestNode(const Vector&, CBaseEntity*) { return NO_NODE; }
int CGraph::FindNearestNode(const Vector&, int) { return NO_NODE; }

// ---- Relationships -------------------------------------------------------------

namespace {

// Sizes both sides of the table and bounds InClassRange, so a new class needs a row, a column and
// a higher count together.
constexpr int kClassCount = 14;  // Classify() answers 0..13

// Row: own class; column: the other's class.
constexpr signed char kRelationships[kClassCount][kClassCount] = {
    {R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO},
    {R_NO, R_NO, R_DL, R_DL, R_NO, R_DL, R_DL, R_DL, R_DL, R_DL, R_NO, R_DL, R_DL, R_DL},
    {R_NO, R_DL, R_NO, R_NO, R_DL, R_DL, R_DL, R_DL, R_DL, R_DL, R_NO, R_NO, R_DL, R_DL},
    {R_NO, R_NO, R_AL, R_AL, R_HT, R_FR, R_NO, R_HT, R_DL, R_FR, R_NO, R_AL, R_NO, R_NO},
    {R_NO, R_NO, R_HT, R_DL, R_NO, R_HT, R_DL, R_DL, R_DL, R_DL, R_NO, R_HT, R_NO, R_NO},
    {R_NO, R_DL, R_HT, R_DL, R_HT, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_DL, R_NO, R_NO},
    {R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO},
    {R_NO, R_DL, R_DL, R_DL, R_DL, R_NO, R_NO, R_NO, R_NO, R_NO, R_NO, R_DL, R_NO, R_NO},
    {R_NO, R_NO, R_DL, R_DL, R_DL, R_NO, R_NO, R_NO, R_NO, R_FR, R_NO, R_DL, R_NO, R_NO},
    {R_NO, R_NO, R_DL, R_DL, R_DL, R_NO, R_NO, R_NO, R_HT, R_DL, R_NO, R_DL, R_NO, R_NO},
    {R_FR, R_FR, R_FR, R_FR, R_FR, R_NO, R_FR, R_FR, R_FR, R_FR, R_NO, R_FR, R_NO, R_NO},
    {R_NO, R_DL, R_AL, R_AL, R_DL, R_DL, R_DL, R_DL, R_DL, R_DL, R_NO, R_NO, R_NO, R_NO},
    {R_NO, R_NO, R_DL, R_DL, R_DL, R_DL, R_DL, R_DL, R_DL, R_DL, R_NO, R_DL, R_NO, R_DL},
    {R_NO, R_NO, R_DL, R_DL, R_DL, R_AL, R_NO, R_DL, R_DL, R_NO, R_NO, R_DL, R_DL, R_NO},
};

// What seeing an entity of a relationship adds to the conditions; -1 for a
// value the table never holds.
struct SightBit {
    int relationship;
    int condition;
};
// Look reports a relationship missing from this table; the ally row adds no bit and is there so
// that allies pass without a report.
constexpr SightBit kSightBits[] = {
    {R_DL, bits_COND_SEE_DISLIKE}, {R_HT, bits_COND_SEE_HATE}, {R_NM, bits_COND_SEE_NEMESIS},
    {R_FR, bits_COND_SEE_FEAR},    {R_AL, 0},
};

// The bits Look clears before each scan; one that it sets but that is missing here would outlive
// the sighting.
constexpr int kSightConditions = bits_COND_SEE_HATE | bits_COND_SEE_FEAR | bits_COND_SEE_DISLIKE |
                                 bits_COND_SEE_ENEMY | bits_COND_SEE_CLIENT | bits_COND_SEE_NEMESIS;
constexpr int kMaxLookEntities = 100;
constexpr float kFarthest = 8192.0f;  // BestVisibleEnemy's starting distance

bool InClassRange(int c) { return c >= 0 && c < kClassCount; }

}  // namespace

// Row and column are not interchangeable: class 3 fears class 5 (R_FR), while class 5 dislikes
// class 3 (R_DL). A null entity has no relationship.
int CBaseMonster::IRelationship(CBaseEntity* other) {
    if (!other) return R_NO;
    const int own = Classify();
    const int theirs = other->Classify();
    // Some classes (scenery) answer numbers beyond the table: no relationship.
    if (!InClassRange(own) || !InClassRange(theirs)) return R_NO;
    return kRelationships[own][theirs];
}

void CBaseMonster::KeyValue(KeyValueData_s* kv) { CBaseToggle::KeyValue(kv); }

// ---- Sight -------------------------------------------------------------------------

namespace {

// The horizontal direction towards a point dotted with the horizontal
// facing; the facing comes from MakeVectors of the angles.
float FacingDot(entvars_s* vars, const Vector& point) {
    // Overwrites the shared gpGlobals vectors, so a caller must not count on earlier ones
    // surviving a view test. The forward vector keeps its pitch: facing 60 degrees up or down, its
    // horizontal part is 0.5 long and the result cannot exceed 0.5.
    UTIL_MakeVectors(vars->angles);
    Vector toPoint(point.x - vars->origin.x, point.y - vars->origin.y, 0);
    const float length = toPoint.Length2D();
    // A point straight above or below keeps a zero vector instead of dividing by zero; the dot is
    // then 0, which passes only a cone wider than 180 degrees.
    if (length > 0) toPoint = toPoint / length;
    const Vector& forward = gpGlobals->forward;
    return toPoint.x * forward.x + toPoint.y * forward.y;
}

}  // namespace

bool CBaseMonster::FInViewCone(CBaseEntity* entity) {
    if (!entity) return false;
    // A larger dot is a smaller angle: with a cosine of 0.5, a level looker sees points less than
    // 60 degrees to either side.
    return FacingDot(m_pevSelf, entity->m_pevSelf->origin) > m_flViewConeCos;
}

bool CBaseMonster::FInViewCone(Vector* origin) {
    if (!origin) return false;
    return FacingDot(m_pevSelf, *origin) > m_flViewConeCos;
}

// Rebuilds the sight conditions and the chain of visible entities from nothing. The chain starts
// at this entity's m_pVisibleLink and runs through the same field of the entities seen, so
// BestVisibleEnemy must read it before a Look by another creature rewrites those links.
void CBaseMonster::Look(int distance) {
    entvars_s* vars = m_pevSelf;
    m_bitsConditions &= ~kSightConditions;
    m_pVisibleLink = nullptr;

    CBaseEntity* list[kMaxLookEntities];
    const Vector reach(static_cast<float>(distance), static_cast<float>(distance), static_cast<float>(distance));
    const int count =
        UTIL_EntitiesInBox(list, kMaxLookEntities, vars->origin - reach, vars->origin + reach, FL_CLIENT | FL_MONSTER);

    int seen = 0;
    for (int i = 0; i < count; i++) {
        CBaseEntity* other = list[i];
        if (!other || other == this || other->m_pevSelf->health <= 0) continue;
        const int relationship = IRelationship(other);
        if (relationship == R_NO || !FInViewCone(other) || (other->m_pevSelf->flags & FL_NOTARGET) ||
            !FVisible(other))
            continue;

        if (other->IsPlayer()) seen |= bits_COND_SEE_CLIENT;
        other->m_pVisibleLink = m_pVisibleLink;
        m_pVisibleLink = other;
        if (other == static_cast<CBaseEntity*>(m_hEnemyEntity)) seen |= bits_COND_SEE_ENEMY;

        bool known = false;
        for (const SightBit& bit : kSightBits) {
            if (bit.relationship == relationship) {
                seen |= bit.condition;
                known = true;
                break;
            }
        }
        if (!known)
            ALERT(at_aiconsole, "%s can't assess %s\n", STRING(vars->classname), STRING(other->m_pevSelf->classname));
    }
    m_bitsConditions |= seen;
}

// Relationship outranks distance: hate (2) at 900 units beats dislike (1) at 100. Starting from
// R_NO keeps allies and feared entities, both negative, from being chosen; when nothing qualifies
// the answer is null.
CBaseEntity* CBaseMonster::BestVisibleEnemy() {
    CBaseEntity* best = nullptr;
    int bestRelationship = R_NO;
    int nearest = static_cast<int>(kFarthest);
    for (CBaseEntity* other = m_pVisibleLink; other; other = other->m_pVisibleLink) {
        if (!other->IsAlive()) continue;
        const int relationship = IRelationship(other);
        // Cut to whole units, so 100.2 and 100.9 tie, and a tie goes to the entity later in the
        // chain.
        const int distance = static_cast<int>((other->m_pevSelf->origin - m_pevSelf->origin).Length());
        if (relationship > bestRelationship || (relationship == bestRelationship && distance <= nearest)) {
            bestRelationship = relationship;
            nearest = distance;
            best = other;
        }
    }
    return best;
}

// ---- Hull attack ----------------------------------------------------------------------

CBaseEntity* CBaseMonster::CheckTraceHullAttack(float distance, int damage, int damageBits) {
    entvars_s* vars = m_pevSelf;
    if (IsPlayer())
        UTIL_MakeVectors(vars->angles);
    else
        UTIL_MakeAimVectors(vars->angles);

    Vector start = vars->origin;
    // Sweeps from half the box's height above the origin: 36 units up for a box 72 high.
    start.z += vars->size.z * 0.5f;
    const Vector end = start + gpGlobals->forward * distance;

    TraceResult tr;
    UTIL_TraceHull(start, end, dont_ignore_monsters, head_hull, edict(), &tr);
    if (!tr.hit) return nullptr;
    CBaseEntity* hit = CBaseEntity::Instance(tr.hit);
    // With damage 0 this is a mere probe: the entity is returned unharmed. The attacker is also
    // the inflictor.
    if (hit && damage > 0) hit->TakeDamage(vars, vars, static_cast<float>(damage), damageBits);
    return hit;
}

// ---- Corpses ----------------------------------------------------------------------------

void CBaseMonster::MonsterInitDead() {
    entvars_s* vars = m_pevSelf;
    InitBoneControllers();
    vars->solid = SOLID_BBOX;
    vars->movetype = MOVETYPE_TOSS;
    vars->frame = 0;
    ResetSequenceInfo();
    vars->framerate = 0;
    vars->max_health = vars->health;
    vars->deadflag = DEAD_DEAD;
    // A point-sized box while it falls; CorpseFallThink replaces it after landing.
    UTIL_SetSize(vars, Vector(), Vector());
    UTIL_SetOrigin(vars, vars->origin);
    BecomeDead();
    SetThink(&CBaseMonster::CorpseFallThink);
    // The first landing check waits half a second: set up at time 10.0, it runs at 10.5, then
    // about every 0.1 until the corpse lies on the ground.
    vars->nextthink = gpGlobals->time + 0.5f;
}

void CBaseMonster::CorpseFallThink() {
    entvars_s* vars = m_pevSelf;
    if (vars->flags & FL_ONGROUND) {
        SetThink(nullptr);
        SetSequenceBox();
        // Comes after the new box: setting the origin again moves nothing but makes the engine
        // relink the entity with its final bounds.
        UTIL_SetOrigin(vars, vars->origin);
    } else {
        vars->nextthink = gpGlobals->time + 0.1f;
    }
}
