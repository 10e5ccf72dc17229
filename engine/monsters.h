// CBaseMonster: the living-entity class. The module has no thinking
// monsters, but the player, hornets and snarks inherit its damage and death
// reaction, its sight and relationship operations and its corpse handling.
//
// Where the operations live: damage, death and gibs in combat.cpp; sight,
// relationships, the hull attack and corpses in mpstubb.cpp; the trivial
// ones below, inline.
#pragma once

#include "combat.h"
#include "toggle.h"

// Relationships (IRelationship).
constexpr int R_AL = -2;  // ally
constexpr int R_FR = -1;  // fear
constexpr int R_NO = 0;   // none
constexpr int R_DL = 1;   // dislike
constexpr int R_HT = 2;   // hate
constexpr int R_NM = 3;   // nemesis

// Condition bits (m_bitsConditions).
constexpr int bits_COND_SEE_HATE = 0x2;
constexpr int bits_COND_SEE_FEAR = 0x4;
constexpr int bits_COND_SEE_DISLIKE = 0x8;
constexpr int bits_COND_SEE_ENEMY = 0x10;
constexpr int bits_COND_LIGHT_DAMAGE = 0x100;
constexpr int bits_COND_HEAVY_DAMAGE = 0x200;
constexpr int bits_COND_SEE_CLIENT = 0x200000;
constexpr int bits_COND_SEE_NEMESIS = 0x400000;

// Memory bits (m_bitsMemory).
constexpr int bits_MEMORY_KILLED = 0x80;

// Monster states.
constexpr int MONSTERSTATE_SCRIPT = 6;
constexpr int MONSTERSTATE_DEAD = 8;

class CBaseMonster : public CBaseToggle {
public:
    int m_Activity;       // activity numbers of the animation code
    int m_IdealActivity;
    int m_iLastHitGroup;  // hit group of the last traced hit
    int m_bitsDamageType;  // damage bits taken since last cleared
    unsigned char m_rgbTimedDamageLeft[8];  // ticks left per time-based kind
    int m_iMonsterState;
    int m_iIdealMonsterState;
    int m_bitsConditions;
    int m_bitsMemory;
    float m_flNextAttack;
    EHANDLE m_hEnemyEntity;  // current enemy
    float m_flViewConeCos;   // cosine of half the field of view
    int m_iBloodColor;       // -1 bleeds nothing
    Vector m_vecEnemyLastSeen;
    Vector m_vecGunOffset;  // used by the player

    // Overrides of the entity operations.
    void KeyValue(KeyValueData_s* kv) override;
    void TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    int TakeHealth(float amount, int damageBits) override;
    void Killed(entvars_s* attacker, int gibMode) override;
    int BloodColor() override;
    bool IsAlive() override { return m_pevSelf->deadflag != DEAD_DEAD; }

    // Slots 58-73, in order.
    virtual float ChangeYaw(int speed) { (void)speed; return 0; }
    virtual bool HasHumanGibs();
    virtual bool HasAlienGibs();
    virtual void FadeMonster();
    virtual void GibMonster();
    virtual int GetDeathActivity();
    virtual void BecomeDead();
    virtual bool ShouldFadeOnDeath() { return false; }
    virtual int IRelationship(CBaseEntity* other);
    virtual void PainSound() {}
    virtual void ReportAIState() {}
    virtual void MonsterInitDead();
    virtual void Look(int distance);
    virtual CBaseEntity* BestVisibleEnemy();
    virtual bool FInViewCone(CBaseEntity* entity);
    virtual bool FInViewCone(Vector* origin);

    // Damage and death (combat.cpp).
    float DamageForce(float damage);
    bool ShouldGibMonster(int gibMode);
    void CallGibMonster();
    int DeadTakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits);
    int GetSmallFlinchActivity();
    void MakeDamageBloodDecal(int count, float noise, TraceResult* tr, const Vector& direction);
    // Blast damage around its origin (or a given centre); radius = damage x 2.5.
    void RadiusDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int classIgnore, int damageBits);
    void RadiusDamage(const Vector& centre, entvars_s* inflictor, entvars_s* attacker, float damage,
                      int classIgnore, int damageBits);

    // No steering without thinking monsters.
    void MakeIdealYaw(const Vector& target) { (void)target; }
    bool FCheckAITrigger() { return false; }

    // The first entity a hull swept ahead hits, damaged when damage > 0.
    CBaseEntity* CheckTraceHullAttack(float distance, int damage, int damageBits);
    // A corpse falls until it lands, then takes its lying box.
    SORREL_SAVED_FN void CorpseFallThink();
};
