// The player's saved fields (table "PLAYER") and what a restore puts back
// that the saved fields do not carry.
#include <cstring>

#include "player/player.h"
#include "player/player_internal.h"

#define PLAYER_FIELD(type, member) \
    { type, #member, static_cast<int>(offsetof(CBasePlayer, member)), 1, 0 }
#define PLAYER_ARRAY(type, member, count) \
    { type, #member, static_cast<int>(offsetof(CBasePlayer, member)), count, 0 }

// Saved games depend on this order and these types. Nothing of the
// modification's per-player state is saved.
const TYPEDESCRIPTION CBasePlayer::m_SaveData[] = {
    PLAYER_FIELD(FIELD_TIME, m_flFlashLightTime),
    PLAYER_FIELD(FIELD_INTEGER, m_iFlashBattery),
    PLAYER_FIELD(FIELD_INTEGER, m_afButtonLast),
    PLAYER_FIELD(FIELD_INTEGER, m_afButtonPressed),
    PLAYER_FIELD(FIELD_INTEGER, m_afButtonReleased),
    PLAYER_ARRAY(FIELD_INTEGER, m_rgItems, PLAYER_MAX_ITEM_TYPES),
    PLAYER_FIELD(FIELD_INTEGER, m_afPhysicsFlags),
    PLAYER_FIELD(FIELD_TIME, m_flTimeStepSound),
    PLAYER_FIELD(FIELD_TIME, m_flTimeWeaponIdle),
    PLAYER_FIELD(FIELD_TIME, m_flSwimTime),
    PLAYER_FIELD(FIELD_TIME, m_flDuckTime),
    PLAYER_FIELD(FIELD_TIME, m_flWallJumpTime),
    PLAYER_FIELD(FIELD_TIME, m_flSuitUpdate),
    PLAYER_ARRAY(FIELD_INTEGER, m_rgSuitPlayList, CSUITPLAYLIST),
    PLAYER_FIELD(FIELD_INTEGER, m_iSuitPlayNext),
    PLAYER_ARRAY(FIELD_INTEGER, m_rgiSuitNoRepeat, CSUITNOREPEAT),
    PLAYER_ARRAY(FIELD_TIME, m_rgflSuitNoRepeatTime, CSUITNOREPEAT),
    PLAYER_FIELD(FIELD_INTEGER, m_lastDamageAmount),
    PLAYER_ARRAY(FIELD_CLASSPTR, m_rgpPlayerItems, MAX_ITEM_TYPES),
    PLAYER_FIELD(FIELD_CLASSPTR, m_pActiveItem),
    PLAYER_FIELD(FIELD_CLASSPTR, m_pLastItem),
    PLAYER_ARRAY(FIELD_INTEGER, m_rgAmmo, MAX_AMMO_SLOTS),
    PLAYER_FIELD(FIELD_INTEGER, m_idrowndmg),
    PLAYER_FIELD(FIELD_INTEGER, m_idrownrestored),
    PLAYER_FIELD(FIELD_TIME, m_tSneaking),
    PLAYER_FIELD(FIELD_INTEGER, m_iTrain),
    PLAYER_FIELD(FIELD_INTEGER, m_bitsHUDDamage),
    PLAYER_FIELD(FIELD_FLOAT, m_flFallVelocity),
    PLAYER_FIELD(FIELD_INTEGER, m_iTargetVolume),
    PLAYER_FIELD(FIELD_INTEGER, m_iWeaponVolume),
    PLAYER_FIELD(FIELD_INTEGER, m_iExtraSoundTypes),
    PLAYER_FIELD(FIELD_INTEGER, m_iWeaponFlash),
    PLAYER_FIELD(FIELD_BOOLEAN, m_fLongJump),
    PLAYER_FIELD(FIELD_BOOLEAN, m_fInitHUD),
    PLAYER_FIELD(FIELD_TIME, m_tbdPrev),
    PLAYER_FIELD(FIELD_EHANDLE, m_pTank),
    PLAYER_FIELD(FIELD_INTEGER, m_iHideHUD),
    PLAYER_FIELD(FIELD_INTEGER, m_iFOV),
};
const int CBasePlayer::m_SaveDataCount = sizeof(CBasePlayer::m_SaveData) / sizeof(CBasePlayer::m_SaveData[0]);
static_assert(sizeof(CBasePlayer::m_SaveData) / sizeof(CBasePlayer::m_SaveData[0]) == 38,
              "the PLAYER table has 38 fields");

#undef PLAYER_FIELD
#undef PLAYER_ARRAY

int CBasePlayer::Save(CSave& save) {
    if (!CBaseToggle::Save(save)) return 0;
    return save.WriteFields("PLAYER", this, m_SaveData, m_SaveDataCount);
}

int CBasePlayer::Restore(CRestore& restore) {
    if (!CBaseToggle::Restore(restore)) return 0;
    const int status = restore.ReadFields("PLAYER", this, m_SaveData, m_SaveDataCount);
    entvars_s* vars = m_pevSelf;

    // Without a landmark the saved position belongs to another map: start
    // the player at a spawn point instead.
    const saverestore_s* data = gpGlobals->save_data;
    if (data && !data->fUseLandmark) {
        char landmark[sizeof(data->szLandmarkName) + 1];
        std::memcpy(landmark, data->szLandmarkName, sizeof(data->szLandmarkName));
        landmark[sizeof(data->szLandmarkName)] = '\0';
        ALERT(at_console, "No Landmark:%s\n", landmark);
        edict_s* spot = EntSelectSpawnPoint(this);
        if (spot) vars->origin = spot->vars.origin + Vector(0, 0, 1);
    }

    vars->v_angle.z = 0;
    vars->angles = Vector(vars->v_angle.x, vars->v_angle.y, 0);
    vars->fixangle = 1;

    m_iBloodColor = PLAYER_BLOOD_COLOR;
    g_ulModelIndexPlayer = vars->modelindex;
    SetPlayerHull(vars);
    SetPlayerMovementKeys(this);

    RenewItems();
    m_flNextAttack = UTIL_WeaponTimeBase();
    return status;
}
