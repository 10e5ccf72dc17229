// The module's entry points, as the entry table names them. Slots 1-6 and 9
// are the dispatchers of cbase.h; the movement functions come from the
// movement code (pm_shared/pm_shared.h).
#pragma once

#include "common/entry_api.h"

// Fetches the engine variables first, then registers the module's own records in list order, adds
// the admin commands and last issues the exec of skill.cfg.
void GameDLLInit();
void DispatchSave(edict_s* e, saverestore_s* save);
int DispatchRestore(edict_s* e, saverestore_s* save, int globalEntity);
// The offsets in fields are taken relative to base, and count must match the number of rows, since
// it is passed apart from the table.
void SaveWriteFields(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields, int count);
void SaveReadFields(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields, int count);
// Writes the record count ahead of the records, because the restore needs it to know how many to
// read.
void SaveGlobalState(saverestore_s* save);
// The list in memory is emptied before the first read, so its earlier records are gone even when
// the read fails.
void RestoreGlobalState(saverestore_s* save);
void ResetGlobalState();

// The bound on reject is a note to the reader: C++ passes a plain pointer here, so a definition
// must itself keep the text within 128 bytes, terminator included.
int ClientConnect(edict_s* client, const char* name, const char* address, char reject[128]);
void ClientDisconnect(edict_s* client);
void ClientKill(edict_s* client);
void ClientPutInServer(edict_s* client);
void ClientCommand(edict_s* client);
void ClientUserInfoChanged(edict_s* client, char* infoBuffer);
void ServerActivate(edict_s* edicts, int edictCount, int clientMax);
void ServerDeactivate();
void PlayerPreThink(edict_s* client);
void PlayerPostThink(edict_s* client);
void StartFrame();
void ParmsNewLevel();
void ParmsChangeLevel();
const char* GetGameDescription();
void PlayerCustomization(edict_s* client, customization_s* custom);
void SpectatorConnect(edict_s* e);
void SpectatorDisconnect(edict_s* e);
void SpectatorThink(edict_s* e);
void Sys_Error(const char* text);

// pvs and pas are pointers to pointers, so the definition can set the caller's own pointers.
void SetupVisibility(edict_s* viewEntity, edict_s* client, unsigned char** pvs, unsigned char** pas);
void UpdateClientData(const edict_s* client, int sendWeapons, clientdata_s* data);
int AddToFullPack(entity_state_s* state, int entityNumber, edict_s* e, edict_s* host, int hostFlags, int isPlayer,
                  unsigned char* set);
void CreateBaseline(int isPlayer, int entityNumber, entity_state_s* baseline, edict_s* e, int playerModelIndex,
                    Vector playerMins, Vector playerMaxs);
void RegisterEncoders();
int GetWeaponData(edict_s* player, weapon_data_s* records);
void CmdStart(const edict_s* player, const usercmd_s* cmd, unsigned int randomSeed);
void CmdEnd(const edict_s* player);
int ConnectionlessPacket(const netadr_s* from, const char* args, char* response, int* responseSize);
int GetHullBounds(int hull, float* mins, float* maxs);
void CreateInstancedBaselines();
int InconsistentFile(const edict_s* client, const char* fileName, char* disconnectMessage);
int AllowLagCompensation();
