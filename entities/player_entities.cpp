// monster_hevsuit_dead, player_weaponstrip, player_loadsaved and
// info_intermission.
#include "entities/player_entities.h"

#include "engine/combat.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "util.h"

// Holds four independent map entities: a posed dead body, a weapon strip, a timed reload and an
// intermission viewpoint. The reload is a chain of thinks: Use fades the screen and schedules
// MessageThink, which shows the text and then schedules LoadThink or calls it directly. The
// intermission spot works out its view angles once, in a delayed think, so that its target exists
// by then.
LINK_ENTITY_TO_CLASS(monster_hevsuit_dead, CDeadHEV);
LINK_ENTITY_TO_CLASS(player_weaponstrip, CStripWeapons);
LINK_ENTITY_TO_CLASS(player_loadsaved, CRevertSaved);
LINK_ENTITY_TO_CLASS(info_intermission, CInfoIntermission);

// The "pose" key is an index into this list, so reordering it changes the bodies in existing maps.
const char* const CDeadHEV::m_szPoses[DEAD_HEV_POSES] = {"deadback", "deadsitting", "deadstomach", "deadtable"};

namespace {

// The bright particle field that marks a body with a bad pose.
constexpr int kBrightField = 1;

// The first client, when it is a player.
CBasePlayer* FirstPlayer() {
    // Client indices start at 1. The cast relies on the IsPlayer test before it.
    CBaseEntity* entity = UTIL_PlayerByIndex(1);
    return (entity && entity->IsPlayer()) ? static_cast<CBasePlayer*>(entity) : nullptr;
}

}  // namespace

// ---- monster_hevsuit_dead ------------------------------------------------------------

void CDeadHEV::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "pose")) {
        m_iDeadPose = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseMonster::KeyValue(kv);
    }
}

void CDeadHEV::Spawn() {
    PRECACHE_MODEL("models/player.mdl");
    SET_MODEL(edict(), "models/player.mdl");
    entvars_s* vars = m_pevSelf;
    vars->effects = 0;
    vars->yaw_speed = 8;
    vars->body = 1;
    m_iBloodColor = BLOOD_COLOR_RED;
    // A pose outside the table is a bad pose.
    const bool known = m_iDeadPose >= 0 && m_iDeadPose < DEAD_HEV_POSES;
    vars->sequence = known ? LookupSequence(m_szPoses[m_iDeadPose]) : -1;
    // -1 stands both for a pose outside the table and for a sequence the model lacks. Either way
    // the body still spawns, with sequence 0 and the marking effect.
    if (vars->sequence == -1) {
        ALERT(at_console, "Dead hevsuit with bad pose\n");
        vars->sequence = 0;
        vars->effects = kBrightField;
    }
    vars->health = 8;
    MonsterInitDead();
}

// ---- player_weaponstrip ------------------------------------------------------------------

void CStripWeapons::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    CBasePlayer* player = nullptr;
    // A player who sets this off is the one stripped. With any other activator the first player is
    // taken in single play, but nobody in deathmatch, where picking one would be arbitrary.
    if (activator && activator->IsPlayer())
        player = static_cast<CBasePlayer*>(activator);
    else if (!GameRulesIsDeathmatch())
        player = FirstPlayer();
    if (player) player->RemoveAllItems(0);  // the suit stays
}

// ---- player_loadsaved ----------------------------------------------------------------------

SAVE_TABLE(CRevertSaved) = {
    SAVE_FIELD(CRevertSaved, m_messageTime, FIELD_FLOAT),
    SAVE_FIELD(CRevertSaved, m_loadTime, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CRevertSaved, CPointEntity);

void CRevertSaved::KeyValue(KeyValueData_s* kv) {
    entvars_s* vars = m_pevSelf;
    float* field = nullptr;
    // The fade duration and hold time are kept in dmg_take and dmg_save, where Use reads them;
    // only the two delays have fields of their own.
    if (FStrEq(kv->key_name, "duration")) field = &vars->dmg_take;
    else if (FStrEq(kv->key_name, "holdtime")) field = &vars->dmg_save;
    else if (FStrEq(kv->key_name, "messagetime")) field = &m_messageTime;
    else if (FStrEq(kv->key_name, "loadtime")) field = &m_loadTime;
    if (!field) return;
    *field = UTIL_StringToFloat(kv->value);
    kv->handled = 1;
}

void CRevertSaved::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const entvars_s* vars = m_pevSelf;
    UTIL_ScreenFadeAll(vars->rendercolor, vars->dmg_take, vars->dmg_save, static_cast<int>(vars->renderamt), FFADE_OUT);
    // A second use before the load overwrites the think and its time, so the sequence starts over
    // from the message.
    SetThink(&CRevertSaved::MessageThink);
    m_pevSelf->nextthink = gpGlobals->time + m_messageTime;
}

void CRevertSaved::MessageThink() {
    UTIL_ShowMessageAll(FStringNull(m_pevSelf->message) ? "" : STRING(m_pevSelf->message));
    // Both delays count from the use: with a message time of 2 and a load time of 5, the load
    // comes 3 seconds after the message. A load time no later than the message loads at once.
    const float later = m_loadTime - m_messageTime;
    if (later > 0) {
        SetThink(&CRevertSaved::LoadThink);
        m_pevSelf->nextthink = gpGlobals->time + later;
    } else {
        LoadThink();
    }
}

void CRevertSaved::LoadThink() {
    // In deathmatch the fade and the message still appear, but nothing is reloaded.
    if (gpGlobals->deathmatch == 0) SERVER_COMMAND("reload\n");
}

// ---- info_intermission ---------------------------------------------------------------------

void CInfoIntermission::Spawn() {
    entvars_s* vars = m_pevSelf;
    UTIL_SetOrigin(vars, vars->origin);
    vars->solid = SOLID_NOT;
    vars->effects = EF_NODRAW;
    vars->v_angle = Vector();
    // Its target has spawned by then.
    vars->nextthink = gpGlobals->time + 2;
}

// Runs once, as no further think is set; a target that moves later is not followed.
void CInfoIntermission::Think() {
    entvars_s* vars = m_pevSelf;
    if (FStringNull(vars->target) || !*STRING(vars->target)) return;  // no target: the view stays level
    edict_s* target = FIND_ENTITY_BY_STRING(nullptr, "targetname", STRING(vars->target));
    if (FNullEnt(target)) return;
    vars->v_angle = UTIL_VecToAngles((target->vars.origin - vars->origin).Normalize());
    // View pitch is positive downwards while UTIL_VecToAngles gives it positive upwards: a target
    // 45 degrees above yields 45 and has to become -45.
    vars->v_angle.x = -vars->v_angle.x;
}
