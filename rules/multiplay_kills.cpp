// Kills in deathmatch: the score, the death notice to every client, the
// kill line of the server log, and the policing of spawn kills and type
// kills with its ban sequence.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/kill_policy.h"
#include "rules/multiplay_gamerules.h"
#include "rules/multiplay_placeholders.h"
#include "rules/player_log.h"
#include "rules/rules_seams.h"

namespace {

constexpr int kSpectatorKillEvent = 2;
// Counts the bytes after the length byte itself: 1 for the event, 2 and 2 for the two entity
// numbers, 4 for the flags, 9 in all. A field added to or dropped from SendSpectatorKillEvent
// changes this number too.
constexpr int kSpectatorEventLength = 9;
constexpr int kSpectatorKillFlags = 39;
constexpr float kBanTickDelay = 0.1f;
constexpr std::size_t kPrintSize = 192;

// One kind of unfair kill: what marks it and what it costs the killer.
struct UnfairKillKind {
    const char* suffix;
    // Points at the killer's own counter for this kind, which lets PoliceUnfairKill serve both
    // kinds with one body.
    int CBasePlayer::*count;
    CvarId limit;
    const char* culprit;  // what the taunt calls the killer
    const char* offence;  // what the ban texts name
};

constexpr UnfairKillKind kSpawnKill = {" (spawn)", &CBasePlayer::m_iSpawnKills, CvarId::sr_maxspawnkills,
                                       "spawn-killing ninny", "spawn-killing"};
constexpr UnfairKillKind kTypeKill = {" (typekill)", &CBasePlayer::m_iTypeKills, CvarId::sr_maxtypekills,
                                      "type-killing lamer", "type-killing"};

// The game object behind a killer's variables; the world's when it has none.
CBaseEntity* KillerEntityOf(entvars_s* killer) {
    // A null killer and one without a game object both end at entity 0, so callers still have an
    // entity to score against.
    CBaseEntity* entity = killer ? CBaseEntity::Instance(killer) : nullptr;
    return entity ? entity : CBaseEntity::Instance(INDEXENT(0));
}

const char* NameOf(CBaseEntity* entity) { return entity ? STRING(entity->m_pevSelf->netname) : ""; }

// The kill line's name for what the killer held or sent.
void KillWeaponName(entvars_s* killer, entvars_s* inflictor, CBasePlayer* killerPlayer, char* out,
                    std::size_t size) {
    // Stays "world" when there is no inflictor, or when a client killed directly with nothing
    // active in his hands.
    const char* name = "world";
    if (killer && (killer->flags & FL_CLIENT)) {
        if (inflictor) {
            // A client who is his own inflictor struck with the weapon he holds, so its name is
            // used; otherwise the thing he sent names the kill.
            if (inflictor == killer) {
                CBasePlayerItem* active = RulesActiveItem(killerPlayer);
                if (active) name = RulesItemName(active);
            } else {
                name = STRING(inflictor->classname);
            }
        }
    } else if (inflictor) {
        name = STRING(inflictor->classname);
    }
    name = StripKillPrefix(name);
    // Compares the name after the prefix is stripped, so the strip has to come first. A mode
    // without a name leaves "hornetgun" standing.
    if (std::strcmp(name, "hornetgun") == 0 && CvarValue(CvarId::sr_hornet_mod) != 0) {
        const char* mode = HornetModeName(RulesHornetMode(RulesActiveItem(killerPlayer)));
        if (mode) name = mode;
    }
    std::snprintf(out, size, "%s", name);
}

// The victim's weapon as the kill line's "defgun" names it.
const char* DefendingWeaponName(CBasePlayer* victim) {
    // Read at the time of the notice, so this is what the victim held as he died. DeathNotice
    // calls here only when something is active.
    CBasePlayerItem* active = RulesActiveItem(victim);
    const char* name = DefendingWeaponLogName(StripKillPrefix(RulesItemClassName(active)));
    if (std::strcmp(name, "hornetgun") == 0 && CvarValue(CvarId::sr_hornet_mod) != 0) {
        const char* mode = HornetModeName(RulesHornetMode(active));
        if (mode) return mode;
    }
    return name;
}

// Counts an unfair kill against the killer, taunts him before everyone,
// and bans him once he is over the limit: the notice, the two log lines,
// and the ban left to his next tick.
void PoliceUnfairKill(const UnfairKillKind& kind, CBasePlayer* killer, KillSuffix& suffix) {
    suffix.Append(kind.suffix);
    // Takes back the multi-kill that DeathNotice added just before calling.
    killer->m_iMultiKills -= 1;
    // Raised before the verdict, so the kill being handled already counts towards the limit.
    killer->*kind.count += 1;
    const UnfairKillVerdict verdict = JudgeUnfairKill(killer->*kind.count, CvarInt(kind.limit));
    char note[64] = "";
    if (verdict.showNote) std::snprintf(note, sizeof(note), "(%d more and you're banned)", verdict.remaining);
    const char* name = NameOf(killer);
    char text[kPrintSize];
    // With 2 remaining, a spawn kill by Bob reads "Bob is a spawn-killing ninny! No points! (2
    // more and you're banned)". Without a note the text just ends after "No points!".
    std::snprintf(text, sizeof(text), "%s is a %s! No points! %s\n", name, kind.culprit, note);
    UTIL_ClientPrintAll(HUD_PRINTTALK, text);
    if (!verdict.ban) return;

    const int minutes = CvarInt(CvarId::sr_bantime);
    std::snprintf(text, sizeof(text), "<SERVER> %s was banned %d minutes for %s.\n", name, minutes, kind.offence);
    UTIL_ClientPrintAll(HUD_PRINTTALK, text);
    UTIL_LogPrintf("\"SERVER<-1><-1><>\" say \"%s was banned %d minutes for %s.\"\n", name, minutes, kind.offence);
    char id[kPlayerLogIdSize];
    FormatPlayerLogId(killer, PlayerLogForm::Model, id, sizeof(id));
    UTIL_LogPrintf("// %s was banned %d mins for %s.\n", id, minutes, kind.offence);
    // Only marks the killer and sets his next tick, 50.1 for a kill at time 50. DeathNotice and
    // PlayerKilled go on using him after this returns, so he must not be removed here. PlayerSpawn
    // clears the mark at the first spawn of a connection.
    killer->m_fBanPending = 1;
    killer->m_flNextTickTime = gpGlobals->time + kBanTickDelay;
}

void SendSpectatorKillEvent(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) {
    // Prefers the thing that did the damage to its owner; with neither, entity number 0 is sent.
    entvars_s* source = inflictor ? inflictor : killer;
    MESSAGE_BEGIN(MSG_SPEC, SVC_DIRECTOR);
    WRITE_BYTE(kSpectatorEventLength);
    WRITE_BYTE(kSpectatorKillEvent);
    WRITE_SHORT(victim->entindex());
    WRITE_SHORT(source ? ENTINDEX(ENT(source)) : 0);
    WRITE_LONG(kSpectatorKillFlags);
    MESSAGE_END();
}

}  // namespace

// Runs from PlayerKilled before any score changes. The suffix is built up in log order: hit
// location, unfair kill, match kill, defending weapon, rune. It is printed only for a kill by
// another player; the suicide and world lines ignore it.
void CKestrelMultiplay::DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) {
    if (!victim) return;
    CBaseEntity* killerEntity = KillerEntityOf(killer);
    CBasePlayer* killerPlayer = ToBasePlayer(killerEntity);
    KillSuffix suffix;
    suffix.Append(KillLocationText(victim->m_iLastHitGroup));

    char weapon[64];
    KillWeaponName(killer, inflictor, killerPlayer, weapon, sizeof(weapon));
    const int killerNumber = killer && (killer->flags & FL_CLIENT) ? ENTINDEX(ENT(killer)) : 0;

    // Goes out before the cases below are told apart, so clients see suicides, world deaths and a
    // llama's death as well. Killer number 0 stands for a killer who is no client.
    MESSAGE_BEGIN(MSG_ALL, gmsgDeathMsg);
    WRITE_BYTE(killerNumber);
    WRITE_BYTE(victim->entindex());
    WRITE_STRING(weapon);
    MESSAGE_END();

    // Kept apart from the weapon name, which the tripmine test and the match-kill test below still
    // need in its original form.
    const char* logWeapon = KillLogName(weapon);
    char victimId[kPlayerLogIdSize];
    FormatPlayerLogId(victim, RulesLogForm(), victimId, sizeof(victimId));

    // Has to be tested first: a player who kills himself is also a client and would otherwise be
    // logged and policed as a killer.
    if (killer == victim->m_pevSelf) {
        UTIL_LogPrintf("%s committed suicide with \"%s\"\n", victimId, logWeapon);
    } else if (!killer || !(killer->flags & FL_CLIENT) || !killerPlayer) {
        UTIL_LogPrintf("%s committed suicide with \"%s\" (world)\n", victimId, logWeapon);
    } else {
        killerPlayer->m_iMultiKills += 1;
        // A tripmine kill is not policed as a spawn kill, though it can still count as a type
        // kill. The two tests are independent, so one kill may be policed under both.
        if (victim->SRL_WasSpawnKilled() && std::strcmp(weapon, "tripmine") != 0)
            PoliceUnfairKill(kSpawnKill, killerPlayer, suffix);
        if (victim->SRL_WasTypeKilled()) PoliceUnfairKill(kTypeKill, killerPlayer, suffix);

        MatchKillFacts facts{};
        facts.matchKillsOn = CvarValue(CvarId::sr_matchkills) != 0;
        facts.weaponName = weapon;
        facts.victimItemClass = RulesItemClassName(RulesActiveItem(victim));
        facts.killerItemClass = RulesItemClassName(RulesActiveItem(killerPlayer));
        facts.killerRune = killerPlayer->m_iRune;
        if (IsMatchKill(facts)) {
            suffix.Append(" (match)");
            ClientPrint(killerPlayer->m_pevSelf, HUD_PRINTNOTIFY, "Match kill!\n");
        }

        if (RulesActiveItem(victim))
            suffix.AppendDefendingWeapon(DefendingWeaponName(victim));
        else
            suffix.AppendDefendingWeapon("flying_crowbar");
        if (killerPlayer->m_iRune) suffix.AppendRune(killerPlayer->m_iRune);

        // A llama's death is nobody's kill: no line, no spectator event.
        if (victim->m_fLlama) return;

        char killerId[kPlayerLogIdSize];
        FormatPlayerLogId(killerPlayer, RulesLogForm(), killerId, sizeof(killerId));
        UTIL_LogPrintf("%s killed %s with \"%s\"%s\n", killerId, victimId, logWeapon, suffix.Text());
    }

    SendSpectatorKillEvent(victim, killer, inflictor);
}

// The notice comes first, then the score is given, then taken back where the kill does not count,
// and only then sent to the clients.
void CKestrelMultiplay::PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) {
    if (!victim) return;
    DeathNotice(victim, killer, inflictor);
    victim->m_iDeathCount += 1;
    FireTargets("game_playerdie", victim, victim, USE_TOGGLE, 0);

    CBaseEntity* killerEntity = KillerEntityOf(killer);
    CBasePlayer* killerPlayer =
        killerEntity && killerEntity->Classify() == PLAYER_CLASS ? ToBasePlayer(killerEntity) : nullptr;

    // A suicide takes the other branch and costs the victim a frag. With a null killer the entity
    // is the world's, so the frag comes off the world and the victim keeps his.
    if (killerEntity && killer != victim->m_pevSelf && killerEntity->IsPlayer()) {
        killerEntity->m_pevSelf->frags += static_cast<float>(IPointsForKill(killerPlayer, victim));
        FireTargets("game_playerkill", killerEntity, killerEntity, USE_TOGGLE, 0);
    } else if (killerEntity) {
        killerEntity->m_pevSelf->frags -= 1;
    }

    if (killerPlayer && killerPlayer != victim) {
        // Each reason that holds undoes one whole kill. At 1 point per kill, a spawn kill alone
        // gives the killer +1 - 1 = 0 and leaves the victim's deaths unchanged; a spawn kill that
        // is also a type kill gives him +1 - 2 = -1.
        const bool takenBack[] = {victim->m_fLlama != 0, victim->SRL_WasSpawnKilled() != 0,
                                  victim->SRL_WasTypeKilled() != 0};
        for (bool back : takenBack) {
            if (!back) continue;
            victim->m_iDeathCount -= 1;
            killerPlayer->m_pevSelf->frags -= static_cast<float>(IPointsForKill(killerPlayer, victim));
        }
    }

    // Sent after the corrections, so no client is shown points that are about to be withdrawn.
    SendScoreInfoAll(victim);
    if (killerPlayer) {
        SendScoreInfoAll(killerPlayer);
        killerPlayer->m_flNextSprayTime = gpGlobals->time;
    }

    // Looks through the victim's inventory, so it must run while he still has his weapons.
    if (RulesHasNamedItem(victim, "weapon_satchel")) DeactivateSatchels(victim);
}
