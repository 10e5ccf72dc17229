// The deathmatch rules and the clients: connection, the HUD start with the
// score board and the message of the day, and disconnection.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/multiplay_gamerules.h"
#include "rules/multiplay_placeholders.h"
#include "rules/name_rules.h"
#include "rules/player_cache.h"
#include "rules/player_log.h"
#include "rules/SRL_util.h"
#include "rules/rules_seams.h"

namespace {

constexpr int kMotdChunkChars = 60;
constexpr int kMotdMaxChars = 1536;

// Writes only the body of a score row, so the caller must have opened gmsgScoreInfo and must close
// it. The frags are a float and lose their fraction here. The team is sent as its index plus 1,
// and as 0 while no rules object exists.
void WriteScoreInfo(CBasePlayer* player) {
    WRITE_BYTE(player->entindex());
    WRITE_SHORT(static_cast<int>(player->m_pevSelf->frags));
    WRITE_SHORT(player->m_iDeathCount);
    WRITE_SHORT(0);
    WRITE_SHORT(g_pGameRules ? g_pGameRules->GetTeamIndex(player->m_szTeam) + 1 : 0);
}

CBasePlayer* PlayerAt(int index) { return ToBasePlayer(UTIL_PlayerByIndex(index)); }

}  // namespace

void SendScoreInfoAll(CBasePlayer* player) {
    if (!player) return;
    MESSAGE_BEGIN(MSG_ALL, gmsgScoreInfo);
    WriteScoreInfo(player);
    MESSAGE_END();
}

int CKestrelMultiplay::ClientConnected(edict_s* client, const char*, const char*, char*) {
    VoiceManagerClientConnected(client);
    return 1;
}

// Brings a joining client up to date. The notice and the log line come first, then the game mode,
// an all-zero row for the newcomer, the message of the day and the real score rows of the players
// found. SRL_InitHUD comes last and marks the player as in the game.
void CKestrelMultiplay::InitHUD(CBasePlayer* player) {
    if (!player) return;
    edict_s* e = player->edict();
    const char* name = STRING(player->m_pevSelf->netname);
    if (!name || !name[0]) name = "unconnected";
    char text[192];
    std::snprintf(text, sizeof(text), "%s has joined the game\n", name);
    UTIL_ClientPrintAll(HUD_PRINTNOTIFY, text);

    char id[kPlayerLogIdSize];
    FormatPlayerLogId(player, RulesLogForm(), id, sizeof(id));
    UTIL_LogPrintf("%s entered the game\n", id);

    UpdateGameMode(player);

    MESSAGE_BEGIN(MSG_ONE, gmsgScoreInfo, nullptr, e);
    WRITE_BYTE(player->entindex());
    WRITE_SHORT(0);
    WRITE_SHORT(0);
    WRITE_SHORT(0);
    WRITE_SHORT(0);
    MESSAGE_END();

    SendMOTDToClient(e);

    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* other = PlayerAt(i);
        if (!other) continue;
        MESSAGE_BEGIN(MSG_ONE, gmsgScoreInfo, nullptr, e);
        WriteScoreInfo(other);
        MESSAGE_END();
    }

    // The intermission message went out to everyone when the match ended, so a client that joins
    // afterwards has missed it and gets its own copy.
    if (g_fGameOver) {
        MESSAGE_BEGIN(MSG_ONE, SVC_INTERMISSION, nullptr, e);
        MESSAGE_END();
    }

    SRL_InitHUD(player);
}

void CKestrelMultiplay::SRL_InitHUD(CBasePlayer* player) {
    player->m_iMultiKills = 0;
    player->m_fLocate = 0;
    player->m_iSayCount = 0;
    player->m_fLeet = 0;
    player->m_fInGame = 1;
    PrintMessage(player, PRINT_BANNER, Vector(20, 250, 20), Vector(0.5f, 15, 2), PRINT_BANNER_KEY);
}

void CKestrelMultiplay::SendMOTDToClient(edict_s* client) {
    const char* file = GET_CVAR_STRING("motdfile");
    int length = 0;
    unsigned char* text = nullptr;
    // A refused or unreadable file leaves no text to send: the server name below still goes out,
    // but no piece of the message follows.
    if (IsSafeConfigName(file))
        text = LOAD_FILE(file, &length);
    else if (file && file[0])
        ALERT(at_error, "Message of the day file name refused: it is not a plain relative file name\n");

    // The server's name fills the message at most.
    char hostname[192];
    const char* configured = GET_CVAR_STRING("hostname");
    std::snprintf(hostname, sizeof(hostname), "%s", configured ? configured : "");
    MESSAGE_BEGIN(MSG_ONE, gmsgServerName, nullptr, client);
    WRITE_STRING(hostname);
    MESSAGE_END();

    // The scan stops at the end of what was loaded, whether or not the
    // file ends in a zero byte.
    const int available = text && length > 0 ? length : 0;
    const char* start = reinterpret_cast<const char*>(text);
    int count = 0;
    // Sends the text in pieces of at most 60 characters; 130 characters go out as 60, 60 and 10,
    // the third flagged as last. The 1536 cap is tested between pieces, not inside one, so a long
    // file stops after 26 full pieces, at 1560 characters. An empty text sends nothing.
    while (count < available && start[count] != '\0' && count < kMotdMaxChars) {
        int chunk = 0;
        while (chunk < kMotdChunkChars && count + chunk < available && start[count + chunk] != '\0') ++chunk;
        char piece[kMotdChunkChars + 1];
        std::memcpy(piece, start + count, static_cast<std::size_t>(chunk));
        piece[chunk] = '\0';
        count += chunk;
        // Worked out after count has moved past this piece, so it tells whether the loop will run
        // again; the two conditions must stay in step, or the final piece would go out without its
        // flag.
        const bool last = count >= kMotdMaxChars || count >= available || start[count] == '\0';
        MESSAGE_BEGIN(MSG_ONE, gmsgMOTD, nullptr, client);
        WRITE_BYTE(last ? 1 : 0);
        WRITE_STRING(piece);
        MESSAGE_END();
    }
    if (text) FREE_FILE(text);
}

// The order matters: the map's "game_playerleave" targets fire and the log line is written while
// the player still has his items and counts as in the game. Only then are the items removed and
// the spectators released.
void CKestrelMultiplay::ClientDisconnected(edict_s* client) {
    if (!client) return;
    CBasePlayer* player = ToBasePlayer(CBaseEntity::Instance(client));
    if (!player) return;

    FireTargets("game_playerleave", player, player, USE_TOGGLE, 0);

    char id[kPlayerLogIdSize];
    FormatPlayerLogId(player, RulesLogForm(), id, sizeof(id));
    UTIL_LogPrintf("%s disconnected\n", id);

    RulesRemoveAllItems(player, 1);
    CKestrelMultiplay::SRL_ClientDisconnected(client, player);
}

void CKestrelMultiplay::SRL_ClientDisconnected(edict_s*, CBasePlayer* player) {
    // Out of the game before the spectators look for new targets, so that
    // none of them picks the leaver again.
    player->m_fInGame = 0;
    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "player"); entity;
         entity = UTIL_FindEntityByClassname(entity, "player")) {
        if (!entity->edict()) break;
        CBasePlayer* other = ToBasePlayer(entity);
        if (!other || other == player || !other->m_pevSelf) continue;
        if (static_cast<CBaseEntity*>(other->m_hObservedPlayer) != player) continue;
        // The mode is read before user_int1 is cleared, because it is handed back to
        // Observer_SetMode once the link to the leaver is gone.
        const int mode = other->m_pevSelf->user_int1;
        other->m_pevSelf->user_int1 = 0;
        other->m_hObservedPlayer = nullptr;
        other->Observer_SetMode(mode);
    }
    DeactivateSatchels(player);
    DeactivateTrips(player);
    DeactivateSnarkTrips(player);
    UTIL_SaveRestorePlayer(player, 1, 0);
}
