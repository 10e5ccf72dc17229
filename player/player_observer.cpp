// Observer mode: a dead player's view taken to a camera point (the death
// camera), roaming or following another player until the attack button
// ends it.
#include <cstring>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/SRL_util.h"
#include "weapons/weapons.h"

namespace {

constexpr int kObserverHiddenHud = HIDEHUD_WEAPONS | HIDEHUD_FLASHLIGHT | HIDEHUD_HEALTH;
constexpr int kModeFirst = 1;
constexpr int kModeRoaming = 3;
constexpr int kModeFree = 5;
constexpr int kModeLast = 6;
constexpr float kInputDelay = 0.2f;
constexpr float kFirstInputDelay = 0.5f;

// Roaming and free modes move without a target; the other modes in range must have a player to
// watch.
bool ModeNeedsTarget(int mode) { return mode != kModeRoaming && mode != kModeFree; }

}  // namespace

// Turns the player into an invisible, unsolid, flying camera. The order matters at the start: the
// attachment message goes out from the old origin, because UTIL_SetOrigin moves him only near the
// end.
void CBasePlayer::StartObserver(Vector position, Vector viewAngles) {
    entvars_s* vars = m_pevSelf;
    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, &vars->origin.x);
    WRITE_BYTE(TE_KILLPLAYERATTACHMENTS);
    WRITE_BYTE(ENTINDEX(edict()));
    MESSAGE_END();

    if (m_pActiveItem) m_pActiveItem->Holster();
    if (m_pTank) {
        CBaseEntity* tank = m_pTank;
        // The tank is told to let go while m_pTank still names it; the handle is cleared
        // afterwards.
        tank->Use(this, this, USE_OFF, 0);
        m_pTank = nullptr;
    }
    SetSuitUpdate(nullptr, SUIT_SENTENCE, SUIT_REPEAT_OK);

    MESSAGE_BEGIN(MSG_ONE, gmsgCurWeapon, nullptr, edict());
    WRITE_BYTE(0);
    WRITE_BYTE(0xFF);
    WRITE_BYTE(0xFF);
    MESSAGE_END();
    m_iFOV = 0;
    m_iSentFOV = -1;
    vars->field_of_view = 0;
    SET_VIEW(edict(), edict());
    MESSAGE_BEGIN(MSG_ONE, gmsgSetFOV, nullptr, edict());
    WRITE_BYTE(0);
    MESSAGE_END();

    m_afPhysicsFlags |= PFLAG_OBSERVER;
    m_iHideHUD = kObserverHiddenHud;

    vars->effects |= EF_NODRAW;
    // With no eye offset the view sits exactly at the given position. The fixangle flag below
    // makes the client take the given angles instead of its own.
    vars->view_ofs = g_vecZero;
    vars->angles = viewAngles;
    vars->v_angle = viewAngles;
    vars->fixangle = 1;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NOCLIP;
    vars->health = 1;
    vars->deadflag = DEAD_RESPAWNABLE;
    vars->takedamage = DAMAGE_NO;
    vars->flags &= ~FL_DUCKING;
    m_fInitHUD = 1;

    UTIL_SetOrigin(vars, position);
    Observer_SetMode(kModeRoaming);
    m_fSpecMessageShown = 0;
    // The first wait is longer than the later ones, so that a button still held when the view
    // starts does not at once change the mode or end it.
    m_flObserverInputTime = gpGlobals->time + kFirstInputDelay;
}

void CBasePlayer::StopObserver() {
    entvars_s* vars = m_pevSelf;
    // Both zero means no observing is going on, and the HUD flags are then left alone.
    if (!vars->user_int1 && !vars->user_int2) return;
    vars->user_int1 = 0;
    vars->user_int2 = 0;
    m_hObservedPlayer = nullptr;
    m_iHideHUD = 0;
}

// Stores the mode in user_int1 and the target's index in user_int2. A mode outside 1 to 6 becomes
// roaming, so 7 gives 3. A mode that needs a target searches for one if none is held, and falls
// back to roaming when the search fails.
void CBasePlayer::Observer_SetMode(int mode) {
    entvars_s* vars = m_pevSelf;
    if (mode == vars->user_int1) return;
    if (mode < kModeFirst || mode > kModeLast) mode = kModeRoaming;
    if (ModeNeedsTarget(mode) && !static_cast<CBaseEntity*>(m_hObservedPlayer)) {
        Observer_FindNextPlayer(0);
        if (!static_cast<CBaseEntity*>(m_hObservedPlayer)) {
            ClientPrint(vars, HUD_PRINTCENTER, "#Spec_NoTarget");
            mode = kModeRoaming;
        }
    }
    vars->user_int1 = mode;
    if (!ModeNeedsTarget(mode)) {
        vars->user_int2 = 0;
        m_hObservedPlayer = nullptr;
    } else if (CBaseEntity* target = m_hObservedPlayer) {
        vars->user_int2 = ENTINDEX(target->edict());
    }
}

namespace {

// The walk over the client slots shared by "next" and "by name": from the
// slot after start round to start (included when includeStart), the first
// player worth watching becomes the target, and the observer moves to him.
void FindObserverTarget(CBasePlayer* observer, int start, bool includeStart, const char* name) {
    entvars_s* vars = observer->m_pevSelf;
    // Forgotten before the search, so a null target afterwards tells Observer_SetMode that nobody
    // was found.
    observer->m_hObservedPlayer = nullptr;
    const int slots = gpGlobals->max_clients;
    for (int step = 1; step <= slots; ++step) {
        // Slots count from 1, hence the shift down and up around the remainder. With 4 slots and
        // start 2, the steps give 3, 4, 1 and then 2, the start itself.
        const int index = (start - 1 + step) % slots + 1;
        if (index == start && !includeStart) break;
        CBasePlayer* candidate = ToBasePlayer(UTIL_PlayerByIndex(index));
        if (!candidate || candidate == observer) continue;
        entvars_s* cv = candidate->m_pevSelf;
        const char* netname = STRING(cv->netname);
        // Passes over other observers, whose mode is not zero, and players who are undrawn,
        // unnamed or not yet in the game.
        if (cv->user_int1 != 0 || (cv->effects & EF_NODRAW) || !netname[0] || !candidate->m_fInGame) continue;
        if (name && std::strcmp(netname, name) != 0) continue;
        observer->m_hObservedPlayer = candidate;
        vars->user_int2 = index;
        UTIL_SetOrigin(vars, cv->origin);
        ALERT(at_console, "Now Tracking %s\n", netname);
        return;
    }
    ALERT(at_console, "No observer targets.\n");
}

}  // namespace

// The search always runs forward, from the slot after the current target
// (or after the observer himself).
void CBasePlayer::Observer_FindNextPlayer(int) {
    CBaseEntity* current = m_hObservedPlayer;
    // Starting from the current target makes repeated calls move on through the players instead of
    // finding the same one.
    const int start = current ? ENTINDEX(current->edict()) : ENTINDEX(edict());
    FindObserverTarget(this, start, false, nullptr);
}

// The player of exactly that name (case counts), searched from slot 2 round
// to slot 1.
void CBasePlayer::Observer_FindPlayerByName(const char* name) {
    // A null name is replaced because a null filter would accept any player.
    FindObserverTarget(this, 1, true, name ? name : "");
}

// Acts on input once the delay has run out; each button handled sets a new delay of 0.2 seconds,
// so a held button repeats at that pace rather than every frame.
void CBasePlayer::Observer_HandleButtons() {
    entvars_s* vars = m_pevSelf;
    if (gpGlobals->time >= m_flObserverInputTime) {
        if (!m_fSpecMessageShown) {
            m_fSpecMessageShown = 1;
            PrintMessage(this, PRINT_BANNER, Vector(255, 255, 255), Vector(0.5f, 86400, 2), PRINT_BANNER_KEY);
        }
        // Must run before the impulse is cleared below; other impulses are dropped while
        // observing.
        if (vars->impulse == 201) ImpulseCommands();
        if (vars->button & IN_JUMP) {
            // Steps through the modes and wraps from 6 to 1. With nobody to watch, a jump from 3
            // asks for 4 and Observer_SetMode returns to 3.
            const int mode = vars->user_int1 >= kModeLast ? kModeFirst : vars->user_int1 + 1;
            Observer_SetMode(mode);
            m_flObserverInputTime = gpGlobals->time + kInputDelay;
        }
        if ((vars->button & IN_ATTACK2) && vars->user_int1 != kModeRoaming) {
            Observer_FindNextPlayer(1);
            m_flObserverInputTime = gpGlobals->time + kInputDelay;
        }
        if (vars->button & IN_ATTACK) {
            StopObserver();
            m_flObserverInputTime = gpGlobals->time + kInputDelay;
        }
        // Read after the buttons, so a newly chosen target is followed at once, and a view just
        // ended, whose target is now null, moves nobody.
        CBaseEntity* target = m_hObservedPlayer;
        if (target && target->IsPlayer()) vars->origin = target->m_pevSelf->origin;
    }
    // Cleared on every call, even during the delay, so that code running later does not act on an
    // observer's buttons.
    m_afButtonPressed = 0;
    m_afButtonReleased = 0;
    vars->button = 0;
    vars->impulse = 0;
}
