// func_door, func_water, func_door_rotating and momentary_door. Doors move
// with the toggle moves on their own clock; touch opens a door unless it is
// named (something else opens it) or use-only, a master can lock it, and a
// blocked door hurts what blocks it and turns back.
#include "entities/doors.h"

#include <cmath>

#include "combat.h"
#include "sound.h"
#include "util.h"

// Moves brush doors between two stored ends. Spawn fixes the ends and calls the spawn position the
// bottom. For a sliding or rotating door, a touch or use records the activator, DoorActivate
// checks the master, and DoorGoUp or DoorGoDown starts the travel after naming the handler that
// runs on arrival. DoorHitTop and DoorHitBottom then settle the state, the touch handler and the
// targets to fire, and DoorHitTop also schedules the automatic return. The momentary door has no
// such cycle: its Use turns a fraction directly into a position.
LINK_ENTITY_TO_CLASS(func_door, CBaseDoor);
LINK_ENTITY_TO_CLASS(func_water, CBaseDoor);
LINK_ENTITY_TO_CLASS(func_door_rotating, CRotDoor);
LINK_ENTITY_TO_CLASS(momentary_door, CMomentaryDoor);

namespace {

const char* const kMoveSounds[] = {
    "doors/doormove1.wav", "doors/doormove2.wav", "doors/doormove3.wav", "doors/doormove4.wav", "doors/doormove5.wav",
    "doors/doormove6.wav", "doors/doormove7.wav", "doors/doormove8.wav", "doors/doormove9.wav", "doors/doormove10.wav",
};
const char* const kStopSounds[] = {
    "doors/doorstop1.wav", "doors/doorstop2.wav", "doors/doorstop3.wav", "doors/doorstop4.wav",
    "doors/doorstop5.wav", "doors/doorstop6.wav", "doors/doorstop7.wav", "doors/doorstop8.wav",
};
constexpr int kDoorMoveSounds = 10;
// Momentary doors accept only the first eight move sounds, so numbers 9 and 10 give them the
// silent sound.
constexpr int kMomentaryMoveSounds = 8;
constexpr int kStopSoundCount = 8;
const char* const kNoSound = "common/null.wav";

// Sound number n (1..count) of a table, precached; any other number is the
// silent sound, stored without a precache.
string_t NumberedSound(const char* const* table, int count, int n) {
    // Map numbers start at one and the table at zero: number 3 reads table[2], while 0, the value
    // of an unset key, falls out here.
    if (n < 1 || n > count) return MAKE_STRING(kNoSound);
    PRECACHE_SOUND(table[n - 1]);
    return MAKE_STRING(table[n - 1]);
}

// Keeps the low eight bits of the number, so 255 is the largest value that survives unchanged and
// 256 becomes 0.
unsigned char ByteOf(const char* text) { return static_cast<unsigned char>(UTIL_StringToInt(text)); }

// Ties a map key to the byte it fills, so KeyValue can handle all these keys in one loop. A new
// byte key needs a row here and, to survive a save, a row in the save table.
struct ByteKey {
    const char* key;
    unsigned char CBaseDoor::*member;
};
const ByteKey kDoorByteKeys[] = {
    {"movesnd", &CBaseDoor::m_bMoveSnd},
    {"stopsnd", &CBaseDoor::m_bStopSnd},
    {"healthvalue", &CBaseDoor::m_bHealthValue},
    {"locked_sound", &CBaseDoor::m_bLockedSound},
    {"locked_sentence", &CBaseDoor::m_bLockedSentence},
    {"unlocked_sound", &CBaseDoor::m_bUnlockedSound},
    {"unlocked_sentence", &CBaseDoor::m_bUnlockedSentence},
};

}  // namespace

// ---- func_door -------------------------------------------------------------------------

SAVE_TABLE(CBaseDoor) = {
    SAVE_FIELD(CBaseDoor, m_bHealthValue, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bMoveSnd, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bStopSnd, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bLockedSound, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bLockedSentence, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bUnlockedSound, FIELD_CHARACTER),
    SAVE_FIELD(CBaseDoor, m_bUnlockedSentence, FIELD_CHARACTER),
};
IMPLEMENT_SAVE_RESTORE(CBaseDoor, CBaseToggle);

void CBaseDoor::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "skin")) {
        // Spawn reads this to tell water from a solid door, so it has to be set before the door
        // spawns.
        m_pevSelf->skin = UTIL_StringToInt(kv->value);
        kv->handled = 1;
        return;
    }
    if (FStrEq(kv->key_name, "WaveHeight")) {
        // Stored as an eighth of the key's value: a wave height of 4 becomes a scale of 0.5.
        m_pevSelf->scale = UTIL_StringToFloat(kv->value) * (1.0f / 8.0f);
        kv->handled = 1;
        return;
    }
    for (const ByteKey& row : kDoorByteKeys) {
        if (!FStrEq(kv->key_name, row.key)) continue;
        this->*row.member = ByteOf(kv->value);
        kv->handled = 1;
        return;
    }
    CBaseToggle::KeyValue(kv);
}

// Turns the saved sound numbers back into strings and lock sounds. The record is cleared first,
// which also resets its debounce times.
void CBaseDoor::Precache() {
    entvars_s* vars = m_pevSelf;
    vars->noise1 = NumberedSound(kMoveSounds, kDoorMoveSounds, m_bMoveSnd);
    vars->noise2 = NumberedSound(kStopSounds, kStopSoundCount, m_bStopSnd);
    m_lockSounds = locksounds{};
    SetLockSounds(m_lockSounds, m_bLockedSound, m_bLockedSentence, m_bUnlockedSound, m_bUnlockedSentence);
}

void CBaseDoor::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    SetMovedir(vars);
    if (vars->skin != 0) {
        // A door with contents (water) neither blocks nor makes a sound.
        vars->solid = SOLID_NOT;
        // Keeping silence as a spawn flag lets the move and stop code test one bit through
        // IsSilent.
        vars->spawnflags |= SF_DOOR_SILENT;
    } else {
        vars->solid = (vars->spawnflags & SF_DOOR_PASSABLE) ? SOLID_NOT : SOLID_BSP;
    }
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    // The model gives the entity its box, which MoverOpenPosition measures, so this must come
    // before the ends are computed. With an extent of 66 units along movedir and a lip of 8, the
    // door travels 66 - 2 - 8 = 56 units.
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 100;

    m_vecPosition1 = vars->origin;
    m_vecPosition2 = MoverOpenPosition(vars, m_vecPosition1, m_flLip);
    // The ends are swapped so that the bottom is still the place where the door spawns. With
    // closed at 0 and open at 56, position 1 becomes 56 and position 2 becomes 0, and DoorGoUp
    // then closes the door. Position 1 is read back from the origin because position 2 has already
    // been overwritten.
    if (vars->spawnflags & SF_DOOR_START_OPEN) {
        UTIL_SetOrigin(vars, m_vecPosition2);
        m_vecPosition2 = m_vecPosition1;
        m_vecPosition1 = vars->origin;
    }
    m_toggle_state = TS_AT_BOTTOM;
    if (vars->spawnflags & SF_DOOR_USE_ONLY) SetTouch(nullptr);
    else SetTouch(&CBaseDoor::DoorTouch);
}

// Only a use-only door answers the player's use key; other doors are still reached through Use by
// whatever targets them.
int CBaseDoor::ObjectCaps() {
    const int caps = CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION;
    return (m_pevSelf->spawnflags & SF_DOOR_USE_ONLY) ? caps | FCAP_IMPULSE_USE : caps;
}

// Puts the door at an end at once, with no travel, sound or targets. A state other than TS_AT_TOP
// means the bottom, and m_toggle_state itself is left alone.
void CBaseDoor::SetToggleState(int state) {
    UTIL_SetOrigin(m_pevSelf, state == TS_AT_TOP ? m_vecPosition2 : m_vecPosition1);
}

void CBaseDoor::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    m_hActivator = activator;
    // A moving door ignores the call, and so does an open door that is not a toggle, since that
    // one returns by its wait or stays open. The activator is recorded even then, so the targets
    // fired on arrival name the latest user.
    if (m_toggle_state == TS_AT_BOTTOM || (IsToggle() && m_toggle_state == TS_AT_TOP)) DoorActivate();
}

void CBaseDoor::DoorTouch(CBaseEntity* other) {
    if (!other || !FClassnameIs(other->m_pevSelf, "player")) return;
    // This only plays the locked sound. The refusal comes from DoorActivate, which tests the
    // master again and returns 0, leaving the touch handler in place for another try.
    if (!FStringNull(m_sMaster) && !UTIL_IsMasterTriggered(m_sMaster, other))
        PlayLockSounds(m_pevSelf, &m_lockSounds, 1, 0);
    // A named door is opened by what names it, never by touch.
    if (!FStringNull(m_pevSelf->targetname)) {
        PlayLockSounds(m_pevSelf, &m_lockSounds, 1, 0);
        return;
    }
    m_hActivator = other;
    // DoorActivate does not check whether the door is already moving, so a player who keeps
    // touching it would restart the opening on each contact if the handler stayed.
    if (DoorActivate()) SetTouch(nullptr);  // back when the door comes to rest
}

// Returns 1 when a move was started and 0 when the master refuses. Callers set m_hActivator first,
// because both the master test and the healing read it.
int CBaseDoor::DoorActivate() {
    if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) return 0;
    if (IsToggle() && m_toggle_state == TS_AT_TOP) {
        DoorGoDown();
        return 1;
    }
    CBaseEntity* activator = m_hActivator;
    // Health is given only on the way up; closing a toggle door returns before this.
    if (activator && activator->IsPlayer()) activator->TakeHealth(m_bHealthValue, DMG_GENERIC);
    PlayLockSounds(m_pevSelf, &m_lockSounds, 0, 0);
    DoorGoUp();
    return 1;
}

// Gives the angles to open to: the full travel from m_vecAngle1, forwards or mirrored. With a
// spawn yaw of 30 and an open yaw of 120 the result is 120 or -60.
Vector CBaseDoor::OpenAngles() {
    entvars_s* vars = m_pevSelf;
    float sign = 1.0f;
    CBaseEntity* activator = m_hActivator;
    // Only a door with a yaw part in its axis picks a side; others, and one-way doors, use the
    // forward travel.
    if (activator && !(vars->spawnflags & SF_DOOR_ONEWAY) && vars->movedir.y != 0) {
        // Swing away from the side the activator stands on, as he faces.
        const entvars_s* a = activator->m_pevSelf;
        const Vector toActivator = a->origin - vars->origin;
        UTIL_MakeVectors(a->angles);
        const Vector ahead = a->origin + gpGlobals->forward * 10 - vars->origin;
        // The sign of this 2D cross product tells which way round the hinge the activator is
        // facing. At (50, -20) from the hinge and facing +y, ahead is (50, -10) and the result is
        // -500 + 1000 = 500, so the swing stays positive. At (50, 20) facing -y it is 500 - 1000 =
        // -500, and the swing is mirrored.
        if (toActivator.x * ahead.y - toActivator.y * ahead.x < 0) sign = -1.0f;
    }
    // The swing's sign applies to the travel, not to the spawn angles.
    return m_vecAngle1 + (m_vecAngle2 - m_vecAngle1) * sign;
}

void CBaseDoor::DoorGoUp() {
    entvars_s* vars = m_pevSelf;
    if (!IsSilent()) EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise1), 1, ATTN_NORM);
    m_toggle_state = TS_GOING_UP;
    // The arrival handler is set before the move starts, so it is already in place however short
    // the travel is.
    SetMoveDone(&CBaseDoor::DoorHitTop);
    if (IsRotating()) AngularMove(OpenAngles(), vars->speed);
    else LinearMove(m_vecPosition2, vars->speed);
}

// Also runs as the think that DoorHitTop schedules. A rotating door goes back to m_vecAngle1
// whichever way it swung, so the activator's side no longer matters.
void CBaseDoor::DoorGoDown() {
    entvars_s* vars = m_pevSelf;
    if (!IsSilent()) EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise1), 1, ATTN_NORM);
    m_toggle_state = TS_GOING_DOWN;
    SetMoveDone(&CBaseDoor::DoorHitBottom);
    if (IsRotating()) AngularMove(m_vecAngle1, vars->speed);
    else LinearMove(m_vecPosition1, vars->speed);
}

void CBaseDoor::StopMoveSound() {
    if (IsSilent()) return;
    // The stop names the same channel and sample that DoorGoUp and DoorGoDown started; with a
    // different pair the move sound would play on.
    STOP_SOUND(edict(), CHAN_STATIC, STRING(m_pevSelf->noise1));
    EMIT_SOUND(edict(), CHAN_STATIC, STRING(m_pevSelf->noise2), 1, ATTN_NORM);
}

void CBaseDoor::DoorHitTop() {
    entvars_s* vars = m_pevSelf;
    StopMoveSound();
    m_toggle_state = TS_AT_TOP;
    // A toggle door rests here until it is touched or used again. An automatic one keeps its touch
    // handler off until DoorHitBottom.
    if (IsToggle()) {
        if (!(vars->spawnflags & SF_DOOR_USE_ONLY)) SetTouch(&CBaseDoor::DoorTouch);
    } else {
        SetThink(&CBaseDoor::DoorGoDown);
        // Movers think on ltime, not on the global clock: at ltime 12 with a wait of 4 the door
        // starts back at 16.
        vars->nextthink = vars->ltime + m_flWait;
        if (m_flWait == -1) vars->nextthink = -1;  // stays open
    }
    // A door that starts open is closed at its top.
    if (!FStringNull(vars->netname) && (vars->spawnflags & SF_DOOR_START_OPEN))
        FireTargets(STRING(vars->netname), m_hActivator, this, USE_TOGGLE, 0);
    SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
}

void CBaseDoor::DoorHitBottom() {
    entvars_s* vars = m_pevSelf;
    StopMoveSound();
    m_toggle_state = TS_AT_BOTTOM;
    if (vars->spawnflags & SF_DOOR_USE_ONLY) SetTouch(nullptr);
    else SetTouch(&CBaseDoor::DoorTouch);
    SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
    // The netname target fires at the closed end only, which is the bottom unless the door started
    // open. The ordinary targets fire at both ends.
    if (!FStringNull(vars->netname) && !(vars->spawnflags & SF_DOOR_START_OPEN))
        FireTargets(STRING(vars->netname), m_hActivator, this, USE_TOGGLE, 0);
}

void CBaseDoor::Blocked(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    if (other && vars->dmg != 0) other->TakeDamage(vars, vars, vars->dmg, DMG_CRUSH);
    // A door with a negative wait does not turn back; it keeps its course and goes on hurting the
    // blocker if it has damage set.
    if (m_flWait >= 0) {
        if (m_toggle_state == TS_GOING_DOWN) DoorGoUp();
        else DoorGoDown();
    }
    if (FStringNull(vars->targetname)) return;

    // The other doors of the same name turn back with this one; those that
    // moved in step with it are first put where it is.
    edict_s* found = nullptr;
    while (!FNullEnt(found = FIND_ENTITY_BY_TARGETNAME(found, STRING(vars->targetname)))) {
        // This door has already been turned above, so handling it again would undo that.
        if (found == edict()) continue;
        entvars_s* ov = VARS(found);
        const bool sliding = FClassnameIs(ov, "func_door");
        if (!sliding && !FClassnameIs(ov, "func_door_rotating")) continue;
        CBaseDoor* door = dynamic_cast<CBaseDoor*>(CBaseEntity::Instance(found));
        // Partners with a negative wait are left alone, by the same rule as for this door.
        if (!door || door->m_flWait < 0) continue;
        if (ov->velocity == vars->velocity && ov->avelocity == vars->avelocity) {
            if (sliding) {
                ov->origin = vars->origin;
                ov->velocity = Vector();
            } else {
                ov->angles = vars->angles;
                ov->avelocity = Vector();
            }
        }
        if (door->m_toggle_state == TS_GOING_DOWN) door->DoorGoUp();
        else door->DoorGoDown();
    }
}

// ---- func_door_rotating ----------------------------------------------------------------

void CRotDoor::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    // The axis comes first, because the backwards flag negates it and the open angles are built
    // from it. An axis of (0, 1, 0) with a distance of 90 opens a door at yaw 0 to 90, or to -90
    // when backwards.
    CBaseToggle::AxisDir(vars);
    if (vars->spawnflags & SF_DOOR_ROTATE_BACKWARDS) vars->movedir = vars->movedir * -1;
    m_vecAngle1 = vars->angles;
    m_vecAngle2 = vars->angles + vars->movedir * m_flMoveDistance;
    // A swing or spawn angle that is not a number: the door stays shut.
    if (!std::isfinite(m_vecAngle2.x) || !std::isfinite(m_vecAngle2.y) || !std::isfinite(m_vecAngle2.z))
        m_vecAngle2 = m_vecAngle1;
    vars->solid = (vars->spawnflags & SF_DOOR_PASSABLE) ? SOLID_NOT : SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 100;

    // Swaps the ends as for a sliding door. The axis is negated too, so that it still points from
    // m_vecAngle1 towards m_vecAngle2.
    if (vars->spawnflags & SF_DOOR_START_OPEN) {
        vars->angles = m_vecAngle2;
        const Vector closed = m_vecAngle1;
        m_vecAngle1 = m_vecAngle2;
        m_vecAngle2 = closed;
        vars->movedir = vars->movedir * -1;
    }
    m_toggle_state = TS_AT_BOTTOM;
    if (vars->spawnflags & SF_DOOR_USE_ONLY) SetTouch(nullptr);
    else SetTouch(&CBaseDoor::DoorTouch);
}

void CRotDoor::SetToggleState(int state) {
    m_pevSelf->angles = state == TS_AT_TOP ? m_vecAngle2 : m_vecAngle1;
    // Setting the unchanged origin makes the engine relink the entity, so its collision bounds
    // follow the new angles.
    UTIL_SetOrigin(m_pevSelf, m_pevSelf->origin);
}

// ---- momentary_door --------------------------------------------------------------------

SAVE_TABLE(CMomentaryDoor) = {
    SAVE_FIELD(CMomentaryDoor, m_bMoveSnd, FIELD_CHARACTER),
};
IMPLEMENT_SAVE_RESTORE(CMomentaryDoor, CBaseToggle);

void CMomentaryDoor::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "movesnd")) {
        m_bMoveSnd = ByteOf(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "stopsnd") || FStrEq(kv->key_name, "healthvalue")) {
        // These keys have no effect on this door; they are marked handled so that they stop here
        // and do not reach the base class.
        kv->handled = 1;
    } else {
        CBaseToggle::KeyValue(kv);
    }
}

void CMomentaryDoor::Precache() {
    m_pevSelf->noise1 = NumberedSound(kMoveSounds, kMomentaryMoveSounds, m_bMoveSnd);
}

void CMomentaryDoor::Spawn() {
    entvars_s* vars = m_pevSelf;
    SetMovedir(vars);
    vars->solid = SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 100;
    if (vars->dmg == 0) vars->dmg = 2;

    m_vecPosition1 = vars->origin;
    m_vecPosition2 = MoverOpenPosition(vars, m_vecPosition1, m_flLip);
    // After the swap, fraction 0 still means the spawn position, so for a door that starts open 0
    // is open and 1 is closed.
    if (vars->spawnflags & SF_DOOR_START_OPEN) {
        UTIL_SetOrigin(vars, m_vecPosition2);
        m_vecPosition2 = m_vecPosition1;
        m_vecPosition1 = vars->origin;
    }
    // Touch does nothing here; the position comes from Use alone.
    SetTouch(nullptr);
    Precache();
}

void CMomentaryDoor::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float value) {
    // Only USE_SET carries a position; on and off or toggle calls are ignored.
    if (useType != USE_SET) return;
    // A fraction that is not a number has no place to go to.
    if (!std::isfinite(value)) return;
    if (value > 1.0f) value = 1.0f;
    entvars_s* vars = m_pevSelf;
    const Vector move = m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * value;
    // Arrives in a tenth of a second.
    const float speed = (move - vars->origin).Length() * 10;
    // Already there, so neither a sound nor a move is needed. Otherwise the speed follows the
    // distance: a fraction of 0.25 on a travel of 56 is 14 units from the start, covered at 140
    // units per second.
    if (speed == 0) return;
    // No think pending means that no move is under way. A control that sends a new fraction every
    // frame therefore starts the sound once, not on each call.
    if (vars->nextthink < vars->ltime || vars->nextthink == 0)
        EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise1), 1, ATTN_NORM);
    LinearMove(move, speed);
}
