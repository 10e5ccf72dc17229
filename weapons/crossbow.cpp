// The crossbow and its bolt. The switch sr_xbow_mod lowers the sniper
// shot's damage; sr_xbowtracers draws a trail behind bolts spawned while it
// is on and a beam along each sniper shot.
#include "weapons/crossbow.h"

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/impact_effects.h"
#include "engine/level_precache.h"
#include "engine/multidamage.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Fires either a flying bolt or an instant sniper shot, the latter only when zoomed in
// multiplayer. PrimaryAttack makes that choice; FireBolt creates a CCrossbowBolt and sets its
// position, speed and owner, while FireSniperBolt does its damage through a trace in the same
// call. A bolt flies with BubbleThink until BoltTouch, which deals the direct damage and decides
// how it ends. In multiplayer that end is ExplodeThink, a small blast shortly after impact.
// Zooming is a toggle in SecondaryAttack that Holster and Reload also use to leave the zoom.
LINK_ENTITY_TO_CLASS(weapon_crossbow, CCrossbow)
LINK_ENTITY_TO_CLASS(crossbow_bolt, CCrossbowBolt)

namespace {

constexpr int kClipSize = 5;
constexpr int kDefaultAmmo = 5;
constexpr int kVolume = 200;
constexpr int kZoomFov = 20;
constexpr float kZoomDelay = 1.0f;
constexpr float kFireDelay = 0.75f;
constexpr float kIdleLoaded = 5.0f;
constexpr float kIdleEmpty = 0.75f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kReloadDelay = 4.5f;
constexpr float kSourceDrop = 2.0f;  // below the gun position
constexpr float kSpeed = 2000.0f;
constexpr float kUnderWaterSpeed = 1000.0f;
constexpr float kRollSpeed = 10.0f;
constexpr float kSniperDistance = 8192.0f;
constexpr float kSniperDamage = 120.0f;
constexpr float kSniperModDamage = 90.0f;
// The sine of two degrees.
constexpr float kAutoaim2Degrees = 0.0348995f;
constexpr float kFidgetChance = 0.75f;

// View animations.
constexpr int kAnimIdleLoaded = 0;
constexpr int kAnimIdleEmpty = 1;
constexpr int kAnimFidgetLoaded = 2;
constexpr int kAnimFidgetEmpty = 3;
constexpr int kAnimReload = 7;
constexpr int kAnimDrawLoaded = 8;
constexpr int kAnimDrawEmpty = 9;
constexpr int kAnimHolsterLoaded = 10;
constexpr int kAnimHolsterEmpty = 11;
constexpr float kFidgetLoadedTime = 3.0f;
// About 2.67 s.
constexpr float kFidgetEmptyTime = 80.0f / 30.0f;

// The bolt.
constexpr float kBoltGravity = 0.5f;
constexpr float kBubbleDelay = 0.2f;
constexpr float kBubbleInterval = 0.1f;
constexpr float kPullBack = 12.0f;
constexpr float kStuckLife = 10.0f;
constexpr float kExplodeDelay = 0.1f;
constexpr float kBlastDamage = 40.0f;
constexpr float kBlastRadius = 128.0f;
constexpr int kBlastScale = 10;
constexpr int kBlastFrameRate = 15;

// The beams of the tracers: model, frames, life in tenths, width, noise,
// colour, brightness and scroll.
struct TracerBeam {
    int life;
    int width;
    int r, g, b;
    int brightness;
};
// The trail lasts 0.5 s and the sniper beam 0.1 s.
constexpr TracerBeam kTrail{5, 1, 100, 100, 200, 255};
constexpr TracerBeam kSniperTracer{1, 2, 100, 100, 200, 200};

constexpr const char* kModels[] = {"models/w_crossbow.mdl", "models/v_crossbow.mdl", "models/p_crossbow.mdl"};
constexpr const char* kSounds[] = {"weapons/xbow_fire1.wav", "weapons/xbow_reload1.wav"};
constexpr const char* kBoltSounds[] = {"weapons/xbow_hitbod1.wav", "weapons/xbow_hitbod2.wav",
                                       "weapons/xbow_fly1.wav", "weapons/xbow_hit1.wav", "fvox/beep.wav"};

bool TracersOn() { return CvarValue(CvarId::sr_xbowtracers) != 0; }

// Writes into the message that is open, so it belongs between MESSAGE_BEGIN and MESSAGE_END.
void WriteVector(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

// Red, green, blue, brightness is the order both beam messages expect; the client reads bytes by
// position, so it must not change.
void WriteColour(const TracerBeam& beam) {
    WRITE_BYTE(beam.r);
    WRITE_BYTE(beam.g);
    WRITE_BYTE(beam.b);
    WRITE_BYTE(beam.brightness);
}

}  // namespace

// ---- The crossbow ------------------------------------------------------------------------------

void CCrossbow::Spawn() {
    Precache();
    m_iId = WEAPON_CROSSBOW;
    SET_MODEL(edict(), "models/w_crossbow.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CCrossbow::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    // The bolt's model and sounds have to be loaded with the map, because precaching is not
    // possible once play has begun.
    UTIL_PrecacheOther("crossbow_bolt");
    m_usFireEvent = PRECACHE_EVENT(1, "events/crossbow1.sc");
    m_usSniperEvent = PRECACHE_EVENT(1, "events/crossbow2.sc");
}

// The pick-up message goes out only after the base class has accepted the weapon.
int CCrossbow::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CCrossbow::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "bolts";
    info->iMaxAmmo1 = 50;
    info->pszAmmo2 = nullptr;
    // -1 together with the null name means there is no secondary ammunition.
    info->iMaxAmmo2 = -1;
    info->iMaxClip = kClipSize;
    info->iSlot = 2;
    info->iPosition = 2;
    info->iFlags = 0;
    info->iId = WEAPON_CROSSBOW;  // m_iId is set by Spawn
    info->iWeight = 10;
    return 1;
}

int CCrossbow::Deploy() {
    if (CvarValue(CvarId::sr_xbow_mod) != 0 && m_pPlayer)
        WeaponModMessage(m_pPlayer, "\nCROSSBOW\nSniper bolt damage lowered.");
    return DefaultDeploy("models/v_crossbow.mdl", "models/p_crossbow.mdl", m_iClip ? kAnimDrawLoaded : kAnimDrawEmpty,
                         "bow", 0, 0);
}

void CCrossbow::Holster(int) {
    // Cancels a reload in progress, even if there is no player.
    m_fInReload = 0;
    if (!m_pPlayer) return;
    // SecondaryAttack toggles, so calling it while zoomed restores the normal view before the
    // weapon is put away.
    if (m_fInZoom) SecondaryAttack();
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(m_iClip ? kAnimHolsterLoaded : kAnimHolsterEmpty);
}

void CCrossbow::PrimaryAttack() {
    // In single player a zoomed shot is still a flying bolt.
    if (m_fInZoom && GameRulesIsMultiplayer())
        FireSniperBolt();
    else
        FireBolt();
}

void CCrossbow::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    // The player's actual field of view decides the direction of the toggle, not m_fInZoom. 0
    // stands for the normal view, and both copies of the value are changed together.
    if (player->m_pevSelf->field_of_view != 0) {
        player->m_iFOV = 0;
        player->m_pevSelf->field_of_view = 0;
        m_fInZoom = 0;
    } else {
        player->m_iFOV = kZoomFov;
        player->m_pevSelf->field_of_view = kZoomFov;
        m_fInZoom = 1;
    }
    m_flNextSecondaryAttack = Now() + kZoomDelay;
}

void CCrossbow::FireBolt() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    // An empty clip only clicks; no bolt is created and no animation played.
    if (m_iClip <= 0) {
        PlayEmptySound();
        return;
    }
    entvars_s* owner = player->m_pevSelf;
    player->m_iWeaponVolume = kVolume;
    // Counted down before the event, which passes on the number left: 4 after the first shot from
    // a full clip.
    m_iClip--;
    // FEV_NOTHOST leaves out the shooter, whose own client predicts the effect.
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usFireEvent, 0.0f, g_vecZero, g_vecZero, 0.0f, 0.0f, m_iClip,
                   PrimaryReserve(this), 0, 0);
    player->SetAnimation(PLAYER_ATTACK1);

    Vector aimAngles = owner->v_angle + owner->punchangle;
    // Has to run before the pitch is negated below, since the flight direction comes from the true
    // view angles. The result lies in shared globals, so forward is copied at once.
    UTIL_MakeVectors(aimAngles);
    aimAngles.x = -aimAngles.x;  // the bolt model's pitch runs the other way
    const Vector forward = gpGlobals->forward;
    const Vector source = player->GetGunPosition() - gpGlobals->up * kSourceDrop;

    // If no entity could be created the bolt is still spent and the delays below still apply.
    if (CCrossbowBolt* bolt = CCrossbowBolt::BoltCreate()) {
        entvars_s* vars = bolt->m_pevSelf;
        vars->origin = source;
        vars->angles = aimAngles;
        // The owner keeps the bolt from colliding with its shooter and tells BoltTouch whom to
        // credit.
        vars->owner = player->edict();
        // Level 3 means the shooter is fully under water, which halves the speed from 2000 to
        // 1000.
        const float speed = owner->waterlevel == 3 ? kUnderWaterSpeed : kSpeed;
        vars->velocity = forward * speed;
        vars->speed = speed;
        vars->avelocity.z = kRollSpeed;
    }

    WarnWhenOutOfAmmo(this);
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = Now() + kFireDelay;
    // With bolts left the next idle animation waits 5 s, after the last one only 0.75 s.
    m_flTimeWeaponIdle = Now() + (m_iClip != 0 ? kIdleLoaded : kIdleEmpty);
}

// Hits at once along a trace, without a bolt entity and so without the blast of ExplodeThink.
void CCrossbow::FireSniperBolt() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    // Set before the clip is checked, so that the empty click also repeats no faster than every
    // 0.75 s.
    m_flNextPrimaryAttack = Now() + kFireDelay;
    if (m_iClip <= 0) {
        PlayEmptySound();
        return;
    }
    entvars_s* owner = player->m_pevSelf;
    player->m_iWeaponVolume = kVolume;
    m_iClip--;
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usSniperEvent, 0.0f, g_vecZero, g_vecZero, 0.0f, 0.0f, m_iClip,
                   PrimaryReserve(this), 0, 0);
    player->SetAnimation(PLAYER_ATTACK1);

    UTIL_MakeVectors(owner->v_angle + owner->punchangle);
    const Vector forward = gpGlobals->forward;
    const Vector source = player->GetGunPosition() - gpGlobals->up * kSourceDrop;
    TraceResult tr;
    // Ends at the first thing hit or after 8192 units; the shooter is ignored.
    UTIL_TraceLine(source, source + forward * kSniperDistance, dont_ignore_monsters, player->edict(), &tr);

    CBaseEntity* hit = CBaseEntity::Instance(tr.hit);
    if (hit && hit->m_pevSelf->takedamage != DAMAGE_NO) {
        // TraceAttack only collects damage; ApplyMultiDamage delivers it. Clearing first keeps
        // leftovers of an earlier attack out, so the three calls must stay in this order.
        ClearMultiDamage();
        const float damage = CvarValue(CvarId::sr_xbow_mod) != 0 ? kSniperModDamage : kSniperDamage;
        hit->TraceAttack(owner, damage, forward, &tr, DMG_BULLET | DMG_NEVERGIB);
        ApplyMultiDamage(m_pevSelf, owner);
    }

    // Drawn for misses too, from the gun to where the trace ended.
    if (TracersOn()) {
        MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
        WRITE_BYTE(TE_BEAMPOINTS);
        WriteVector(source);
        WriteVector(tr.end_pos);
        WRITE_SHORT(g_sModelIndexLaser);
        WRITE_BYTE(0);  // start frame
        WRITE_BYTE(0);  // frame rate
        WRITE_BYTE(kSniperTracer.life);
        WRITE_BYTE(kSniperTracer.width);
        WRITE_BYTE(0);  // noise
        WriteColour(kSniperTracer);
        WRITE_BYTE(0);  // scroll speed
        MESSAGE_END();
    }
}

void CCrossbow::Reload() {
    CBasePlayer* player = m_pPlayer;
    // Without bolts in reserve nothing happens, and a zoomed view stays zoomed.
    if (!player || player->m_iAmmoBolts <= 0) return;
    if (player->m_pevSelf->field_of_view != 0) SecondaryAttack();
    // The sound plays only if the reload really began, at a random pitch from 93 to 108.
    if (DefaultReload(kClipSize, kAnimReload, kReloadDelay))
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/xbow_reload1.wav", RANDOM_FLOAT(0.95f, 1.0f), ATTN_NORM,
                       0, 93 + RANDOM_INT(0, 0xF));
}

void CCrossbow::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->GetAutoaimVector(kAutoaim2Degrees);
    ResetEmptySound();
    if (m_flTimeWeaponIdle > Now()) return;

    // The shared seed gives client and server the same number, so both pick the same animation.
    const float r = UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0.0f, 1.0f);
    // Three times out of four the plain idle is shown, otherwise a fidget; each has a version for
    // a loaded and for an empty weapon.
    if (r <= kFidgetChance) {
        SendWeaponAnim(m_iClip ? kAnimIdleLoaded : kAnimIdleEmpty);
        m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
    } else if (m_iClip) {
        SendWeaponAnim(kAnimFidgetLoaded);
        m_flTimeWeaponIdle = Now() + kFidgetLoadedTime;
    } else {
        SendWeaponAnim(kAnimFidgetEmpty);
        m_flTimeWeaponIdle = Now() + kFidgetEmptyTime;
    }
}

// ---- The bolt ------------------------------------------------------------------------------------

CCrossbowBolt* CCrossbowBolt::BoltCreate() {
    // Null when the engine gives no entity, which FireBolt checks.
    edict_s* e = CREATE_ENTITY();
    if (FNullEnt(e)) return nullptr;
    CCrossbowBolt* bolt = GetClassPtr(reinterpret_cast<CCrossbowBolt*>(VARS(e)));
    // Bolts fired by the weapon carry this class name and not the crossbow_bolt they are linked
    // under.
    bolt->m_pevSelf->classname = MAKE_STRING("bolt");
    // Runs before the caller has set a position, so the origin, velocity and owner must be filled
    // in afterwards.
    bolt->Spawn();
    return bolt;
}

void CCrossbowBolt::Precache() {
    PRECACHE_MODEL("models/crossbow_bolt.mdl");
    for (const char* sound : kBoltSounds) PRECACHE_SOUND(sound);
    m_iTrailSprite = PRECACHE_MODEL("sprites/streak.spr");
}

void CCrossbowBolt::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_FLY;
    vars->solid = SOLID_BBOX;
    vars->gravity = kBoltGravity;
    SET_MODEL(edict(), "models/crossbow_bolt.mdl");
    UTIL_SetOrigin(vars, vars->origin);
    // A zero size makes the bolt collide as a point.
    UTIL_SetSize(vars, g_vecZero, g_vecZero);
    SetTouch(&CCrossbowBolt::BoltTouch);
    SetThink(&CCrossbowBolt::BubbleThink);
    vars->nextthink = gpGlobals->time + kBubbleDelay;

    // The trail follows the entity by its index. The switch is only looked at here, so changing it
    // does not affect bolts already in flight.
    if (TracersOn()) {
        MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
        WRITE_BYTE(TE_BEAMFOLLOW);
        WRITE_SHORT(entindex());
        WRITE_SHORT(g_sModelIndexSmoke);
        WRITE_BYTE(kTrail.life);
        WRITE_BYTE(kTrail.width);
        WriteColour(kTrail);
        MESSAGE_END();
    }
}

void CCrossbowBolt::BubbleThink() {
    entvars_s* vars = m_pevSelf;
    vars->nextthink = gpGlobals->time + kBubbleInterval;
    // The bubbles cover the last 0.1 s of flight, which is 100 units at the under-water speed of
    // 1000.
    if (vars->waterlevel != 0) UTIL_BubbleTrail(vars->origin - vars->velocity * 0.1f, vars->origin, 1);
}

void CCrossbowBolt::BoltTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    // Cleared first, so that one bolt cannot hit twice; the bubble think stops as well.
    SetTouch(nullptr);
    SetThink(nullptr);

    if (other && other->m_pevSelf->takedamage != DAMAGE_NO) {
        // The engine keeps the trace of the current collision in globals, so it is copied before
        // other calls can overwrite it.
        TraceResult tr = UTIL_GetGlobalTrace();
        entvars_s* shooter = vars->owner ? VARS(vars->owner) : nullptr;
        ClearMultiDamage();
        // Taken before the velocity is set to zero below, after which no direction would be left.
        const Vector direction = vars->velocity.Normalize();
        // Players and other targets have separate damage settings, and only the others are hit
        // with the bullet type.
        if (other->IsPlayer())
            other->TraceAttack(shooter, gSkillData.plr_xbow_bolt_client, direction, &tr, DMG_NEVERGIB);
        else
            other->TraceAttack(shooter, gSkillData.plr_xbow_bolt_monster, direction, &tr, DMG_BULLET | DMG_NEVERGIB);
        ApplyMultiDamage(vars, shooter);

        vars->velocity = g_vecZero;
        EMIT_SOUND(edict(), CHAN_BODY, RANDOM_INT(0, 1) ? "weapons/xbow_hitbod2.wav" : "weapons/xbow_hitbod1.wav",
                   1.0f, ATTN_NORM);
        // In single player the bolt is finished here. In multiplayer it has to live on for
        // ExplodeThink.
        if (!GameRulesIsMultiplayer()) Killed(vars, GIB_NEVER);
    } else {
        EMIT_SOUND_DYN(edict(), CHAN_BODY, "weapons/xbow_hit1.wav", RANDOM_FLOAT(0.95f, 1.0f), ATTN_NORM, 0,
                       98 + RANDOM_INT(0, 7));
        // By default the bolt vanishes at its next think; the world case below extends that to 10
        // s.
        SetThink(&CBaseEntity::SUB_Remove);
        vars->nextthink = gpGlobals->time;
        if (other && FStrEq(STRING(other->m_pevSelf->classname), "worldspawn")) {
            // Stuck in the wall: pulled back out of it along the flight.
            const Vector direction = vars->velocity.Normalize();
            // The direction was saved from the velocity, which is cleared a few lines down. 12
            // units back along it leave the shaft visible.
            UTIL_SetOrigin(vars, vars->origin - direction * kPullBack);
            vars->angles = UTIL_VecToAngles(direction);
            vars->solid = SOLID_NOT;
            vars->movetype = MOVETYPE_FLY;
            vars->velocity = g_vecZero;
            vars->avelocity.z = 0;
            // A random roll makes stuck bolts look different from each other.
            vars->angles.z = static_cast<float>(RANDOM_INT(0, 360));
            vars->nextthink = gpGlobals->time + kStuckLife;
        }
        if (UTIL_PointContents(vars->origin) != CONTENTS_WATER) UTIL_Sparks(vars->origin);
    }

    // Comes last on purpose: it replaces the think and the time set by either branch, so even a
    // bolt stuck in a wall explodes after 0.1 s and does not stay for 10 s.
    if (GameRulesIsMultiplayer()) {
        SetThink(&CCrossbowBolt::ExplodeThink);
        vars->nextthink = gpGlobals->time + kExplodeDelay;
    }
}

void CCrossbowBolt::ExplodeThink() {
    entvars_s* vars = m_pevSelf;
    vars->dmg = kBlastDamage;
    const bool inWater = UTIL_PointContents(vars->origin) == CONTENTS_WATER;
    // Sent only to clients that can potentially see the spot.
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, &vars->origin.x);
    WRITE_BYTE(TE_EXPLOSION);
    WriteVector(vars->origin);
    // Under water a different explosion sprite is shown.
    WRITE_SHORT(inWater ? g_sModelIndexWExplosion : g_sModelIndexFireball);
    WRITE_BYTE(kBlastScale);
    WRITE_BYTE(kBlastFrameRate);
    WRITE_BYTE(TE_EXPLFLAG_NONE);
    MESSAGE_END();

    // The owner no longer shields itself from the blast.
    entvars_s* shooter = vars->owner ? VARS(vars->owner) : nullptr;
    // The shooter was read just before, as clearing the owner would otherwise lose whom to credit.
    vars->owner = nullptr;
    ::RadiusDamage(vars->origin, vars, shooter, kBlastDamage, kBlastRadius, 0, DMG_BLAST | DMG_ALWAYSGIB);
    // The bolt is the inflictor of the blast, so it is removed only after the damage is done.
    UTIL_Remove(this);
}
