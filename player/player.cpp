// CBasePlayer: creation, spawn, precache and the small operations of the
// player entity.
#include "player/player.h"

#include "engine/globalstate.h"
#include "engine/soundent.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "player/player_internal.h"
#include "player/user_messages.h"
#include "rules/gamerules.h"
#include "weapons/SRL_rune.h"

LINK_ENTITY_TO_CLASS(player, CBasePlayer)

int g_ulModelIndexPlayer = 0;

namespace {

constexpr const char* kPlayerModel = "models/player.mdl";
constexpr const char* kFlashlightSound = "items/flashlight1.wav";
constexpr float kFlashDrainDelay = 1.2f;   // first battery step after switching on
constexpr float kFlashChargeDelay = 0.2f;  // first recharge step after switching off
constexpr float kGeigerStartDelay = 2.0f;
constexpr int kFullFlashBattery = 99;
const Vector kGunOffset(0, 32, 0);

void SendFlashlight(CBasePlayer* player, int on) {
    MESSAGE_BEGIN(MSG_ONE, gmsgFlashlight, nullptr, player->edict());
    WRITE_BYTE(on);
    WRITE_BYTE(player->m_iFlashBattery);
    MESSAGE_END();
}

}  // namespace

// The hull follows the ducking flag, so a player spawned or restored while
// ducked fits where he stands.
void SetPlayerHull(entvars_s* vars) {
    if (vars->flags & FL_DUCKING)
        UTIL_SetSize(vars, VEC_DUCK_HULL_MIN, VEC_DUCK_HULL_MAX);
    else
        UTIL_SetSize(vars, VEC_HULL_MIN, VEC_HULL_MAX);
}

void SetPlayerMovementKeys(CBasePlayer* player) {
    SET_MOVEMENT_INFO_KEY(player->edict(), "slj", player->m_fLongJump ? "1" : "0");
    SET_MOVEMENT_INFO_KEY(player->edict(), "kr", "1");
}

void CBasePlayer::Spawn() {
    entvars_s* vars = m_pevSelf;

    // Interned: a handle onto a module literal lies outside the string
    // arena, and reading it back is pointer arithmetic out of bounds.
    vars->classname = ALLOC_STRING("player");
    vars->health = 100;
    vars->armorvalue = 0;
    vars->takedamage = DAMAGE_AIM;
    vars->solid = SOLID_SLIDEBOX;
    vars->movetype = MOVETYPE_WALK;
    vars->max_health = vars->health;
    vars->flags = (vars->flags & FL_PROXY) | FL_CLIENT;
    vars->air_finished = gpGlobals->time + PLAYER_AIR_SUPPLY;
    vars->dmg = 2;
    vars->effects = 0;
    vars->deadflag = DEAD_NO;
    vars->dmg_take = 0;
    vars->dmg_save = 0;
    vars->friction = 1.0f;
    vars->gravity = 1.0f;
    vars->field_of_view = 0;

    m_bitsHUDDamage = -1;
    m_bitsDamageType = 0;
    m_afPhysicsFlags = 0;
    m_fLongJump = 0;
    SetPlayerMovementKeys(this);
    m_iFOV = 0;
    m_iSentFOV = -1;
    m_flNextSprayTime = 0;
    m_flViewConeCos = 0.5f;
    m_iBloodColor = PLAYER_BLOOD_COLOR;
    m_flTimeStepSound = 0;
    m_flNextGeigerTime = gpGlobals->time + kGeigerStartDelay;
    m_flNextAttack = UTIL_WeaponTimeBase();
    StartSneaking();
    m_flFallVelocity = 0;
    m_iFlashBattery = kFullFlashBattery;
    m_flFlashLightTime = 1;  // in the past: the first client data sends the battery

    if (g_pGameRules) {
        g_pGameRules->SetDefaultPlayerTeam(this);
        g_pGameRules->GetPlayerSpawnSpot(this);
    } else {
        PlaceOnSpawnSpot(vars, VARS(EntSelectSpawnPoint(this)));
    }

    SET_MODEL(edict(), kPlayerModel);
    g_ulModelIndexPlayer = vars->modelindex;
    vars->sequence = LookupActivity(ACT_IDLE);
    SetPlayerHull(vars);
    vars->view_ofs = VEC_VIEW;

    Precache();
    m_vecGunOffset = kGunOffset;
    if (m_iSoundSlot == SOUNDLIST_EMPTY) ALERT(at_console, "Couldn't alloc player sound slot!\n");

    m_fSilent = 0;
    m_pLastItem = nullptr;
    m_fInitHUD = 1;
    m_iSentBattery = -1;
    m_iSentHideHUD = -1;
    m_fWeaponSent = 0;
    m_pSentActiveItem = nullptr;
    for (int i = 0; i < MAX_AMMO_SLOTS; ++i) {
        m_rgAmmo[i] = 0;
        m_rgAmmoSent[i] = 0;
    }
    m_iLastAutoAimX = 0;
    m_iLastAutoAimY = 0;
    m_flChatAllowedTime = gpGlobals->time;
    m_hObservedPlayer = nullptr;
    m_iRune = 0;
    m_flFrozenUntil = 0;
    vars->renderamt = 0;
    vars->rendermode = kRenderNormal;
    vars->renderfx = 0;
    SET_VIEW(edict(), edict());

    // The runes of a map come with its first player spawn, at the first
    // deathmatch spawn point; a map without one has no runes.
    if (!g_runes_exist) {
        CBaseEntity* point = UTIL_FindEntityByClassname(nullptr, "info_player_deathmatch");
        if (point) SRL_CreateRunes(this, point);
    }

    if (g_pGameRules) g_pGameRules->PlayerSpawn(this);
}

void CBasePlayer::Precache() {
    // No node graph is ever loaded (nodes.h), so there are no graph pointers
    // to set here.
    m_flRadiationRange = 1000;
    m_iGeigerSent = 1000;
    m_bitsDamageType = 0;
    m_bitsHUDDamage = -1;
    m_iSentBattery = -1;
    m_iTrain = TRAIN_NEW;  // the train HUD is sent as off
    LinkUserMessages();
    if (gInitHUD) m_fInitHUD = 1;
}

int CBasePlayer::TakeHealth(float amount, int damageBits) { return CBaseMonster::TakeHealth(amount, damageBits); }

void CBasePlayer::StartSneaking() { m_tSneaking = gpGlobals->time - 1; }
void CBasePlayer::StopSneaking() { m_tSneaking = gpGlobals->time + 30; }
bool CBasePlayer::IsSneaking() { return gpGlobals->time >= m_tSneaking; }

const char* CBasePlayer::TeamID() { return m_pevSelf ? m_szTeam : ""; }

bool CBasePlayer::FBecomeProne() {
    m_afPhysicsFlags |= PFLAG_ONBARNACLE;
    return true;
}

void CBasePlayer::BarnacleVictimReleased() { m_afPhysicsFlags &= ~PFLAG_ONBARNACLE; }

void CBasePlayer::BarnacleVictimBitten(entvars_s* barnacle) {
    TakeDamage(barnacle, barnacle, m_pevSelf->armorvalue + m_pevSelf->health, DMG_SLASH | DMG_ALWAYSGIB);
}

Vector CBasePlayer::BodyTarget(const Vector& from) {
    (void)from;
    return Center() + m_pevSelf->view_ofs * RANDOM_FLOAT(0.5f, 1.1f);
}

int CBasePlayer::Illumination() {
    const int light = CBaseEntity::Illumination() + m_iWeaponFlash;
    return light > 255 ? 255 : light;
}

Vector CBasePlayer::GetGunPosition() { return m_pevSelf->origin + m_pevSelf->view_ofs; }

void CBasePlayer::EnableControl(int enable) {
    if (enable)
        m_pevSelf->flags &= ~FL_FROZEN;
    else
        m_pevSelf->flags |= FL_FROZEN;
}

int CBasePlayer::IsOnLadder() { return m_pevSelf->movetype == MOVETYPE_FLY; }

int CBasePlayer::HasWeapons() {
    for (CBasePlayerItem* item : m_rgpPlayerItems)
        if (item) return 1;
    return 0;
}

int CBasePlayer::AmmoInventory(int index) {
    if (index == -1) return -1;
    if (index < 0 || index >= MAX_AMMO_SLOTS) return -1;  // an index from outside the table holds nothing
    return m_rgAmmo[index];
}

void CBasePlayer::RenewItems() {}

// ---- Flashlight --------------------------------------------------------------------------

int CBasePlayer::FlashlightIsOn() { return (m_pevSelf->effects & EF_DIMLIGHT) != 0; }

void CBasePlayer::FlashlightTurnOn() {
    if (!g_pGameRules || !g_pGameRules->FAllowFlashlight()) return;
    if (!HasSuit()) return;
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kFlashlightSound, 1.0f, ATTN_NORM, 0, PITCH_NORM);
    m_pevSelf->effects |= EF_DIMLIGHT;
    SendFlashlight(this, 1);
    m_flFlashLightTime = gpGlobals->time + kFlashDrainDelay;
}

void CBasePlayer::FlashlightTurnOff() {
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kFlashlightSound, 1.0f, ATTN_NORM, 0, PITCH_NORM);
    m_pevSelf->effects &= ~EF_DIMLIGHT;
    SendFlashlight(this, 0);
    m_flFlashLightTime = gpGlobals->time + kFlashChargeDelay;
}
