// func_tank, func_tanklaser, func_tankrocket, func_tankmortar and
// func_tankcontrols.
#include "entities/tanks.h"

#include <cmath>

#include "combat.h"
#include "entities/beams.h"
#include "entities/explosion.h"
#include "entities/sprites.h"
#include "player/player.h"
#include "sound.h"
#include "util.h"
#include "weapons/weapons.h"

// Turns mounted guns towards a client in view or along a controlling player's view, and fires them
// at a set rate. Think clears the turning speed and calls TrackTarget, which sets a new one and,
// with no controller, may call the virtual Fire. A controlled gun fires from ControllerPostFrame
// instead, reached through Use. The kinds override Fire to send out their own shots and then call
// the base Fire for sprites, targets and the time stamp. That stamp, m_fireLast, is shared by them
// all: 0 means the gun is not firing, otherwise the time since it tells how many rounds are owed.
// A control volume finds its gun by name and passes Use on to it.
LINK_ENTITY_TO_CLASS(func_tank, CFuncTankGun);
LINK_ENTITY_TO_CLASS(func_tanklaser, CFuncTankLaser);
LINK_ENTITY_TO_CLASS(func_tankrocket, CFuncTankRocket);
LINK_ENTITY_TO_CLASS(func_tankmortar, CFuncTankMortar);
LINK_ENTITY_TO_CLASS(func_tankcontrols, CFuncTankControls);

// Indexed by the "firespread" key. TankTrace adds these as sideways parts of a forward direction
// of length 1, so 0.1 can move the end of a 4096-unit trace by up to about 410 units.
const Vector gTankSpread[TANK_SPREAD_COUNT] = {
    Vector(0, 0, 0), Vector(0.025f, 0.025f, 0.025f), Vector(0.05f, 0.05f, 0.05f), Vector(0.1f, 0.1f, 0.1f),
    Vector(0.25f, 0.25f, 0.25f),
};

namespace {

constexpr float kControlRadius = 30.0f;  // a controller further than this from where he took over lets go
constexpr float kTankTraceLength = 4096.0f;
constexpr float kRotateVolume = 0.85f;
// Rounds one call may fire however long the gun was owed: a huge rate or a
// damaged timing cannot stall the server in one think.
constexpr int kMaxShotsPerFire = 256;
// Spread draws before the cone's centre is taken (a fair draw ends within a few).
constexpr int kMaxSpreadDraws = 64;
constexpr int kRenderTransAlpha = 4;
constexpr int kRenderFxNone = 0;

// The classes a control volume may drive.
const char* const kTankClasses[] = {"func_tank", "func_tanklaser", "func_tankrocket", "func_tankmortar"};

// Bullet type by the "bullet" key (1-3); others fire no round.
const int kBulletTypes[] = {BULLET_NONE, BULLET_MONSTER_9MM, BULLET_MONSTER_MP5, BULLET_MONSTER_12MM};
constexpr int kBulletTypeCount = static_cast<int>(sizeof(kBulletTypes) / sizeof(kBulletTypes[0]));

// A real from a map key; NaN and infinities read 0.
float KeyFloat(const char* text) {
    const float value = UTIL_StringToFloat(text);
    // A NaN would pass through ClampAround and Limit unchanged, because comparisons with it are
    // false, and would end up in the gun's angles or speed.
    return std::isfinite(value) ? value : 0.0f;
}

// The float keys every gun takes, by member.
struct FloatKey {
    const char* name;
    // A pointer to member, which KeyValue applies to the gun at hand. A further float key needs a
    // row here and, to survive a save, one in the save table.
    float CFuncTank::*member;
};
const FloatKey kFloatKeys[] = {
    {"yawrate", &CFuncTank::m_yawRate},
    {"yawrange", &CFuncTank::m_yawRange},
    {"yawtolerance", &CFuncTank::m_yawTolerance},
    {"pitchrange", &CFuncTank::m_pitchRange},
    {"pitchrate", &CFuncTank::m_pitchRate},
    {"pitchtolerance", &CFuncTank::m_pitchTolerance},
    {"firerate", &CFuncTank::m_fireRate},
    {"spritescale", &CFuncTank::m_spriteScale},
    {"persistence", &CFuncTank::m_persist},
    {"minRange", &CFuncTank::m_minRange},
    {"maxRange", &CFuncTank::m_maxRange},
};

struct StringKey {
    const char* name;
    string_t CFuncTank::*member;
};
const StringKey kStringKeys[] = {
    {"spritesmoke", &CFuncTank::m_iszSpriteSmoke},
    {"spriteflash", &CFuncTank::m_iszSpriteFlash},
    {"master", &CFuncTank::m_iszMaster},
};

bool IsTankClass(const char* className) {
    for (const char* name : kTankClasses)
        if (FStrEq(className, name)) return true;
    return false;
}

// A clamp of a value to centre ± range; a negative range counts as its size.
float ClampAround(float value, float centre, float range) {
    // A value of 100 around 90 with a range of -5 gives 95. With a range of 0 the result is the
    // centre itself.
    const float r = std::fabs(range);
    if (value > centre + r) return centre + r;
    if (value < centre - r) return centre - r;
    return value;
}

float Limit(float value, float limit) {
    const float l = std::fabs(limit);
    if (value > l) return l;
    if (value < -l) return -l;
    return value;
}

// A sprite that plays its frames once at the rate and then removes itself.
void AnimateAndDie(CSprite* sprite, float frameRate) {
    entvars_s* vars = sprite->m_pevSelf;
    vars->framerate = frameRate;
    // Frames() is the last frame's index, so ten frames at 60 a second last 9 / 60 = 0.15 s. The
    // rate is a divisor here and must not be 0.
    vars->dmgtime = gpGlobals->time + sprite->Frames() / frameRate;
    // Replaces any think that Spawn may have set, so the sprite removes itself and does not loop.
    sprite->SetThink(&CSprite::AnimateUntilDead);
    vars->nextthink = gpGlobals->time;
}

}  // namespace

// ---- CFuncTank ------------------------------------------------------------------

SAVE_TABLE(CFuncTank) = {
    SAVE_FIELD(CFuncTank, m_yawCenter, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_yawRate, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_yawRange, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_yawTolerance, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_pitchCenter, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_pitchRate, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_pitchRange, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_pitchTolerance, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_fireLast, FIELD_TIME),
    SAVE_FIELD(CFuncTank, m_fireRate, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_lastSightTime, FIELD_TIME),
    SAVE_FIELD(CFuncTank, m_persist, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_minRange, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_maxRange, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_barrelPos, FIELD_VECTOR),
    SAVE_FIELD(CFuncTank, m_spriteScale, FIELD_FLOAT),
    SAVE_FIELD(CFuncTank, m_iszSpriteSmoke, FIELD_STRING),
    SAVE_FIELD(CFuncTank, m_iszSpriteFlash, FIELD_STRING),
    SAVE_FIELD(CFuncTank, m_bulletType, FIELD_INTEGER),
    SAVE_FIELD(CFuncTank, m_sightOrigin, FIELD_VECTOR),
    SAVE_FIELD(CFuncTank, m_spread, FIELD_INTEGER),
    SAVE_FIELD(CFuncTank, m_pController, FIELD_CLASSPTR),
    SAVE_FIELD(CFuncTank, m_vecControllerUsePos, FIELD_VECTOR),
    SAVE_FIELD(CFuncTank, m_flNextAttack, FIELD_TIME),
    SAVE_FIELD(CFuncTank, m_iBulletDamage, FIELD_INTEGER),
    SAVE_FIELD(CFuncTank, m_iszMaster, FIELD_STRING),
};
SAVE_TABLE_COUNT(CFuncTank);

// The base fields are written first, and Restore must read the blocks in the same order. A failure
// in the base stops the rest.
int CFuncTank::Save(CSave& save) {
    if (!CBaseEntity::Save(save)) return 0;
    return save.WriteFields("CFuncTank", this, m_SaveData, m_SaveDataCount);
}

int CFuncTank::Restore(CRestore& restore) {
    if (!CBaseEntity::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTank", this, m_SaveData, m_SaveDataCount);
    // ReadFields fills in only the raw pointer. Its class is checked first, so that Capture works
    // on whatever pointer that check leaves.
    KeepRestoredPointerOfClass(m_pController.pointer);
    m_pController.Capture();
    return status;
}

void CFuncTank::KeyValue(KeyValueData_s* kv) {
    // The tables come first, then the keys that need another type or a single vector component,
    // and the base class gets what is left.
    for (const FloatKey& key : kFloatKeys) {
        if (FStrEq(kv->key_name, key.name)) {
            this->*key.member = KeyFloat(kv->value);
            kv->handled = 1;
            return;
        }
    }
    for (const StringKey& key : kStringKeys) {
        if (FStrEq(kv->key_name, key.name)) {
            this->*key.member = ALLOC_STRING(kv->value);
            kv->handled = 1;
            return;
        }
    }
    // The three barrel keys are offsets along the gun's own forward, right and up axes, as
    // BarrelPosition applies them.
    if (FStrEq(kv->key_name, "barrel")) m_barrelPos.x = KeyFloat(kv->value);
    else if (FStrEq(kv->key_name, "barrely")) m_barrelPos.y = KeyFloat(kv->value);
    else if (FStrEq(kv->key_name, "barrelz")) m_barrelPos.z = KeyFloat(kv->value);
    else if (FStrEq(kv->key_name, "rotatesound")) m_pevSelf->noise = ALLOC_STRING(kv->value);
    else if (FStrEq(kv->key_name, "bullet")) m_bulletType = UTIL_StringToInt(kv->value);
    else if (FStrEq(kv->key_name, "bullet_damage")) m_iBulletDamage = UTIL_StringToInt(kv->value);
    else if (FStrEq(kv->key_name, "firespread")) m_spread = UTIL_StringToInt(kv->value);
    else {
        // The base class marks the key as handled or not by itself, so the assignment at the end
        // is skipped.
        CBaseEntity::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

void CFuncTank::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    // The angles set in the map are the middle of the gun's reach. TrackTarget measures both
    // ranges from these centres.
    m_yawCenter = vars->angles.y;
    m_pitchCenter = vars->angles.x;
    // A pusher's thinks run on its own clock, ltime, so gpGlobals->time must not be used for
    // nextthink in this class.
    if (IsActive()) vars->nextthink = vars->ltime + 1.0f;
    m_sightOrigin = BarrelPosition();
    // The rate is a divisor in ControllerPostFrame, so zero and negative values become one round a
    // second.
    if (!(m_fireRate > 0)) m_fireRate = 1;
    if (m_spread < 0 || m_spread >= TANK_SPREAD_COUNT) m_spread = 0;
    vars->oldorigin = vars->origin;
}

void CFuncTank::Precache() {
    if (!FStringNull(m_iszSpriteSmoke)) PRECACHE_MODEL(STRING(m_iszSpriteSmoke));
    if (!FStringNull(m_iszSpriteFlash)) PRECACHE_MODEL(STRING(m_iszSpriteFlash));
    if (!FStringNull(m_pevSelf->noise)) PRECACHE_SOUND(STRING(m_pevSelf->noise));
}

// Uses the present angles, so the muzzle moves as the gun turns. With a yaw of 90 and a barrel
// offset of (64 0 8), the muzzle lies at the origin plus (0 64 8).
Vector CFuncTank::BarrelPosition() const {
    Vector forward, right, up;
    ANGLES_TO_VECTORS(&m_pevSelf->angles.x, &forward.x, &right.x, &up.x);
    return m_pevSelf->origin + forward * m_barrelPos.x + right * m_barrelPos.y + up * m_barrelPos.z;
}

Vector CFuncTank::Spread() const {
    // The index may come back from a saved game unchecked.
    if (m_spread < 0 || m_spread >= TANK_SPREAD_COUNT) return gTankSpread[0];
    return gTankSpread[m_spread];
}

bool CFuncTank::InRange(float range) const {
    if (range < m_minRange) return false;
    // A maximum of 0 or less means no upper limit: with 100 and 0, a target at 5000 is in range
    // and one at 50 is not.
    if (m_maxRange > 0 && range > m_maxRange) return false;
    return true;
}

int CFuncTank::ShotsDue() const {
    if (m_fireLast == 0) return 0;
    // At 10 rounds a second, 0.35 s since the last shot owes 3.5, which gives 3 rounds.
    const float owed = (gpGlobals->time - m_fireLast) * m_fireRate;
    if (!(owed >= 1.0f)) return 0;  // also NaN
    // Tested before the cast, since converting a float too large for an int is undefined.
    if (owed >= static_cast<float>(kMaxShotsPerFire)) return kMaxShotsPerFire;
    return static_cast<int>(owed);
}

// Can be null while the stored pointer is still set, when the player has gone. Callers therefore
// test this result and not the pointer.
CBasePlayer* CFuncTank::Controller() const { return m_pController.Get(); }

bool CFuncTank::OnControls(entvars_s* other) {
    if (!(m_pevSelf->spawnflags & SF_TANK_CANCONTROL)) return false;
    // Only the one who holds the gun stands at its controls.
    CBasePlayer* controller = Controller();
    if (!other || !controller || controller->m_pevSelf != other) return false;
    // Measured from where the player stood on taking over, not from the gun. A step of (20 20 0)
    // is about 28 units and keeps control; (25 20 0) is about 32 and loses it.
    return (other->origin - m_vecControllerUsePos).Length() < kControlRadius;
}

bool CFuncTank::StartControl(CBasePlayer* player) {
    // One player at a time. On a false return nothing has changed yet, and Use leaves the player's
    // m_pTank alone.
    if (Controller()) return false;
    if (!FStringNull(m_iszMaster) && !UTIL_IsMasterTriggered(m_iszMaster, player)) return false;
    ALERT(at_console, "using TANK!\n");
    m_pController.Set(player);
    if (player->m_pActiveItem) player->m_pActiveItem->Holster();
    player->m_pevSelf->viewmodel = 0;
    player->m_pevSelf->weaponmodel = 0;
    player->m_iHideHUD |= HIDEHUD_WEAPONS;
    m_vecControllerUsePos = player->m_pevSelf->origin;
    // An inactive gun may have no think pending, so one is set here or it would not follow the
    // player's view.
    m_pevSelf->nextthink = m_pevSelf->ltime + 0.1f;
    return true;
}

void CFuncTank::StopControl() {
    CBasePlayer* controller = Controller();
    if (!controller) {
        // Clears a pointer to a player who has gone, with no weapon or HUD to give back.
        m_pController.Set(nullptr);
        return;
    }
    if (controller->m_pActiveItem) controller->m_pActiveItem->Deploy();
    ALERT(at_console, "stopped using TANK\n");
    controller->m_iHideHUD &= ~HIDEHUD_WEAPONS;
    m_pController.Set(nullptr);
    // An active gun goes back to finding targets by itself after a second; an inactive one gets no
    // further think.
    m_pevSelf->nextthink = IsActive() ? m_pevSelf->ltime + 1.0f : 0.0f;
}

void CFuncTank::ControllerPostFrame() {
    CBasePlayer* controller = Controller();
    if (!controller) return;
    // Limits a held trigger to the gun's rate: at 5 rounds a second the next shot comes 0.2 s
    // later at the earliest.
    if (gpGlobals->time < m_flNextAttack) return;
    if (!(controller->m_pevSelf->button & IN_ATTACK)) return;
    Vector forward, right, up;
    ANGLES_TO_VECTORS(&m_pevSelf->angles.x, &forward.x, &right.x, &up.x);
    // One and a half rounds owed: exactly one shot at any rate.
    m_fireLast = gpGlobals->time - 1.5f / m_fireRate;
    // Shots leave along the barrel, not along the player's view, which the gun may still be
    // turning towards. The player is passed as the attacker, though only the bullet gun makes use
    // of that.
    Fire(BarrelPosition(), forward, controller->m_pevSelf);
    controller->m_iWeaponVolume = 1000;
    m_flNextAttack = gpGlobals->time + 1.0f / m_fireRate;
}

void CFuncTank::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) {
    entvars_s* vars = m_pevSelf;
    // A gun that players can control takes this branch for every use and is never switched active
    // or inactive by it.
    if (vars->spawnflags & SF_TANK_CANCONTROL) {
        if (!activator || activator->Classify() != PLAYER_CLASS || !activator->IsPlayer()) return;
        auto* player = static_cast<CBasePlayer*>(activator);
        CBasePlayer* controller = Controller();
        // USE_SET with 2 is the request to fire. It is ignored from anyone but the controller, and
        // here it neither takes nor releases the gun.
        if (useType == USE_SET && value == 2) {
            if (player == controller) ControllerPostFrame();
        } else if (!controller && useType != USE_OFF) {
            player->SRL_ResetSpawnKill();
            if (StartControl(player)) player->m_pTank = this;
        } else if (player == controller) {
            // Any other use by the controller lets go, whatever its type. A second player's use
            // does nothing while the gun is held.
            StopControl();
        }
        return;
    }
    if (!ShouldToggle(useType, IsActive() ? 1 : 0)) return;
    if (IsActive()) {
        vars->spawnflags &= ~SF_TANK_ACTIVE;
        // Without this, the time spent switched off would count as rounds owed.
        m_fireLast = 0;
        StopRotSound();
    } else {
        vars->spawnflags |= SF_TANK_ACTIVE;
        vars->nextthink = vars->ltime + 0.1f;
        m_fireLast = 0;
    }
}

void CFuncTank::Think() {
    // A controller who left the server is let go without a word to him.
    if (m_pController.pointer && !Controller()) m_pController.Set(nullptr);
    // TrackTarget returns early when there is no target or it is out of range, and the gun then
    // stands still because of this line.
    m_pevSelf->avelocity = Vector();
    TrackTarget();
    // Below one degree a second the gun counts as still, so small corrections make no noise.
    if (std::fabs(m_pevSelf->avelocity.x) > 1 || std::fabs(m_pevSelf->avelocity.y) > 1) StartRotSound();
    else StopRotSound();
}

void CFuncTank::AdjustAnglesForBarrel(Vector& angles, float distance) const {
    if (m_barrelPos.y == 0 && m_barrelPos.z == 0) return;
    const float d = distance - m_barrelPos.z;
    const float dd = d * d;
    constexpr float kDegrees = 180.0f / 3.14159265358979f;
    // A target closer than the offset has no correction.
    if (m_barrelPos.y != 0) {
        const float rest = dd - m_barrelPos.y * m_barrelPos.y;
        // The offset is one side of a right triangle whose longest side is the distance. A barrel
        // 10 units to the right, with a target at 100 and no height offset, gives atan2(10, 99.5),
        // about 5.7 degrees of extra yaw.
        if (rest >= 0) angles.y += kDegrees * std::atan2(m_barrelPos.y, std::sqrt(rest));
    }
    if (m_barrelPos.z != 0) {
        const float rest = dd - m_barrelPos.z * m_barrelPos.z;
        // A barrel above the pivot lowers the aim. The pitch still has its opposite sign here;
        // TrackTarget turns it afterwards.
        if (rest >= 0) angles.x += kDegrees * std::atan2(-m_barrelPos.z, std::sqrt(rest));
    }
}

void CFuncTank::TrackTarget() {
    entvars_s* vars = m_pevSelf;
    bool updateTime = false;
    Vector angles, direction;
    edict_s* targetEdict = nullptr;
    CBasePlayer* controller = Controller();
    if (controller) {
        angles = controller->m_pevSelf->v_angle;
        // Cancels the change of sign further down, which both branches share: a view pitch of -20
        // becomes 20 here and -20 again there.
        angles.x = -angles.x;
        vars->nextthink = vars->ltime + 0.05f;
    } else {
        if (!IsActive()) return;
        vars->nextthink = vars->ltime + 0.1f;
        edict_s* client = FIND_CLIENT_IN_VISIBLE_SET(edict());
        CBaseEntity* target = FNullEnt(client) ? nullptr : CBaseEntity::Instance(client);
        if (!target) {
            // With no client in view the gun looks again only every two seconds, to save work.
            vars->nextthink = vars->ltime + 2.0f;
            m_fireLast = 0;  // nothing owed while nobody is in view
            return;
        }
        targetEdict = client;
        const Vector barrelEnd = BarrelPosition();
        const Vector targetPosition = client->vars.origin + client->vars.view_ofs;
        if (!InRange((targetPosition - barrelEnd).Length())) {
            m_fireLast = 0;
            return;
        }
        TraceResult tr;
        UTIL_TraceLine(barrelEnd, targetPosition, dont_ignore_monsters, edict(), &tr);
        // A fraction of 1 means nothing stood in the way. If something does, m_sightOrigin keeps
        // its last value and the gun goes on aiming at the place where it last saw the target.
        if ((tr.fraction == 1.0f || tr.hit == client) && target->IsAlive()) {
            updateTime = true;
            m_sightOrigin = UpdateTargetPosition(target);
        }
        // Taken from the pivot, not the muzzle; AdjustAnglesForBarrel makes up for the barrel's
        // offset.
        direction = m_sightOrigin - vars->origin;
        angles = UTIL_VecToAngles(direction);
        AdjustAnglesForBarrel(angles, direction.Length());
    }

    angles.x = -angles.x;
    // Brings the angle into the same turn as the centre, so that the clamp can compare plain
    // numbers. With a centre of 350, a target at 10 becomes 370, and a range of 15 then limits it
    // to 365.
    angles.y = m_yawCenter + UTIL_AngleDistance(angles.y, m_yawCenter);
    angles.x = m_pitchCenter + UTIL_AngleDistance(angles.x, m_pitchCenter);

    const float yaw = ClampAround(angles.y, m_yawCenter, m_yawRange);
    if (yaw != angles.y) {
        angles.y = yaw;
        updateTime = false;  // the target stands outside the gun's reach
    }
    if (updateTime) m_lastSightTime = gpGlobals->time;

    const float yawDifference = UTIL_AngleDistance(angles.y, vars->angles.y);
    // Ten times the gap closes it in one 0.1 s think unless the rate limits it: 3 degrees off
    // gives 30 degrees a second.
    vars->avelocity.y = Limit(yawDifference * 10, m_yawRate);
    angles.x = ClampAround(angles.x, m_pitchCenter, m_pitchRange);
    const float pitchDifference = UTIL_AngleDistance(angles.x, vars->angles.x);
    vars->avelocity.x = Limit(pitchDifference * 10, m_pitchRate);

    // The player's trigger fires the gun through ControllerPostFrame, so aiming must neither shoot
    // nor reset m_fireLast.
    if (controller) return;

    const bool lineOfSight = (vars->spawnflags & SF_TANK_LINEOFSIGHT) != 0;
    // The comparisons are strict, so a tolerance of 0 never counts as on target.
    const bool onTarget = std::fabs(pitchDifference) < m_pitchTolerance && std::fabs(yawDifference) < m_yawTolerance;
    if (CanFire() && (onTarget || lineOfSight)) {
        Vector forward, right, up;
        ANGLES_TO_VECTORS(&vars->angles.x, &forward.x, &right.x, &up.x);
        const Vector barrelEnd = BarrelPosition();
        bool fire = true;
        if (lineOfSight) {
            TraceResult tr;
            // With the line of sight flag the tolerances do not matter: the barrel itself must
            // point at the target, with nothing else in between.
            UTIL_TraceLine(barrelEnd, barrelEnd + forward * direction.Length(), dont_ignore_monsters, edict(), &tr);
            fire = tr.hit && tr.hit == targetEdict;
        }
        if (fire) {
            Fire(barrelEnd, forward, vars);
            // Leaves before the reset below, so the time owed can build up from one think to the
            // next.
            return;
        }
    }
    // The first Fire after this only stamps the time, so a gun that regains its target waits at
    // least one interval before it shoots.
    m_fireLast = 0;
}

void CFuncTank::TankTrace(const Vector& start, const Vector& forward, const Vector& spread, TraceResult& tr) {
    float x = 0, y = 0;
    for (int i = 0; i < kMaxSpreadDraws; ++i) {
        // The sum of two even draws lies between -1 and 1 and falls near 0 more often, so shots
        // gather around the centre. Pairs outside the unit circle are drawn again to keep the cone
        // round.
        x = RANDOM_FLOAT(-0.5f, 0.5f) + RANDOM_FLOAT(-0.5f, 0.5f);
        y = RANDOM_FLOAT(-0.5f, 0.5f) + RANDOM_FLOAT(-0.5f, 0.5f);
        if (x * x + y * y <= 1) break;
        x = y = 0;
    }
    // Right and up come from the globals, so callers run UTIL_MakeAimVectors with the gun's angles
    // first.
    const Vector direction = forward + gpGlobals->right * (x * spread.x) + gpGlobals->up * (y * spread.y);
    UTIL_TraceLine(start, start + direction * kTankTraceLength, dont_ignore_monsters, edict(), &tr);
}

void CFuncTank::Fire(const Vector& barrelEnd, const Vector&, entvars_s*) {
    entvars_s* vars = m_pevSelf;
    // At 0 this is the first call of a burst: nothing is shown or triggered, and only the stamp
    // below is set.
    if (m_fireLast != 0) {
        if (!FStringNull(m_iszSpriteSmoke)) {
            if (CSprite* smoke = CSprite::SpriteCreate(STRING(m_iszSpriteSmoke), barrelEnd, 0)) {
                AnimateAndDie(smoke, RANDOM_FLOAT(15, 20));
                smoke->SetTransparency(kRenderTransAlpha, static_cast<int>(vars->rendercolor.x),
                                       static_cast<int>(vars->rendercolor.y), static_cast<int>(vars->rendercolor.z),
                                       255, kRenderFxNone);
                // SpriteCreate made the sprite noclip, so this speed lets the smoke rise.
                smoke->m_pevSelf->velocity.z = RANDOM_FLOAT(40, 80);
                smoke->SetScale(m_spriteScale);
            }
        }
        if (!FStringNull(m_iszSpriteFlash)) {
            if (CSprite* flash = CSprite::SpriteCreate(STRING(m_iszSpriteFlash), barrelEnd, 0)) {
                AnimateAndDie(flash, 60);
                flash->SetTransparency(kRenderTransAdd, 255, 255, 255, 255, kRenderFxNoDissipation);
                flash->SetScale(m_spriteScale);
                // AnimateAndDie made the first think due at once; this holds the first frame for
                // 0.1 s. A flash of four frames would end after 0.05 s, so it is removed at that
                // first think.
                flash->m_pevSelf->nextthink += 0.1f;
            }
        }
        // Runs once per call, however many rounds the call fired.
        SUB_UseTargets(this, USE_TOGGLE, 0);
    }
    m_fireLast = gpGlobals->time;
}

void CFuncTank::StartRotSound() {
    entvars_s* vars = m_pevSelf;
    // The flag stops the sound from being started again at each think while the gun turns.
    if (FStringNull(vars->noise) || (vars->spawnflags & SF_TANK_SOUNDON)) return;
    vars->spawnflags |= SF_TANK_SOUNDON;
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise), kRotateVolume, ATTN_NORM, 0, 100);
}

void CFuncTank::StopRotSound() {
    entvars_s* vars = m_pevSelf;
    if (vars->spawnflags & SF_TANK_SOUNDON) {
        // The stop must name the same channel and sample as the start, or the engine would not
        // find the sound.
        if (!FStringNull(vars->noise)) EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise), 0, 0, SND_STOP, 0);
    }
    vars->spawnflags &= ~SF_TANK_SOUNDON;
}

// ---- the kinds ----------------------------------------------------------------------

void CFuncTankGun::Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) {
    if (m_fireLast != 0) {
        UTIL_MakeAimVectors(m_pevSelf->angles);
        const int shots = ShotsDue();
        // Returning before the base Fire keeps m_fireLast. At 4 rounds a second and 0.1 s thinks,
        // 0.4, 0.8 and then 1.2 rounds are owed, so the third think fires one.
        if (shots < 1) return;
        // A key outside 1 to 3 gives 0 and no bullets, but the base Fire still shows the sprites
        // and triggers the targets.
        const int type = (m_bulletType >= 1 && m_bulletType < kBulletTypeCount) ? kBulletTypes[m_bulletType] : 0;
        if (type) {
            for (int i = 0; i < shots; ++i)
                FireBullets(1, barrelEnd, forward, Spread(), kTankTraceLength, type, 1, m_iBulletDamage, attacker);
        }
    }
    CFuncTank::Fire(barrelEnd, forward, attacker);
}

SAVE_TABLE(CFuncTankLaser) = {
    SAVE_FIELD(CFuncTankLaser, m_pLaser, FIELD_CLASSPTR),
    SAVE_FIELD(CFuncTankLaser, m_laserTime, FIELD_TIME),
};
SAVE_TABLE_COUNT(CFuncTankLaser);

int CFuncTankLaser::Save(CSave& save) {
    if (!CFuncTank::Save(save)) return 0;
    return save.WriteFields("CFuncTankLaser", this, m_SaveData, m_SaveDataCount);
}

int CFuncTankLaser::Restore(CRestore& restore) {
    // The gun's own fields come first, in the order Save wrote them.
    if (!CFuncTank::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTankLaser", this, m_SaveData, m_SaveDataCount);
    KeepRestoredPointerOfClass(m_pLaser.pointer);
    m_pLaser.Capture();
    return status;
}

void CFuncTankLaser::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "laserentity")) {
        // The laser's name is kept in message until GetLaser looks it up.
        m_pevSelf->message = ALLOC_STRING(kv->value);
        kv->handled = 1;
        return;
    }
    CFuncTank::KeyValue(kv);
}

CLaser* CFuncTankLaser::GetLaser() {
    if (CLaser* laser = m_pLaser.Get()) return laser;
    // Once a laser has been found and lost, no other with the same name takes its place.
    if (m_pLaser.pointer) return nullptr;  // found once and gone since
    const char* name = STRING(m_pevSelf->message);
    if (FStringNull(m_pevSelf->message) || !name[0]) return nullptr;
    for (CBaseEntity* e = UTIL_FindEntityByTargetname(nullptr, name); e;
         e = UTIL_FindEntityByTargetname(e, name)) {
        // Other entities may share the name, so the search goes on until one is an env_laser of
        // the right type.
        if (!FClassnameIs(e->m_pevSelf, "env_laser")) continue;
        if (auto* laser = dynamic_cast<CLaser*>(e)) {
            m_pLaser.Set(laser);
            return laser;
        }
    }
    return nullptr;
}

void CFuncTankLaser::Activate() {
    // Looked up here and not in Spawn, since the laser may come later in the map than the gun.
    CLaser* laser = GetLaser();
    if (!laser) {
        UTIL_Remove(this);
        ALERT(at_error, "Laser tank with no env_laser!\n");
        return;
    }
    laser->TurnOff();
}

void CFuncTankLaser::Think() {
    CLaser* laser = GetLaser();
    // Runs before the base Think, which may fire and turn the laser on again. A beam therefore
    // stays lit from its shot until a later think of the gun.
    if (laser && gpGlobals->time > m_laserTime) laser->TurnOff();
    CFuncTank::Think();
}

void CFuncTankLaser::Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) {
    CLaser* laser = GetLaser();
    // If the laser has gone, no beam is fired, but the sprites and targets in the base Fire still
    // work.
    if (m_fireLast != 0 && laser) {
        UTIL_MakeAimVectors(m_pevSelf->angles);
        const int shots = ShotsDue();
        if (shots == 0) return;
        for (int i = 0; i < shots; ++i) {
            laser->m_pevSelf->origin = barrelEnd;
            TraceResult tr;
            TankTrace(barrelEnd, forward, Spread(), tr);
            m_laserTime = gpGlobals->time;
            laser->TurnOn();
            laser->m_pevSelf->dmgtime = gpGlobals->time - 1.0f;
            laser->FireAtPoint(tr);
            // The gun places and fires the beam for each shot, so the laser is left with no think
            // of its own.
            laser->m_pevSelf->nextthink = 0;
        }
    }
    (void)attacker;
    CFuncTank::Fire(barrelEnd, forward, m_pevSelf);
}

void CFuncTankRocket::Precache() {
    // Rockets are created during play, when it is too late to precache their model and sounds.
    UTIL_PrecacheOther("rpg_rocket");
    CFuncTank::Precache();
}

void CFuncTankRocket::Fire(const Vector& barrelEnd, const Vector& forward, entvars_s*) {
    if (m_fireLast != 0) {
        const int shots = ShotsDue();
        // As with the other kinds, m_fireLast stays as it is until a whole round is owed.
        if (shots <= 0) return;
        // The gun is the rockets' owner, even when a player fires it. If one cannot be created,
        // the rest of the round count is dropped.
        for (int i = 0; i < shots; ++i)
            if (!CBaseEntity::Create("rpg_rocket", barrelEnd, m_pevSelf->angles, edict())) break;
    }
    CFuncTank::Fire(barrelEnd, forward, m_pevSelf);
}

void CFuncTankMortar::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "iMagnitude")) {
        // Impulse holds the explosion's magnitude until Fire passes it on.
        m_pevSelf->impulse = UTIL_StringToInt(kv->value);
        kv->handled = 1;
        return;
    }
    CFuncTank::KeyValue(kv);
}

void CFuncTankMortar::Fire(const Vector& barrelEnd, const Vector& forward, entvars_s*) {
    if (m_fireLast != 0) {
        const int shots = ShotsDue();
        // The count only tells whether a shell is due. If three are owed, one explosion is still
        // all that follows, and the base Fire's stamp drops the others.
        if (shots <= 0) return;
        // Sets the right and up vectors that TankTrace spreads the shot with.
        UTIL_MakeAimVectors(m_pevSelf->angles);
        TraceResult tr;
        TankTrace(barrelEnd, forward, Spread(), tr);
        ExplosionCreate(tr.end_pos, m_pevSelf->angles, edict(), m_pevSelf->impulse, 1);
    }
    CFuncTank::Fire(barrelEnd, forward, m_pevSelf);
}

// ---- CFuncTankControls ---------------------------------------------------------------

SAVE_TABLE(CFuncTankControls) = {
    SAVE_FIELD(CFuncTankControls, m_pTank, FIELD_CLASSPTR),
};
SAVE_TABLE_COUNT(CFuncTankControls);

int CFuncTankControls::Save(CSave& save) {
    if (!CBaseEntity::Save(save)) return 0;
    return save.WriteFields("CFuncTankControls", this, m_SaveData, m_SaveDataCount);
}

int CFuncTankControls::Restore(CRestore& restore) {
    if (!CBaseEntity::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTankControls", this, m_SaveData, m_SaveDataCount);
    KeepRestoredPointerOfClass(m_pTank.pointer);
    m_pTank.Capture();
    return status;
}

void CFuncTankControls::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_TRIGGER;
    vars->movetype = MOVETYPE_NONE;
    vars->effects |= EF_NODRAW;
    SET_MODEL(edict(), STRING(vars->model));
    // SET_MODEL has just filled in mins and maxs from the brush model, and they become the size of
    // the trigger.
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    UTIL_SetOrigin(vars, vars->origin);
    // Gives the guns time to spawn before the search by name. This entity is no pusher, so its
    // think runs on the global time.
    vars->nextthink = gpGlobals->time + 0.3f;
}

void CFuncTankControls::Think() {
    const char* name = STRING(m_pevSelf->target);
    if (!FStringNull(m_pevSelf->target) && name[0]) {
        for (CBaseEntity* e = UTIL_FindEntityByTargetname(nullptr, name); e;
             e = UTIL_FindEntityByTargetname(e, name)) {
            // Entities of other classes may have the same name and are passed over; the first gun
            // found is taken.
            if (!IsTankClass(STRING(e->m_pevSelf->classname))) continue;
            if (auto* tank = dynamic_cast<CFuncTank*>(e)) {
                m_pTank.Set(tank);
                return;
            }
        }
    }
    // No new think is set, so a gun that appears later is not picked up and the volume stays
    // without effect.
    ALERT(at_console, "No tank %s\n", name);
}

void CFuncTankControls::Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) {
    // The activator goes through unchanged, because the gun takes that entity as the player who
    // wants control. The value 2 that asks for a shot passes the same way.
    if (CFuncTank* tank = m_pTank.Get()) tank->Use(activator, caller, useType, value);
}
