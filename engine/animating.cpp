// CBaseAnimating: frame advance, sequence restarts, event dispatch and the
// operations that apply the animation routines to the entity's own model.
#include "animating.h"

#include <cmath>

#include "common/const.h"
#include "common/float_math.h"
#include "saverestore.h"

// Keeps an entity's animation clock and passes model work on to the free routines of the same
// names. The clock is shared state: frame, animtime and framerate in the entity variables, beside
// the rate, loop and finished members. ResetSequenceInfo has to follow a change of sequence,
// because StudioFrameAdvance and DispatchAnimEvents compute with the rate it stored. Advancing
// moves frame and animtime together, and dispatching measures its event window from that pair.
SAVE_TABLE(CBaseAnimating) = {
    SAVE_FIELD(CBaseAnimating, m_flFrameRate, FIELD_FLOAT),
    SAVE_FIELD(CBaseAnimating, m_flGroundSpeed, FIELD_FLOAT),
    SAVE_FIELD(CBaseAnimating, m_flLastEventCheck, FIELD_TIME),
    SAVE_FIELD(CBaseAnimating, m_fSequenceFinished, FIELD_BOOLEAN),
    SAVE_FIELD(CBaseAnimating, m_fSequenceLoops, FIELD_BOOLEAN),
};
IMPLEMENT_SAVE_RESTORE(CBaseAnimating, CBaseDelay);

namespace {
// Must equal the cycle length in animation.cpp, which the stored frame rate is computed from.
constexpr float kCycle = 256.0f;
}

float CBaseAnimating::StudioFrameAdvance(float interval) {
    entvars_s* vars = m_pevSelf;
    if (interval == 0.0f) {
        interval = gpGlobals->time - vars->animtime;
        // Also taken when animtime lies ahead of the present time, where the interval is negative:
        // the clock is set to now and frame stays put.
        if (interval <= 0.001f) {
            vars->animtime = gpGlobals->time;
            return 0.0f;
        }
    }
    // Never animated: the first advance only starts the clock.
    if (vars->animtime == 0.0f) interval = 0.0f;

    vars->frame += interval * m_flFrameRate * vars->framerate;
    vars->animtime = gpGlobals->time;

    // NaN fails both range tests below, so it has to be caught before them.
    if (!std::isfinite(vars->frame)) {
        vars->frame = 0.0f;
        m_fSequenceFinished = 1;
    } else if (vars->frame < 0.0f || vars->frame >= kCycle) {
        // Whole cycles are taken off in floating point: a frame far out of
        // range must not overflow an integer.
        if (m_fSequenceLoops) vars->frame -= kCycle * std::trunc(vars->frame / kCycle);
        else vars->frame = vars->frame < 0.0f ? 0.0f : kCycle - 1.0f;
        m_fSequenceFinished = 1;
    }
    return interval;
}

int CBaseAnimating::GetSequenceFlags() { return ::GetSequenceFlags(Model(), m_pevSelf); }

int CBaseAnimating::LookupActivity(int activity) { return ::LookupActivity(Model(), m_pevSelf, activity); }

int CBaseAnimating::LookupActivityHeaviest(int activity) {
    return ::LookupActivityHeaviest(Model(), m_pevSelf, activity);
}

int CBaseAnimating::LookupSequence(const char* label) { return ::LookupSequence(Model(), label); }

void CBaseAnimating::ResetSequenceInfo() {
    // Works from vars->sequence, so that must be set first. frame is left alone: a caller that
    // wants the sequence from its beginning sets it as well.
    entvars_s* vars = m_pevSelf;
    ::GetSequenceInfo(Model(), vars, &m_flFrameRate, &m_flGroundSpeed);
    m_fSequenceLoops = (GetSequenceFlags() & STUDIO_LOOPING) != 0;
    vars->animtime = gpGlobals->time;
    vars->framerate = 1.0f;
    m_fSequenceFinished = 0;
    m_flLastEventCheck = gpGlobals->time;
}

void CBaseAnimating::DispatchAnimEvents(float interval) {
    void* model = Model();
    if (!model) {
        ALERT(at_aiconsole, "Gibbed monster is thinking!\n");
        return;
    }
    // Events are checked a think ahead, whatever the caller's interval.
    (void)interval;
    constexpr float kAhead = 0.1f;
    entvars_s* vars = m_pevSelf;
    // Each window starts where the last one ended. At rate 100, frame 50 and animtime 2.0 the
    // window ends at 60 and the check time becomes 2.1. After an advance to animtime 2.05, frame
    // is 55 and the next start is 55 + 0.05 * 100 = 60, so no event is repeated or skipped.
    const float start = vars->frame + (m_flLastEventCheck - vars->animtime) * m_flFrameRate * vars->framerate;
    const float end = vars->frame + kAhead * m_flFrameRate * vars->framerate;
    m_flLastEventCheck = vars->animtime + kAhead;
    // Judged on the window's end, so the flag can rise up to 0.1 s before frame gets there. The
    // lower test serves a negative framerate.
    m_fSequenceFinished = (end >= kCycle || end <= 0.0f) ? 1 : 0;

    // One record serves every event in the loop: a handler that needs the options text later must
    // copy it.
    MonsterEvent_t event;
    int index = 0;
    while ((index = ::GetAnimationEvent(model, vars, &event, start, end, index)) != 0) HandleAnimEvent(&event);
}

float CBaseAnimating::SetBoneController(int controller, float value) {
    return ::SetController(Model(), m_pevSelf, controller, value);
}

void CBaseAnimating::InitBoneControllers() {
    void* model = Model();
    // Value 0 is not byte 0: a controller ranging from -60 to 60 stores 127.
    for (int controller = 0; controller < 4; controller++) ::SetController(model, m_pevSelf, controller, 0.0f);
}

float CBaseAnimating::SetBlending(int blender, float value) {
    return ::SetBlending(Model(), m_pevSelf, blender, value);
}

void CBaseAnimating::GetBonePosition(int bone, Vector& origin, Vector& angles) {
    GET_MODEL_BONE_POSITION(edict(), bone, origin, angles);
}

void CBaseAnimating::GetAutomovement(Vector& origin, Vector& angles, float interval) {
    (void)origin;
    (void)angles;
    (void)interval;
}

int CBaseAnimating::FindTransition(int endingSequence, int goalSequence, int* direction) {
    return ::FindTransition(Model(), endingSequence, goalSequence, direction);
}

int CBaseAnimating::FindTransition(int endingSequence, int goalSequence) {
    // Starting at 0 makes the search leave from the ending sequence's entry node. Paths that never
    // set a direction, such as a sequence without an entry node, therefore answer -1 as well.
    int direction = 0;
    const int sequence = ::FindTransition(Model(), endingSequence, goalSequence, &direction);
    return direction == 1 ? sequence : -1;
}

void CBaseAnimating::GetAttachment(int attachment, Vector& origin, Vector& angles) {
    GET_MODEL_ATTACHMENT(edict(), attachment, origin, angles);
}

void CBaseAnimating::SetBodygroup(int group, int value) { ::SetBodygroup(Model(), m_pevSelf, group, value); }

int CBaseAnimating::GetBodygroup(int group) { return ::GetBodygroup(Model(), m_pevSelf, group); }

int CBaseAnimating::ExtractBbox(int sequence, float* mins, float* maxs) {
    return ::ExtractBbox(Model(), sequence, mins, maxs);
}

void CBaseAnimating::SetSequenceBox() {
    Vector mins, maxs;
    // On failure mins and maxs were not filled in, so the entity keeps the size it had.
    if (!ExtractBbox(m_pevSelf->sequence, mins, maxs)) return;

    constexpr float kToRadians = 3.14159265358979f / 180.0f;
    const float yaw = m_pevSelf->angles.y * kToRadians;
    const Vector xAxis(MATH_CosF(yaw), MATH_SinF(yaw), 0.0f);
    const Vector yAxis(-MATH_SinF(yaw), MATH_CosF(yaw), 0.0f);
    const Vector bounds[2] = {mins, maxs};

    // The bounds start inside out, so the first corner replaces all four x and y limits.
    Vector rmin(9999.0f, 9999.0f, 9999.0f);
    Vector rmax(-9999.0f, -9999.0f, -9999.0f);
    for (const Vector& bx : bounds) {
        for (const Vector& by : bounds) {
            // The corners differ only in x and y once z is flattened.
            const Vector corner(bx.x, by.y, 0.0f);
            const float x = DotProduct(corner, xAxis);
            const float y = DotProduct(corner, yAxis);
            if (x < rmin.x) rmin.x = x;
            if (x > rmax.x) rmax.x = x;
            if (y < rmin.y) rmin.y = y;
            if (y > rmax.y) rmax.y = y;
        }
    }
    rmin.z = 0.0f;
    rmax.z = rmin.z + 1.0f;
    UTIL_SetSize(m_pevSelf, rmin, rmax);
}
