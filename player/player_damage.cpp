// How a player is hurt: hits scaled by body part, armour, the damage lines
// the modification prints, the spectator event, the suit's diagnosis, the
// time-based damage ticks and the score.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/multidamage.h"
#include "engine/skill.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/gamerules.h"

namespace {

constexpr float kArmourRatio = 0.2f;        // the share of a hit that reaches health through armour
constexpr float kArmourBonus = 0.5f;        // armour points per damage point absorbed
constexpr float kBlastArmourBonus = 1.0f;   // blast damage in deathmatch costs twice the armour
constexpr float kDamageLineSeconds = 5.0f;  // how long the status bar shows a damage line
constexpr int kSpectatorEventLength = 9;
constexpr int kSpectatorTakeDamage = 2;
constexpr int kSpectatorPriority = 5;
constexpr float kTimeBasedTick = 2.0f;  // seconds between time-based damage ticks
constexpr int kAntidoteItem = 2;        // m_rgItems entry
constexpr int kScoreDestination = MSG_ALL;

// The skill value a hit group multiplies the damage by; 1 for others.
float HitGroupScale(int group) {
    struct Row {
        int group;
        float skilldata_t::*value;
    };
    // The rows hold pointers to members, not values, so each hit reads the skill value that is
    // current in gSkillData.
    static const Row kRows[] = {
        {HITGROUP_HEAD, &skilldata_t::player_head},        {HITGROUP_CHEST, &skilldata_t::player_chest},
        {HITGROUP_STOMACH, &skilldata_t::player_stomach},  {HITGROUP_LEFTARM, &skilldata_t::player_arm},
        {HITGROUP_RIGHTARM, &skilldata_t::player_arm},     {HITGROUP_LEFTLEG, &skilldata_t::player_leg},
        {HITGROUP_RIGHTLEG, &skilldata_t::player_leg},
    };
    for (const Row& r : kRows)
        if (r.group == group) return gSkillData.*(r.value);
    return 1.0f;
}

// Suit sentences of the diagnosis, one row per damage kind, in the order they are tried.
struct Diagnosis {
    int bits;
    const char* major;  // when the hit was major
    const char* minor;  // otherwise (null: nothing)
    int noRepeat;
};
// A row may cover several bits, and one sentence then answers for all of them. Bullets have no
// sentence here because TakeDamage picks theirs by a threshold of its own.
const Diagnosis kDiagnoses[] = {
    {DMG_CLUB, "!HEV_DMG4", nullptr, 30},          {DMG_FALL | DMG_CRUSH, "!HEV_DMG5", "!HEV_DMG4", 30},
    {DMG_BULLET, nullptr, nullptr, 30},            {DMG_SLASH, "!HEV_DMG1", "!HEV_DMG0", 30},
    {DMG_SONIC, "!HEV_DMG2", nullptr, 30},         {DMG_POISON | DMG_PARALYZE, "!HEV_DMG3", "!HEV_DMG3", 60},
    {DMG_ACID, "!HEV_DET1", "!HEV_DET1", 60},      {DMG_NERVEGAS, "!HEV_DET0", "!HEV_DET0", 60},
    {DMG_RADIATION, "!HEV_DET2", "!HEV_DET2", 60}, {DMG_SHOCK, nullptr, nullptr, 0},
};

// What one time-based kind does on a tick, and how many ticks it lasts.
struct TimedKind {
    int damage;    // through TakeDamage (poison)
    int duration;  // ticks
};
const TimedKind kTimedKinds[CDMG_TIMEBASED] = {
    {0, 2}, {0, 2}, {2, 5}, {0, 2}, {0, 4}, {0, 2}, {0, 2}, {0, 2},
};
constexpr int kTimedNerveGas = 1;
constexpr int kTimedPoison = 2;
constexpr int kTimedDrownRecover = 4;
constexpr int kDrownRestoreStep = 10;

}  // namespace

// Records the hit group, which TakeDamage reads for its damage line and Killed for its
// announcement, then scales the damage by it. The scaled damage is handed to AddMultiDamage, so
// several hits can be gathered before they are applied.
void CBasePlayer::TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) {
    if (m_pevSelf->takedamage == DAMAGE_NO || !tr) return;
    m_iLastHitGroup = tr->hitgroup;
    damage *= HitGroupScale(tr->hitgroup);
    SpawnBlood(tr->end_pos, BloodColor(), damage);
    TraceBleed(damage, direction, tr, damageBits);
    AddMultiDamage(attacker, this, damage, damageBits);
}

// Splits the hit between armour and health, writes the damage lines, lets the base class apply the
// health part, then tells spectators and the suit. Returns what the base class returned, or 0 when
// the player is already dead or the rules refuse the damage; in those cases nothing is changed.
int CBasePlayer::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    entvars_s* vars = m_pevSelf;
    float bonus = kArmourBonus;
    if ((damageBits & DMG_BLAST) && GameRulesIsMultiplayer()) bonus = kBlastArmourBonus;
    // Kept from before the hit, because the suit sentences at the end compare the health before
    // with the health after.
    const float healthBefore = vars->health;

    if (!IsAlive()) return 0;
    // Without an attacker the world, entity 0, stands in for it when the rules are asked.
    CBaseEntity* attackerObject = attacker ? CBaseEntity::Instance(attacker) : CBaseEntity::Instance(INDEXENT(0));
    if (g_pGameRules && !g_pGameRules->FPlayerCanTakeDamage(this, attackerObject)) return 0;

    // The full hit before armour, so the suit judges its force and not the health lost: a hit of
    // 30 behind enough armour costs 6 health and still counts as major.
    m_lastDamageAmount = static_cast<int>(damage);

    float armourTaken = 0;
    float healthDamage = damage;
    // Falls and drowning go past the armour. Otherwise, for a hit of 50 at the normal bonus, 10
    // reaches health and the other 40 costs 20 armour points.
    if (vars->armorvalue != 0 && !(damageBits & (DMG_FALL | DMG_DROWN))) {
        const float toHealth = damage * kArmourRatio;
        const float cost = (damage - toHealth) * bonus;
        if (cost > vars->armorvalue) {
            armourTaken = vars->armorvalue;
            // The armour runs out: dividing by the bonus turns its points back into the damage
            // they absorb. With 10 points left, a hit of 50 loses 10 / 0.5 = 20 and 30 reaches
            // health.
            healthDamage = damage - vars->armorvalue / bonus;
            vars->armorvalue = 0;
        } else {
            armourTaken = cost;
            vars->armorvalue -= cost;
            healthDamage = toHealth;
        }
    }
    // Cut to whole points, and the same number goes into the damage lines and to the base class. A
    // hit of 4 through armour leaves 0.8, which becomes 0.
    const int dealt = static_cast<int>(healthDamage);
    const int armour = static_cast<int>(armourTaken);

    // The damage lines of the modification.
    const char* tag = m_iLastHitGroup == HITGROUP_HEAD ? "HEADSHOT!" : "";
    CBasePlayer* attackerPlayer = ToBasePlayer(attackerObject);
    if (CvarValue(CvarId::sr_dmg_messages) > 0) {
        const float until = gpGlobals->time + kDamageLineSeconds;
        // Tested before attackerPlayer, since a player who hurts himself is also an attacking
        // player and would otherwise get both lines.
        if (attackerObject == this) {
            std::snprintf(m_szDamageMessage, sizeof(m_szDamageMessage), "Did %i/%i damage to yourself. %s\n", dealt,
                          armour, tag);
        } else if (attackerPlayer) {
            std::snprintf(m_szDamageMessage, sizeof(m_szDamageMessage), "Took %i/%i damage from %s. %s\n", dealt,
                          armour, STRING(attackerPlayer->m_pevSelf->netname), tag);
            std::snprintf(attackerPlayer->m_szDamageMessage, sizeof(attackerPlayer->m_szDamageMessage),
                          "Did %i/%i damage to %s. %s\n", dealt, armour, STRING(vars->netname), tag);
            ClientPrint(attackerPlayer->m_pevSelf, HUD_PRINTCONSOLE, attackerPlayer->m_szDamageMessage);
            attackerPlayer->m_flDamageMessageUntil = until;
        } else {
            std::snprintf(m_szDamageMessage, sizeof(m_szDamageMessage), "Took %i/%i damage.\n", dealt, armour);
        }
        ClientPrint(vars, HUD_PRINTCONSOLE, m_szDamageMessage);
        m_flDamageMessageUntil = until;
    } else {
        // With the messages off, the old texts are emptied on both sides so that no earlier line
        // stays behind.
        m_szDamageMessage[0] = '\0';
        if (attackerPlayer && attackerPlayer != this) attackerPlayer->m_szDamageMessage[0] = '\0';
    }

    const int taken = CBaseMonster::TakeDamage(inflictor, attacker, static_cast<float>(dealt), damageBits);

    // Bit i above DMG_PARALYZE belongs to counter i. A zero counter makes CheckTimeBasedDamage
    // load the full duration, so a player poisoned again with 2 ticks left starts over at 5.
    for (int i = 0; i < CDMG_TIMEBASED; ++i)
        if (damageBits & (DMG_PARALYZE << i)) m_rgbTimedDamageLeft[i] = 0;

    MESSAGE_BEGIN(MSG_SPEC, SVC_DIRECTOR);
    // The length counts the bytes that follow it: one byte, two shorts and a long, 1 + 2 + 2 + 4 =
    // 9. It must change with the fields.
    WRITE_BYTE(kSpectatorEventLength);
    WRITE_BYTE(kSpectatorTakeDamage);
    WRITE_SHORT(ENTINDEX(edict()));
    WRITE_SHORT(inflictor ? ENTINDEX(ENT(inflictor)) : 0);
    WRITE_LONG(kSpectatorPriority);
    MESSAGE_END();

    const bool trivial = vars->health > 75 || m_lastDamageAmount < 5;
    const bool major = m_lastDamageAmount > 25;
    const bool critical = vars->health < 30;
    // The bits add up over hits; CheckTimeBasedDamage clears a time-based one when its ticks are
    // over.
    m_bitsDamageType |= damageBits;
    m_bitsHUDDamage = -1;

    // The suit's diagnosis: one sentence per damage kind found.
    int remaining = damageBits;
    bool found = true;
    // A trivial hit is diagnosed only if it has a time-based kind. Each row clears its bits, and
    // bits without a row stay in remaining: the next pass then finds nothing, and found ends the
    // loop instead of letting it run forever.
    while (taken && (!trivial || (remaining & DMG_TIMEBASED)) && found && remaining) {
        found = false;
        for (const Diagnosis& d : kDiagnoses) {
            if (!(remaining & d.bits)) continue;
            const char* sentence = major ? d.major : d.minor;
            if (d.bits == DMG_BULLET && m_lastDamageAmount > 5) sentence = "!HEV_DMG6";
            if (sentence) SetSuitUpdate(sentence, SUIT_SENTENCE, d.noRepeat);
            remaining &= ~d.bits;
            found = true;
        }
    }

    vars->punchangle.x = -2;

    if (taken && !trivial && major && healthBefore >= 75) {
        SetSuitUpdate("!HEV_MED1", SUIT_SENTENCE, 1800);
        SetSuitUpdate("!HEV_HEAL7", SUIT_SENTENCE, 1800);
    }
    if (taken && !trivial && critical && healthBefore < 75) {
        // From 20 to 29 health neither sentence is queued; only the one-in-four chance below can
        // still speak, and only if health was under 50 before the hit.
        if (vars->health < 6)
            SetSuitUpdate("!HEV_HLTH3", SUIT_SENTENCE, 600);
        else if (vars->health < 20)
            SetSuitUpdate("!HEV_HLTH2", SUIT_SENTENCE, 600);
        if (!RANDOM_INT(0, 3) && healthBefore < 50) SetSuitUpdate("!HEV_DMG7", SUIT_SENTENCE, 300);
    }
    if (taken && (damageBits & DMG_TIMEBASED) && healthBefore < 75) {
        if (healthBefore < 50) {
            if (!RANDOM_INT(0, 3)) SetSuitUpdate("!HEV_DMG7", SUIT_SENTENCE, 300);
        } else {
            SetSuitUpdate("!HEV_HLTH1", SUIT_SENTENCE, 600);
        }
    }
    return taken;
}

// Runs one tick for each time-based kind whose bit is set in m_bitsDamageType. The bits come from
// TakeDamage, and a kind ends when its counter runs down and its bit is cleared here.
void CBasePlayer::CheckTimeBasedDamage() {
    if (!(m_bitsDamageType & ~(DMG_DROWN - 1))) return;  // no bit from drowning up
    int seconds = static_cast<int>(gpGlobals->time - m_tbdPrev);
    // The sign is dropped because the game clock may have gone back since m_tbdPrev was set; a
    // negative difference would otherwise hold the ticks up until the clock caught up.
    if (seconds < 0) seconds = -seconds;
    if (seconds < static_cast<int>(kTimeBasedTick)) return;
    m_tbdPrev = gpGlobals->time;

    for (int i = 0; i < CDMG_TIMEBASED; ++i) {
        const int bit = DMG_PARALYZE << i;
        if (!(m_bitsDamageType & bit)) continue;
        const TimedKind& kind = kTimedKinds[i];
        // Sent as DMG_GENERIC and not as poison: with the poison bit TakeDamage would zero the
        // counter again and the poison would never end.
        if (kind.damage > 0) TakeDamage(m_pevSelf, m_pevSelf, static_cast<float>(kind.damage), DMG_GENERIC);
        // Gives back health lost by drowning, at most 10 a tick. With 25 lost, three ticks restore
        // 10, 10 and 5, and the running total stops it there.
        if (i == kTimedDrownRecover && m_idrowndmg > m_idrownrestored) {
            int amount = m_idrowndmg - m_idrownrestored;
            if (amount > kDrownRestoreStep) amount = kDrownRestoreStep;
            TakeHealth(static_cast<float>(amount), DMG_GENERIC);
            m_idrownrestored += amount;
        }
        unsigned char& left = m_rgbTimedDamageLeft[i];
        // Zero means the kind has just begun, so this tick only loads the counter. Poison thus
        // hurts on the loading tick and on five more, 12 points before armour.
        if (left == 0) {
            left = static_cast<unsigned char>(kind.duration);
            continue;
        }
        // Poison is cured once its counter is below 5, which is the third tick, after that tick's
        // damage. Setting left to 0 sends the code into the branch below that clears the bit.
        if (m_rgItems[kAntidoteItem] > 0 &&
            ((i == kTimedNerveGas && left < 2) || (i == kTimedPoison && left < 5))) {
            left = 0;
            m_rgItems[kAntidoteItem]--;
            SetSuitUpdate("!HEV_HEAL4", SUIT_SENTENCE, SUIT_REPEAT_OK);
        }
        if (left > 1) {
            left--;
        } else {
            m_bitsDamageType &= ~bit;
            left = 0;
        }
    }
}

// Without allowNegative a loss stops at zero: 3 frags and a score of -5 leave 0, and a count
// already below zero stays as it is. The new total goes to all clients.
void CBasePlayer::AddPoints(int score, int allowNegative) {
    entvars_s* vars = m_pevSelf;
    if (score < 0 && !allowNegative) {
        if (vars->frags < 0) return;
        if (-score > vars->frags) score = -static_cast<int>(vars->frags);
    }
    vars->frags += score;
    MESSAGE_BEGIN(kScoreDestination, gmsgScoreInfo);
    WRITE_BYTE(ENTINDEX(edict()));
    WRITE_SHORT(static_cast<int>(vars->frags));
    WRITE_SHORT(m_iDeathCount);
    WRITE_SHORT(0);
    WRITE_SHORT(g_pGameRules ? g_pGameRules->GetTeamIndex(m_szTeam) + 1 : 0);
    MESSAGE_END();
}

// Skips the caller, whose own points need a separate AddPoints. Player indices start at 1, so
// max_clients itself is included.
void CBasePlayer::AddPointsToTeam(int score, int allowNegative) {
    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* other = ToBasePlayer(UTIL_PlayerByIndex(i));
        if (!other || other == this || !g_pGameRules) continue;
        if (g_pGameRules->PlayerRelationship(this, other) == RELATION_TEAMMATE) other->AddPoints(score, allowNegative);
    }
}
