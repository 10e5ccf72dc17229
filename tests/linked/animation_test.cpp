// Studio-model animation: the free routines and CBaseAnimating, on the
// real host with small models compiled from descriptions in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/animating.h"
#include "linked_host.h"
#include "studio_compiler.h"
#include "support/save_round_trip.h"
#include "support/with_game_dir.h"

namespace {

// Compiles small studio models from text inside each test, puts them on animating entities in a
// running room, and checks what the animation routines read from the model and write to the
// entity. Animated() is the way in: it compiles a description, stores the bytes as a game file,
// precaches that file and sets it on a new entity. Sequences, events, controllers and body parts
// are numbered by their order in the description, so the expected indices follow its lines. Most
// checks read entity fields or returned values; refused input is confirmed by counting alerts in
// the host's log.
class AnimationTest : public host_test::WithGameDir<linked::LinkedHostTest> {
protected:
    // The host has to be up before a room can start, and the entities need that room. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }

    // An animating entity showing a model compiled from the description.
    template <class T = CBaseAnimating>
    T* Animated(const std::string& description) {
        // The counter gives each model of a test its own file, so a second Animated() call doesn't
        // overwrite the first model. The first one is models/fixture0.mdl.
        const std::string name = "models/fixture" + std::to_string(models_++) + ".mdl";
        studio::Bytes bytes;
        std::string error;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // A description that doesn't compile is reported with the compiler's error text, and the
        // function carries on.
        EXPECT_TRUE(studio::CompileModel(description, name, bytes, error)) << error;
        game_.Put(name, std::string(bytes.begin(), bytes.end()));
        T* entity = GetClassPtr<T>(nullptr);
        // The file has to be in place before the precache, and the precache has to come before
        // SET_MODEL. The name goes through ALLOC_STRING because the local std::string is gone once
        // this function returns.
        PRECACHE_MODEL(STRING(ALLOC_STRING(name.c_str())));
        SET_MODEL(entity->edict(), name.c_str());
        return entity;
    }
    static void* Model(CBaseEntity* e) { return GET_STUDIO_HEADER(e->edict()); }
    // Counts messages, not occurrences: a message holding the text twice adds one. Tests use it to
    // show both that an alert was raised and that it wasn't repeated.
    int AlertsContaining(int level, const std::string& text) {
        int count = 0;
        for (const std::string& a : S().Logs().AlertsAt(level))
            if (a.find(text) != std::string::npos) count++;
        return count;
    }

    // Each test runs on a new fixture object, so numbering restarts at 0 in each test. The sound
    // event test relies on this when it expects fixture0 in a message.
    int models_ = 0;
};

TEST_F(AnimationTest, SequencesAreFoundByLabelInAnyCase) {
    CBaseAnimating* a = Animated(
        "sequence idle\nsequence Walk\nsequence walk\n"
        "sequence abcdefghijklmnopqrstuvwxyz012345\n");  // 32 characters: no terminator in the model
    // With case ignored, sequences 1 and 2 are both called walk, so the lower index is returned.
    EXPECT_EQ(a->LookupSequence("WALK"), 1) << "the first match wins";
    EXPECT_EQ(a->LookupSequence("idle"), 0);
    EXPECT_EQ(a->LookupSequence("run"), -1);
    // The label fills its 32-byte field completely, so a comparison that waits for a terminator
    // would run into the next field. The two lookups below are one character longer and one
    // shorter, and neither may match.
    EXPECT_EQ(a->LookupSequence("abcdefghijklmnopqrstuvwxyz012345"), 3);
    EXPECT_EQ(a->LookupSequence("abcdefghijklmnopqrstuvwxyz0123456"), -1) << "a full label ends at its field";
    EXPECT_EQ(a->LookupSequence("abcdefghijklmnopqrstuvwxyz01234"), -1);
    // Without a model the answer is 0, not -1. A caller can't tell it from a real find of sequence
    // 0.
    EXPECT_EQ(LookupSequence(nullptr, "idle"), 0);
}

TEST_F(AnimationTest, ActivityChoiceIsWeightedAndAZeroWeightOnlyFillsAnEmptyChoice) {
    CBaseAnimating* a = Animated(
        "sequence zero activity 3 weight 0\nsequence five activity 3 weight 5\n"
        "sequence two activity 4 weight 2\nsequence three activity 4 weight 3\n"
        "sequence heavy1 activity 5 weight 7\nsequence heavy2 activity 5 weight 7\n");
    // Sequence 0 has weight 0 and is only a placeholder until something with weight turns up. Then
    // sequence 1 brings the total to 5, and both ends of the draw range 0..4 lie below its weight
    // of 5, so it wins with either draw.
    for (double draw : {0.0, 4.0}) {
        S().Rng().Queue(draw);
        EXPECT_EQ(a->LookupActivity(3), 1) << "draw " << draw;
    }
    // Weights 2 then 3: the second replaces the first when the draw over
    // 0..4 is below 3.
    struct Case {
        double first, second;
        int chosen;
    };
    // Each candidate takes one draw, in model order, so two are queued. The first can't change the
    // outcome, since sequence 2 is alone at that point. The second decides: 2 is below 3 and picks
    // sequence 3, while 3 and 4 leave sequence 2 in place.
    for (const Case& c : {Case{0, 2, 3}, Case{1, 3, 2}, Case{0, 4, 2}}) {
        S().Rng().Queue(c.first);
        S().Rng().Queue(c.second);
        EXPECT_EQ(a->LookupActivity(4), c.chosen) << c.first << " " << c.second;
    }
    EXPECT_EQ(a->LookupActivity(ACT_SWIM), ACTIVITY_NOT_AVAILABLE);
    // Sequences 4 and 5 both weigh 7. A later one has to be strictly heavier to take over, so 4
    // stays. No random draw is involved.
    EXPECT_EQ(a->LookupActivityHeaviest(5), 4) << "the first of the heaviest";
    EXPECT_EQ(a->LookupActivityHeaviest(3), 1) << "weight 0 never counts";
    EXPECT_EQ(a->LookupActivityHeaviest(ACT_SWIM), ACTIVITY_NOT_AVAILABLE);
    // As with LookupSequence, a null model gives 0 and not ACTIVITY_NOT_AVAILABLE.
    EXPECT_EQ(LookupActivity(nullptr, a->m_pevSelf, 3), 0);
}

TEST_F(AnimationTest, FrameAdvanceWrapsALoopAndHoldsTheLastFrameOtherwise) {
    CBaseAnimating* a = Animated("sequence idle frames 11 fps 10 loop\n");
    struct Case {
        bool loops;
        float from, to;
    };
    // Each step adds 0.1 s x 100 x 1.0 = 10 units on a scale where 256 is the whole sequence. From
    // 250 that makes 260, which wraps to 4 in a loop and is held at 255 otherwise.
    for (const Case& c : {Case{true, 250, 4}, Case{false, 250, 255}, Case{true, 10, 20}, Case{false, -1, 0}}) {
        a->m_fSequenceLoops = c.loops;
        a->m_fSequenceFinished = 0;
        a->m_flFrameRate = 100.0f;
        a->m_pevSelf->framerate = 1.0f;
        a->m_pevSelf->frame = c.from;
        // The start time lies in the past and isn't 0, because 0 marks an entity that hasn't
        // animated yet. The explicit interval of 0.1 has precedence over these 0.5 seconds, which
        // would have moved the frame by 50.
        a->m_pevSelf->animtime = gpGlobals->time - 0.5f;
        EXPECT_FLOAT_EQ(a->StudioFrameAdvance(0.1f), 0.1f);
        // A start at -1 is stepped before the range is checked, so it ends at 9 and isn't pulled
        // up to 0 first.
        const float expected = c.from < 0 ? c.from + 10.0f : c.to;
        EXPECT_NEAR(a->m_pevSelf->frame, expected, 1e-3f) << "from " << c.from;
        // Passing the end sets the finished flag for a loop as well, so the flag alone doesn't
        // mean that the animation has stopped.
        EXPECT_EQ(a->m_fSequenceFinished, c.from + 10.0f >= 256.0f ? 1 : 0) << "from " << c.from;
        EXPECT_FLOAT_EQ(a->m_pevSelf->animtime, gpGlobals->time);
    }
}

TEST_F(AnimationTest, FrameAdvanceFromTheClockAndFromFramesFarOutOfRange) {
    CBaseAnimating* a = Animated("sequence idle frames 11 fps 10 loop\n");
    // Takes the frame rate from the model; without it the steps below would have no rate to
    // advance by.
    a->ResetSequenceInfo();
    a->m_pevSelf->frame = 0.0f;
    a->m_pevSelf->animtime = gpGlobals->time;
    // With no argument the interval is the time since animtime, which is zero here.
    EXPECT_EQ(a->StudioFrameAdvance(), 0.0f) << "no time has passed";

    a->m_pevSelf->animtime = 0.0f;  // never animated
    // An animtime of 0 ends the call before the frame moves, even though an interval of 0.5 is
    // passed.
    EXPECT_EQ(a->StudioFrameAdvance(0.5f), 0.0f);
    EXPECT_EQ(a->m_pevSelf->frame, 0.0f);

    // This is above 2147483647, the largest 32-bit int, so wrapping through int arithmetic would
    // overflow. The test asks only for a result within 0..256, not for a certain frame.
    a->m_pevSelf->frame = 3.0e9f;  // a map key's worth; must not overflow
    a->m_pevSelf->animtime = gpGlobals->time - 0.5f;
    a->StudioFrameAdvance();
    EXPECT_GE(a->m_pevSelf->frame, 0.0f);
    EXPECT_LT(a->m_pevSelf->frame, 256.0f);
    // Comparisons with NaN are false, so a plain range check would let it through and it would
    // stay in the frame for good. It has to be caught separately and becomes 0.
    a->m_pevSelf->frame = std::nanf("");
    a->StudioFrameAdvance(0.1f);
    EXPECT_EQ(a->m_pevSelf->frame, 0.0f);
}

TEST_F(AnimationTest, SequenceInfoFromFramesFpsAndMovement) {
    CBaseAnimating* a = Animated(
        "sequence walk frames 11 fps 10 loop move 100 0 0\n"
        "sequence still frames 1 fps 30\n");
    a->ResetSequenceInfo();
    // Eleven frames have ten steps between them: 256 x 10 fps / 10 = 256 units a second. The
    // ground speed follows in the same way, 100 units x 10 fps / 10 = 100.
    EXPECT_FLOAT_EQ(a->m_flFrameRate, 256.0f);
    EXPECT_FLOAT_EQ(a->m_flGroundSpeed, 100.0f);
    EXPECT_EQ(a->m_fSequenceLoops, 1);
    EXPECT_FLOAT_EQ(a->m_pevSelf->framerate, 1.0f);
    // The event clock restarts at the current time, so events from before the reset aren't
    // delivered late.
    EXPECT_FLOAT_EQ(a->m_flLastEventCheck, gpGlobals->time);

    // One frame has zero steps, and the same division would be by zero. The rate falls back to 256
    // and the ground speed to 0, whatever the fps says.
    a->m_pevSelf->sequence = 1;
    a->ResetSequenceInfo();
    EXPECT_FLOAT_EQ(a->m_flFrameRate, 256.0f) << "one frame";
    EXPECT_FLOAT_EQ(a->m_flGroundSpeed, 0.0f);
    EXPECT_EQ(a->m_fSequenceLoops, 0);

    a->m_pevSelf->sequence = 2;  // past the last: the cycler's end marker
    a->ResetSequenceInfo();
    // An index equal to the sequence count is already out of range. Both values become 0, so the
    // entity stands still and doesn't keep the numbers of its last sequence.
    EXPECT_EQ(a->m_flFrameRate, 0.0f);
    EXPECT_EQ(a->m_flGroundSpeed, 0.0f);
}

TEST_F(AnimationTest, ARotationControllerStoresTruncatedClampedBytes) {
    CBaseAnimating* a = Animated(
        "controller 0 -1 yr 0 90\n"
        "controller 1 -1 zr 90 0\n"   // backwards: the value is negated
        "controller 2 -1 xr 0 360\n"  // a full turn: values come into 0..360
        "controller 3 -1 x 0 10\n"    // linear
        "sequence idle\n");
    struct Case {
        int controller;
        float value;
        int stored;
        float answer;
    };
    // The value's place in the range is scaled to 0..255 and cut, and the answer is computed back
    // from the byte. For 45 in 0..90 that is 127.5, stored as 127 and answered as about 44.8. On
    // the backwards controller, -45 becomes 45, halfway from 90 to 0, so 127 again. On the full
    // turn, 370 becomes 10 and gives 7, and -30 becomes 330 and gives 233.
    const Case cases[] = {
        {0, 45, 127, 127 / 255.0f * 90},  {0, 100, 255, 90}, {0, -20, 0, 0},
        {1, -45, 127, 90 - 127 / 255.0f * 90},
        {2, 370, 7, 7 / 255.0f * 360},    {2, -30, 233, 233 / 255.0f * 360},
        {3, 5, 127, 127 / 255.0f * 10},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(a->SetBoneController(c.controller, c.value), c.answer, 1e-3f) << c.controller << " " << c.value;
        EXPECT_EQ(a->m_pevSelf->controller[c.controller], c.stored) << c.controller << " " << c.value;
    }
    // Converting NaN to an integer is undefined in C++, so it has to be sorted out before the byte
    // is made. The answer is then the start of the range.
    EXPECT_EQ(a->SetBoneController(3, std::nanf("")), 0.0f) << "NaN stores 0";
}

TEST_F(AnimationTest, ControllersWithoutARangeOrBeyondTheFourBytesAreRefused) {
    CBaseAnimating* a = Animated(
        "controller 0 -1 xr 30 30\ncontroller 4 -1 xr 0 90\ncontroller -1 -1 xr 0 90\nsequence idle\n");
    // A value other than 0, so that the write below can be seen.
    a->m_pevSelf->controller[0] = 99;
    // Start and end are equal, so scaling would divide by zero. Byte 0 is stored and the single
    // possible value, 30, is answered instead of the 50 asked for.
    EXPECT_EQ(a->SetBoneController(0, 50), 30.0f) << "a zero range has one value";
    EXPECT_EQ(a->m_pevSelf->controller[0], 0);
    // The model does define controllers 4 and -1, but the entity has only bytes 0..3. The value
    // comes back as given, and nothing is written outside the array.
    EXPECT_EQ(a->SetBoneController(4, 50), 50.0f);
    EXPECT_EQ(a->SetBoneController(-1, 50), 50.0f);
    EXPECT_EQ(a->SetBoneController(2, 50), 50.0f) << "no such controller: unchanged";
    EXPECT_EQ(AlertsContaining(at_aiconsole, "bone controller"), 3);
    // The bytes next to the refused indices must still be 0, which shows that no refused call
    // wrote to them.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(a->m_pevSelf->controller[i], 0);
    a->InitBoneControllers();
    EXPECT_EQ(a->m_pevSelf->controller[0], 0);
}

TEST_F(AnimationTest, BlendsUseTheCurrentSequence) {
    CBaseAnimating* a = Animated("sequence aim blend 0 xr 0 90 blend 1 x -10 10\nsequence plain\n");
    EXPECT_NEAR(a->SetBlending(0, 45), 127 / 255.0f * 90, 1e-3f);
    EXPECT_EQ(a->m_pevSelf->blending[0], 127);
    // The middle of -10..10 is again 127.5, cut to 127, so asking for 0 gives about -0.04. The
    // small offset is the price of storing a byte.
    EXPECT_NEAR(a->SetBlending(1, 0), 127 / 255.0f * 20 - 10, 1e-3f);
    EXPECT_EQ(a->m_pevSelf->blending[1], 127);
    EXPECT_EQ(a->SetBlending(2, 5), 5.0f) << "two blenders only";
    // The blend ranges belong to the sequence, not to the model. After the switch to one without
    // blends, the same call has no range to scale by.
    a->m_pevSelf->sequence = 1;
    EXPECT_EQ(a->SetBlending(0, 45), 45.0f) << "type 0: unchanged";
}

TEST_F(AnimationTest, BodyGroupsPackChoicesByBase) {
    CBaseAnimating* a = Animated("bodypart head 2\nbodypart gun 3\nbodypart broken 4 base 0\nsequence idle\n");
    // The head has 2 models and base 1, the gun 3 models and base 2, so body = head + 2 x gun.
    // Here 5 = 1 + 2 x 2: head 1, gun 2. Reading the gun back is (5 / 2) % 3 = 2.
    a->m_pevSelf->body = 5;
    EXPECT_EQ(a->GetBodygroup(1), 2);
    // Changing one group takes out its old share and adds the new one: 5 - 2 x 2 + 2 x 0 = 1. The
    // head's choice stays as it was.
    a->SetBodygroup(1, 0);
    EXPECT_EQ(a->m_pevSelf->body, 1);
    a->SetBodygroup(1, 2);
    EXPECT_EQ(a->m_pevSelf->body, 5);
    // The groups are 0..2, so 3 is the first index past the end. A refused read answers 0, which
    // looks the same as a real choice of 0.
    for (int group : {-1, 3, 9}) {
        a->SetBodygroup(group, 0);
        EXPECT_EQ(a->GetBodygroup(group), 0);
    }
    a->SetBodygroup(1, 3);   // only three models
    a->SetBodygroup(1, -1);
    EXPECT_EQ(a->m_pevSelf->body, 5);
    a->SetBodygroup(2, 1);   // base 0 would divide by zero
    EXPECT_EQ(a->GetBodygroup(2), 0);
    EXPECT_EQ(a->m_pevSelf->body, 5);
    // One alert from the attempt to set the group and one from the attempt to read it.
    EXPECT_EQ(AlertsContaining(at_aiconsole, "body group 2 has base 0"), 2);
}

struct EventCase {
    bool loops;
    // Both are on the 0..256 scale of the entity's frame, while the events in the model are placed
    // by whole animation frames.
    float start, end;
    std::vector<int> events;
};

TEST_F(AnimationTest, EventsInTheWindowWithTheWrapOfALoop) {
    // 11 frames: window frames are (frame x 10 / 256).
    const char* events = "event 1 10\nevent 9 20\nevent 5 5001\nevent 5 30\n";
    // Two models with the same events that differ only in the loop flag, so a different result for
    // the same window comes from the wrap alone.
    CBaseAnimating* looping = Animated(std::string("sequence s frames 11 fps 10 loop\n") + events);
    CBaseAnimating* once = Animated(std::string("sequence s frames 11 fps 10\n") + events);
    const EventCase cases[] = {
        {true, 0, 51.2f, {10}},           // frames 0..2
        {true, 128, 153.6f, {30}},        // 5..6; 5001 skipped
        {true, 230.4f, 307.2f, {10, 20}}, // 9..12: 11 and 12 wrap to 0 and 1
        {false, 230.4f, 307.2f, {20}},
        {true, 230.4f, 256.0f, {20}},     // 9..10: nothing wraps
    };
    for (const EventCase& c : cases) {
        CBaseAnimating* a = c.loops ? looping : once;
        std::vector<int> got;
        MonsterEvent_t event;
        int index = 0;
        // The return value is the index after the event found, and 0 when there is none. Feeding
        // it back continues the search, so several events in one window come out one by one. They
        // come in model order, not in time order: in the wrapped case 10 comes before 20, although
        // frame 9 is reached first.
        while ((index = GetAnimationEvent(Model(a), a->m_pevSelf, &event, c.start, c.end, index)) != 0)
            got.push_back(event.event_number);
        EXPECT_EQ(got, c.events) << c.start << ".." << c.end << (c.loops ? " looping" : "");
    }
    MonsterEvent_t event;
    // With nowhere to put the event, the answer is the same 0 as for none found.
    EXPECT_EQ(GetAnimationEvent(Model(looping), looping->m_pevSelf, nullptr, 0, 256, 0), 0);
    EXPECT_EQ(GetAnimationEvent(Model(looping), looping->m_pevSelf, &event, 0, 256, 5), 0) << "past the count";
}

// Stands in for a monster class: it overrides the handler that DispatchAnimEvents calls and keeps
// what arrives, so a test can see which events were passed on.
class Recorder : public CBaseAnimating {
public:
    void HandleAnimEvent(MonsterEvent_t* event) override {
        // From the eighth event on, the last slot is overwritten, so a flood of events can't run
        // past the array. The count keeps rising and still shows how many came.
        handled[count < 8 ? count : 7] = event->event_number;
        std::snprintf(options, sizeof(options), "%s", event->options_text);
        count++;
    }
    int handled[8];
    // Has no initializer: the test relies on GetClassPtr handing out zeroed memory, as the first
    // event is expected in slot 0.
    int count;
    // Larger than the 64 characters of the longest options text used here plus a terminator, so a
    // text that came through too long would show up in its size.
    char options[80];
};

TEST_F(AnimationTest, DispatchHandsOnServerEventsOnly) {
    Recorder* r = Animated<Recorder>(
        "sequence s frames 11 fps 10\n"
        "event 0 5000\nevent 0 7 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl\n"
        "event 0 6000\n");
    // Sets the frame rate and the event clock that the dispatch works its window out from.
    r->ResetSequenceInfo();
    r->DispatchAnimEvents(0.5f);
    // All three events sit on frame 0, so the window can't be what separates them. 5000 and 6000
    // are held back because of their numbers.
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->handled[0], 7);
    EXPECT_EQ(std::string(r->options).size(), 64u) << "full options arrive terminated";
    // The clock ends 0.1 s after animtime although 0.5 was passed, so the argument doesn't decide
    // how far the check reaches.
    EXPECT_FLOAT_EQ(r->m_flLastEventCheck, r->m_pevSelf->animtime + 0.1f);
    EXPECT_EQ(r->m_fSequenceFinished, 0);

    // An entity without a model raises the alert and returns, with no events to look for.
    CBaseAnimating* bare = GetClassPtr<CBaseAnimating>(nullptr);
    bare->DispatchAnimEvents();
    EXPECT_EQ(AlertsContaining(at_aiconsole, "Gibbed monster is thinking!\n"), 1);
}

TEST_F(AnimationTest, TransitionsFollowTheRouteTable) {
    // "nodes a b" gives the node a sequence starts at and the one it ends at. "route a b c" says
    // that on the way from a to b the next node is c. A transition takes the next node from the
    // table and then looks for a sequence that runs between those two nodes.
    CBaseAnimating* a = Animated(
        "sequence stand nodes 1 1\n"      // 0
        "sequence lie nodes 3 3\n"        // 1
        "sequence kneel nodes 1 2\n"      // 2: 1 -> 2
        "sequence getup nodes 3 2 nodeflags 1\n"  // 3: 3 -> 2, playable backwards
        "sequence free\n"                 // 4: no node
        "sequence lost nodes 2 2\n"       // 5
        "sequence far nodes 9 9\n"        // 6: outside the graph
        "nodes 3\nroute 1 3 2\nroute 2 3 3\nroute 2 1 1\nroute 3 1 1\n");
    struct Case {
        int ending, goal, directionIn, answer, directionOut;
    };
    // For stand to lie, stand ends at 1, lie starts at 3, and the route gives 2 as the next node,
    // so the sequence from 1 to 2 is kneel. When no step is possible the goal itself is answered,
    // so the caller still has something to play.
    const Case cases[] = {
        {0, 1, 1, 2, 1},    // stand -> lie: first kneel
        {2, 1, 1, 3, -1},   // kneel ends at 2; 2 -> 3 runs getup backwards
        {1, 1, 1, 1, 1},    // already at the goal's node
        {4, 1, 1, 1, 1},    // no entry node: the goal itself
        {1, 0, 1, 0, 1},    // 3 -> 1 has no sequence: graph error, the goal
        {6, 1, 1, 1, 1},    // node 9 of 3
    };
    for (const Case& c : cases) {
        int direction = c.directionIn;
        EXPECT_EQ(a->FindTransition(c.ending, c.goal, &direction), c.answer) << c.ending << " -> " << c.goal;
        EXPECT_EQ(direction, c.directionOut) << c.ending << " -> " << c.goal;
    }
    // Only the pair 1 -> 0 raises this one: the route names node 1 as the next, but no sequence
    // runs from 3 to 1.
    EXPECT_EQ(AlertsContaining(at_console, "error in transition graph"), 1);
    EXPECT_EQ(AlertsContaining(at_aiconsole, "transition node outside"), 1);
    EXPECT_EQ(a->FindTransition(0, 1), 2);
    // Without a pointer the caller can't learn about a backwards run, so only an answer with
    // direction 1 is passed on. The free sequence sets no direction, and the result is -1 where
    // the table above got the goal.
    EXPECT_EQ(a->FindTransition(4, 1), -1) << "no direction came back";
    int direction = 1;
    EXPECT_EQ(a->FindTransition(0, 99, &direction), 99) << "an unknown goal is answered as it is";
}

TEST_F(AnimationTest, SoundEventsArePrecachedAndEmptyOnesReported) {
    CBaseAnimating* a = Animated(
        "sequence step frames 11\nevent 1 1004 common/npc_step1.wav\nevent 2 1008\nevent 3 12 other.wav\n");
    // The label is matched in any case here too. The second call names a sequence that doesn't
    // exist and must add nothing.
    SequencePrecache(Model(a), "STEP");
    SequencePrecache(Model(a), "nothing");
    int steps = 0;
    for (const host::Precache& p : S().Precaches())
        if (p.kind == "sound" && p.name == "common/npc_step1.wav") steps++;
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(AlertsContaining(at_error, "Bad sound event 1008 in sequence models/fixture0.mdl :: step (sound is \"\")"),
              1);
    // Event 12 isn't a sound event, so its options text isn't taken for a file name, even though
    // it looks like one.
    for (const host::Precache& p : S().Precaches()) EXPECT_NE(p.name, "other.wav");
}

TEST_F(AnimationTest, BoxesOfSequencesAndTheFlatCorpseBox) {
    CBaseAnimating* a = Animated("sequence dead box -10 -20 0 30 40 50\n");
    Vector mins, maxs;
    ASSERT_EQ(a->ExtractBbox(0, mins, maxs), 1);
    EXPECT_EQ(maxs, Vector(30, 40, 50));
    // Index 1 equals the sequence count and is the first one refused. Each refusal answers 0 and
    // logs one alert.
    EXPECT_EQ(a->ExtractBbox(1, mins, maxs), 0);
    EXPECT_EQ(a->ExtractBbox(-1, mins, maxs), 0);
    EXPECT_EQ(AlertsContaining(at_aiconsole, "bounding box of sequence"), 2);

    // At yaw 90 the two horizontal axes change places: x takes the old y range -20..40, and y
    // takes the old x range -10..30 with its sign turned, so -30..10.
    a->m_pevSelf->angles = Vector(0, 90, 0);
    a->SetSequenceBox();
    EXPECT_NEAR(a->m_pevSelf->mins.x, -20, 1e-3f);
    EXPECT_NEAR(a->m_pevSelf->mins.y, -30, 1e-3f);
    EXPECT_NEAR(a->m_pevSelf->maxs.x, 40, 1e-3f);
    EXPECT_NEAR(a->m_pevSelf->maxs.y, 10, 1e-3f);
    EXPECT_EQ(a->m_pevSelf->mins.z, 0.0f);
    // The sequence's height of 50 is dropped. The box is one unit high, which suits a body lying
    // on the ground.
    EXPECT_EQ(a->m_pevSelf->maxs.z, 1.0f);
}

TEST_F(AnimationTest, ANegativeSequenceTakesTheNeutralAnswers) {
    CBaseAnimating* a = Animated("sequence s frames 11 loop blend 0 xr 0 90\nevent 0 7\n");
    a->m_pevSelf->sequence = -1;  // a lookup that found nothing, stored
    // Set to something other than 0, so the test can tell that the routine wrote its neutral
    // values and didn't just return.
    float rate = 5, speed = 5;
    GetSequenceInfo(Model(a), a->m_pevSelf, &rate, &speed);
    EXPECT_EQ(rate, 0.0f);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(a->GetSequenceFlags(), 0);
    EXPECT_EQ(a->SetBlending(0, 45), 45.0f);
    MonsterEvent_t event;
    EXPECT_EQ(GetAnimationEvent(Model(a), a->m_pevSelf, &event, 0, 256, 0), 0);
    // There is no box to take from sequence -1. The call has to return without reading in front of
    // the sequence table.
    a->SetSequenceBox();
    EXPECT_GE(AlertsContaining(at_aiconsole, "sequence -1"), 4);
}

TEST_F(AnimationTest, EyePositionFromTheModel) {
    CBaseAnimating* a = Animated("eyes 1 2 28\nsequence idle\n");
    float eyes[3] = {};
    GetEyePosition(Model(a), eyes);
    EXPECT_EQ(Vector(eyes), Vector(1, 2, 28));
    // Without a model there is no position to give, so the alert is the only thing checked.
    GetEyePosition(nullptr, eyes);
    EXPECT_EQ(AlertsContaining(at_console, "GetEyePosition() Can't get pstudiohdr ptr!\n"), 1);
    // Two separate numbers count as sound events, not the range between them, as 1005 shows.
    EXPECT_TRUE(IsSoundEvent(1004));
    EXPECT_TRUE(IsSoundEvent(1008));
    EXPECT_FALSE(IsSoundEvent(1005));
}

TEST_F(AnimationTest, ActivityNamesAreATableByNumber) {
    ASSERT_EQ(activity_map_count, 76);
    // Row i holds activity i + 1, so the name of an activity is found at its number minus one. A
    // row inserted or left out would shift the names after it.
    for (int i = 0; i < activity_map_count; ++i) EXPECT_EQ(activity_map[i].type, i + 1);
    EXPECT_STREQ(activity_map[ACT_DIE_HEADSHOT - 1].name, "ACT_DIE_HEADSHOT");
}

TEST_F(AnimationTest, TheAnimationStateComesBackFromASavedGame) {
    CBaseAnimating* a = Animated("sequence idle frames 11 loop\n");
    // Values that a new entity wouldn't have by itself, so finding them in the second one means
    // that they came through the save.
    a->m_flFrameRate = 25.6f;
    a->m_flGroundSpeed = 80.0f;
    a->m_flLastEventCheck = gpGlobals->time + 0.1f;
    a->m_fSequenceFinished = 1;
    a->m_fSequenceLoops = 1;
    a->m_flDelay = 2.0f;

    CBaseAnimating* b = Animated("sequence idle frames 11 loop\n");
    host_test::SaveRoundTrip trip;
    trip.Expect(a, b);
    bool named = false;
    // Looks through the token table of the save for the class name, since a restore finds its
    // chunk by that name.
    for (int slot = 0; slot < trip.Record().tokenCount; slot++)
        named = named || trip.Buffer().Token(slot) == "CBaseAnimating";
    EXPECT_TRUE(named) << "the chunk is named after the class";
    EXPECT_FALSE(trip.Damaged());
    EXPECT_FLOAT_EQ(b->m_flFrameRate, 25.6f);
    EXPECT_FLOAT_EQ(b->m_flGroundSpeed, 80.0f);
    EXPECT_FLOAT_EQ(b->m_flLastEventCheck, a->m_flLastEventCheck);
    EXPECT_EQ(b->m_fSequenceFinished, 1);
    EXPECT_EQ(b->m_fSequenceLoops, 1);
    EXPECT_FLOAT_EQ(b->m_flDelay, 2.0f) << "the base class's chunk comes first";
    // The size is asserted first because the loop below reads five rows. A field added to the
    // table or moved within it has to be changed here as well.
    ASSERT_EQ(CBaseAnimating::m_SaveDataCount, 5);
    const char* order[] = {"m_flFrameRate", "m_flGroundSpeed", "m_flLastEventCheck", "m_fSequenceFinished",
                           "m_fSequenceLoops"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(CBaseAnimating::m_SaveData[i].fieldName, order[i]);
}

}  // namespace
