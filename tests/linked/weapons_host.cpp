/*
 * Implements two countable test weapons and the fixture that puts them into a live level. SetUp
 * starts a small map whose registry entity precaches both weapons, then swaps its own rules object
 * into g_pGameRules; TearDown swaps the level's rules back. Tests join a client, give it a weapon,
 * drive it with buttons or impulses and run frames. They then read the outcome from the global
 * call counters, the rules' call list and the server's recorded messages, sounds and alerts.
 */
#include "weapons_host.h"

#include "engine/combat.h"
#include "engine/sound.h"

namespace weapons_test {

// Globals rather than weapon members, so the counts outlive a weapon entity that is removed during
// a test. SetUp clears them.
WeaponCalls gGunCalls;
WeaponCalls gChargeCalls;

// ---- The test gun ------------------------------------------------------------------------

void CTestGun::Spawn() {
    Precache();
    m_iId = kGunId;
    SET_MODEL(edict(), "models/w_357.mdl");
    m_iDefaultAmmo = kGunDefaultAmmo;
    m_iPellets = 4;
    FallInit();
}

void CTestGun::Precache() {
    PRECACHE_MODEL("models/w_357.mdl");
    PRECACHE_MODEL("models/v_357.mdl");
    PRECACHE_MODEL("models/p_357.mdl");
    PRECACHE_SOUND("weapons/357_cock1.wav");
    m_usFire = PRECACHE_EVENT(1, kGunEvent);
}

int CTestGun::GetItemInfo(ItemInfo* info) {
    info->iSlot = 1;
    info->iPosition = 2;
    info->pszAmmo1 = "9mm";
    info->iMaxAmmo1 = 250;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->pszName = STRING(m_pevSelf->classname);
    info->iMaxClip = 10;
    // Sets the member as well as the answer, so the id is right even on an instance that is asked
    // before Spawn has run.
    info->iId = m_iId = kGunId;
    info->iFlags = 0;
    info->iWeight = 12;
    return 1;
}

int CTestGun::Deploy() { return DefaultDeploy("models/v_357.mdl", "models/p_357.mdl", kGunDrawAnim, "python"); }

void CTestGun::PrimaryAttack() {
    gGunCalls.primary++;
    // A press on an empty clip still counts as a primary call, but it sends no event and waits
    // only 0.15 seconds instead of kGunFireDelay.
    if (m_iClip <= 0) {
        PlayEmptySound();
        m_flNextPrimaryAttack = Now() + 0.15f;
        return;
    }
    // The round is taken before the event is sent, so the event carries what is left: firing from
    // a clip of 10 sends 9.
    m_iClip--;
    entvars_s* owner = m_pPlayer->m_pevSelf;
    PLAYBACK_EVENT(1, m_pPlayer->edict(), m_usFire, 0.0f, owner->origin, owner->angles, 0.0f, 0.0f, m_iClip, 0, 0,
                   0);
    m_flNextPrimaryAttack = Now() + kGunFireDelay;
}

// Leaves the clip and the ammo alone, so it can be fired with an empty gun.
void CTestGun::SecondaryAttack() {
    gGunCalls.secondary++;
    entvars_s* owner = m_pPlayer->m_pevSelf;
    // Must come before the shot: it fills gpGlobals->forward, which the next call reads as the aim
    // direction. With zero spread, all m_iPellets pellets follow that one line.
    UTIL_MakeVectors(owner->v_angle);
    m_pPlayer->FireBulletsPlayer(static_cast<unsigned>(m_iPellets), m_pPlayer->GetGunPosition(), gpGlobals->forward,
                                 Vector(0, 0, 0), 8192, BULLET_PLAYER_9MM, 0, 5, owner, m_pPlayer->m_iRandomSeed);
    m_flNextSecondaryAttack = Now() + 1.0f;
}

void CTestGun::Reload() {
    gGunCalls.reload++;
    // The 10 has to match iMaxClip in GetItemInfo.
    DefaultReload(10, kGunReloadAnim, kGunReloadDelay);
}

void CTestGun::WeaponIdle() { gGunCalls.idle++; }

// ---- The test charge -----------------------------------------------------------------------

void CTestCharge::Spawn() {
    Precache();
    m_iId = kChargeId;
    SET_MODEL(edict(), "models/w_tripmine.mdl");
    m_iDefaultAmmo = kChargeDefaultAmmo;
    FallInit();
}

void CTestCharge::Precache() {
    PRECACHE_MODEL("models/w_tripmine.mdl");
    PRECACHE_MODEL("models/v_tripmine.mdl");
    PRECACHE_MODEL("models/p_tripmine.mdl");
}

int CTestCharge::GetItemInfo(ItemInfo* info) {
    info->iSlot = 4;
    info->iPosition = 4;
    info->pszAmmo1 = "charges";
    info->iMaxAmmo1 = 10;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->pszName = STRING(m_pevSelf->classname);
    // No clip: PrimaryAttack takes charges straight from the player's m_rgAmmo.
    info->iMaxClip = -1;
    info->iId = m_iId = kChargeId;
    info->iFlags = ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE;
    info->iWeight = -5;
    return 1;
}

int CTestCharge::Deploy() { return DefaultDeploy("models/v_tripmine.mdl", "models/p_tripmine.mdl", 0, "trip"); }

void CTestCharge::PrimaryAttack() {
    gChargeCalls.primary++;
    // An unset ammo type or an empty count takes nothing, so the count never drops below zero
    // here. The call is still counted and the delay still set.
    if (m_iPrimaryAmmoType > 0 && m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType] > 0) m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType]--;
    m_flNextPrimaryAttack = Now() + kChargeFireDelay;
}

void CTestCharge::WeaponIdle() { gChargeCalls.idle++; }

int CTestCharge::AddWeapon() {
    // With a limit of 10, a player holding 9 charges goes on to the base class and one holding 10
    // is refused. Without an owner or an ammo type there is nothing to compare, so the base class
    // decides.
    if (m_pPlayer && m_iPrimaryAmmoType > 0 && m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType] >= iMaxAmmo1()) return 0;
    return CBasePlayerWeapon::AddWeapon();
}

// Registers the test weapons while the level loads, as the level precache
// registers the game's own.
class CTestWeaponRegistry : public CPointEntity {
public:
    void Spawn() override {
        UTIL_PrecacheOtherWeapon("weapon_testgun");
        UTIL_PrecacheOtherWeapon("weapon_testcharge");
    }
};

// ---- Rules --------------------------------------------------------------------------------------

int WeaponRules::GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) {
    calls.push_back("GetNextBestWeapon");
    for (CBasePlayerItem* list : player->m_rgpPlayerItems)
        for (CBasePlayerItem* item = list; item; item = item->m_pNext)
            if (item != current && item->CanDeploy()) return player->SwitchWeapon(item);
    return 0;
}

// ---- Fixture ------------------------------------------------------------------------------------

void WeaponsHost::SetUp() {
    LinkedHostTest::SetUp();
    // The test weapons are the only ones carried: no spawn equipment.
    S().Command("sr_guns \"\"");
    S().Command("sr_ammo \"\"");
    gGunCalls = WeaponCalls{};
    gChargeCalls = WeaponCalls{};
    host::MapBuilder map;
    map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36), {{"angles", "0 0 0"}});
    map.PointEntity("info_player_start", Vector(0, 0, 36), {{"angles", "0 0 0"}});
    map.PointEntity("weapons_test_registry", Vector(0, 0, 128), {});
    // A failed start returns from SetUp here, leaving rules_ null and g_pGameRules untouched;
    // TearDown copes with that because deleting null does nothing.
    ASSERT_TRUE(StartMap(map));
    // Taken after the level has started, so that the pointer kept is that level's own rules
    // object.
    installed_ = g_pGameRules;
    rules_ = new WeaponRules();
    g_pGameRules = rules_;
}

void WeaponsHost::TearDown() {
    // Put back only if the test rules are still in place; if something else has replaced them
    // since, that newer pointer stays. This precedes the delete so the global never points at a
    // freed object.
    if (g_pGameRules == rules_) g_pGameRules = installed_;
    delete rules_;
    rules_ = nullptr;
    LinkedHostTest::TearDown();
}

CBasePlayer* WeaponsHost::Join(const std::string& name) {
    const int slot = S().AddClient(name);
    if (slot < 1) return nullptr;
    RunFrames(2);
    return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
}

CBasePlayerItem* WeaponsHost::Carried(CBasePlayer* player, const char* className) const {
    for (CBasePlayerItem* list : player->m_rgpPlayerItems)
        for (CBasePlayerItem* item = list; item; item = item->m_pNext)
            if (FClassnameIs(item->m_pevSelf, className)) return item;
    return nullptr;
}

CTestGun* WeaponsHost::GunOf(CBasePlayer* player) const {
    // The cast is unchecked and relies on weapon_testgun being linked to CTestGun below. A null
    // from Carried stays null.
    return static_cast<CTestGun*>(Carried(player, "weapon_testgun"));
}

// Returns what is carried afterwards, not necessarily a new item: if the gift is refused, this
// yields the one already held, or null.
CBasePlayerItem* WeaponsHost::Give(CBasePlayer* player, const char* className) {
    player->GiveNamedItem(className);
    return Carried(player, className);
}

CBaseEntity* WeaponsHost::Place(const char* className, const Vector& origin) {
    return CBaseEntity::Create(className, origin, Vector(0, 0, 0));
}

void WeaponsHost::Hold(CBasePlayer* player, int buttons) {
    S().SetInput(SlotOf(player), 0, 0, 0, buttons, player->m_pevSelf->v_angle);
}

void WeaponsHost::Impulse(CBasePlayer* player, int impulse) {
    // Passes zero for the buttons, unlike Hold, and the current view angle so the aim is kept.
    S().SetInput(SlotOf(player), 0, 0, 0, 0, player->m_pevSelf->v_angle, impulse);
}

// Returns pointers to the recorded entries, not copies as SoundsOf does. Only messages whose
// target is exactly this player's entity number match.
std::vector<const host::RecordedMessage*> WeaponsHost::MessagesTo(CBasePlayer* player, const std::string& name) const {
    std::vector<const host::RecordedMessage*> found;
    const int number = player->entindex();
    for (const auto& m : server_->Msgs().All())
        if (m.name == name && m.target == number) found.push_back(&m);
    return found;
}

std::vector<host::SoundRecord> WeaponsHost::SoundsOf(const CBaseEntity* entity) const {
    std::vector<host::SoundRecord> found;
    const int number = server_->EdictNumber(entity->edict());
    for (const host::SoundRecord& s : server_->Sounds())
        if (s.entity == number) found.push_back(s);
    return found;
}

bool WeaponsHost::Alerted(const std::string& text) const {
    for (int level = 1; level <= 4; ++level)
        for (const std::string& line : Alerts(level))
            if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace weapons_test

// These stand outside the namespace, hence the qualified class names. The first argument is the
// class name that Give, Place and the map's registry entity use.
LINK_ENTITY_TO_CLASS(weapon_testgun, weapons_test::CTestGun)
LINK_ENTITY_TO_CLASS(weapon_testcharge, weapons_test::CTestCharge)
LINK_ENTITY_TO_CLASS(weapons_test_registry, weapons_test::CTestWeaponRegistry)
