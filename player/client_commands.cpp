// The client's console commands (ClientCommand) and its user-info changes
// (ClientUserInfoChanged). Commands are matched case-sensitively against
// the first word, in the table's order; whatever no row takes goes to the
// rules, and what they refuse is answered "Unknown command".
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/entry_points.h"
#include "engine/enginecallback.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/chat.h"
#include "player/client.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "rules/player_log.h"

namespace {

// A class name handed on from a command is copied into this much room.
constexpr int kClassNameSize = 128;
// "Unknown command: " shows at most this many characters of the command.
constexpr int kUnknownShownMax = 127;
// A name held for a rename, and the rename notice.
constexpr int kNameSize = 256;

const char* Arg(int index) {
    const char* text = COMMAND_ARGV(index);
    return text ? text : "";
}

const char* AllArgs() {
    const char* text = COMMAND_ARGS();
    return text ? text : "";
}

// A client's number: digits and a sign only; out of range reads as the
// nearest int, garbage as 0.
int ArgInt(int index) {
    const long value = std::strtol(Arg(index), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool Observing(CBasePlayer* player) { return player->m_pevSelf->user_int1 != 0; }

// ---- the commands ---------------------------------------------------------------------------

void Say(CBasePlayer* player) { Host_Say(player->edict(), 0); }
void SayTeam(CBasePlayer* player) { Host_Say(player->edict(), 1); }
void FullUpdate(CBasePlayer* player) { player->ForceClientDllUpdate(); }

void Give(CBasePlayer* player) {
    if (g_flWeaponCheat == 0.0f) return;
    player->GiveNamedItem(STRING(ALLOC_STRING(Arg(1))));
}

void Drop(CBasePlayer* player) {
    char className[kClassNameSize];
    std::snprintf(className, sizeof(className), "%s", Arg(1));
    player->DropPlayerItem(className);
}

void Fov(CBasePlayer* player) {
    if (g_flWeaponCheat != 0.0f && COMMAND_ARGC() >= 2) {
        player->m_iFOV = ArgInt(1);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "\"fov\" is \"%d\"\n", player->m_iFOV);
    PRINT_TO_CLIENT(player->edict(), 0, text);
}

void Use(CBasePlayer* player) { player->SelectItem(Arg(1)); }
void SelectWeapon(CBasePlayer* player) { player->SelectItem(Arg(0)); }
void LastInventory(CBasePlayer* player) { player->SelectLastItem(); }

// Only the engine's proxy clients become spectators by command.
void Spectate(CBasePlayer* player) {
    entvars_s* vars = player->m_pevSelf;
    if (!(vars->flags & FL_PROXY) || !g_pGameRules) return;
    edict_s* spot = g_pGameRules->GetPlayerSpawnSpot(player);
    const Vector angles = spot ? spot->vars.angles : vars->angles;
    player->StartObserver(vars->origin, angles);
}

void Follow(CBasePlayer* player) {
    if (!Observing(player) || !player->m_hObservedPlayer) return;
    char text[1100];
    std::snprintf(text, sizeof(text), "follow \"%s\"\n", AllArgs());
    SERVER_PRINT(text);
    player->Observer_FindPlayerByName(AllArgs());
}

void FollowNext(CBasePlayer* player) {
    if (Observing(player)) player->Observer_FindNextPlayer(ArgInt(1) != 0);
}

void SpecMode(CBasePlayer* player) {
    if (Observing(player)) player->Observer_SetMode(ArgInt(1));
}

void Locate(CBasePlayer* player) {
    if (COMMAND_ARGC() >= 2) player->m_fLocate = std::strcmp(Arg(1), "0") != 0;
}

void LeetSpeak(CBasePlayer* player) {
    if (COMMAND_ARGC() < 2) return;
    player->m_fLeet = std::strcmp(Arg(1), "0") != 0;
    ClientPrint(player->m_pevSelf, HUD_PRINTCONSOLE,
                player->m_fLeet ? "Leet-Speak enabled!\n" : "Leet-Speak disabled. (lamer!)\n");
}

struct CommandRow {
    const char* name;
    bool prefix;  // every command that begins with the name
    void (*run)(CBasePlayer* player);
};

constexpr CommandRow kCommands[] = {
    {"say", false, Say},
    {"say_team", false, SayTeam},
    {"fullupdate", false, FullUpdate},
    {"give", false, Give},
    {"drop", false, Drop},
    {"fov", false, Fov},
    {"use", false, Use},
    {"weapon_", true, SelectWeapon},
    {"lastinv", false, LastInventory},
    {"spectate", false, Spectate},
    {"follow", false, Follow},
    {"follownext", false, FollowNext},
    {"specmode", false, SpecMode},
    {"locate", false, Locate},
    {"leetspeak", false, LeetSpeak},
};

void AnswerUnknown(CBasePlayer* player, const char* command) {
    // The command is echoed in a text the client expands: a '%' in it is
    // shown as a blank.
    char shown[kUnknownShownMax + 1];
    std::snprintf(shown, sizeof(shown), "%s", command);
    for (char* c = shown; *c; ++c)
        if (*c == '%') *c = ' ';
    char text[kUnknownShownMax + 32];
    std::snprintf(text, sizeof(text), "Unknown command: %s\n", shown);
    ClientPrint(player->m_pevSelf, HUD_PRINTCONSOLE, text);
}

}  // namespace

void ClientCommand(edict_s* client) {
    CBasePlayer* player = UTIL_CastPlayer(client);
    if (!player) return;
    const char* command = Arg(0);
    for (const CommandRow& row : kCommands) {
        const bool match = row.prefix ? std::strncmp(command, row.name, std::strlen(row.name)) == 0
                                      : std::strcmp(command, row.name) == 0;
        if (!match) continue;
        row.run(player);
        return;
    }
    if (g_pGameRules && g_pGameRules->ClientCommand(player, command)) return;
    AnswerUnknown(player, command);
}

void ClientUserInfoChanged(edict_s* client, char* info) {
    CBasePlayer* player = UTIL_CastPlayer(client);
    if (!player) return;
    const char* oldName = STRING(player->m_pevSelf->netname);
    const char* wanted = info ? INFO_KEY_VALUE(info, "name") : nullptr;
    if (oldName && oldName[0] && wanted && std::strcmp(wanted, oldName) != 0) {
        char newName[kNameSize];
        std::snprintf(newName, sizeof(newName), "%s", wanted);
        CleanPlayerName(newName);
        SET_CLIENT_KEY_VALUE(ENTINDEX(client), info, "name", newName);

        char notice[kPrefixedTextSize];
        // Two long names do not fit the message: the notice is cut, and
        // still ends its line.
        const int written = std::snprintf(notice, sizeof(notice), "* %s changed name to %s\n", oldName, newName);
        if (written >= static_cast<int>(sizeof(notice))) notice[sizeof(notice) - 2] = '\n';
        MESSAGE_BEGIN(MSG_ALL, gmsgSayText);
        WRITE_BYTE(ENTINDEX(client));
        WRITE_STRING(notice);
        MESSAGE_END();

        char id[kPlayerLogIdSize];
        FormatPlayerLogId(player, RulesLogForm(), id, sizeof(id));
        UTIL_LogPrintf("%s changed name to \"%s\"\n", id, newName);
    }
    if (g_pGameRules) g_pGameRules->ClientUserInfoChanged(player, info);
}
