// env_spark and env_debris (random sparks, switchable by use) and
// button_target (a texture switch that is shot or used).
#include "entities/buttons.h"

#include "sound.h"
#include "util.h"

// Spark emitters keep their on or off state in the installed functions: SparkThink re-arms itself
// at random intervals, while SparkStart and SparkStop each install the other as the next use. The
// button target keeps its state in frame, 0 or 1, which is also the texture shown. Damage to it is
// turned into a toggle use, so shots and uses share one path to its targets.
LINK_ENTITY_TO_CLASS(env_spark, CEnvSpark);
LINK_ENTITY_TO_CLASS(env_debris, CEnvSpark);
LINK_ENTITY_TO_CLASS(button_target, CButtonTarget);

namespace {

// Keys the spark emitter takes and does nothing with.
const char* const kIgnoredKeys[] = {"style", "height", "killtarget", "value1", "value2", "value3"};

}  // namespace

// ---- env_spark -------------------------------------------------------------------------

SAVE_TABLE(CEnvSpark) = {
    SAVE_FIELD(CEnvSpark, m_flDelay, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CEnvSpark, CBaseEntity);

void CEnvSpark::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "MaxDelay")) {
        m_flDelay = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
        return;
    }
    // Marks these keys as handled and stops here, so the base class does not see them.
    for (const char* key : kIgnoredKeys) {
        if (FStrEq(kv->key_name, key)) {
            kv->handled = 1;
            return;
        }
    }
    CBaseEntity::KeyValue(kv);
}

void CEnvSpark::Precache() { PrecacheSparkSounds(); }

void CEnvSpark::Spawn() {
    entvars_s* vars = m_pevSelf;
    SetThink(nullptr);
    SetUse(nullptr);
    if (vars->spawnflags & SF_SPARK_TOGGLE) {
        if (vars->spawnflags & SF_SPARK_START_ON) {
            SetThink(&CEnvSpark::SparkThink);
            SetUse(&CEnvSpark::SparkStop);
        } else {
            SetUse(&CEnvSpark::SparkStart);
        }
    } else {
        // Without the toggle flag it sparks from the start and no use function is set, so it
        // cannot be switched off by use.
        SetThink(&CEnvSpark::SparkThink);
    }
    // The random part spreads the first sparks of emitters that spawn together over 0.1 to 1.6 s.
    vars->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, 1.5f);
    // No delay, a negative one or one that is not a number: the default.
    if (!(m_flDelay > 0)) m_flDelay = 1.5f;
    Precache();
}

void CEnvSpark::SparkThink() {
    // A MaxDelay of 5 gives gaps of 0.1 to 5.1 s; the fixed part keeps it from thinking every
    // frame.
    m_pevSelf->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, m_flDelay);
    DoSpark(m_pevSelf, m_pevSelf->origin);
}

void CEnvSpark::SparkStart(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    SetUse(&CEnvSpark::SparkStop);
    SetThink(&CEnvSpark::SparkThink);
    m_pevSelf->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, m_flDelay);
}

void CEnvSpark::SparkStop(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    SetUse(&CEnvSpark::SparkStart);
    SetThink(nullptr);
}

// ---- button_target ---------------------------------------------------------------------

void CButtonTarget::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    vars->takedamage = DAMAGE_YES;
    if (vars->spawnflags & SF_BTARGET_ON) vars->frame = 1;
}

int CButtonTarget::ObjectCaps() {
    // The target stays behind at a level change. Players can use it directly only under the use
    // flag; otherwise it answers to shots and triggers.
    const int caps = CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION;
    return (m_pevSelf->spawnflags & SF_BTARGET_USE) ? caps | FCAP_IMPULSE_USE : caps;
}

void CButtonTarget::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float) {
    // frame doubles as the present state, so an "on" use of a target that is already on can be
    // refused.
    if (!ShouldToggle(useType, static_cast<int>(m_pevSelf->frame))) return;
    m_pevSelf->frame = 1 - m_pevSelf->frame;
    // Sent after the flip, so the targets get the new state: a frame of 1 sends on.
    SUB_UseTargets(activator, m_pevSelf->frame != 0 ? USE_ON : USE_OFF, 0);
}

int CButtonTarget::TakeDamage(entvars_s*, entvars_s* attacker, float, int) {
    // The amount of damage plays no part. Without an attacker, entity 0 (the world) stands as the
    // activator.
    Use(CBaseEntity::Instance(attacker ? attacker : VARS(INDEXENT(0))), this, USE_TOGGLE, 0);
    return 1;
}
