// Model descriptions to model bytes. The description format is told at the
// top of tools/model_gen.cpp.
#include "studio_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/studio.h"

namespace studio {

namespace {

// Turns a text description of a model into the bytes of a model file, and checks such bytes again.
// CompileModel cuts the text into numbered lines of words, ParseLine adds each statement to a
// Model, and Layout writes the header and its tables into one block joined by offsets. The first
// failure ends the work with a message in the error string. CheckModel goes the other way, testing
// the header first and then each table it points to before reading the sequences. The sprite
// functions do the same job for a list of sprites and a file that is just a header.
struct Sequence {
    StudioSequence record{};
    std::vector<StudioEvent> events;
};

// Collects the statements in the order they appear; a bone's index is its place in the vector, so
// the order must be kept. While parsing, only the name and eye position of the header are set, and
// Layout fills in the rest.
struct Model {
    StudioHeader header{};
    std::vector<StudioBone> bones;
    std::vector<StudioBoneController> controllers;
    std::vector<Sequence> sequences;
    std::vector<StudioBodyPart> bodyParts;
    int nodeCount = 0;
    // nodeCount x nodeCount bytes, one row for each starting node.
    std::vector<std::uint8_t> transitions;
    std::vector<StudioHitBox> hitBoxes;
    std::vector<StudioAttachment> attachments;
};

struct TypeName {
    const char* name;
    int bits;
};
// Single axes only; a combination of bits has to be written as a number, which Line::Type also
// accepts.
constexpr TypeName kTypes[] = {
    {"x", STUDIO_X}, {"y", STUDIO_Y}, {"z", STUDIO_Z}, {"xr", STUDIO_XR}, {"yr", STUDIO_YR}, {"zr", STUDIO_ZR},
};

// One line's words, with the number readers; every failure names the line.
class Line {
public:
    Line(int number, std::vector<std::string> words) : number_(number), words_(std::move(words)) {}

    std::size_t Size() const { return words_.size(); }
    // Does no bounds check: callers ask Has or Size first. Word 0 exists because blank lines are
    // skipped before a Line is made.
    const std::string& Word(std::size_t i) const { return words_[i]; }
    bool Has(std::size_t i) const { return i < words_.size(); }

    // Base 0 lets strtol read the prefixes, so 0x10 is 16 and 010 is 8. The whole word must be
    // used up, which rejects "12a", and out is left alone on failure.
    bool Int(std::size_t i, int& out, std::string& error) const {
        if (!Has(i)) return Fail("missing a number", error);
        char* end = nullptr;
        const long v = std::strtol(words_[i].c_str(), &end, 0);
        if (*end != '\0' || v < -2147483647L || v > 2147483647L) return Fail("bad number \"" + words_[i] + "\"", error);
        out = static_cast<int>(v);
        return true;
    }
    // Unlike Int, this writes out before the word is checked, so after a failure it may hold the
    // value of the leading part, such as 1.5 from "1.5x".
    bool Float(std::size_t i, float& out, std::string& error) const {
        if (!Has(i)) return Fail("missing a number", error);
        char* end = nullptr;
        out = std::strtof(words_[i].c_str(), &end);
        if (*end != '\0') return Fail("bad number \"" + words_[i] + "\"", error);
        return true;
    }
    bool Floats(std::size_t i, int count, float* out, std::string& error) const {
        for (int k = 0; k < count; ++k)
            if (!Float(i + static_cast<std::size_t>(k), out[k], error)) return false;
        return true;
    }
    // Names are tried before numbers, so a word that is neither is reported as a bad number.
    bool Type(std::size_t i, int& out, std::string& error) const {
        if (!Has(i)) return Fail("missing a type", error);
        for (const TypeName& t : kTypes)
            if (words_[i] == t.name) {
                out = t.bits;
                return true;
            }
        return Int(i, out, error);
    }
    bool Text(std::size_t i, char* out, std::size_t size, std::string& error) const {
        if (!Has(i)) return Fail("missing a name", error);
        // A text may fill its field completely, leaving no terminator: the
        // readers must cope with that, and fixtures need to say it.
        if (words_[i].size() > size) return Fail("\"" + words_[i] + "\" is too long", error);
        // Clearing the whole field first leaves zeros behind a short text, so the same description
        // gives the same bytes.
        std::memset(out, 0, size);
        std::memcpy(out, words_[i].data(), words_[i].size());
        return true;
    }
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& reason, std::string& error) const {
        error = "line " + std::to_string(number_) + ": " + reason;
        return false;
    }

private:
    int number_;
    std::vector<std::string> words_;
};

// Splits at any white space and knows no quotes, so a name cannot contain a space. The carriage
// return of a Windows line end is dropped as white space too.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Looks for a bone of that name first and reads the word as a number only if there is none. The
// number comes back as written, without being compared with the bone count. -1 stands for no bone
// and -2 for a word that is neither a name nor a number.
int BoneIndex(const Model& m, const std::string& name) {
    // The comparison is limited to the field size because a name that fills its field has no
    // terminator.
    for (std::size_t i = 0; i < m.bones.size(); ++i)
        if (std::strncmp(m.bones[i].name, name.c_str(), sizeof(m.bones[i].name)) == 0) return static_cast<int>(i);
    char* end = nullptr;
    const long v = std::strtol(name.c_str(), &end, 10);
    // For an empty word strtol stops at once on the terminator, which would look like a valid 0
    // without the second test.
    return (*end == '\0' && !name.empty()) ? static_cast<int>(v) : -2;
}

bool ParseSequence(const Line& line, Sequence& s, std::string& error) {
    StudioSequence& r = s.record;
    if (!line.Text(1, r.label, sizeof(r.label), error)) return false;
    // Defaults go in before the keys are read, so a given key overwrites them; of a repeated key
    // the last one counts.
    r.frameCount = 1;
    r.fps = 10.0f;
    bool weightGiven = false;
    // i stands on a key, and each branch moves it past that key and its values. In "sequence walk
    // frames 20 fps 15 loop" it goes 2, 4, 6 and ends at 7. A key whose values are cut off fails
    // in the reader, as the word is not there.
    for (std::size_t i = 2; i < line.Size();) {
        const std::string& key = line.Word(i);
        bool ok = true;
        if (key == "loop") {
            r.flags |= STUDIO_LOOPING;
            i += 1;
        } else if (key == "frames") {
            ok = line.Int(i + 1, r.frameCount, error);
            i += 2;
        } else if (key == "fps") {
            ok = line.Float(i + 1, r.fps, error);
            i += 2;
        } else if (key == "activity") {
            ok = line.Int(i + 1, r.activity, error);
            i += 2;
        } else if (key == "weight") {
            ok = line.Int(i + 1, r.activityWeight, error);
            weightGiven = true;
            i += 2;
        } else if (key == "move") {
            ok = line.Floats(i + 1, 3, r.linearMovement, error);
            i += 4;
        } else if (key == "box") {
            ok = line.Floats(i + 1, 3, r.boxMins, error) && line.Floats(i + 4, 3, r.boxMaxs, error);
            i += 7;
        } else if (key == "blend") {
            int which = 0;
            ok = line.Int(i + 1, which, error);
            // The number picks the slot of the blend arrays, so it must be known to be 0 or 1
            // before it is used as an index.
            if (ok && (which < 0 || which > 1)) ok = line.Fail("blend 0 or 1", error);
            if (ok) {
                const std::size_t w = static_cast<std::size_t>(which);
                ok = line.Type(i + 2, r.blendType[w], error) && line.Float(i + 3, r.blendStart[w], error) &&
                     line.Float(i + 4, r.blendEnd[w], error);
            }
            i += 5;
        } else if (key == "nodes") {
            ok = line.Int(i + 1, r.entryNode, error) && line.Int(i + 2, r.exitNode, error);
            i += 3;
        } else if (key == "nodeflags") {
            ok = line.Int(i + 1, r.nodeFlags, error);
            i += 2;
        } else {
            ok = line.Fail("unknown sequence key \"" + key + "\"", error);
        }
        if (!ok) return false;
    }
    // Decided after the loop, so the order of "activity" and "weight" does not matter. The flag
    // keeps an explicit weight of 0 from being raised to 1.
    if (!weightGiven && r.activity != 0) r.activityWeight = 1;
    return true;
}

// Handles one statement. Records are pushed only once all their words have been read. Some
// statements lean on earlier ones: a bone must exist before it is named, a sequence before its
// events, and the node table before its routes.
bool ParseLine(const Line& line, Model& m, std::string& error) {
    const std::string& what = line.Word(0);
    if (what == "name") return line.Text(1, m.header.name, sizeof(m.header.name), error);
    if (what == "eyes") return line.Floats(1, 3, m.header.eyePosition, error);
    if (what == "bone") {
        StudioBone b{};
        if (!line.Text(1, b.name, sizeof(b.name), error)) return false;
        // The new bone is not in the list yet, so it cannot name itself as its parent.
        b.parent = line.Has(2) ? BoneIndex(m, line.Word(2)) : -1;
        if (b.parent < -1) return line.Fail("unknown parent bone", error);
        if (!line.Floats(3, 3, b.position, error)) return false;
        m.bones.push_back(b);
        return true;
    }
    if (what == "controller") {
        StudioBoneController c{};
        if (!line.Int(1, c.number, error)) return false;
        c.bone = line.Has(2) ? BoneIndex(m, line.Word(2)) : -1;
        if (!line.Type(3, c.type, error) || !line.Float(4, c.start, error) || !line.Float(5, c.end, error)) return false;
        // Without the word, rest keeps the 0 from the record's initialisation.
        if (line.Has(6) && !line.Int(6, c.rest, error)) return false;
        m.controllers.push_back(c);
        return true;
    }
    if (what == "bodypart") {
        StudioBodyPart p{};
        if (!line.Text(1, p.name, sizeof(p.name), error) || !line.Int(2, p.modelCount, error)) return false;
        // The packed body: each part's base is the product of the model
        // counts before it, unless a fixture says otherwise.
        p.base = 1;
        // Parts of 2, 3 and 4 models get the bases 1, 2 and 6. A part without models counts as 1,
        // since a factor of 0 would make all later bases 0.
        for (const StudioBodyPart& before : m.bodyParts) p.base *= before.modelCount > 0 ? before.modelCount : 1;
        // A given base affects this part alone; the parts after it still multiply model counts,
        // not bases.
        if (line.Has(3)) {
            if (line.Word(3) != "base") return line.Fail("expected \"base\"", error);
            if (!line.Int(4, p.base, error)) return false;
        }
        m.bodyParts.push_back(p);
        return true;
    }
    if (what == "sequence") {
        Sequence s;
        if (!ParseSequence(line, s, error)) return false;
        m.sequences.push_back(s);
        return true;
    }
    if (what == "event") {
        if (m.sequences.empty()) return line.Fail("event before any sequence", error);
        StudioEvent e{};
        if (!line.Int(1, e.frame, error) || !line.Int(2, e.event, error)) return false;
        if (line.Has(3) && !line.Text(3, e.options, sizeof(e.options), error)) return false;
        // Ownership goes by position: the event joins whichever sequence was described last.
        m.sequences.back().events.push_back(e);
        return true;
    }
    if (what == "nodes") {
        if (!line.Int(1, m.nodeCount, error)) return false;
        // A table entry is one byte, so 255 is the highest node number that a route can store.
        if (m.nodeCount < 0 || m.nodeCount > 255) return line.Fail("0 to 255 nodes", error);
        // Starts from an all-zero table, so a second "nodes" statement also wipes the routes given
        // before it.
        m.transitions.assign(static_cast<std::size_t>(m.nodeCount) * static_cast<std::size_t>(m.nodeCount), 0);
        return true;
    }
    if (what == "route") {
        int from = 0, goal = 0, next = 0;
        if (!line.Int(1, from, error) || !line.Int(2, goal, error) || !line.Int(3, next, error)) return false;
        // Nodes count from 1, while next may also be 0. Without a "nodes" statement nodeCount is 0
        // and any route is refused here, before the table is indexed.
        if (from < 1 || from > m.nodeCount || goal < 1 || goal > m.nodeCount || next < 0 || next > 255)
            return line.Fail("route outside the node table", error);
        // With 4 nodes, "route 2 3 4" stores 4 at index 1 * 4 + 2 = 6.
        m.transitions[static_cast<std::size_t>((from - 1) * m.nodeCount + (goal - 1))] = static_cast<std::uint8_t>(next);
        return true;
    }
    if (what == "hitbox") {
        StudioHitBox h{};
        // A missing word becomes an empty name, for which BoneIndex gives -2, so it is reported as
        // an unknown bone; -1 is accepted.
        h.bone = BoneIndex(m, line.Has(1) ? line.Word(1) : std::string());
        if (h.bone < -1) return line.Fail("unknown bone", error);
        if (!line.Int(2, h.group, error) || !line.Floats(3, 3, h.mins, error) || !line.Floats(6, 3, h.maxs, error))
            return false;
        // Equal values pass, so a box may be flat.
        for (int k = 0; k < 3; ++k)
            if (h.mins[k] > h.maxs[k]) return line.Fail("hit box mins above maxs", error);
        m.hitBoxes.push_back(h);
        return true;
    }
    if (what == "attachment") {
        StudioAttachment a{};
        if (!line.Text(1, a.name, sizeof(a.name), error)) return false;
        a.bone = BoneIndex(m, line.Has(2) ? line.Word(2) : std::string());
        if (a.bone < -1) return line.Fail("unknown bone", error);
        if (!line.Floats(3, 3, a.offset, error)) return false;
        m.attachments.push_back(a);
        return true;
    }
    return line.Fail("unknown keyword \"" + what + "\"", error);
}

// Copies the records byte for byte, so T must be a plain structure whose memory layout is the
// file's layout. Returns the offset where they start, or 0 for an empty table. Nothing pads the
// tables: a 3-node transition table takes 9 bytes and the hit boxes follow directly.
template <class T>
std::int32_t Append(Bytes& out, const T* records, std::size_t count) {
    const std::int32_t at = static_cast<std::int32_t>(out.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(records);
    out.insert(out.end(), p, p + sizeof(T) * count);
    return count ? at : 0;
}

void Layout(Model& m, Bytes& out) {
    StudioHeader& h = m.header;
    // Reserves room for the header, so that the offsets Append returns already count from the
    // start of the file.
    out.assign(sizeof(StudioHeader), 0);
    h.boneCount = static_cast<std::int32_t>(m.bones.size());
    h.boneOffset = Append(out, m.bones.data(), m.bones.size());
    h.controllerCount = static_cast<std::int32_t>(m.controllers.size());
    h.controllerOffset = Append(out, m.controllers.data(), m.controllers.size());
    // Events first, so that each sequence record knows where its own are.
    for (Sequence& s : m.sequences) {
        s.record.eventCount = static_cast<std::int32_t>(s.events.size());
        s.record.eventOffset = Append(out, s.events.data(), s.events.size());
    }
    // A Sequence also holds a vector, so it cannot be copied out as bytes. The bare records are
    // gathered here, after their event offsets have been set.
    std::vector<StudioSequence> records;
    for (const Sequence& s : m.sequences) records.push_back(s.record);
    h.sequenceCount = static_cast<std::int32_t>(records.size());
    h.sequenceOffset = Append(out, records.data(), records.size());
    h.bodyPartCount = static_cast<std::int32_t>(m.bodyParts.size());
    h.bodyPartOffset = Append(out, m.bodyParts.data(), m.bodyParts.size());
    // The header holds the side of the table, not its size in bytes; CheckModel squares it again.
    h.transitionNodeCount = m.nodeCount;
    h.transitionOffset = Append(out, m.transitions.data(), m.transitions.size());
    h.hitBoxCount = static_cast<std::int32_t>(m.hitBoxes.size());
    h.hitBoxOffset = Append(out, m.hitBoxes.data(), m.hitBoxes.size());
    h.attachmentCount = static_cast<std::int32_t>(m.attachments.size());
    h.attachmentOffset = Append(out, m.attachments.data(), m.attachments.size());
    std::memcpy(h.ident, STUDIO_IDENT, sizeof(h.ident));
    h.version = STUDIO_VERSION;
    // Has to follow the last Append, because CheckModel demands that the length equal the file
    // size.
    h.length = static_cast<std::int32_t>(out.size());
    // The header goes in last, over the reserved bytes, once its counts, offsets and length are
    // known.
    std::memcpy(out.data(), &h, sizeof(h));
}

// count records of recordSize at offset lie inside size bytes.
bool TableFits(std::int32_t count, std::int32_t offset, std::size_t recordSize, std::size_t size) {
    if (count < 0 || offset < 0) return false;
    // An empty table passes with any offset that is not negative, including the 0 that Append
    // gives it.
    if (count == 0) return true;
    // Worked out in 64 bits, so a huge count cannot wrap round to a small end. A table may end
    // exactly at size but may not start inside the header.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) +
                              static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(recordSize);
    return static_cast<std::uint64_t>(offset) >= sizeof(StudioHeader) && end <= size;
}

}  // namespace

// Fills out only on success; on failure error tells why and out is untouched.
bool CompileModel(const std::string& text, const std::string& name, Bytes& out, std::string& error) {
    Model m;
    // The default name goes in first, so a "name" statement replaces it. Here a long name is cut
    // to leave room for the terminator, whereas the statement may fill the whole field.
    std::snprintf(m.header.name, sizeof(m.header.name), "%s", name.c_str());
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number in a message matches the line in the
        // text.
        ++number;
        const std::size_t hash = raw.find('#');
        // A '#' cuts the line even inside a word: "a#b" leaves "a".
        if (hash != std::string::npos) raw.erase(hash);
        std::vector<std::string> words = Split(raw);
        if (words.empty()) continue;
        if (!ParseLine(Line(number, std::move(words)), m, error)) return false;
    }
    if (m.sequences.empty()) {
        error = "no sequence";
        return false;
    }
    Layout(m, out);
    return true;
}

// Bytes shorter than a header give an empty name. The length is bounded by the field because a
// full one has no terminator.
std::string ModelName(const Bytes& model) {
    if (model.size() < sizeof(StudioHeader)) return std::string();
    const char* name = reinterpret_cast<const char*>(model.data()) + offsetof(StudioHeader, name);
    return std::string(name, strnlen(name, STUDIO_NAME_SIZE));
}

// The result is a bare header that states the frame count; no frame data follows it.
Bytes SpriteFile(int frameCount) {
    SpriteHeader h{};
    std::memcpy(h.ident, SPRITE_IDENT, sizeof(h.ident));
    h.version = STUDIO_VERSION;
    h.frameCount = frameCount;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&h);
    return Bytes(p, p + sizeof(h));
}

// Follows the line and comment rules of CompileModel. Entries are added to what sprites already
// holds, and those read before a bad line stay in it.
bool ParseSpriteList(const std::string& text, std::vector<std::pair<std::string, int>>& sprites,
                     std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        const std::vector<std::string> words = Split(raw);
        if (words.empty()) continue;
        const Line line(number, words);
        int frames = 0;
        if (words.size() != 2) return line.Fail("expected NAME FRAMES", error);
        if (!line.Int(1, frames, error)) return false;
        if (frames < 1) return line.Fail("a sprite has at least one frame", error);
        sprites.emplace_back(words[0], frames);
    }
    return true;
}

bool CheckModel(const std::uint8_t* data, std::size_t size, std::string& error) {
    StudioHeader h;
    if (!data || size < sizeof(h)) {
        error = "shorter than a model header";
        return false;
    }
    // Copied out rather than read in place, since data need not be aligned for the structure.
    std::memcpy(&h, data, sizeof(h));
    if (std::memcmp(h.ident, STUDIO_IDENT, sizeof(h.ident)) != 0 || h.version != STUDIO_VERSION) {
        error = "not a model file of this engine";
        return false;
    }
    // The sign is tested first because a negative length would turn into a huge unsigned number.
    if (h.length < 0 || static_cast<std::size_t>(h.length) != size) {
        error = "length does not match the file";
        return false;
    }
    struct Table {
        const char* what;
        std::int32_t count, offset;
        std::size_t recordSize;
    };
    // Held in 64 bits for the squaring below. 46340 squared is 2147395600, which still fits 32
    // bits, while 46341 squared does not; larger counts become -1, which TableFits refuses.
    const std::int64_t nodes = h.transitionNodeCount;
    const Table tables[] = {
        {"bones", h.boneCount, h.boneOffset, sizeof(StudioBone)},
        {"controllers", h.controllerCount, h.controllerOffset, sizeof(StudioBoneController)},
        {"sequences", h.sequenceCount, h.sequenceOffset, sizeof(StudioSequence)},
        {"body parts", h.bodyPartCount, h.bodyPartOffset, sizeof(StudioBodyPart)},
        {"transitions", nodes > 46340 ? -1 : static_cast<std::int32_t>(nodes * nodes), h.transitionOffset, 1},
        {"hit boxes", h.hitBoxCount, h.hitBoxOffset, sizeof(StudioHitBox)},
        {"attachments", h.attachmentCount, h.attachmentOffset, sizeof(StudioAttachment)},
    };
    for (const Table& t : tables) {
        if (!TableFits(t.count, t.offset, t.recordSize, size)) {
            error = std::string(t.what) + " outside the file";
            return false;
        }
    }
    // Relies on the loop above having shown that the sequence records lie inside the data; the
    // events each one points to are checked here.
    for (std::int32_t i = 0; i < h.sequenceCount; ++i) {
        StudioSequence s;
        std::memcpy(&s, data + h.sequenceOffset + static_cast<std::size_t>(i) * sizeof(s), sizeof(s));
        if (!TableFits(s.eventCount, s.eventOffset, sizeof(StudioEvent), size)) {
            error = "events of sequence " + std::to_string(i) + " outside the file";
            return false;
        }
    }
    return true;
}

// Returns 0 for anything that is not a sprite header with at least one frame, so a caller needs no
// separate error.
int SpriteFrames(const std::uint8_t* data, std::size_t size) {
    SpriteHeader h;
    if (!data || size < sizeof(h)) return 0;
    std::memcpy(&h, data, sizeof(h));
    if (std::memcmp(h.ident, SPRITE_IDENT, sizeof(h.ident)) != 0 || h.frameCount < 1) return 0;
    return h.frameCount;
}

}  // namespace studio
