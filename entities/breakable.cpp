// func_breakable: a brush of a material that takes damage, sounds its
// impacts and, when its health runs out, breaks into the material's shards
// (one temporary effect the clients expand), drops what stood on it, fires
// its targets and may leave an item or an explosion behind.
#include "entities/breakable.h"

#include <cmath>

#include "combat.h"
#include "common/const.h"
#include "decals.h"
#include "entities/explosion.h"
#include "game.h"
#include "impact_effects.h"
#include "util.h"

// Damage, a player's touch and a use lead to Die by different routes: TakeDamage calls it when
// health reaches zero, BreakTouch goes through TakeDamage or schedules Die as a think, and Use
// calls it directly. KeyValue stores the map's choices, and Precache turns the material or its
// override into the shard model index that Die sends to the clients. TakeDamage and Use leave the
// direction of the blow in the global g_vecAttackDir before Die reads it for directed shards. The
// material number indexes the sound and shard tables, so those lookups pass it through
// KnownMaterial first.
LINK_ENTITY_TO_CLASS(func_breakable, CBreakable);

namespace {

constexpr int kBreakModel = 108;  // the break-model temporary effect
constexpr int kMaxRiders = 256;   // entities released from the top at most

// What a breakable may leave behind, by "spawnobject" (0: nothing).
const char* const pSpawnObjects[] = {
    nullptr,
    "item_battery",
    "item_healthkit",
    "weapon_9mmhandgun",
    "ammo_9mmclip",
    "weapon_9mmAR",
    "ammo_9mmAR",
    "ammo_ARgrenades",
    "weapon_shotgun",
    "ammo_buckshot",
    "weapon_crossbow",
    "ammo_crossbow",
    "weapon_357",
    "ammo_357",
    "weapon_rpg",
    "ammo_rpgclip",
    "ammo_gaussclip",
    "weapon_handgrenade",
    "weapon_tripmine",
    "weapon_satchel",
    "weapon_snark",
    "weapon_hornetgun",
};
// Counts the null entry 0 too: with 22 entries, the numbers that name a class are 1 to 21.
constexpr int kSpawnObjectCount = static_cast<int>(sizeof(pSpawnObjects) / sizeof(pSpawnObjects[0]));

// The break sounds, shard model and shard flag of each material.
struct MaterialBreak {
    // The second sound may be null, as for ceiling tiles, and matNone has neither; readers must
    // test each pointer before use.
    const char* sounds[2];
    const char* shardModel;
    int shardFlag;
};
constexpr int BREAK_GLASS = 0x01;
constexpr int BREAK_METAL = 0x02;
constexpr int BREAK_FLESH = 0x04;
constexpr int BREAK_WOOD = 0x08;
constexpr int BREAK_CONCRETE = 0x40;
// Indexed by material number, so the rows must keep the order of the Materials enum, and
// kHitSounds must keep the same order. A row out of place gives a brush another material's sounds
// and shards.
const MaterialBreak kMaterialBreaks[matLastMaterial] = {
    {{"debris/bustglass1.wav", "debris/bustglass2.wav"}, "models/glassgibs.mdl", BREAK_GLASS},
    {{"debris/bustcrate1.wav", "debris/bustcrate2.wav"}, "models/woodgibs.mdl", BREAK_WOOD},
    {{"debris/bustmetal1.wav", "debris/bustmetal2.wav"}, "models/metalplategibs.mdl", BREAK_METAL},
    {{"debris/bustflesh1.wav", "debris/bustflesh2.wav"}, "models/fleshgibs.mdl", BREAK_FLESH},
    {{"debris/bustconcrete1.wav", "debris/bustconcrete2.wav"}, "models/cindergibs.mdl", BREAK_CONCRETE},
    {{"debris/bustceiling.wav", nullptr}, "models/ceilinggibs.mdl", 0},
    {{"debris/bustmetal1.wav", "debris/bustmetal2.wav"}, "models/computergibs.mdl", BREAK_METAL},
    {{"debris/bustglass1.wav", "debris/bustglass2.wav"}, "models/glassgibs.mdl", 0},
    {{"debris/bustconcrete1.wav", "debris/bustconcrete2.wav"}, "models/rockgibs.mdl", BREAK_CONCRETE},
    {{nullptr, nullptr}, nullptr, 0},
};

// The impact sounds DamageSound picks from, by material.
const char* const kGlassHits[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};
const char* const kWoodHits[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
const char* const kMetalHits[] = {"debris/metal1.wav", "debris/metal3.wav"};
const char* const kFleshHits[] = {"debris/flesh1.wav", "debris/flesh2.wav", "debris/flesh3.wav",
                                  "debris/flesh5.wav", "debris/flesh6.wav", "debris/flesh7.wav"};
const char* const kConcreteHits[] = {"debris/concrete1.wav", "debris/concrete2.wav", "debris/concrete3.wav"};
struct HitSounds {
    const char* const* list;
    int count;
};
// Takes the count from the array itself, so a sample added to a list above is picked up without
// another edit. It needs a real array; a pointer would give a wrong count.
#define HIT_SOUNDS(list) {list, static_cast<int>(sizeof(list) / sizeof(list[0]))}
const HitSounds kHitSounds[matLastMaterial] = {
    HIT_SOUNDS(kGlassHits),     // glass
    HIT_SOUNDS(kWoodHits),      // wood
    HIT_SOUNDS(kMetalHits),     // metal
    HIT_SOUNDS(kFleshHits),     // flesh
    HIT_SOUNDS(kConcreteHits),  // cinder block
    {nullptr, 0},               // ceiling tile
    HIT_SOUNDS(kGlassHits),     // computer
    HIT_SOUNDS(kGlassHits),     // unbreakable glass
    HIT_SOUNDS(kConcreteHits),  // rocks
    {nullptr, 0},               // none
};
#undef HIT_SOUNDS

// The class a breakable leaves behind: its "spawnobject" name when that is
// one of the table's (a saved game can name any class), else none.
const char* SpawnObjectClass(string_t name) {
    if (FStringNull(name)) return nullptr;
    // Starts at 1 because entry 0 is null and has no name to compare.
    for (int i = 1; i < kSpawnObjectCount; ++i)
        if (FStrEq(STRING(name), pSpawnObjects[i])) return pSpawnObjects[i];
    return nullptr;
}

// A material read from a map or a saved game; anything outside the table
// has no sounds and no shards.
int KnownMaterial(int material) { return material >= 0 && material < matLastMaterial ? material : matNone; }

}  // namespace

SAVE_TABLE(CBreakable) = {
    SAVE_FIELD(CBreakable, m_Material, FIELD_INTEGER),
    SAVE_FIELD(CBreakable, m_Explosion, FIELD_INTEGER),
    SAVE_FIELD(CBreakable, m_angle, FIELD_FLOAT),
    SAVE_FIELD(CBreakable, m_iszGibModel, FIELD_STRING),
    SAVE_FIELD(CBreakable, m_iszSpawnObject, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CBreakable, CBaseDelay);

void CBreakable::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    if (FStrEq(key, "explosion")) {
        // Any value other than "directed" selects random shards.
        m_Explosion = FStrEqNoCase(kv->value, "directed") ? expDirected : expRandom;
    } else if (FStrEq(key, "material")) {
        const int material = UTIL_StringToInt(kv->value);
        // An out-of-range number from the map becomes wood, so the brush stays breakable.
        // KnownMaterial, which guards later reads, falls back to matNone instead.
        m_Material = (material < 0 || material >= matLastMaterial) ? matWood : material;
    } else if (FStrEq(key, "deadmodel") || FStrEq(key, "shards") || FStrEq(key, "lip")) {
        // accepted and ignored
    } else if (FStrEq(key, "gibmodel")) {
        m_iszGibModel = ALLOC_STRING(kv->value);
    } else if (FStrEq(key, "spawnobject")) {
        const int object = UTIL_StringToInt(kv->value);
        // The map gives a number, but the class name is what is stored and saved: 3 becomes
        // "weapon_9mmhandgun". Zero or a number past the table leaves the field as it was.
        if (object > 0 && object < kSpawnObjectCount) m_iszSpawnObject = MAKE_STRING(pSpawnObjects[object]);
    } else if (FStrEq(key, "explodemagnitude")) {
        // The explosion's magnitude is kept in impulse; Die makes an explosion only when it is
        // above zero.
        m_pevSelf->impulse = UTIL_StringToInt(kv->value);
    } else {
        CBaseDelay::KeyValue(kv);
        // Returns before the line that sets handled, so the base class's own answer for the key
        // stands.
        return;
    }
    kv->handled = 1;
}

void CBreakable::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    vars->takedamage = (vars->spawnflags & SF_BREAK_TRIGGER_ONLY) ? DAMAGE_NO : DAMAGE_YES;
    vars->solid = SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    // The yaw in the map gives a direction for the shards, not a turn of the brush. It is moved to
    // m_angle and cleared so the brush stands as built; Use puts it back when it needs the
    // direction.
    m_angle = vars->angles.y;
    vars->angles.y = 0;
    if (m_Material == matGlass) vars->client_class = 1;
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->spawnflags & SF_BREAK_TRIGGER_ONLY) SetTouch(nullptr);
    else SetTouch(&CBreakable::BreakTouch);
    // Traces always stop at a see-through pane that cannot break.
    if (!IsBreakable() && vars->rendermode != kRenderNormal) vars->flags |= FL_WORLDBRUSH;
}

void CBreakable::Precache() {
    const int material = KnownMaterial(m_Material);
    const MaterialBreak& row = kMaterialBreaks[material];
    for (const char* sound : row.sounds)
        if (sound) PRECACHE_SOUND(sound);
    // TraceAttack plays these two sparks for a computer, on top of the material's own sounds.
    if (material == matComputer) {
        PRECACHE_SOUND("buttons/spark5.wav");
        PRECACHE_SOUND("buttons/spark6.wav");
    }
    MaterialSoundPrecache(material);
    const char* model = row.shardModel;
    if (!FStringNull(m_iszGibModel)) model = STRING(m_iszGibModel);
    // A missing or empty model name is not precached, and Die then sends index 0.
    m_shardModelIndex = (model && model[0]) ? PRECACHE_MODEL(model) : 0;
    // The item is created in the middle of play, when it is too late to precache, so its resources
    // are loaded now.
    if (const char* object = SpawnObjectClass(m_iszSpawnObject)) UTIL_PrecacheOther(object);
}

void CBreakable::DamageSound() {
    // Two times in three the pitch is normal; otherwise it falls between 95 and 129.
    const int pitch = RANDOM_INT(0, 2) ? PITCH_NORM : 95 + RANDOM_INT(0, 34);
    const float volume = RANDOM_FLOAT(0.75f, 1.0f);
    int material = KnownMaterial(m_Material);
    // A computer sounds like metal about half the time and otherwise uses its own row, which holds
    // the glass samples.
    if (material == matComputer && RANDOM_INT(0, 1)) material = matMetal;
    const HitSounds& hits = kHitSounds[material];
    if (hits.count <= 0) return;
    const int pick = RANDOM_INT(0, hits.count - 1);
    const char* sample = hits.list[pick >= 0 && pick < hits.count ? pick : 0];
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, volume, ATTN_NORM, 0, pitch);
}

void CBreakable::TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) {
    // About half of the hits that carry a trace show an effect. The damage is passed on below in
    // either case.
    if (tr && RANDOM_INT(0, 1)) {
        if (m_Material == matComputer) {
            UTIL_Sparks(tr->end_pos);
            const char* spark = RANDOM_INT(0, 1) ? "buttons/spark6.wav" : "buttons/spark5.wav";
            EMIT_SOUND_DYN(edict(), CHAN_VOICE, spark, RANDOM_FLOAT(0.7f, 1.0f), ATTN_NORM, 0, PITCH_NORM);
        } else if (m_Material == matUnbreakableGlass) {
            UTIL_Ricochet(tr->end_pos, RANDOM_FLOAT(0.5f, 1.5f));
        }
    }
    CBaseDelay::TraceAttack(attacker, damage, direction, tr, damageBits);
}

int CBreakable::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    entvars_s* vars = m_pevSelf;
    // Without an inflictor the attack comes from straight below.
    Vector dir(0, 0, 1);
    if (inflictor) dir = inflictor->origin - (vars->absmin + vars->size * 0.5f);
    // The player must be both inflictor and attacker, so the blow is struck directly and not by
    // something the player launched. Damage is raised to the full health before the club doubling
    // below: at health 50 it becomes 50, then 100, and the brush breaks.
    if (inflictor && inflictor == attacker && (attacker->flags & FL_CLIENT) && (vars->spawnflags & SF_BREAK_CROWBAR) &&
        (damageBits & DMG_CLUB))
        damage = vars->health;
    // Unbreakable glass leaves here before its health or g_vecAttackDir is touched.
    if (!IsBreakable()) return 0;
    if (damageBits & DMG_CLUB) damage *= 2;
    if (damageBits & DMG_POISON) damage *= 0.1f;
    // Kept for Die, which scales it by 200 for directed shards. Unit length makes that speed
    // independent of the distance to the inflictor, and a zero vector, which has no direction, is
    // replaced by straight up.
    g_vecAttackDir = dir.IsZero() ? Vector(0, 0, 1) : dir.Normalize();
    vars->health -= damage;
    // A breaking hit returns 0 and skips DamageSound, because Die plays the break sound; 1 means
    // the brush was hurt and still stands.
    if (vars->health <= 0) {
        Killed(attacker, GIB_NORMAL);
        Die();
        return 0;
    }
    DamageSound();
    return 1;
}

int CBreakable::DamageDecal(int damageBits) {
    // Picks one of three decals, which relies on the glass decals having consecutive numbers.
    if (m_Material == matGlass) return DECAL_GLASSBREAK1 + RANDOM_INT(0, 2);
    if (m_Material == matUnbreakableGlass) return DECAL_BPROOF1;
    return CBaseDelay::DamageDecal(damageBits);
}

void CBreakable::BreakTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    if (!other || !other->IsPlayer() || !IsBreakable()) return;
    entvars_s* toucher = other->m_pevSelf;
    if (vars->spawnflags & SF_BREAK_TOUCH) {
        // Damage is a hundredth of the player's speed: 300 units a second gives 3, which breaks a
        // brush of health 3 or less. A slower run does no damage at all, so runs do not add up.
        const float damage = toucher->velocity.Length() * 0.01f;
        if (damage >= vars->health) {
            // Cleared before the damage is dealt, so further contact cannot start a second break.
            // The player then takes a quarter of the damage, 0.75 in the example of 3.
            SetTouch(nullptr);
            TakeDamage(toucher, toucher, damage, DMG_CRUSH);
            other->TakeDamage(vars, vars, damage / 4, DMG_SLASH);
            return;  // broken: this entity no longer stands
        }
    }
    // The bottom of the player's box may be up to 2 units below the top and still count as
    // standing on it: with a top at 64, from 62 upward.
    if ((vars->spawnflags & SF_BREAK_PRESSURE) && toucher->absmin.z >= vars->maxs.z - 2) {
        DamageSound();
        SetThink(&CBreakable::Die);
        SetTouch(nullptr);
        if (m_flDelay == 0) m_flDelay = 0.1f;
        // Brushes that move as MOVETYPE_PUSH think by their own clock, ltime, so the delay is
        // counted from that and not from the global time. Clearing the touch above keeps a player
        // who stays on top from putting the break off again and again.
        vars->nextthink = vars->ltime + m_flDelay;
    }
}

void CBreakable::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    if (!IsBreakable()) return;
    // Puts the map's yaw back so that the forward vector gives directed shards their heading. No
    // damage is involved, so this also breaks brushes that only a trigger may break.
    m_pevSelf->angles.y = m_angle;
    UTIL_MakeVectors(m_pevSelf->angles);
    g_vecAttackDir = gpGlobals->forward;
    Die();
}

void CBreakable::Die() {
    entvars_s* vars = m_pevSelf;
    int pitch = 95 + RANDOM_INT(0, 29);
    // The roll gives 95 to 124; values from 98 to 102 are set to the normal pitch of 100.
    if (pitch > 97 && pitch < 103) pitch = 100;
    float health = vars->health;
    // A NaN or infinite health would otherwise carry into the volume.
    if (!std::isfinite(health)) health = 0;
    // Health left over or driven below zero makes the break louder: at -5.7 the fraction is
    // dropped and 0.05 is added, giving 0.90 to 1.05 before the cap at 1.
    float volume = RANDOM_FLOAT(0.85f, 1.0f) + std::fabs(std::trunc(health)) / 100.0f;
    if (volume > 1.0f) volume = 1.0f;

    const int material = KnownMaterial(m_Material);
    const MaterialBreak& row = kMaterialBreaks[material];
    if (row.sounds[0]) {
        const char* sample = row.sounds[0];
        if (row.sounds[1] && RANDOM_INT(0, 1)) sample = row.sounds[1];
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, volume, ATTN_NORM, 0, pitch);
    }

    const Vector velocity = m_Explosion == expDirected ? g_vecAttackDir * 200.0f : Vector(0, 0, 0);
    const Vector centre = vars->origin + (vars->mins + vars->maxs) * 0.5f;
    // The clients read this message by position, so the order and width of the writes must stay as
    // they are.
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, centre.Data());
    WRITE_BYTE(kBreakModel);
    WRITE_COORD(centre.x);
    WRITE_COORD(centre.y);
    WRITE_COORD(centre.z);
    WRITE_COORD(vars->size.x);
    WRITE_COORD(vars->size.y);
    WRITE_COORD(vars->size.z);
    WRITE_COORD(velocity.x);
    WRITE_COORD(velocity.y);
    WRITE_COORD(velocity.z);
    WRITE_BYTE(10);
    WRITE_SHORT(m_shardModelIndex);
    WRITE_BYTE(0);
    WRITE_BYTE(25);
    WRITE_BYTE(row.shardFlag);
    MESSAGE_END();

    // Whatever stood on top falls.
    CBaseEntity* riders[kMaxRiders];
    // A slab 8 units high on top of the brush, searched for entities flagged as on the ground.
    const Vector low(vars->absmin.x, vars->absmin.y, vars->absmax.z);
    const Vector high(vars->absmax.x, vars->absmax.y, vars->absmax.z + 8);
    const int count = UTIL_EntitiesInBox(riders, kMaxRiders, low, high, FL_ONGROUND);
    for (int i = 0; i < count; ++i) {
        // Both the flag and the ground entity are cleared; otherwise a rider would still count as
        // resting on a brush that is about to stop being solid.
        riders[i]->m_pevSelf->flags &= ~FL_ONGROUND;
        riders[i]->m_pevSelf->groundentity = nullptr;
    }

    // The name goes before the targets fire, so a chain of targets that leads back to this name
    // cannot find the brush and run Die again.
    vars->targetname = 0;
    vars->solid = SOLID_NOT;
    SUB_UseTargets(nullptr, USE_TOGGLE, 0);
    // Removal waits a tenth of a second, so the entity still exists while the item and the
    // explosion below are made from its position and edict. This also replaces a Die think left
    // pending by BreakTouch.
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = vars->ltime + 0.1f;

    if (const char* object = SpawnObjectClass(m_iszSpawnObject)) Create(object, VecBModelOrigin(vars), vars->angles, edict());
    if (vars->impulse > 0) ExplosionCreate(Center(), vars->angles, edict(), vars->impulse, 1);
}
