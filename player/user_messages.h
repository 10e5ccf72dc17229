// The module's user messages: the HUD's named messages, registered with the
// engine once per module load and then written to one or all clients.
//
// The five text and screen messages of the utility layer (gmsgTextMsg,
// gmsgSayText, gmsgHudText, gmsgShake, gmsgFade) are declared in
// engine/util.h; the rest are here. Every id is 0 until registered.
#pragma once

extern int gmsgSelAmmo;
extern int gmsgCurWeapon;
extern int gmsgGeigerRange;
extern int gmsgFlashlight;
extern int gmsgFlashBattery;
extern int gmsgHealth;
extern int gmsgDamage;
extern int gmsgBattery;
extern int gmsgTrain;
extern int gmsgWeaponList;
extern int gmsgResetHUD;
extern int gmsgInitHUD;
extern int gmsgShowGameTitle;
extern int gmsgDeathMsg;
extern int gmsgScoreInfo;
extern int gmsgTeamInfo;
extern int gmsgTeamScore;
extern int gmsgGameMode;
extern int gmsgMOTD;
extern int gmsgServerName;
extern int gmsgAmmoPickup;
extern int gmsgWeapPickup;
extern int gmsgItemPickup;
extern int gmsgHideWeapon;
extern int gmsgSetFOV;
extern int gmsgShowMenu;
extern int gmsgAmmoX;
extern int gmsgTeamNames;
extern int gmsgStatusText;
extern int gmsgStatusValue;

// One registered message: name, payload size in bytes (-1 variable) and the
// id global it fills.
struct UserMessageDef {
    const char* name;
    int size;
    int* id;
};
constexpr int kLinkedUserMessageCount = 35;
// The messages in registration order.
extern const UserMessageDef kLinkedUserMessages[kLinkedUserMessageCount];

// Registers the messages above in order, once: later calls find "SelAmmo"
// registered and do nothing, so the ids stay as first given while the
// module is loaded. Called at level activation and by the player's precache.
void LinkUserMessages();
