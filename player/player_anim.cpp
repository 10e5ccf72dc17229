// The player's body animation: the ideal activity from what the player is
// doing, the upper-body sequence by activity and the weapon's suffix, and
// the legs (gait) from the speed.
#include <cstdio>

#include "player/player.h"

namespace {

constexpr float kRunSpeed = 220.0f;  // faster than this the legs run
constexpr int kNameLength = 64;

// "prefix" + the weapon's suffix; sequence 0 when the model has no such sequence.
int WeaponSequence(CBasePlayer* player, const char* prefix) {
    char name[kNameLength];
    std::snprintf(name, sizeof(name), "%s%.*s", prefix, PLAYER_ANIM_SUFFIX_LEN - 1, player->m_szWeaponAnimSuffix);
    const int sequence = player->LookupSequence(name);
    return sequence == -1 ? 0 : sequence;
}

bool Airborne(const entvars_s* vars) { return !(vars->flags & FL_ONGROUND); }
bool Ducking(const entvars_s* vars) { return (vars->flags & FL_DUCKING) != 0; }

}  // namespace

void CBasePlayer::SetAnimation(PLAYER_ANIM anim) {
    entvars_s* vars = m_pevSelf;
    float speed = Vector(vars->velocity.x, vars->velocity.y, 0).Length();
    if (vars->flags & FL_FROZEN) {
        speed = 0;
        anim = PLAYER_IDLE;
    }

    switch (anim) {
    case PLAYER_JUMP:
        m_IdealActivity = ACT_HOP;
        break;
    case PLAYER_SUPERJUMP:
        m_IdealActivity = ACT_LEAP;
        break;
    case PLAYER_DIE:
        m_IdealActivity = ACT_DIESIMPLE;
        m_IdealActivity = GetDeathActivity();
        break;
    case PLAYER_ATTACK1:
        switch (m_Activity) {
        case ACT_HOVER:
        case ACT_SWIM:
        case ACT_HOP:
        case ACT_LEAP:
        case ACT_DIESIMPLE:
            m_IdealActivity = m_Activity;  // no shooting sequence while swimming, jumping or dying
            break;
        default:
            m_IdealActivity = ACT_RANGE_ATTACK1;
            break;
        }
        break;
    case PLAYER_IDLE:
    case PLAYER_WALK:
        if (Airborne(vars) && (m_Activity == ACT_HOP || m_Activity == ACT_LEAP))
            m_IdealActivity = m_Activity;  // a jump plays out
        else if (vars->waterlevel > 1)
            m_IdealActivity = speed == 0 ? ACT_HOVER : ACT_SWIM;
        else
            m_IdealActivity = ACT_WALK;
        break;
    default:
        break;
    }

    int desired = 0;
    switch (m_IdealActivity) {
    case ACT_RANGE_ATTACK1:
        desired = WeaponSequence(this, Ducking(vars) ? "crouch_shoot_" : "ref_shoot_");
        if (vars->sequence != desired || !m_fSequenceLoops) vars->frame = 0;
        if (!m_fSequenceLoops) vars->effects |= EF_NOINTERP;
        m_Activity = m_IdealActivity;
        vars->sequence = desired;
        ResetSequenceInfo();
        break;
    case ACT_WALK:
        if (m_Activity != ACT_RANGE_ATTACK1 || m_fSequenceFinished) {
            desired = WeaponSequence(this, Ducking(vars) ? "crouch_aim_" : "ref_aim_");
            m_Activity = ACT_WALK;
        } else {
            desired = vars->sequence;  // let the shot finish
        }
        break;
    default:
        if (m_Activity == m_IdealActivity) return;
        m_Activity = m_IdealActivity;
        desired = LookupActivity(m_Activity);
        if (vars->sequence == desired) return;
        vars->gait_sequence = 0;
        vars->sequence = desired;
        vars->frame = 0;
        ResetSequenceInfo();
        return;
    }

    if (Ducking(vars))
        vars->gait_sequence = LookupActivity(speed == 0 ? ACT_CROUCHIDLE : ACT_CROUCH);
    else if (speed > kRunSpeed)
        vars->gait_sequence = LookupActivity(ACT_RUN);
    else if (speed > 0)
        vars->gait_sequence = LookupActivity(ACT_WALK);
    else
        vars->gait_sequence = LookupSequence("deep_idle");

    if (vars->sequence == desired) return;
    vars->sequence = desired;
    vars->frame = 0;
    ResetSequenceInfo();
}
