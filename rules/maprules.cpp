/*
 * Gives map makers entities that score, end the match, show text, sort players by team, count and
 * equip. Settings arrive as key/value pairs, and the work is done when an entity is used, in most
 * classes only after CanFireForActivator has asked the master. Results go to the activator, to
 * g_pGameRules or on to further targets, so the entities can be chained: a zone sends its head
 * counts with USE_SET, which a counter takes as its new value and a team master as an order to
 * change its team. Several remove themselves after firing if their fire-once flag is set.
 */
#include "rules/maprules.h"

#include <cstring>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "entities/triggers.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "rules/match_clock.h"

// The left name is the one a map spells, so changing it breaks the maps that use it.
LINK_ENTITY_TO_CLASS(game_score, CGameScore);
LINK_ENTITY_TO_CLASS(game_end, CGameEnd);
LINK_ENTITY_TO_CLASS(game_text, CGameText);
LINK_ENTITY_TO_CLASS(game_team_master, CGameTeamMaster);
LINK_ENTITY_TO_CLASS(game_team_set, CGameTeamSet);
LINK_ENTITY_TO_CLASS(game_zone_player, CGamePlayerZone);
LINK_ENTITY_TO_CLASS(game_player_hurt, CGamePlayerHurt);
LINK_ENTITY_TO_CLASS(game_counter, CGameCounter);
LINK_ENTITY_TO_CLASS(game_counter_set, CGameCounterSet);
LINK_ENTITY_TO_CLASS(game_player_equip, CGamePlayerEquip);
LINK_ENTITY_TO_CLASS(game_player_team, CGamePlayerTeam);

namespace {

bool Flag(CBaseEntity* entity, int flag) { return (entity->m_pevSelf->spawnflags & flag) != 0; }
bool IsAPlayer(CBaseEntity* entity) { return entity && entity->IsPlayer(); }
int Whole(float value) { return WholePart(value); }

// An unset or empty name fires nothing, which lets callers pass optional targets without a test of
// their own.
void FireNamed(string_t name, CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) {
    if (FStringNull(name) || !STRING(name)[0]) return;
    FireTargets(STRING(name), activator, caller, useType, value);
}

// Each number keeps only its low byte: 255 stays 255, but 256 becomes 0 and 300 becomes 44.
hudcolor_s ColourOf(const char* text) {
    int rgba[4] = {};
    UTIL_StringToIntArray(rgba, 4, text);
    return hudcolor_s{static_cast<unsigned char>(rgba[0] & 0xFF), static_cast<unsigned char>(rgba[1] & 0xFF),
                      static_cast<unsigned char>(rgba[2] & 0xFF), static_cast<unsigned char>(rgba[3] & 0xFF)};
}

}  // namespace

// ---- the bases -----------------------------------------------------------------------------

SAVE_TABLE(CRuleEntity) = {
    SAVE_FIELD(CRuleEntity, m_iszMaster, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CRuleEntity, CBaseEntity);

// A rule entity has no body in the world: nothing collides with it, it does not move and it is not
// drawn.
void CRuleEntity::Spawn() {
    m_pevSelf->solid = SOLID_NOT;
    m_pevSelf->movetype = MOVETYPE_NONE;
    m_pevSelf->effects = EF_NODRAW;
}

void CRuleEntity::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "master")) {
        m_iszMaster = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

// Without a master everyone may fire. The activator can be null and is handed to the master as it
// is, so callers must still test it before using it.
int CRuleEntity::CanFireForActivator(CBaseEntity* activator) {
    if (FStringNull(m_iszMaster)) return 1;
    return UTIL_IsMasterTriggered(m_iszMaster, activator) ? 1 : 0;
}

// Drops a model the map may have set, since a point entity has no use for one.
void CRulePointEntity::Spawn() {
    CRuleEntity::Spawn();
    m_pevSelf->frame = 0;
    m_pevSelf->model = 0;
}

void CRuleBrushEntity::Spawn() {
    // A zone without a brush stays without a model: nobody is ever inside it.
    if (!FStringNull(m_pevSelf->model) && STRING(m_pevSelf->model)[0])
        SET_MODEL(edict(), STRING(m_pevSelf->model));
    else
        ALERT(at_aiconsole, "%s without a brush: nobody is inside it\n", STRING(m_pevSelf->classname));
    // Runs after the model is set: the brush becomes unsolid and invisible but keeps its model,
    // which CGamePlayerZone needs for its traces.
    CRuleEntity::Spawn();
}

// ---- game_score, game_end ---------------------------------------------------------------

void CGameScore::Spawn() { CRulePointEntity::Spawn(); }

void CGameScore::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "points")) {
        // The points are kept in the entity's own frags, from which Use reads them back as a whole
        // number.
        m_pevSelf->frags = static_cast<float>(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CRulePointEntity::KeyValue(kv);
    }
}

void CGameScore::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    // Only a player can score; any other activator is ignored, even when the master agrees.
    if (!CanFireForActivator(activator) || !IsAPlayer(activator)) return;
    const int points = Whole(m_pevSelf->frags);
    const int allowNegative = Flag(this, SF_SCORE_NEGATIVE) ? 1 : 0;
    if (Flag(this, SF_SCORE_TEAM))
        activator->AddPointsToTeam(points, allowNegative);
    else
        activator->AddPoints(points, allowNegative);
}

void CGameEnd::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    // The activator need not be a player here, so a timer or another trigger can end the match
    // too.
    if (!CanFireForActivator(activator)) return;
    if (g_pGameRules) g_pGameRules->EndMultiplayerGame();
}

// ---- game_text ---------------------------------------------------------------------------

SAVE_TABLE(CGameText) = {
    SAVE_ARRAY(CGameText, m_textParms, FIELD_CHARACTER, static_cast<int>(sizeof(hudtextparms_s))),
};
// The settings are saved as the raw bytes of hudtextparms_s, so a change to the layout of that
// struct changes what an existing save restores.
IMPLEMENT_SAVE_RESTORE(CGameText, CRulePointEntity);

void CGameText::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    hudtextparms_s& p = m_textParms;
    kv->handled = 1;
    if (FStrEq(key, "channel"))
        p.channel = UTIL_StringToInt(kv->value);
    else if (FStrEq(key, "x"))
        p.x = UTIL_StringToFloat(kv->value);
    else if (FStrEq(key, "y"))
        p.y = UTIL_StringToFloat(kv->value);
    else if (FStrEq(key, "effect"))
        p.effect = UTIL_StringToInt(kv->value);
    else if (FStrEq(key, "color"))
        p.color1 = ColourOf(kv->value);
    else if (FStrEq(key, "color2"))
        p.color2 = ColourOf(kv->value);
    else if (FStrEq(key, "fadein"))
        p.fadein = UTIL_StringToFloat(kv->value);
    else if (FStrEq(key, "fadeout"))
        p.fadeout = UTIL_StringToFloat(kv->value);
    else if (FStrEq(key, "holdtime"))
        p.holdtime = UTIL_StringToFloat(kv->value);
    else if (FStrEq(key, "fxtime"))
        p.fxtime = UTIL_StringToFloat(kv->value);
    else
        CRulePointEntity::KeyValue(kv);
}

void CGameText::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    if (!CanFireForActivator(activator)) return;
    // An unset message is shown as empty text. Without the all-players flag only the activator
    // sees it, and an activator that is no network client means nobody does.
    const char* text = FStringNull(m_pevSelf->message) ? "" : STRING(m_pevSelf->message);
    if (Flag(this, SF_ENVTEXT_ALLPLAYERS))
        UTIL_HudMessageAll(m_textParms, text);
    else if (activator && activator->IsNetClient())
        UTIL_HudMessage(activator, m_textParms, text);
}

// ---- game_team_master, game_team_set -----------------------------------------------------

void CGameTeamMaster::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "teamindex")) {
        m_iTeam = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "triggerstate")) {
        m_useTypeOnFire = TriggerStateUseType(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CRulePointEntity::KeyValue(kv);
    }
}

const char* CGameTeamMaster::TeamID() {
    // A negative index stands for "no team" and reads as the empty name.
    if (m_iTeam < 0 || !g_pGameRules) return "";
    return g_pGameRules->GetIndexedTeamName(m_iTeam);
}

int CGameTeamMaster::TeamMatch(CBaseEntity* entity) {
    // The any-team flag counts only while no team is set; once an index is given, the names must
    // match. This is also the only way a null entity can match.
    if (m_iTeam < 0 && Flag(this, SF_TEAMMASTER_ANYTEAM)) return 1;
    if (!entity) return 0;
    return UTIL_TeamsMatch(entity->TeamID(), TeamID()) ? 1 : 0;
}

void CGameTeamMaster::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) {
    if (!CanFireForActivator(activator)) return;
    // USE_SET reprograms the master instead of firing it: a negative value clears the team, any
    // other value takes over the activator's team. The number itself is not used as an index, and
    // no targets fire.
    if (useType == USE_SET) {
        if (value < 0)
            m_iTeam = -1;
        else
            m_iTeam = g_pGameRules ? g_pGameRules->GetTeamIndex(activator ? activator->TeamID() : "") : -1;
        return;
    }
    if (!TeamMatch(activator)) return;
    // Targets receive the use type chosen by "triggerstate", not the one this entity was used
    // with.
    SUB_UseTargets(activator, m_useTypeOnFire, value);
    if (Flag(this, SF_TEAMMASTER_FIREONCE)) UTIL_Remove(this);
}

void CGameTeamSet::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    if (!CanFireForActivator(activator)) return;
    // The value is an order to a CGameTeamMaster: -1 makes it forget its team, 0 makes it adopt
    // the activator's.
    SUB_UseTargets(activator, USE_SET, Flag(this, SF_TEAMSET_CLEARTEAM) ? -1.0f : 0.0f);
    if (Flag(this, SF_TEAMSET_FIREONCE)) UTIL_Remove(this);
}

// ---- game_zone_player ----------------------------------------------------------------------

SAVE_TABLE(CGamePlayerZone) = {
    SAVE_FIELD(CGamePlayerZone, m_iszInTarget, FIELD_STRING),
    SAVE_FIELD(CGamePlayerZone, m_iszOutTarget, FIELD_STRING),
    SAVE_FIELD(CGamePlayerZone, m_iszInCount, FIELD_STRING),
    SAVE_FIELD(CGamePlayerZone, m_iszOutCount, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CGamePlayerZone, CRuleBrushEntity);

void CGamePlayerZone::KeyValue(KeyValueData_s* kv) {
    // The pointer picks which of the four names the key sets, so the allocation and the handled
    // mark are written once.
    string_t* field = nullptr;
    if (FStrEq(kv->key_name, "intarget")) field = &m_iszInTarget;
    else if (FStrEq(kv->key_name, "outtarget")) field = &m_iszOutTarget;
    else if (FStrEq(kv->key_name, "incount")) field = &m_iszInCount;
    else if (FStrEq(kv->key_name, "outcount")) field = &m_iszOutCount;
    if (!field) {
        CRuleBrushEntity::KeyValue(kv);
        return;
    }
    *field = ALLOC_STRING(kv->value);
    kv->handled = 1;
}

// Takes a census at the moment of use; nothing is tracked between uses. Every connected player is
// sorted as inside or outside and fires the matching target with himself as the activator, and the
// two totals go out afterwards.
void CGamePlayerZone::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) {
    if (!CanFireForActivator(activator)) return;
    // Without a brush there is nothing to trace against, so every player counts as outside.
    const bool hasBrush = m_pevSelf->modelindex != 0 && !FStringNull(m_pevSelf->model);
    int inCount = 0;
    int outCount = 0;
    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBaseEntity* player = UTIL_PlayerByIndex(i);
        if (!player) continue;
        bool inside = false;
        if (hasBrush) {
            TraceResult tr{};
            // The hull follows the player's stance, so a ducking player is tested with his smaller
            // box.
            const int hull = (player->m_pevSelf->flags & FL_DUCKING) ? 3 : 1;
            // Start and end are the same point, so the trace does not travel: start_solid alone
            // tells whether the player's hull overlaps the brush.
            UTIL_TraceModel(player->m_pevSelf->origin, player->m_pevSelf->origin, hull, edict(), &tr);
            inside = tr.start_solid != 0;
        }
        if (inside) {
            inCount++;
            FireNamed(m_iszInTarget, player, activator, useType, value);
        } else {
            outCount++;
            FireNamed(m_iszOutTarget, player, activator, useType, value);
        }
    }
    // Totals are sent even when they are 0, so a counter does not keep an old number. With five
    // players, three of them inside, the targets receive 3 and 2. The zone is the caller and the
    // original activator is passed on.
    FireNamed(m_iszInCount, activator, this, USE_SET, static_cast<float>(inCount));
    FireNamed(m_iszOutCount, activator, this, USE_SET, static_cast<float>(outCount));
}

// ---- game_player_hurt, game_counter, game_counter_set ----------------------------------------

void CGamePlayerHurt::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) {
    if (!CanFireForActivator(activator)) return;
    if (IsAPlayer(activator)) {
        // Negative damage heals: -10 gives 10 health. The sign is turned because TakeHealth is
        // given the amount to add.
        if (m_pevSelf->dmg < 0)
            activator->TakeHealth(-m_pevSelf->dmg, 0);
        else
            activator->TakeDamage(m_pevSelf, m_pevSelf, m_pevSelf->dmg, 0);
    }
    // Outside the player test on purpose of order: the targets fire for any activator the master
    // permits, hurt or not.
    SUB_UseTargets(activator, useType, value);
    if (Flag(this, SF_PKILL_FIREONCE)) UTIL_Remove(this);
}

// Here dmg is not damage but the place where the starting count is kept, in whole numbers, for the
// reset in Use.
void CGameCounter::Spawn() {
    // The initial count, to start again from.
    m_pevSelf->dmg = static_cast<float>(Whole(m_pevSelf->frags));
    CRulePointEntity::Spawn();
}

// Counts in frags and fires when the count equals health, the goal. With a goal of 3 and a count
// of 2, USE_ON or USE_TOGGLE reaches 3 and fires.
void CGameCounter::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) {
    if (!CanFireForActivator(activator)) return;
    switch (useType) {
        case USE_OFF: m_pevSelf->frags -= 1; break;
        case USE_ON:
        case USE_TOGGLE: m_pevSelf->frags += 1; break;
        case USE_SET: m_pevSelf->frags = static_cast<float>(Whole(value)); break;
        default: break;
    }
    // Only equality fires: a USE_SET that jumps from 2 to 5 passes a goal of 3 silently. Both
    // sides are cut to whole numbers, so fractions cannot prevent a match.
    if (Whole(m_pevSelf->frags) != Whole(m_pevSelf->health)) return;
    SUB_UseTargets(activator, USE_TOGGLE, 0);
    if (Flag(this, SF_GAMECOUNT_FIREONCE)) UTIL_Remove(this);
    // Going back to the starting count lets the same goal be reached again.
    if (Flag(this, SF_GAMECOUNT_RESET)) m_pevSelf->frags = m_pevSelf->dmg;
}

void CGameCounterSet::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    if (!CanFireForActivator(activator)) return;
    // The entity's own frags is the number sent; a game_counter cuts it to a whole number, stores
    // it and may fire at once if it equals the goal.
    SUB_UseTargets(activator, USE_SET, m_pevSelf->frags);
    if (Flag(this, SF_GAMECOUNTSET_FIREONCE)) UTIL_Remove(this);
}

// ---- game_player_equip -------------------------------------------------------------------

void CGamePlayerEquip::Spawn() {
    CRulePointEntity::Spawn();
    Precache();
}

// What the map names is given when players spawn, after the level's spawn
// phase, when nothing may be precached any more: the classes are precached
// here, as the world precaches the weapons.
void CGamePlayerEquip::Precache() {
    // The first empty slot ends the list. KeyValue fills the slots from the front, so there are no
    // gaps that could hide later items.
    for (int i = 0; i < MAX_EQUIP && !FStringNull(m_iszItemNames[i]); ++i) UTIL_PrecacheOther(STRING(m_iszItemNames[i]));
}

void CGamePlayerEquip::KeyValue(KeyValueData_s* kv) {
    // The base classes go first, so their keys are not mistaken for items. Whatever they leave
    // unhandled is read as an item's class name, with the value as its count.
    CRulePointEntity::KeyValue(kv);
    if (kv->handled) return;
    for (int i = 0; i < MAX_EQUIP; ++i) {
        // Takes the first free slot. When all MAX_EQUIP slots are used the loop runs out and the
        // key stays unhandled.
        if (!FStringNull(m_iszItemNames[i])) continue;
        char name[128];
        UTIL_StripToken(kv->key_name, name, static_cast<int>(sizeof(name)));
        m_iszItemNames[i] = ALLOC_STRING(name);
        const int count = UTIL_StringToInt(kv->value);
        // At least one is given: a count of 0 or -2 becomes 1.
        m_iItemCounts[i] = count < 1 ? 1 : count;
        kv->handled = 1;
        return;
    }
}

void CGamePlayerEquip::Touch(CBaseEntity* other) {
    // The use-only flag shuts out touches, leaving Use as the way to be equipped.
    if (!CanFireForActivator(other) || Flag(this, SF_PLAYEREQUIP_USEONLY)) return;
    EquipPlayer(other);
}

void CGamePlayerEquip::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) { EquipPlayer(activator); }

void CGamePlayerEquip::EquipPlayer(CBaseEntity* entity) {
    // The cast below is valid only for players, so this test has to stay ahead of it.
    if (!IsAPlayer(entity)) return;
    CBasePlayer* player = static_cast<CBasePlayer*>(entity);
    for (int i = 0; i < MAX_EQUIP && !FStringNull(m_iszItemNames[i]); ++i) {
        // Each count stops at the first item the player did not take (or that
        // could not be created): the rest would only pile up at his feet, and
        // a count of thousands ran the engine out of edicts.
        for (int j = 0; j < m_iItemCounts[i]; ++j)
            if (!player->GiveNamedItemIfTaken(STRING(m_iszItemNames[i]))) break;
    }
}

// ---- game_player_team --------------------------------------------------------------------

const char* CGamePlayerTeam::TargetTeamName(const char* targetName) {
    // Walks all entities of that name and answers the team of the first game_team_master; others
    // sharing the name are passed over. Null means no master was found, which differs from the
    // empty name of a master without a team.
    if (!targetName || !targetName[0]) return nullptr;
    for (CBaseEntity* target = UTIL_FindEntityByTargetname(nullptr, targetName); target;
         target = UTIL_FindEntityByTargetname(target, targetName))
        if (FClassnameIs(target->m_pevSelf, "game_team_master")) return target->TeamID();
    return nullptr;
}

void CGamePlayerTeam::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    if (!CanFireForActivator(activator)) return;
    if (IsAPlayer(activator) && g_pGameRules) {
        const char* team =
            TargetTeamName(FStringNull(m_pevSelf->target) ? nullptr : STRING(m_pevSelf->target));
        // Only null leaves the player's team alone; an empty team name is still handed to the
        // rules.
        if (team)
            g_pGameRules->ChangePlayerTeam(static_cast<CBasePlayer*>(activator), team, Flag(this, SF_PTEAM_KILL) ? 1 : 0,
                                           Flag(this, SF_PTEAM_GIB) ? 1 : 0);
    }
    // Reached whenever the master permits, so the entity is used up even if no team was changed.
    if (Flag(this, SF_PTEAM_FIREONCE)) UTIL_Remove(this);
}
