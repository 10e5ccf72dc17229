// Entry points (and a few entity defaults) whose behaviour comes with later
// work. Each does nothing harmful until its real definition replaces it
// here; the entry table already names them by their final names.
#include <cstring>

#include "cbase.h"
#include "combat.h"
#include "entry_points.h"

// ---- placeholders until the client issues ----------------------------------------------
int ClientConnect(edict_s*, const char*, const char*, char*) { return 1; }  // admits everyone
void ClientDisconnect(edict_s*) {}
void ClientKill(edict_s*) {}
void ClientPutInServer(edict_s*) {}
void ClientCommand(edict_s*) {}
void ClientUserInfoChanged(edict_s*, char*) {}
void ServerActivate(edict_s*, int, int) {}
void ServerDeactivate() {}
void PlayerPreThink(edict_s*) {}
void PlayerPostThink(edict_s*) {}
void StartFrame() {}
void ParmsChangeLevel() {}
const char* GetGameDescription() { return "Kestrel"; }
void PlayerCustomization(edict_s*, customization_s*) {}
void SpectatorConnect(edict_s*) {}
void SpectatorDisconnect(edict_s*) {}
void SpectatorThink(edict_s*) {}

// ---- placeholders until the network-state issue ------------------------------------------
void SetupVisibility(edict_s*, edict_s*, unsigned char**, unsigned char**) {}
void UpdateClientData(const edict_s*, int, clientdata_s*) {}
int AddToFullPack(entity_state_s*, int, edict_s*, edict_s*, int, int, unsigned char*) { return 0; }  // sends nothing
void CreateBaseline(int, int, entity_state_s*, edict_s*, int, Vector, Vector) {}
void RegisterEncoders() {}
int GetWeaponData(edict_s*, weapon_data_s*) { return 0; }
void CmdStart(const edict_s*, const usercmd_s*, unsigned int) {}
void CmdEnd(const edict_s*) {}
void CreateInstancedBaselines() {}
int InconsistentFile(const edict_s*, const char*, char*) { return 0; }  // never drops a client

// ---- already final: hooks too small to wait for their issue -------------------------------
void ParmsNewLevel() {}
void Sys_Error(const char*) {}
int AllowLagCompensation() { return 1; }

// Out-of-band packets are not handled.
int ConnectionlessPacket(const netadr_s*, const char*, char*, int* responseSize) {
    if (responseSize) *responseSize = 0;
    return 0;
}

// Player hulls in the movement code's numbering: 0 standing, 1 ducked,
// 2 point. Any other hull keeps the engine's own size.
int GetHullBounds(int hull, float* mins, float* maxs) {
    struct HullBox {
        Vector mins, maxs;
    };
    static const HullBox kHulls[] = {
        {{-16, -16, -36}, {16, 16, 36}},
        {{-16, -16, -18}, {16, 16, 18}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    if (hull < 0 || hull >= static_cast<int>(sizeof(kHulls) / sizeof(kHulls[0]))) return 0;
    std::memcpy(mins, kHulls[hull].mins.Data(), sizeof(float) * 3);
    std::memcpy(maxs, kHulls[hull].maxs.Data(), sizeof(float) * 3);
    return 1;
}

// ---- placeholders until the player issue ----------------------------------------------
// No player carries a rune yet.
int PlayerRune(CBaseEntity*) { return 0; }
