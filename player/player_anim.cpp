// The player's body animation: the ideal activity from what the player is
// doing, the upper-body sequence by activity and the weapon's suffix, and
// the legs (gait) from the speed.
#include <cstdio>
#include <cstring>

#include "player/player.h"

namespace {

constexpr float kRunSpeed = 220.0f;  // faster than this the legs run
constexpr int kNameLength = 64;

// The names looked up, each with the weapon's suffix or alone.
struct CachedName {
    const char* prefix;
    bool withSuffix;
};
enum { kRefAim, kCrouchAim, kRefShoot, kCrouchShoot, kDeepIdle };
constexpr CachedName kCachedNames[PLAYER_CACHED_SEQUENCES] = {
    {"ref_aim_", true}, {"crouch_aim_", true}, {"ref_shoot_", true}, {"crouch_shoot_", true}, {"deep_idle", false},
};

// The sequence of a name in the player's model, searched for once per
// model and weapon suffix: the search compares every sequence's label
// without regard to case, and the body animation asks every frame.
int CachedSequence(CBasePlayer* player, int slot) {
    PlayerSequenceCache& cache = player->m_sequenceCache;
    void* model = GET_STUDIO_HEADER(player->edict());
    const int modelIndex = player->m_pevSelf->modelindex;
    const char* suffix = player->m_szWeaponAnimSuffix;
    if (cache.model != model || cache.modelIndex != modelIndex ||
        std::strncmp(cache.suffix, suffix, PLAYER_ANIM_SUFFIX_LEN - 1) != 0) {
        cache.model = model;
        cache.modelIndex = modelIndex;
        std::memcpy(cache.suffix, suffix, PLAYER_ANIM_SUFFIX_LEN - 1);
        cache.suffix[PLAYER_ANIM_SUFFIX_LEN - 1] = '\0';
        cache.known = 0;
    }
    const int bit = 1 << slot;
    if (!(cache.known & bit)) {
        char name[kNameLength];
        const CachedName& n = kCachedNames[slot];
        if (n.withSuffix)
            std::snprintf(name, sizeof(name), "%s%.*s", n.prefix, PLAYER_ANIM_SUFFIX_LEN - 1, suffix);
        else
            std::snprintf(name, sizeof(name), "%s", n.prefix);
        cache.sequence[slot] = ::LookupSequence(model, name);
        cache.known |= bit;
    }
    return cache.sequence[slot];
}

// "prefix" + the weapon's suffix; sequence 0 when the model has no such sequence.
int WeaponSequence(CBasePlayer* player, int slot) {
    const int sequence = CachedSequence(player, slot);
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
        desired = WeaponSequence(this, Ducking(vars) ? kCrouchShoot : kRefShoot);
        if (vars->sequence != desired || !m_fSequenceLoops) vars->frame = 0;
        if (!m_fSequenceLoops) vars->effects |= EF_NOINTERP;
        m_Activity = m_IdealActivity;
        vars->sequence = desired;
        ResetSequenceInfo();
        break;
    case ACT_WALK:
        if (m_Activity != ACT_RANGE_ATTACK1 || m_fSequenceFinished) {
            desired = WeaponSequence(this, Ducking(vars) ? kCrouchAim : kRefAim);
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
        vars->gait_sequence = CachedSequence(this, kDeepIdle);

    if (vars->sequence == desired) return;
    vars->sequence = desired;
    vars->frame = 0;
    ResetSequenceInfo();
}
