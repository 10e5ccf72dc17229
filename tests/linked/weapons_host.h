// The weapon tests' fixture: the module linked into the test program on the
// real host, with two weapons of the test's own registered at level start
// (ids the game leaves free), rules whose answers each test can choose, and
// real clients that connect, walk, press buttons and send impulses.
#pragma once

#include <string>
#include <vector>

#include "linked_host.h"
#include "player/player.h"
#include "rules/singleplay_gamerules.h"
#include "weapons/weapons.h"

namespace weapons_test {

constexpr int kGunId = 5;      // "weapon_testgun": clip 10 of "9mm", relative timers
constexpr int kChargeId = 16;  // "weapon_testcharge": exhaustible "charges", absolute timers
constexpr int kGunSlot = 2;
constexpr int kChargeSlot = 5;
constexpr int kGunDefaultAmmo = 16;
constexpr int kChargeDefaultAmmo = 3;
constexpr float kGunFireDelay = 0.25f;
constexpr float kGunReloadDelay = 1.5f;
constexpr int kGunReloadAnim = 3;
constexpr int kGunDrawAnim = 4;
constexpr float kChargeFireDelay = 0.5f;
constexpr const char* kGunEvent = "events/testgun.sc";

// What the test weapons were asked to do.
struct WeaponCalls {
    int primary = 0;
    int secondary = 0;
    int reload = 0;
    int idle = 0;
};
extern WeaponCalls gGunCalls;
extern WeaponCalls gChargeCalls;

class CTestGun : public CBasePlayerWeapon {
public:
    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int iItemSlot() override { return kGunSlot; }
    int Deploy() override;
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
    unsigned short m_usFire;
    int m_iPellets;  // hit-scan pellets of the secondary attack, 5 damage each
};

class CTestCharge : public CBasePlayerWeapon {
public:
    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int iItemSlot() override { return kChargeSlot; }
    int Deploy() override;
    void PrimaryAttack() override;
    void WeaponIdle() override;
    // Refused while the player already carries the most charges.
    int AddWeapon() override;
};

// Single play with switchable answers, recording the weapon questions.
class WeaponRules : public CKestrelRules {
public:
    int multiplayer = 1;
    int weaponsRespawn = 0;
    int ammoRespawns = 0;
    int ammoAlwaysAllowed = 0;  // CanHaveAmmo answers 1 even at the limit
    float respawnDelay = 20.0f;
    std::vector<std::string> calls;

    int IsMultiplayer() override { return multiplayer; }
    int IsDeathmatch() override { return multiplayer; }
    int FShouldSwitchWeapon(CBasePlayer*, CBasePlayerItem*) override { return 1; }
    // Switches to the first other carried weapon that can be drawn.
    int GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) override;
    void PlayerGotWeapon(CBasePlayer*, CBasePlayerItem*) override { calls.push_back("PlayerGotWeapon"); }
    int WeaponShouldRespawn(CBasePlayerItem*) override {
        return weaponsRespawn ? ANSWER_WEAPON_RESPAWNS : ANSWER_WEAPON_NO_RESPAWN;
    }
    float FlWeaponRespawnTime(CBasePlayerItem*) override { return gpGlobals->time + respawnDelay; }
    float FlWeaponTryRespawn(CBasePlayerItem*) override { return 0.0f; }
    int CanHaveAmmo(CBasePlayer* player, const char* name, int maxCarry) override {
        return ammoAlwaysAllowed ? 1 : CKestrelRules::CanHaveAmmo(player, name, maxCarry);
    }
    int AmmoShouldRespawn(CBasePlayerAmmo*) override {
        return ammoRespawns ? ANSWER_AMMO_RESPAWNS : ANSWER_AMMO_NO_RESPAWN;
    }
    float FlAmmoRespawnTime(CBasePlayerAmmo*) override { return gpGlobals->time + respawnDelay; }
};

class WeaponsHost : public linked::LinkedHostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A connected, spawned client standing at the start; null on failure.
    CBasePlayer* Join(const std::string& name = "alice");
    int SlotOf(CBasePlayer* player) const { return player->entindex(); }
    // The item the player carries under a class name, or null.
    CBasePlayerItem* Carried(CBasePlayer* player, const char* className) const;
    CTestGun* GunOf(CBasePlayer* player) const;
    // Gives the named item the way "give" does.
    CBasePlayerItem* Give(CBasePlayer* player, const char* className);
    // An entity of a class made in the level, at a point.
    CBaseEntity* Place(const char* className, const Vector& origin);
    // Buttons held from now on.
    void Hold(CBasePlayer* player, int buttons);
    void Impulse(CBasePlayer* player, int impulse);
    void Seconds(float s) { RunFrames(static_cast<int>(s * 100.0f + 0.5f)); }
    void RunFrames(int n) { server_->RunFrames(n); }

    std::vector<const host::RecordedMessage*> MessagesTo(CBasePlayer* player, const std::string& name) const;
    std::vector<host::SoundRecord> SoundsOf(const CBaseEntity* entity) const;
    std::vector<std::string> Alerts(int level) const { return server_->Logs().AlertsAt(level); }
    bool Alerted(const std::string& text) const;
    int AmmoIndex(const char* name) const { return CBasePlayer::GetAmmoIndex(name); }
    // The indices of the test weapons' kinds: after those of the game's own
    // weapons built in, so looked up rather than assumed.
    int NineMm() const { return AmmoIndex("9mm"); }
    int Charges() const { return AmmoIndex("charges"); }

    WeaponRules* rules_ = nullptr;

private:
    CGameRules* installed_ = nullptr;
};

}  // namespace weapons_test
