// The entity base classes every game object derives from, entity handles,
// and the object factory by which the engine creates an object for a map
// class name.
//
// Lifetimes: an entity object lives in the private data of its edict,
// allocated zero-filled by the engine and freed with the edict without a
// destructor. So entity classes hold no owning containers or strings, and
// every member not set by a constructor starts at zero.
#pragma once

#include <cstring>
#include <cstddef>
#include <new>

#include "common/const.h"
#include "common/edict.h"
#include "common/platform.h"
#include "common/savedata.h"
#include "enginecallback.h"
#include "saverestore.h"
#include "util.h"

class CBaseEntity;
class CBaseMonster;
class CSquadMonster;
class CBasePlayerItem;

// ObjectCaps bits.
constexpr int FCAP_ACROSS_TRANSITION = 0x02;  // crosses level transitions
constexpr int FCAP_MUST_SPAWN = 0x04;         // spawned again on restore
constexpr int FCAP_IMPULSE_USE = 0x08;        // used by a single use press
constexpr int FCAP_CONTINUOUS_USE = 0x10;     // used while the use key is held
constexpr int FCAP_ONOFF_USE = 0x20;          // on at the press, off at the release
constexpr int FCAP_DIRECTIONAL_USE = 0x40;
constexpr int FCAP_MASTER = 0x80;
constexpr int FCAP_DONT_SAVE = static_cast<int>(0x80000000u);

// Think, touch, use and blocked behaviour: member functions chosen at run time.
using BASEPTR = void (CBaseEntity::*)();
using ENTITYFUNCPTR = void (CBaseEntity::*)(CBaseEntity* other);
using USEPTR = void (CBaseEntity::*)(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);

// ---- Dispatch (engine → module), also used by the module itself --------------
int DispatchSpawn(edict_s* e);
void DispatchKeyValue(edict_s* e, KeyValueData_s* kv);
void DispatchThink(edict_s* e);
void DispatchUse(edict_s* used, edict_s* other);
void DispatchTouch(edict_s* touched, edict_s* other);
void DispatchBlocked(edict_s* pusher, edict_s* other);
void DispatchObjectCollsionBox(edict_s* e);

// The engine's entity variables as key names and saved fields, in table order.
constexpr int ENTVARS_COUNT = 86;
extern const TYPEDESCRIPTION gEntvarsDescription[ENTVARS_COUNT];
// Parses a key that names an engine variable (any case) into the variables
// and marks it handled; other keys leave handled alone.
void EntvarsKeyvalue(entvars_s* vars, KeyValueData_s* kv);

// ---- Shared entity routines ----------------------------------------------------
// absmin/absmax from origin and size, widened by 1 (a rotated brush gets a
// cube that holds every rotation).
void SetObjectCollisionBox(entvars_s* vars);
// Calls Use on every entity whose targetname is the name.
void FireTargets(const char* targetName, CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType,
                 float value);
// movedir from angles (the two "up"/"down" codes or the forward vector); angles cleared.
void SetMovedir(entvars_s* vars);
bool FEntIsVisible(entvars_s* looker, entvars_s* target);

// ---- Entity handle ---------------------------------------------------------------
// An entity reference that reads null once the entity is gone: it keeps the
// edict's serial number, which the engine bumps when it frees the edict.
class EHANDLE {
public:
    edict_s* Get() const;
    edict_s* Set(edict_s* e);

    operator int() const { return Get() != nullptr; }
    operator CBaseEntity*() const;
    CBaseEntity* operator=(CBaseEntity* entity);
    CBaseEntity* operator->() const;

private:
    edict_s* m_pEdict = nullptr;
    int m_iSerial = 0;
};

// ---- CBaseEntity -------------------------------------------------------------------
class CBaseEntity {
public:
    entvars_s* m_pevSelf;          // the entity variables of its own edict
    CBaseEntity* m_pGoalEnt;       // path corner, train target (saved)
    CBaseEntity* m_pVisibleLink;   // next in the chain Look found visible (not saved)

    // Null means the operation does nothing. Saved by function name.
    BASEPTR m_pfnThink;
    ENTITYFUNCPTR m_pfnTouch;
    USEPTR m_pfnUse;
    ENTITYFUNCPTR m_pfnBlocked;

    // A player's ammunition counts, copied for the client data.
    int m_iAmmo9mm;
    int m_iAmmo357;
    int m_iAmmoBolts;
    int m_iAmmoBuckshot;
    int m_iAmmoRockets;
    int m_iAmmoUranium;
    int m_iAmmoHornets;
    int m_iAmmoARgrenades;
    // Hand grenade timers.
    float m_flThrowStartTime;
    float m_flThrowReleaseTime;
    // Weapon states sent as weapon data.
    int m_chargeReady;
    int m_fInAttack;
    int m_fireState;

    // The 57 virtual operations, in slot order.

    // 0: by DispatchSpawn after the keys; sets the entity up (model, size, think).
    virtual void Spawn() {}
    // 1: precaches what the entity uses; called from its Spawn and by precache helpers.
    virtual void Precache() {}
    // 2: one map key the engine variables did not take; sets handled when it knows the key.
    virtual void KeyValue(KeyValueData_s* kv) { kv->handled = 0; }
    // 3: writes the entity into a saved game; 0 when a chunk could not be written.
    virtual int Save(CSave& save);
    // 4: reads the entity back from a saved game; 0 on failure.
    virtual int Restore(CRestore& restore);
    // 5: FCAP_ bits: transitions, use style, master.
    virtual int ObjectCaps() { return FCAP_ACROSS_TRANSITION; }
    // 6: at level activation, once every entity exists; may look others up.
    virtual void Activate() {}
    // 7: when the engine relinks the entity; sets absmin/absmax.
    virtual void SetObjectCollisionBox();
    // 8: the monster class for relationships; 0 none.
    virtual int Classify() { return 0; }
    // 9: a monster this entity owned has died.
    virtual void DeathNotice(entvars_s* child) { (void)child; }
    // 10: a bullet or melee trace hit it; collects damage, bleeds.
    virtual void TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits);
    // 11: applies damage; answers 0 when the entity died or takes none.
    virtual int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits);
    // 12: heals; answers 1 when it took any.
    virtual int TakeHealth(float amount, int damageBits);
    // 13: died; attacker may be null.
    virtual void Killed(entvars_s* attacker, int gibMode);
    // 14: blood colour, -1 for none.
    virtual int BloodColor() { return -1; }
    // 15: blood decals around a hit.
    virtual void TraceBleed(float damage, Vector direction, TraceResult* tr, int damageBits);
    // 16: a master asks whether it lets the activator through.
    virtual bool IsTriggered(CBaseEntity* activator) { (void)activator; return true; }
    // 17, 18: downcasts for the monster code; null when not one.
    virtual CBaseMonster* MyMonsterPointer() { return nullptr; }
    virtual CSquadMonster* MySquadMonsterPointer() { return nullptr; }
    // 19: mover state (at top, at bottom, going up, going down).
    virtual int GetToggleState() { return 0; }
    // 20, 21: score for a player or a team; flag allows a negative score.
    virtual void AddPoints(int score, int flag) { (void)score; (void)flag; }
    virtual void AddPointsToTeam(int score, int flag) { (void)score; (void)flag; }
    // 22, 23: inventory of players; answer 1 when taken or removed.
    virtual int AddPlayerItem(CBasePlayerItem* item) { (void)item; return 0; }
    virtual int RemovePlayerItem(CBasePlayerItem* item) { (void)item; return 0; }
    // 24: gives ammunition by name; the slot index, or -1 when refused.
    virtual int GiveAmmo(int amount, const char* name, int maximum) { (void)amount; (void)name; (void)maximum; return -1; }
    // 25: delay before firing (movers: their wait).
    virtual float GetDelay() { return 0.0f; }
    // 26
    virtual bool IsMoving() { return !m_pevSelf->velocity.IsZero(); }
    // 27: undo state before a level change resets it.
    virtual void OverrideReset() {}
    // 28: decal for a hit with these damage bits, -1 none.
    virtual int DamageDecal(int damageBits);
    // 29: movers forced into a state (global state on restore).
    virtual void SetToggleState(int state) { (void)state; }
    // 30, 31: monster stealth.
    virtual void StartSneaking() {}
    virtual void StopSneaking() {}
    // 32: whether the given entity stands at this entity's controls.
    virtual bool OnControls(entvars_s* other) { (void)other; return false; }
    // 33
    virtual bool IsSneaking() { return false; }
    // 34
    virtual bool IsAlive() { return m_pevSelf->deadflag == DEAD_NO && m_pevSelf->health > 0; }
    // 35: brush model or stepping pusher.
    virtual bool IsBSPModel() { return m_pevSelf->solid == SOLID_BSP || m_pevSelf->movetype == MOVETYPE_PUSHSTEP; }
    // 36: reflects the tau cannon's beam.
    virtual bool ReflectGauss() { return IsBSPModel() && m_pevSelf->takedamage == DAMAGE_NO; }
    // 37: its targetname equals the text (case-sensitive).
    virtual bool HasTarget(string_t targetName);
    // 38: inside the world's extent and below the speed limit.
    virtual bool IsInWorld();
    // 39, 40
    virtual bool IsPlayer() { return false; }
    virtual bool IsNetClient() { return false; }
    // 41: team name, "" outside teams.
    virtual const char* TeamID() { return ""; }
    // 42: the entity its target names (the first), or null.
    virtual CBaseEntity* GetNextTarget();
    // 43-46: the engine's events; they call the member-function pointers when set.
    virtual void Think() { if (m_pfnThink) (this->*m_pfnThink)(); }
    virtual void Touch(CBaseEntity* other) { if (m_pfnTouch) (this->*m_pfnTouch)(other); }
    virtual void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) {
        if (m_pfnUse) (this->*m_pfnUse)(activator, caller, useType, value);
    }
    virtual void Blocked(CBaseEntity* other) { if (m_pfnBlocked) (this->*m_pfnBlocked)(other); }
    // 47: a fresh copy for item respawn, or null.
    virtual CBaseEntity* Respawn() { return nullptr; }
    // 48: owner relinks after a level change.
    virtual void UpdateOwner() {}
    // 49: a monster goes prone.
    virtual bool FBecomeProne() { return false; }
    // 50-53: points to aim at and listen from.
    virtual Vector Center() { return (m_pevSelf->absmin + m_pevSelf->absmax) * 0.5f; }
    virtual Vector EyePosition() { return m_pevSelf->origin + m_pevSelf->view_ofs; }
    virtual Vector EarPosition() { return m_pevSelf->origin + m_pevSelf->view_ofs; }
    virtual Vector BodyTarget(const Vector& from) { (void)from; return Center(); }
    // 54: light level at the entity.
    virtual int Illumination() { return ENTITY_ILLUMINATION(edict()); }
    // 55, 56: line of sight from the eyes, through neither monsters nor glass.
    virtual bool FVisible(CBaseEntity* target);
    virtual bool FVisible(const Vector& point);

    // ---- non-virtual operations ----
    edict_s* edict() const { return ENT(m_pevSelf); }
    int entindex() const { return ENTINDEX(edict()); }
    static CBaseEntity* Instance(edict_s* e) { return e ? static_cast<CBaseEntity*>(e->private_data) : nullptr; }
    static CBaseEntity* Instance(entvars_s* vars) { return vars ? Instance(ENT(vars)) : nullptr; }

    // Creates, places and spawns an entity of a class name; null when the
    // class has no factory. The spawn's result is ignored.
    static CBaseEntity* Create(const char* className, const Vector& origin, const Vector& angles,
                               edict_s* owner = nullptr);

    void MakeDormant();
    bool IsDormant() const { return (m_pevSelf->flags & FL_DORMANT) != 0; }
    bool Intersects(CBaseEntity* other) const;
    // Whether a use of this type changes an entity in the given state.
    static bool ShouldToggle(USE_TYPE useType, int currentState);
    // Fires the targets named by target.
    void SUB_UseTargets(CBaseEntity* activator, USE_TYPE useType, float value);

    // Hit-scan shots from source along direction (the caller has made the
    // vectors of its aim): spread per axis, damage 0 for the bullet kind's
    // own, attacker null for itself. The player form spreads by the shared
    // seed as the client predicts it and answers the last shot's spread.
    void FireBullets(unsigned int shots, Vector source, Vector direction, Vector spread, float distance,
                     int bulletType, int tracerFrequency, int damage, entvars_s* attacker);
    Vector FireBulletsPlayer(unsigned int shots, Vector source, Vector direction, Vector spread, float distance,
                             int bulletType, int tracerFrequency, int damage, entvars_s* attacker, int sharedSeed);
    // Removal bookkeeping: node-graph links, a global entity's state Dead.
    void UpdateOnRemove();

    // Shared think and use functions (saved by name).
    SORREL_SAVED_FN void SUB_Remove();
    SORREL_SAVED_FN void SUB_DoNothing();
    SORREL_SAVED_FN void SUB_StartFadeOut();
    SORREL_SAVED_FN void SUB_FadeOut();
    SORREL_SAVED_FN void SUB_CallUseToggle();

    template <class T> void SetThink(void (T::*fn)()) { m_pfnThink = static_cast<BASEPTR>(fn); }
    void SetThink(std::nullptr_t) { m_pfnThink = nullptr; }
    template <class T> void SetTouch(void (T::*fn)(CBaseEntity*)) { m_pfnTouch = static_cast<ENTITYFUNCPTR>(fn); }
    void SetTouch(std::nullptr_t) { m_pfnTouch = nullptr; }
    template <class T> void SetUse(void (T::*fn)(CBaseEntity*, CBaseEntity*, USE_TYPE, float)) {
        m_pfnUse = static_cast<USEPTR>(fn);
    }
    void SetUse(std::nullptr_t) { m_pfnUse = nullptr; }
    template <class T> void SetBlocked(void (T::*fn)(CBaseEntity*)) { m_pfnBlocked = static_cast<ENTITYFUNCPTR>(fn); }
    void SetBlocked(std::nullptr_t) { m_pfnBlocked = nullptr; }

    // Save table "BASE" (Save and Restore above write it by hand: they
    // also carry the engine's variables).
    DECLARE_SAVE_TABLE();
};

// A class pointer read from a saved game points at whatever entity the file
// names; keep it only when that entity really is of the member's class, so a
// damaged save cannot make a player call an item's operations on a door.
template <class T>
void KeepRestoredPointerOfClass(T*& member) {
    CBaseEntity* entity = nullptr;
    std::memcpy(&entity, &member, sizeof(entity));
    member = entity ? dynamic_cast<T*>(entity) : nullptr;
}

// ---- Object factory ------------------------------------------------------------------
// The T object of an edict, built in engine-allocated private data on the
// first call (vars null: on a fresh edict). A second call on the same edict
// answers the existing object.
template <class T>
T* GetClassPtr(T* asVars) {
    entvars_s* vars = reinterpret_cast<entvars_s*>(asVars);
    if (!vars) vars = VARS(CREATE_ENTITY());
    edict_s* e = ENT(vars);
    if (e->private_data) return static_cast<T*>(e->private_data);
    void* block = ALLOC_ENTITY_PRIVATE_DATA(e, static_cast<std::int32_t>(sizeof(T)));
    T* object = new (block) T();
    object->m_pevSelf = vars;
    return object;
}

// The exported factory the engine calls for a map class name.
#define LINK_ENTITY_TO_CLASS(mapClassName, DLLClassName)                 \
    SORREL_EXPORT void mapClassName(entvars_s* vars);                   \
    SORREL_EXPORT void mapClassName(entvars_s* vars) { GetClassPtr(reinterpret_cast<DLLClassName*>(vars)); }

// ---- CBaseDelay: targets fired now or after a delay, with kill targets -----------
class CBaseDelay : public CBaseEntity {
public:
    float m_flDelay;           // seconds before the targets fire
    string_t m_iszKillTarget;  // targetname of the entities removed when they fire

    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBaseDelay".
    DECLARE_SAVE_RESTORE();

    // Fires now, or through a temporary "DelayedUse" entity when m_flDelay is set.
    void SUB_UseTargets(CBaseEntity* activator, USE_TYPE useType, float value);
    // The temporary entity's think: fire with value 0, then free itself.
    SORREL_SAVED_FN void DelayThink();
};

// ---- Point entities ----------------------------------------------------------------
// Not solid; does not cross level transitions.
class CPointEntity : public CBaseEntity {
public:
    void Spawn() override;
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
};

// Frees itself at spawn.
class CNullEntity : public CBaseEntity {
public:
    void Spawn() override;
};

// A deathmatch spawn point, optionally locked by a master (its name kept in netname).
class CBaseDMStart : public CPointEntity {
public:
    void KeyValue(KeyValueData_s* kv) override;
    bool IsTriggered(CBaseEntity* activator) override;
};
