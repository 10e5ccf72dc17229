// Network messages: registration, wire sizes, the size and nesting checks,
// delivery and the one-line description.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/log.h"
#include "host/messages.h"

namespace {

using host::MessageWrite;
using host::WriteKind;

// The value is stored as given, with no clamping to the range of the kind. The wire test relies on
// that when it passes 256 as a byte and expects the write to be marked out of range.
MessageWrite Int(WriteKind kind, int v) {
    MessageWrite w;
    w.kind = kind;
    w.ivalue = v;
    return w;
}
// Angle and coord writes carry their value in fvalue. The scaling to wire units happens later, in
// messages.Write, so the recorded write keeps the unscaled number.
MessageWrite Real(WriteKind kind, float v) {
    MessageWrite w;
    w.kind = kind;
    w.fvalue = v;
    return w;
}
// The text holds no terminator of its own, but one is counted on the wire: "hi" becomes three
// bytes and an empty string one.
MessageWrite Text(const std::string& s) {
    MessageWrite w;
    w.kind = WriteKind::String;
    w.text = s;
    return w;
}

// Each test gets a fresh log and message store, so ids start at 64 again and error counts start at
// zero. Tests judge a refused message by the number of engine errors in the log.
class MessagesTest : public ::testing::Test {
protected:
    MessagesTest() : messages(log) { log.SetQuiet(true); }

    // One whole message of the given writes.
    const host::RecordedMessage& Send(int dest, int type, const std::vector<MessageWrite>& writes, int target = -1) {
        // Every message from here has an origin, so the destinations that need one never fail
        // through Send. The test of missing origins calls Begin itself.
        const float origin[3] = {1, 2, 3};
        // The last argument is the frame number. It is fixed at 7, which the delivery test uses to
        // filter by frame.
        messages.Begin(dest, type, origin, target, 7);
        for (const MessageWrite& w : writes) messages.Write(w);
        messages.End();
        // The reference points into the stored list, so read it before sending again.
        return messages.All().back();
    }

    // Must stay declared before messages: members are built in declaration order, and messages
    // takes the log in its constructor.
    host::Log log;
    host::Messages messages;
};

TEST_F(MessagesTest, RegistrationAnswersIdsFrom64AndTheSameIdForTheSameName) {
    const int damage = messages.Register("Damage", 12);
    const int logo = messages.Register("Logo", 1);
    EXPECT_EQ(damage, 64);
    EXPECT_EQ(logo, 65);
    // A repeated name gives back its first id and takes no new number.
    EXPECT_EQ(messages.Register("Logo", 1), logo);
    EXPECT_EQ(messages.IdOf("Damage"), damage);
    // 0 means no such message. Register gives the same answer when it has no id left.
    EXPECT_EQ(messages.IdOf("Nope"), 0);
    EXPECT_EQ(messages.SizeOf(damage), 12);
    // -2 marks an id nobody registered. It differs from -1, which is a registered message of
    // variable size.
    EXPECT_EQ(messages.SizeOf(200), -2);
    EXPECT_EQ(messages.NameOf(logo), "Logo");
    EXPECT_TRUE(log.EngineErrors().empty());
}

TEST_F(MessagesTest, IdsNeverTakeAnEngineNumberAndStopAtOneByte) {
    // 192 names use up the whole range, since 64 + 191 = 255, the highest number that fits the
    // single type byte.
    for (int i = 0; i < 192; ++i) {
        const int id = messages.Register("M" + std::to_string(i), -1);
        ASSERT_GE(id, 64);
        ASSERT_LE(id, 255);
        for (int engine : {SVC_TEMPENTITY, SVC_INTERMISSION, SVC_WEAPONANIM, SVC_ROOMTYPE, SVC_DIRECTOR})
            ASSERT_NE(id, engine);
    }
    // The 193rd name finds no free id: it gets 0 and logs one error.
    EXPECT_EQ(messages.Register("OneTooMany", 1), 0);
    EXPECT_EQ(log.EngineErrors().size(), 1u);
}

TEST_F(MessagesTest, WritersPutTheirWireBytes) {
    // Values go out low byte first. 70000 is 0x11170, and its low 16 bits 0x1170 give 70 11. An
    // angle is scaled by 256/360, so 90 gives 64 and 359 gives 255 after dropping the fraction. A
    // coord is scaled by 8, so 1.5 gives 12 and 4095.875 gives 32767, the largest signed short. A
    // short may be read as signed or unsigned, so both -2 and 65535 are in range.
    struct Case {
        const char* what;
        MessageWrite write;
        std::vector<std::uint8_t> bytes;
        bool outOfRange;
    } const cases[] = {
        {"byte", Int(WriteKind::Byte, 200), {200}, false},
        {"byte 256", Int(WriteKind::Byte, 256), {0}, true},
        {"char -1", Int(WriteKind::Char, -1), {0xFF}, false},
        {"char 128", Int(WriteKind::Char, 128), {0x80}, true},
        {"short -2", Int(WriteKind::Short, -2), {0xFE, 0xFF}, false},
        {"short 65535", Int(WriteKind::Short, 65535), {0xFF, 0xFF}, false},
        {"short 70000", Int(WriteKind::Short, 70000), {0x70, 0x11}, true},
        {"long", Int(WriteKind::Long, 0x01020304), {4, 3, 2, 1}, false},
        {"angle 90", Real(WriteKind::Angle, 90.f), {64}, false},
        {"angle 359", Real(WriteKind::Angle, 359.f), {255}, false},
        {"coord 1.5", Real(WriteKind::Coord, 1.5f), {12, 0}, false},
        {"coord -1", Real(WriteKind::Coord, -1.f), {0xF8, 0xFF}, false},
        {"coord 4095.875", Real(WriteKind::Coord, 4095.875f), {0xFF, 0x7F}, false},
        {"string", Text("hi"), {'h', 'i', 0}, false},
        {"empty string", Text(""), {0}, false},
        {"entity", Int(WriteKind::Entity, 300), {0x2C, 0x01}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A temporary entity is an engine message with no registered size, so a single write of
        // any kind can be sent without a size error.
        const host::RecordedMessage& m = Send(MSG_ALL, SVC_TEMPENTITY, {c.write});
        EXPECT_EQ(m.bytes, c.bytes);
        ASSERT_EQ(m.writes.size(), 1u);
        EXPECT_EQ(m.writes[0].outOfRange, c.outOfRange);
        EXPECT_EQ(m.writes[0].ivalue, c.write.ivalue) << "the raw value is recorded";
        EXPECT_EQ(m.writes[0].fvalue, c.write.fvalue);
    }
    // Out of range values are only marked on the write. They do not count as engine errors.
    EXPECT_TRUE(log.EngineErrors().empty());
}

TEST_F(MessagesTest, AUserMessageOffItsRegisteredSizeIsAnEngineError) {
    // A positive size is exact, -1 allows any length up to the limit, and 0 means the message must
    // be empty.
    const int damage = messages.Register("Damage", 12);
    const int any = messages.Register("HudText", -1);
    const int empty = messages.Register("ReqState", 0);
    // Damage: byte armour, byte health, long bits, coord x3 = 12 bytes.
    const std::vector<MessageWrite> twelve = {Int(WriteKind::Byte, 0), Int(WriteKind::Byte, 10),
                                              Int(WriteKind::Long, 2), Real(WriteKind::Coord, 1),
                                              Real(WriteKind::Coord, 2), Real(WriteKind::Coord, 3)};
    // 1 + 1 + 4 + 3 * 2 = 12 bytes, exactly the registered size.
    Send(MSG_ONE, damage, twelve, 1);
    Send(MSG_ONE, empty, {}, 1);
    Send(MSG_ALL, any, {Text(std::string(191, 'x'))});  // 192 bytes with the NUL
    EXPECT_TRUE(log.EngineErrors().empty());

    // The last row has 192 characters plus the NUL, 193 bytes, one more than the longest text
    // accepted above.
    struct Case {
        const char* what;
        int type;
        std::vector<MessageWrite> writes;
    } const cases[] = {
        {"one byte short", damage, {twelve.begin(), twelve.end() - 1}},
        {"a payload where none is registered", empty, {Int(WriteKind::Byte, 1)}},
        {"over 192 bytes", any, {Text(std::string(192, 'x'))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row so that the count below belongs to this message alone.
        log.Clear();
        Send(MSG_ALL, c.type, c.writes);
        EXPECT_EQ(log.EngineErrors().size(), 1u);
        // A size error still closes the message, so the next Begin is not taken for a nested one.
        EXPECT_FALSE(messages.InMessage());
    }
}

TEST_F(MessagesTest, EngineMessagesAcceptLongStringsRecordedWhole) {
    const std::string text(700, 'y');
    const host::RecordedMessage& m = Send(MSG_ALL, SVC_TEMPENTITY, {Int(WriteKind::Byte, 29), Text(text)});
    EXPECT_EQ(m.writes[1].text, text);
    // One byte for the effect, 700 characters and the NUL. The 192 byte limit applies to user
    // messages, so this passes without an error.
    EXPECT_EQ(m.bytes.size(), 702u);
    EXPECT_TRUE(log.EngineErrors().empty());
}

TEST_F(MessagesTest, NestingStrayWritesAndUnmatchedEndsAreEngineErrors) {
    const float origin[3] = {0, 0, 0};
    // No message is open yet. The log is not cleared in this test, so the expected counts add up
    // from step to step.
    messages.Write(Int(WriteKind::Byte, 1));
    EXPECT_EQ(log.EngineErrors().size(), 1u);
    messages.End();
    EXPECT_EQ(log.EngineErrors().size(), 2u);
    messages.Begin(MSG_ALL, SVC_INTERMISSION, nullptr, -1, 1);
    // Beginning a second message while one is open logs an error, discards the open one and starts
    // the new one, which then takes the writes and the End below.
    messages.Begin(MSG_PVS, SVC_TEMPENTITY, origin, -1, 1);
    EXPECT_EQ(log.EngineErrors().size(), 3u);
    messages.Write(Int(WriteKind::Byte, 3));
    messages.End();
    // Neither the stray End nor the interrupted message left a record.
    ASSERT_EQ(messages.All().size(), 1u) << "the message left open is dropped";
    EXPECT_EQ(messages.All()[0].type, SVC_TEMPENTITY);
    EXPECT_FALSE(messages.InMessage());
}

TEST_F(MessagesTest, DestinationsNeedTheirTargetOrOrigin) {
    // A target of -1 means none. The single-client destinations need a target, the PVS and PAS
    // ones need an origin, and MSG_ALL needs neither. 12 is not a destination at all.
    struct Case {
        int dest;
        bool origin;
        int target;
        bool error;
    } const cases[] = {
        {MSG_ONE, false, -1, true},  {MSG_ONE_UNRELIABLE, false, 2, false}, {MSG_PVS, false, -1, true},
        {MSG_PAS_R, true, -1, false}, {MSG_ALL, false, -1, false},          {12, false, -1, true},
    };
    const float at[3] = {4, 5, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        log.Clear();
        messages.Begin(c.dest, SVC_INTERMISSION, c.origin ? at : nullptr, c.target, 3);
        messages.End();
        EXPECT_EQ(log.EngineErrors().size(), c.error ? 1u : 0u);
        // A message with a bad destination, target or origin is still recorded with the values it
        // was given, so back() is this row's message even after an error.
        const host::RecordedMessage& m = messages.All().back();
        EXPECT_EQ(m.hasOrigin, c.origin);
        EXPECT_EQ(m.target, c.target);
        EXPECT_EQ(m.frame, 3);
    }
    EXPECT_EQ(messages.All().back().dest, 12);
    messages.Begin(MSG_ALL, 200, nullptr, -1, 1);  // never registered
    messages.End();
    EXPECT_FALSE(log.EngineErrors().empty());
}

// Passed to both callbacks through their untyped user pointer. Here slot 2 is in all but not in
// connected.
struct Clients {
    std::vector<int> all;
    std::vector<int> connected;
};

TEST_F(MessagesTest, DeliveryFollowsTheRuntimeAndDropsMessagesToEmptySlots) {
    Clients clients{{1, 2, 3}, {1, 3}};
    messages.receiversUser = &clients;
    // The callbacks capture nothing and reach the clients only through user, so receiversUser must
    // be set and must outlive the sends.
    messages.receiversFor = [](int dest, int target, void* user) {
        auto* c = static_cast<Clients*>(user);
        return dest == MSG_ONE ? std::vector<int>{target} : c->all;
    };
    messages.slotInUse = [](int target, void* user) {
        for (int n : static_cast<Clients*>(user)->connected)
            if (n == target) return true;
        return false;
    };
    const int text = messages.Register("TextMsg", -1);
    Send(MSG_ALL, text, {Int(WriteKind::Byte, 2), Text("all")});
    Send(MSG_ONE, text, {Int(WriteKind::Byte, 2), Text("to three")}, 3);
    // receiversFor names slot 2 here, but slotInUse refuses it, so the message is kept with no
    // receivers and marked dropped.
    const host::RecordedMessage& lost = Send(MSG_ONE, text, {Int(WriteKind::Byte, 2), Text("to two")}, 2);
    EXPECT_TRUE(lost.dropped);
    EXPECT_TRUE(lost.receivers.empty());

    ASSERT_EQ(messages.ReceivedBy(3).size(), 2u);
    EXPECT_EQ(messages.ReceivedBy(3)[1]->writes[1].text, "to three");
    // This one is the MSG_ALL message. The slot check applies to the single target, not to the
    // list a broadcast gets, so slot 2 still counts as a receiver there.
    ASSERT_EQ(messages.ReceivedBy(2).size(), 1u);
    EXPECT_EQ(messages.ReceivedBy(2, 7).size(), 1u);
    EXPECT_TRUE(messages.ReceivedBy(2, 8).empty());
    // The dropped message is counted too.
    EXPECT_EQ(messages.Named("TextMsg").size(), 3u);
    EXPECT_EQ(messages.All()[0].name, "TextMsg");
}

TEST_F(MessagesTest, DescribeGivesOneLinePerMessage) {
    const int weapon = messages.Register("CurWeapon", 3);
    const int say = messages.Register("SayText", -1);
    // Only slot 5 is empty, so just the last row ends in "(dropped)".
    messages.slotInUse = [](int target, void*) { return target != 5; };
    // A line holds the destination number, the registered name or else the engine number, "to"
    // with the target if there is one, then the writes. For a temporary entity the first byte
    // follows "TE" and picks the field names. Quotes and newlines in text are escaped, which keeps
    // the message on one line.
    struct Case {
        int dest;
        int type;
        std::vector<MessageWrite> writes;
        int target;
        const char* line;
    } const cases[] = {
        {MSG_ONE, weapon, {Int(WriteKind::Byte, 1), Int(WriteKind::Byte, 2), Int(WriteKind::Byte, 30)}, 3,
         "MSG 1 CurWeapon to 3 1 2 30"},
        // An effect whose layout the host does not name: its writes by position.
        {MSG_PVS, SVC_TEMPENTITY, {Int(WriteKind::Byte, 6), Real(WriteKind::Coord, 1.5f), Real(WriteKind::Angle, -2)},
         -1, "MSG 4 TE 6 1.5 -2"},
        // Named effects; writes past a layout still go by position.
        {MSG_PAS, SVC_TEMPENTITY,
         {Int(WriteKind::Byte, 3), Real(WriteKind::Coord, 1.5f), Real(WriteKind::Coord, 0), Real(WriteKind::Coord, 8),
          Int(WriteKind::Short, 7), Int(WriteKind::Byte, 30), Int(WriteKind::Byte, 15), Int(WriteKind::Byte, 0),
          Int(WriteKind::Byte, 9)},
         -1, "MSG 5 TE 3 x=1.5 y=0 z=8 sprite=7 scale=30 framerate=15 flags=0 9"},
        {MSG_BROADCAST, SVC_TEMPENTITY,
         {Int(WriteKind::Byte, 8), Int(WriteKind::Short, 2), Int(WriteKind::Short, 3), Int(WriteKind::Short, 4),
          Int(WriteKind::Byte, 0), Int(WriteKind::Byte, 1), Int(WriteKind::Byte, 5), Int(WriteKind::Byte, 20),
          Int(WriteKind::Byte, 7), Int(WriteKind::Byte, 10), Int(WriteKind::Byte, 20), Int(WriteKind::Byte, 30),
          Int(WriteKind::Byte, 150), Int(WriteKind::Byte, 9)},
         -1,
         "MSG 0 TE 8 start_entity=2 end_entity=3 sprite=4 frame=0 framerate=1 life=5 width=20 noise=7 r=10 g=20 "
         "b=30 brightness=150 scroll=9"},
        {MSG_PAS, SVC_TEMPENTITY,
         {Int(WriteKind::Byte, 105), Int(WriteKind::Short, 12), Int(WriteKind::Short, 40), Int(WriteKind::Byte, 255)},
         -1, "MSG 5 TE 105 entity=12 sprite=40 density=255"},
        {MSG_ALL, say, {Int(WriteKind::Byte, 1), Text("a \"b\"\n")}, -1, "MSG 2 SayText entity=1 text=\"a \\\"b\\\"\\n\""},
        {MSG_ALL, SVC_INTERMISSION, {}, -1, "MSG 2 30"},
        {MSG_ONE, SVC_ROOMTYPE, {Int(WriteKind::Short, 4)}, 5, "MSG 1 37 to 5 4 (dropped)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(host::Messages::Describe(Send(c.dest, c.type, c.writes, c.target)), c.line);
    }
    // With echo on, each finished message also goes to the console as its description plus a
    // newline. The quiet log still keeps that output for reading back.
    messages.echo = true;
    Send(MSG_ALL, SVC_INTERMISSION, {});
    EXPECT_EQ(log.ConsoleOutput().back(), "MSG 2 30\n");
}

}  // namespace
