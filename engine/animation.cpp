// Studio-model animation routines. The engine has checked that every table
// of the model lies inside its data; the values inside the records (and
// the indices the entity variables hold) are checked here.
#include "animation.h"

#include <cmath>
#include <cstring>

#include "common/const.h"
#include "enginecallback.h"
#include "util.h"

// Answers questions about a studio model from its raw bytes, after a table that pairs activity
// numbers with their names. Nothing is kept between calls: a routine copies the header and then
// the records it needs out of the model block. Routines that work on the entity's own sequence go
// through CurrentSequence, which checks the index before a record is read. Controller, blend and
// body group settings are written back to the entity variables, while the model itself is only
// read.
const activity_map_t activity_map[] = {
    {ACT_IDLE, "ACT_IDLE"},
    {ACT_GUARD, "ACT_GUARD"},
    {ACT_WALK, "ACT_WALK"},
    {ACT_RUN, "ACT_RUN"},
    {ACT_FLY, "ACT_FLY"},
    {ACT_SWIM, "ACT_SWIM"},
    {ACT_HOP, "ACT_HOP"},
    {ACT_LEAP, "ACT_LEAP"},
    {ACT_FALL, "ACT_FALL"},
    {ACT_LAND, "ACT_LAND"},
    {ACT_STRAFE_LEFT, "ACT_STRAFE_LEFT"},
    {ACT_STRAFE_RIGHT, "ACT_STRAFE_RIGHT"},
    {ACT_ROLL_LEFT, "ACT_ROLL_LEFT"},
    {ACT_ROLL_RIGHT, "ACT_ROLL_RIGHT"},
    {ACT_TURN_LEFT, "ACT_TURN_LEFT"},
    {ACT_TURN_RIGHT, "ACT_TURN_RIGHT"},
    {ACT_CROUCH, "ACT_CROUCH"},
    {ACT_CROUCHIDLE, "ACT_CROUCHIDLE"},
    {ACT_STAND, "ACT_STAND"},
    {ACT_USE, "ACT_USE"},
    {ACT_SIGNAL1, "ACT_SIGNAL1"},
    {ACT_SIGNAL2, "ACT_SIGNAL2"},
    {ACT_SIGNAL3, "ACT_SIGNAL3"},
    {ACT_TWITCH, "ACT_TWITCH"},
    {ACT_COWER, "ACT_COWER"},
    {ACT_SMALL_FLINCH, "ACT_SMALL_FLINCH"},
    {ACT_BIG_FLINCH, "ACT_BIG_FLINCH"},
    {ACT_RANGE_ATTACK1, "ACT_RANGE_ATTACK1"},
    {ACT_RANGE_ATTACK2, "ACT_RANGE_ATTACK2"},
    {ACT_MELEE_ATTACK1, "ACT_MELEE_ATTACK1"},
    {ACT_MELEE_ATTACK2, "ACT_MELEE_ATTACK2"},
    {ACT_RELOAD, "ACT_RELOAD"},
    {ACT_ARM, "ACT_ARM"},
    {ACT_DISARM, "ACT_DISARM"},
    {ACT_EAT, "ACT_EAT"},
    {ACT_DIESIMPLE, "ACT_DIESIMPLE"},
    {ACT_DIEBACKWARD, "ACT_DIEBACKWARD"},
    {ACT_DIEFORWARD, "ACT_DIEFORWARD"},
    {ACT_DIEVIOLENT, "ACT_DIEVIOLENT"},
    {ACT_BARNACLE_HIT, "ACT_BARNACLE_HIT"},
    {ACT_BARNACLE_PULL, "ACT_BARNACLE_PULL"},
    {ACT_BARNACLE_CHOMP, "ACT_BARNACLE_CHOMP"},
    {ACT_BARNACLE_CHEW, "ACT_BARNACLE_CHEW"},
    {ACT_SLEEP, "ACT_SLEEP"},
    {ACT_INSPECT_FLOOR, "ACT_INSPECT_FLOOR"},
    {ACT_INSPECT_WALL, "ACT_INSPECT_WALL"},
    {ACT_IDLE_ANGRY, "ACT_IDLE_ANGRY"},
    {ACT_WALK_HURT, "ACT_WALK_HURT"},
    {ACT_RUN_HURT, "ACT_RUN_HURT"},
    {ACT_HOVER, "ACT_HOVER"},
    {ACT_GLIDE, "ACT_GLIDE"},
    {ACT_FLY_LEFT, "ACT_FLY_LEFT"},
    {ACT_FLY_RIGHT, "ACT_FLY_RIGHT"},
    {ACT_DETECT_SCENT, "ACT_DETECT_SCENT"},
    {ACT_SNIFF, "ACT_SNIFF"},
    {ACT_BITE, "ACT_BITE"},
    {ACT_THREAT_DISPLAY, "ACT_THREAT_DISPLAY"},
    {ACT_FEAR_DISPLAY, "ACT_FEAR_DISPLAY"},
    {ACT_EXCITED, "ACT_EXCITED"},
    {ACT_SPECIAL_ATTACK1, "ACT_SPECIAL_ATTACK1"},
    {ACT_SPECIAL_ATTACK2, "ACT_SPECIAL_ATTACK2"},
    {ACT_COMBAT_IDLE, "ACT_COMBAT_IDLE"},
    {ACT_WALK_SCARED, "ACT_WALK_SCARED"},
    {ACT_RUN_SCARED, "ACT_RUN_SCARED"},
    {ACT_VICTORY_DANCE, "ACT_VICTORY_DANCE"},
    {ACT_DIE_HEADSHOT, "ACT_DIE_HEADSHOT"},
    {ACT_DIE_CHESTSHOT, "ACT_DIE_CHESTSHOT"},
    {ACT_DIE_GUTSHOT, "ACT_DIE_GUTSHOT"},
    {ACT_DIE_BACKSHOT, "ACT_DIE_BACKSHOT"},
    {ACT_FLINCH_HEAD, "ACT_FLINCH_HEAD"},
    {ACT_FLINCH_CHEST, "ACT_FLINCH_CHEST"},
    {ACT_FLINCH_STOMACH, "ACT_FLINCH_STOMACH"},
    {ACT_FLINCH_LEFTARM, "ACT_FLINCH_LEFTARM"},
    {ACT_FLINCH_RIGHTARM, "ACT_FLINCH_RIGHTARM"},
    {ACT_FLINCH_LEFTLEG, "ACT_FLINCH_LEFTLEG"},
    {ACT_FLINCH_RIGHTLEG, "ACT_FLINCH_RIGHTLEG"},
};
// The table has no end marker, so this count is its only bound: 76 entries, in the order of the
// enum, with activity n at index n - 1.
const int activity_map_count = static_cast<int>(sizeof(activity_map) / sizeof(activity_map[0]));

namespace {

constexpr float kCycle = 256.0f;  // frames of a sequence's cycle in entity variables

const unsigned char* Bytes(void* model) { return static_cast<const unsigned char*>(model); }

StudioHeader Header(void* model) {
    // Reads the model without a test, so callers must have turned away a null pointer first.
    StudioHeader h;
    std::memcpy(&h, model, sizeof(h));
    return h;
}

// Records are copied out: the model's offsets need not be aligned.
template <class T>
T RecordAt(void* model, std::int32_t tableOffset, int index) {
    // No bounds check here: the caller keeps index between 0 and the table's count. A negative one
    // would turn into a huge offset in the cast.
    T record;
    std::memcpy(&record, Bytes(model) + tableOffset + static_cast<std::size_t>(index) * sizeof(T), sizeof(T));
    return record;
}

bool SequenceAt(void* model, int sequence, StudioSequence& out) {
    const StudioHeader h = Header(model);
    // out is written only on success, so a caller must not use it after false.
    if (sequence < 0 || sequence >= h.sequenceCount) return false;
    out = RecordAt<StudioSequence>(model, h.sequenceOffset, sequence);
    return true;
}

// vars' sequence; a negative number is bad data (a lookup that found
// nothing stored as the sequence), beyond the count is a plain "none".
bool CurrentSequence(void* model, entvars_s* vars, StudioSequence& out) {
    if (vars->sequence < 0) {
        ALERT(at_aiconsole, "sequence %d of %s is out of range\n", vars->sequence, STRING(vars->classname));
        return false;
    }
    return SequenceAt(model, vars->sequence, out);
}

// The byte a controller or blend setting stores: truncated and clamped,
// NaN as 0.
int SettingByte(float setting) {
    // The comparison is negated so that NaN, which fails every comparison, lands here too. Both
    // limits are tested before the cast because converting an out-of-range float to int is
    // undefined.
    if (!(setting > 0.0f)) return 0;
    if (setting >= 255.0f) return 255;
    return static_cast<int>(setting);
}

// An angle moved by a turn into the window of half a turn around the
// middle of a range that is less than a full turn.
float IntoWindow(float value, float start, float end) {
    // For a range of -60 to 60 the middle is 0 and the window -180 to 180, so 330 becomes -30.
    // Only one turn is applied: 800 becomes 440, still outside, and SettingByte later clamps it to
    // the end of the range.
    const float middle = (start + end) / 2.0f;
    if (value > middle + 180.0f) value -= 360.0f;
    if (value < middle - 180.0f) value += 360.0f;
    return value;
}

// The setting for a value in start..end and the value it stands for.
float StoreSetting(std::uint8_t& byte, float value, float start, float end) {
    // Has to come first, since the division below would be by zero.
    if (end == start) {
        // A zero range has one value.
        byte = 0;
        return start;
    }
    // Truncation makes the answer differ slightly from the request: 45 in a range of 0 to 90 gives
    // 127.5, stored as 127, which stands for about 44.8. A reversed range works too, as both
    // differences change sign.
    const int setting = SettingByte(255.0f * (value - start) / (end - start));
    byte = static_cast<std::uint8_t>(setting);
    return static_cast<float>(setting) * (1.0f / 255.0f) * (end - start) + start;
}

// A text field of the model that may fill its size without a terminator.
int FieldLength(const char* field, int size) {
    // The search stops at size, so a full field is not read past its end. The answer can equal
    // size, which is why the buffers that receive the text have one byte more.
    const void* nul = std::memchr(field, '\0', static_cast<std::size_t>(size));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - field) : size;
}

}  // namespace

int LookupSequence(void* model, const char* label) {
    // Without a model the answer is 0, which is also a valid sequence number, and not
    // ACTIVITY_NOT_AVAILABLE.
    if (!model) return 0;
    if (!label) return ACTIVITY_NOT_AVAILABLE;
    const StudioHeader h = Header(model);
    for (int i = 0; i < h.sequenceCount; i++) {
        const StudioSequence s = RecordAt<StudioSequence>(model, h.sequenceOffset, i);
        // The label may fill its field, so it is compared through a terminated copy.
        char own[STUDIO_LABEL_SIZE + 1];
        const int length = FieldLength(s.label, STUDIO_LABEL_SIZE);
        std::memcpy(own, s.label, static_cast<std::size_t>(length));
        own[length] = '\0';
        if (FStrEqNoCase(own, label)) return i;
    }
    return ACTIVITY_NOT_AVAILABLE;
}

int LookupActivity(void* model, entvars_s* vars, int activity) {
    (void)vars;
    if (!model) return 0;
    const StudioHeader h = Header(model);
    // One pass makes the weighted choice without first summing the weights: each match replaces
    // the earlier pick with a chance of its weight over the total so far. With weights 1 and 3 the
    // first is taken, then a draw from 0 to 3 falls below 3 three times in four, leaving the odds
    // at 1 to 3.
    int total = 0;
    int chosen = ACTIVITY_NOT_AVAILABLE;
    for (int i = 0; i < h.sequenceCount; i++) {
        const StudioSequence s = RecordAt<StudioSequence>(model, h.sequenceOffset, i);
        if (s.activity != activity) continue;
        // A negative weight would make the random span negative: it counts as 0.
        const int weight = s.activityWeight > 0 ? s.activityWeight : 0;
        // The sum stops at the largest int instead of overflowing.
        total = (total > 0x7FFFFFFF - weight) ? 0x7FFFFFFF : total + weight;
        // While all weights so far are 0 there is no span to draw from, so the latest match is
        // taken. Once the total is positive, a sequence of weight 0 can no longer win.
        if (total == 0 || RANDOM_INT(0, total - 1) < weight) chosen = i;
    }
    return chosen;
}

int LookupActivityHeaviest(void* model, entvars_s* vars, int activity) {
    (void)vars;
    if (!model) return 0;
    const StudioHeader h = Header(model);
    int heaviest = 0;
    int chosen = ACTIVITY_NOT_AVAILABLE;
    for (int i = 0; i < h.sequenceCount; i++) {
        const StudioSequence s = RecordAt<StudioSequence>(model, h.sequenceOffset, i);
        // The strict comparison keeps the first of equal weights. It also passes over weights of 0
        // or less, so an activity with only such sequences counts as not found, although
        // LookupActivity would choose one.
        if (s.activity == activity && s.activityWeight > heaviest) {
            heaviest = s.activityWeight;
            chosen = i;
        }
    }
    return chosen;
}

void GetEyePosition(void* model, float* out) {
    // out stays untouched without a model, so the caller has to give it a default beforehand.
    if (!model) {
        ALERT(at_console, "GetEyePosition() Can't get pstudiohdr ptr!\n");
        return;
    }
    const StudioHeader h = Header(model);
    std::memcpy(out, h.eyePosition, sizeof(h.eyePosition));
}

void GetSequenceInfo(void* model, entvars_s* vars, float* frameRate, float* groundSpeed) {
    // Here neither output is written, unlike the case of a bad sequence, which sets both to 0.
    if (!model) return;
    StudioSequence s;
    if (!CurrentSequence(model, vars, s)) {
        *frameRate = 0.0f;
        *groundSpeed = 0.0f;
        return;
    }
    // A sequence of n frames has n - 1 steps between them. With 31 frames at 10 fps the cycle
    // takes 3 s, so the rate is 256 * 10 / 30 = 85.3, and a linear movement of 120 units gives a
    // ground speed of 40. A single frame has no steps to divide by; it gets one cycle a second and
    // no ground speed.
    if (s.frameCount > 1) {
        const float spanFrames = static_cast<float>(s.frameCount - 1);
        *frameRate = kCycle * s.fps / spanFrames;
        *groundSpeed = Vector(s.linearMovement).Length() * s.fps / spanFrames;
    } else {
        *frameRate = kCycle;
        *groundSpeed = 0.0f;
    }
}

int GetSequenceFlags(void* model, entvars_s* vars) {
    if (!model) return 0;
    StudioSequence s;
    return CurrentSequence(model, vars, s) ? s.flags : 0;
}

int GetAnimationEvent(void* model, entvars_s* vars, MonsterEvent_t* event, float start, float end, int index) {
    // Called in a loop: pass 0 first, then the last answer, with the same window, until 0 comes
    // back.
    if (!model || !event) return 0;
    StudioSequence s;
    if (!CurrentSequence(model, vars, s)) return 0;
    if (s.eventCount <= 0 || index > s.eventCount) return 0;
    if (index < 0) index = 0;

    // The window arrives in units of the 256-frame cycle, but events carry the sequence's own
    // frame numbers. In a sequence of 31 frames, 128 becomes 15. A single-frame sequence always
    // gets the window 0 to 1, which holds just frame 0.
    if (s.frameCount > 1) {
        start = start * static_cast<float>(s.frameCount - 1) / kCycle;
        end = end * static_cast<float>(s.frameCount - 1) / kCycle;
    } else {
        start = 0.0f;
        end = 1.0f;
    }
    const bool loops = (s.flags & STUDIO_LOOPING) != 0;
    const float frames = static_cast<float>(s.frameCount);
    for (; index < s.eventCount; index++) {
        const StudioEvent e = RecordAt<StudioEvent>(model, s.eventOffset, index);
        // Event numbers from here up belong to the client and are not handed to the entity.
        if (e.event >= STUDIO_CLIENT_EVENTS) continue;
        const float frame = static_cast<float>(e.frame);
        // The part of a looping window that ran past the end wraps to the start.
        const bool inWindow = frame >= start && frame < end;
        // With 31 frames, a window from 28 to 32 takes frames 28 to 30 directly. Its end is past
        // frame 30, so events before 32 - 31 + 1 = 2, that is on frames 0 and 1, are due as well.
        const bool inWrap = loops && end >= frames - 1.0f && frame < end - frames + 1.0f;
        if (inWindow || inWrap) {
            event->event_number = e.event;
            const int length = FieldLength(e.options, STUDIO_OPTIONS_SIZE);
            std::memcpy(event->options_buffer, e.options, static_cast<std::size_t>(length));
            event->options_buffer[length] = '\0';
            event->options_text = event->options_buffer;
            // One past the event found: the next call resumes behind it, and the answer cannot be
            // mistaken for the 0 that ends the search.
            return index + 1;
        }
    }
    return 0;
}

void SequencePrecache(void* model, const char* label) {
    if (!model) return;
    const int index = LookupSequence(model, label);
    StudioSequence s;
    // An unknown or null label gives -1 from LookupSequence, which is refused here without an
    // alert.
    if (!SequenceAt(model, index, s)) return;
    const StudioHeader h = Header(model);
    for (int i = 0; i < s.eventCount; i++) {
        const StudioEvent e = RecordAt<StudioEvent>(model, s.eventOffset, i);
        if (!IsSoundEvent(e.event)) continue;
        char options[STUDIO_OPTIONS_SIZE + 1];
        const int length = FieldLength(e.options, STUDIO_OPTIONS_SIZE);
        std::memcpy(options, e.options, static_cast<std::size_t>(length));
        options[length] = '\0';
        if (length == 0) {
            ALERT(at_error, "Bad sound event %d in sequence %.*s :: %.*s (sound is \"%s\")\n", e.event,
                  FieldLength(h.name, STUDIO_NAME_SIZE), h.name, FieldLength(s.label, STUDIO_LABEL_SIZE), s.label,
                  options);
        }
        // options is a local buffer that ends with this round, so the name goes through
        // ALLOC_STRING to get a string that outlives the call.
        PRECACHE_SOUND(STRING(ALLOC_STRING(options)));
    }
}

float SetController(void* model, entvars_s* vars, int controller, float value) {
    if (!model) return value;
    const StudioHeader h = Header(model);
    int found = -1;
    StudioBoneController c{};
    // The search is by the number inside the record, not by its place in the table. It stops at
    // the first match, so c still holds that record after the loop.
    for (int i = 0; i < h.controllerCount && found < 0; i++) {
        c = RecordAt<StudioBoneController>(model, h.controllerOffset, i);
        if (c.number == controller) found = i;
    }
    // A model without this controller is an ordinary case: the value comes back as given and no
    // byte changes.
    if (found < 0) return value;
    if (controller < 0 || controller >= static_cast<int>(sizeof(vars->controller))) {
        // The entity has four controller bytes; a model may name others.
        ALERT(at_aiconsole, "bone controller %d is out of range\n", controller);
        return value;
    }
    if (c.type & STUDIO_ROTATION) {
        // A range that runs downwards turns the other way, so the angle is mirrored before it is
        // fitted.
        if (c.end < c.start) value = -value;
        // Reversed ranges pass this test too. Only a range wider than 359 degrees goes on to the
        // full-turn reductions below.
        if (c.start + 359.0f >= c.end) {
            value = IntoWindow(value, c.start, c.end);
        } else if (value > 360.0f) {
            // Takes off all whole turns: 725 becomes 5.
            value -= std::trunc(value / 360.0f) * 360.0f;
        } else if (value < 0.0f) {
            // Adds enough turns to pass 0: -30 becomes 330 and -400 becomes 320.
            value += std::trunc(value / -360.0f + 1.0f) * 360.0f;
        }
    }
    if (c.end == c.start) ALERT(at_aiconsole, "bone controller %d has no range\n", controller);
    return StoreSetting(vars->controller[controller], value, c.start, c.end);
}

float SetBlending(void* model, entvars_s* vars, int blender, float value) {
    if (!model) return value;
    StudioSequence s;
    if (!CurrentSequence(model, vars, s)) return value;
    // An entity has two blending bytes, and the index is used on the record's arrays and on those
    // bytes, so this test comes before both.
    if (blender < 0 || blender > 1) return value;
    const int type = s.blendType[blender];
    const float start = s.blendStart[blender], end = s.blendEnd[blender];
    // Type 0 marks an unused blender, so its byte is left as it was.
    if (type == 0) return value;
    if (type & STUDIO_ROTATION) {
        if (end < start) value = -value;
        // A wider range gets no turn correction here; SettingByte clamps what lies outside it.
        if (start + 359.0f >= end) value = IntoWindow(value, start, end);
    }
    if (end == start) ALERT(at_aiconsole, "blend %d of sequence %d has no range\n", blender, vars->sequence);
    return StoreSetting(vars->blending[blender], value, start, end);
}

int FindTransition(void* model, int ending, int goal, int* direction) {
    if (!model) return goal;
    // Lets a caller pass null for the direction and still use the code below. The value 0 then
    // counts as not forward.
    int ownDirection = 0;
    if (!direction) direction = &ownDirection;
    StudioSequence endSeq, goalSeq;
    if (!SequenceAt(model, ending, endSeq) || !SequenceAt(model, goal, goalSeq)) {
        ALERT(at_aiconsole, "transition from sequence %d to %d: no such sequence\n", ending, goal);
        return goal;
    }
    // Node 0 means the sequence is not part of the graph: the goal is played at once and direction
    // keeps the caller's value.
    if (endSeq.entryNode == 0 || goalSeq.entryNode == 0) return goal;

    // A sequence played forwards has ended at its exit node, one played backwards at its entry
    // node.
    const int node = *direction > 0 ? endSeq.exitNode : endSeq.entryNode;
    if (node == goalSeq.entryNode) {
        *direction = 1;
        return goal;
    }
    const StudioHeader h = Header(model);
    const int count = h.transitionNodeCount;
    // Node numbers start at 1. Both are checked here because they index the transition table
    // directly below.
    if (node < 1 || node > count || goalSeq.entryNode < 1 || goalSeq.entryNode > count) {
        ALERT(at_aiconsole, "transition node outside the graph of %d nodes\n", count);
        return goal;
    }
    // The table is a square of bytes, one row for each node to leave and one column for each node
    // to reach, holding the next node on the way. With 3 nodes, going from 2 to 3 reads byte 1 * 3
    // + 2 = 5. An entry of 0 means there is no route, and the goal is played directly.
    const int next = Bytes(model)[h.transitionOffset + (node - 1) * count + (goalSeq.entryNode - 1)];
    if (next == 0) return goal;

    for (int i = 0; i < h.sequenceCount; i++) {
        const StudioSequence s = RecordAt<StudioSequence>(model, h.sequenceOffset, i);
        if (s.entryNode == node && s.exitNode == next) {
            *direction = 1;
            return i;
        }
        // A sequence with nodeFlags set may also serve in reverse, from its exit node back to its
        // entry node. The caller learns this from the direction of -1.
        if (s.nodeFlags && s.exitNode == node && s.entryNode == next) {
            *direction = -1;
            return i;
        }
    }
    ALERT(at_console, "error in transition graph");
    return goal;
}

void SetBodygroup(void* model, entvars_s* vars, int group, int value) {
    if (!model) return;
    const StudioHeader h = Header(model);
    if (group < 0 || group >= h.bodyPartCount) return;
    const StudioBodyPart part = RecordAt<StudioBodyPart>(model, h.bodyPartOffset, group);
    // Since value is at least 0 and below modelCount, the count is at least 1 here and the
    // remainder below cannot divide by zero.
    if (value < 0 || value >= part.modelCount) return;
    if (part.base <= 0) {
        ALERT(at_aiconsole, "body group %d has base %d\n", group, part.base);
        return;
    }
    // body packs one choice for each group, like digits of mixed size, with base as the group's
    // place value. With base 2 and 3 models, a body of 5 holds choice 5 / 2 % 3 = 2. Setting
    // choice 1 gives 5 - 4 + 2 = 3 and leaves the other groups as they were.
    const int current = (vars->body / part.base) % part.modelCount;
    // Computed in 64 bits because the products can exceed an int; a result that does not fit
    // leaves body unchanged.
    const long long body = static_cast<long long>(vars->body) - static_cast<long long>(current) * part.base +
                           static_cast<long long>(value) * part.base;
    if (body < -0x7FFFFFFFLL - 1 || body > 0x7FFFFFFFLL) return;
    vars->body = static_cast<int>(body);
}

int GetBodygroup(void* model, entvars_s* vars, int group) {
    if (!model) return 0;
    const StudioHeader h = Header(model);
    if (group < 0 || group >= h.bodyPartCount) return 0;
    const StudioBodyPart part = RecordAt<StudioBodyPart>(model, h.bodyPartOffset, group);
    // One model leaves nothing to choose, and a count of 0 must not reach the remainder below.
    if (part.modelCount <= 1) return 0;
    if (part.base <= 0) {
        ALERT(at_aiconsole, "body group %d has base %d\n", group, part.base);
        return 0;
    }
    return (vars->body / part.base) % part.modelCount;
}

int ExtractBbox(void* model, int sequence, float* mins, float* maxs) {
    if (!model) return 0;
    StudioSequence s;
    // On 0 neither output is written, so callers have to test the answer before using the box.
    if (!SequenceAt(model, sequence, s)) {
        ALERT(at_aiconsole, "bounding box of sequence %d: no such sequence\n", sequence);
        return 0;
    }
    std::memcpy(mins, s.boxMins, sizeof(s.boxMins));
    std::memcpy(maxs, s.boxMaxs, sizeof(s.boxMaxs));
    return 1;
}

bool IsSoundEvent(int eventNumber) {
    return eventNumber == STUDIO_SOUND_EVENT || eventNumber == STUDIO_SOUND_EVENT_VOICE;
}
