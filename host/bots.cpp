// The host's bots (bots.h): one frame of steering per bot, run in the client
// phase right before the bot's user command goes to the module.
#include "bots.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clients.h"
#include "common/const.h"
#include "common/float_math.h"
#include "runtime.h"

namespace host {

namespace {

// --- tuning -----------------------------------------------------------------

struct Span {
    double low, high;  // seconds, drawn uniformly
};

constexpr double kLookEvery = 0.1;         // between searches for the nearest visible enemy
constexpr float kTurnRate = 540.f;         // degrees per second the view turns at most
constexpr float kMaxPitch = 85.f;
constexpr float kWalkSpeed = 320.f;        // wished move; the movement code holds it to its max speed
constexpr float kCloseRange = 160.f;       // nearer than this it only circles its enemy
constexpr float kFireCone = 20.f;          // degrees off its enemy it still presses attack
constexpr float kWallProbe = 48.f;         // how far ahead a wall turns it
constexpr float kDropProbe = 96.f;         // how far ahead it looks for drops (about its stopping distance)
constexpr float kJumpReach = 224.f;        // how far a running jump carries it
constexpr float kBrakeTime = 0.3f;         // s of its speed it looks ahead for a drop
constexpr float kBrakeSpeed = 50.f;        // slower than this it does not look
constexpr float kStandingHalfHeight = 36.f;
constexpr float kStepHeight = 18.f;        // a rise it walks up without a jump
constexpr float kSwimLift = 64.f;          // an edge it gets out of water over (the water jump)
constexpr float kExitProbe = 128.f;        // how far a swimmer looks for such an edge
constexpr double kExitEvery = 0.5;         // between a swimmer's looks for a way out
constexpr float kSafeDrop = 128.f;         // the deepest drop it walks off
constexpr float kWalkableSlope = 0.7f;     // normal z of a floor it can walk on
constexpr float kStuckDistance = 12.f;     // moved less than this in a progress check: stuck
constexpr Span kPress{0.06, 0.12};         // attack held in one pulse
constexpr Span kRelease{0.08, 0.25};       // attack released between pulses
constexpr Span kJumpEvery{2.0, 6.0};
constexpr double kJumpHold = 0.1;
constexpr double kJumpRetry = 0.25;        // a jump put off for want of a landing
constexpr Span kWanderEvery{1.5, 4.0};     // a new way to walk while nobody is in sight
constexpr float kWanderTurn = 120.f;       // at most this far off the way it looks
constexpr Span kStrafeEvery{0.4, 1.2};
constexpr double kProgressEvery = 0.5;
constexpr double kRespawnPress = 0.5;      // attack toggled this often while dead
constexpr double kSwitchEvery = 1.0;       // between weapon switches
constexpr double kHoldFire = 0.6;          // fire held after a "do not shoot" (shown every 0.5 s)
constexpr const char* kDoNotShoot = "DO NOT SHOOT!";
constexpr int kEngineStandingHull = 1;     // engine trace numbering
constexpr int kIgnoreMonsters = 1;

// Turns off the wished way tried, in this order, when it is blocked (mirrored
// by the bot's turn side).
constexpr float kDetours[] = {45.f, -45.f, 90.f, -90.f, 135.f, -135.f, 180.f};

constexpr float kDegrees = 57.29577951308232f;

// --- the bot's own random numbers ---------------------------------------------

std::uint32_t NextRandom(BotState& b) {
    // A splitting 64-bit mix: the same stream for the same seed everywhere.
    b.random += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = b.random;
    z = (z ^ (z >> 30u)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27u)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>((z ^ (z >> 31u)) >> 32u);
}

double Uniform(BotState& b, double low, double high) {
    const double unit = static_cast<double>(NextRandom(b) >> 8u) / 16777216.0;  // [0, 1)
    return low + (high - low) * unit;
}

double Draw(BotState& b, const Span& span) { return Uniform(b, span.low, span.high); }

// --- angles ---------------------------------------------------------------------

float NormalizeYaw(float a) {
    a = std::fmod(a, 360.f);
    if (a >= 180.f) a -= 360.f;
    if (a < -180.f) a += 360.f;
    return a;
}

float AngleDelta(float to, float from) { return NormalizeYaw(to - from); }

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

Vector YawDirection(float yaw) {
    const float r = yaw / kDegrees;
    return Vector(MATH_CosF(r), MATH_SinF(r), 0.f);
}

// The view angles (pitch down positive, as user commands carry them) from
// one point at another.
void AnglesAt(const Vector& delta, float& pitch, float& yaw) {
    yaw = std::atan2(delta.y, delta.x) * kDegrees;
    pitch = -std::atan2(delta.z, delta.Length2D()) * kDegrees;
}

// --- the world as the bot traces it -------------------------------------------

// The bot's traces leave the globals' trace fields as the module last saw them.
class QuietTraces {
public:
    explicit QuietTraces(globalvars_t& g)
        : g_(g), allSolid_(g.trace_all_solid), startSolid_(g.trace_start_solid), fraction_(g.trace_fraction),
          end_(g.trace_end_pos), normal_(g.trace_plane_normal), dist_(g.trace_plane_dist), hit_(g.trace_hit),
          open_(g.trace_in_open), water_(g.trace_in_water), group_(g.trace_hitgroup) {}
    ~QuietTraces() {
        g_.trace_all_solid = allSolid_;
        g_.trace_start_solid = startSolid_;
        g_.trace_fraction = fraction_;
        g_.trace_end_pos = end_;
        g_.trace_plane_normal = normal_;
        g_.trace_plane_dist = dist_;
        g_.trace_hit = hit_;
        g_.trace_in_open = open_;
        g_.trace_in_water = water_;
        g_.trace_hitgroup = group_;
    }
    QuietTraces(const QuietTraces&) = delete;
    QuietTraces& operator=(const QuietTraces&) = delete;

private:
    globalvars_t& g_;
    float allSolid_, startSolid_, fraction_;
    Vector end_, normal_;
    float dist_;
    edict_s* hit_;
    float open_, water_;
    int group_;
};

// The point of the other player a line from the eye reaches: his eyes, else
// his middle. False when neither.
bool CanSee(Runtime& r, edict_s* self, const Vector& eye, edict_s* other, bool& atEyes) {
    const Vector points[] = {other->vars.origin + other->vars.view_ofs, other->vars.origin};
    for (int i = 0; i < 2; ++i) {
        TraceResult tr;
        r.Trace(eye, points[i], Vector(), Vector(), 0, 0, self, tr);
        if (!tr.all_solid && (tr.fraction >= 1.f || tr.hit == other)) {
            atEyes = i == 0;
            return true;
        }
    }
    return false;
}

// Dry ground under the middle of a standing box at this point within a safe
// drop. A point inside a wall counts as ground: the wall stops it first.
bool GroundBelow(Runtime& r, edict_s* self, const Vector& at) {
    const Vector feet = at - Vector(0.f, 0.f, kStandingHalfHeight);
    TraceResult tr;
    r.Trace(at, feet - Vector(0.f, 0.f, kSafeDrop + kStepHeight), Vector(), Vector(), 0, kIgnoreMonsters, self, tr);
    if (tr.start_solid) return true;
    if (tr.fraction >= 1.f) return false;
    // Water on the way down: deep enough to swim in where it would stand?
    return !tr.in_water || r.PointContents(tr.end_pos + Vector(0.f, 0.f, kStandingHalfHeight)) == CONTENTS_EMPTY;
}

// The standing box can go along yaw (stepping up what a step allows, up a
// walkable slope, or, swimming, over an edge the water jump clears) for a
// wall probe, and a walker finds dry ground within a safe drop as far as
// reach (or where a wall stops it): it keeps out of water it would have to
// swim out of again. A wall in the way gives its normal in wall.
bool WayClear(Runtime& r, edict_s* self, float yaw, bool swimming, float reach = kDropProbe,
              Vector* wall = nullptr) {
    const Vector origin = self->vars.origin;
    const Vector ahead = origin + YawDirection(yaw) * reach;
    TraceResult tr;
    r.Trace(origin, ahead, Vector(), Vector(), kEngineStandingHull, kIgnoreMonsters, self, tr);
    Vector end = tr.end_pos;
    if (tr.fraction * reach < kWallProbe && tr.plane_normal.z < kWalkableSlope) {
        const Vector lift(0.f, 0.f, swimming ? kSwimLift : kStepHeight);
        const Vector near = origin + YawDirection(yaw) * kWallProbe;
        r.Trace(origin + lift, near + lift, Vector(), Vector(), kEngineStandingHull, kIgnoreMonsters, self, tr);
        if (tr.start_solid || tr.fraction < 1.f) {
            if (wall) *wall = tr.plane_normal;
            return false;
        }
        end = tr.end_pos;
    }
    return swimming || GroundBelow(r, self, end);
}

// A swimmer's way out: the first of eight directions, from fromYaw round,
// where the water ends at an edge low enough for the water jump.
bool FindExit(Runtime& r, edict_s* self, float fromYaw, float& exitYaw) {
    const Vector origin = self->vars.origin;
    const Vector lift(0.f, 0.f, kSwimLift);
    for (int i = 0; i < 8; ++i) {
        const float yaw = NormalizeYaw(fromYaw + 45.f * static_cast<float>(i));
        const Vector ahead = origin + YawDirection(yaw) * kExitProbe;
        TraceResult tr;
        r.Trace(origin, ahead, Vector(), Vector(), kEngineStandingHull, kIgnoreMonsters, self, tr);
        if (tr.fraction >= 1.f || tr.plane_normal.z >= kWalkableSlope) continue;
        r.Trace(origin + lift, ahead + lift, Vector(), Vector(), kEngineStandingHull, kIgnoreMonsters, self, tr);
        if (tr.start_solid || tr.fraction < 1.f) continue;
        exitYaw = yaw;
        return true;
    }
    return false;
}

// The way to walk: the wished yaw when clear; else the detour taken last,
// while it is clear, so that a wish that wavers (a side move that changes,
// an enemy whose bearing turns as it goes along a wall) keeps it going round
// the same way until the wish is clear again; else along the wall in the way
// (on the bot's turn side first), else the first clear turn off the wish
// (turn side first). The side taken becomes its turn side. The wished yaw
// itself when nothing is clear (blocked is then set).
float Steer(Runtime& r, edict_s* self, BotState& b, float wishYaw, bool swimming, bool& blocked) {
    blocked = false;
    Vector wall;
    if (WayClear(r, self, wishYaw, swimming, kDropProbe, &wall)) {
        b.detouring = false;
        return wishYaw;
    }
    if (b.detouring && WayClear(r, self, b.detourYaw, swimming)) return b.detourYaw;

    float tries[2 + sizeof(kDetours) / sizeof(kDetours[0])];
    int count = 0;
    if (wall.Length2D() > 0.1f) {
        const float along = std::atan2(wall.x, -wall.y) * kDegrees;  // the wall's direction, one way
        const float first = AngleDelta(along, wishYaw) * static_cast<float>(b.turnSide) >= 0.f ? along : along + 180.f;
        tries[count++] = NormalizeYaw(first);
        tries[count++] = NormalizeYaw(first + 180.f);
    }
    for (float turn : kDetours) tries[count++] = NormalizeYaw(wishYaw + turn * static_cast<float>(b.turnSide));
    for (int i = 0; i < count; ++i) {
        if (!WayClear(r, self, tries[i], swimming)) continue;
        const float side = AngleDelta(tries[i], wishYaw);
        if (side != 0.f && (side > 0.f) != (b.turnSide > 0)) b.turnSide = -b.turnSide;
        b.detouring = true;
        b.detourYaw = tries[i];
        return tries[i];
    }
    b.detouring = false;
    blocked = true;
    return wishYaw;
}

bool InPicture(const NetworkPicture* picture, int number) {
    if (!picture || picture->frame < 0) return false;
    for (const PackedEntity& packed : picture->entities)
        if (packed.number == number) return true;
    return false;
}

bool Alive(const edict_s* e) {
    return !e->free && e->private_data && e->vars.deadflag == static_cast<float>(DEAD_NO) && e->vars.health > 0.f;
}

// A player a bot may fight: alive, in the game (not an observer or spectator).
bool Fighting(const edict_s* e) {
    return Alive(e) && e->vars.solid != SOLID_NOT && (static_cast<int>(e->vars.flags) & FL_SPECTATOR) == 0 &&
           e->vars.user_int1 == 0;
}

// The held weapon has nothing to fire: an empty clip (or no clip and an
// ammunition type) and no reserve, by the client data and weapon records
// of the bot's last picture.
bool HeldWeaponEmpty(const NetworkPicture& p) {
    const int id = p.clientData.active_weapon_id;
    if (id <= 0 || id >= kBotWeaponSlots) return false;
    const weapon_data_s& w = p.weapons[static_cast<std::size_t>(id)];
    if (w.weapon_id != id) return false;
    const int ammoIndex = static_cast<int>(p.clientData.user_vec4.x);
    const int reserve = static_cast<int>(p.clientData.user_vec4.y);
    return reserve <= 0 && (w.clip == 0 || (w.clip < 0 && ammoIndex > 0));
}

// Another weapon it owns and knows the name of: a loaded one first, else
// one without a clip. -1 when none.
int PickWeapon(const NetworkPicture& p, const BotState& b) {
    const int active = p.clientData.active_weapon_id;
    const auto owned = static_cast<unsigned>(p.clientData.weapons);
    int fallback = -1;
    for (int id = 1; id < kBotWeaponSlots; ++id) {
        if (id == active || (owned & (1u << static_cast<unsigned>(id))) == 0 || b.weaponNames[id][0] == '\0') continue;
        const weapon_data_s& w = p.weapons[static_cast<std::size_t>(id)];
        if (w.weapon_id == id && w.clip > 0) return id;
        if (fallback < 0 && (w.weapon_id != id || w.clip < 0)) fallback = id;
    }
    return fallback;
}

void Start(BotState& b, std::uint32_t seed, int userId, double now) {
    b.started = true;
    b.random = (static_cast<std::uint64_t>(seed) << 32u) ^ static_cast<std::uint32_t>(userId) ^ 0x5B07A11CE5ULL;
    b.turnSide = (NextRandom(b) & 1u) ? 1 : -1;
    b.target = 0;
    b.nextLook = now;
    b.attackEdge = now;
    b.attackDown = false;
    b.nextJump = now + Draw(b, kJumpEvery);
    b.jumpUntil = 0.0;
    b.nextWander = now;
    b.nextStrafe = now;
    b.nextProgress = now + kProgressEvery;
    b.nextSwitch = now;
}

// A new level starts its clock again: every timer restarts from now.
void Reschedule(BotState& b, double now) {
    b.target = 0;
    b.detouring = false;
    b.holdFireUntil = 0.0;
    b.nextLook = b.attackEdge = b.nextWander = b.nextStrafe = b.nextSwitch = now;
    b.attackDown = false;
    b.jumpUntil = 0.0;
    b.nextJump = now + Draw(b, kJumpEvery);
    b.nextProgress = now + kProgressEvery;
}

}  // namespace

// What the bot's own messages tell it: weapon class names by id (the weapon
// list), and a "DO NOT SHOOT!" under its crosshair (the player it aims at is
// a fresh spawn or typing), which holds its fire for a moment.
void Clients::ReadBotMessages(int slot, BotState& b, double now) {
    const auto& all = r_.messages.All();
    if (b.messagesSeen > all.size()) b.messagesSeen = 0;  // a test cleared the record
    for (; b.messagesSeen < all.size(); ++b.messagesSeen) {
        const RecordedMessage& m = all[b.messagesSeen];
        const bool weaponList = m.name == "WeaponList";
        if (!weaponList && m.name != "TextMsg") continue;
        bool mine = false;
        for (int receiver : m.receivers) mine = mine || receiver == slot;
        if (!mine) continue;
        if (weaponList) {
            if (m.writes.size() < 8 || m.writes[0].kind != WriteKind::String) continue;
            const int id = m.writes[7].ivalue;
            if (id <= 0 || id >= kBotWeaponSlots) continue;
            std::snprintf(b.weaponNames[id], sizeof(b.weaponNames[id]), "%s", m.writes[0].text.c_str());
            continue;
        }
        for (const MessageWrite& w : m.writes)
            if (w.kind == WriteKind::String && std::strstr(w.text.c_str(), kDoNotShoot)) b.holdFireUntil = now + kHoldFire;
    }
}

static bool SameTeam(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The nearest enemy in the bot's picture that a line from its eyes reaches,
// and whether the line reached his eyes (else his middle).
int Clients::NearestVisibleEnemy(int slot, const Vector& eye, bool& atEyes) {
    edict_s* self = r_.edicts.At(slot);
    const NetworkPicture* picture = &slots_[static_cast<std::size_t>(slot)].picture;
    // In team play a player with the bot's own team (the user-info "team"
    // the game writes) is no enemy.
    const std::string team = r_.globals.teamplay != 0.f ? InfoValue(UserInfo(slot), "team") : std::string();
    int best = 0;
    float bestDistance = 0.f;
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        if (i == slot || !InServer(i)) continue;
        edict_s* other = r_.edicts.At(i);
        if (!Fighting(other) || !InPicture(picture, i)) continue;
        if (!team.empty() && SameTeam(team, InfoValue(UserInfo(i), "team"))) continue;
        const float distance = (other->vars.origin - eye).Length();
        if (best != 0 && distance >= bestDistance) continue;
        bool eyes = false;
        if (!CanSee(r_, self, eye, other, eyes)) continue;
        atEyes = eyes;
        best = i;
        bestDistance = distance;
    }
    return best;
}

void Clients::SteerBot(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    BotState& b = s.brain;
    edict_s* e = r_.edicts.At(slot);
    entvars_s& v = e->vars;
    ClientInput& in = s.input;
    const double now = r_.LevelTime();
    const QuietTraces quiet(r_.globals);

    if (!b.started) {
        Start(b, r_.options.seed, s.userId, now);
        b.messagesSeen = r_.messages.All().size();
    } else if (now < b.lastSteer) {
        Reschedule(b, now);
    }
    b.lastSteer = now;
    ReadBotMessages(slot, b, now);
    in.forward = in.side = in.up = 0.f;

    // Dead or watching: attack now and then, which respawns a dead player.
    if (!Fighting(e)) {
        b.target = 0;
        b.detouring = false;
        b.attackDown = false;
        if (now >= b.attackEdge) {
            in.buttons ^= IN_ATTACK;
            b.attackEdge = now + kRespawnPress;
        }
        in.buttons &= IN_ATTACK;
        return;
    }

    const Vector eye = v.origin + v.view_ofs;
    if (now >= b.nextLook) {
        b.nextLook = now + kLookEvery;
        const int found = NearestVisibleEnemy(slot, eye, b.aimAtEyes);
        b.targetVisible = found != 0;
        if (found != 0) {
            b.target = found;
            b.targetSerial = r_.edicts.At(found)->serial_number;
        } else {
            b.target = 0;
        }
    }
    edict_s* target = b.target ? r_.edicts.At(b.target) : nullptr;
    if (target && (target->serial_number != b.targetSerial || !Fighting(target))) {
        b.target = 0;
        b.targetVisible = false;
        target = nullptr;
    }

    const float maxTurn = kTurnRate * r_.FrameTime();
    float& pitch = in.viewAngles.x;
    float& yaw = in.viewAngles.y;
    auto turnTo = [&](float wishPitch, float wishYaw) {
        yaw = NormalizeYaw(yaw + Clamp(AngleDelta(wishYaw, yaw), -maxTurn, maxTurn));
        pitch = Clamp(pitch + Clamp(wishPitch - pitch, -maxTurn, maxTurn), -kMaxPitch, kMaxPitch);
    };

    // In water over its head, or bobbing at the surface with nothing underfoot.
    const bool swimming =
        v.waterlevel >= 2 || (v.waterlevel >= 1 && (static_cast<int>(v.flags) & FL_ONGROUND) == 0);

    int buttons = 0;
    float forwardPart = 1.f, sidePart = 0.f;
    bool fire = false;
    if (target && !swimming) {
        float aimPitch = 0.f, aimYaw = 0.f;
        const Vector aimPoint = target->vars.origin + (b.aimAtEyes ? target->vars.view_ofs : Vector());
        const Vector toTarget = aimPoint - eye;
        AnglesAt(toTarget, aimPitch, aimYaw);
        turnTo(aimPitch, aimYaw);
        if (now >= b.nextStrafe) {
            b.strafe = static_cast<float>(Uniform(b, -1.0, 1.0));
            b.nextStrafe = now + Draw(b, kStrafeEvery);
        }
        forwardPart = toTarget.Length2D() > kCloseRange ? 1.f : 0.f;
        // Going round something on the way to him: straight at him, so that
        // the way round ends where the way to him is open.
        sidePart = b.detouring && forwardPart != 0.f ? 0.f : b.strafe;
        fire = b.targetVisible && std::fabs(AngleDelta(aimYaw, yaw)) < kFireCone && now >= b.holdFireUntil;
    } else {
        // Wandering, or swimming to an edge it can get out over (facing it,
        // so the water jump takes it out).
        float exitYaw = 0.f;
        if (swimming && now >= b.nextWander) {
            if (FindExit(r_, e, b.wanderYaw, exitYaw)) b.wanderYaw = exitYaw;
            b.nextWander = now + kExitEvery;
        } else if (now >= b.nextWander) {
            b.wanderYaw = NormalizeYaw(yaw + static_cast<float>(Uniform(b, -kWanderTurn, kWanderTurn)));
            b.nextWander = now + Draw(b, kWanderEvery);
        }
        turnTo(0.f, b.wanderYaw);
    }

    // The way it wishes to go, steered around what blocks it.
    bool blocked = false;
    const bool moving = forwardPart != 0.f || sidePart != 0.f;
    // Its speed carrying it over a drop: move against it, whatever it wished.
    const Vector run(v.velocity.x, v.velocity.y, 0.f);
    const bool braking = !swimming && run.Length() > kBrakeSpeed && !GroundBelow(r_, e, v.origin + run * kBrakeTime);
    if (braking) {
        const float relative = (std::atan2(-run.y, -run.x) * kDegrees - yaw) / kDegrees;
        in.forward = kWalkSpeed * MATH_CosF(relative);
        in.side = -kWalkSpeed * MATH_SinF(relative);
    } else if (moving) {
        const float wishYaw = NormalizeYaw(yaw + std::atan2(-sidePart, forwardPart) * kDegrees);
        const float moveYaw = Steer(r_, e, b, wishYaw, swimming, blocked);
        if (!target && moveYaw != wishYaw) b.wanderYaw = moveYaw;  // follow the way found
        const float relative = (moveYaw - yaw) / kDegrees;
        in.forward = kWalkSpeed * MATH_CosF(relative);
        in.side = -kWalkSpeed * MATH_SinF(relative);
    }

    // Not getting anywhere: try the other side first from now on, turn away and jump.
    if (now >= b.nextProgress) {
        b.nextProgress = now + kProgressEvery;
        const bool stuck = moving && (v.origin - b.lastOrigin).Length2D() < kStuckDistance;
        b.lastOrigin = v.origin;
        if (stuck || blocked) {
            b.turnSide = -b.turnSide;
            b.wanderYaw = NormalizeYaw(yaw + 180.f + static_cast<float>(Uniform(b, -60.0, 60.0)));
            b.nextWander = swimming ? now : now + Draw(b, kWanderEvery);
            b.jumpUntil = now + kJumpHold;
        }
    }
    // A jump now and then, where the running jump lands on safe ground (else
    // a little later).
    if (now >= b.nextJump) {
        const float runYaw = std::atan2(v.velocity.y, v.velocity.x) * kDegrees;
        if (swimming || v.velocity.Length2D() < 1.f || WayClear(r_, e, runYaw, false, kJumpReach)) {
            b.jumpUntil = now + kJumpHold;
            b.nextJump = now + Draw(b, kJumpEvery);
        } else {
            b.nextJump = now + kJumpRetry;
        }
    }
    if (now < b.jumpUntil || swimming) buttons |= IN_JUMP;

    // Attack in pulses: pressed a moment, released a moment.
    if (!fire) {
        b.attackDown = false;
        if (b.attackEdge < now) b.attackEdge = now;
    } else if (now >= b.attackEdge) {
        b.attackDown = !b.attackDown;
        b.attackEdge = now + Draw(b, b.attackDown ? kPress : kRelease);
    }
    if (b.attackDown) buttons |= IN_ATTACK;
    in.buttons = buttons;

    // An empty weapon in hand: the weapon command of another one.
    if (now >= b.nextSwitch && HeldWeaponEmpty(s.picture)) {
        b.nextSwitch = now + kSwitchEvery;
        const int id = PickWeapon(s.picture, b);
        if (id > 0) Command(slot, b.weaponNames[id]);
    }
}

}  // namespace host
