// func_tracktrain and func_traincontrols.
#include "entities/trains.h"

#include <cmath>
#include <cstdlib>

#include "combat.h"
#include "entities/paths.h"
#include "player/player.h"
#include "sound.h"
#include "util.h"

// Runs a train along linked path_track nodes and lets a player drive it. Find puts it on its first
// node, then Next steers it toward a point a little further along the track, keeps m_ppath at the
// node it is on and hands over to DeadEnd where the track stops. The entity's speed is the signed
// current speed, negative in reverse, while m_speed is the maximum; Use changes the former and
// calls Next at once. UpdateSound and StopSound share m_isSoundPlaying. The controls entity only
// hands its box to the train, for OnControls to test, and removes itself.
LINK_ENTITY_TO_CLASS(func_tracktrain, CFuncTrackTrain);
LINK_ENTITY_TO_CLASS(func_traincontrols, CFuncTrainControls);

namespace {

// Picked by m_sounds counted from 1, so 5 plays ttrain6.wav.
const char* const kRunningSounds[] = {"plats/ttrain1.wav", "plats/ttrain2.wav", "plats/ttrain3.wav",
                                      "plats/ttrain4.wav", "plats/ttrain6.wav", "plats/ttrain7.wav"};
constexpr int kRunningSoundCount = static_cast<int>(sizeof(kRunningSounds) / sizeof(kRunningSounds[0]));
const char* const kStartSound = "plats/ttrain_start1.wav";
const char* const kBrakeSound = "plats/ttrain_brake1.wav";

constexpr int kEventFlags = 2 | 8;  // reliable, update
constexpr int kStartPitch = 60;
constexpr int kMaxPitch = 200;
constexpr int kMaxSpeed = 1000;

// The whole part of a float, held to what an int holds (NaN reads 0).
int Whole(float value) {
    // Converting a float outside the range of int is undefined in C++, so the limits are tested
    // before the cast. As a float 2147483647 rounds up to 2147483648, hence >= and not >.
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.f) return 2147483647;
    if (value <= -2147483647.f) return -2147483647;
    return static_cast<int>(value);
}

// Into 0..360, as repeated steps of 360 would take it.
float WrapAngle(float a) {
    // 360 itself stays 360, and so does a whole multiple above it: 720 gives 0 from fmod and
    // becomes 360. 450 gives 90 and -90 gives 270.
    if (a > 360) {
        a = std::fmod(a, 360.f);
        if (a == 0) a = 360;
    }
    if (a < 0) {
        a = std::fmod(a, 360.f);
        if (a < 0) a += 360;
    }
    return a;
}

void WrapAngles(Vector& v) {
    v.x = WrapAngle(v.x);
    v.y = WrapAngle(v.y);
    v.z = WrapAngle(v.z);
}

}  // namespace

// m_isSoundPlaying and m_trainEvent are not saved: Precache obtains the event, and the sound state
// belongs to the running game.
SAVE_TABLE(CFuncTrackTrain) = {
    SAVE_FIELD(CFuncTrackTrain, m_ppath, FIELD_CLASSPTR),
    SAVE_FIELD(CFuncTrackTrain, m_length, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_height, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_speed, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_dir, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_startSpeed, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_controlMins, FIELD_VECTOR),
    SAVE_FIELD(CFuncTrackTrain, m_controlMaxs, FIELD_VECTOR),
    SAVE_FIELD(CFuncTrackTrain, m_sounds, FIELD_INTEGER),
    SAVE_FIELD(CFuncTrackTrain, m_flVolume, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_flBank, FIELD_FLOAT),
    SAVE_FIELD(CFuncTrackTrain, m_oldSpeed, FIELD_FLOAT),
};
SAVE_TABLE_COUNT(CFuncTrackTrain);

int CFuncTrackTrain::Save(CSave& save) {
    if (!CBaseEntity::Save(save)) return 0;
    return save.WriteFields("CFuncTrackTrain", this, m_SaveData, m_SaveDataCount);
}

int CFuncTrackTrain::Restore(CRestore& restore) {
    if (!CBaseEntity::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTrackTrain", this, m_SaveData, m_SaveDataCount);
    // The pointer just read is settled before Capture takes the link from it.
    KeepRestoredPointerOfClass(m_ppath.pointer);
    m_ppath.Capture();
    return status;
}

// Null for no entity and for any class other than func_tracktrain, so callers can pass the result
// of a search by name directly.
CFuncTrackTrain* CFuncTrackTrain::Instance(edict_s* e) {
    if (FNullEnt(e) || !FClassnameIs(VARS(e), "func_tracktrain")) return nullptr;
    return dynamic_cast<CFuncTrackTrain*>(CBaseEntity::Instance(e));
}

void CFuncTrackTrain::KeyValue(KeyValueData_s* kv) {
    // The volume is given in tenths: 5 becomes 0.5.
    if (FStrEq(kv->key_name, "wheels")) m_length = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "height")) m_height = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "startspeed")) m_startSpeed = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "sounds")) m_sounds = UTIL_StringToInt(kv->value);
    else if (FStrEq(kv->key_name, "volume")) m_flVolume = static_cast<float>(UTIL_StringToInt(kv->value)) * 0.1f;
    else if (FStrEq(kv->key_name, "bank")) m_flBank = UTIL_StringToFloat(kv->value);
    else {
        CBaseEntity::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

// With FL_ALWAYSTHINK the engine runs the think every frame instead of waiting for the time given.
// Times are on the train's own clock (ltime), as for all pushers.
void CFuncTrackTrain::NextThink(float time, int alwaysThink) {
    if (alwaysThink) m_pevSelf->flags |= FL_ALWAYSTHINK;
    else m_pevSelf->flags &= ~FL_ALWAYSTHINK;
    m_pevSelf->nextthink = time;
}

void CFuncTrackTrain::Spawn() {
    entvars_s* vars = m_pevSelf;
    // The map's speed becomes the maximum, 100 when none is given. The entity's own speed is then
    // cleared, so the train stands still until Find sets the start speed.
    m_speed = vars->speed == 0 ? 100 : vars->speed;
    vars->speed = 0;
    vars->velocity = Vector();
    vars->avelocity = Vector();
    vars->impulse = Whole(m_speed);
    m_dir = 1;
    if (FStringNull(vars->target)) ALERT(at_console, "FuncTrain with no target");
    vars->solid = (vars->spawnflags & SF_TRACKTRAIN_PASSABLE) ? SOLID_NOT : SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    SET_MODEL(edict(), STRING(vars->model));
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    UTIL_SetOrigin(vars, vars->origin);
    // The place where the map put the train; SetControls measures from it after the train has
    // moved to its track.
    vars->oldorigin = vars->origin;
    m_controlMins = vars->mins;
    // The default control box reaches 72 units above the train, so it takes in the origin of a
    // player standing on top.
    m_controlMaxs = vars->maxs + Vector(0, 0, 72);
    NextThink(vars->ltime + 0.1f, 0);
    SetThink(&CFuncTrackTrain::Find);
    Precache();
}

void CFuncTrackTrain::Precache() {
    // A volume of 0 counts as not given and means full volume.
    if (m_flVolume == 0) m_flVolume = 1;
    if (m_sounds >= 1 && m_sounds <= kRunningSoundCount) {
        PRECACHE_SOUND(kRunningSounds[m_sounds - 1]);
        m_pevSelf->noise = MAKE_STRING(kRunningSounds[m_sounds - 1]);
    } else {
        // An empty noise marks a silent train: UpdateSound returns on it, and StopSound plays no
        // brake sound.
        m_pevSelf->noise = 0;
    }
    PRECACHE_SOUND(kBrakeSound);
    PRECACHE_SOUND(kStartSound);
    m_trainEvent = PRECACHE_EVENT(1, "events/train.sc");
}

void CFuncTrackTrain::Find() {
    entvars_s* vars = m_pevSelf;
    CPathTrack* path = FStringNull(vars->target) ? nullptr
                                                : CPathTrack::Instance(FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(vars->target)));
    // With no first node the train keeps a null link and is not scheduled again; a later use ends
    // in Next with a lost path.
    m_ppath.Set(path);
    if (!path) return;
    const Vector position = path->m_pevSelf->origin + Vector(0, 0, m_height);
    Vector look = path->m_pevSelf->origin;
    // The heading is taken from a point one train length down the track, so on a bend the train
    // starts out along the chord.
    path->LookAhead(&look, m_length, 0);
    look.z += m_height;
    vars->angles = UTIL_VecToAngles(look - position);
    vars->angles.y += 180;  // the model faces backwards
    if (vars->spawnflags & SF_TRACKTRAIN_NOPITCH) vars->angles.x = 0;
    UTIL_SetOrigin(vars, position);
    NextThink(vars->ltime + 0.1f, 0);
    SetThink(&CFuncTrackTrain::Next);
    vars->speed = m_startSpeed;
    UpdateSound();
}

// Steers for one step. It runs every frame while the train has a node ahead, so the velocities set
// here are soon replaced; Use also calls it directly to make a new speed count at once.
void CFuncTrackTrain::Next() {
    entvars_s* vars = m_pevSelf;
    if (vars->speed == 0) {
        ALERT(at_aiconsole, "TRAIN(%s): Speed is 0\n", STRING(vars->targetname));
        StopSound();
        return;
    }
    CPathTrack* path = m_ppath.Get();
    if (!path) {
        ALERT(at_aiconsole, "TRAIN(%s): Lost path\n", STRING(vars->targetname));
        StopSound();
        return;
    }
    UpdateSound();

    Vector next = vars->origin;
    next.z -= m_height;
    // Looks a tenth of a second ahead, and the factor of 10 below turns that way back into units
    // per second: at speed 200 the point is 20 units on and the velocity 200. A negative speed
    // looks backwards along the track.
    CPathTrack* pnext = path->LookAhead(&next, vars->speed * 0.1f, 1);
    next.z += m_height;
    vars->velocity = (next - vars->origin) * 10;

    Vector front = vars->origin;
    front.z -= m_height;
    path->LookAhead(&front, m_length > 0 ? m_length : 100, 0);
    front.z += m_height;
    const Vector delta = front - vars->origin;
    Vector angles = UTIL_VecToAngles(delta);
    angles.y += 180;
    WrapAngles(angles);
    WrapAngles(vars->angles);
    // With no track ahead, or a front point straight above or below, there is no usable heading,
    // so the present angles are kept and the turn comes out as 0.
    if (!pnext || (delta.x == 0 && delta.y == 0)) angles = vars->angles;

    const float pitchChange =
        (vars->spawnflags & SF_TRACKTRAIN_NOPITCH) ? 0 : UTIL_AngleDistance(angles.x, vars->angles.x);
    const float yawChange = UTIL_AngleDistance(angles.y, vars->angles.y);
    // Closes the whole gap in a tenth of a second: 5 degrees off gives 50 degrees a second.
    vars->avelocity.y = yawChange * 10;
    vars->avelocity.x = pitchChange * 10;

    // Leans into turns faster than 5 degrees a second and levels out otherwise, four times as
    // quickly. With a bank of 10, a level train in a left or right turn rolls at 10 degrees a
    // second; back on the straight from a full lean it returns at 40.
    if (m_flBank != 0) {
        const float roll = vars->angles.z;
        if (vars->avelocity.y < -5)
            vars->avelocity.z = UTIL_AngleDistance(UTIL_ApproachAngle(-m_flBank, roll, m_flBank * 2), roll);
        else if (vars->avelocity.y > 5)
            vars->avelocity.z = UTIL_AngleDistance(UTIL_ApproachAngle(m_flBank, roll, m_flBank * 2), roll);
        else
            vars->avelocity.z = UTIL_AngleDistance(UTIL_ApproachAngle(0, roll, m_flBank * 4), roll) * 4;
    }

    if (pnext) {
        if (pnext != path) {
            // m_ppath is the node behind the train in track order. Going forward from A's stretch
            // to B's it passes B, the new node; reversing from B's stretch to A's it also passes
            // B, which is then the old one.
            CPathTrack* passed = vars->speed >= 0 ? pnext : path;
            // The link moves on before targets are fired, as these may use the train and run Next
            // again.
            m_ppath.Set(pnext);
            entvars_s* node = passed->m_pevSelf;
            const int nodeFlags = node->spawnflags;
            const float nodeSpeed = node->speed;
            if (!FStringNull(node->message)) {
                // Copied first, because a node that fires once loses its message before the
                // targets are fired.
                const string_t message = node->message;
                if (nodeFlags & SF_PATH_FIREONCE) node->message = 0;
                FireTargets(STRING(message), this, this, USE_TOGGLE, 0);
            }
            // Tested before the speed, so a node that takes control away can also set the speed in
            // the same pass. A node speed of 0 leaves the train's speed alone, and a train under
            // control ignores node speeds.
            if (nodeFlags & SF_PATH_DISABLE_TRAIN) vars->spawnflags |= SF_TRACKTRAIN_NOCONTROL;
            if ((vars->spawnflags & SF_TRACKTRAIN_NOCONTROL) && nodeSpeed != 0) {
                vars->speed = nodeSpeed;
                ALERT(at_aiconsole, "TrackTrain %s speed to %4.2f\n", STRING(vars->targetname), static_cast<double>(vars->speed));
            }
        }
        SetThink(&CFuncTrackTrain::Next);
        // The think comes every frame through the flag; the half second ahead only keeps the
        // pusher moving through the whole frame.
        NextThink(vars->ltime + 0.5f, 1);
        return;
    }

    // The end of the track: run on to its end point, then stop there.
    StopSound();
    vars->velocity = next - vars->origin;
    vars->avelocity = Vector();
    const float distance = vars->velocity.Length();
    // The signed speed is kept for DeadEnd, which needs the direction after the speed has been
    // cleared. It is cleared now so that whatever the end fires finds a stopped train; a track
    // change carries no other.
    m_oldSpeed = vars->speed;
    vars->speed = 0;
    const float speed = std::fabs(m_oldSpeed);
    if (distance > 0 && speed > 0) {
        vars->velocity = vars->velocity * (speed / distance);
        SetThink(&CFuncTrackTrain::DeadEnd);
        // With 50 units left at speed 100 the train arrives in half a second.
        NextThink(vars->ltime + distance / speed, 0);
    } else {
        DeadEnd();
    }
}

// Walks from the current node to the last one that can be reached in the direction of travel,
// stops the train and fires that node's netname targets. Without a node it only stops.
void CFuncTrackTrain::DeadEnd() {
    entvars_s* vars = m_pevSelf;
    CPathTrack* track = m_ppath.Get();
    ALERT(at_aiconsole, "TRAIN(%s): Dead end ", STRING(vars->targetname));
    // A ring of tracks has no end: the walk stops after as many steps as the graph allows.
    for (int steps = 0; track && steps < PATH_MAX_STEPS; ++steps) {
        CPathTrack* next = CPathTrack::ValidPath(m_oldSpeed < 0 ? track->GetPrevious() : track->GetNext(), 1);
        if (!next) break;
        track = next;
    }
    vars->velocity = Vector();
    vars->avelocity = Vector();
    if (!track) {
        ALERT(at_aiconsole, "\n");
        return;
    }
    ALERT(at_aiconsole, "at %s\n", STRING(track->m_pevSelf->targetname));
    if (!FStringNull(track->m_pevSelf->netname))
        FireTargets(STRING(track->m_pevSelf->netname), this, this, USE_TOGGLE, 0);
}

void CFuncTrackTrain::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float value) {
    entvars_s* vars = m_pevSelf;
    if (useType == USE_SET) {
        // Quarter steps of the maximum speed; a maximum under one unit a
        // second has no whole steps, so only the driver's push counts.
        const int maximum = Whole(m_speed);
        // For a maximum of 400 and a speed of 200, 800 / 400 gives 2 steps, so a push of 1 leads
        // to 0.5 + 0.25 = 0.75 and a speed of 300. The whole division drops a partial step: 150
        // counts as 1 step and goes to 200.
        const int steps = maximum != 0 ? Whole(vars->speed * 4) / maximum : 0;
        float step = static_cast<float>(steps) * 0.25f + value * 0.25f;
        if (step > 1) step = 1;
        else if (step < -1) step = -1;
        if ((vars->spawnflags & SF_TRACKTRAIN_FORWARDONLY) && step < 0) step = 0;
        vars->speed = m_speed * step;
        Next();
        ALERT(at_aiconsole, "TRAIN(%s), speed to %.2f\n", STRING(vars->targetname), static_cast<double>(vars->speed));
        return;
    }
    // On and off do nothing when the train is already running or already stopped.
    if (!ShouldToggle(useType, vars->speed != 0 ? 1 : 0)) return;
    if (vars->speed == 0) {
        vars->speed = m_speed * m_dir;
        Next();
    } else {
        vars->speed = 0;
        vars->velocity = Vector();
        vars->avelocity = Vector();
        StopSound();
        // Without this the pending Next would still run and report a speed of 0.
        SetThink(nullptr);
    }
}

// Turns the offset into the train's own axes, since the box was measured with the train unturned.
// The box's y axis points left, so the dot product with right is negated. Points on the faces
// count as inside.
bool CFuncTrackTrain::OnControls(entvars_s* other) {
    if (!other || (m_pevSelf->spawnflags & SF_TRACKTRAIN_NOCONTROL)) return false;
    const Vector offset = other->origin - m_pevSelf->origin;
    UTIL_MakeVectors(m_pevSelf->angles);
    const Vector local(DotProduct(offset, gpGlobals->forward), -DotProduct(offset, gpGlobals->right),
                       DotProduct(offset, gpGlobals->up));
    return local.x >= m_controlMins.x && local.y >= m_controlMins.y && local.z >= m_controlMins.z &&
           local.x <= m_controlMaxs.x && local.y <= m_controlMaxs.y && local.z <= m_controlMaxs.z;
}

void CFuncTrackTrain::SetControls(entvars_s* controls) {
    // Taken from the spawn origin and not the current one, so it does not matter whether Find has
    // already moved the train to its track.
    const Vector offset = controls->origin - m_pevSelf->oldorigin;
    m_controlMins = controls->mins + offset;
    m_controlMaxs = controls->maxs + offset;
}

void CFuncTrackTrain::Blocked(CBaseEntity* other) {
    if (!other) return;
    entvars_s* vars = m_pevSelf;
    entvars_s* o = other->m_pevSelf;
    if ((o->flags & FL_ONGROUND) && o->groundentity == edict()) {
        // A rider is lifted, not hurt.
        float lift = std::fabs(vars->speed);
        if (lift > 50) lift = 50;
        // Only a rider without vertical speed is lifted, so repeated calls do not add up.
        if (o->velocity.z == 0) o->velocity.z += lift;
        return;
    }
    // The damage also serves as the push speed: at 20 the other is thrown away from the train at
    // 20 units a second, and at 0 it is halted but not hurt.
    o->velocity = (o->origin - vars->origin).Normalize() * vars->dmg;
    ALERT(at_aiconsole, "TRAIN(%s): Blocked by %s (dmg:%.2f)\n", STRING(vars->targetname), STRING(o->classname),
          static_cast<double>(vars->dmg));
    if (vars->dmg <= 0) return;
    other->TakeDamage(vars, vars, vars->dmg, DMG_CRUSH);
}

void CFuncTrackTrain::UpdateSound() {
    entvars_s* vars = m_pevSelf;
    if (FStringNull(vars->noise)) return;
    // Computed in 64 bits, as a very large speed times 140 would overflow an int. Speed 500 gives
    // 60 + 70 = 130 and speed 1000 gives 200; higher speeds go on rising.
    const long long rate = std::llabs(static_cast<long long>(Whole(vars->speed)));
    const long long wide = kStartPitch + rate * (kMaxPitch - kStartPitch) / kMaxSpeed;
    const int pitch = wide > 2147483647LL ? 2147483647 : static_cast<int>(wide);
    // The first call starts the loop itself; later calls only send the new pitch through the
    // event.
    if (!m_isSoundPlaying) {
        EMIT_SOUND_DYN(edict(), CHAN_ITEM, kStartSound, m_flVolume, ATTN_NORM, 0, PITCH_NORM);
        EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise), m_flVolume, ATTN_NORM, 0, pitch);
        m_isSoundPlaying = 1;
        return;
    }
    // Three values share one event parameter: the volume in bits 0 to 5, a tenth of the pitch in
    // bits 6 to 11 and the sound number from bit 12. Sound 2 at pitch 130 and volume 1 gives 8192
    // + 832 + 40 = 9064.
    const unsigned sound = (static_cast<unsigned>(m_sounds) & 0x7u) << 12;
    const unsigned pitchBits = (static_cast<unsigned>(pitch / 10) & 0x3fu) << 6;
    const unsigned volumeBits = static_cast<unsigned>(Whole(m_flVolume * 40.0f)) & 0x3fu;
    const Vector zero;
    PLAYBACK_EVENT(kEventFlags, edict(), m_trainEvent, 0, zero.Data(), zero.Data(), 0, 0,
                   static_cast<int>(sound | pitchBits | volumeBits), 0, 0, 0);
}

void CFuncTrackTrain::StopSound() {
    if (m_isSoundPlaying && !FStringNull(m_pevSelf->noise)) {
        const unsigned sound = (static_cast<unsigned>(m_sounds) & 0x7u) << 12;
        const Vector zero;
        // The 1 near the end tells the event to stop the sound; updates pass 0 there.
        PLAYBACK_EVENT(kEventFlags, edict(), m_trainEvent, 0, zero.Data(), zero.Data(), 0, 0, static_cast<int>(sound), 0, 1, 0);
        EMIT_SOUND_DYN(edict(), CHAN_ITEM, kBrakeSound, m_flVolume, ATTN_NORM, 0, PITCH_NORM);
    }
    // Cleared in every case, so repeated calls play the brake sound once and the next UpdateSound
    // starts the loop again.
    m_isSoundPlaying = 0;
}

// Finds the track again by the train's position instead of relying on the node it held.
void CFuncTrackTrain::OverrideReset() {
    NextThink(m_pevSelf->ltime + 0.1f, 0);
    SetThink(&CFuncTrackTrain::NearestPath);
}

void CFuncTrackTrain::NearestPath() {
    entvars_s* vars = m_pevSelf;
    CBaseEntity* nearest = nullptr;
    float closest = 0;
    CBaseEntity* e = nullptr;
    while ((e = UTIL_FindEntityInSphere(e, vars->origin, 1024)) != nullptr) {
        // Within 1024 units only path_track entities count; clients and monsters are skipped
        // before the name is compared.
        if ((e->m_pevSelf->flags & (FL_CLIENT | FL_MONSTER)) || !FClassnameIs(e->m_pevSelf, "path_track")) continue;
        const float d = (vars->origin - e->m_pevSelf->origin).Length();
        if (!nearest || d < closest) {
            closest = d;
            nearest = e;
        }
    }
    CPathTrack* track = nearest ? CPathTrack::Instance(nearest->edict()) : nullptr;
    if (!track) {
        ALERT(at_console, "Can't find a nearby track !!!\n");
        SetThink(nullptr);
        return;
    }
    ALERT(at_aiconsole, "TRAIN: %s, Nearest track is %s\n", STRING(vars->targetname), STRING(track->m_pevSelf->targetname));
    CPathTrack* next = track->GetNext();
    if (next && (vars->origin - next->m_pevSelf->origin).Length() < (vars->origin - track->m_pevSelf->origin).Length())
        track = next;
    m_ppath.Set(track);
    // A standing train keeps its new node and waits for a use.
    if (vars->speed != 0) {
        NextThink(vars->ltime + 0.1f, 0);
        SetThink(&CFuncTrackTrain::Next);
    }
}

// ---- func_traincontrols ----------------------------------------------------------------

void CFuncTrainControls::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    SET_MODEL(edict(), STRING(vars->model));
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    UTIL_SetOrigin(vars, vars->origin);
    SetThink(&CFuncTrainControls::Find);
    // The search waits for the first think, so the train may come later than its controls in the
    // map.
    vars->nextthink = gpGlobals->time;
}

void CFuncTrainControls::Find() {
    entvars_s* vars = m_pevSelf;
    CFuncTrackTrain* train = nullptr;
    edict_s* found = nullptr;
    if (!FStringNull(vars->target)) {
        // Goes on past other entities that share the name until one is a track train.
        while (!train && !FNullEnt(found = FIND_ENTITY_BY_TARGETNAME(found, STRING(vars->target))))
            train = CFuncTrackTrain::Instance(found);
    }
    if (!train) {
        ALERT(at_console, "No train %s\n", STRING(vars->target));
        return;
    }
    train->SetControls(vars);
    // The train now holds the box, so the entity has nothing left to do.
    UTIL_Remove(this);
}
