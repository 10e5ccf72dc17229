// Driving a train from its controls: the pre-think hands the forward and
// back presses to the train the player stands on, and keeps the train HUD
// state.
#include "player/player.h"
#include "player/player_internal.h"

#include <cmath>

namespace {

constexpr float kControlsReach = 38.0f;  // a train's controls are found this far below the origin

}  // namespace

int WholeSpeed(float speed) {
    constexpr float kLimit = 1.0e6f;
    if (!std::isfinite(speed)) return 0;
    if (speed > kLimit) return static_cast<int>(kLimit);
    if (speed < -kLimit) return static_cast<int>(-kLimit);
    return static_cast<int>(speed);
}

int TrainSpeed(int speed, int maxSpeed) {
    if (speed < 0) return TRAIN_BACK;
    if (speed == 0) return TRAIN_NEUTRAL;
    // A map may give a train no maximum speed: treat it as full speed.
    const float fraction = maxSpeed > 0 ? static_cast<float>(speed) / static_cast<float>(maxSpeed) : 1.0f;
    if (fraction < 0.33f) return TRAIN_SLOW;
    if (fraction < 0.66f) return TRAIN_MEDIUM;
    return TRAIN_FAST;
}

bool CBasePlayer::UpdateTrainControls() {
    entvars_s* vars = m_pevSelf;
    if (!(m_afPhysicsFlags & PFLAG_ONTRAIN)) {
        if (m_iTrain & TRAIN_ACTIVE) m_iTrain = TRAIN_NEW;  // the HUD shows the train off
        return true;
    }

    CBaseEntity* train = CBaseEntity::Instance(vars->groundentity ? vars->groundentity : INDEXENT(0));
    bool release = false;
    if (!train) {
        // Standing on nothing the engine knows: look for the controls below.
        TraceResult tr;
        UTIL_TraceLine(vars->origin, vars->origin + Vector(0, 0, -kControlsReach), ignore_monsters, edict(), &tr);
        CBaseEntity* hit = tr.fraction != 1.0f ? CBaseEntity::Instance(tr.hit) : nullptr;
        if (hit && (hit->ObjectCaps() & FCAP_DIRECTIONAL_USE) && hit->OnControls(vars))
            train = hit;
        else
            release = true;
    } else if (!(vars->flags & FL_ONGROUND) || (train->m_pevSelf->spawnflags & SF_TRACKTRAIN_NOCONTROL) ||
               (vars->button & (IN_MOVELEFT | IN_MOVERIGHT))) {
        release = true;  // jumped off, an uncontrollable train, or strafing
    }
    if (release) {
        m_afPhysicsFlags &= ~PFLAG_ONTRAIN;
        m_iTrain = TRAIN_NEW;
        return false;
    }

    vars->velocity = g_vecZero;
    float push = 0;
    if (m_afButtonPressed & IN_FORWARD)
        push = 1;
    else if (m_afButtonPressed & IN_BACK)
        push = -1;
    if (push != 0) {
        train->Use(this, this, USE_SET, push);
        m_iTrain = TrainSpeed(WholeSpeed(train->m_pevSelf->speed), train->m_pevSelf->impulse) | TRAIN_NEW;
    }
    return true;
}
