// Runes: creation at a map's first player spawn, the learnt return points,
// flying about, pick-up, and the return after a catch.
#include "weapons/SRL_rune.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/sound.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/player.h"
#include "rules/SRL_util.h"

// Runes cycle through hiding, appearing and being caught, driven by the think and touch functions
// set on the entity. SRL_CreateRunes makes them hidden; Materialize later puts a rune at a random
// learnt point and throws it, and RuneTouch hands it to MyTouch, which sets the carrier's bit and
// the time of return. Respawn then hides the rune and picks the think function that ends the wait.
// EF_NODRAW doubles as the waiting state: Materialize moves a rune only while it is set. The kinds
// differ by their row in kRuneKinds, and the point list is shared.
const RuneKind kRuneKinds[kRuneKindCount] = {
    {1, "item_CrowbarRune", {255, 20, 20}, "models/w_crowbar.mdl",
     "SUPER CROWBAR\nIncreased crowbar damage / infinite throws.", CvarId::sr_rune_cbar_t, CvarId::sr_rune_cbar_r,
     CvarId::sr_rune_cbar},
    {2, "item_GrenadeRune", {255, 128, 0}, "models/w_grenade.mdl", "MEGA GRENADE\nIncreased hand grenade damage.",
     CvarId::sr_rune_gren_t, CvarId::sr_rune_gren_r, CvarId::sr_rune_gren},
    {4, "item_357Rune", {250, 20, 250}, "models/w_357.mdl", "SUPER MAGNUM\nIncreased magnum damage.",
     CvarId::sr_rune_357_t, CvarId::sr_rune_357_r, CvarId::sr_rune_357},
    {8, "item_HealthRune", {20, 255, 20}, "models/w_medkit.mdl",
     "DOUBLE HEALTH PICKUPS\nMed packs / machines give 2X health. Fast Heal on Froth Gun.", CvarId::sr_rune_health_t,
     CvarId::sr_rune_health_r, CvarId::sr_rune_health},
    {16, "item_BatteryRune", {0, 255, 255}, "models/w_battery.mdl",
     "DOUBLE ARMOR PICKUPS\nArmor batteries / machines give 2X armor. Froth Gun gives armor.",
     CvarId::sr_rune_armor_t, CvarId::sr_rune_armor_r, CvarId::sr_rune_armor},
    {32, "item_ShotgunRune", {20, 20, 255}, "models/w_shotgun.mdl",
     "SUPER SHOTGUN\nIncreased shotgun speed / fast reload.", CvarId::sr_rune_shotty_t, CvarId::sr_rune_shotty_r,
     CvarId::sr_rune_shotty},
};

LINK_ENTITY_TO_CLASS(item_rune, CRune)
LINK_ENTITY_TO_CLASS(item_CrowbarRune, CCrowbarRune)
LINK_ENTITY_TO_CLASS(item_GrenadeRune, CGrenadeRune)
LINK_ENTITY_TO_CLASS(item_357Rune, C357Rune)
LINK_ENTITY_TO_CLASS(item_HealthRune, CHealthRune)
LINK_ENTITY_TO_CLASS(item_BatteryRune, CBatteryRune)
LINK_ENTITY_TO_CLASS(item_ShotgunRune, CShotgunRune)

namespace {

// The sum of the six kind bits, 1 + 2 + 4 + 8 + 16 + 32. A new kind needs its bit added here and
// the wrap at 32 in MaterializeRandom moved.
constexpr int kAllRuneBits = 63;
constexpr int kGlowShell = 19;
constexpr float kRuneGlow = 50;
constexpr float kCarrierGlow = 10;
constexpr float kLearnRadius = 4096;
constexpr float kFlySpeed = 300;
constexpr float kRecheckDelay = 2.0f;
constexpr int kMaterializePitch = 150;
constexpr int EF_MUZZLEFLASH_BIT = 2;  // the bit a returning rune sets in effects
const Vector kRuneMins(-16, -16, 0);
const Vector kRuneMaxs(16, 16, 16);

Vector spawnPoints[kRunePointCount];

// A rune variable's seconds: below 1 (or not a number) counts as 1.
float AtLeastOneSecond(CvarId id) {
    const float v = CvarValue(id);
    // NaN fails this comparison and so lands on 1 too; turning the test round to v < 1 would let
    // it through.
    return v >= 1 ? v : 1;
}

int RuneMask() { return CvarInt(CvarId::sr_runemask); }

// Fills the point list from the spawn points, weapons and ammunition within
// reach of the world's origin, going round the search until the list is
// full or a whole round finds nothing.
void LearnRunePoints() {
    int stored = 0;
    while (stored < kRunePointCount) {
        // Counts the matches of this round alone. With 30 matching entities, six rounds store 180
        // points and the seventh stops after 20, so the first 20 entities are listed seven times
        // and the other ten six times.
        int storedThisPass = 0;
        for (CBaseEntity* e = UTIL_FindEntityInSphere(nullptr, g_vecZero, kLearnRadius); e && stored < kRunePointCount;
             e = UTIL_FindEntityInSphere(e, g_vecZero, kLearnRadius)) {
            const char* name = STRING(e->m_pevSelf->classname);
            if (std::strcmp(name, "info_player_deathmatch") == 0 || std::strncmp(name, "weapon_", 7) == 0 ||
                std::strncmp(name, "ammo_", 5) == 0) {
                spawnPoints[stored++] = e->m_pevSelf->origin;
                ++storedThisPass;
            }
        }
        // Without this exit a map with no matching entity would keep the outer loop running
        // forever.
        if (storedThisPass == 0) break;
    }
}

float RandomSignedSpeed() {
    // The size stays at 0.5 or more, so a velocity built from these values has a length that can
    // be normalised.
    float v = RANDOM_FLOAT(0.5f, 2.0f);
    if (RANDOM_INT(0, 1) == 1) v = -v;
    return v;
}

}  // namespace

const RuneKind* RuneKindOf(int bit) {
    // The whole value is compared, so a mask of two kinds such as 3 finds no row.
    for (const RuneKind& kind : kRuneKinds)
        if (kind.bit == bit) return &kind;
    return nullptr;
}

const Vector* RunePoints() { return spawnPoints; }

int PlayerRune(CBaseEntity* entity) {
    CBasePlayer* player = ToBasePlayer(entity);
    return player ? player->m_iRune : 0;
}

// ---- Spawn and precache ----------------------------------------------------------------

void CRune::Precache() {
    if (const RuneKind* kind = Kind()) {
        PRECACHE_MODEL(kind->model);
        return;
    }
    PRECACHE_MODEL("models/w_oxygen.mdl");
    PRECACHE_SOUND("buttons/blip2.wav");
}

void CRune::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (const RuneKind* kind = Kind()) {
        m_vecColor = Vector(kind->colour[0], kind->colour[1], kind->colour[2]);
        SET_MODEL(edict(), kind->model);
    }
    Precache();
    vars->movetype = MOVETYPE_BOUNCE;
    vars->solid = SOLID_TRIGGER;
    // This replaces the name the entity was created under, so afterwards Kind() tells the kinds
    // apart, not the classname.
    vars->classname = ALLOC_STRING("rune");
    vars->renderfx |= kGlowShell;
    vars->rendercolor = m_vecColor;
    vars->renderamt = kRuneGlow;
    // Spawning leaves the flag clear, so code that wants a random rune has to set it after the
    // entity has spawned.
    m_fRandom = 0;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, kRuneMins, kRuneMaxs);
    SetTouch(&CRune::RuneTouch);
    vars->effects |= EF_NODRAW;
    SetThink(&CRune::Materialize);
    // The rune waits hidden for 0.5 to 2 seconds. A Respawn in the meantime may swap the think
    // function, but this time stands.
    vars->nextthink = gpGlobals->time + RANDOM_FLOAT(0.5f, 2.0f);

    // A result of 0 is taken as no floor below, and the rune is removed before it has ever
    // appeared.
    if (DROP_TO_FLOOR(edict()) == 0) {
        ALERT(at_error, "Item %s fell out of level at %f,%f,%f", STRING(vars->classname), vars->origin.x,
              vars->origin.y, vars->origin.z);
        UTIL_Remove(this);
    }
}

CBaseEntity* CRune::Respawn() {
    m_pevSelf->effects |= EF_NODRAW;
    // Decides what the next think does, not when it comes: nextthink stays as Spawn, Materialize
    // or MyTouch left it.
    if (m_fRandom)
        SetThink(&CRune::MaterializeRandom);
    else
        SetThink(&CRune::Materialize);
    return this;
}

// ---- Coming back -----------------------------------------------------------------------

void CRune::Materialize() {
    // The first rune to get here fills the list for the others; the flag keeps them from repeating
    // the search.
    if (!g_runes_learn) {
        g_runes_learn = 1;
        LearnRunePoints();
    }
    entvars_s* vars = m_pevSelf;
    // A visible rune is already out, so this think only looks again in two seconds. Without the
    // test it would jump to a new point each time.
    if (!(vars->effects & EF_NODRAW)) {
        vars->nextthink = gpGlobals->time + kRecheckDelay;
        return;
    }
    vars->angles.x = 0;
    vars->angles.z = 0;
    const int index = std::clamp(RANDOM_INT(0, kRunePointCount - 1), 0, kRunePointCount - 1);
    vars->origin = spawnPoints[index];
    vars->velocity.x = RandomSignedSpeed();
    vars->velocity.y = RandomSignedSpeed();
    vars->velocity.z = RANDOM_FLOAT(0.5f, 2.0f);
    vars->avelocity.y = RANDOM_FLOAT(0, 100);
    // Only the direction of the random values survives. For example (2, -0.5, 0.5) has length 2.12
    // and becomes about (283, -71, 71), a speed of 300. The z part is positive, so a rune starts
    // upwards.
    vars->velocity = vars->velocity.Normalize() * kFlySpeed;
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1.0f, ATTN_NORM, 0, kMaterializePitch);
    vars->effects &= ~EF_NODRAW;
    vars->effects |= EF_MUZZLEFLASH_BIT;
    // RuneTouch cleared the touch function when the rune was caught; it has to be set again or
    // nobody could take it.
    SetTouch(&CRune::RuneTouch);
    vars->nextthink = gpGlobals->time + kRecheckDelay;
}

void CRune::MaterializeRandom() {
    if ((RuneMask() & kAllRuneBits) == 0) {
        UTIL_Remove(this);
        return;
    }
    int bit = 1;
    int steps = 0;
    // The limit is drawn anew before each step, so the walk takes at least 3 steps and at most 10.
    while (RANDOM_INT(3, 10) > steps) {
        do {
            // The mask is read at every step; one changed to no kind at all
            // ends the walk with the rune gone.
            if ((RuneMask() & kAllRuneBits) == 0) {
                UTIL_Remove(this);
                return;
            }
            // Moves to the next bit the mask allows, wrapping from 32 to 1. With mask 5 the walk
            // from 1 skips 2 and lands on 4, then skips 8, 16 and 32 and lands on 1; three steps
            // end on 4.
            bit = bit >= 32 ? 1 : bit * 2;
        } while (!(bit & RuneMask()));
        ++steps;
    }
    const RuneKind* kind = RuneKindOf(bit);
    CBaseEntity* made = kind ? CBaseEntity::Create(kind->className, m_pevSelf->origin, g_vecZero, nullptr) : nullptr;
    // The new rune first appears as the kind just drawn; the flag makes it draw again after it is
    // caught.
    if (CRune* rune = dynamic_cast<CRune*>(made)) rune->m_fRandom = 1;
    UTIL_Remove(this);
}

// ---- Touch and pick-up -----------------------------------------------------------------

void CRune::RuneTouch(CBaseEntity* other) {
    if (!other) return;
    if (CBasePlayer* player = ToBasePlayer(other)) {
        if (player->SRL_IsASpawn()) return;
        // A refusal leaves the rune visible and flying, with its touch function and think time
        // unchanged.
        if (!MyTouch(player)) return;
        entvars_s* pv = player->m_pevSelf;
        pv->renderfx = kGlowShell;
        pv->rendermode = kRenderNormal;
        pv->rendercolor = m_vecColor;
        pv->renderamt = kCarrierGlow;
        // A hidden rune keeps its place in the world, so touching has to be off until Materialize
        // turns it on.
        SetTouch(nullptr);
        Respawn();
        return;
    }
    // Bounces die away on the ground.
    TraceResult tr;
    UTIL_TraceLine(m_pevSelf->origin, m_pevSelf->origin - Vector(0, 0, 10), ignore_monsters, edict(), &tr);
    // Floor within 10 units halves the speed at each such touch: 300, 150, 75. A wall hit higher
    // up keeps it.
    if (tr.fraction < 1.0f) m_pevSelf->velocity = m_pevSelf->velocity * 0.5f;
}

int CRune::MyTouch(CBasePlayer* player) {
    const RuneKind* kind = Kind();
    // The plain rune gives no bit and sets no time, so it comes back at the think that was already
    // pending.
    if (!kind) {
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        return 1;
    }
    // Tested before anything changes, since a second rune would overwrite the bit and end time of
    // the first.
    if (player->m_iRune) return 0;
    const float duration = AtLeastOneSecond(kind->duration);
    const float back = AtLeastOneSecond(kind->comeBack);
    // A duration of 30 passes 29.5 here; the floor of one second keeps the value at 0.5 or more.
    PrintMessage(player, PRINT_BOTTOM, m_vecColor, Vector(0.1f, duration - 0.5f, 0.1f), kind->text);
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    player->m_iRune = kind->bit;
    player->m_flRuneEndTime = gpGlobals->time + duration;
    // The wait counts from the catch, not from the end of the effect: with 30 seconds to carry and
    // 20 to return, the rune is back while its carrier still has the bit.
    m_pevSelf->nextthink = gpGlobals->time + back;
    return 1;
}

// ---- Creation --------------------------------------------------------------------------

void SRL_CreateRunes(CBasePlayer* owner, CBaseEntity* point) {
    g_runes_exist = 1;
    if (!point) return;
    const Vector origin = point->m_pevSelf->origin;
    edict_s* ownerEdict = owner ? owner->edict() : nullptr;

    // A count is read again before each creation; the loop stops at the
    // first creation that fails (the engine is out of entities).
    for (int made = 0; CvarValue(CvarId::sr_rune_rand) > static_cast<float>(made); ++made) {
        // The crowbar class is only a placeholder: MaterializeRandom replaces the entity with a
        // drawn kind before it is shown.
        auto* rune = dynamic_cast<CRune*>(CBaseEntity::Create("item_CrowbarRune", origin, g_vecZero, ownerEdict));
        if (!rune) return;
        // The flag must be set before Respawn, which reads it to choose MaterializeRandom.
        rune->m_fRandom = 1;
        rune->Respawn();
    }
    for (const RuneKind& kind : kRuneKinds) {
        // A fraction counts as one more rune: 2.5 is greater than 0, 1 and 2, so three are made.
        // Zero or less makes none. A failed creation also gives up the kinds that follow.
        for (int made = 0; CvarValue(kind.count) > static_cast<float>(made); ++made)
            if (!CBaseEntity::Create(kind.className, origin, g_vecZero, ownerEdict)) return;
    }
}
