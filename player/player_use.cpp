// The use key: lets go of a mounted gun, takes or releases a train's
// controls, and otherwise works the usable object in front of the player.
#include "player/player.h"
#include "player/player_internal.h"

#include "common/const.h"
#include "engine/sound.h"
#include "engine/util.h"

namespace {

constexpr float kUseRadius = 64.0f;    // objects are searched this far from the origin
constexpr float kUseViewDot = 0.7f;    // and must lie this close to the view direction
constexpr int kUsableCaps = FCAP_IMPULSE_USE | FCAP_CONTINUOUS_USE | FCAP_ONOFF_USE;

// A press takes the controls of the train the player stands on; true when
// the press was spent on the train or the gun.
bool UseControls(CBasePlayer* player) {
    entvars_s* vars = player->m_pevSelf;
    if (player->m_pTank) {
        CBaseEntity* tank = player->m_pTank;
        tank->Use(player, player, USE_OFF, 0);
        player->m_pTank = nullptr;
        return true;
    }
    if (player->m_afPhysicsFlags & PFLAG_ONTRAIN) {
        player->m_afPhysicsFlags &= ~PFLAG_ONTRAIN;
        player->m_iTrain = TRAIN_NEW | TRAIN_OFF;
        return true;
    }
    CBaseEntity* train = CBaseEntity::Instance(vars->groundentity ? vars->groundentity : INDEXENT(0));
    if (train && !(vars->button & IN_JUMP) && (vars->flags & FL_ONGROUND) &&
        (train->ObjectCaps() & FCAP_DIRECTIONAL_USE) && train->OnControls(vars)) {
        player->m_afPhysicsFlags |= PFLAG_ONTRAIN;
        player->m_iTrain = TrainSpeed(WholeSpeed(train->m_pevSelf->speed), train->m_pevSelf->impulse) | TRAIN_NEW;
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "plats/train_use1.wav", 0.8f, ATTN_NORM, 0, PITCH_NORM);
        return true;
    }
    return false;
}

// The usable object nearest the view direction within reach; the first of
// equals wins.
CBaseEntity* ObjectInView(CBasePlayer* player) {
    entvars_s* vars = player->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle);
    const Vector forward = gpGlobals->forward;
    const Vector eye = vars->origin + vars->view_ofs;
    CBaseEntity* best = nullptr;
    float bestDot = kUseViewDot;
    CBaseEntity* object = nullptr;
    while ((object = UTIL_FindEntityInSphere(object, vars->origin, kUseRadius)) != nullptr) {
        if (!(object->ObjectCaps() & kUsableCaps)) continue;
        const Vector toCentre = VecBModelOrigin(object->m_pevSelf) - eye;
        const Vector clamped = UTIL_ClampVectorToBox(toCentre, object->m_pevSelf->size * 0.5f);
        const float dot = DotProduct(clamped, forward);
        if (dot > bestDot) {
            best = object;
            bestDot = dot;
        }
    }
    return best;
}

}  // namespace

void CBasePlayer::PlayerUse() {
    entvars_s* vars = m_pevSelf;
    const bool pressed = (m_afButtonPressed & IN_USE) != 0;
    const bool held = (vars->button & IN_USE) != 0;
    const bool released = (m_afButtonReleased & IN_USE) != 0;
    if (!pressed && !held && !released) return;
    if (pressed && UseControls(this)) return;

    CBaseEntity* object = ObjectInView(this);
    if (!object) {
        if (pressed) EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/wpn_denyselect.wav", 0.4f, ATTN_NORM, 0, PITCH_NORM);
        return;
    }
    if (pressed) EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/wpn_select.wav", 0.4f, ATTN_NORM, 0, PITCH_NORM);
    const int caps = object->ObjectCaps();
    if ((held && (caps & FCAP_CONTINUOUS_USE)) || (pressed && (caps & (FCAP_IMPULSE_USE | FCAP_ONOFF_USE))))
        object->Use(this, this, USE_SET, 1);
    else if (released && (caps & FCAP_ONOFF_USE))
        object->Use(this, this, USE_SET, 0);
}
