// The host's records stay bounded on a long run: past the limit each one
// forgets its oldest entries at the end of a frame, keeps the newest, and
// what scans the records (returned drops, score counts, the error count)
// neither loses nor repeats anything.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "host/records.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Drives far more traffic through the host than a small record limit allows, then checks what is
// left. The fixture lowers the limit to 100, the tests fill the records through the engine
// functions, and RunFrames does the trimming at the end of a frame. Sizes are therefore checked
// only after a frame has run, as a record may pass the limit within one.
constexpr std::size_t kLimit = 100;

class RecordBoundsTest : public ProbeTest {
protected:
    host::Options MakeOptions() const override {
        // Starting from the base options keeps the rest of the probe set-up and changes the limit
        // alone.
        host::Options options = ProbeTest::MakeOptions();
        options.recordLimit = kLimit;
        return options;
    }
    enginefuncs_s& E() { return S().Engine(); }
    std::string ClientLog() {
        const auto* log = static_cast<const char*>(S().ModuleSymbol("probe_client_log"));
        // A module without this symbol reads as an empty log.
        return log ? log : "";
    }
    void ClearClientLog() {
        // A terminator in the first byte empties the text in place, in the module's own buffer.
        if (auto* log = static_cast<char*>(S().ModuleSymbol("probe_client_log"))) log[0] = '\0';
    }
};

TEST(TrimOldest, KeepsTheNewestThreeQuartersOnceOverTheLimit) {
    struct Case {
        std::size_t size, limit, left;
    };
    // A record exactly at its limit is left alone, and one entry more cuts it to 75. The cut goes
    // by the limit, not the size: 1000 entries with limit 8 leave 6. A limit of 0 means no
    // trimming.
    const Case cases[] = {{100, 100, 100}, {101, 100, 75}, {10, 0, 10}, {1000, 8, 6}};
    for (const Case& c : cases) {
        std::vector<int> record;
        for (std::size_t i = 0; i < c.size; ++i) record.push_back(static_cast<int>(i));
        const std::size_t gone = host::TrimOldest(record, c.limit);
        ASSERT_EQ(record.size(), c.left) << c.size << " " << c.limit;
        EXPECT_EQ(gone, c.size - c.left);
        // Each entry holds its own index, so the last value shows which end was cut.
        EXPECT_EQ(record.back(), static_cast<int>(c.size) - 1) << "the newest stays";
    }
}

TEST_F(RecordBoundsTest, EveryRecordStaysUnderItsLimitAndKeepsTheNewest) {
    ASSERT_TRUE(StartRoom());
    E().PrecacheSound("probe/tick.wav");  // set-up between frames
    edict_s* e = Spawn("probe");
    ASSERT_NE(e, nullptr);
    std::int32_t lastRandom = 0;
    // 40 frames of 10 rounds make 400 entries of each kind, four times the limit, so trimming
    // happens again and again.
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 10; ++i) {
            lastRandom = E().RandomInt(0, 1 << 30);
            E().MessageBegin(MSG_ALL, 23, nullptr, nullptr);
            E().MessageWriteByte(frame);
            E().MessageEnd();
            E().EmitSound(e, CHAN_BODY, "probe/tick.wav", 1.f, 0.8f, 0, 100);
            TraceResult tr{};
            E().TraceLine(Vector(0, 0, 64), Vector(static_cast<float>(frame), 100, 64), 0, nullptr, &tr);
            E().ConsoleMessage(at_console, "line %d\n", frame);
            E().SetView(e, e);
        }
        RunFrames(1);
        ASSERT_LE(S().Msgs().All().size(), kLimit) << "frame " << frame;
        ASSERT_LE(S().Sounds().size(), kLimit);
        ASSERT_LE(S().Rng().Calls().size(), kLimit);
        ASSERT_LE(S().Traces().size(), kLimit);
        ASSERT_LE(S().Logs().Alerts().size(), kLimit);
        ASSERT_LE(R().calls.size(), kLimit);
    }
    // This also needs the frames themselves to draw no random numbers, or the last call would not
    // be the loop's.
    EXPECT_EQ(S().Rng().Calls().back().answer, static_cast<double>(lastRandom));
    EXPECT_EQ(S().Msgs().All().back().writes.at(0).ivalue, 39);
    EXPECT_EQ(S().Traces().back().end, Vector(39, 100, 64));
    EXPECT_EQ(S().Logs().Alerts().back().text, "line 39\n");
    EXPECT_GT(S().Msgs().All().size(), kLimit / 2) << "trimmed, not emptied";
}

TEST_F(RecordBoundsTest, ScansOfTrimmedRecordsNeitherRepeatNorLose) {
    ASSERT_TRUE(StartRoom());
    const int slot = S().AddClient("Alice");
    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    // Many records, then the module asks the client to drop: it comes back once.
    for (int frame = 0; frame < 30; ++frame) {
        for (int i = 0; i < 20; ++i) {
            E().MessageBegin(MSG_ALL, 23, nullptr, nullptr);
            E().MessageWriteByte(1);
            E().MessageEnd();
            E().PrintToClient(S().ClientEdict(slot), print_console, "noise\n");
        }
        RunFrames(1);
    }
    ClearClientLog();
    E().SendClientCommand(S().ClientEdict(slot), "drop\n");
    // 200 more prints trim the record after the drop was queued. A reading position that did not
    // shift with the removed entries could find the drop again or skip it.
    for (int frame = 0; frame < 10; ++frame) {
        for (int i = 0; i < 20; ++i) E().PrintToClient(S().ClientEdict(slot), print_console, "more\n");
        RunFrames(1);
    }
    EXPECT_EQ(ClientLog(), "command:1:1:drop;") << "the drop came back exactly once";

    // Engine errors: counted whole, the first kept.
    S().Logs().Clear();
    for (int i = 0; i < 300; ++i) {
        E().SetLightStyle(64 + i, "a");  // out of range: an engine error each
        // Frames run after errors 1, 51, 101 and so on, so the list is trimmed while errors still
        // arrive.
        if (i % 50 == 0) RunFrames(1);
    }
    // The last 49 errors come after the loop's final frame, and the 75 kept before them would make
    // 124, so one more frame is needed to get under the limit.
    RunFrames(1);
    EXPECT_LE(S().Logs().EngineErrors().size(), kLimit);
    // The count and the first message must outlive the trimmed entries: the error for style 64 has
    // long left the list by now.
    EXPECT_EQ(S().Logs().EngineErrorCount(), 300u);
    EXPECT_EQ(S().Logs().FirstEngineError(), "SetLightStyle: style 64 out of range");
}

}  // namespace
}  // namespace host_test
