// The hornet gun and what it fires: the tracking hornet and the straight
// dart, the modification's acid spit, and the two electrical effects of its
// charged modes, the zap rift in water and the bouncing zap bolt.
//
// Entity memory is engine-allocated and zeroed; nothing here owns anything.
// References kept across frames (owners, beams, sprites) are handles or are
// checked before use: the entities they name can go at any time.
#pragma once

#include "engine/monsters.h"
#include "weapons/weapons.h"

// The gun's five fire modes with the modification switched on.
constexpr int HGUN_MODE_SPIT = 0;
constexpr int HGUN_MODE_LIGHTNING = 1;
constexpr int HGUN_MODE_MULTIZAP = 2;
constexpr int HGUN_MODE_FREEZE = 3;
constexpr int HGUN_MODE_SNARK = 4;
constexpr int HGUN_MODE_COUNT = 5;
constexpr int HGUN_MAX_BEAMS = 6;

// Model indices the gun's precache sets: the spit sprite and its sprays.
extern int iBSquidSpitSprite;
// The hornet's puff and trail sprites, set by its precache.
extern int iHornetPuff;
extern int iHornetTrail;

// ---- The gun ---------------------------------------------------------------------
class CHgun : public CBasePlayerWeapon {
public:
    float m_flRechargeTime;  // next moment one hornet regrows
    int m_iFirePhase;        // dart pattern position; or the charge state 0 idle, 1 arming, 2 fire, 3 spent
    float m_flNextZapTime;   // next step of the charge
    EHANDLE m_pBeam[HGUN_MAX_BEAMS];  // the arm beams of the charge
    int m_iMode;             // HGUN_MODE_
    int m_iBeams;            // arm beams in use
    short m_iGlowSprite;
    int m_iMaxHornets;       // 8, or 12 with the switch; 0 until the first recharge
    short m_iLightningSprite;

    void Spawn() override;
    void Precache() override;
    int AddToPlayer(CBasePlayer* player) override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 4; }
    bool IsUseable() override { return true; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override {}
    void WeaponIdle() override;

    // The mode as a table row: one outside 0..4 (a damaged restore) reads as the first.
    int Mode() const { return m_iMode >= 0 && m_iMode < HGUN_MODE_COUNT ? m_iMode : HGUN_MODE_SPIT; }

private:
    int& Hornets();
    void Recharge();
    // The muzzle: the gun position moved forward, right and down.
    Vector Muzzle();
    void ShotBookkeeping();
    void SpraySpit(const Vector& src, const Vector& dir, int count, int speed);
    void AttackSound();

    void OldPrimaryAttack();
    void OldSecondaryAttack();
    void SquidSpit();
    void LaunchSnark();
    void FreezeRay();
    // Lightning (false) and Multizap (true) charge the same way.
    void ChargedAttack(bool multizap);
    void ZapBeam();
    void ArmBeam(const Vector& colour);
    void BeamGlow();
    void ClearBeams();
};

// ---- The hornet -------------------------------------------------------------------
class CHornet : public CBaseMonster {
public:
    float m_flStopAttack;  // when a tracking hornet gives up
    int m_iHornetType;     // 0 red, 1 orange
    float m_flFlySpeed;
    EHANDLE m_hOwner;      // who fired it, checked before its owner is used (not saved)

    void Spawn() override;
    void Precache() override;
    // Table "CHornet".
    DECLARE_SAVE_RESTORE();
    int Classify() override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    int IRelationship(CBaseEntity* other) override;

    void IgniteTrail();
    // The live owner, or null when it is gone.
    CBaseEntity* Owner();

    SORREL_SAVED_FN void StartTrack();
    SORREL_SAVED_FN void StartDart();
    SORREL_SAVED_FN void TrackTarget();
    SORREL_SAVED_FN void TrackTouch(CBaseEntity* other);
    SORREL_SAVED_FN void DartTouch(CBaseEntity* other);
    SORREL_SAVED_FN void DieTouch(CBaseEntity* other);
};

// ---- The acid spit -------------------------------------------------------------------
class SRLSquidSpit : public CBaseEntity {
public:
    int m_maxFrame;
    entvars_s* m_pevOwner;  // the shooter; read only while m_hOwner says he is there
    EHANDLE m_hOwner;

    void Spawn() override;
    void Touch(CBaseEntity* other) override;
    static void Shoot(entvars_s* owner, const Vector& origin, const Vector& velocity);
    // The shooter's variables, or null when he is gone.
    entvars_s* Shooter();

    SORREL_SAVED_FN void Animate();
};
