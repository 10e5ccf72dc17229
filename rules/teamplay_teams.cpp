// The team-play rules' teams: the allowed list, the team list and scores
// rebuilt from the players, a player's first team, team changes by model
// and by the map, and the team messages.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/match_clock.h"
#include "rules/player_log.h"
#include "rules/teamplay_gamerules.h"

namespace {

// The teams of the one rules object.
char team_names[TEAMPLAY_MAX_TEAMS][TEAMPLAY_TEAMNAME_LENGTH];
int team_scores[TEAMPLAY_MAX_TEAMS];
int num_teams = 0;

constexpr float kTeamChangeDamage = 900.0f;
// A user message carries at most this many bytes.
constexpr int kUserMessagePayload = 192;

CBasePlayer* PlayerAt(int index) { return ToBasePlayer(UTIL_PlayerByIndex(index)); }

// No character that would end a user-info value or break a line.
bool TeamNameClean(const char* name) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c == '\\' || *c == '"' || *c < 0x20 || *c == 0x7F) return false;
    return true;
}

// Copies at most size - 1 characters and always ends the copy.
void CopyCut(char* out, std::size_t size, const char* text) {
    std::size_t n = 0;
    if (text)
        for (; n + 1 < size && text[n]; ++n) out[n] = text[n];
    out[n] = '\0';
}

// A team name as a player or the list gives it, cut to what a team keeps.
void CutTeamName(const char* name, char (&out)[TEAMPLAY_TEAMNAME_LENGTH]) { CopyCut(out, sizeof(out), name); }

int AddTeam(const char* name) {
    if (num_teams >= TEAMPLAY_MAX_TEAMS) return -1;
    CopyCut(team_names[num_teams], sizeof(team_names[num_teams]), name);
    team_scores[num_teams] = 0;
    return num_teams++;
}

const char* ModelOf(CBasePlayer* player) {
    const char* info = GET_INFO_BUFFER(player->edict());
    const char* model = info ? INFO_KEY_VALUE(info, "model") : nullptr;
    return model ? model : "";
}

// The engine keeps at most this many bytes of a client's user info, the
// terminator included, and refuses a value that would not fit.
constexpr std::size_t kUserInfoSize = 256;

// The length of a "\key\value" pair of the info buffer, 0 when the key is
// not there.
std::size_t PairLength(const char* info, const char* key) {
    const std::size_t keyLength = std::strlen(key);
    const char* c = info;
    while (*c == '\\') {
        const char* keyStart = c + 1;
        const char* keyEnd = std::strchr(keyStart, '\\');
        if (!keyEnd) return 0;
        const char* valueEnd = std::strchr(keyEnd + 1, '\\');
        if (!valueEnd) valueEnd = keyEnd + std::strlen(keyEnd);
        if (static_cast<std::size_t>(keyEnd - keyStart) == keyLength && std::strncmp(keyStart, key, keyLength) == 0)
            return static_cast<std::size_t>(valueEnd - c);
        c = valueEnd;
    }
    return 0;
}

// Sets a key of the player's user info when the value fits the engine's
// buffer; otherwise the key is taken out, so that it never shows a team the
// player is no longer on.
void WriteInfoKey(CBasePlayer* player, char* info, const char* key, const char* value) {
    const std::size_t rest = std::strlen(info) - PairLength(info, key);
    const std::size_t pair = value[0] ? 2 + std::strlen(key) + std::strlen(value) : 0;
    if (rest + pair + 1 <= kUserInfoSize)
        SET_CLIENT_KEY_VALUE(player->entindex(), info, key, value);
    else
        REMOVE_INFO_KEY(info, key);
}

void WriteTeamKeys(CBasePlayer* player, char* info, const char* team) {
    if (!info) return;
    WriteInfoKey(player, info, "model", team);
    WriteInfoKey(player, info, "team", team);
}

void WriteTeamKeys(CBasePlayer* player, const char* team) { WriteTeamKeys(player, GET_INFO_BUFFER(player->edict()), team); }

void SendTeamInfo(CBasePlayer* player) {
    MESSAGE_BEGIN(MSG_ALL, gmsgTeamInfo);
    WRITE_BYTE(player->entindex());
    WRITE_STRING(player->m_szTeam);
    MESSAGE_END();
}

}  // namespace

bool TeamNameUsable(const char* name) { return name && name[0] && TeamNameClean(name); }

CKestrelTeamplay::CKestrelTeamplay() {
    m_fNoDeathNotice = 0;
    m_fNoDeathPenalty = 0;
    std::memset(team_names, 0, sizeof(team_names));
    std::memset(team_scores, 0, sizeof(team_scores));
    num_teams = 0;

    CopyCut(m_szAllowedTeams, sizeof(m_szAllowedTeams), CvarText(CvarId::mp_teamlist));
    edict_s* world = INDEXENT(0);
    const char* mapTeams = world && world->vars.team ? STRING(world->vars.team) : "";
    if (mapTeams && mapTeams[0] && CvarValue(CvarId::mp_teamoverride) != 0)
        CopyCut(m_szAllowedTeams, sizeof(m_szAllowedTeams), mapTeams);
    m_fTeamsLimited = m_szAllowedTeams[0] ? 1 : 0;
    RecountTeams(false);
}

int CKestrelTeamplay::TeamCount() const { return num_teams; }
int CKestrelTeamplay::TeamScore(int index) const {
    return index >= 0 && index < num_teams ? team_scores[index] : 0;
}

void CKestrelTeamplay::RecountTeams(bool resend) {
    num_teams = 0;
    char list[TEAMPLAY_ALLOWED_LENGTH];
    CopyCut(list, sizeof(list), m_szAllowedTeams);
    // Names past the 32nd, empty ones and ones that could not go into the
    // user info are left out; long ones are cut as a player's team is.
    for (char* word = list; *word;) {
        char* end = std::strchr(word, ';');
        if (end) *end = '\0';
        char name[TEAMPLAY_TEAMNAME_LENGTH];
        CutTeamName(word, name);
        if (TeamNameUsable(name) && GetTeamIndex(name) < 0) AddTeam(name);
        if (!end) break;
        word = end + 1;
    }
    if (num_teams < 2) {
        num_teams = 0;
        m_fTeamsLimited = 0;
    }
    std::memset(team_scores, 0, sizeof(team_scores));

    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* player = PlayerAt(i);
        if (!player) continue;
        const char* team = player->TeamID();
        int index = GetTeamIndex(team);
        if (index < 0 && !m_fTeamsLimited && TeamNameUsable(team)) index = AddTeam(team);
        if (index >= 0) team_scores[index] += WholePart(player->m_pevSelf->frags);
        if (resend && IsValidTeam(team)) SendTeamInfo(player);
    }
}

const char* CKestrelTeamplay::TeamWithFewestPlayers() {
    int counts[TEAMPLAY_MAX_TEAMS] = {};
    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* player = PlayerAt(i);
        if (!player) continue;
        const int index = GetTeamIndex(player->TeamID());
        if (index >= 0) counts[index]++;
    }
    const char* fewest = "";
    int smallest = TEAMPLAY_MAX_TEAMS;
    for (int i = 0; i < num_teams; ++i) {
        if (counts[i] >= smallest) continue;
        smallest = counts[i];
        fewest = team_names[i];
    }
    return fewest;
}

int CKestrelTeamplay::GetTeamIndex(const char* teamName) {
    if (!teamName || !teamName[0]) return -1;
    for (int i = 0; i < num_teams; ++i)
        if (FStrEqNoCase(team_names[i], teamName)) return i;
    return -1;
}

const char* CKestrelTeamplay::GetIndexedTeamName(int index) {
    return index >= 0 && index < num_teams ? team_names[index] : "";
}

int CKestrelTeamplay::IsValidTeam(const char* teamName) {
    if (!TeamNameUsable(teamName)) return 0;
    if (!m_fTeamsLimited) return 1;
    return GetTeamIndex(teamName) != -1 ? 1 : 0;
}

const char* CKestrelTeamplay::SetDefaultPlayerTeam(CBasePlayer* player) {
    if (!player) return "";
    const char* model = ModelOf(player);
    // A model that could not be a team reads as no model.
    CutTeamName(TeamNameUsable(model) ? model : "dorvik", player->m_szTeam);
    RecountTeams(false);
    if (player->m_szTeam[0] && IsValidTeam(player->m_szTeam) && CvarValue(CvarId::mp_defaultteam) == 0)
        return player->m_szTeam;
    char chosen[TEAMPLAY_TEAMNAME_LENGTH];
    CutTeamName(CvarValue(CvarId::mp_defaultteam) != 0 ? team_names[0] : TeamWithFewestPlayers(), chosen);
    std::memcpy(player->m_szTeam, chosen, sizeof(chosen));
    return player->m_szTeam;
}

void CKestrelTeamplay::ChangePlayerTeam(CBasePlayer* player, const char* teamName, int kill, int gib) {
    if (!player || !teamName) return;
    char team[TEAMPLAY_TEAMNAME_LENGTH];
    CutTeamName(teamName, team);
    // The name goes into the user info: one that would break it is refused.
    if (!TeamNameClean(team)) return;

    if (kill) {
        m_fNoDeathNotice = 1;
        m_fNoDeathPenalty = 1;
        entvars_s* world = VARS(INDEXENT(0));
        player->TakeDamage(world, world, kTeamChangeDamage, gib ? DMG_ALWAYSGIB : DMG_NEVERGIB);
        m_fNoDeathNotice = 0;
        m_fNoDeathPenalty = 0;
    }

    std::memcpy(player->m_szTeam, team, sizeof(team));
    WriteTeamKeys(player, player->m_szTeam);
    RecountTeams(false);
    SendTeamNames();

    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* other = PlayerAt(i);
        if (!other || !IsValidTeam(other->TeamID())) continue;
        SendTeamInfo(other);
        SendScoreInfoAll(other);
    }
}

void CKestrelTeamplay::SendTeamNames() {
    // As many names as the message holds, the count saying how many.
    int count = 0;
    int bytes = 1;
    while (count < num_teams) {
        const int size = static_cast<int>(std::strlen(team_names[count])) + 1;
        if (bytes + size > kUserMessagePayload) break;
        bytes += size;
        count++;
    }
    MESSAGE_BEGIN(MSG_ALL, gmsgTeamNames);
    WRITE_BYTE(count);
    for (int i = 0; i < count; ++i) WRITE_STRING(team_names[i]);
    MESSAGE_END();
}

void CKestrelTeamplay::ClientUserInfoChanged(CBasePlayer* player, char* infoBuffer) {
    if (!player || !infoBuffer) return;
    const char* wanted = INFO_KEY_VALUE(infoBuffer, "model");
    if (!wanted) wanted = "";
    // Compared as a team keeps it, so that a long model is not a new team
    // at every change of the user info.
    char newTeam[TEAMPLAY_TEAMNAME_LENGTH];
    CutTeamName(wanted, newTeam);
    if (FStrEqNoCase(newTeam, player->m_szTeam)) return;

    if (CvarValue(CvarId::mp_defaultteam) != 0) {
        WriteTeamKeys(player, infoBuffer, player->m_szTeam);
        UTIL_SayText("* Not allowed to change teams in this game!\n", player);
        return;
    }

    char text[TEAMPLAY_ALLOWED_LENGTH + 64];
    if (IsValidTeam(newTeam)) {
        const char* name = STRING(player->m_pevSelf->netname);
        std::snprintf(text, sizeof(text), "* %s has changed to team '%s'\n", name, newTeam);
        UTIL_SayTextAll(text, player);
        const char* auth = GET_PLAYER_AUTH_ID(player->edict());
        UTIL_LogPrintf("\"%s<%i><%s><%s>\" joined team \"%s\"\n", name, GET_PLAYER_USER_ID(player->edict()),
                       auth ? auth : "", player->m_szTeam, newTeam);
        ChangePlayerTeam(player, newTeam, 1, 1);
        RecountTeams(true);
        return;
    }

    WriteInfoKey(player, infoBuffer, "model", player->m_szTeam);
    std::snprintf(text, sizeof(text), "* Can't change team to '%s'\n", wanted);
    UTIL_SayText(text, player);
    std::snprintf(text, sizeof(text), "* Server limits teams to '%s'\n", m_szAllowedTeams);
    UTIL_SayText(text, player);
}
