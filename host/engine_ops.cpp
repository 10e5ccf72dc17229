// The operation table: every slot the module may call, each forwarding to
// the runtime. This file holds the entity, model, precache, sound and event
// operations; engine_ops_world.cpp the geometry and searches,
// engine_ops_misc.cpp the console, messages, files and client queries.
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine_ops_internal.h"
#include "models.h"
#include "runtime.h"

namespace host {

namespace {

// Answers the module's calls on entities, precaching, sounds, events and level changes by handing
// them to the one Runtime behind R(). Operations that write an edict's model, size or origin first
// pass it through ValidEdict, which reads the free flag only once the pointer is known to lie
// inside the array, and then Relink it with the new values. Sounds, events, level changes and
// section names are appended to lists on the runtime. FillEngineTable binds the functions to their
// slots and lets the other operation files add theirs.
bool ValidEdict(edict_s* e, const char* operation) {
    Runtime& r = R();
    if (r.edicts.NumberOf(e) >= 0 && !e->free) return true;
    char text[128];
    std::snprintf(text, sizeof(text), "%s: %s edict", operation, e ? "a free or foreign" : "a null");
    r.EngineError(text);
    return false;
}

// The kind string is half of the lookup: SetModel and ModelIndex ask with the same "model",
// RecordSound with "sound", so a kind changed here has to change there too.
int PrecacheModel(const char* name) { return R().precache.Add("model", name); }
int PrecacheSound(const char* name) { return R().precache.Add("sound", name); }
// The first argument is ignored. The index is narrowed to 16 bits because PlaybackEvent takes it
// back as an unsigned short, so event indices have to stay within 65535.
unsigned short PrecacheEvent(int, const char* name) {
    return static_cast<unsigned short>(R().precache.Add("event", name));
}

// Name, index and box are set together, and Relink comes last so that it sees the final box.
void SetModel(edict_s* e, const char* name) {
    Runtime& r = R();
    if (!ValidEdict(e, "SetModel")) return;
    if (!name || !*name) {
        r.log.ConsoleMessage(at_warning, "SetModel: empty model name\n");
        // With model 0 BrushModelOf answers -1, so the edict no longer counts as a brush model.
        // Its mins, maxs and size stay as they were.
        e->vars.model = 0;
        e->vars.modelindex = 0;
        r.Relink(e);
        return;
    }
    const int index = r.precache.IndexOf("model", name);
    // Index 0 means the name was not found. There is no return here, so once the error is reported
    // the name is still stored, with modelindex 0.
    if (index == 0) r.EngineError(std::string("SetModel: model \"") + name + "\" not precached");
    e->vars.model = r.strings.Alloc(name);
    e->vars.modelindex = index;
    const int submodel = World::SubmodelNumber(name);
    const auto& submodels = r.world.Submodels();
    // A negative number means the name is no submodel; the upper bound catches a number the loaded
    // map does not have. Both take the zero box below.
    if (submodel >= 0 && static_cast<std::size_t>(submodel) < submodels.size()) {
        e->vars.mins = submodels[static_cast<std::size_t>(submodel)].mins;
        e->vars.maxs = submodels[static_cast<std::size_t>(submodel)].maxs;
    } else {
        // Studio models and sprites: a zero box until the module sets a size.
        e->vars.mins = Vector();
        e->vars.maxs = Vector();
    }
    // Derived from the two corners, so it has to follow both branches: mins -16 and maxs 16 on an
    // axis give a size of 32.
    e->vars.size = e->vars.maxs - e->vars.mins;
    r.Relink(e);
}

int ModelIndex(const char* name) {
    Runtime& r = R();
    // An empty name is "no model" (a player without a weapon asks every frame): 0, quietly.
    if (!name || !*name) return 0;
    const int index = r.precache.IndexOf("model", name);
    // An unknown name is warned about once per level, so a per-frame question cannot flood the record.
    if (index == 0 && r.precache.FirstUnknownModel(name))
        r.log.ConsoleMessage(at_warning, std::string("ModelIndex: unknown model \"") + name + "\"\n");
    return index;
}

void SetSize(edict_s* e, const float* mins, const float* maxs) {
    if (!ValidEdict(e, "SetSize") || !mins || !maxs) return;
    const Vector lo(mins), hi(maxs);
    // One backwards axis refuses the whole call before anything is written. Equal corners pass, so
    // a zero box is allowed.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        R().EngineError("SetSize: backwards mins/maxs");
        return;
    }
    e->vars.mins = lo;
    e->vars.maxs = hi;
    e->vars.size = hi - lo;
    R().Relink(e);
}

// Places the edict without a trace, so nothing checks whether it fits there. Relink follows the
// write because it works from the edict as it then stands.
void SetOrigin(edict_s* e, const float* origin) {
    if (!ValidEdict(e, "SetOrigin") || !origin) return;
    e->vars.origin = Vector(origin);
    R().Relink(e);
}

edict_s* CreateEntity() { return R().edicts.Create(); }

// Null is ignored quietly and the world is refused, since edict 0 has to exist for as long as
// searches answer with it. The rest goes to EdictTable::Free, which tells onFree first.
void RemoveEntity(edict_s* e) {
    if (!e) return;
    Runtime& r = R();
    if (r.edicts.NumberOf(e) == 0) {
        r.EngineError("RemoveEntity: the world cannot be removed");
        return;
    }
    r.edicts.Free(e);
}

// Handle 0 stands for no name and gives null without asking the runtime.
edict_s* CreateNamedEntity(string_t className) {
    Runtime& r = R();
    return className ? r.CreateNamedEntity(r.strings.Text(className)) : nullptr;
}

void* AllocEntityPrivateData(edict_s* e, std::int32_t size) { return R().edicts.AllocPrivateData(e, size); }
string_t AllocString(const char* text) { return R().strings.Alloc(text); }

edict_s* EntityFromOffset(int offset) {
    // Offsets are in bytes from the start of the array, so only whole multiples of the record size
    // name an edict. If a record took 800 bytes, 1600 would be edict 2 and 1601 would be null.
    if (offset < 0 || offset % static_cast<int>(sizeof(edict_s)) != 0) return nullptr;
    return R().edicts.At(offset / static_cast<int>(sizeof(edict_s)));
}

// The inverse of EntityFromOffset. A pointer outside the array answers 0, which is also the
// world's offset, so the caller cannot tell the two apart.
int OffsetOfEntity(const edict_s* e) {
    const int number = R().edicts.NumberOf(e);
    return number < 0 ? 0 : number * static_cast<int>(sizeof(edict_s));
}

int EntityNumber(const edict_s* e) {
    const int number = R().edicts.NumberOf(e);
    // Null quietly gives 0; only a pointer that is set but outside the array is reported, and it
    // gives 0 as well.
    if (number < 0 && e) R().EngineError("EntityNumber: not an edict");
    return number < 0 ? 0 : number;
}

// Unlike EntityFromOffset, which answers any slot in range, this gives null for an unused one.
edict_s* EntityByNumber(int number) { return R().edicts.Used(number); }
int EntityCount() { return R().edicts.UsedCount(); }

// Shared by both sound operations. A null sample ends the call, but a sample that was not
// precached is only reported: the sound is still recorded.
void RecordSound(edict_s* e, bool ambient, const float* position, int channel, const char* sample, float volume,
                 float attenuation, int flags, int pitch) {
    Runtime& r = R();
    if (!sample) {
        r.EngineError(ambient ? "EmitAmbientSound: null sample" : "EmitSound: null sample");
        return;
    }
    // A sentence ("!n") is never precached.
    if (sample[0] != '!' && r.precache.IndexOf("sound", sample) == 0)
        r.EngineError(std::string(ambient ? "EmitAmbientSound" : "EmitSound") + ": sound \"" + sample +
                      "\" not precached");
    SoundRecord s;
    s.frame = r.Frame();
    s.entity = e ? r.edicts.NumberOf(e) : -1;
    s.ambient = ambient;
    s.channel = channel;
    s.sample = sample;
    s.volume = volume;
    s.attenuation = attenuation;
    s.flags = flags;
    s.pitch = pitch;
    // A given position wins over the entity's origin. The origin is read only when the pointer
    // proved to be in the array; otherwise the record keeps its default.
    if (position) s.origin = Vector(position);
    else if (e && s.entity >= 0) s.origin = e->vars.origin;
    r.sounds.push_back(s);
    if (r.soundLog) {
        char line[400];
        // A long sample name cannot overrun the buffer: snprintf cuts the line at 399 characters.
        std::snprintf(line, sizeof(line), "SOUND %s %d ch %d \"%s\" vol %g attn %g flags %d pitch %d at %g %g %g\n",
                      ambient ? "ambient" : "entity", s.entity, channel, sample, static_cast<double>(volume),
                      static_cast<double>(attenuation), flags, pitch, static_cast<double>(s.origin.x),
                      static_cast<double>(s.origin.y), static_cast<double>(s.origin.z));
        r.log.Print(line);
    }
}

// The null position makes RecordSound use the entity's origin.
void EmitSound(edict_s* e, int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
    RecordSound(e, false, nullptr, channel, sample, volume, attenuation, flags, pitch);
}

// The module gives no channel for an ambient sound, so it is recorded on CHAN_STATIC.
void EmitAmbientSound(edict_s* e, const float* position, const char* sample, float volume, float attenuation,
                      int flags, int pitch) {
    RecordSound(e, true, position, CHAN_STATIC, sample, volume, attenuation, flags, pitch);
}

// Map names reach the level loader and file names: 1-31 characters of
// letters, digits, '_', '.', '-', and no "..".
bool SafeMapName(const char* name) {
    if (!name) return false;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > 31 || std::strstr(name, "..")) return false;
    for (const char* c = name; *c; ++c) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                        *c == '_' || *c == '.' || *c == '-';
        if (!ok) return false;
    }
    return true;
}

void StartLevelChange(const char* map, const char* landmark) {
    Runtime& r = R();
    // Recorded before the name is checked, so refused requests are in the list too, with null
    // names stored as empty text.
    r.levelChanges.push_back(LevelChangeRecord{r.Frame(), map ? map : "", landmark ? landmark : ""});
    if (!SafeMapName(map)) {
        r.EngineError(std::string("StartLevelChange: bad map name \"") + (map ? map : "") + "\"");
        return;
    }
    // With level changes switched off the request stays a record only. Past this point map is not
    // null, because SafeMapName refuses null.
    if (!r.performLevelChanges) return;
    r.RequestLevel(map, landmark ? landmark : "", false);
}

void EndSection(const char* name) { R().sections.push_back(name ? name : ""); }

void PlaybackEvent(int flags, const edict_s* invoker, unsigned short eventIndex, float delay, const float* origin,
                   const float* angles, float fparam1, float fparam2, int iparam1, int iparam2, int bparam1,
                   int bparam2) {
    Runtime& r = R();
    // An unknown index is reported, yet the event is still recorded below with that index.
    if (!r.precache.EventPrecached(eventIndex)) {
        char text[96];
        std::snprintf(text, sizeof(text), "PlaybackEvent: event index %u was never precached",
                      static_cast<unsigned>(eventIndex));
        r.EngineError(text);
    }
    EventRecord ev;
    ev.frame = r.Frame();
    ev.flags = flags;
    // -1 stands for no invoker as well as for a pointer outside the array.
    ev.invoker = invoker ? r.edicts.NumberOf(invoker) : -1;
    ev.index = eventIndex;
    ev.delay = delay;
    if (origin) ev.origin = Vector(origin);
    if (angles) ev.angles = Vector(angles);
    ev.fparam1 = fparam1;
    ev.fparam2 = fparam2;
    ev.iparam1 = iparam1;
    ev.iparam2 = iparam2;
    ev.bparam1 = bparam1;
    ev.bparam2 = bparam2;
    r.events.push_back(ev);
}

std::uint32_t FunctionFromName(const char* name) { return R().FunctionFromName(name); }
const char* NameFromFunction(std::uint32_t function) { return R().NameFromFunction(function); }

int EntityIllumination(edict_s* e) {
    Runtime& r = R();
    const auto set = r.illuminationOverrides.find(r.edicts.NumberOf(e));
    // 128 is the answer for an edict without an override under its number.
    return set == r.illuminationOverrides.end() ? 128 : set->second;
}

}  // namespace

void FillEngineTable(enginefuncs_s& t) {
    // Clearing comes first: a slot that none of the fill functions sets is then null, and a later
    // clear would wipe what they had bound.
    t = enginefuncs_s{};
    t.PrecacheModel = PrecacheModel;
    t.PrecacheSound = PrecacheSound;
    t.SetModel = SetModel;
    t.ModelIndex = ModelIndex;
    t.SetSize = SetSize;
    t.StartLevelChange = StartLevelChange;
    t.CreateEntity = CreateEntity;
    t.RemoveEntity = RemoveEntity;
    t.CreateNamedEntity = CreateNamedEntity;
    t.SetOrigin = SetOrigin;
    t.EmitSound = EmitSound;
    t.EmitAmbientSound = EmitAmbientSound;
    t.AllocEntityPrivateData = AllocEntityPrivateData;
    t.AllocString = AllocString;
    t.EntityFromOffset = EntityFromOffset;
    t.OffsetOfEntity = OffsetOfEntity;
    t.EntityNumber = EntityNumber;
    t.EntityByNumber = EntityByNumber;
    t.FunctionFromName = FunctionFromName;
    t.NameFromFunction = NameFromFunction;
    t.EndSection = EndSection;
    t.EntityCount = EntityCount;
    t.PrecacheEvent = PrecacheEvent;
    t.PlaybackEvent = PlaybackEvent;
    t.EntityIllumination = EntityIllumination;
    FillWorldOperations(t);
    FillMiscOperations(t);
    FillModelOperations(t);  // models.cpp
}

}  // namespace host
