// Stuck recovery, the touch list, spectators, noclip and toss.
#include "pm_test.h"

namespace pmtest {
namespace {

using ContactTest = MovementTest;

// Half a unit into the floor and one unit into a wall on +x: the first
// offset of the recovery table that frees the player is (-2, -2, 1) at
// position 35.
void StuckInCorner(World& w, int player) {
    // The standing hull reaches 16 units sideways and 36 down from the origin. At (0, 0, 35.5) its
    // bottom is at -0.5 and its side at 16, past the wall face at 15. After (-2, -2, 1) they are
    // at 0.5 and 14, clear of both.
    w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    w.AddBox({15, -4096, 0}, {512, 4096, 512});
    w.Record().origin = {0, 0, 35.5f};
    w.Record().player_index = player;  // every test its own pacing slot
}

TEST_F(ContactTest, ServerTriesOneOffsetPerFiftyMilliseconds) {
    world.AddBox({-100, -100, -100}, {100, 100, 100});  // nothing within reach is free
    r().player_index = 3;
    r().velocity = {100, 0, 0};
    // A trial needs 50 ms since the last one: 1.02 and 1.04 come too soon after 1.00, 1.07 is 70
    // ms later, 1.09 is too soon again, and 1.13 is 60 ms after 1.07.
    for (double t : {1.00, 1.02, 1.04, 1.07, 1.09, 1.13}) {
        world.now = t;
        world.Move();
        EXPECT_EQ(r().origin, Vector()) << "the command ends while stuck";
    }
    ASSERT_EQ(world.stuckTouches.size(), 3u);  // at 1.00, 1.07 and 1.13
    EXPECT_EQ(world.stuckTouches[0].hit, 0);
    EXPECT_EQ(r().velocity, Vector(100, 0, 0));
}

TEST_F(ContactTest, ServerMovesOnlyForTheBigOffsets) {
    StuckInCorner(world, 4);
    // These commands use up positions 0 to 34 of the table. The 60 ms step clears the pacing
    // limit, so each command makes one trial; some of these small offsets may be tried but none
    // moves him.
    for (int i = 0; i < 35; i++) {
        world.now = 1.0 + 0.06 * i;
        world.Move();
        ASSERT_EQ(r().origin, Vector(0, 0, 35.5f)) << "trial " << i;
    }
    world.now += 0.06;
    world.Move();
    EXPECT_EQ(r().origin.x, -2.0f);
    EXPECT_EQ(r().origin.y, -2.0f);
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);  // freed 1 up, then pulled onto the floor
    // The trial that frees him also reports a touch, so 35 + 1.
    EXPECT_EQ(world.stuckTouches.size(), 36u);
}

TEST_F(ContactTest, SmallFreeNudgeReportsFreeWithoutMoving) {
    world.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    r().origin = {0, 0, 35.9f};  // 0.1 into the floor; (0, 0, 0.125) at position 2 frees him
    r().player_index = 5;
    r().velocity = {0, 0, 0};
    // The trials use positions 0, 1 and 2; the last lifts the hull bottom from -0.1 to 0.025,
    // which is free, yet the origin is left alone.
    for (int i = 0; i < 3; i++) {
        world.now = 1.0 + 0.06 * i;
        world.Move();
        EXPECT_NEAR(r().origin.z, 35.9f, 1e-4f) << "trial " << i;
    }
    EXPECT_EQ(world.stuckTouches.size(), 3u);
    Vector offset;
    EXPECT_EQ(PM_GetRandomStuckOffsets(5, 1, offset), 0) << "found free: the next episode starts afresh";
}

TEST_F(ContactTest, ClientFreesFromTheWorldWithinOneCommand) {
    StuckInCorner(world, 6);
    // The argument 0 runs the command as the client, which goes through the table at once without
    // pacing and reports no touch to the server.
    world.Move(0);
    EXPECT_EQ(r().is_server, 0);
    EXPECT_EQ(r().origin.x, -2.0f);
    EXPECT_EQ(r().origin.y, -2.0f);
    EXPECT_TRUE(world.stuckTouches.empty());
}

TEST_F(ContactTest, StuckInAPlayerNeedsAButtonForTheWideSearch) {
    StandOnFloor();
    // The other player's box sits exactly where this one stands, so small offsets cannot part
    // them.
    world.AddPlayerBox({0, 0, 36}, 2);
    r().player_index = 7;
    for (int i = 0; i < 3; i++) {
        world.now = 1.0 + 0.06 * i;
        world.Move();
        EXPECT_EQ(r().origin, Vector(0, 0, 36));
    }
    Input(0, 0, IN_ATTACK);
    world.now += 0.06;
    world.Move();
    EXPECT_EQ(r().origin.x, -8.0f);  // first free spot: z 72 up, then x -8, y -8
    EXPECT_EQ(r().origin.y, -8.0f);
    // 36 + 72 = 108, less what he falls in the rest of the command.
    EXPECT_GT(r().origin.z, 100.0f);
}

TEST_F(ContactTest, TouchListHoldsEachEntityOnceWithItsImpactVelocity) {
    const int floor = world.AddEntity(true);
    const int wall = world.AddEntity(false);
    world.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, "concrete", floor);
    // With a half width of 16, the hull meets this face when the origin reaches x 24.
    world.AddBox({40, -4096, 0}, {100, 4096, 200}, "", wall);
    r().origin = {0, 0, 36};
    Input(320);
    bool hitWall = false;
    // The loop stops at the first command that lists the wall, since the next one rebuilds the
    // list; 100 commands bound it if he never arrives.
    for (int i = 0; i < 100 && !hitWall; i++) {
        world.Move();
        for (int t = 0; t < r().touch_count; t++) {
            if (r().touch_list[t].entity != wall) continue;
            hitWall = true;
            EXPECT_GT(r().touch_list[t].delta_velocity.x, 0.0f);
            EXPECT_EQ(r().touch_list[t].plane_normal, Vector(-1, 0, 0));
        }
    }
    ASSERT_TRUE(hitWall);
    ASSERT_EQ(r().touch_count, 2);
    EXPECT_EQ(r().touch_list[0].entity, floor);
    EXPECT_EQ(r().touch_list[1].entity, wall);
    world.Move();  // pressed against the wall: the list starts afresh each command
    EXPECT_EQ(r().touch_count, 2);
}

TEST_F(ContactTest, TouchListDropsThe601stWithAMessage) {
    // PM_AddToTouched works on the global record, which normally is set by a move; here it is
    // called without one.
    pmove = &r();
    r().touch_count = 0;
    pm_trace_s trace{};
    for (int i = 1; i <= PM_MAX_TOUCHES; i++) {
        trace.entity = i;
        ASSERT_EQ(PM_AddToTouched(trace, Vector(1, 2, 3)), 1);
    }
    // Already listed, so the duplicate check must come before the check for a full list, or this
    // would print the message.
    trace.entity = 5;
    EXPECT_EQ(PM_AddToTouched(trace, Vector()), 0);
    EXPECT_TRUE(world.prints.empty()) << "a second touch of the same entity is ignored silently";
    trace.entity = PM_MAX_TOUCHES + 1;
    EXPECT_EQ(PM_AddToTouched(trace, Vector()), 0);
    EXPECT_EQ(r().touch_count, PM_MAX_TOUCHES);
    ASSERT_EQ(world.prints.size(), 1u);
    EXPECT_EQ(world.prints[0].level, 2);
    EXPECT_EQ(world.prints[0].text, "Too many entities were touched!\n");
    // Index 4 holds entity 5; the refused duplicate came with a zero vector and must not overwrite
    // the first impact.
    EXPECT_EQ(r().touch_list[4].delta_velocity, Vector(1, 2, 3));
}

TEST_F(ContactTest, RoamingSpectatorCoastsToAStopAndFliesThroughWalls) {
    world.AddBox({-100, -100, -100}, {100, 100, 100});
    r().user_int1 = 3;
    r().velocity = {100, 0, 0};
    Input(0, 0, IN_DUCK);
    world.Move();
    // The drop is 6% of 100 in a 10 ms command, leaving 94.
    EXPECT_FLOAT_EQ(r().velocity.x, 94.0f);  // 1.5 x friction
    EXPECT_EQ(r().origin, Vector()) << "no input: no move this command";
    EXPECT_EQ(r().ducking, 0);
    EXPECT_TRUE(world.stuckTouches.empty());

    Input(320);
    world.Move();
    // 94 - 6 = 88 after friction, then acceleration adds 10 x 0.01 x 320 = 32, giving 120.
    EXPECT_NEAR(r().velocity.x, 88.0f + 32.0f, 1e-3f);  // below stop speed the drop stays 6
    // The move uses the new speed: 120 x 0.01 = 1.2 units, straight through the box he is inside.
    EXPECT_NEAR(r().origin.x, r().velocity.x * 0.01f, 1e-4f);
    EXPECT_TRUE(world.sounds.empty());
}

TEST_F(ContactTest, ChaseSpectatorRidesTheObservedPlayer) {
    const int target = world.AddEntity(false, true, 7);
    r().phys_entities[target].origin = {100, 200, 300};
    r().phys_entities[target].angles = {10, 20, 0};
    r().user_int1 = 4;
    // With no match the spectator stays where he is; once the number matches, he takes the
    // target's origin and angles and his own velocity is zeroed.
    r().user_int2 = 9;  // not in the list
    r().velocity = {5, 0, 0};
    world.Move();
    EXPECT_EQ(r().origin, Vector());

    r().user_int2 = 7;
    world.Move();
    EXPECT_EQ(r().origin, Vector(100, 200, 300));
    EXPECT_EQ(r().angles, Vector(10, 20, 0));
    EXPECT_EQ(r().velocity, Vector());
}

TEST_F(ContactTest, NoclipMovesThroughSolidWithoutVelocity) {
    world.AddBox({-100, -100, -100}, {100, 100, 100});
    r().movetype = MOVETYPE_NOCLIP;
    r().velocity = {50, 50, 50};
    Input(300, 0, 0, 100);
    world.Move();
    // The wish moves him directly, 300 x 0.01 = 3 forward and 100 x 0.01 = 1 up; the old velocity
    // of 50 adds nothing and is cleared.
    EXPECT_NEAR(r().origin.x, 3.0f, 1e-4f);
    EXPECT_NEAR(r().origin.z, 1.0f, 1e-4f);
    EXPECT_EQ(r().velocity, Vector());
    EXPECT_TRUE(world.stuckTouches.empty());
}

TEST_F(ContactTest, TossedBodiesStopOrBounce) {
    struct Case {
        int movetype;
        float friction;
        Vector velocity;
        float z;
        bool bounces;
    };
    // The start heights are low enough for the body to reach the floor within one 10 ms command:
    // from 40 the gap is 4 units and the fall about 5.
    const Case cases[] = {
        {MOVETYPE_BOUNCE, 1.0f, {20, 0, -10}, 36.1f, false},  // slower than 30 on a floor: stops dead
        {MOVETYPE_BOUNCE, 0.5f, {0, 0, -500}, 40.0f, true},   // overbounce 1.5
        {MOVETYPE_TOSS, 0.5f, {0, 0, -500}, 40.0f, false},    // toss never bounces
    };
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        pmove_s& rec = w.Record();
        rec.dead = 1;  // a live player is put back to walking
        rec.movetype = c.movetype;
        rec.friction = c.friction;
        rec.origin = {0, 0, c.z};
        rec.velocity = c.velocity;
        w.Move();
        if (c.bounces) {
            // Gravity first takes -500 to -508; an overbounce of 1.5 then leaves -508 x (1 - 1.5)
            // = 254 upward.
            EXPECT_NEAR(rec.velocity.z, 254.0f, 0.01f);
            EXPECT_EQ(rec.ground_entity, -1);
        } else {
            EXPECT_EQ(rec.velocity, Vector()) << "movetype " << c.movetype;
            // Entity 0 is the floor's; -1 above means no ground.
            EXPECT_EQ(rec.ground_entity, 0);
        }
    }
}

}  // namespace
}  // namespace pmtest
