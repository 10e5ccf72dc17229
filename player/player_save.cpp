// The player's saved fields (table "PLAYER") and what a restore puts back
// that the saved fields do not carry.
#include <cstring>

#include "player/player.h"
#include "player/player_internal.h"
#include "weapons/weapons.h"

// Saved games depend on this order and these types. Nothing of the
// modification's per-player state is saved.
SAVE_TABLE(CBasePlayer) = {
    SAVE_FIELD(CBasePlayer, m_flFlashLightTime, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_iFlashBattery, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_afButtonLast, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_afButtonPressed, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_afButtonReleased, FIELD_INTEGER),
    SAVE_ARRAY(CBasePlayer, m_rgItems, FIELD_INTEGER, PLAYER_MAX_ITEM_TYPES),
    SAVE_FIELD(CBasePlayer, m_afPhysicsFlags, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_flTimeStepSound, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_flTimeWeaponIdle, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_flSwimTime, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_flDuckTime, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_flWallJumpTime, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_flSuitUpdate, FIELD_TIME),
    SAVE_ARRAY(CBasePlayer, m_rgSuitPlayList, FIELD_INTEGER, CSUITPLAYLIST),
    SAVE_FIELD(CBasePlayer, m_iSuitPlayNext, FIELD_INTEGER),
    SAVE_ARRAY(CBasePlayer, m_rgiSuitNoRepeat, FIELD_INTEGER, CSUITNOREPEAT),
    SAVE_ARRAY(CBasePlayer, m_rgflSuitNoRepeatTime, FIELD_TIME, CSUITNOREPEAT),
    SAVE_FIELD(CBasePlayer, m_lastDamageAmount, FIELD_INTEGER),
    SAVE_ARRAY(CBasePlayer, m_rgpPlayerItems, FIELD_CLASSPTR, MAX_ITEM_TYPES),
    SAVE_FIELD(CBasePlayer, m_pActiveItem, FIELD_CLASSPTR),
    SAVE_FIELD(CBasePlayer, m_pLastItem, FIELD_CLASSPTR),
    SAVE_ARRAY(CBasePlayer, m_rgAmmo, FIELD_INTEGER, MAX_AMMO_SLOTS),
    SAVE_FIELD(CBasePlayer, m_idrowndmg, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_idrownrestored, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_tSneaking, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_iTrain, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_bitsHUDDamage, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_flFallVelocity, FIELD_FLOAT),
    SAVE_FIELD(CBasePlayer, m_iTargetVolume, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_iWeaponVolume, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_iExtraSoundTypes, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_iWeaponFlash, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_fLongJump, FIELD_BOOLEAN),
    SAVE_FIELD(CBasePlayer, m_fInitHUD, FIELD_BOOLEAN),
    SAVE_FIELD(CBasePlayer, m_tbdPrev, FIELD_TIME),
    SAVE_FIELD(CBasePlayer, m_pTank, FIELD_EHANDLE),
    SAVE_FIELD(CBasePlayer, m_iHideHUD, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayer, m_iFOV, FIELD_INTEGER),
};
SAVE_TABLE_COUNT(CBasePlayer);
// Counts table rows, not stored values: an array such as m_rgAmmo is one row. It catches a field
// added or lost, but not two rows swapped or a type changed.
static_assert(sizeof(CBasePlayer::m_SaveData) / sizeof(CBasePlayer::m_SaveData[0]) == 38,
              "the PLAYER table has 38 fields");

// The chunk is "PLAYER", and a restore puts back what the table does not
// carry: a pair of its own.
int CBasePlayer::Save(CSave& save) {
    // The base class writes its part first and Restore reads in the same order; the two must
    // change together. A failed base part ends either one with 0.
    if (!CBaseToggle::Save(save)) return 0;
    return save.WriteFields("PLAYER", this, m_SaveData, m_SaveDataCount);
}

int CBasePlayer::Restore(CRestore& restore) {
    if (!CBaseToggle::Restore(restore)) return 0;
    // The status is kept for the return value; the repairs below run whatever it is.
    const int status = restore.ReadFields("PLAYER", this, m_SaveData, m_SaveDataCount);
    // The item pointers are passed by reference so that they can be corrected in place, before the
    // later steps use the inventory.
    for (CBasePlayerItem*& item : m_rgpPlayerItems) KeepRestoredPointerOfClass(item);
    KeepRestoredPointerOfClass(m_pActiveItem);
    KeepRestoredPointerOfClass(m_pLastItem);
    entvars_s* vars = m_pevSelf;

    // Without a landmark the saved position belongs to another map: start
    // the player at a spawn point instead.
    const saverestore_s* data = gpGlobals->save_data;
    // With no save data at all the restored position stands.
    if (data && !data->fUseLandmark) {
        // One byte longer than the stored name, which may fill its array without a terminator; the
        // added zero makes it printable.
        char landmark[sizeof(data->szLandmarkName) + 1];
        std::memcpy(landmark, data->szLandmarkName, sizeof(data->szLandmarkName));
        landmark[sizeof(data->szLandmarkName)] = '\0';
        ALERT(at_console, "No Landmark:%s\n", landmark);
        edict_s* spot = EntSelectSpawnPoint(this);
        // Raised by one unit to keep the player clear of the floor. Only the position comes from
        // the spot; the view direction is still the saved one.
        if (spot) vars->origin = spot->vars.origin + Vector(0, 0, 1);
    }

    // Roll is dropped from the view and the body: a saved view of (10, 90, 5) gives (10, 90, 0)
    // for both. The fixangle flag then makes the client adopt it.
    vars->v_angle.z = 0;
    vars->angles = Vector(vars->v_angle.x, vars->v_angle.y, 0);
    vars->fixangle = 1;

    // From here on come values the table does not hold, rebuilt from constants or from the
    // restored entity variables. The hull depends on the ducking flag, so it must follow the base
    // class restore.
    m_iBloodColor = PLAYER_BLOOD_COLOR;
    g_ulModelIndexPlayer = vars->modelindex;
    SetPlayerHull(vars);
    SetPlayerMovementKeys(this);

    RenewItems();
    // The next attack time is not in the table; setting it to the weapon time base means no wait
    // from before the save carries over.
    m_flNextAttack = UTIL_WeaponTimeBase();
    return status;
}
