// What the client data, the weapon data and the HUD read off carried
// weapons (player/client_weapons.h): the predicted state of a weapon, its
// "CurWeapon" update, and the rows of the weapon list.
#include "player/client_weapons.h"

#include "player/player.h"
#include "weapons/weapons.h"

bool PredictedWeaponOf(CBasePlayerItem* item, PredictedWeapon* out) {
    if (!item || !out) return false;
    CBasePlayerWeapon* weapon = item->GetWeaponPtr();
    if (!weapon || !weapon->UseDecrement()) return false;
    ItemInfo info{};
    weapon->GetItemInfo(&info);
    *out = PredictedWeapon{};
    out->id = info.iId;
    out->clip = weapon->m_iClip;
    out->nextPrimaryAttack = weapon->m_flNextPrimaryAttack;
    out->nextSecondaryAttack = weapon->m_flNextSecondaryAttack;
    out->idleTime = weapon->m_flTimeWeaponIdle;
    out->inReload = weapon->m_fInReload;
    out->inSpecialReload = weapon->m_fInSpecialReload;
    out->userFloat1 = weapon->m_pevSelf->user_float1;
    out->chargeReady = weapon->m_chargeReady;
    out->throwStartTime = weapon->m_flThrowStartTime;
    out->throwReleaseTime = weapon->m_flThrowReleaseTime;
    out->inAttack = weapon->m_fInAttack;
    out->fireState = weapon->m_fireState;
    out->primaryAmmoIndex = weapon->PrimaryAmmoIndex();
    out->secondaryAmmoIndex = weapon->SecondaryAmmoIndex();
    // The rocket launcher's spot and rocket count are its own members; its
    // class fills them (spotActive, activeRockets stay 0 for every other weapon).
    return true;
}

void ItemUpdateClientData(CBasePlayerItem* item, CBasePlayer* player) {
    if (item) item->UpdateClientData(player);
}

bool WeaponListEntryAt(int index, WeaponListEntry* out) {
    if (!out || index < 0 || index >= MAX_WEAPONS) return false;
    const ItemInfo& info = CBasePlayerItem::ItemInfoArray[index];
    if (!info.iId) return false;
    out->className = info.pszName;
    out->ammo1 = info.pszAmmo1;
    out->maxAmmo1 = info.iMaxAmmo1;
    out->ammo2 = info.pszAmmo2;
    out->maxAmmo2 = info.iMaxAmmo2;
    out->slot = info.iSlot;
    out->position = info.iPosition;
    out->id = info.iId;
    out->flags = info.iFlags;
    return true;
}
