// Alien-world scenery: the light plant that pulls in its glow when
// touched, swaying hair, the tree that strikes what comes close, and spore
// fungi in three sizes (the large one with five invisible hulls).
#pragma once

#include "cbase.h"
#include "animating.h"

class CSprite;

// Activities of the scenery's models.
constexpr int XEN_ACT_IDLE = 1;
constexpr int XEN_ACT_CROUCH = 17;      // the light plant pulls in
constexpr int XEN_ACT_CROUCHIDLE = 18;  // and stays in
constexpr int XEN_ACT_STAND = 19;       // and rises
constexpr int XEN_ACT_MELEE_ATTACK1 = 30;
// The tree's strike event.
constexpr int XEN_TREE_EVENT_STRIKE = 1;
// xen_hair: all start at frame 0, swaying in step.
constexpr int SF_HAIR_SYNC = 1;
constexpr int XEN_LARGE_SPORE_HULLS = 5;

class CActAnimating : public CBaseAnimating {
public:
    int m_Activity;

    void SetActivity(int activity);
    int GetActivity() const { return m_Activity; }
    // Save table "CActAnimating".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return 0; }
};

class CXenPLight : public CActAnimating {
public:
    CSprite* m_pGlow;
    int m_iGlowSerial;  // not saved: the glow's edict serial, taken when set and after a restore

    void Spawn() override;
    void Precache() override;
    // Save table "CXenPLight".
    DECLARE_SAVE_RESTORE();
    void Think() override;
    void Touch(CBaseEntity* other) override;
    void LightOn();
    void LightOff();

private:
    CSprite* Glow();
};

class CXenHair : public CActAnimating {
public:
    void Spawn() override;
    void Precache() override;
    void Think() override;
};

class CXenTreeTrigger : public CBaseEntity {
public:
    void Touch(CBaseEntity* other) override;
    static CXenTreeTrigger* TriggerCreate(edict_s* owner, const Vector& position);
};

class CXenTree : public CActAnimating {
public:
    CXenTreeTrigger* m_pTrigger;
    int m_iTriggerSerial;  // not saved: the trigger's edict serial

    void Spawn() override;
    void Precache() override;
    // Save table "CXenTree".
    DECLARE_SAVE_RESTORE();
    int Classify() override { return 99; }
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    void Think() override;
    void Touch(CBaseEntity* other) override;
    void HandleAnimEvent(MonsterEvent_t* event) override;
    void Attack();

private:
    CXenTreeTrigger* Trigger();
};

class CXenHull : public CPointEntity {
public:
    int Classify() override { return 99; }
    static CXenHull* CreateHull(CBaseEntity* source, const Vector& mins, const Vector& maxs, const Vector& offset);
};

class CXenSpore : public CActAnimating {
public:
    void Spawn() override;
    void Precache() override;
    int TakeDamage(entvars_s*, entvars_s*, float, int) override { return 0; }
    void Think() override;
    void Touch(CBaseEntity*) override {}
    static const char* const pModelNames[3];
};

class CXenSporeSmall : public CXenSpore {
public:
    void Spawn() override;
};

class CXenSporeMed : public CXenSpore {
public:
    void Spawn() override;
};

class CXenSporeLarge : public CXenSpore {
public:
    void Spawn() override;
    static const Vector m_hullSizes[XEN_LARGE_SPORE_HULLS];
};
