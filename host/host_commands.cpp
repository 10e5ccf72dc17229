// The engine's level and inspection commands: map, changelevel, restart,
// quit, status, entities, ent, soundlog, events.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/const.h"
#include "runtime.h"
#include "system.h"

namespace host {

namespace {

// Registers the console commands that start levels, print the state of edicts and records, and
// switch logging on or off. Each command is a lambda that holds the Runtime, reads its words from
// the console when it runs and answers, where it has something to say, through the log. To print
// one entity, "ent" walks a table with a row for each listed variable, and FieldText uses the
// row's type and offset to pick the value out of the raw entvars_s. RegisterCommands ends by
// calling RegisterSaveCommands, so one call to it sets up both groups.
enum class FieldType { String, Float, Int, Vector, Edict, Bytes4, Bytes2 };

// Describes one variable of entvars_s. The type must agree with the member's real type, because
// FieldText copies as many bytes as that type has, starting at the offset.
struct FieldRow {
    const char* name;
    FieldType type;
    std::size_t offset;
};

// The field is spelled once and gives both the printed name and the offset, so only the type is
// chosen by hand. ROW(health, Float) becomes {"health", FieldType::Float, offsetof(entvars_s,
// health)}.
#define ROW(field, type) {#field, FieldType::type, offsetof(entvars_s, field)}
// Every entity variable, in record order, for "ent N".
constexpr FieldRow kEntvarsRows[] = {
    ROW(classname, String),      ROW(globalname, String),     ROW(origin, Vector),
    ROW(oldorigin, Vector),      ROW(velocity, Vector),       ROW(basevelocity, Vector),
    ROW(clbasevelocity, Vector), ROW(movedir, Vector),        ROW(angles, Vector),
    ROW(avelocity, Vector),      ROW(punchangle, Vector),     ROW(v_angle, Vector),
    ROW(endpos, Vector),         ROW(startpos, Vector),       ROW(impact_time, Float),
    ROW(launch_time, Float),     ROW(fixangle, Float),        ROW(idealpitch, Float),
    ROW(pitch_speed, Float),     ROW(ideal_yaw, Float),       ROW(yaw_speed, Float),
    ROW(modelindex, Int),        ROW(model, String),          ROW(viewmodel, String),
    ROW(weaponmodel, String),    ROW(absmin, Vector),         ROW(absmax, Vector),
    ROW(mins, Vector),           ROW(maxs, Vector),           ROW(size, Vector),
    ROW(ltime, Float),           ROW(nextthink, Float),       ROW(movetype, Int),
    ROW(solid, Int),             ROW(skin, Int),              ROW(body, Int),
    ROW(effects, Int),           ROW(gravity, Float),         ROW(friction, Float),
    ROW(light_level, Float),     ROW(sequence, Int),          ROW(gait_sequence, Int),
    ROW(frame, Float),           ROW(animtime, Float),        ROW(framerate, Float),
    ROW(controller, Bytes4),     ROW(blending, Bytes2),       ROW(scale, Float),
    ROW(rendermode, Int),        ROW(renderamt, Float),       ROW(rendercolor, Vector),
    ROW(renderfx, Int),          ROW(health, Float),          ROW(frags, Float),
    ROW(weapons, Int),           ROW(takedamage, Float),      ROW(deadflag, Float),
    ROW(view_ofs, Vector),       ROW(button, Int),            ROW(impulse, Int),
    ROW(chain, Edict),           ROW(dmg_inflictor, Edict),   ROW(enemy, Edict),
    ROW(aiment, Edict),          ROW(owner, Edict),           ROW(groundentity, Edict),
    ROW(spawnflags, Int),        ROW(flags, Int),             ROW(colormap, Int),
    ROW(team, Int),              ROW(max_health, Float),      ROW(teleport_time, Float),
    ROW(armortype, Float),       ROW(armorvalue, Float),      ROW(waterlevel, Int),
    ROW(watertype, Int),         ROW(target, String),         ROW(targetname, String),
    ROW(netname, String),        ROW(message, String),        ROW(dmg_take, Float),
    ROW(dmg_save, Float),        ROW(dmg, Float),             ROW(dmgtime, Float),
    ROW(noise, String),          ROW(noise1, String),         ROW(noise2, String),
    ROW(noise3, String),         ROW(speed, Float),           ROW(air_finished, Float),
    ROW(pain_finished, Float),   ROW(radsuit_finished, Float), ROW(containing_edict, Edict),
    ROW(weapon_animation, Int),  ROW(group_bits, Int),        ROW(trajectory_start, Vector),
    ROW(trajectory_end, Vector), ROW(player_class, Int),      ROW(max_speed, Float),
    ROW(field_of_view, Float),   ROW(push_time, Int),         ROW(ducking, Int),
    ROW(step_sound_time, Int),   ROW(step_left, Int),         ROW(duck_time, Float),
    ROW(swim_time, Float),       ROW(fall_velocity, Float),   ROW(old_buttons, Int),
    ROW(user_int1, Int),         ROW(user_int2, Int),         ROW(user_int3, Int),
    ROW(user_int4, Int),         ROW(user_float1, Float),     ROW(user_float2, Float),
    ROW(user_float3, Float),     ROW(user_float4, Float),     ROW(user_vec1, Vector),
    ROW(user_vec2, Vector),      ROW(user_vec3, Vector),      ROW(user_vec4, Vector),
    ROW(user_edict1, Edict),     ROW(user_edict2, Edict),     ROW(user_edict3, Edict),
    ROW(user_edict4, Edict),
};
#undef ROW

// Finds the value by its byte offset and copies it into a local variable of the type the row
// names, then formats that. A new FieldType needs a case here, or text would be returned without
// having been filled.
std::string FieldText(Runtime& r, const entvars_s& vars, const FieldRow& row) {
    const char* base = reinterpret_cast<const char*>(&vars) + row.offset;
    // snprintf cuts what does not fit, so a very long string value shows at most 511 characters
    // and loses its closing quote.
    char text[512];
    switch (row.type) {
        case FieldType::String: {
            string_t handle;
            std::memcpy(&handle, base, sizeof(handle));
            // A zero handle prints as "" without a lookup in the string table.
            std::snprintf(text, sizeof(text), "\"%s\"", handle ? r.strings.Text(handle) : "");
            break;
        }
        case FieldType::Float: {
            float value;
            std::memcpy(&value, base, sizeof(value));
            std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
            break;
        }
        case FieldType::Int: {
            int value;
            std::memcpy(&value, base, sizeof(value));
            std::snprintf(text, sizeof(text), "%d", value);
            break;
        }
        case FieldType::Vector: {
            Vector value;
            // The cast to void* tells the compiler that overwriting a class object byte by byte is
            // intended here.
            std::memcpy(static_cast<void*>(&value), base, sizeof(value));
            std::snprintf(text, sizeof(text), "(%g %g %g)", static_cast<double>(value.x),
                          static_cast<double>(value.y), static_cast<double>(value.z));
            break;
        }
        case FieldType::Edict: {
            edict_s* value;
            std::memcpy(&value, base, sizeof(value));
            // An edict is shown by its number, which can be given to "ent" in turn: "#5" leads to
            // "ent 5".
            if (!value) std::snprintf(text, sizeof(text), "null");
            else std::snprintf(text, sizeof(text), "#%d", r.edicts.NumberOf(value));
            break;
        }
        case FieldType::Bytes4:
        case FieldType::Bytes2: {
            const auto* bytes = reinterpret_cast<const unsigned char*>(base);
            // Both byte types share this case, but a Bytes2 field has only two bytes, so reading
            // four would run into the next member.
            if (row.type == FieldType::Bytes4)
                std::snprintf(text, sizeof(text), "%u %u %u %u", bytes[0], bytes[1], bytes[2], bytes[3]);
            else
                std::snprintf(text, sizeof(text), "%u %u", bytes[0], bytes[1]);
            break;
        }
    }
    return text;
}

// A decimal number in range, or false.
bool ReadInt(const char* text, long low, long high, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol leaves end at the first character it could not use. "12" ends at the NUL and passes,
    // "12x" stops at the x and is refused, and "abc" stops at its first letter. A number too large
    // for a long comes back as the largest long, which the range test then refuses unless high is
    // that value itself.
    const long value = std::strtol(text, &end, 10);
    if (*end || value < low || value > high) return false;
    // Written only on success, so the caller's variable keeps its earlier value after a refusal.
    out = value;
    return true;
}

}  // namespace

// Builds one log line for a command, and does nothing while cmdLog is off. A client of 0 or more
// is written after the direction; a negative one means that no client is named. With direction
// "in", client 3 and the text "say hi" plus a line feed, the line starts "CMD in 3 " and goes on
// with QuotedText of "say hi".
void Runtime::NoteCommand(const char* direction, int client, const std::string& text) {
    if (!cmdLog) return;
    // The line feed that ends a command is not part of it.
    std::string shown = text;
    // Removes one line feed at most; line feeds further inside stay and go to QuotedText.
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::string line = std::string("CMD ") + direction;
    if (client >= 0) line += " " + std::to_string(client);
    log.Print(line + " " + QuotedText(shown) + "\n");
}

void Runtime::RegisterCommands() {
    // Returns nothing, so "return print(...)" in a command reports and leaves in one statement.
    // Each command keeps its own copy, as this local is gone once RegisterCommands returns.
    auto print = [this](const std::string& text) { log.Print(text); };

    console.AddCommand("map", [this, print] {
        // Argc counts the command's own name, so one argument makes it 2 and Argv(1) is the first
        // argument.
        if (console.Argc() < 2) return print("usage: map NAME\n");
        StartLevel(console.Argv(1), nullptr, true);
    });
    console.AddCommand("changelevel", [this, print] {
        // The landmark is optional; without it StartLevel receives an empty string.
        if (console.Argc() < 2) return print("usage: changelevel NAME [LANDMARK]\n");
        // A new level for now; carrying travellers over comes with saved games.
        StartLevel(console.Argv(1), nullptr, false, console.Argc() > 2 ? console.Argv(2) : "");
    });
    console.AddCommand("restart", [this, print] {
        if (mapName_.empty()) return print("restart: no level is running\n");
        // A copy, like the text below, so that the arguments stay valid if StartLevel replaces
        // mapName_ or mapText_ while it works.
        const std::string name = mapName_;
        // A level that was started from text is started from that same text again; otherwise a
        // null text pointer is passed, as "map" does.
        if (mapFromText_) {
            const std::string text = mapText_;
            StartLevel(name, &text, true);
        } else {
            StartLevel(name, nullptr, true);
        }
    });
    // Only raises a flag; the command itself stops nothing, and the rest of the current frame
    // still runs.
    console.AddCommand("quit", [this] { quitRequested = true; });
    // The module's "reload": the current map again, as a new game, at the end of the frame.
    console.AddCommand("reload", [this, print] {
        // Recorded before the checks, so the request is noted even when no level is running or
        // performReloads is off.
        Record("reload", {});
        if (mapName_.empty()) return print("reload: no level is running\n");
        // Asks for the level instead of calling StartLevel here, because the console runs at the
        // start of RunFrame, while PerformPendingLevel comes after the entity work.
        if (performReloads) RequestLevel(mapName_, "", true);
    });
    console.AddCommand("autosave", [this] { Record("autosave", {}); });
    console.AddCommand("status", [this, print] {
        char text[256];
        // This count hides the member of the same name, which is why the member is written as
        // this->clients in this command.
        int clients = 0;
        // Client slots are the edicts from 1 to MaxClients; slot 0 is not one of them.
        for (int i = 1; i <= edicts.MaxClients(); ++i)
            if (this->clients.EngineConnected(i)) ++clients;
        // The map name is shown only while a level is active, so a name left in mapName_ without
        // an active level prints as "(none)".
        std::snprintf(text, sizeof(text), "map: %s\ntime: %.2f\nedicts: %d used of %d\nclients: %d of %d\n",
                      levelActive_ ? mapName_.c_str() : "(none)", static_cast<double>(globals.time), edicts.UsedCount(),
                      edicts.Max(), clients, edicts.MaxClients());
        print(text);
        for (const std::string& line : this->clients.StatusLines()) print(line);
    });
    console.AddCommand("entities", [this, print] {
        // An empty filter lists every used edict. A given one must equal the whole class name,
        // including upper and lower case.
        const std::string wanted = console.Argc() > 1 ? console.Argv(1) : "";
        for (int i = 0; i < edicts.Max(); ++i) {
            const edict_s* e = edicts.At(i);
            if (e->free) continue;
            const char* className = e->vars.classname ? strings.Text(e->vars.classname) : "";
            if (!wanted.empty() && wanted != className) continue;
            char line[512];
            // The number in front is the edict number that "ent" and "vis" take. Flags are printed
            // in hexadecimal because they are a set of bits: bits 0 and 3 together show as 0x9.
            std::snprintf(line, sizeof(line), "%4d %s \"%s\" (%g %g %g) health %g solid %d movetype %d flags 0x%x\n",
                          i, className, e->vars.targetname ? strings.Text(e->vars.targetname) : "",
                          static_cast<double>(e->vars.origin.x), static_cast<double>(e->vars.origin.y),
                          static_cast<double>(e->vars.origin.z), static_cast<double>(e->vars.health),
                          e->vars.solid, e->vars.movetype, static_cast<unsigned>(e->vars.flags));
            print(line);
        }
    });
    console.AddCommand("ent", [this, print] {
        long number = 0;
        // Argc is tested first, so Argv(1) is read only when it was given. The range ends at Max()
        // - 1, the last slot, which keeps the number valid for At.
        if (console.Argc() < 2 || !ReadInt(console.Argv(1), 0, edicts.Max() - 1, number))
            return print("usage: ent N (an edict number)\n");
        const edict_s* e = edicts.At(number);
        char head[96];
        std::snprintf(head, sizeof(head), "edict %ld: %s, serial %d\n", number, e->free ? "free" : "used",
                      e->serial_number);
        print(head);
        // A free slot gets only the head line with its serial number; its variables belong to no
        // entity in use.
        if (e->free) return;
        for (const FieldRow& row : kEntvarsRows) print(std::string(row.name) + " " + FieldText(*this, e->vars, row) + "\n");
    });
    console.AddCommand("soundlog", [this, print] {
        // Without an argument the text is empty, matches neither word and leads to the usage line,
        // leaving the switch as it was.
        const std::string arg = console.Argc() > 1 ? console.Argv(1) : "";
        if (arg == "on") soundLog = true;
        else if (arg == "off") soundLog = false;
        else print("usage: soundlog on|off\n");
    });
    // vis [ENTITY on|off]: marks an entity (an edict number, or a client by
    // name or #userid) out of every visible and audible set, or back in;
    // alone, lists the entities marked out.
    console.AddCommand("vis", [this, print] {
        // The bare command only lists. It goes through every slot, free ones included, since the
        // mark is asked for by number.
        if (console.Argc() == 1) {
            std::string line = "out of sight:";
            int count = 0;
            for (int i = 0; i < edicts.Max(); ++i)
                if (!InVisibleSet(i)) {
                    line += " " + std::to_string(i);
                    ++count;
                }
            return print(count ? line + "\n" : "out of sight: none\n");
        }
        // The state is taken only from exactly three words, so "vis 5" and "vis 5 off now" both
        // leave it empty and get the usage line.
        const std::string state = console.Argc() == 3 ? console.Argv(2) : "";
        if (state != "on" && state != "off") return print("usage: vis [ENTITY on|off]\n");
        long number = -1;
        // A plain number in range is taken as an edict number first, so a client whose name is "7"
        // cannot be picked by that name. Anything else, including a number out of range, is looked
        // up among the clients.
        if (!ReadInt(console.Argv(1), 0, edicts.Max() - 1, number)) number = this->clients.Find(console.Argv(1));
        // A negative number is the sign that neither way found an entity, and must not reach
        // SetInVisibleSet.
        if (number < 0) return print(std::string("vis: no entity ") + console.Argv(1) + "\n");
        SetInVisibleSet(static_cast<int>(number), state == "on");
    });
    // memory: the resident size of the process and what each record holds,
    // for watching a long run stay flat.
    console.AddCommand("memory", [this, print] {
        const long resident = system::ResidentKilobytes();
        char line[320];
        // The figures after the resident size count entries, not bytes. RunFrame calls TrimRecords
        // at its end, so they are best compared between frames.
        std::snprintf(line, sizeof(line),
                      "memory: resident %ld kB; records: messages %zu, sounds %zu, random %zu, traces %zu, "
                      "alerts %zu, prints %zu, calls %zu\n",
                      resident, messages.All().size(), sounds.size(),
                      random.Calls().size(), traces.size(), log.Alerts().size(), log.ConsoleOutput().size(),
                      calls.size());
        print(line);
    });
    console.AddCommand("cmdlog", [this, print] {
        // Sets the switch that NoteCommand tests, so it takes effect from the next command noted.
        const std::string arg = console.Argc() > 1 ? console.Argv(1) : "";
        if (arg == "on") cmdLog = true;
        else if (arg == "off") cmdLog = false;
        else print("usage: cmdlog on|off\n");
    });
    // Every client event played back so far, with all twelve arguments.
    console.AddCommand("events", [this, print] {
        for (const EventRecord& ev : events) {
            // Stays "?" when no precached event has the record's index, so the line is still
            // printed.
            std::string name = "?";
            // The kind is compared as well as the index, so an entry of another kind with an equal
            // index cannot lend its name. The scan does not stop at a match: with two matches, the
            // later one is shown.
            for (const Precache& p : precache.All())
                if (p.kind == "event" && p.index == ev.index) name = p.name;
            char line[512];
            std::snprintf(line, sizeof(line),
                          "frame %d event %d \"%s\" flags %d invoker %d delay %g origin (%g %g %g) angles (%g %g %g) "
                          "fparam %g %g iparam %d %d bparam %d %d\n",
                          ev.frame, ev.index, name.c_str(), ev.flags, ev.invoker, static_cast<double>(ev.delay),
                          static_cast<double>(ev.origin.x), static_cast<double>(ev.origin.y),
                          static_cast<double>(ev.origin.z), static_cast<double>(ev.angles.x),
                          static_cast<double>(ev.angles.y), static_cast<double>(ev.angles.z),
                          static_cast<double>(ev.fparam1), static_cast<double>(ev.fparam2), ev.iparam1, ev.iparam2,
                          ev.bparam1, ev.bparam2);
            print(line);
        }
    });
    // The commands for saved games are registered by their own method, called here so that callers
    // need only RegisterCommands.
    RegisterSaveCommands();
}

}  // namespace host
