// func_button and func_rot_button: pressed in by a use, a touch or a shot,
// they fire their targets at the top and come back after their wait
// unless they stay in or toggle.
#include "entities/buttons.h"

#include "impact_effects.h"
#include "sound.h"
#include "util.h"

// A press arrives through ButtonTouch, ButtonUse or TakeDamage, each of which records the
// activator and consults m_toggle_state, so presses during a move are ignored. ButtonActivate
// starts the move in, TriggerAndWait runs at its end and fires the targets, ButtonReturn starts
// the way back and ButtonBackHome makes the button ready again. The rotating button shares all of
// this: its Spawn sets up two angles in place of two positions, and m_fRotating selects the kind
// of move.
LINK_ENTITY_TO_CLASS(func_button, CBaseButton);
LINK_ENTITY_TO_CLASS(func_rot_button, CRotButton);

namespace {

const char* const kSparkSounds[SPARK_SOUND_COUNT] = {"buttons/spark1.wav", "buttons/spark2.wav", "buttons/spark3.wav",
                                    "buttons/spark4.wav", "buttons/spark5.wav", "buttons/spark6.wav"};

struct ByteKey {
    const char* key;
    unsigned char CBaseButton::*member;
};
const ByteKey kButtonByteKeys[] = {
    {"locked_sound", &CBaseButton::m_bLockedSound},
    {"locked_sentence", &CBaseButton::m_bLockedSentence},
    {"unlocked_sound", &CBaseButton::m_bUnlockedSound},
    {"unlocked_sentence", &CBaseButton::m_bUnlockedSentence},
};

// The press sound of the number, precached.
string_t PressSound(int sounds) {
    const char* name = ButtonSound(sounds);
    PRECACHE_SOUND(name);
    return MAKE_STRING(name);
}

}  // namespace

void PrecacheSparkSounds() {
    for (const char* name : kSparkSounds) PRECACHE_SOUND(name);
}

void DoSpark(entvars_s* vars, const Vector& location) {
    // Adds half the size to the given corner; ButtonSpark passes mins, so the sparks come from the
    // middle of the brush.
    const Vector at = location + vars->size * 0.5f;
    UTIL_Sparks(at);
    const float volume = RANDOM_FLOAT(0.25f, 0.75f) * 0.4f;
    // Should the random value be exactly 1, k is 6, one past the table; the test below then leaves
    // out the sound but the sparks still show.
    const int k = static_cast<int>(RANDOM_FLOAT(0, 1) * 6);
    if (k >= 0 && k < SPARK_SOUND_COUNT) EMIT_SOUND_DYN(ENT(vars), CHAN_VOICE, kSparkSounds[k], volume, ATTN_NORM, 0, PITCH_NORM);
}

// ---- func_button -----------------------------------------------------------------------

SAVE_TABLE(CBaseButton) = {
    SAVE_FIELD(CBaseButton, m_fStayPushed, FIELD_BOOLEAN),
    SAVE_FIELD(CBaseButton, m_fRotating, FIELD_BOOLEAN),
    SAVE_FIELD(CBaseButton, m_strChangeTarget, FIELD_STRING),
    SAVE_FIELD(CBaseButton, m_bLockedSound, FIELD_CHARACTER),
    SAVE_FIELD(CBaseButton, m_bLockedSentence, FIELD_CHARACTER),
    SAVE_FIELD(CBaseButton, m_bUnlockedSound, FIELD_CHARACTER),
    SAVE_FIELD(CBaseButton, m_bUnlockedSentence, FIELD_CHARACTER),
    SAVE_FIELD(CBaseButton, m_sounds, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CBaseButton, CBaseToggle);

void CBaseButton::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "changetarget")) {
        m_strChangeTarget = ALLOC_STRING(kv->value);
        kv->handled = 1;
        return;
    }
    if (FStrEq(kv->key_name, "sounds")) {
        m_sounds = UTIL_StringToInt(kv->value);
        kv->handled = 1;
        return;
    }
    for (const ByteKey& row : kButtonByteKeys) {
        if (!FStrEq(kv->key_name, row.key)) continue;
        // The fields are single bytes, so just the low 8 bits of the number are kept.
        this->*row.member = static_cast<unsigned char>(UTIL_StringToInt(kv->value));
        kv->handled = 1;
        return;
    }
    CBaseToggle::KeyValue(kv);
}

void CBaseButton::Precache() {
    if (m_pevSelf->spawnflags & SF_BUTTON_SPARK_IF_OFF) PrecacheSparkSounds();
    // The lock sounds are not in the save table. They are rebuilt here from the four byte fields,
    // which are.
    m_lockSounds = locksounds{};
    SetLockSounds(m_lockSounds, m_bLockedSound, m_bLockedSentence, m_bUnlockedSound, m_bUnlockedSentence);
}

// Arms either touch or use and clears the other, so a touch-only button does not answer to use.
void CBaseButton::SetPressFunctions() {
    if (IsTouchOnly()) {
        SetTouch(&CBaseButton::ButtonTouch);
        SetUse(nullptr);
    } else {
        SetTouch(nullptr);
        SetUse(&CBaseButton::ButtonUse);
    }
}

void CBaseButton::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->noise = PressSound(m_sounds);
    Precache();
    if (vars->spawnflags & SF_BUTTON_SPARK_IF_OFF) {
        SetThink(&CBaseButton::ButtonSpark);
        vars->nextthink = gpGlobals->time + 0.5f;
    }
    SetMovedir(vars);
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 40;
    // A button with health is shot, not used.
    if (vars->health > 0) vars->takedamage = DAMAGE_YES;
    // Zero stands for a key left unset, so a map cannot ask for no wait at all. The special value
    // -1 passes through and means, further down, that the button stays in.
    if (m_flWait == 0) m_flWait = 1;
    if (m_flLip == 0) m_flLip = 4;
    m_toggle_state = TS_AT_BOTTOM;

    m_vecPosition1 = vars->origin;
    // Needs the direction from SetMovedir and the size from SET_MODEL, so it comes after both.
    m_vecPosition2 = MoverOpenPosition(vars, m_vecPosition1, m_flLip);
    // Travel of less than one unit counts as none. Such a button still goes through the whole
    // press and return, with both positions equal.
    if ((m_vecPosition2 - m_vecPosition1).Length() < 1 || (vars->spawnflags & SF_BUTTON_DONTMOVE))
        m_vecPosition2 = m_vecPosition1;
    m_fStayPushed = m_flWait == -1 ? 1 : 0;
    m_fRotating = 0;
    SetPressFunctions();
}

int CBaseButton::ObjectCaps() {
    const int caps = CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION;
    // A button that takes damage is not offered to a player's use key, although other entities can
    // still trigger it through ButtonUse.
    return m_pevSelf->takedamage == DAMAGE_NO ? caps | FCAP_IMPULSE_USE : caps;
}

void CBaseButton::PlayPressSound() { EMIT_SOUND(edict(), CHAN_VOICE, STRING(m_pevSelf->noise), 1, ATTN_NORM); }

CBaseButton::BUTTON_CODE CBaseButton::ButtonResponseToTouch() {
    switch (m_toggle_state) {
    case TS_GOING_UP:
    case TS_GOING_DOWN: return BUTTON_NOTHING;
    case TS_AT_BOTTOM: return BUTTON_ACTIVATE;
    // Reached at the top. A button that is waiting to come back by itself, or that stays in,
    // ignores the press; a toggle button may be sent back.
    default: return (IsToggle() && !m_fStayPushed) ? BUTTON_RETURN : BUTTON_NOTHING;
    }
}

void CBaseButton::ButtonActivate() {
    // The press sound plays even when the master refuses; the button then stays at the bottom and
    // gives its locked sound.
    PlayPressSound();
    if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) {
        PlayLockSounds(m_pevSelf, &m_lockSounds, 1, 1);
        return;
    }
    PlayLockSounds(m_pevSelf, &m_lockSounds, 0, 1);
    // State and callback are set before the move begins, so a press during travel is refused and
    // the end of the move finds TriggerAndWait.
    m_toggle_state = TS_GOING_UP;
    SetMoveDone(&CBaseButton::TriggerAndWait);
    if (m_fRotating) AngularMove(m_vecAngle2, m_pevSelf->speed);
    else LinearMove(m_vecPosition2, m_pevSelf->speed);
}

void CBaseButton::TriggerAndWait() {
    // The master turned off on the way in: the button stays pressed in.
    if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator)) return;
    entvars_s* vars = m_pevSelf;
    m_toggle_state = TS_AT_TOP;
    // These buttons schedule no return. ButtonTouch removed itself when pressed, so a touch button
    // is armed again here to let a second touch send a toggle button back.
    if (m_fStayPushed || IsToggle()) {
        if (IsTouchOnly()) SetTouch(&CBaseButton::ButtonTouch);
        else SetTouch(nullptr);
    } else {
        SetThink(&CBaseButton::ButtonReturn);
        // Counted on the brush's own clock, ltime, as for other thinks of pushing movers.
        vars->nextthink = vars->ltime + m_flWait;
    }
    vars->frame = 1;  // the pressed texture
    SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
}

void CBaseButton::ButtonReturn() {
    m_toggle_state = TS_GOING_DOWN;
    SetMoveDone(&CBaseButton::ButtonBackHome);
    if (m_fRotating) AngularMove(m_vecAngle1, m_pevSelf->speed);
    else LinearMove(m_vecPosition1, m_pevSelf->speed);
    m_pevSelf->frame = 0;
}

void CBaseButton::ButtonBackHome() {
    entvars_s* vars = m_pevSelf;
    m_toggle_state = TS_AT_BOTTOM;
    // A toggle button fires at both ends of its travel, here and in TriggerAndWait.
    if (IsToggle()) SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);

    // The multisources this button feeds see it come back.
    if (!FStringNull(vars->target)) {
        edict_s* found = nullptr;
        // Each search continues from the last entity found, so all that share the target name are
        // visited. The button passes itself as caller, by which a multisource tells its inputs
        // apart.
        while (!FNullEnt(found = FIND_ENTITY_BY_TARGETNAME(found, STRING(vars->target)))) {
            if (!FClassnameIs(VARS(found), "multisource")) continue;
            CBaseEntity* source = CBaseEntity::Instance(found);
            if (source) source->Use(m_hActivator, this, USE_TOGGLE, 0);
        }
    }
    if (IsTouchOnly()) SetTouch(&CBaseButton::ButtonTouch);
    else SetTouch(nullptr);
    // Bit 64 of a rotating button picks its axis; only a plain one sparks.
    if (!m_fRotating && (vars->spawnflags & SF_BUTTON_SPARK_IF_OFF)) {
        // TriggerAndWait may have given the think to ButtonReturn, so the sparking must be started
        // again once the button is home.
        SetThink(&CBaseButton::ButtonSpark);
        vars->nextthink = gpGlobals->time + 0.5f;
    }
}

void CBaseButton::ButtonTouch(CBaseEntity* other) {
    if (!other || !FClassnameIs(other->m_pevSelf, "player")) return;
    m_hActivator = other;
    const BUTTON_CODE code = ButtonResponseToTouch();
    if (code == BUTTON_NOTHING) return;
    // Tested before the touch is cleared, so a locked button stays armed and can be tried again.
    if (!UTIL_IsMasterTriggered(m_sMaster, other)) {
        PlayLockSounds(m_pevSelf, &m_lockSounds, 1, 1);
        return;
    }
    // Without this a player who keeps leaning on the button would press it again on each contact.
    // TriggerAndWait or ButtonBackHome arms it again.
    SetTouch(nullptr);
    if (code == BUTTON_RETURN) {
        PlayPressSound();
        SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
        ButtonReturn();
    } else {
        ButtonActivate();
    }
}

void CBaseButton::ButtonUse(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN) return;
    m_hActivator = activator;
    if (m_toggle_state == TS_AT_TOP) {
        // At the top a plain button is left to its timer, and one that stays in does nothing.
        if (!m_fStayPushed && IsToggle()) {
            PlayPressSound();
            ButtonReturn();  // its targets fire when it is home
        }
    } else {
        ButtonActivate();
    }
}

// The amount of damage does not matter: a hit counts as a press, health is not reduced and the
// result is 0. Without an attacker the world, entity 0, becomes the activator.
int CBaseButton::TakeDamage(entvars_s*, entvars_s* attacker, float, int) {
    const BUTTON_CODE code = ButtonResponseToTouch();
    if (code == BUTTON_NOTHING) return 0;
    SetTouch(nullptr);
    m_hActivator = CBaseEntity::Instance(attacker ? attacker : VARS(INDEXENT(0)));
    if (!m_hActivator) return 0;
    if (code == BUTTON_RETURN) {
        PlayPressSound();
        if (!IsToggle()) SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
        ButtonReturn();
    } else {
        ButtonActivate();
    }
    return 0;
}

void CBaseButton::ButtonSpark() {
    SetThink(&CBaseButton::ButtonSpark);
    // The next spark follows after 0.1 to 1.6 seconds, so the rhythm is irregular.
    m_pevSelf->nextthink = gpGlobals->time + 0.1f + RANDOM_FLOAT(0, 1.5f);
    DoSpark(m_pevSelf, m_pevSelf->mins);
}

// ---- func_rot_button -------------------------------------------------------------------

void CRotButton::Spawn() {
    entvars_s* vars = m_pevSelf;
    // No spark or lock sounds are set up here.
    vars->noise = PressSound(m_sounds);
    CBaseToggle::AxisDir(vars);
    // Must follow AxisDir, which sets the axis, and precede the computation of m_vecAngle2, which
    // uses it.
    if (vars->spawnflags & SF_ROTBUTTON_BACKWARDS) vars->movedir = vars->movedir * -1;
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = (vars->spawnflags & SF_ROTBUTTON_NOTSOLID) ? SOLID_NOT : SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 40;
    if (m_flWait == 0) m_flWait = 1;
    if (vars->health > 0) vars->takedamage = DAMAGE_YES;
    m_toggle_state = TS_AT_BOTTOM;
    m_vecAngle1 = vars->angles;
    // The pressed angle is the starting one plus the axis times the distance: an axis of (0, 1, 0)
    // and a distance of 90 add 90 degrees of yaw, or take 90 away when backwards.
    m_vecAngle2 = vars->angles + vars->movedir * m_flMoveDistance;
    m_fStayPushed = m_flWait == -1 ? 1 : 0;
    // Makes ButtonActivate and ButtonReturn turn between the two angles, and keeps ButtonBackHome
    // from starting sparks.
    m_fRotating = 1;
    SetPressFunctions();
}
