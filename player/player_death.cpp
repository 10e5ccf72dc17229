// How a player dies and comes back: the death itself (gibs or the death
// animation), the death think that packs the weapons, lets the body come to
// rest and waits for a press, the death camera, and the weapon box.
#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/gib.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/client.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

namespace {

constexpr float kGibHealth = -40.0f;           // below this a normal death gibs
constexpr int kCleanupChance = 14;             // of 0..100: the announcement after a gib
constexpr float kDeathThinkDelay = 0.1f;
constexpr float kDeathLeap = 300.0f;           // at most this much upward speed on death
constexpr int kDeathAnimFrames = 120;          // think frames the death animation may take
constexpr float kBodySlowdown = 20.0f;         // speed lost per think on the ground
constexpr int kScoreButton = IN_SCORE;
constexpr float kDeathCamDelay = 6.0f;
constexpr float kForcedRespawnDelay = 5.0f;
constexpr float kDeathCamRise = 128.0f;
constexpr float kBoxLife = 120.0f;
constexpr float kBoxThrow = 1.2f;
constexpr int kMaxPackedWeapons = 20;
constexpr int kSentHealthDead = 0;
constexpr int kEffectNoInterp = 32;

const char* const kCleanups[] = {
    "buzwarn buzwarn, cleanup in sector alpha",    "buzwarn buzwarn, cleanup in sector zulu",
    "buzwarn buzwarn, cleanup in sector delta",    "buzwarn buzwarn, cleanup in sector thirteen",
    "buzwarn buzwarn, cleanup in sector b",        "buzwarn buzwarn, cleanup in sector c",
    "buzwarn buzwarn, cleanup in sector d",
};

const char* const kDeathSounds[] = {"player/pl_pain5.wav", "player/pl_pain6.wav", "player/pl_pain7.wav"};

}  // namespace

// Settles everything tied to the living player first (weapon, rules, mounted tank, sound, client
// display), then takes one of two ends: gibs and an early return, or a body that PlayerDeathThink
// looks after.
void CBasePlayer::Killed(entvars_s* attacker, int gibMode) {
    entvars_s* vars = m_pevSelf;
    if (m_pActiveItem) m_pActiveItem->Holster();
    // The last inflictor belongs to this death only; a later suicide by
    // command must not name it.
    entvars_s* inflictor = g_pevLastInflictor;
    g_pevLastInflictor = nullptr;
    if (g_pGameRules) g_pGameRules->PlayerKilled(this, attacker, inflictor);

    // The tank is told to let go while the pointer is still set; cleared first, there would be
    // nothing left to call.
    if (m_pTank) {
        CBaseEntity* tank = m_pTank;
        tank->Use(this, this, USE_OFF, 0);
        m_pTank = nullptr;
    }
    if (CSound* sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(edict()))) sound->Reset();

    SetAnimation(PLAYER_DIE);
    m_flDeathAnimFrames = 0;
    vars->modelindex = g_ulModelIndexPlayer;
    vars->deadflag = DEAD_DYING;
    vars->movetype = MOVETYPE_TOSS;
    // Off the ground, or the body would not be tossed and PlayerDeathThink would start to brake it
    // at once.
    vars->flags &= ~FL_ONGROUND;
    // A body already thrown upward by the hit keeps its own speed; others get a random leap.
    if (vars->velocity.z < 10) vars->velocity.z += RANDOM_FLOAT(0, kDeathLeap);

    SetSuitUpdate(nullptr, SUIT_SENTENCE, SUIT_REPEAT_OK);
    // Sends 0 and not the real health, which may be negative: -35 written as a byte would arrive
    // as 221.
    m_iSentHealth = kSentHealthDead;
    MESSAGE_BEGIN(MSG_ONE, gmsgHealth, nullptr, edict());
    WRITE_BYTE(m_iSentHealth);
    MESSAGE_END();
    MESSAGE_BEGIN(MSG_ONE, gmsgCurWeapon, nullptr, edict());
    WRITE_BYTE(0);
    WRITE_BYTE(0xFF);
    WRITE_BYTE(0xFF);
    MESSAGE_END();
    // Both values are set along with the message, so the stored state agrees with what the client
    // was told.
    m_iSentFOV = m_iFOV = 0;
    vars->field_of_view = 0;
    MESSAGE_BEGIN(MSG_ONE, gmsgSetFOV, nullptr, edict());
    WRITE_BYTE(0);
    MESSAGE_END();

    // The limit is strict: at exactly -40 the body stays whole, at -41 it gibs. GIB_ALWAYS ignores
    // health, and GIB_NEVER rules gibs out at any health.
    if ((vars->health < kGibHealth && gibMode != GIB_NEVER) || gibMode == GIB_ALWAYS) {
        vars->solid = SOLID_NOT;
        GibMonster();
        vars->effects |= EF_NODRAW;
        // A last hit to the head always brings the announcement. The 6 is the last index of
        // kCleanups, so it must follow the length of that table.
        if (RANDOM_INT(0, 100) <= kCleanupChance || m_iLastHitGroup == HITGROUP_HEAD)
            UTIL_SpeakAll(kCleanups[RANDOM_INT(0, 6)]);
        return;
    }
    DeathSound();
    // Pitch and roll are levelled so the body lies flat; yaw is kept.
    vars->angles.x = 0;
    vars->angles.z = 0;
    SetThink(&CBasePlayer::PlayerDeathThink);
    vars->nextthink = gpGlobals->time + kDeathThinkDelay;
}

// Picks 4 and 5 have no voice sound, so two deaths in five are silent but for the suit, which
// speaks each time.
void CBasePlayer::DeathSound() {
    const int pick = RANDOM_INT(1, 5);
    if (pick <= 3) EMIT_SOUND_DYN(edict(), CHAN_VOICE, kDeathSounds[pick - 1], 1.0f, ATTN_NORM, 0, PITCH_NORM);
    EMIT_GROUPNAME_SUIT(edict(), "HEV_DEAD");
}

// Moves the player from DEAD_DYING to DEAD_DEAD to DEAD_RESPAWNABLE and on to respawn. Each early
// return is a state that still waits for something: the animation, the released button, the rules
// or a press.
void CBasePlayer::PlayerDeathThink() {
    entvars_s* vars = m_pevSelf;
    if (m_flFrozenUntil > 0) {
        EnableControl(1);
        vars->renderamt = 0;
        vars->rendermode = 0;
        vars->renderfx = 0;
        m_flFrozenUntil = 0;
    }
    if (vars->flags & FL_ONGROUND) {
        // A body sliding at 50 slows to 30, 10 and then 0. Without the test for zero a negative
        // speed would push it backward.
        const float speed = vars->velocity.Length() - kBodySlowdown;
        vars->velocity = speed <= 0 ? g_vecZero : vars->velocity.Normalize() * speed;
    }
    // Packing ends in RemoveAllItems, so later thinks find no weapons and no second box is made.
    if (HasWeapons()) PackDeadPlayerItems();

    // The frame limit lets a player go on even when the death sequence never reports its end.
    if (vars->modelindex && !m_fSequenceFinished && vars->deadflag == DEAD_DYING) {
        StudioFrameAdvance();
        m_flDeathAnimFrames++;
        if (m_flDeathAnimFrames < kDeathAnimFrames) return;
    }
    if ((vars->flags & FL_ONGROUND) && vars->movetype != MOVETYPE_NONE) vars->movetype = MOVETYPE_NONE;
    if (vars->deadflag == DEAD_DYING) vars->deadflag = DEAD_DEAD;
    vars->framerate = 0;
    vars->effects |= kEffectNoInterp;

    // The score button is left out, so looking at the scores neither delays nor triggers a
    // respawn.
    const bool pressed = (vars->button & ~kScoreButton) != 0;
    if (vars->deadflag == DEAD_DEAD) {
        if (pressed) return;  // the button must be let go first
        if (g_pGameRules && g_pGameRules->FPlayerCanRespawn(this)) {
            // The delays below count from here, when the player may respawn, not from the moment
            // of death.
            m_flDeathTime = gpGlobals->time;
            vars->deadflag = DEAD_RESPAWNABLE;
        }
        return;
    }
    const bool multiplayer = GameRulesIsMultiplayer();
    if (multiplayer && gpGlobals->time > m_flDeathTime + kDeathCamDelay && !(m_afPhysicsFlags & PFLAG_OBSERVER))
        StartDeathCam();
    // Forced respawn comes after 5 seconds and the death camera after 6, so with mp_forcerespawn
    // on the player is normally back before the camera starts.
    if (!pressed && !(multiplayer && CvarValue(CvarId::mp_forcerespawn) > 0 &&
                      gpGlobals->time > m_flDeathTime + kForcedRespawnDelay))
        return;
    m_flDeathAnimFrames = 0;
    vars->button = 0;
    // An observer's body was already copied by StartDeathCam, so the flag is false for him and no
    // second corpse is asked for.
    respawn(vars, !(m_afPhysicsFlags & PFLAG_OBSERVER));
    vars->nextthink = -1;
}

void CBasePlayer::StartDeathCam() {
    entvars_s* vars = m_pevSelf;
    if (vars->view_ofs == g_vecZero) return;  // already observing
    CBaseEntity* spot = UTIL_FindEntityByClassname(nullptr, "info_intermission");
    if (spot) {
        // Goes up to three spots past the first, so only the first four can be chosen; if the map
        // has fewer, the last one found is used.
        for (int steps = RANDOM_INT(0, 3); steps > 0; --steps) {
            CBaseEntity* next = UTIL_FindEntityByClassname(spot, "info_intermission");
            if (!next) break;
            spot = next;
        }
        CopyToBodyQue(vars);
        StartObserver(spot->m_pevSelf->origin, spot->m_pevSelf->v_angle);
        return;
    }
    // The body is copied before StartObserver moves the player away from it. The trace then keeps
    // the camera below a low ceiling.
    CopyToBodyQue(vars);
    TraceResult tr;
    UTIL_TraceLine(vars->origin, vars->origin + Vector(0, 0, kDeathCamRise), ignore_monsters, edict(), &tr);
    StartObserver(tr.end_pos, UTIL_VecToAngles(tr.end_pos - vars->origin));
}

// Gathers the weapons and ammo the rules let fall, moves them into a box and strips the player of
// the rest. Without game rules nothing is dropped.
void CBasePlayer::PackDeadPlayerItems() {
    const int weaponRule = g_pGameRules ? g_pGameRules->DeadPlayerWeapons(this) : ANSWER_DROP_NO_GUNS;
    const int ammoRule = g_pGameRules ? g_pGameRules->DeadPlayerAmmo(this) : ANSWER_DROP_NO_AMMO;
    if (weaponRule == ANSWER_DROP_NO_GUNS && ammoRule == ANSWER_DROP_NO_AMMO) {
        RemoveAllItems(1);
        return;
    }

    // The list holds at most kMaxPackedWeapons: items handed out by cheats
    // beyond it stay behind and go with the rest below.
    CBasePlayerItem* weapons[kMaxPackedWeapons];
    int weaponCount = 0;
    if (weaponRule == ANSWER_DROP_ALL_GUNS) {
        // Each slot heads a list linked by m_pNext. The weapons are collected before any is
        // packed, so no list is walked while PackWeapon takes weapons out of it.
        for (CBasePlayerItem* item : m_rgpPlayerItems)
            for (; item && weaponCount < kMaxPackedWeapons; item = item->m_pNext) weapons[weaponCount++] = item;
    } else if (weaponRule == ANSWER_DROP_ACTIVE_GUN && m_pActiveItem) {
        weapons[weaponCount++] = m_pActiveItem;
    }

    int ammo[MAX_AMMO_SLOTS];
    int ammoCount = 0;
    for (int i = 0; i < MAX_AMMO_SLOTS; ++i) {
        if (m_rgAmmo[i] <= 0) continue;
        if (ammoRule == ANSWER_DROP_ALL_AMMO ||
            (ammoRule == ANSWER_DROP_ACTIVE_AMMO && m_pActiveItem &&
             (i == m_pActiveItem->PrimaryAmmoIndex() || i == m_pActiveItem->SecondaryAmmoIndex())))
            ammo[ammoCount++] = i;
    }

    // Ammo alone makes no box; without a weapon to drop it is removed with everything else.
    if (weaponCount > 0) {
        entvars_s* vars = m_pevSelf;
        CBaseEntity* created = CBaseEntity::Create("weaponbox", vars->origin, vars->angles, edict());
        // If the created entity is of another class it is removed, and if none was created the
        // items are simply lost.
        if (CWeaponBox* box = dynamic_cast<CWeaponBox*>(created)) {
            box->m_pevSelf->angles.x = 0;
            box->m_pevSelf->angles.z = 0;
            box->SetThink(&CWeaponBox::Kill);
            box->m_pevSelf->nextthink = gpGlobals->time + kBoxLife;
            for (int i = 0; i < ammoCount; ++i) {
                const char* name = CBasePlayerItem::AmmoInfoArray[ammo[i]].pszName;
                if (name) box->PackAmmo(MAKE_STRING(name), m_rgAmmo[ammo[i]]);
            }
            // Must run before RemoveAllItems, which would otherwise take the weapons meant for the
            // box.
            for (int i = 0; i < weaponCount; ++i) box->PackWeapon(weapons[i]);
            box->m_pevSelf->velocity = vars->velocity * kBoxThrow;
        } else if (created) {
            UTIL_Remove(created);
        }
    }
    RemoveAllItems(1);
}
