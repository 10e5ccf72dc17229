// Registration of the HUD's user messages, in the order and with the sizes
// the client expects.
#include "user_messages.h"

#include "engine/enginecallback.h"
#include "engine/util.h"

// The ids are 0 until LinkUserMessages stores what the engine returns; a message such as the
// Geiger one is begun with its id, so registration must come first.
int gmsgSelAmmo = 0;
int gmsgCurWeapon = 0;
int gmsgGeigerRange = 0;
int gmsgFlashlight = 0;
int gmsgFlashBattery = 0;
int gmsgHealth = 0;
int gmsgDamage = 0;
int gmsgBattery = 0;
int gmsgTrain = 0;
int gmsgWeaponList = 0;
int gmsgResetHUD = 0;
int gmsgInitHUD = 0;
int gmsgShowGameTitle = 0;
int gmsgDeathMsg = 0;
int gmsgScoreInfo = 0;
int gmsgTeamInfo = 0;
int gmsgTeamScore = 0;
int gmsgGameMode = 0;
int gmsgMOTD = 0;
int gmsgServerName = 0;
int gmsgAmmoPickup = 0;
int gmsgWeapPickup = 0;
int gmsgItemPickup = 0;
int gmsgHideWeapon = 0;
int gmsgSetFOV = 0;
int gmsgShowMenu = 0;
int gmsgAmmoX = 0;
int gmsgTeamNames = 0;
int gmsgStatusText = 0;
int gmsgStatusValue = 0;

// As a size this tells the engine that the message has no fixed length.
constexpr int kVariable = -1;

// Each entry gives the client's message name, the size in bytes and the variable for the id. A
// fixed size must equal what the sender writes: Geiger has 1, and UpdateGeigerCounter writes one
// byte. With fewer entries than kLinkedUserMessageCount the rest would have null id pointers,
// which LinkUserMessages would write through.
const UserMessageDef kLinkedUserMessages[kLinkedUserMessageCount] = {
    {"SelAmmo", 4, &gmsgSelAmmo},
    {"CurWeapon", 3, &gmsgCurWeapon},
    {"Geiger", 1, &gmsgGeigerRange},
    {"Flashlight", 2, &gmsgFlashlight},
    {"FlashBat", 1, &gmsgFlashBattery},
    {"Health", 1, &gmsgHealth},
    {"Damage", 12, &gmsgDamage},
    {"Battery", 2, &gmsgBattery},
    {"Train", 1, &gmsgTrain},
    {"HudText", kVariable, &gmsgHudText},
    {"SayText", kVariable, &gmsgSayText},
    {"TextMsg", kVariable, &gmsgTextMsg},
    {"WeaponList", kVariable, &gmsgWeaponList},
    {"ResetHUD", 1, &gmsgResetHUD},
    {"InitHUD", 0, &gmsgInitHUD},
    {"GameTitle", 1, &gmsgShowGameTitle},
    {"DeathMsg", kVariable, &gmsgDeathMsg},
    {"ScoreInfo", 9, &gmsgScoreInfo},
    {"TeamInfo", kVariable, &gmsgTeamInfo},
    {"TeamScore", kVariable, &gmsgTeamScore},
    {"GameMode", 1, &gmsgGameMode},
    {"MOTD", kVariable, &gmsgMOTD},
    {"ServerName", kVariable, &gmsgServerName},
    {"AmmoPickup", 2, &gmsgAmmoPickup},
    {"WeapPickup", 1, &gmsgWeapPickup},
    {"ItemPickup", kVariable, &gmsgItemPickup},
    {"HideWeapon", 1, &gmsgHideWeapon},
    {"SetFOV", 1, &gmsgSetFOV},
    {"ShowMenu", kVariable, &gmsgShowMenu},
    {"ScreenShake", 6, &gmsgShake},
    {"ScreenFade", 10, &gmsgFade},
    {"AmmoX", 2, &gmsgAmmoX},
    {"TeamNames", kVariable, &gmsgTeamNames},
    {"StatusText", kVariable, &gmsgStatusText},
    {"StatusValue", 3, &gmsgStatusValue},
};

void LinkUserMessages() {
    // The first message doubles as the "already registered" mark.
    if (gmsgSelAmmo) return;
    // Registers in table order and writes each id through its pointer, including ids not defined
    // above, such as gmsgShake.
    for (const UserMessageDef& message : kLinkedUserMessages)
        *message.id = REGISTER_USER_MESSAGE(message.name, message.size);
}
