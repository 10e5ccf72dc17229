// The player's per-frame HUD update: what the client was last told is
// compared with the player's state, and exactly the messages whose values
// changed go to this player alone. Also the ammunition counts, the full
// update on request, and the status bar under the crosshair.
#include <cstdio>
#include <cstring>

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/globalstate.h"
#include "engine/world.h"
#include "client_weapons.h"
#include "player.h"
#include "rules/gamerules.h"
#include "truncate.h"
#include "user_messages.h"

namespace {

// Damage bits the HUD shows an icon for.
constexpr int kHudDamageBits = 0x774118;
// Damage that goes on hurting: everything from drowning up stays after the send.
constexpr int kLastingDamageBits = ~0x3FFF;

// One battery unit lasts 1.2 seconds lit and takes 0.2 to regain, so 100 units drain in 120
// seconds and recharge in 20.
constexpr float kFlashDrainInterval = 1.2f;
constexpr float kFlashChargeInterval = 0.2f;
constexpr int kFlashBatteryFull = 100;
constexpr int kTrainSpeedMask = 0xF;
// A count of 300 goes out as 254; the byte 255 is not used for a count.
constexpr int kAmmoSentMax = 254;
constexpr int kByteMax = 255;
constexpr int kWeaponListRows = 32;  // the item-info table

constexpr float kStatusBarInterval = 0.2f;
constexpr float kStatusTraceLength = 2048.0f;
constexpr float kStatusHoldTime = 1.0f;
// These slots are the numbers that the placeholders in kStatusPlayerLine refer to, so the two must
// change together.
constexpr int kStatusTargetSlot = 1;
constexpr int kStatusHealthSlot = 2;
constexpr int kStatusArmorSlot = 3;
// %p1 takes slot 1, %i2 slot 2 and %i3 slot 3. CopyText passes the text as an argument, not as a
// format, so the doubled percent signs reach the client intact.
constexpr const char* kStatusPlayerLine = "1 %p1\n2 Health: %i2%%\n3 Armor: %i3%%";

int ClampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A one-byte payload to the player alone.
void SendByte(edict_s* player, int message, int value) {
    MESSAGE_BEGIN(MSG_ONE, message, nullptr, player);
    WRITE_BYTE(value);
    MESSAGE_END();
}

// The damage's source point: the inflictor's centre while that entity
// still exists (the record may outlive it), else the player's origin.
Vector DamageOrigin(entvars_s* vars) {
    edict_s* inflictor = vars->dmg_inflictor;
    if (inflictor && UTIL_IsValidEntity(inflictor))
        if (CBaseEntity* entity = CBaseEntity::Instance(inflictor)) return entity->Center();
    return vars->origin;
}

// Taking the array by reference keeps its size, so sizeof is the buffer's and not a pointer's.
// Longer text is cut to fit and still terminated.
void CopyText(char (&out)[PLAYER_STATUS_TEXT_LEN], const char* text) { std::snprintf(out, sizeof(out), "%s", text); }

}  // namespace

// Most blocks compare a value with its last sent copy, or test a pending flag, and then record the
// send. A new block needs such a memory of its own, or its message goes out on every call. The HUD
// reset comes first so that the values after it reach a HUD that has already been reset.
void CBasePlayer::UpdateClientData() {
    entvars_s* vars = m_pevSelf;
    edict_s* self = edict();

    if (m_fInitHUD) {
        m_fInitHUD = 0;
        gInitHUD = 0;
        SendByte(self, gmsgResetHUD, 0);
        // The reset and game_playerspawn happen on every pass with m_fInitHUD set, including one
        // requested through ForceClientDllUpdate. The part inside this test, with the rules'
        // InitHUD and game_playerjoin, is held back once m_fInitHudSent is set.
        if (!m_fInitHudSent) {
            MESSAGE_BEGIN(MSG_ONE, gmsgInitHUD, nullptr, self);
            MESSAGE_END();
            if (g_pGameRules) g_pGameRules->InitHUD(this);
            m_fInitHudSent = 1;
            if (g_pGameRules && g_pGameRules->IsMultiplayer()) FireTargets("game_playerjoin", this, this, USE_TOGGLE, 0);
        }
        FireTargets("game_playerspawn", this, this, USE_TOGGLE, 0);
        InitStatusBar();
    }

    if (m_iHideHUD != m_iSentHideHUD) {
        SendByte(self, gmsgHideWeapon, m_iHideHUD);
        m_iSentHideHUD = m_iHideHUD;
    }

    if (m_iFOV != m_iSentFOV) SendByte(self, gmsgSetFOV, m_iFOV);

    if (gDisplayTitle) {
        SendByte(self, gmsgShowGameTitle, 0);
        gDisplayTitle = 0;
    }

    // The values sent are whole numbers, so a fraction is no change.
    const int health = TruncToInt(vars->health);
    // The unclamped number is remembered, so a drop from 300 to 280 sends 255 twice; a negative
    // health is shown as 0.
    if (health != m_iSentHealth) {
        SendByte(self, gmsgHealth, ClampInt(health, 0, kByteMax));
        m_iSentHealth = health;
    }

    const int armor = TruncToInt(vars->armorvalue);
    if (armor != m_iSentBattery) {
        m_iSentBattery = armor;
        MESSAGE_BEGIN(MSG_ONE, gmsgBattery, nullptr, self);
        WRITE_SHORT(armor);
        MESSAGE_END();
    }

    // dmg_take and dmg_save gather damage between sends and are zeroed below, so hits that land
    // before the next call go out as one message. A change in the damage bits alone is also enough
    // to send.
    if (vars->dmg_take != 0.0f || vars->dmg_save != 0.0f || m_bitsHUDDamage != m_bitsDamageType) {
        const Vector source = DamageOrigin(vars);
        MESSAGE_BEGIN(MSG_ONE, gmsgDamage, nullptr, self);
        WRITE_BYTE(ClampInt(TruncToInt(vars->dmg_save), 0, kByteMax));
        WRITE_BYTE(ClampInt(TruncToInt(vars->dmg_take), 0, kByteMax));
        WRITE_LONG(m_bitsDamageType & kHudDamageBits);
        WRITE_COORD(source.x);
        WRITE_COORD(source.y);
        WRITE_COORD(source.z);
        MESSAGE_END();
        // Recorded before the short-lived bits are dropped. With bit 0x8 set, this call sends 0x8
        // and then clears it from m_bitsDamageType; the next call finds 0x8 against 0 and sends
        // once more without the bit, which tells the HUD that it has ended.
        m_bitsHUDDamage = m_bitsDamageType;
        vars->dmg_take = 0;
        vars->dmg_save = 0;
        m_bitsDamageType &= kLastingDamageBits;
    }

    // A time of 0 means the timer is stopped. Once the light is off and the battery is back at
    // 100, one last pass sets it to 0 and the messages cease.
    if (m_flFlashLightTime != 0.0f && m_flFlashLightTime <= gpGlobals->time) {
        if (FlashlightIsOn()) {
            if (m_iFlashBattery) {
                m_flFlashLightTime = gpGlobals->time + kFlashDrainInterval;
                m_iFlashBattery--;
                if (!m_iFlashBattery) FlashlightTurnOff();
            }
        } else if (m_iFlashBattery < kFlashBatteryFull) {
            m_flFlashLightTime = gpGlobals->time + kFlashChargeInterval;
            m_iFlashBattery++;
        } else {
            m_flFlashLightTime = 0;
        }
        SendByte(self, gmsgFlashBattery, m_iFlashBattery);
    }

    if (m_iTrain & TRAIN_NEW) {
        SendByte(self, gmsgTrain, m_iTrain & kTrainSpeedMask);
        m_iTrain &= ~TRAIN_NEW;
    }

    if (!m_fKnownItemsSent) {
        m_fKnownItemsSent = 1;
        for (int i = 0; i < kWeaponListRows; ++i) {
            WeaponListEntry row{};
            // The table may have gaps; empty rows and rows with id 0 are skipped, not sent as
            // blanks.
            if (!WeaponListEntryAt(i, &row) || row.id == 0) continue;
            MESSAGE_BEGIN(MSG_ONE, gmsgWeaponList, nullptr, self);
            WRITE_STRING(row.className ? row.className : "Empty");
            // A missing ammo type is written as -1, which is 255 in a single byte.
            WRITE_BYTE(row.ammo1 ? GetAmmoIndex(row.ammo1) : -1);
            WRITE_BYTE(row.maxAmmo1);
            WRITE_BYTE(row.ammo2 ? GetAmmoIndex(row.ammo2) : -1);
            WRITE_BYTE(row.maxAmmo2);
            WRITE_BYTE(row.slot);
            WRITE_BYTE(row.position);
            WRITE_BYTE(row.id);
            WRITE_BYTE(row.flags);
            MESSAGE_END();
        }
    }

    SendAmmoUpdate();
    // One call for each occupied slot: the callee walks the rest of that slot's list itself.
    for (CBasePlayerItem* first : m_rgpPlayerItems)
        if (first) ItemUpdateClientData(first, this);
    // The active item and the field of view are recorded only after the item loop, so the items'
    // own updates can still see that either has changed.
    m_pSentActiveItem = m_pActiveItem;
    m_iSentFOV = m_iFOV;

    // Limits the status bar, and the trace it makes, to about five updates a second.
    if (gpGlobals->time > m_flNextStatusBarTime) {
        UpdateStatusBar();
        m_flNextStatusBarTime = gpGlobals->time + kStatusBarInterval;
    }
}

void CBasePlayer::SendAmmoUpdate() {
    for (int i = 0; i < MAX_AMMO_SLOTS; ++i) {
        if (m_rgAmmo[i] == m_rgAmmoSent[i]) continue;
        // The real count is remembered, not the clamped one, so going from 300 to 260 sends 254
        // again.
        m_rgAmmoSent[i] = m_rgAmmo[i];
        MESSAGE_BEGIN(MSG_ONE, gmsgAmmoX, nullptr, edict());
        WRITE_BYTE(i);
        WRITE_BYTE(ClampInt(m_rgAmmo[i], 0, kAmmoSentMax));
        MESSAGE_END();
    }
}

void CBasePlayer::ForceClientDllUpdate() {
    // -1 differs from every health or armor of 0 or more, so both are sent again. The flags below
    // do the same for the weapon list, the train and the HUD reset, and the direct call at the end
    // sends it all at once instead of at the next update.
    m_iSentBattery = -1;
    m_iSentHealth = -1;
    m_fKnownItemsSent = 0;
    m_iTrain |= TRAIN_NEW;
    m_fWeaponSent = 0;
    m_fInitHUD = 1;
    // The ammunition counts are not marked: unchanged counts stay unsent.
    UpdateClientData();
}

void CBasePlayer::InitStatusBar() {
    m_flDamageMessageUntil = 0;
    m_flStatusValueHoldUntil = 0;
    // Emptying the remembered lines makes the next non-empty text count as new, which also sends
    // every status value again.
    m_szStatusLine0Sent[0] = '\0';
    m_szStatusLine1Sent[0] = '\0';
}

void CBasePlayer::UpdateStatusBar() {
    entvars_s* vars = m_pevSelf;
    char line0[PLAYER_STATUS_TEXT_LEN];
    char line1[PLAYER_STATUS_TEXT_LEN];
    CopyText(line0, m_flDamageMessageUntil >= gpGlobals->time ? m_szDamageMessage : "");
    CopyText(line1, m_szStatusLine1Sent);
    int values[PLAYER_STATUS_VALUES] = {};

    // The modification's identification replaces this unless switched off.
    if (CvarValue(CvarId::sr_playerid) == 0.0f) {
        // Fills gpGlobals->forward, which is read just below; another call that sets the vectors
        // in between would turn the trace. The punch angle is added so that the trace follows the
        // view as the player sees it.
        UTIL_MakeVectors(vars->v_angle + vars->punchangle);
        const Vector start = EyePosition();
        const Vector end = start + gpGlobals->forward * kStatusTraceLength;
        TraceResult tr;
        UTIL_TraceLine(start, end, dont_ignore_monsters, edict(), &tr);
        if (tr.fraction != 1.0f) {
            if (!FNullEnt(tr.hit)) {
                CBaseEntity* target = CBaseEntity::Instance(tr.hit);
                if (target && target->Classify() == PLAYER_CLASS) {
                    values[kStatusTargetSlot] = ENTINDEX(tr.hit);
                    CopyText(line1, kStatusPlayerLine);
                    // For anyone but a teammate, health and armor stay 0 and no hold is started.
                    if (g_pGameRules && g_pGameRules->PlayerRelationship(this, target) == RELATION_TEAMMATE) {
                        const entvars_s* other = target->m_pevSelf;
                        // A share of the maximum with the fraction dropped: 50 of 150 gives 33.
                        // The test keeps a maximum of 0 from being a divisor.
                        values[kStatusHealthSlot] =
                            other->max_health > 0 ? TruncToInt(other->health / other->max_health * 100.0) : 0;
                        values[kStatusArmorSlot] = TruncToInt(other->armorvalue);
                        m_flStatusValueHoldUntil = gpGlobals->time + kStatusHoldTime;
                    }
                }
            } else if (m_flStatusValueHoldUntil > gpGlobals->time) {
                // Sliding off a teammate onto the world keeps the last sent values for up to a
                // second, so the bar does not flicker. Hitting another entity, or nothing within
                // range, drops them at once.
                for (int i = kStatusTargetSlot; i < PLAYER_STATUS_VALUES; ++i) values[i] = m_rgiStatusValues[i];
            }
        }
    }

    // A changed line sends all values again, even equal ones, so that the new text is shown with
    // current numbers.
    bool resend = false;
    if (std::strcmp(line0, m_szStatusLine0Sent) != 0) {
        MESSAGE_BEGIN(MSG_ONE, gmsgStatusText, nullptr, edict());
        WRITE_BYTE(0);
        WRITE_STRING(line0);
        MESSAGE_END();
        CopyText(m_szStatusLine0Sent, line0);
        resend = true;
    }
    if (std::strcmp(line1, m_szStatusLine1Sent) != 0) {
        MESSAGE_BEGIN(MSG_ONE, gmsgStatusText, nullptr, edict());
        WRITE_BYTE(1);
        WRITE_STRING(line1);
        MESSAGE_END();
        CopyText(m_szStatusLine1Sent, line1);
        resend = true;
    }
    // Slot 0 is skipped because the status text uses slots from 1 up.
    for (int i = kStatusTargetSlot; i < PLAYER_STATUS_VALUES; ++i) {
        if (values[i] == m_rgiStatusValues[i] && !resend) continue;
        MESSAGE_BEGIN(MSG_ONE, gmsgStatusValue, nullptr, edict());
        WRITE_BYTE(i);
        // The message carries a signed 16-bit number, so 40000 goes out as 32767, while the full
        // value is kept for the next comparison.
        WRITE_SHORT(ClampInt(values[i], -32768, 32767));
        MESSAGE_END();
        m_rgiStatusValues[i] = values[i];
    }
}
