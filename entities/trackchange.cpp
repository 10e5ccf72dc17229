// func_trackchange and func_trackautochange: pieces of track that carry a
// track train between their top and bottom nodes.
#include <cmath>

#include "common/const.h"
#include "entities/trackchange.h"
#include "sound.h"
#include "util.h"

// Moves a piece of track between two ends and takes along a train that stands on it. Find, run by
// a delayed think, links the two end nodes and the train; without those links a train counts as
// safe and nothing is carried. Use judges the train with EvaluateTrain and keeps the verdict in
// m_code, which the moves and Arrive go by until the next evaluation. A carried train has no path
// until Arrive puts it on the track reached. The automatic kind replaces Use and UpdateAutoTargets
// and keeps the end it wants in m_targetState.
LINK_ENTITY_TO_CLASS(func_trackchange, CFuncTrackChange);
LINK_ENTITY_TO_CLASS(func_trackautochange, CFuncTrackAuto);

namespace {

const char* const kRefusedSound = "buttons/button11.wav";
constexpr float kFindDelay = 2.0f;      // the nodes and the train exist by then
constexpr float kClearance = 150.0f;    // a stopped train further than its length and this is safe

float Flat(const Vector& a, const Vector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The first entity with a name; an empty name finds nothing.
edict_s* Named(string_t name) {
    if (FStringNull(name) || !STRING(name)[0]) return nullptr;
    edict_s* e = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(name));
    return FNullEnt(e) ? nullptr : e;
}

// Null is accepted because the automatic kind passes results of GetNext(), and the last node of a
// track has none.
void SetDisabled(CPathTrack* node, bool disabled) {
    if (!node) return;
    if (disabled) node->m_pevSelf->spawnflags |= SF_PATH_DISABLED;
    else node->m_pevSelf->spawnflags &= ~SF_PATH_DISABLED;
}

}  // namespace

SAVE_TABLE(CFuncTrackChange) = {
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_trackTop, FIELD_CLASSPTR),
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_trackBottom, FIELD_CLASSPTR),
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_train, FIELD_CLASSPTR),
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_trackTopName, FIELD_STRING),
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_trackBottomName, FIELD_STRING),
    SAVE_GLOBAL_FIELD(CFuncTrackChange, m_trainName, FIELD_STRING),
    SAVE_FIELD(CFuncTrackChange, m_code, FIELD_INTEGER),
    SAVE_FIELD(CFuncTrackChange, m_targetState, FIELD_INTEGER),
    SAVE_FIELD(CFuncTrackChange, m_use, FIELD_INTEGER),
};
SAVE_TABLE_COUNT(CFuncTrackChange);

int CFuncTrackChange::Save(CSave& save) {
    if (!CFuncPlatRot::Save(save)) return 0;
    return save.WriteFields("CFuncTrackChange", this, m_SaveData, m_SaveDataCount);
}

int CFuncTrackChange::Restore(CRestore& restore) {
    if (!CFuncPlatRot::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTrackChange", this, m_SaveData, m_SaveDataCount);
    // ReadFields fills the raw pointers, so they have to be settled here before Capture takes the
    // links from them.
    KeepRestoredPointerOfClass(m_trackTop.pointer);
    KeepRestoredPointerOfClass(m_trackBottom.pointer);
    KeepRestoredPointerOfClass(m_train.pointer);
    m_trackTop.Capture();
    m_trackBottom.Capture();
    m_train.Capture();
    return status;
}

void CFuncTrackChange::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "train")) m_trainName = ALLOC_STRING(kv->value);
    else if (FStrEq(kv->key_name, "toptrack")) m_trackTopName = ALLOC_STRING(kv->value);
    else if (FStrEq(kv->key_name, "bottomtrack")) m_trackBottomName = ALLOC_STRING(kv->value);
    else {
        CFuncPlatRot::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

void CFuncTrackChange::Spawn() {
    entvars_s* vars = m_pevSelf;
    Setup();
    // A piece that only turns gets the same height at the bottom as it was placed at, so starting
    // at the bottom does not lower it.
    if (vars->spawnflags & SF_TRACK_DONT_MOVE) m_vecPosition2.z = vars->origin.z;
    SetupRotation();
    if (vars->spawnflags & SF_TRACK_STARTBOTTOM) {
        UTIL_SetOrigin(vars, m_vecPosition2);
        m_toggle_state = TS_AT_BOTTOM;
        vars->angles = m_start;
        // The wanted end starts as the opposite one, so the automatic kind takes the first train
        // that stops on it across.
        m_targetState = TS_AT_TOP;
    } else {
        UTIL_SetOrigin(vars, m_vecPosition1);
        m_toggle_state = TS_AT_TOP;
        vars->angles = m_end;
        m_targetState = TS_AT_BOTTOM;
    }
    m_use = 1;
    SetThink(&CFuncTrackChange::Find);
    vars->nextthink = vars->ltime + kFindDelay;
    Precache();
}

void CFuncTrackChange::Precache() {
    PRECACHE_SOUND(kRefusedSound);
    CFuncPlatRot::Precache();
}

// Looks the nodes and the train up by name again a second later, in place of the links held so
// far.
void CFuncTrackChange::OverrideReset() {
    SetThink(&CFuncTrackChange::Find);
    m_pevSelf->nextthink = m_pevSelf->ltime + 1;
}

void CFuncTrackChange::Find() {
    entvars_s* vars = m_pevSelf;
    const char* name = STRING(vars->targetname);
    SetThink(nullptr);
    // The links are set only after all three searches succeed, so a failed one leaves them as they
    // were.
    CPathTrack* top = CPathTrack::Instance(Named(m_trackTopName));
    if (!top) {
        ALERT(at_error, "Can't find top track for track change! %s\n", name);
        return;
    }
    CPathTrack* bottom = CPathTrack::Instance(Named(m_trackBottomName));
    if (!bottom) {
        ALERT(at_error, "Can't find bottom track for track change! %s\n", name);
        return;
    }
    CFuncTrackTrain* train = CFuncTrackTrain::Instance(Named(m_trainName));
    if (!train) {
        ALERT(at_error, "Can't find train for track change! %s\n", name);
        return;
    }
    // The ends are the nodes of each track nearest the piece.
    const Vector centre = (vars->absmin + vars->absmax) * 0.5f;
    m_trackBottom.Set(bottom->Nearest(centre));
    m_trackTop.Set(top->Nearest(centre));
    m_train.Set(train);
    UpdateAutoTargets(m_toggle_state);
}

// Judges the train against the end node the piece stands at. A train whose current node is neither
// that node nor one of its neighbours is safe, and one that still has speed blocks. A stopped
// train is judged by its flat distance from the piece: with a length of 200 it follows below 200,
// blocks from 200 to 350 and is safe beyond 350.
int CFuncTrackChange::EvaluateTrain(CPathTrack* current) {
    CFuncTrackTrain* train = m_train.Get();
    if (!current || !train) return TRAIN_SAFE;
    CPathTrack* on = train->m_ppath.Get();
    const bool involved = on && (on == current || on == current->m_pprevious.Get() || on == current->m_pnext.Get());
    if (!involved) return TRAIN_SAFE;
    if (train->m_pevSelf->speed != 0) return TRAIN_BLOCKING;
    const float distance = Flat(m_pevSelf->origin, train->m_pevSelf->origin);
    if (distance < train->m_length) return TRAIN_FOLLOWING;
    if (distance > train->m_length + kClearance) return TRAIN_SAFE;
    return TRAIN_BLOCKING;
}

// Gives the train the piece's motion. It must run after the move has been started, since it reads
// the velocity, the turn and the arrival time (nextthink) that the move has set on the piece.
void CFuncTrackChange::UpdateTrain(const Vector& destAngles) {
    CFuncTrackTrain* train = m_train.Get();
    if (!train) return;
    entvars_s* vars = m_pevSelf;
    entvars_s* carried = train->m_pevSelf;
    const float time = vars->nextthink - vars->ltime;
    carried->velocity = vars->velocity;
    carried->avelocity = vars->avelocity;
    // The train goes on by its own think when the piece arrives (a dead
    // end's think left there would fire the end again).
    train->SetThink(&CFuncTrackTrain::Next);
    train->NextThink(carried->ltime + time, 0);
    if (time <= 0) return;
    // The train swings about the piece's origin while the piece turns.
    const Vector offset = carried->origin - vars->origin;
    // With the inverse vectors the three dot products give the offset as it will be after the
    // turn; less the old offset, that is the way to go. For an offset of (100, 0, 0) and a yaw of
    // 90 degrees in 2 seconds: (0, 100, 0) - (100, 0, 0) = (-100, 100, 0), so (-50, 50, 0) is
    // added to the velocity. The train takes the straight chord, not the arc.
    UTIL_MakeInvVectors(destAngles - vars->angles, gpGlobals);
    const Vector local = Vector(DotProduct(offset, gpGlobals->forward), DotProduct(offset, gpGlobals->right),
                                DotProduct(offset, gpGlobals->up)) -
                         offset;
    carried->velocity = vars->velocity + local * (1.0f / time);
}

// The going-up and going-down states match neither end, so passing one of them closes both nodes
// for the length of the move.
void CFuncTrackChange::UpdateAutoTargets(int state) {
    CPathTrack* top = m_trackTop.Get();
    CPathTrack* bottom = m_trackBottom.Get();
    if (!top || !bottom) return;
    // Only the end the piece stands at is open.
    SetDisabled(top, state != TS_AT_TOP);
    SetDisabled(bottom, state != TS_AT_BOTTOM);
}

void CFuncTrackChange::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    // A piece under way takes no uses, so m_code cannot change in the middle of a move.
    if (m_toggle_state != TS_AT_TOP && m_toggle_state != TS_AT_BOTTOM) return;
    m_code = EvaluateTrain(m_toggle_state == TS_AT_TOP ? m_trackTop.Get() : m_trackBottom.Get());
    if (m_code == TRAIN_BLOCKING) {
        EMIT_SOUND(edict(), CHAN_VOICE, kRefusedSound, 1.0f, ATTN_NORM);
        return;
    }
    m_use = 0;
    if (m_toggle_state == TS_AT_TOP) GoDown();
    else GoUp();
}

// Starts the piece first and the train second, because UpdateTrain copies the motion that the move
// has set. With SF_TRACK_DONT_MOVE the turn runs at the piece's speed; otherwise it is timed by
// the lift.
void CFuncTrackChange::GoDown() {
    if (m_code == TRAIN_BLOCKING) return;
    entvars_s* vars = m_pevSelf;
    // Both ends close first: the arrival may come at once.
    UpdateAutoTargets(TS_GOING_DOWN);
    if (vars->spawnflags & SF_TRACK_DONT_MOVE) {
        SetMoveDone(&CFuncPlat::CallHitBottom);
        m_toggle_state = TS_GOING_DOWN;
        AngularMove(m_start, vars->speed);
    } else {
        CFuncPlat::GoDown();
        SetMoveDone(&CFuncPlat::CallHitBottom);
        // The turn gets the time left until the think the lift has scheduled, so both end
        // together.
        RotMove(m_start, vars->nextthink - vars->ltime);
    }
    if (m_code == TRAIN_FOLLOWING) {
        UpdateTrain(m_start);
        // Without a node the train cannot run along its old track while it is carried; Arrive
        // gives it a new one.
        if (CFuncTrackTrain* train = m_train.Get()) train->m_ppath.Set(nullptr);
    }
}

// The same steps as GoDown, toward the top and the angles m_end.
void CFuncTrackChange::GoUp() {
    if (m_code == TRAIN_BLOCKING) return;
    entvars_s* vars = m_pevSelf;
    UpdateAutoTargets(TS_GOING_UP);
    if (vars->spawnflags & SF_TRACK_DONT_MOVE) {
        SetMoveDone(&CFuncPlat::CallHitTop);
        m_toggle_state = TS_GOING_UP;
        AngularMove(m_end, vars->speed);
    } else {
        CFuncPlat::GoUp();
        SetMoveDone(&CFuncPlat::CallHitTop);
        RotMove(m_end, vars->nextthink - vars->ltime);
    }
    if (m_code == TRAIN_FOLLOWING) {
        UpdateTrain(m_end);
        if (CFuncTrackTrain* train = m_train.Get()) train->m_ppath.Set(nullptr);
    }
}

// The order matters: the train needs its new node and zero velocity before UpdateAutoTargets,
// since the automatic kind may start it from there. m_use is set last, so the automatic kind
// refuses uses that this start sets off.
void CFuncTrackChange::Arrive(CPathTrack* track) {
    CFuncTrackTrain* train = m_train.Get();
    if (m_code == TRAIN_FOLLOWING && train && track) {
        train->m_ppath.Set(track->Nearest(train->m_pevSelf->origin));
        // Carried to the end, it stands there with the piece.
        train->m_pevSelf->velocity = g_vecZero;
        train->m_pevSelf->avelocity = g_vecZero;
    }
    SetThink(nullptr);
    m_pevSelf->nextthink = -1;
    UpdateAutoTargets(m_toggle_state);
    m_use = 1;
}

void CFuncTrackChange::HitBottom() {
    // The base comes first, as Arrive opens the node for the end that m_toggle_state names by
    // then.
    CFuncPlatRot::HitBottom();
    Arrive(m_trackBottom.Get());
}

void CFuncTrackChange::HitTop() {
    CFuncPlatRot::HitTop();
    Arrive(m_trackTop.Get());
}

// ---- func_trackautochange ------------------------------------------------------------

void CFuncTrackAuto::UpdateAutoTargets(int) {
    // The state passed in is ignored; m_targetState decides. The nodes switched are those after
    // the two ends, not the ends themselves, so a train can still roll onto the piece but leaves
    // only by the wanted side.
    CPathTrack* top = m_trackTop.Get();
    CPathTrack* bottom = m_trackBottom.Get();
    if (!top || !bottom) return;
    CPathTrack* wanted = m_targetState == TS_AT_TOP ? top->GetNext() : bottom->GetNext();
    CPathTrack* other = m_targetState == TS_AT_TOP ? bottom->GetNext() : top->GetNext();
    if (wanted) {
        SetDisabled(wanted, false);
        CFuncTrackTrain* train = m_train.Get();
        // A train that was carried and has stopped is sent on, now that the node ahead of it is
        // open.
        if (m_code == TRAIN_FOLLOWING && train && train->m_pevSelf->speed == 0) train->Use(this, this, USE_ON, 0);
    }
    SetDisabled(other, true);
}

void CFuncTrackAuto::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float) {
    // Uses are refused during a move. This also stops the loop in which the train started by
    // UpdateAutoTargets reaches its dead end again and uses the piece once more.
    if (!m_use) return;
    CPathTrack* node = nullptr;
    if (m_toggle_state == TS_AT_TOP) node = m_trackTop.Get();
    else if (m_toggle_state == TS_AT_BOTTOM) node = m_trackBottom.Get();

    if (activator && FClassnameIs(activator->m_pevSelf, "func_tracktrain")) {
        // A train rolled onto the piece: take it to the other track.
        m_code = EvaluateTrain(node);
        // The train must have stopped on the piece, as one with speed is judged blocking. If the
        // piece is already at the wanted end, nothing has to move.
        if (m_code == TRAIN_FOLLOWING && m_toggle_state != m_targetState) {
            m_use = 0;
            if (m_toggle_state == TS_AT_TOP) GoDown();
            else GoUp();
        }
        return;
    }
    if (node) {
        CPathTrack* next = node->GetNext();
        CFuncTrackTrain* train = m_train.Get();
        // Without a known train the next node counts as not the train's.
        const bool trainThere = train && next == train->m_ppath.Get();
        // The choice is kept when the train is already at the node ahead, so the track is not
        // switched under it. The top is 0 and the bottom 1, so USE_ON can only choose the bottom
        // and USE_OFF only the top.
        if (next && !trainThere && ShouldToggle(useType, m_targetState))
            m_targetState = m_targetState == TS_AT_TOP ? TS_AT_BOTTOM : TS_AT_TOP;
    }
    UpdateAutoTargets(m_targetState);
}
