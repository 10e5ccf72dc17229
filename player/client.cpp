// The engine's client and frame events: connection, disconnection, suicide,
// entering the server, level activation, the per-frame hooks and the small
// fixed answers of the entry table. Each hook finds the player behind the
// engine record and forwards; none keeps state beyond the globals of
// client.h.
#include "client.h"

#include <cstdio>
#include <cstring>

#include "common/network.h"
#include "engine/cbase.h"
#include "engine/entry_points.h"
#include "engine/game.h"
#include "engine/level_precache.h"
#include "engine/restored_links.h"
#include "engine/soundent.h"
#include "engine/world.h"
#include "entities/changelevel.h"
#include "player.h"
#include "player/spectator.h"
#include "rules/gamerules.h"
#include "user_messages.h"
#include "weapons/weapons.h"

int g_serveractive = 0;
unsigned long g_ulFrameCount = 0;
int giPrecacheGrunt = 0;

namespace {

constexpr int kEngineTextSize = 128;  // the engine's reject and disconnect buffers
constexpr float kSuicideDelay = 1.0f;
constexpr int kNameBufferSize = 256;

// The player object of a record (the world's for null); null when the
// object is not a player.
CBasePlayer* PlayerOf(edict_s* e) {
    CBaseEntity* entity = CBaseEntity::Instance(e ? e : INDEXENT(0));
    return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}

bool IsNameUnsafe(unsigned char c) { return c == '%' || c == '\\' || c == '"' || c < 0x20 || c == 0x7F; }

// The first name is cleaned as a rename is. Written back to the user
// info so that every later reader sees the same text.
void CleanFirstName(edict_s* client) {
    char* info = GET_INFO_BUFFER(client);
    if (!info) return;
    const char* name = INFO_KEY_VALUE(info, "name");
    if (!name || !std::strchr(name, '%')) return;
    char cleaned[kNameBufferSize];
    std::snprintf(cleaned, sizeof(cleaned), "%s", name);
    CleanPlayerName(cleaned);
    SET_CLIENT_KEY_VALUE(ENTINDEX(client), info, "name", cleaned);
    client->vars.netname = ALLOC_STRING(cleaned);
}

const char* InfoValue(edict_s* e, const char* key) {
    const char* info = GET_INFO_BUFFER(e);
    const char* value = info ? INFO_KEY_VALUE(info, key) : nullptr;
    return value ? value : "";
}

// Kills scored within one frame above one are announced and logged; every
// counter starts again at the next frame.
void ReportMultiKills() {
    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "player"); entity;
         entity = UTIL_FindEntityByClassname(entity, "player")) {
        if (!entity->IsPlayer()) break;
        auto* player = static_cast<CBasePlayer*>(entity);
        if (player->m_iMultiKills > 1 && player->m_fInGame) {
            edict_s* e = player->edict();
            const char* name = STRING(player->m_pevSelf->netname);
            UTIL_LogPrintf("// \"%s<%i><%s><%s>\" multi-killed %d players.\n", name, GET_PLAYER_USER_ID(e),
                           GET_PLAYER_AUTH_ID(e), InfoValue(e, "model"), player->m_iMultiKills);
            char text[kPrefixedTextSize];
            std::snprintf(text, sizeof(text), "<SERVER> %s got a %d-fer!!\n", name, player->m_iMultiKills);
            UTIL_ClientPrintAll(HUD_PRINTTALK, text);
        }
        player->m_iMultiKills = 0;
    }
}

}  // namespace

bool CleanPlayerName(char* name) {
    bool changed = false;
    for (char* c = name; *c; ++c) {
        if (IsNameUnsafe(static_cast<unsigned char>(*c))) {
            *c = ' ';
            changed = true;
        }
    }
    return changed;
}

int ClientConnect(edict_s* client, const char* name, const char* address, char reject[128]) {
    if (!g_pGameRules) return 1;
    const int admitted = g_pGameRules->ClientConnected(client, name, address, reject);
    // Whatever the rules wrote, the engine reads a terminated text.
    if (reject) reject[kEngineTextSize - 1] = '\0';
    return admitted;
}

// The engine frees the player's record as soon as his disconnect returns.
// What he still holds (single play keeps it; so does a game that is over)
// goes with him and must not name him meanwhile.
static void ItemsLeaveWith(edict_s* client) {
    CBasePlayer* player = PlayerOf(client);
    if (!player) return;
    for (CBasePlayerItem*& list : player->m_rgpPlayerItems) {
        for (CBasePlayerItem* item = list; item;) {
            CBasePlayerItem* next = item->m_pNext;
            item->DropFromOwner();
            item = next;
        }
        list = nullptr;
    }
    player->m_pActiveItem = nullptr;
    player->m_pLastItem = nullptr;
    player->m_pSentActiveItem = nullptr;
}

void ClientDisconnect(edict_s* client) {
    if (!client) return;
    if (g_fGameOver) {
        ItemsLeaveWith(client);
        return;
    }

    char text[kPrefixedTextSize];
    std::snprintf(text, sizeof(text), "- %s has left the game\n", STRING(client->vars.netname));
    MESSAGE_BEGIN(MSG_ALL, gmsgSayText);
    WRITE_BYTE(ENTINDEX(client));
    WRITE_STRING(text);
    MESSAGE_END();

    if (CSound* sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(client))) sound->Reset();

    // The body stays until the engine frees it: nothing may hit it or
    // stand on it meanwhile.
    client->vars.takedamage = DAMAGE_NO;
    client->vars.solid = SOLID_NOT;
    UTIL_SetOrigin(&client->vars, client->vars.origin);

    if (g_pGameRules) g_pGameRules->ClientDisconnected(client);
    ItemsLeaveWith(client);
}

void ClientKill(edict_s* client) {
    CBasePlayer* player = PlayerOf(client);
    if (!player) return;
    entvars_s* vars = player->m_pevSelf;
    // Only the living can kill themselves: a dead player or an observer
    // would die again and lose a frag.
    if (vars->deadflag != DEAD_NO || (player->m_afPhysicsFlags & PFLAG_OBSERVER)) return;
    if (player->m_flFrozenUntil > 0.0f) return;
    if (player->m_flNextSuicideTime > gpGlobals->time) return;
    player->m_flNextSuicideTime = gpGlobals->time + kSuicideDelay;
    vars->health = 0;
    player->Killed(vars, GIB_NEVER);
}

void ClientPutInServer(edict_s* client) {
    if (!client) return;
    // The factory answers an object already in the record as it is; only a
    // player may be treated as one.
    CBaseEntity* existing = CBaseEntity::Instance(client);
    if (existing && !existing->IsPlayer()) {
        ALERT(at_error, "ClientPutInServer: client record %d holds a %s, not a player\n", ENTINDEX(client),
              STRING(client->vars.classname));
        return;
    }
    CleanFirstName(client);
    CBasePlayer* player = GetClassPtr(reinterpret_cast<CBasePlayer*>(&client->vars));
    player->SetCustomDecalFrames(-1);
    player->Spawn();
    player->m_pevSelf->effects |= EF_NOINTERP;
}

// After a loaded game: no pointer may name an entity the engine freed, and
// no item list may loop.
static void SettleRestoredEntities(edict_s* edicts, int edictCount) {
    DropDeadRestoredLinks(edicts, edictCount);
    for (int i = 0; edicts && i < edictCount; ++i) {
        edict_s* e = &edicts[i];
        if (e->free || !e->private_data) continue;
        CBaseEntity* entity = CBaseEntity::Instance(e);
        if (CBasePlayer* player = dynamic_cast<CBasePlayer*>(entity))
            CutItemChainLoops(player->m_rgpPlayerItems, MAX_ITEM_TYPES);
        else if (CWeaponBox* box = dynamic_cast<CWeaponBox*>(entity))
            CutItemChainLoops(box->m_rgpPlayerItems, MAX_WEAPON_SLOTS);
    }
}

void ServerActivate(edict_s* edicts, int edictCount, int clientMax) {
    g_serveractive = 1;
    if (RestoredLinksPending()) SettleRestoredEntities(edicts, edictCount);
    for (int i = 0; edicts && i < edictCount; ++i) {
        edict_s* e = &edicts[i];
        if (e->free || i < clientMax || !e->private_data) continue;
        CBaseEntity* entity = CBaseEntity::Instance(e);
        if (entity && !(entity->m_pevSelf->flags & FL_DORMANT))
            entity->Activate();
        else
            ALERT(at_console, "Can't instance %s\n", STRING(e->vars.classname));
    }
    LinkUserMessages();
}

void ServerDeactivate() {
    if (g_serveractive != 1) return;
    g_serveractive = 0;
}

void PlayerPreThink(edict_s* client) {
    if (CBasePlayer* player = client ? PlayerOf(client) : nullptr) player->PreThink();
}

void PlayerPostThink(edict_s* client) {
    if (CBasePlayer* player = client ? PlayerOf(client) : nullptr) player->PostThink();
}

void StartFrame() {
    if (g_pGameRules) g_pGameRules->Think();
    ReportMultiKills();
    if (g_fGameOver) return;
    gpGlobals->teamplay = CvarValue(CvarId::mp_teamplay);
    g_ulFrameCount++;
}

void ParmsNewLevel() {}

void ParmsChangeLevel() {
    saverestore_s* save = gpGlobals->save_data;
    if (save) save->connectionCount = BuildChangeList(save->levelList, MAX_LEVEL_CONNECTIONS);
}

const char* GetGameDescription() { return g_pGameRules ? g_pGameRules->GetGameDescription() : "Kestrel"; }

void PlayerCustomization(edict_s* client, customization_s* custom) {
    CBasePlayer* player = client ? PlayerOf(client) : nullptr;
    if (!player) {
        ALERT(at_console, "PlayerCustomization:  Couldn't get player!\n");
        return;
    }
    if (!custom) {
        ALERT(at_console, "PlayerCustomization:  NULL customization!\n");
        return;
    }
    switch (custom->resource_type) {
        case CUSTOM_DECAL:
            player->SetCustomDecalFrames(custom->user_data2);
            break;
        case CUSTOM_SOUND:
        case CUSTOM_SKIN:
        case CUSTOM_MODEL:
            break;
        default:
            ALERT(at_console, "PlayerCustomization:  Unknown customization type!\n");
            break;
    }
}

void SpectatorConnect(edict_s* e) {
    if (CBaseSpectator* spectator = e ? ToSpectator(CBaseEntity::Instance(e)) : nullptr) spectator->SpectatorConnect();
}

void SpectatorDisconnect(edict_s* e) {
    if (CBaseSpectator* spectator = e ? ToSpectator(CBaseEntity::Instance(e)) : nullptr) spectator->SpectatorDisconnect();
}

void SpectatorThink(edict_s* e) {
    if (CBaseSpectator* spectator = e ? ToSpectator(CBaseEntity::Instance(e)) : nullptr) spectator->SpectatorThink();
}

void Sys_Error(const char*) {}

// Out-of-band packets are not handled; the response buffer is never written.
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
    if (hull < 0 || hull >= static_cast<int>(sizeof(kHulls) / sizeof(kHulls[0])) || !mins || !maxs) return 0;
    std::memcpy(mins, kHulls[hull].mins.Data(), sizeof(float) * 3);
    std::memcpy(maxs, kHulls[hull].maxs.Data(), sizeof(float) * 3);
    return 1;
}

int InconsistentFile(const edict_s*, const char* fileName, char* disconnectMessage) {
    if (GET_CVAR_FLOAT("mp_consistency") != 1.0f) return 0;
    if (disconnectMessage)
        std::snprintf(disconnectMessage, kEngineTextSize, "Server is enforcing file consistency for %s\n",
                      fileName ? fileName : "");
    return 1;
}

int AllowLagCompensation() { return 1; }

void respawn(entvars_s* vars, int copyCorpse) {
    if (gpGlobals->deathmatch == 0.0f && gpGlobals->coop == 0.0f) {
        SERVER_COMMAND("reload\n");
        return;
    }
    if (!vars) return;
    if (copyCorpse) CopyToBodyQue(vars);
    if (CBasePlayer* player = PlayerOf(ENT(vars))) player->Spawn();
}

// ---- The player's resources, precached by the world at every level start ----------------

namespace {

// "base1.wav" .. "baseN.wav" in order.
void PrecacheNumbered(const char* base, int first, int last) {
    char name[64];
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof(name), "%s%d.wav", base, i);
        PRECACHE_SOUND(name);
    }
}

struct SoundFamily {
    const char* base;
    int count;
};

constexpr SoundFamily kFootsteps[] = {
    {"player/pl_step", 4},  {"common/npc_step", 4}, {"player/pl_metal", 4}, {"player/pl_dirt", 4},
    {"player/pl_duct", 4},  {"player/pl_grate", 4}, {"player/pl_slosh", 4}, {"player/pl_tile", 5},
    {"player/pl_swim", 4},  {"player/pl_ladder", 4}, {"player/pl_wade", 4},
};

constexpr const char* kBodySounds[] = {
    "debris/wood1.wav",       "debris/wood2.wav",        "debris/wood3.wav",      "plats/train_use1.wav",
    "buttons/spark5.wav",     "buttons/spark6.wav",      "debris/glass1.wav",     "debris/glass2.wav",
    "debris/glass3.wav",      "items/flashlight1.wav",   "items/flashlight1.wav", "common/bodysplat.wav",
    "player/pl_pain2.wav",    "player/pl_pain4.wav",     "player/pl_pain5.wav",   "player/pl_pain6.wav",
    "player/pl_pain7.wav",
};

constexpr const char* kHudSounds[] = {
    "common/wpn_hudoff.wav", "common/wpn_hudon.wav", "common/wpn_moveselect.wav", "common/wpn_select.wav",
    "common/wpn_denyselect.wav",
};

}  // namespace

void ClientPrecache() {
    PRECACHE_SOUND("player/sprayer.wav");
    PRECACHE_SOUND("player/pl_fallpain2.wav");
    PRECACHE_SOUND("player/pl_fallpain3.wav");
    for (const SoundFamily& family : kFootsteps) PrecacheNumbered(family.base, 1, family.count);
    for (const char* sound : kBodySounds) PRECACHE_SOUND(sound);
    PRECACHE_MODEL("models/player.mdl");
    for (const char* sound : kHudSounds) PRECACHE_SOUND(sound);
    // The counter's clicks, loudest first.
    char name[64];
    for (int i = 6; i >= 1; --i) {
        std::snprintf(name, sizeof(name), "player/geiger%d.wav", i);
        PRECACHE_SOUND(name);
    }
    if (giPrecacheGrunt) UTIL_PrecacheOther("monster_human_grunt");
}
