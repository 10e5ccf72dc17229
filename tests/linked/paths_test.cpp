// The track graph on the linked host: links and previous nodes learnt at
// activation, the alternate path and the disabled flag switched by use
// types, the nearest node, the look-ahead along the path and past its ends,
// chains that never end, and links across a saved game and a removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/paths.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

using host_test::Keys;

// Starts maps of path_track nodes and reads their links back by name, so that an expectation
// compares node names and not pointers.
class PathsTest : public LinkedHostTest {
protected:
    // Nodes along y = 0 at the given x, each targeting the next unless told.
    void StartChain(const std::vector<std::pair<std::string, Keys>>& nodes) {
        // Nodes stand 100 units apart from x = -200, so the first three are at -200, -100 and 0.
        // The list order fixes only the positions; the links come from the keys given with each
        // node.
        host::MapBuilder map = Room();
        float x = -200;
        for (const auto& node : nodes) {
            Keys keys = {{"targetname", node.first}};
            keys.insert(keys.end(), node.second.begin(), node.second.end());
            map.PointEntity("path_track", Vector(x, 0, 64), keys);
            x += 100;
        }
        ASSERT_TRUE(StartMap(map));
    }
    // The lookup runs against the current map at each call, so it also serves after a second
    // StartChain in one test. An unknown name gives null.
    CPathTrack* Node(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : CPathTrack::Instance(found[0]);
    }
    // A null node reads as "(none)", which lets a missing link be expected like a name.
    std::string NameOf(CPathTrack* node) { return node ? Str(node->m_pevSelf->targetname) : "(none)"; }
};

TEST_F(PathsTest, NodesLinkToTheirTargetsAndLearnTheirPreviousNodes) {
    StartChain({{"a", {{"target", "b"}}}, {"b", {{"target", "c"}}}, {"c", {{"target", "gone"}}}, {"lone", {{"target", "a"}}}});
    EXPECT_EQ(NameOf(Node("a")->GetNext()), "b");
    EXPECT_EQ(NameOf(Node("b")->GetNext()), "c");
    EXPECT_EQ(NameOf(Node("c")->GetNext()), "(none)");
    EXPECT_TRUE(Saw("Dead end link gone"));
    EXPECT_EQ(NameOf(Node("b")->GetPrevious()), "a");
    EXPECT_EQ(NameOf(Node("c")->GetPrevious()), "b");
    EXPECT_EQ(NameOf(Node("a")->GetPrevious()), "lone") << "whoever links to it";
}

TEST_F(PathsTest, AnUnnamedNodeNeverLinks) {
    host::MapBuilder map = Room();
    map.PointEntity("path_track", Vector(0, 0, 64), {{"target", "b"}});
    map.PointEntity("path_track", Vector(100, 0, 64), {{"targetname", "b"}});
    ASSERT_TRUE(StartMap(map));
    // The unnamed node does target b, but b must not learn it as its previous node.
    EXPECT_EQ(NameOf(Node("b")->GetPrevious()), "(none)");
}

TEST_F(PathsTest, TheAlternatePathIsSwitchedByUseTypesAndNeverBecomesAPreviousNode) {
    // b's alternate is x, which names b as its target: x is b's next only
    // while switched in, and x never becomes b's previous node.
    StartChain({{"a", {{"target", "b"}}}, {"b", {{"target", "c"}, {"altpath", "x"}}}, {"c", {}}, {"x", {{"target", "b"}}}});
    CPathTrack* b = Node("b");
    EXPECT_EQ(NameOf(b->GetNext()), "c");
    EXPECT_EQ(NameOf(b->GetPrevious()), "a") << "x, its alternate, names it too, but is not taken (the name test)";
    EXPECT_EQ(NameOf(Node("x")->GetPrevious()), "b") << "b reaches x by its alternate link";
    const struct {
        USE_TYPE type;
        const char* next;
    } steps[] = {{USE_ON, "c"}, {USE_OFF, "x"}, {USE_OFF, "x"}, {USE_ON, "c"}, {USE_TOGGLE, "x"}, {USE_TOGGLE, "c"}};
    // The state carries over from step to step. USE_OFF puts x in and a second one keeps it there,
    // USE_ON brings c back, and only USE_TOGGLE depends on the state before it.
    for (const auto& step : steps) {
        b->Use(nullptr, nullptr, step.type, 0);
        EXPECT_EQ(NameOf(b->GetNext()), step.next) << "use " << step.type;
        EXPECT_EQ(b->m_pevSelf->spawnflags & SF_PATH_DISABLED, 0) << "a node with an alternate is never disabled by use";
    }
}

// "On" is the node's normal state (enabled, or its alternate switched out):
// off changes it, on brings it back.
TEST_F(PathsTest, ANodeWithoutAnAlternateIsDisabledByOffAndEnabledByOn) {
    StartChain({{"a", {{"target", "b"}}}, {"b", {}}});
    CPathTrack* b = Node("b");
    const struct {
        USE_TYPE type;
        bool disabled;
    } steps[] = {{USE_ON, false}, {USE_OFF, true}, {USE_OFF, true}, {USE_ON, false}, {USE_TOGGLE, true}, {USE_TOGGLE, false}};
    for (const auto& step : steps) {
        b->Use(nullptr, nullptr, step.type, 0);
        EXPECT_EQ((b->m_pevSelf->spawnflags & SF_PATH_DISABLED) != 0, step.disabled) << "use " << step.type;
        // With 1 as its second argument ValidPath gives null for a disabled node; with 0 it
        // returns the node whatever the flag says.
        EXPECT_EQ(CPathTrack::ValidPath(b, 1) == nullptr, step.disabled);
        EXPECT_EQ(CPathTrack::ValidPath(b, 0), b) << "a look that ignores the flag";
    }
}

TEST_F(PathsTest, TheNearestNodeIsFoundOnceRoundARingAndAnEndlessChainIsReported) {
    // The ring closes at the node the search starts from, which is what ends the walk.
    StartChain({{"a", {{"target", "b"}}}, {"b", {{"target", "c"}}}, {"c", {{"target", "a"}}}});
    EXPECT_EQ(NameOf(Node("a")->Nearest(Vector(-95, 50, 500))), "b") << "height is ignored";
    // From b the walk goes b, c, a, so the nearest node, 100 units from the point, is the last one
    // reached.
    EXPECT_EQ(NameOf(Node("b")->Nearest(Vector(-300, 0, 0))), "a") << "round the ring";
    // a and b are both 50 units from x = -150; the walk c, a, b meets a first, and an equal
    // distance does not replace it.
    EXPECT_EQ(NameOf(Node("c")->Nearest(Vector(-150, 0, 0))), "a") << "the first of equals";

    // The walk enters the loop of q and r and never meets its starting node again, so it has to be
    // cut off, with null as the answer.
    StartChain({{"p", {{"target", "q"}}}, {"q", {{"target", "r"}}}, {"r", {{"target", "q"}}}});
    EXPECT_EQ(Node("p")->Nearest(Vector(0, 0, 0)), nullptr) << "q and r forever, never back at p";
    EXPECT_TRUE(Saw("Bad sequence of path_tracks from p"));
}

TEST_F(PathsTest, LookAheadWalksTheDistanceAlongThePathAndProjectsPastItsEnds) {
    // a (-200), b (-100), c (0); c is a dead end.
    StartChain({{"a", {{"target", "b"}}}, {"b", {{"target", "c"}}}, {"c", {}}});
    CPathTrack* a = Node("a");
    CPathTrack* c = Node("c");
    // From -200 by 150, the leg to b uses 100 and the other 50 lead to x = -50, with b as the node
    // last passed. By 250, 50 are left at the dead end c: a move stops at 0, a plain look projects
    // to 50. Walking back, the answer is the node behind the position, and past a the origin stays
    // at -200 in both modes.
    const struct {
        CPathTrack* from;
        float start;  // x of the incoming origin
        float dist;
        int move;
        const char* answer;
        float x;  // of the origin after
    } cases[] = {
        {a, -200, 0, 1, "a", -200},       {a, -200, 50, 1, "a", -150},     {a, -200, 150, 1, "b", -50},
        {a, -200, 200, 1, "c", 0},        {a, -200, 250, 1, "(none)", 0},  {a, -200, 250, 0, "(none)", 50},
        {c, 0, -150, 1, "a", -150},       {c, 0, -250, 1, "(none)", -200}, {c, 0, -250, 0, "(none)", -200},
    };
    for (const auto& k : cases) {
        // LookAhead writes the position it reaches into the origin, so each row needs a fresh one.
        Vector origin(k.start, 0, 64);
        CPathTrack* answer = k.from->LookAhead(&origin, k.dist, k.move);
        EXPECT_EQ(NameOf(answer), k.answer) << "from " << NameOf(k.from) << " by " << k.dist << " move " << k.move;
        EXPECT_NEAR(origin.x, k.x, 1e-3f) << "from " << NameOf(k.from) << " by " << k.dist << " move " << k.move;
    }
    Node("b")->Use(nullptr, nullptr, USE_OFF, 0);  // disabled
    Vector origin(-200, 0, 64);
    EXPECT_EQ(a->LookAhead(&origin, 150, 1), nullptr) << "a moving train stops before a disabled node";
    origin = Vector(-200, 0, 64);
    EXPECT_EQ(NameOf(a->LookAhead(&origin, 150, 0)), "b") << "a look ahead ignores it";
}

TEST_F(PathsTest, LookAheadOverNodesOnOneSpotEndsWithAReport) {
    StartChain({{"p", {{"target", "q"}}}, {"q", {{"target", "p"}}}});
    // The links were made at activation, so moving q now keeps the ring but makes its legs zero
    // long. No distance is used up on them, and the 50 units would keep the walk going round
    // without end.
    Node("q")->m_pevSelf->origin = Node("p")->m_pevSelf->origin;
    Vector origin = Node("p")->m_pevSelf->origin;
    EXPECT_EQ(Node("p")->LookAhead(&origin, 50, 1), nullptr);
    EXPECT_TRUE(Saw("Bad sequence of path_tracks from p"));
    origin = Node("p")->m_pevSelf->origin;
    // The previous links form the same ring, so the walk back must end as well.
    EXPECT_EQ(Node("p")->LookAhead(&origin, -50, 1), nullptr);
}

TEST_F(PathsTest, LinksSurviveASavedGameAndReadNullOnceTheNodeIsGone) {
    StartChain({{"a", {{"target", "b"}}}, {"b", {{"target", "c"}}}, {"c", {}}});
    CPathTrack* from = Node("a");
    CPathTrack* to = GetClassPtr<CPathTrack>(nullptr);
    // The map gives this node no alternate name, alternate path or previous node. Filling them
    // makes the round trip carry real values and not empty ones.
    from->m_length = 5;
    from->m_altName = S().AllocString("c");
    from->m_pprevious.Set(Node("c"));
    from->m_paltpath.Set(Node("c"));
    host_test::SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
    EXPECT_EQ(NameOf(to->GetNext()), "b") << "taken again after the restore";

    // Both the original and the restored node must notice the removal, so neither may keep a bare
    // pointer to b.
    S().FreeEdict(Node("b")->edict());
    EXPECT_EQ(from->GetNext(), nullptr) << "the removed node reads as none";
    EXPECT_EQ(to->GetNext(), nullptr);
}

}  // namespace
}  // namespace linked
