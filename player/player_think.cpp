// The player's frame: the pre-think before the movement code runs the
// user commands, the post-think after it, and what they call (weapon
// frames, jump, duck, fall damage, the weapon timers).
#include "player/player.h"

#include "engine/sound.h"
#include "engine/soundent.h"
#include "engine/world.h"
#include "player/player_internal.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

namespace {

constexpr float kFallSoundDuration = 0.2f;
constexpr float kLongJumpSpeed = 50.0f;  // a long jump needs at least this speed
// Timers of the weapon in hand run down to just below zero (ready), the
// primary attack down to -1 so that fast weapons can queue a shot.
constexpr float kTimerFloor = -0.001f;
constexpr float kPrimaryAttackFloor = -1.0f;

entvars_s* WorldVars() { return VARS(INDEXENT(0)); }

}  // namespace

void CountDownTimer(float& timer, float frameTime, float floor, bool offStays) {
    if (offStays && timer == PLAYER_TIMER_OFF) return;
    timer -= frameTime;
    if (timer < floor) timer = floor;
}

void CBasePlayer::PreThink() {
    entvars_s* vars = m_pevSelf;
    // The exclusive or leaves the buttons that differ from the last frame. With 5 before and 6
    // now, changed is 3, pressed is 2 and released is 1. PostThink stores m_afButtonLast for this.
    const int changed = m_afButtonLast ^ vars->button;
    m_afButtonPressed = changed & vars->button;
    m_afButtonReleased = changed & ~vars->button;

    if (g_pGameRules) g_pGameRules->PlayerThink(this);
    if (g_fGameOver) return;

    UTIL_MakeVectors(vars->v_angle);
    ItemPreFrame();
    WaterMove();

    if (g_pGameRules && g_pGameRules->FAllowFlashlight())
        m_iHideHUD &= ~HIDEHUD_FLASHLIGHT;
    else
        m_iHideHUD |= HIDEHUD_FLASHLIGHT;

    UpdateClientData();
    CheckTimeBasedDamage();
    SRL_Identify();

    if (vars->user_int1) {  // an observer
        Observer_HandleButtons();
        return;
    }

    SRL_PreThink();
    m_fTick = 0;
    SRL_Think();
    CheckSuitUpdate();

    if (vars->deadflag >= DEAD_DYING) {
        PlayerDeathThink();
        return;
    }

    if (m_afPhysicsFlags & PFLAG_ONTRAIN)
        vars->flags |= FL_ONTRAIN;
    else
        vars->flags &= ~FL_ONTRAIN;
    // False means the player was just let go of the train: jump, duck and the fall speed are then
    // skipped for this frame.
    if (!UpdateTrainControls()) return;

    if (vars->button & IN_JUMP) Jump();
    if ((vars->button & IN_DUCK) || (vars->flags & FL_DUCKING)) Duck();
    // Recorded only in the air, so after landing it still holds the last falling speed for
    // PostThink: a velocity.z of -600 gives 600.
    if (!(vars->flags & FL_ONGROUND)) m_flFallVelocity = -vars->velocity.z;

    m_hEnemyEntity = nullptr;
    if (m_afPhysicsFlags & PFLAG_ONBARNACLE) vars->velocity = g_vecZero;
}

void CBasePlayer::PostThink() {
    entvars_s* vars = m_pevSelf;
    if (!g_fGameOver && IsAlive()) {
        if (m_pTank) {
            CBaseEntity* tank = m_pTank;
            // The mounted gun is used only at its controls and with no weapon model shown;
            // otherwise it is let go, and ItemPostFrame can serve the weapon in the same frame.
            if (tank->OnControls(vars) && !vars->weaponmodel) {
                tank->Use(this, this, USE_SET, 2);  // fire
            } else {
                tank->Use(this, this, USE_OFF, 0);
                m_pTank = nullptr;
            }
        }

        ItemPostFrame();
        // Must run before m_flFallVelocity is cleared below, which makes a landing count once.
        CheckFallDamage();

        if (vars->flags & FL_ONGROUND) {
            if (m_flFallVelocity > PLAYER_FALL_SOUND_SPEED && !GameRulesIsMultiplayer())
                CSoundEnt::InsertSound(bits_SOUND_PLAYER, vars->origin, static_cast<int>(m_flFallVelocity),
                                       kFallSoundDuration);
            m_flFallVelocity = 0;
        }

        // Asked again because the fall damage may have killed the player since the first test.
        if (IsAlive()) {
            const bool still = vars->velocity.x == 0 && vars->velocity.y == 0;
            if (still)
                SetAnimation(PLAYER_IDLE);
            else if ((vars->flags & FL_ONGROUND) || vars->waterlevel > 1)
                SetAnimation(PLAYER_WALK);
        }

        StudioFrameAdvance();
        if (vars->health > 0) vars->modelindex = g_ulModelIndexPlayer;

        UpdatePlayerSound();
        m_afButtonLast = vars->button;
    }
    // Outside the block above, so the timers also run for the dead and after the game is over.
    DecrementWeaponTimers();
}

void CBasePlayer::CheckFallDamage() {
    entvars_s* vars = m_pevSelf;
    if (!(vars->flags & FL_ONGROUND) || vars->health <= 0 || m_flFallVelocity < PLAYER_FALL_PUNCH_THRESHOLD) return;

    // Water breaks any fall.
    if (vars->watertype != CONTENTS_WATER && m_flFallVelocity > PLAYER_MAX_SAFE_FALL_SPEED && g_pGameRules) {
        const float damage = g_pGameRules->FlPlayerFallDamage(this);
        // Compared before TakeDamage, which may change the health. With 100 health, 100 damage
        // makes no splat but 101 does.
        if (damage > vars->health)
            EMIT_SOUND_DYN(edict(), CHAN_ITEM, "common/bodysplat.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        if (damage > 0) {
            TakeDamage(WorldVars(), WorldVars(), damage, DMG_FALL);
            vars->punchangle.x = 0;
        }
    }
    if (IsAlive()) SetAnimation(PLAYER_WALK);
}

void CBasePlayer::DecrementWeaponTimers() {
    const float frameTime = gpGlobals->frame_time;
    for (CBasePlayerItem* head : m_rgpPlayerItems) {
        for (CBasePlayerItem* item = head; item; item = item->m_pNext) {
            CBasePlayerWeapon* weapon = item->GetWeaponPtr();
            // Only weapons that ask for it through UseDecrement are counted down here; the times
            // of the others are left as they are.
            if (!weapon || !weapon->UseDecrement()) continue;
            CountDownTimer(weapon->m_flNextPrimaryAttack, frameTime, kPrimaryAttackFloor, false);
            CountDownTimer(weapon->m_flNextSecondaryAttack, frameTime, kTimerFloor, false);
            CountDownTimer(weapon->m_flTimeWeaponIdle, frameTime, kTimerFloor, true);
            CountDownTimer(weapon->m_pevSelf->user_float1, frameTime, kTimerFloor, true);
            weapon->DecrementTimers(frameTime);
        }
    }
    // ItemPreFrame and ItemPostFrame do nothing while m_flNextAttack is above 0; the floor just
    // below 0 ends that wait.
    CountDownTimer(m_flNextAttack, frameTime, kTimerFloor, false);
    CountDownTimer(m_flNextAmmoBurnTime, frameTime, kTimerFloor, true);
    CountDownTimer(m_flFullChargeTime, frameTime, kTimerFloor, true);
}

void CBasePlayer::ItemPreFrame() {
    if (m_flNextAttack > 0) return;
    if (m_pActiveItem) m_pActiveItem->ItemPreFrame();
}

void CBasePlayer::ItemPostFrame() {
    if (m_pTank) return;  // the mounted gun has the controls
    if (m_flNextAttack > 0) return;
    ImpulseCommands();
    if (m_pActiveItem) m_pActiveItem->ItemPostFrame();
}

void CBasePlayer::Jump() {
    entvars_s* vars = m_pevSelf;
    if (vars->flags & FL_WATERJUMP) return;
    if (vars->waterlevel >= 2) return;
    if (!(m_afButtonPressed & IN_JUMP)) return;  // held, not pressed this frame
    // groundentity is read below for the conveyor flag, so it must not be null past this point.
    if (!(vars->flags & FL_ONGROUND) || !vars->groundentity) return;

    UTIL_MakeVectors(vars->angles);
    SetAnimation(PLAYER_JUMP);
    // Duck must be held with duck_time still above 0, and standing still is not enough: a speed of
    // 50 fails, 51 passes.
    if (m_fLongJump && (vars->button & IN_DUCK) && vars->duck_time > 0 && vars->velocity.Length() > kLongJumpSpeed)
        SetAnimation(PLAYER_SUPERJUMP);

    // A conveyor's push carries into the jump.
    if (vars->groundentity->vars.flags & FL_CONVEYOR) vars->velocity = vars->velocity + vars->basevelocity;
}

// PreThink also calls this while the player is ducking without the button held, when nothing
// happens; a leap keeps its animation.
void CBasePlayer::Duck() {
    if ((m_pevSelf->button & IN_DUCK) && m_IdealActivity != ACT_LEAP) SetAnimation(PLAYER_WALK);
}
