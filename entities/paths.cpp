// path_corner and path_track: the links of the track graph, switching the
// alternate path, the nearest node and the look-ahead along the path.
#include "entities/paths.h"

#include <cmath>
#include <initializer_list>

#include "util.h"

// Links waypoint nodes into a graph and answers movement questions on it. Activate runs Link,
// which looks up the target and alternate names and reports back to the node found through
// SetPrevious, so backward links come from forward ones. Use flips spawn flag bits that GetNext,
// GetPrevious and ValidPath read at call time, so a switch takes effect on the next walk without
// relinking. Nearest and LookAhead walk the graph through these getters and give up after
// PATH_MAX_STEPS.
LINK_ENTITY_TO_CLASS(path_corner, CPathCorner);
LINK_ENTITY_TO_CLASS(path_track, CPathTrack);

// ---- path_corner -----------------------------------------------------------------------

SAVE_TABLE(CPathCorner) = {
    SAVE_FIELD(CPathCorner, m_flWait, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CPathCorner, CPointEntity);

void CPathCorner::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "wait")) {
        m_flWait = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

// ---- path_track ------------------------------------------------------------------------

SAVE_TABLE(CPathTrack) = {
    SAVE_FIELD(CPathTrack, m_length, FIELD_FLOAT),
    SAVE_FIELD(CPathTrack, m_altName, FIELD_STRING),
    SAVE_FIELD(CPathTrack, m_pnext, FIELD_CLASSPTR),
    SAVE_FIELD(CPathTrack, m_pprevious, FIELD_CLASSPTR),
    SAVE_FIELD(CPathTrack, m_paltpath, FIELD_CLASSPTR),
};
// Save and Restore are written out below because Restore has to refresh the links after reading
// them.
SAVE_TABLE_COUNT(CPathTrack);

int CPathTrack::Save(CSave& save) {
    if (!CPointEntity::Save(save)) return 0;
    return save.WriteFields("CPathTrack", this, m_SaveData, m_SaveDataCount);
}

int CPathTrack::Restore(CRestore& restore) {
    // The base part is read first, in the order Save wrote it; a failure there returns before the
    // links are touched.
    if (!CPointEntity::Restore(restore)) return 0;
    const int status = restore.ReadFields("CPathTrack", this, m_SaveData, m_SaveDataCount);
    // A restored link names whatever entity the file says: keep it only
    // when that is a node, and take its serial number now.
    for (EntityLink<CPathTrack>* link : {&m_pnext, &m_pprevious, &m_paltpath}) {
        // Must come before Capture, which calls edict() on whatever pointer is left.
        KeepRestoredPointerOfClass(link->pointer);
        link->Capture();
    }
    return status;
}

void CPathTrack::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "altpath")) {
        m_altName = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

void CPathTrack::Spawn() {
    m_pevSelf->solid = SOLID_TRIGGER;
    UTIL_SetSize(m_pevSelf, Vector(-8, -8, -8), Vector(8, 8, 8));
    m_pnext.Set(nullptr);
    m_pprevious.Set(nullptr);
}

void CPathTrack::Activate() {
    // A node nobody can name never links.
    if (!FStringNull(m_pevSelf->targetname)) Link();
}

// Gives null for a null entity or another classname, so a link to something other than a
// path_track stays empty.
CPathTrack* CPathTrack::Instance(edict_s* e) {
    if (FNullEnt(e) || !FClassnameIs(VARS(e), "path_track")) return nullptr;
    return dynamic_cast<CPathTrack*>(CBaseEntity::Instance(e));
}

// The last caller wins: when two nodes lead here, the one whose Link runs later becomes the
// previous node.
void CPathTrack::SetPrevious(CPathTrack* prev) {
    // The node this one reaches by its alternate path is not its previous one.
    if (prev && !FStrEq(STRING(prev->m_pevSelf->targetname), STRING(m_altName))) m_pprevious.Set(prev);
}

void CPathTrack::Link() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->target)) {
        edict_s* found = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(vars->target));
        if (FNullEnt(found)) {
            ALERT(at_console, "Dead end link %s\n", STRING(vars->target));
        } else {
            // A target of another class leaves m_pnext null without a message; only a name that
            // matches nothing is reported.
            m_pnext.Set(Instance(found));
            if (CPathTrack* next = m_pnext.Get()) next->SetPrevious(this);
        }
    }
    if (!FStringNull(m_altName)) {
        edict_s* found = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(m_altName));
        if (!FNullEnt(found)) {
            m_paltpath.Set(Instance(found));
            if (CPathTrack* alt = m_paltpath.Get()) alt->SetPrevious(this);
        }
    }
}

void CPathTrack::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    int& flags = m_pevSelf->spawnflags;
    if (m_paltpath.Get()) {
        // While the alternate bit is clear the main path counts as "on", and an accepted use then
        // sets the bit. A node with a live alternate is switched here, not disabled.
        const int on = (flags & SF_PATH_ALTERNATE) ? 0 : 1;
        if (!ShouldToggle(useType, on)) return;
        if (on) flags |= SF_PATH_ALTERNATE;
        else flags &= ~SF_PATH_ALTERNATE;
    } else {
        const int on = (flags & SF_PATH_DISABLED) ? 0 : 1;
        if (!ShouldToggle(useType, on)) return;
        if (on) flags |= SF_PATH_DISABLED;
        else flags &= ~SF_PATH_DISABLED;
    }
}

// With testFlag 0 a disabled node still counts, which lets LookAhead with move 0 pass through it.
CPathTrack* CPathTrack::ValidPath(CPathTrack* node, int testFlag) {
    if (!node) return nullptr;
    if (testFlag && (node->m_pevSelf->spawnflags & SF_PATH_DISABLED)) return nullptr;
    return node;
}

// Puts origin dist units beyond end, on the line from start: with start at x 0, end at x 100 and
// dist 20 it lands at x 120. A null argument leaves origin as it was.
void CPathTrack::Project(CPathTrack* start, CPathTrack* end, Vector* origin, float dist) {
    if (!start || !end || !origin) return;
    const Vector dir = (end->m_pevSelf->origin - start->m_pevSelf->origin).Normalize();
    *origin = end->m_pevSelf->origin + dir * dist;
}

// SF_PATH_ALTREVERSE decides which direction the alternate replaces: clear, it stands in for the
// next node here; set, for the previous one in GetPrevious.
CPathTrack* CPathTrack::GetNext() {
    CPathTrack* alt = m_paltpath.Get();
    const int flags = m_pevSelf->spawnflags;
    if (alt && (flags & SF_PATH_ALTERNATE) && !(flags & SF_PATH_ALTREVERSE)) return alt;
    return m_pnext.Get();
}

CPathTrack* CPathTrack::GetPrevious() {
    CPathTrack* alt = m_paltpath.Get();
    const int flags = m_pevSelf->spawnflags;
    if (alt && (flags & SF_PATH_ALTERNATE) && (flags & SF_PATH_ALTREVERSE)) return alt;
    return m_pprevious.Get();
}

namespace {

// Height is ignored, so a node far above or below can still be the nearest.
float FlatDistance(const Vector& a, const Vector& b) {
    Vector d = a - b;
    d.z = 0;
    return d.Length();
}

}  // namespace

// Walks forward only and ends at a dead end or on coming back to this node. A loop that does not
// contain this node is caught by the step limit and gives null. On a tie the node met first is
// kept.
CPathTrack* CPathTrack::Nearest(const Vector& origin) {
    CPathTrack* nearest = this;
    float best = FlatDistance(m_pevSelf->origin, origin);
    int steps = 0;
    for (CPathTrack* node = GetNext(); node && node != this; node = node->GetNext()) {
        if (++steps > PATH_MAX_STEPS) {
            ALERT(at_error, "Bad sequence of path_tracks from %s", STRING(m_pevSelf->targetname));
            return nullptr;
        }
        const float d = FlatDistance(node->m_pevSelf->origin, origin);
        if (d < best) {
            best = d;
            nearest = node;
        }
    }
    return nearest;
}

// Moves origin along the path and returns the node behind the new point. With nodes at x 0, 100
// and 200, starting at x 0 with dist 150 uses 100 to reach the second node, stops at x 150 and
// returns that node. From x 150 on the second node, dist -120 uses 50 to reach it and 70 more,
// giving x 30 and the first node. A dist of 0 returns this node and leaves origin unchanged.
CPathTrack* CPathTrack::LookAhead(Vector* origin, float dist, int move) {
    if (!origin) return nullptr;
    CPathTrack* cur = this;
    Vector pos = *origin;
    // Each step passes a node; a chain of nodes on one spot would otherwise
    // never use up the distance.
    int steps = 0;
    if (dist < 0) {
        float d = -dist;
        // Going back, the first stop is the current node itself, since the point lies beyond it;
        // only then does the walk turn to previous nodes.
        while (d > 0) {
            if (++steps > PATH_MAX_STEPS) {
                ALERT(at_error, "Bad sequence of path_tracks from %s", STRING(m_pevSelf->targetname));
                return nullptr;
            }
            const Vector dir = cur->m_pevSelf->origin - pos;
            const float len = dir.Length();
            if (len == 0) {
                if (!ValidPath(cur->GetPrevious(), move)) {
                    // Off the end of the path with move 0, the remaining distance is laid out in a
                    // straight line past the last node; the result is still null.
                    if (!move) Project(cur->GetNext(), cur, origin, d);
                    return nullptr;
                }
                cur = cur->GetPrevious();
            } else if (len > d) {
                *origin = pos + dir * (d / len);
                return cur;
            } else {
                d -= len;
                pos = cur->m_pevSelf->origin;
                *origin = pos;
                if (!ValidPath(cur->GetPrevious(), move)) return nullptr;
                cur = cur->GetPrevious();
            }
        }
        *origin = pos;
        return cur;
    }
    float d = dist;
    while (d > 0) {
        if (++steps > PATH_MAX_STEPS) {
            ALERT(at_error, "Bad sequence of path_tracks from %s", STRING(m_pevSelf->targetname));
            return nullptr;
        }
        // Going forward the stop is the next node, and cur changes only once that node has been
        // reached.
        CPathTrack* next = ValidPath(cur->GetNext(), move);
        if (!next) {
            if (!move) Project(cur->GetPrevious(), cur, origin, d);
            return nullptr;
        }
        const Vector dir = next->m_pevSelf->origin - pos;
        const float len = dir.Length();
        if (len == 0 && !ValidPath(next->GetNext(), move)) {
            // Standing against a dead end.
            return d == dist ? nullptr : cur;
        }
        if (len > d) {
            *origin = pos + dir * (d / len);
            return cur;
        }
        d -= len;
        pos = next->m_pevSelf->origin;
        cur = next;
        *origin = pos;
    }
    *origin = pos;
    return cur;
}
