// The network build: every frame, for every client in the game, the module
// chooses what the client sees (SetupVisibility, AddToFullPack), fills its
// own data (UpdateClientData) and its predicted weapons (GetWeaponData);
// each packed entity then goes through the delta encoder the module
// registered for its kind, with the state the client had before. Nothing
// is transmitted: the host keeps the last picture of each client.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "clients.h"
#include "common/const.h"
#include "runtime.h"

namespace host {

namespace {

// One comparable piece of entity_state_s: the name the module looks it up by, and its byte range
// within the struct.
struct FieldSpec {
    const char* name;
    std::size_t offset;
    int size;
};

// The name is the member's own spelling, so renaming a member also changes what FindDeltaField
// matches. The member is compared as a whole, arrays included.
#define DELTA_FIELD(field) {#field, offsetof(entity_state_s, field), static_cast<int>(sizeof(entity_state_s::field))}
// Splits a vector into three 4-byte floats, so that a change along one axis marks only that
// component: origin[2] lies 8 bytes after origin[0].
#define DELTA_VECTOR(field)                                   \
    {#field "[0]", offsetof(entity_state_s, field), 4},       \
        {#field "[1]", offsetof(entity_state_s, field) + 4, 4}, \
        {#field "[2]", offsetof(entity_state_s, field) + 8, 4}
#define DELTA_BYTE(field, i) {#field "[" #i "]", offsetof(entity_state_s, field) + (i), 1}

// The fields of an entity state on the wire; the three descriptions share them.
constexpr FieldSpec kEntityFields[] = {
    DELTA_FIELD(entity_type), DELTA_VECTOR(origin),      DELTA_VECTOR(angles),      DELTA_FIELD(modelindex),
    DELTA_FIELD(sequence),    DELTA_FIELD(frame),        DELTA_FIELD(colormap),     DELTA_FIELD(skin),
    DELTA_FIELD(solid),       DELTA_FIELD(effects),      DELTA_FIELD(scale),        DELTA_FIELD(extra_flags),
    DELTA_FIELD(rendercolor), DELTA_FIELD(rendermode),   DELTA_FIELD(renderamt),    DELTA_FIELD(renderfx),
    DELTA_FIELD(movetype),    DELTA_FIELD(animtime),     DELTA_FIELD(framerate),    DELTA_FIELD(body),
    DELTA_BYTE(controller, 0), DELTA_BYTE(controller, 1), DELTA_BYTE(controller, 2), DELTA_BYTE(controller, 3),
    DELTA_BYTE(blending, 0),  DELTA_BYTE(blending, 1),   DELTA_VECTOR(mins),        DELTA_VECTOR(maxs),
    DELTA_FIELD(aiment),      DELTA_FIELD(owner),        DELTA_FIELD(friction),     DELTA_FIELD(gravity),
    DELTA_FIELD(player_class), DELTA_FIELD(health),      DELTA_FIELD(is_spectator), DELTA_FIELD(weaponmodel),
    DELTA_FIELD(gait_sequence), DELTA_VECTOR(basevelocity), DELTA_FIELD(hull),      DELTA_VECTOR(beam_start),
    DELTA_VECTOR(beam_end),   DELTA_FIELD(impact_time),  DELTA_FIELD(start_time),
};
#undef DELTA_FIELD
#undef DELTA_VECTOR
#undef DELTA_BYTE
constexpr int kEntityFieldCount = static_cast<int>(sizeof(kEntityFields) / sizeof(kEntityFields[0]));

// Which description and encoder a packed entity goes through.
enum DeltaKind { kEntityDelta = 0, kPlayerDelta = 1, kCustomDelta = 2 };
// Both name tables are indexed by DeltaKind and must keep its order. A module's encoder runs only
// if it was registered under one of the names in kEncoderNames.
constexpr const char* kDescriptionNames[] = {"entity_state_t", "entity_state_player_t", "custom_entity_state_t"};
constexpr const char* kEncoderNames[] = {"Entity_Encode", "Player_Encode", "Custom_Encode"};

// delta.fields points into the same object's fields array, so a copied Description would still
// refer to the original's fields.
struct Description {
    delta_s delta{};
    delta_field_s fields[kEntityFieldCount]{};
};
// Shared by all clients and entities: the flags hold only the current entity's result and are
// rewritten before each encoder runs.
Description g_descriptions[3];
bool g_descriptionsReady = false;
PackedEntity* g_encoding = nullptr;  // whose encoder runs, for the field switches

// Builds the three descriptions once. Names, offsets and sizes stay fixed afterwards, so an index
// the module got from FindDeltaField remains valid for later frames.
void PrepareDescriptions() {
    if (g_descriptionsReady) return;
    g_descriptionsReady = true;
    for (int k = 0; k < 3; ++k) {
        Description& d = g_descriptions[k];
        std::snprintf(d.delta.name, sizeof(d.delta.name), "%s", kDescriptionNames[k]);
        d.delta.field_count = kEntityFieldCount;
        d.delta.fields = d.fields;
        for (int i = 0; i < kEntityFieldCount; ++i) {
            std::snprintf(d.fields[i].name, sizeof(d.fields[i].name), "%s", kEntityFields[i].name);
            d.fields[i].offset = static_cast<int>(kEntityFields[i].offset);
            d.fields[i].size = kEntityFields[i].size;
            d.fields[i].bits = kEntityFields[i].size * 8;
        }
    }
}

// Needs a live Runtime, since the instance is dereferenced without a check.
Runtime& R() { return *Runtime::Instance(); }

// Guards both field switches. The -1 that FindDeltaField returns for an unknown name is dropped
// silently, while any other bad index, such as field_count itself, is reported as an engine error.
bool FieldIndexOk(delta_s* d, int index, const char* operation) {
    if (index == -1) return false;  // a field the module did not find: ignored
    if (!d || index < 0 || index >= d->field_count) {
        char text[96];
        std::snprintf(text, sizeof(text), "%s: field index %d out of range", operation, index);
        R().EngineError(text);
        return false;
    }
    return true;
}

}  // namespace

struct NetworkOps {
    static void AddDeltaEncoder(const char* name, DeltaEncoderFn encoder) {
        Runtime& r = R();
        // Each call is logged, even one with a null name or encoder; only a usable pair reaches
        // the map that BuildFor searches. Registering a name again replaces its encoder.
        r.deltaEncoders.push_back(name ? name : "");
        if (name && *name && encoder) r.clients.encoders_[name] = encoder;
    }

    static int GetCurrentPlayer() { return R().currentPlayer; }

    static int FindDeltaField(delta_s* d, const char* name) {
        int index = -1;
        if (d && name) {
            for (int i = 0; i < d->field_count; ++i)
                if (std::strcmp(d->fields[i].name, name) == 0) {
                    index = i;
                    break;
                }
        }
        // Failed lookups are recorded too, with index -1.
        R().Record("FindDeltaField", {static_cast<float>(index)}, std::string(d ? d->name : "") + " " + (name ? name : ""));
        return index;
    }

    // Called by the module from inside its encoder to force a field out, even one whose bytes did
    // not change. Setting clears an earlier unset and the reverse, so the last switch on a field
    // wins.
    static void SetDeltaFieldByIndex(delta_s* d, int index) {
        if (!FieldIndexOk(d, index, "SetDeltaFieldByIndex")) return;
        d->fields[index].flags = (d->fields[index].flags | FDT_MARK) & ~FDT_UNSET;
        // g_encoding is null outside an encoder run; then only the flag changes. Repeated calls
        // add repeated entries.
        if (g_encoding) g_encoding->setFields.push_back(index);
    }

    static void UnsetDeltaFieldByIndex(delta_s* d, int index) {
        if (!FieldIndexOk(d, index, "UnsetDeltaFieldByIndex")) return;
        d->fields[index].flags = (d->fields[index].flags & ~FDT_MARK) | FDT_UNSET;
        if (g_encoding) g_encoding->unsetFields.push_back(index);
    }
};

void FillNetworkOperations(enginefuncs_s& t) {
    t.AddDeltaEncoder = NetworkOps::AddDeltaEncoder;
    t.GetCurrentPlayer = NetworkOps::GetCurrentPlayer;
    t.FindDeltaField = NetworkOps::FindDeltaField;
    t.SetDeltaFieldByIndex = NetworkOps::SetDeltaFieldByIndex;
    t.UnsetDeltaFieldByIndex = NetworkOps::UnsetDeltaFieldByIndex;
}

// Null when the number is out of range or the entity got no baseline. The pointer goes into
// baselines_, whose contents CreateBaselines replaces.
const entity_state_s* Clients::Baseline(int number) const {
    if (number < 0 || number >= static_cast<int>(hasBaseline_.size()) || !hasBaseline_[static_cast<std::size_t>(number)])
        return nullptr;
    return &baselines_[static_cast<std::size_t>(number)];
}

// Lets the module fill a starting state for each player slot in use and each entity with a model.
// BuildFor measures against it when a client has no state from its previous picture.
void Clients::CreateBaselines() {
    const auto count = static_cast<std::size_t>(r_.edicts.Max());
    baselines_.assign(count, entity_state_s{});
    // Cleared before the early return, so a module without CreateBaseline leaves no baselines from
    // an earlier call.
    hasBaseline_.assign(count, false);
    if (!r_.entries.CreateBaseline) return;
    const int playerModel = r_.precache.IndexOf("model", "models/player.mdl");
    // The default player box, used unless the module overwrites it with its own bounds for hull 0.
    float mins[3] = {-16.f, -16.f, -36.f}, maxs[3] = {16.f, 16.f, 36.f};
    if (r_.entries.GetHullBounds) r_.entries.GetHullBounds(0, mins, maxs);
    const int highest = r_.edicts.HighestUsed();
    for (int n = 0; n <= highest; ++n) {
        edict_s* e = r_.edicts.Used(n);
        if (!e) continue;
        const bool player = n >= 1 && n <= r_.edicts.MaxClients();
        if (!player && e->vars.modelindex == 0) continue;  // nothing to draw
        r_.entries.CreateBaseline(player ? 1 : 0, n, &baselines_[static_cast<std::size_t>(n)], e, playerModel,
                                  Vector(mins), Vector(maxs));
        hasBaseline_[static_cast<std::size_t>(n)] = true;
    }
    if (r_.entries.CreateInstancedBaselines) r_.entries.CreateInstancedBaselines();
}

// Client slots count from 1. InServer is asked again just before each build, because module code
// run for one client may drop another. currentPlayer is reset here because BuildFor can return
// early.
void Clients::BuildNetwork() {
    if (!r_.LevelActive()) return;
    PrepareDescriptions();
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
        if (InServer(i)) BuildFor(i);
    r_.currentPlayer = -1;
}

// Builds one client's picture in order: visibility, entity states, deltas, then client and weapon
// data. The deltas wait until all entities are packed, and each step may end the build if the
// client is gone.
void Clients::BuildFor(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    edict_s* client = r_.edicts.At(slot);
    const int serial = client->serial_number;
    // Module callbacks can drop this client or let the slot be taken by another. The serial number
    // catches the second case, where InServer alone would still say yes.
    auto gone = [&] { return !InServer(slot) || client->serial_number != serial; };
    NetworkPicture& p = s.picture;
    // Must be read before p.frame is overwritten: it tells which stored states belong to the
    // client's last picture.
    const int previous = p.frame;
    const auto count = static_cast<std::size_t>(r_.edicts.Max());
    // A different entity limit makes the stored states unusable, so all are reset and marked with
    // frame -1, meaning never sent.
    if (s.lastSent.size() != count) {
        s.lastSent.assign(count, entity_state_s{});
        s.lastSentFrame.assign(count, -1);
    }

    p.frame = r_.Frame() - 1;  // the frame just run
    p.entities.clear();
    p.fullPackCalls = 0;
    // The module sees a zero-based player number: slot 1 is player 0, and -1 means that no client
    // is being built.
    r_.currentPlayer = slot - 1;

    const int viewNumber = ViewEntity(slot);
    // A view entity number of 0 or less is handed to the module as null.
    edict_s* view = viewNumber > 0 ? r_.edicts.At(viewNumber) : nullptr;
    unsigned char* pvs = nullptr;
    unsigned char* pas = nullptr;
    // The module may leave either set null. The first is passed on to AddToFullPack, while for the
    // second only its presence is recorded.
    if (r_.entries.SetupVisibility) r_.entries.SetupVisibility(view, client, &pvs, &pas);
    if (gone()) return;
    p.viewEntity = viewNumber;
    p.visibleSet = pvs != nullptr;
    p.audibleSet = pas != nullptr;
    p.hostFlags = s.predicts ? 1 : 0;

    if (r_.entries.AddToFullPack) {
        const int highest = r_.edicts.HighestUsed();
        for (int n = 0; n <= highest; ++n) {
            edict_s* e = r_.edicts.Used(n);
            if (!e) continue;
            const bool player = n >= 1 && n <= r_.edicts.MaxClients();
            if (player && !InServer(n)) continue;  // a slot still connecting
            // Starts from zero for each entity, so fields the module leaves alone hold no values
            // from the one before.
            entity_state_s state{};
            ++p.fullPackCalls;
            if (r_.entries.AddToFullPack(&state, n, e, client, p.hostFlags, player ? 1 : 0, pvs)) {
                PackedEntity packed;
                packed.number = n;
                packed.state = state;
                p.entities.push_back(std::move(packed));
            }
            if (gone()) return;
        }
    }

    // Each entity's delta from what this client had: last picture, else the baseline.
    for (PackedEntity& packed : p.entities) {
        const auto n = static_cast<std::size_t>(packed.number);
        const entity_state_s* from = nullptr;
        // With a previous picture at frame 41, an entity last sent at 41 is compared with that
        // state; one last sent at 40 had left the picture and starts from its baseline again. The
        // check for previous >= 0 keeps -1 from matching the never-sent mark.
        if (previous >= 0 && s.lastSentFrame[n] == previous) from = &s.lastSent[n];
        else if (const entity_state_s* base = Baseline(packed.number)) from = base;
        static const entity_state_s kNothing{};
        // Without a baseline the delta is taken from an all-zero state, so just the nonzero fields
        // are marked.
        if (!from) from = &kNothing;

        // The player range is tested first, so a player slot uses the player encoder whatever its
        // entity_type. With 32 clients, entity 5 is a player, and entity 33 is custom if it is a
        // beam and ordinary otherwise.
        const int kind = packed.number >= 1 && packed.number <= r_.edicts.MaxClients()
                             ? kPlayerDelta
                             : packed.state.entity_type == ENTITY_BEAM ? kCustomDelta : kEntityDelta;
        Description& d = g_descriptions[kind];
        const auto* fromBytes = reinterpret_cast<const unsigned char*>(from);
        const auto* toBytes = reinterpret_cast<const unsigned char*>(&packed.state);
        for (int i = 0; i < d.delta.field_count; ++i) {
            const delta_field_s& f = d.fields[i];
            // The comparison is bytewise, so a float going from 0 to -0 counts as a change.
            const bool differs = std::memcmp(fromBytes + f.offset, toBytes + f.offset, static_cast<std::size_t>(f.size)) != 0;
            d.fields[i].flags = differs ? FDT_MARK : 0;
        }
        // These marks are the encoder's starting point, which it may alter through the field
        // switches. With no encoder registered for the kind, the state is still stored below.
        const auto encoder = encoders_.find(kEncoderNames[kind]);
        if (encoder != encoders_.end()) {
            packed.encoder = kEncoderNames[kind];
            // Set just around the call, so that the switches log their indices on this entity and
            // not on one encoded earlier.
            g_encoding = &packed;
            encoder->second(&d.delta, fromBytes, toBytes);
            g_encoding = nullptr;
            if (gone()) return;
        }
        s.lastSent[n] = packed.state;
        // Stamping the state with this picture's frame is what lets the next build accept it as
        // the base.
        s.lastSentFrame[n] = p.frame;
    }

    p.clientData = clientdata_s{};
    // Records whether the client predicts its weapons; GetWeaponData is called below either way.
    p.sendWeapons = s.predicts;
    if (r_.entries.UpdateClientData) r_.entries.UpdateClientData(client, s.predicts ? 1 : 0, &p.clientData);
    if (gone()) return;
    // Cleared first, so weapons the module does not fill in this time do not keep last frame's
    // data.
    p.weapons.fill(weapon_data_s{});
    if (r_.entries.GetWeaponData) r_.entries.GetWeaponData(client, p.weapons.data());
}

}  // namespace host
