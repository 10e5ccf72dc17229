// The ammunition pick-ups that lie in maps: the shared touch and respawn,
// and one class per kind of ammunition, described by a row of data.
#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

namespace {

// Lets a player take ammunition from the floor by touching it. The classes share one base:
// DefaultTouch asks the class's AddAmmo whether the player took anything, then either removes the
// item or hides it with Respawn until Materialize brings it back. Most kinds differ only in a
// constant row read by a template, while the grenade and rocket classes choose their numbers at
// the moment of the touch. A subclass sets its model first and then calls the base Spawn, which
// sets the touch box and handler.
constexpr float kRemoveDelay = 0.1f;
constexpr int kMaterializePitch = 150;
const Vector kAmmoMin(-16, -16, 0);
const Vector kAmmoMax(16, 16, 16);
constexpr const char* kPickupSound = "items/9mmclip1.wav";

// How much of which ammunition a pick-up gives, and the carry limit it passes.
struct AmmoKind {
    const char* model;
    const char* ammo;
    int amount;
    int limit;
};

// Looked up on each call, so a change of the switch counts from the next touch, and whatever is
// not 0 means on.
bool Mp5ModOn() { return GET_CVAR_FLOAT("sr_mp5_mod") != 0; }

// Returns 1 if the player took ammunition and 0 if not, which DefaultTouch uses to decide the
// item's fate. GiveAmmo answers -1 for a refusal, and then no pick-up sound is played.
int GiveAmmoKind(CBaseEntity* self, CBaseEntity* other, const char* ammo, int amount, int limit) {
    if (!other || other->GiveAmmo(amount, ammo, limit) == -1) return 0;
    EMIT_SOUND_DYN(self->edict(), CHAN_ITEM, kPickupSound, 1.0f, ATTN_NORM, 0, PITCH_NORM);
    return 1;
}

// A pick-up whose row never changes.
template <const AmmoKind& kKind>
class CFixedAmmo : public CBasePlayerAmmo {
public:
    // The model must be precached before it is set, and the base Spawn comes last because setting
    // a model also sets the entity's bounds, which the base replaces with the pick-up box.
    void Spawn() override {
        Precache();
        SET_MODEL(edict(), kKind.model);
        CBasePlayerAmmo::Spawn();
    }
    void Precache() override {
        PRECACHE_MODEL(kKind.model);
        PRECACHE_SOUND(kPickupSound);
    }
    int AddAmmo(CBaseEntity* other) override { return GiveAmmoKind(this, other, kKind.ammo, kKind.amount, kKind.limit); }
};

// These rows are template arguments by reference, so they must stay objects at namespace scope and
// cannot become locals. The three 9mm rows share the limit of 250 and differ in amount: 17, 50 and
// 200.
constexpr AmmoKind kGlockAmmo{"models/w_9mmclip.mdl", "9mm", 17, 250};
constexpr AmmoKind kPythonAmmo{"models/w_357ammobox.mdl", "357", 6, 36};
constexpr AmmoKind kMP5Clip{"models/w_9mmARclip.mdl", "9mm", 50, 250};
constexpr AmmoKind kMP5Chain{"models/w_chainammo.mdl", "9mm", 200, 250};
constexpr AmmoKind kCrossbowAmmo{"models/w_crossbow_clip.mdl", "bolts", 5, 50};
constexpr AmmoKind kShotgunAmmo{"models/w_shotbox.mdl", "buckshot", 12, 125};
constexpr AmmoKind kGaussAmmo{"models/w_gaussammo.mdl", "uranium", 20, 100};

}  // namespace

class CGlockAmmo : public CFixedAmmo<kGlockAmmo> {};
class CPythonAmmo : public CFixedAmmo<kPythonAmmo> {};
class CMP5AmmoClip : public CFixedAmmo<kMP5Clip> {};
class CMP5Chainammo : public CFixedAmmo<kMP5Chain> {};
class CCrossbowAmmo : public CFixedAmmo<kCrossbowAmmo> {};
class CShotgunAmmo : public CFixedAmmo<kShotgunAmmo> {};
class CGaussAmmo : public CFixedAmmo<kGaussAmmo> {};

// Grenades for the submachine gun: fewer, with a lower limit, while its switch is on.
class CMP5AmmoGrenade : public CBasePlayerAmmo {
public:
    static constexpr const char* kModel = "models/w_ARgrenade.mdl";
    void Spawn() override {
        Precache();
        SET_MODEL(edict(), kModel);
        CBasePlayerAmmo::Spawn();
    }
    void Precache() override {
        PRECACHE_MODEL(kModel);
        PRECACHE_SOUND(kPickupSound);
    }
    // The switch is read once so that amount and limit always belong together: 1 grenade up to 5
    // when on, 2 up to 10 when off.
    int AddAmmo(CBaseEntity* other) override {
        const bool mod = Mp5ModOn();
        return GiveAmmoKind(this, other, "ARgrenades", mod ? 1 : 2, mod ? 5 : 10);
    }
};

// Rockets: two in multiplayer, one otherwise.
class CRpgAmmo : public CBasePlayerAmmo {
public:
    static constexpr const char* kModel = "models/w_rpgammo.mdl";
    void Spawn() override {
        Precache();
        SET_MODEL(edict(), kModel);
        CBasePlayerAmmo::Spawn();
    }
    void Precache() override {
        PRECACHE_MODEL(kModel);
        PRECACHE_SOUND(kPickupSound);
    }
    int AddAmmo(CBaseEntity* other) override {
        return GiveAmmoKind(this, other, "rockets", GameRulesIsMultiplayer() ? 2 : 1, 5);
    }
};

// Several map names may lead to one class, as the first two do.
LINK_ENTITY_TO_CLASS(ammo_9mmclip, CGlockAmmo)
LINK_ENTITY_TO_CLASS(ammo_glockclip, CGlockAmmo)
LINK_ENTITY_TO_CLASS(ammo_357, CPythonAmmo)
LINK_ENTITY_TO_CLASS(ammo_9mmAR, CMP5AmmoClip)
LINK_ENTITY_TO_CLASS(ammo_mp5clip, CMP5AmmoClip)
LINK_ENTITY_TO_CLASS(ammo_9mmbox, CMP5Chainammo)
LINK_ENTITY_TO_CLASS(ammo_ARgrenades, CMP5AmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_mp5grenades, CMP5AmmoGrenade)
LINK_ENTITY_TO_CLASS(ammo_crossbow, CCrossbowAmmo)
LINK_ENTITY_TO_CLASS(ammo_buckshot, CShotgunAmmo)
LINK_ENTITY_TO_CLASS(ammo_rpgclip, CRpgAmmo)
LINK_ENTITY_TO_CLASS(ammo_gaussclip, CGaussAmmo)

// ---- CBasePlayerAmmo ---------------------------------------------------------------------

void CBasePlayerAmmo::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_TOSS;
    // A trigger reports touches without blocking movement, so players walk through the item.
    vars->solid = SOLID_TRIGGER;
    UTIL_SetSize(vars, kAmmoMin, kAmmoMax);
    UTIL_SetOrigin(vars, vars->origin);
    SetTouch(&CBasePlayerAmmo::DefaultTouch);
}

// Reuses the same entity: it turns invisible and untouchable, moves to the spot the rules choose
// and waits there for Materialize. Without rules it stays in place and is due again at once.
CBaseEntity* CBasePlayerAmmo::Respawn() {
    entvars_s* vars = m_pevSelf;
    vars->effects |= EF_NODRAW;
    SetTouch(nullptr);
    if (g_pGameRules) {
        UTIL_SetOrigin(vars, g_pGameRules->VecAmmoRespawnSpot(this));
        vars->nextthink = g_pGameRules->FlAmmoRespawnTime(this);
    } else {
        vars->nextthink = gpGlobals->time;
    }
    SetThink(&CBasePlayerAmmo::Materialize);
    return this;
}

void CBasePlayerAmmo::Materialize() {
    entvars_s* vars = m_pevSelf;
    // Only an item that was hidden gets the sound and flash; the touch handler is restored in
    // either case.
    if (vars->effects & EF_NODRAW) {
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1.0f, ATTN_NORM, 0, kMaterializePitch);
        vars->effects &= ~EF_NODRAW;
        vars->effects |= EF_MUZZLEFLASH;
    }
    SetTouch(&CBasePlayerAmmo::DefaultTouch);
}

// Ignores everything but players. Ammunition that was taken respawns if the rules say so and is
// removed otherwise, also when there are no rules. Refused ammunition stays where it is, unless
// gEvilImpulse101 is set, in which case it is removed too.
void CBasePlayerAmmo::DefaultTouch(CBaseEntity* other) {
    if (!ToBasePlayer(other)) return;
    if (AddAmmo(other)) {
        if (g_pGameRules && g_pGameRules->AmmoShouldRespawn(this) == ANSWER_AMMO_RESPAWNS) {
            Respawn();
            return;
        }
    } else if (!gEvilImpulse101) {
        return;
    }
    // Removal comes 0.1 s later, so the touch is cleared now to keep the item from being taken
    // twice.
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time + kRemoveDelay;
}
