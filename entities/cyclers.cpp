// Cyclers: model and sprite viewers that step through their sequences or
// frames when shot or used, a weapon that plays a model's sequences in the
// player's hands, and a smoking wreck.
#include "entities/cyclers.h"

#include <cmath>

#include "engine/level_precache.h"
#include "player/player.h"
#include "util.h"

// Most of these entities are driven by a think that rearms itself and by a few fields that say
// what to show. The model cyclers share CCycler, where m_animate chooses between running and
// paused: use flips it, and a hit moves to the next sequence or, when paused, a little further in
// the current one. The sprite viewer follows the same scheme with frames it counts itself. The
// weapon keeps the name and index of its model aside and lends them to the player's view or to a
// sequence lookup. The wreck puffs smoke until its dmgtime, if it has one.
LINK_ENTITY_TO_CLASS(cycler, CGenericCycler);
LINK_ENTITY_TO_CLASS(cycler_prdroid, CCyclerProbe);
LINK_ENTITY_TO_CLASS(cycler_sprite, CCyclerSprite);
LINK_ENTITY_TO_CLASS(cycler_weapon, CWeaponCycler);
LINK_ENTITY_TO_CLASS(cycler_wreckage, CWreckage);

// ---- model cyclers -----------------------------------------------------------------------

SAVE_TABLE(CCycler) = {
    SAVE_FIELD(CCycler, m_animate, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CCycler, CBaseMonster);

// The model is set before CCycler::Spawn, which reads the sequence data from it, and the size
// comes last so that the box given here is the one that stays.
void CCycler::GenericCyclerSpawn(const char* model, const Vector& mins, const Vector& maxs) {
    entvars_s* vars = m_pevSelf;
    if (!model || !*model) {
        ALERT(at_error, "cycler at %.0f %.0f %0.f missing modelname", vars->origin.x, vars->origin.y, vars->origin.z);
        // With no model there is nothing to show, so the entity is removed and the rest of the
        // setup must not run on it.
        REMOVE_ENTITY(edict());
        return;
    }
    vars->classname = MAKE_STRING("cycler");
    PRECACHE_MODEL(model);
    SET_MODEL(edict(), model);
    // Named with its class on purpose: the derived Spawn methods call this function, and a virtual
    // call would lead back into them without end.
    CCycler::Spawn();
    UTIL_SetSize(vars, mins, maxs);
}

void CCycler::Spawn() {
    entvars_s* vars = m_pevSelf;
    InitBoneControllers();
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_SLIDEBOX;
    vars->effects = 0;
    vars->yaw_speed = 5;
    // TakeDamage below never subtracts from this; hits only step the animation.
    vars->health = 80000;
    vars->takedamage = DAMAGE_YES;
    vars->ideal_yaw = vars->angles.y;
    ChangeYaw(360);
    m_flFrameRate = 75;
    m_flGroundSpeed = 0;
    vars->nextthink += 1.0f;
    ResetSequenceInfo();
    // A sequence or frame already set, for instance by the map, asks for a still pose: with
    // sequence 3 the cycler starts paused on it. With both at 0 it starts running.
    if (vars->sequence != 0 || vars->frame != 0) {
        m_animate = 0;
        vars->framerate = 0;
    } else {
        m_animate = 1;
    }
}

void CGenericCycler::Spawn() {
    // An unset model is passed on as an empty name, which GenericCyclerSpawn reports and removes.
    GenericCyclerSpawn(FStringNull(m_pevSelf->model) ? "" : STRING(m_pevSelf->model), Vector(-16, -16, 0),
                       Vector(16, 16, 72));
}

void CCyclerProbe::Spawn() {
    // The box reaches 16 units below the origin, so the origin is raised by as much: placed at
    // height 100 it moves to 116 and the box spans 100 to 132.
    m_pevSelf->origin = m_pevSelf->origin + Vector(0, 0, 16);
    GenericCyclerSpawn("models/prdroid.mdl", Vector(-16, -16, -16), Vector(16, 16, 16));
}

void CCycler::Think() {
    entvars_s* vars = m_pevSelf;
    vars->nextthink = gpGlobals->time + 0.1f;
    if (m_animate) StudioFrameAdvance();
    // A looping sequence needs no restart. A paused cycler can get here too, once hits have
    // stepped it to the end.
    if (m_fSequenceFinished && !m_fSequenceLoops) {
        // Played out: from the start again.
        vars->animtime = gpGlobals->time;
        vars->framerate = 1.0f;
        m_fSequenceFinished = 0;
        m_flLastEventCheck = gpGlobals->time;
        vars->frame = 0;
        // A paused cycler goes back to the first frame but must not start running.
        if (!m_animate) vars->framerate = 0;
    }
}

// The framerate is changed along with the flag, so that the model stops or runs together with the
// frame advance in Think.
void CCycler::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    m_animate = !m_animate;
    m_pevSelf->framerate = m_animate ? 1.0f : 0.0f;
}

// The damage is ignored and 0 returned; a hit serves only as a button.
int CCycler::TakeDamage(entvars_s*, entvars_s*, float, int) {
    entvars_s* vars = m_pevSelf;
    if (m_animate) {
        vars->sequence++;
        ResetSequenceInfo();
        // A frame rate of 0 after ResetSequenceInfo is taken to mean that the model has no such
        // sequence. With five sequences, a hit during number 4 asks for 5 and ends up at 0.
        if (m_flFrameRate == 0) {
            // Past the last sequence.
            vars->sequence = 0;
            ResetSequenceInfo();
        }
        vars->frame = 0;
    } else {
        // Paused: a tenth of a second per hit.
        vars->framerate = 1.0f;
        // The rate is 1 only around this call, so that the step moves the frame while the cycler
        // stays paused.
        StudioFrameAdvance(0.1f);
        vars->framerate = 0;
        ALERT(at_console, "sequence: %d, frame %.0f\n", vars->sequence, vars->frame);
    }
    return 0;
}

// ---- cycler_sprite ------------------------------------------------------------------------

SAVE_TABLE(CCyclerSprite) = {
    SAVE_FIELD(CCyclerSprite, m_animate, FIELD_INTEGER),
    SAVE_FIELD(CCyclerSprite, m_lastTime, FIELD_TIME),
    SAVE_FIELD(CCyclerSprite, m_maxFrame, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CCyclerSprite, CBaseEntity);

void CCyclerSprite::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_SLIDEBOX;
    vars->frame = 0;
    vars->takedamage = DAMAGE_YES;
    vars->effects = 0;
    m_animate = 1;
    vars->nextthink = gpGlobals->time + 0.1f;
    // Think measures its step from here; left at 0, the first step would cover the whole time
    // since the level began.
    m_lastTime = gpGlobals->time;
    const char* model = FStringNull(vars->model) ? "" : STRING(vars->model);
    if (*model) {
        PRECACHE_MODEL(model);
        SET_MODEL(edict(), model);
    }
    // The index of the last frame, so ten frames give 9.
    m_maxFrame = static_cast<float>(MODEL_FRAME_COUNT(vars->modelindex) - 1);
}

// The step is the framerate times the time passed: at 10 frames a second, 0.1 seconds is one
// frame. Nothing moves unless m_maxFrame is above 1, which takes at least three frames.
void CCyclerSprite::Think() {
    if (m_animate && m_maxFrame > 1) Animate(m_pevSelf->framerate * (gpGlobals->time - m_lastTime));
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
    // Updated while paused as well, so that resuming does not jump over the time spent standing
    // still.
    m_lastTime = gpGlobals->time;
}

void CCyclerSprite::Animate(float frames) {
    m_pevSelf->frame += frames;
    // Wraps and keeps the fraction: with m_maxFrame 9, frame 8.5 plus 1 becomes 0.5. The test
    // keeps fmod from a divisor of 0, which would give NaN.
    if (m_maxFrame > 0) m_pevSelf->frame = std::fmod(m_pevSelf->frame, m_maxFrame);
}

void CCyclerSprite::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    m_animate = !m_animate;
    ALERT(at_console, "Sprite: %s\n", FStringNull(m_pevSelf->model) ? "" : STRING(m_pevSelf->model));
}

int CCyclerSprite::TakeDamage(entvars_s*, entvars_s*, float, int) {
    // One whole frame per hit, whether the sprite is running or paused.
    if (m_maxFrame > 1) Animate(1);
    return 1;
}

// ---- cycler_weapon ----------------------------------------------------------------------------

namespace {

constexpr float kWeaponCyclerDeployDelay = 1.0f;
constexpr float kWeaponCyclerHolsterDelay = 0.5f;
constexpr float kWeaponCyclerAttackDelay = 0.3f;
constexpr int kWeaponCyclerSequences = 8;  // the secondary attack steps through the first eight

}  // namespace

// The model goes with the weapon through a saved game: once it is carried
// nothing else holds the name. Its index is the level's, looked up again.
SAVE_TABLE(CWeaponCycler) = {
    SAVE_FIELD(CWeaponCycler, m_iszCycledModel, FIELD_MODELNAME),
};
SAVE_TABLE_COUNT(CWeaponCycler);

int CWeaponCycler::Save(CSave& save) {
    if (!CBasePlayerWeapon::Save(save)) return 0;
    return save.WriteFields("CWeaponCycler", this, m_SaveData, m_SaveDataCount);
}

int CWeaponCycler::Restore(CRestore& restore) {
    if (!CBasePlayerWeapon::Restore(restore)) return 0;
    // The name has to be read before the index can be looked up from it; without a name the index
    // is 0.
    const int status = restore.ReadFields("CWeaponCycler", this, m_SaveData, m_SaveDataCount);
    m_iCycledModelIndex =
        !FStringNull(m_iszCycledModel) && *STRING(m_iszCycledModel) ? MODEL_INDEX(STRING(m_iszCycledModel)) : 0;
    return status;
}

void CWeaponCycler::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_SLIDEBOX;
    vars->movetype = MOVETYPE_NONE;
    // Without a model it is a pick-up that shows nothing: an empty name is
    // neither precached nor set (a copy made for a respawn has none either).
    if (!FStringNull(vars->model) && *STRING(vars->model)) {
        PRECACHE_MODEL(STRING(vars->model));
        SET_MODEL(edict(), STRING(vars->model));
    }
    // Taken after SET_MODEL, which fills in the modelindex. Later code works from these two
    // copies, since SecondaryAttack sets the weapon's own index to 0.
    m_iszCycledModel = vars->model;
    m_iCycledModelIndex = vars->modelindex;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, Vector(-16, -16, 0), Vector(16, 16, 16));
    SetTouch(&CBasePlayerItem::DefaultTouch);
}

// Refused without an owner, whose view model and attack time are set here. The player's delay
// counts from UTIL_WeaponTimeBase, the weapon's own attack delays from Now.
int CWeaponCycler::Deploy() {
    if (!m_pPlayer) return 0;
    m_pPlayer->m_pevSelf->viewmodel = m_iszCycledModel;
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kWeaponCyclerDeployDelay;
    SendWeaponAnim(0);
    m_iClip = 0;
    return 1;
}

void CWeaponCycler::Holster(int) {
    if (m_pPlayer) m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kWeaponCyclerHolsterDelay;
}

// Plays the current sequence again without changing it; only SecondaryAttack steps on.
void CWeaponCycler::PrimaryAttack() {
    SendWeaponAnim(m_pevSelf->sequence);
    m_flNextPrimaryAttack = Now() + kWeaponCyclerAttackDelay;
}

void CWeaponCycler::SecondaryAttack() {
    entvars_s* vars = m_pevSelf;
    // Wide enough that a sequence from a map key cannot overflow.
    vars->sequence = static_cast<int>((static_cast<long long>(vars->sequence) + 1) % kWeaponCyclerSequences);
    // The sequence is read off the cycled model; the weapon itself shows no
    // model in the world, so the index goes back to 0 at once.
    float frameRate = 0;
    float groundSpeed = 0;
    vars->modelindex = m_iCycledModelIndex;
    // The header is found through the entity's modelindex, hence the loan just before. frameRate
    // goes in as 0, so a lookup that fills in nothing counts as past the end: a model with five
    // sequences goes from 4 back to 0, one with more than eight wraps after 7.
    GetSequenceInfo(GET_STUDIO_HEADER(edict()), vars, &frameRate, &groundSpeed);
    vars->modelindex = 0;
    // Past the model's last sequence (or without a model): from the first again.
    if (frameRate == 0) vars->sequence = 0;
    SendWeaponAnim(vars->sequence);
    m_flNextSecondaryAttack = Now() + kWeaponCyclerAttackDelay;
}

// ---- cycler_wreckage ------------------------------------------------------------------------

SAVE_TABLE(CWreckage) = {
    SAVE_FIELD(CWreckage, m_flStartTime, FIELD_TIME),
};
IMPLEMENT_SAVE_RESTORE(CWreckage, CBaseMonster);

void CWreckage::Precache() {
    if (!FStringNull(m_pevSelf->model) && *STRING(m_pevSelf->model)) PRECACHE_MODEL(STRING(m_pevSelf->model));
}

void CWreckage::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_NOT;
    vars->takedamage = DAMAGE_NO;
    vars->frame = 0;
    vars->effects = 0;
    vars->nextthink = gpGlobals->time + 0.1f;
    if (!FStringNull(vars->model) && *STRING(vars->model)) {
        PRECACHE_MODEL(STRING(vars->model));
        SET_MODEL(edict(), STRING(vars->model));
    }
    // Rounded down to a whole second, 12.7 to 12. It serves only as the start of the span by which
    // Think thins the smoke.
    m_flStartTime = std::floor(gpGlobals->time);
}

void CWreckage::Think() {
    StudioFrameAdvance();
    entvars_s* vars = m_pevSelf;
    const float now = gpGlobals->time;
    vars->nextthink = now + 0.2f;
    // A dmgtime of 0 means the wreck smokes without end. Otherwise the chance of a puff is the
    // share of time left: from 12 to 112 the span is 100, so at 37 about three thinks in four give
    // smoke, and at 102 one in ten.
    if (vars->dmgtime != 0) {
        if (vars->dmgtime < now) {
            UTIL_Remove(this);
            // The wreck is on its way out, so no more smoke is sent for it.
            return;
        }
        // The smoke thins out toward the end.
        if (RANDOM_FLOAT(0, vars->dmgtime - m_flStartTime) > vars->dmgtime - now) return;
    }
    // A random point in the wreck's box, used both as the place of the puff and to choose which
    // players are sent it.
    const Vector at(RANDOM_FLOAT(vars->absmin.x, vars->absmax.x), RANDOM_FLOAT(vars->absmin.y, vars->absmax.y),
                    RANDOM_FLOAT(vars->absmin.z, vars->absmax.z));
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, at);
    WRITE_BYTE(TE_SMOKE);
    WRITE_COORD(at.x);
    WRITE_COORD(at.y);
    WRITE_COORD(at.z);
    WRITE_SHORT(g_sModelIndexSmoke);
    // The client reads these fields in a fixed order, so none may be moved or left out. This one
    // is the scale in tenths, 50 to 99 for 5.0 to 9.9; the next is the frame rate, 8 to 11.
    WRITE_BYTE(RANDOM_INT(0, 49) + 50);
    WRITE_BYTE(RANDOM_INT(0, 3) + 8);
    MESSAGE_END();
}
