// gibshooter and env_shooter: each use throws a run of body parts or of
// pieces of any model, one every delay, then goes (or waits for the next
// use when repeatable).
#include <cstring>

#include "engine/combat.h"
#include "engine/gib.h"
#include "engine/sound.h"
#include "entities/oneshot_effects.h"

// Use only arms a timer; ShootThink does the work, throwing one gib per tick and counting m_iGibs
// down until the run ends. Key values have to arrive before Spawn, which precaches the model and
// fills in defaults for what is still zero. Both classes share this timing and differ in
// CreateGib, which picks the model, the part and the look, and may return null. A model index of 0
// marks a shooter that Use refuses to start.
LINK_ENTITY_TO_CLASS(gibshooter, CGibShooter);
LINK_ENTITY_TO_CLASS(env_shooter, CEnvShooter);

namespace {

constexpr float kDefaultDelay = 0.1f;
constexpr float kDefaultGibLife = 25.0f;

// "shootsounds" values to breakable materials; any other value is none.
struct ShootSound {
    int key;
    int material;
};
constexpr ShootSound kShootSounds[] = {
    {0, matGlass}, {1, matWood}, {2, matMetal}, {3, matFlesh}, {4, matRocks},
};

// A linear search over the table: 3 gives matFlesh, while 7 or a negative key matches no row and
// ends as matNone.
int MaterialForShootSounds(int key) {
    for (const ShootSound& s : kShootSounds)
        if (s.key == key) return s.material;
    return matNone;
}

// A new gib of the model, or null when the engine has no free entity.
CGib* MakeGib(const char* model) {
    edict_s* e = CREATE_ENTITY();
    if (FNullEnt(e)) return nullptr;
    // The CGib object is bound to the new entity's variables. Its Spawn runs before the callers
    // set body, velocity and stay time, so their values are the last ones written.
    CGib* gib = GetClassPtr(reinterpret_cast<CGib*>(VARS(e)));
    gib->Spawn(model);
    return gib;
}

// A shooter without a model to throw stays inert.
bool HasNoModel(const entvars_s* vars) { return FStringNull(vars->model) || !*STRING(vars->model); }

}  // namespace

// m_iGibs is saved next to m_iGibCapacity, so a run interrupted by a save keeps its remaining
// count and a repeatable shooter still knows its full one.
SAVE_TABLE(CGibShooter) = {
    SAVE_FIELD(CGibShooter, m_iGibs, FIELD_INTEGER),
    SAVE_FIELD(CGibShooter, m_iGibCapacity, FIELD_INTEGER),
    SAVE_FIELD(CGibShooter, m_iGibMaterial, FIELD_INTEGER),
    SAVE_FIELD(CGibShooter, m_iGibModelIndex, FIELD_INTEGER),
    SAVE_FIELD(CGibShooter, m_flGibVelocity, FIELD_FLOAT),
    SAVE_FIELD(CGibShooter, m_flVariance, FIELD_FLOAT),
    SAVE_FIELD(CGibShooter, m_flGibLife, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CGibShooter, CBaseDelay);

void CGibShooter::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "m_iGibs")) {
        // The count goes to both: a run uses up m_iGibs, and m_iGibCapacity refills it on a
        // repeatable shooter.
        m_iGibs = m_iGibCapacity = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_flVelocity")) {
        m_flGibVelocity = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_flVariance")) {
        m_flVariance = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "m_flGibLife")) {
        m_flGibLife = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CBaseDelay::KeyValue(kv);
    }
}

void CGibShooter::Precache() {
    m_iGibModelIndex = PRECACHE_MODEL(LanguageIsGerman() ? "models/germanygibs.mdl" : "models/hgibs.mdl");
}

void CGibShooter::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->effects = EF_NODRAW;
    // Zero stands for a key that was not given, so neither a delay nor a life of exactly 0 can be
    // asked for.
    if (m_flDelay == 0) m_flDelay = kDefaultDelay;
    if (m_flGibLife == 0) m_flGibLife = kDefaultGibLife;
    SetMovedir(vars);
    // CreateGib draws the part number from this count. It needs the index that Precache has just
    // stored, hence the order.
    vars->body = MODEL_FRAME_COUNT(m_iGibModelIndex);
}

// The use type is ignored. A use in the middle of a run does not restart the count; it only brings
// the next throw forward to now.
void CGibShooter::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    if (m_iGibModelIndex == 0) return;  // inert: nothing to throw
    SetThink(&CGibShooter::ShootThink);
    m_pevSelf->nextthink = gpGlobals->time;
}

void CGibShooter::ShootThink() {
    entvars_s* vars = m_pevSelf;
    // Set before the throw, because the end of the run further down may replace it.
    vars->nextthink = gpGlobals->time + m_flDelay;

    // The vectors of the most recent MakeVectors, as the global block holds them.
    Vector direction = vars->movedir;
    // Each axis is shifted by up to m_flVariance either way: at 0.5, a random 0.4 adds 0.2 of the
    // right vector.
    direction = direction + gpGlobals->right * (RANDOM_FLOAT(-1, 1) * m_flVariance);
    direction = direction + gpGlobals->forward * (RANDOM_FLOAT(-1, 1) * m_flVariance);
    direction = direction + gpGlobals->up * (RANDOM_FLOAT(-1, 1) * m_flVariance);
    // Scatter changes the length as well as the direction; normalizing makes the speed
    // m_flGibVelocity whatever was drawn.
    direction = direction.Normalize();

    if (CGib* gib = CreateGib()) {
        entvars_s* g = gib->m_pevSelf;
        g->origin = vars->origin;
        g->velocity = direction * m_flGibVelocity;
        g->avelocity.x = RANDOM_FLOAT(100, 200);
        g->avelocity.y = RANDOM_FLOAT(100, 300);
        // Seconds until the first think that the gib's own Spawn scheduled. A gib meant to live
        // for less would outstay its life waiting for it, so that think is moved up and no stay
        // time is left. With a first think 4 s away and a stay of 2 s, it thinks after 2 s with a
        // stay of 0.
        const float think = g->nextthink - gpGlobals->time;
        gib->m_flStayTime = m_flGibLife * RANDOM_FLOAT(0.95f, 1.05f);
        if (gib->m_flStayTime < think) {
            g->nextthink = gpGlobals->time + gib->m_flStayTime;
            gib->m_flStayTime = 0;
        }
    }

    // Counted even when CreateGib returned null, so a run always ends. A count of 3 with a delay
    // of 0.1 throws at 0, 0.1 and 0.2 s; a count of 0 still makes one throw, since the test
    // follows it.
    if (--m_iGibs <= 0) {
        if (vars->spawnflags & SF_GIBSHOOTER_REPEATABLE) {
            m_iGibs = m_iGibCapacity;
            SetThink(nullptr);
        } else {
            SetThink(&CBaseEntity::SUB_Remove);
            vars->nextthink = gpGlobals->time;
        }
    }
}

CGib* CGibShooter::CreateGib() {
    // At 0 nothing appears, yet ShootThink goes on counting and the run takes its usual time.
    if (GET_CVAR_FLOAT("violence_hgibs") == 0) return nullptr;
    CGib* gib = MakeGib("models/hgibs.mdl");
    if (!gib) return nullptr;
    gib->m_iBloodColor = BLOOD_COLOR_RED;
    const int parts = m_pevSelf->body;
    if (parts <= 1) ALERT(at_aiconsole, "GibShooter Body is <= 1!\n");
    // Part 0, the skull, is never thrown.
    gib->m_pevSelf->body = RANDOM_INT(1, parts - 1);
    return gib;
}

void CEnvShooter::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "shootmodel")) {
        m_pevSelf->model = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "shootsounds")) {
        // Stored as a material, not as the key, so Precache and CreateGib can use it directly.
        m_iGibMaterial = MaterialForShootSounds(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CGibShooter::KeyValue(kv);
    }
}

void CEnvShooter::Precache() {
    if (HasNoModel(m_pevSelf)) {
        // Nothing to throw: the shooter stays inert, said once.
        m_iGibModelIndex = 0;
        // Use tests the index cleared above, so this shooter never starts its think.
        ALERT(at_aiconsole, "env_shooter without a model: nothing will be thrown\n");
        return;
    }
    m_iGibModelIndex = PRECACHE_MODEL(STRING(m_pevSelf->model));
    MaterialSoundPrecache(m_iGibMaterial);
}

CGib* CEnvShooter::CreateGib() {
    if (HasNoModel(m_pevSelf)) return nullptr;
    CGib* gib = MakeGib(STRING(m_pevSelf->model));
    if (!gib) return nullptr;
    entvars_s* vars = m_pevSelf;
    entvars_s* g = gib->m_pevSelf;
    // The part is drawn from all of them, 0 included: a body of 4 gives 0 to 3. With 1 or less
    // there is no choice and part 0 is used.
    g->body = vars->body > 1 ? RANDOM_INT(0, vars->body - 1) : 0;
    gib->m_iBloodColor = DONT_BLEED;
    gib->m_iMaterial = m_iGibMaterial;
    // The pieces take the shooter's render settings, scale and skin. Its effects are not copied,
    // as they hold the EF_NODRAW that hides the shooter itself.
    g->rendermode = vars->rendermode;
    g->renderamt = vars->renderamt;
    g->rendercolor = vars->rendercolor;
    g->renderfx = vars->renderfx;
    g->scale = vars->scale;
    g->skin = vars->skin;
    return gib;
}
