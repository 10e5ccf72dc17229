// One server frame and the entity work in it: thinks, pushers on their own
// local time, relinking and trigger touches, and freeing kill-flagged edicts.
#include <algorithm>

#include "common/const.h"
#include "physics.h"
#include "runtime.h"

namespace host {

namespace {

bool BoxesOverlap(const entvars_s& a, const entvars_s& b) {
    return a.absmin.x <= b.absmax.x && a.absmin.y <= b.absmax.y && a.absmin.z <= b.absmax.z &&
           b.absmin.x <= a.absmax.x && b.absmin.y <= a.absmax.y && b.absmin.z <= a.absmax.z;
}

}  // namespace

void Runtime::Relink(edict_s* e, bool touchTriggers) {
    if (!e || e->free) return;
    if (entries.DispatchObjectCollsionBox) {
        entries.DispatchObjectCollsionBox(e);
    } else {
        e->vars.absmin = e->vars.origin + e->vars.mins;
        e->vars.absmax = e->vars.origin + e->vars.maxs;
    }
    // No touches while the level spawns: entities are not activated yet.
    if (touchTriggers && !e->free && e->vars.solid != SOLID_NOT && levelActive_) TouchTriggers(e);
}

void Runtime::TouchTriggers(edict_s* mover) {
    const int serial = mover->serial_number;
    const int highest = edicts.HighestUsed();
    for (int i = 1; i <= highest; ++i) {
        edict_s* trigger = edicts.At(i);
        if (trigger == mover || trigger->free || trigger->vars.solid != SOLID_TRIGGER) continue;
        if (!BoxesOverlap(trigger->vars, mover->vars)) continue;
        // A trigger touch has no impact: the global trace says "nothing hit".
        TraceResult open{};
        open.fraction = 1.0f;
        open.in_open = 1;
        open.end_pos = mover->vars.origin;
        open.hit = trigger;
        SetGlobalTrace(open);
        if (entries.DispatchTouch) entries.DispatchTouch(trigger, mover);
        if (mover->free || mover->serial_number != serial || mover->vars.solid == SOLID_NOT) return;
    }
}

float Runtime::FrameEnd() const {
    return static_cast<float>(1.0 + static_cast<double>(levelFrames_ + 1) * frameSeconds_);
}

void Runtime::RunThink(edict_s* e, double frameStart) {
    const float next = e->vars.nextthink;
    // Due when it falls in this frame: 0 < nextthink <= the frame's end, exactly.
    if (next <= 0.f || next > FrameEnd()) return;
    e->vars.nextthink = 0.f;
    globals.time = std::max(next, static_cast<float>(frameStart));
    if (entries.DispatchThink) entries.DispatchThink(e);
    globals.time = static_cast<float>(frameStart);
}

void Runtime::RunPusher(edict_s* e, double frameStart) {
    entvars_s& v = e->vars;
    const float oldLtime = v.ltime;
    const float next = v.nextthink;
    float moveTime = frameTime_;
    float newLtime = oldLtime + frameTime_;
    // The move stops at nextthink when it falls inside this frame, unless the
    // pusher always thinks.
    if (!(v.flags & FL_ALWAYSTHINK) && next > oldLtime && next < newLtime) {
        moveTime = next - oldLtime;
        newLtime = next;
    }
    // A push-step pusher moves even from rest: it falls.
    if (moveTime > 0.f &&
        (v.movetype == MOVETYPE_PUSHSTEP || !v.velocity.IsZero() || !v.avelocity.IsZero())) {
        // Blocked (undone, DispatchBlocked called) or gone: ltime stays.
        if (!physics::Push(*this, e, moveTime)) return;
    }
    v.ltime = newLtime;
    // A pusher that always thinks runs its pending think every frame, so it
    // can steer between the times it asks for (a track train looks a tenth
    // of a second ahead each frame).
    if (next > oldLtime && ((v.flags & FL_ALWAYSTHINK) || next <= v.ltime)) {
        v.nextthink = 0.f;
        globals.time = static_cast<float>(frameStart);
        if (entries.DispatchThink) entries.DispatchThink(e);
    }
}

void Runtime::PhysicsStep(edict_s* e) { physics::Run(*this, e); }

void Runtime::RunFrame() {
    inFrame_ = true;
    log.SetFrame(frame_);
    const double frameStart = levelTime_;
    globals.time = static_cast<float>(frameStart);
    globals.frame_time = frameTime_;

    if (console.PendingWaitFrames() > 0) console.ConsumeWaitFrame();
    if (console.PendingWaitFrames() == 0) console.Execute();

    if (levelActive_) {
        physics::BeginFrame(*this);
        if (globals.force_retouch > 0.f) {
            const int highest = edicts.HighestUsed();
            for (int i = 1; i <= highest; ++i)
                if (!edicts.At(i)->free) Relink(edicts.At(i));
            globals.force_retouch -= 1.f;
        }
        globals.time = static_cast<float>(frameStart);
        if (entries.StartFrame) entries.StartFrame();

        // Clients: put-ins, their commands, pre-think, movement, post-think.
        clients.RunPlayers();

        // Entity physics and thinks in number order. The highest slot is read
        // again every turn: a think may create entities past it.
        for (int i = 0; i <= edicts.HighestUsed(); ++i) {
            edict_s* e = edicts.At(i);
            if (e->free) continue;
            if (i >= 1 && i <= edicts.MaxClients()) continue;  // players move with their commands
            if (e->vars.movetype == MOVETYPE_PUSH || e->vars.movetype == MOVETYPE_PUSHSTEP) {
                RunPusher(e, frameStart);
            } else {
                RunThink(e, frameStart);
                if (!e->free && e->vars.movetype != MOVETYPE_NONE) PhysicsStep(e);
            }
        }
        globals.time = static_cast<float>(frameStart);

        const int highest = edicts.HighestUsed();
        for (int i = edicts.MaxClients() + 1; i <= highest; ++i)
            if (!edicts.At(i)->free && (edicts.At(i)->vars.flags & FL_KILLME)) edicts.Free(edicts.At(i));

        ++levelFrames_;
        levelTime_ = 1.0 + static_cast<double>(levelFrames_) * frameSeconds_;
        globals.time = static_cast<float>(levelTime_);
    }
    ++frame_;
    inFrame_ = false;

    PerformPendingLevel();
    {
        PlayScope play(*this);  // the network build runs the module too
        clients.BuildNetwork();
    }
    TrimRecords();
}

}  // namespace host
