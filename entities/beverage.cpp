// env_beverage and item_sodacan: each use drops a can while the dispenser
// has cans and no earlier can waits to be taken; a player who takes it
// gains a point of health.
#include "entities/oneshot_effects.h"

#include "engine/sound.h"

LINK_ENTITY_TO_CLASS(env_beverage, CEnvBeverage);
LINK_ENTITY_TO_CLASS(item_sodacan, CItemSoda);

namespace {

constexpr int kDefaultCans = 10;
constexpr const char* kCanModel = "models/can.mdl";
constexpr const char* kCanSound = "weapons/g_bounce3.wav";

}  // namespace

void CEnvBeverage::Precache() {
    PRECACHE_MODEL(kCanModel);
    PRECACHE_SOUND(kCanSound);
}

void CEnvBeverage::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->effects = EF_NODRAW;
    vars->frags = 0;
    if (vars->health == 0) vars->health = kDefaultCans;
}

void CEnvBeverage::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    if (vars->frags != 0 || vars->health <= 0) return;  // a can waits, or none are left
    CBaseEntity* can = CBaseEntity::Create("item_sodacan", vars->origin, vars->angles, edict());
    if (!can) return;
    can->m_pevSelf->skin = vars->skin == BEVERAGE_RANDOM_SKIN ? RANDOM_INT(0, 5) : vars->skin;
    vars->frags = 1;
    vars->health--;
}

// Also placed by maps without a dispenser that precached for it, and named by
// the map's equipment, which precaches what it gives through this.
void CItemSoda::Precache() {
    PRECACHE_MODEL(kCanModel);
    PRECACHE_SOUND(kCanSound);
}

void CItemSoda::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_TOSS;
    SET_MODEL(edict(), kCanModel);
    UTIL_SetSize(vars, Vector(), Vector());
    SetThink(&CItemSoda::CanThink);
    vars->nextthink = gpGlobals->time + 0.5f;
}

void CItemSoda::CanThink() {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kCanSound, 1, ATTN_NORM, 0, PITCH_NORM);
    m_pevSelf->solid = SOLID_TRIGGER;
    UTIL_SetSize(m_pevSelf, Vector(-8, -8, 0), Vector(8, 8, 8));
    SetThink(nullptr);
    SetTouch(&CItemSoda::CanTouch);
}

void CItemSoda::CanTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) return;
    other->TakeHealth(1, 0);
    // The dispenser may give another, when it still is one.
    edict_s* owner = m_pevSelf->owner;
    if (owner && !owner->free && owner->private_data && FClassnameIs(VARS(owner), "env_beverage"))
        owner->vars.frags = 0;
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    vars->effects = EF_NODRAW;
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time;
}
