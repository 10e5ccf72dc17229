// The team-play rules: deathmatch with the players grouped into teams by
// their player model. Teams score the sum of their members' frags and the
// frag limit applies to team scores; team mates do not hurt each other
// unless friendly fire is on, are not auto-aimed at, and lose a point for
// killing each other. The server ("mp_teamlist") or the map ("mapteams")
// may restrict the teams a player may join.
//
// The think, the answers and the kills are in teamplay_gamerules.cpp; the
// team list, the choice of a player's team and team changes in
// teamplay_teams.cpp.
#pragma once

#include "rules/multiplay_gamerules.h"

// A team name keeps at most 15 characters; at most 32 teams exist.
constexpr int TEAMPLAY_TEAMNAME_LENGTH = 16;
constexpr int TEAMPLAY_MAX_TEAMS = 32;
constexpr int TEAMPLAY_ALLOWED_LENGTH = 512;

class CKestrelTeamplay : public CKestrelMultiplay {
public:
    CKestrelTeamplay();

    void Think() override;
    int IsTeamplay() override { return 1; }
    const char* GetGameDescription() override { return "KR Teamplay"; }
    int ClientCommand(CBasePlayer* player, const char* command) override;
    void UpdateGameMode(CBasePlayer* player) override;
    void InitHUD(CBasePlayer* player) override;
    void DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    void PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    int FPlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) override;
    int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) override;
    int ShouldAutoAim(CBasePlayer* player, edict_s* target) override;
    int IPointsForKill(CBasePlayer* attacker, CBasePlayer* victim) override;
    const char* GetTeamID(CBaseEntity* entity) override;
    int GetTeamIndex(const char* teamName) override;
    const char* GetIndexedTeamName(int index) override;
    int IsValidTeam(const char* teamName) override;
    void ChangePlayerTeam(CBasePlayer* player, const char* teamName, int kill, int gib) override;
    const char* SetDefaultPlayerTeam(CBasePlayer* player) override;
    void ClientUserInfoChanged(CBasePlayer* player, char* infoBuffer) override;

    // Rebuilds the team list and the scores; with resend, every player's
    // team goes to every client again.
    void RecountTeams(bool resend);
    // The first of the teams with the fewest players.
    const char* TeamWithFewestPlayers();

    // The current teams and scores (for the HUD and the tests of the rules).
    int TeamCount() const;
    int TeamScore(int index) const;

    int m_fNoDeathNotice = 0;   // a forced team change's death is not announced
    int m_fNoDeathPenalty = 0;  // nor scored
    int m_fTeamsLimited = 0;    // players may join only the allowed teams
    char m_szAllowedTeams[TEAMPLAY_ALLOWED_LENGTH];

private:
    void SendTeamNames();
};

// A team name may go into the user info and the HUD: no '\\', '"' nor
// control characters, and not empty.
bool TeamNameUsable(const char* name);
