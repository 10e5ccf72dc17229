// Payload layouts the host can name, field by field, for tests and msglog.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "messages.h"

namespace host {

namespace {

// Gives each write of a recorded message a field name by pairing the writes, in order, with a
// table of names. kLayouts ties each table to a user-message name or to the first value of a
// temporary effect; LayoutOf picks the entry, and Fields then walks writes and rules side by side.
// Writes that no rule covers are named by their position. The results point into the message's own
// writes, so they hold only while that message stays in place and unchanged.
constexpr int kHudTextEffect = 29;

// A field, present only when an earlier field has a given value (when named).
struct FieldRule {
    const char* name;
    // Null marks an unconditional field. Otherwise this names a field that must stand earlier in
    // the same table, because Fields looks it up among the fields it has already named.
    const char* onlyWhen = nullptr;
    int onlyWhenValue = 0;
};

// An entry with userMessage set is matched by name alone and its effect is not read, so the 0
// given to user messages cannot be taken for temporary effect 0.
struct Layout {
    const char* userMessage;  // registered name, or null for a temporary effect
    int effect;               // the temporary effect's first byte
    const FieldRule* fields;
    std::size_t count;
};

// With effect 2 this covers 18 writes; with another effect fxtime is absent and the 17th write is
// text.
constexpr FieldRule kHudText[] = {
    {"type"}, {"channel"}, {"x"}, {"y"}, {"effect"}, {"r1"}, {"g1"}, {"b1"}, {"a1"},
    {"r2"}, {"g2"}, {"b2"}, {"a2"}, {"fadein"}, {"fadeout"}, {"holdtime"}, {"fxtime", "effect", 2}, {"text"},
};
// The effects of beams, explosions, sparks and bubbles. The beams share
// their tail: sprite, start frame, frame rate, life, width, noise, colour,
// brightness, scroll.
constexpr FieldRule kBeamPoints[] = {
    {"type"}, {"start_x"}, {"start_y"}, {"start_z"}, {"end_x"}, {"end_y"}, {"end_z"},
    {"sprite"}, {"frame"}, {"framerate"}, {"life"}, {"width"}, {"noise"},
    {"r"}, {"g"}, {"b"}, {"brightness"}, {"scroll"},
};
constexpr FieldRule kBeamEntPoint[] = {
    {"type"}, {"start_entity"}, {"end_x"}, {"end_y"}, {"end_z"},
    {"sprite"}, {"frame"}, {"framerate"}, {"life"}, {"width"}, {"noise"},
    {"r"}, {"g"}, {"b"}, {"brightness"}, {"scroll"},
};
constexpr FieldRule kBeamEnts[] = {
    {"type"}, {"start_entity"}, {"end_entity"},
    {"sprite"}, {"frame"}, {"framerate"}, {"life"}, {"width"}, {"noise"},
    {"r"}, {"g"}, {"b"}, {"brightness"}, {"scroll"},
};
constexpr FieldRule kExplosion[] = {{"type"}, {"x"}, {"y"}, {"z"}, {"sprite"}, {"scale"}, {"framerate"}, {"flags"}};
constexpr FieldRule kSmoke[] = {{"type"}, {"x"}, {"y"}, {"z"}, {"sprite"}, {"scale"}, {"framerate"}};
constexpr FieldRule kSparks[] = {{"type"}, {"x"}, {"y"}, {"z"}};
constexpr FieldRule kBeamFollow[] = {{"type"}, {"entity"}, {"sprite"}, {"life"}, {"width"},
                                     {"r"},    {"g"},      {"b"},      {"brightness"}};
constexpr FieldRule kFizz[] = {{"type"}, {"entity"}, {"sprite"}, {"density"}};

// A payload may stop early: with three writes only kind, message and p1 are named, since Fields is
// driven by the writes and not by the table.
constexpr FieldRule kTextMsg[] = {{"kind"}, {"message"}, {"p1"}, {"p2"}, {"p3"}, {"p4"}};
constexpr FieldRule kSayText[] = {{"entity"}, {"text"}};
constexpr FieldRule kHudTextMessage[] = {{"text"}};
constexpr FieldRule kScreenShake[] = {{"amplitude"}, {"duration"}, {"frequency"}};
constexpr FieldRule kScreenFade[] = {{"fade_time"}, {"hold_time"}, {"flags"}, {"red"}, {"green"}, {"blue"}, {"alpha"}};

template <std::size_t N>
constexpr Layout Make(const char* userMessage, int effect, const FieldRule (&fields)[N]) {
    // N is deduced from the array itself, so count follows the table when a field is added or
    // removed.
    return Layout{userMessage, effect, fields, N};
}

const Layout kLayouts[] = {
    Make(nullptr, TE_BEAMPOINTS, kBeamPoints),       Make(nullptr, TE_BEAMENTPOINT, kBeamEntPoint),
    Make(nullptr, TE_EXPLOSION, kExplosion),         Make(nullptr, TE_SMOKE, kSmoke),
    Make(nullptr, TE_BEAMENTS, kBeamEnts),           Make(nullptr, TE_SPARKS, kSparks),
    Make(nullptr, TE_BEAMFOLLOW, kBeamFollow),       Make(nullptr, TE_BEAMRING, kBeamEnts),
    Make(nullptr, TE_FIZZ, kFizz),
    Make(nullptr, kHudTextEffect, kHudText),  Make("TextMsg", 0, kTextMsg),
    Make("SayText", 0, kSayText),             Make("HudText", 0, kHudTextMessage),
    Make("ScreenShake", 0, kScreenShake),     Make("ScreenFade", 0, kScreenFade),
};

const Layout* LayoutOf(const RecordedMessage& message) {
    for (const Layout& layout : kLayouts) {
        if (layout.userMessage) {
            if (message.name == layout.userMessage) return &layout;
        } else if (message.type == SVC_TEMPENTITY && !message.writes.empty() &&
                   message.writes[0].ivalue == layout.effect) {
            return &layout;
        }
    }
    return nullptr;
}

std::string Position(std::size_t index) {
    char name[16];
    std::snprintf(name, sizeof name, "#%u", static_cast<unsigned>(index + 1));
    return name;
}

}  // namespace

std::vector<MessageField> Messages::Fields(const RecordedMessage& message) {
    std::vector<MessageField> fields;
    const Layout* layout = LayoutOf(message);
    std::size_t rule = 0;
    for (std::size_t i = 0; i < message.writes.size(); ++i) {
        const MessageWrite* write = &message.writes[i];
        // Skip the fields this payload does not carry.
        while (layout && rule < layout->count && layout->fields[rule].onlyWhen) {
            // Stays null when the condition's field has not been named yet; that counts as not
            // met, and the rule is skipped.
            const MessageWrite* condition = nullptr;
            for (const MessageField& f : fields)
                if (f.name == layout->fields[rule].onlyWhen) condition = f.write;
            if (condition && condition->ivalue == layout->fields[rule].onlyWhenValue) break;
            // With effect 0 the 17th write arrives at the fxtime rule, moves past it here and
            // takes the name text.
            ++rule;
        }
        // Once the rules run out, or without a layout, the name comes from i, the index in the
        // payload; rule can be ahead of i after a skipped field.
        if (layout && rule < layout->count) fields.push_back(MessageField{layout->fields[rule++].name, write});
        else fields.push_back(MessageField{Position(i), write});
    }
    return fields;
}

const MessageWrite* Messages::Field(const RecordedMessage& message, const std::string& name) {
    // The list is local, but the pointer taken from it leads into message.writes, so it outlives
    // this call.
    const std::vector<MessageField> fields = Fields(message);
    for (const MessageField& f : fields)
        if (f.name == name) return f.write;
    return nullptr;
}

}  // namespace host
