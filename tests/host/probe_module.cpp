// A tiny module for testing the host's own mechanics without game logic.
// Its entities ("probe", and the world) are steered by their own edict
// records, which the test writes directly:
//   user_int1  thinks counted          user_float1  gpGlobals->time at the last think
//   user_int2  what a think does (ThinkMode)
//   user_int3  touches counted         user_edict3  the last toucher
//   user_int4  what a touch does (TouchMode)
//   user_edict1 the victim of ThinkRemoveOther; user_edict2 what ThinkCreate made
//   user_float2 gpGlobals->frame_time at the last think
//   at a touch: user_vec1 its own velocity, user_vec2 the other's velocity,
//   user_vec3 gpGlobals->trace_plane_normal, user_float3 trace_fraction
//   user_float4 Blocked calls counted  user_edict4  the last blocker
// Keys it knows (besides the engine's): "mode", "touchmode", "delay" (nextthink =
// time + delay), "solid", "movetype", "origin", "mins", "maxs", "targetname",
// "target", "netname", "spawnresult" (-1 asks to be removed), "model" (set in
// Spawn: brush models "*N" take their bounds), "skin", "precache" (PrecacheModel of
// the value at once).
// Think modes 8 and 9 precache the model named by netname, and play the event
// whose index is in frags.
// Everything the host calls is appended to probe_log ("init;", "key:CLASS:KEY;",
// "spawn:N;", "activate:COUNT:MAX;", "encoders;", "blocked:PUSHER:BLOCKER;",
// "resetglobals;", "parmsnew;", "parmschange:MAP;" -- the last fills one level connection).
// Client entry points append to probe_client_log instead ("connect:N:NAME:ADDRESS;",
// "putin:N:TIME;", "disconnect:N;", "kill:N;", "command:N:ARGC:ARGV0[:ARGV1];",
// "userinfo:N:NETNAME:INFONAME;"); ClientConnect refuses the name "reject_me".
// Client commands it acts on: "send_drop" (SendClientCommand "drop\n"), "ban_me"
// (ServerCommand "banid 0 <auth id> kick"), "weapon_list ID NAME" (a "WeaponList"
// user message of that weapon to the client), "precache NAME" (PrecacheSound NAME).
// The weapons a client holds are set in probe_arms (ProbeArms): with any owned, the
// client data and weapon records describe them instead of the one fixed record.
// Per-frame calls are counted in probe_counts (ProbeCount). AddToFullPack sends every entity with a model and
// every player; the encoders unset "origin[0]" of every delta.
// Built twice: PROBE_REFUSE makes GetEntityAPI2 refuse every version.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "common/engine_api.h"
#include "common/entry_api.h"
#include "common/network.h"
#include "common/platform.h"
#include "common/savedata.h"

#define PROBE_EXPORT SORREL_EXPORT
// The probe's records, read by the tests through the module's symbols.
#define PROBE_SHARED SORREL_SAVED_FN

namespace {

enginefuncs_s g_engine;
globalvars_t* g_globals = nullptr;

enum ThinkMode {
    ThinkCount = 0,
    ThinkRemoveSelf = 1,
    ThinkRemoveOther = 2,
    ThinkAgainNow = 3,
    ThinkKillFlag = 4,
    ThinkChain = 5,  // nextthink = time + 0.1 every time
    ThinkCreate = 6,
    SpawnRemoveSelf = 7,  // RemoveEntity inside its own Spawn
    ThinkPrecache = 8,    // PrecacheModel(netname)
    ThinkPlayEvent = 9,   // PlaybackEvent of the index in frags
};

enum TouchMode { TouchCount = 0, TouchRemoveSelf = 1, TouchStop = 2, TouchKillFlag = 3 };

struct ProbeObject {
    int marker;
};

}  // namespace

// Counters of the per-frame client calls, by ProbeCount.
enum ProbeCount {
    CountPreThink,
    CountPostThink,
    CountCmdStart,
    CountCmdEnd,
    CountFullPack,
    CountClientData,
    CountWeaponData,
    CountVisibility,
    CountBaseline,
    CountInstanced,
    CountEncode,
    CountSlots
};

extern "C" {
// What every client holds, for the client data and weapon records.
struct ProbeArms {
    int owned;      // weapon id bits; 0: the one fixed record of id 2
    int active;     // the weapon in hand (sent with prediction on)
    int ammoIndex;  // its primary ammunition type, -1 none
    int reserve;    // its reserve
    int clip[32];   // clip by weapon id
};
PROBE_SHARED ProbeArms probe_arms;
PROBE_SHARED char probe_client_log[16384];
PROBE_SHARED int probe_counts[CountSlots];
PROBE_SHARED unsigned probe_last_seed;
PROBE_SHARED char probe_log[8192];
PROBE_SHARED int probe_pm_calls;
PROBE_SHARED int probe_start_frames;
}

namespace {

void Log(const char* text) {
    const std::size_t used = std::strlen(probe_log);
    std::snprintf(probe_log + used, sizeof(probe_log) - used, "%s", text);
}

int Number(const edict_s* e) { return g_engine.EntityNumber(e); }

void ParseVector(const char* text, Vector& out) {
    out = Vector();
    std::sscanf(text, "%f %f %f", &out.x, &out.y, &out.z);
}

void GameInit() { Log("init;"); }

int Spawn(edict_s* e) {
    char line[32];
    std::snprintf(line, sizeof(line), "spawn:%d;", Number(e));
    Log(line);
    if (e->vars.user_int2 == SpawnRemoveSelf) {
        g_engine.RemoveEntity(e);
        return 0;
    }
    if (e->vars.model) g_engine.SetModel(e, g_globals->string_base + e->vars.model);
    if (e->vars.solid != 0 || !e->vars.mins.IsZero() || !e->vars.maxs.IsZero())
        g_engine.SetSize(e, e->vars.mins, e->vars.maxs);
    g_engine.SetOrigin(e, e->vars.origin);
    return e->vars.impulse == -1 ? -1 : 0;
}

void Think(edict_s* e) {
    entvars_s& v = e->vars;
    ++v.user_int1;
    v.user_float1 = g_globals->time;
    v.user_float2 = g_globals->frame_time;
    switch (v.user_int2) {
        case ThinkRemoveSelf: g_engine.RemoveEntity(e); break;
        case ThinkRemoveOther:
            if (v.user_edict1) g_engine.RemoveEntity(v.user_edict1);
            break;
        case ThinkAgainNow: v.nextthink = g_globals->time; break;
        case ThinkKillFlag: v.flags |= FL_KILLME; break;
        case ThinkChain: v.nextthink = g_globals->time + 0.1f; break;
        case ThinkCreate: v.user_edict2 = g_engine.CreateEntity(); break;
        case ThinkPrecache:
            v.user_float3 = static_cast<float>(g_engine.PrecacheModel(g_globals->string_base + v.netname));
            break;
        case ThinkPlayEvent:
            g_engine.PlaybackEvent(0, e, static_cast<unsigned short>(v.frags), 0.f, v.origin, v.angles, 0.f, 0.f, 0, 0, 0, 0);
            break;
        default: break;
    }
}

void Touch(edict_s* touched, edict_s* other) {
    entvars_s& v = touched->vars;
    ++v.user_int3;
    v.user_edict3 = other;
    v.user_vec1 = v.velocity;
    v.user_vec2 = other ? other->vars.velocity : Vector();
    v.user_vec3 = g_globals->trace_plane_normal;
    v.user_float3 = g_globals->trace_fraction;
    switch (v.user_int4) {
        case TouchRemoveSelf: g_engine.RemoveEntity(touched); break;
        case TouchStop: v.velocity = Vector(); break;
        case TouchKillFlag: v.flags |= FL_KILLME; break;
        default: break;
    }
}

void Blocked(edict_s* pusher, edict_s* other) {
    char line[48];
    std::snprintf(line, sizeof(line), "blocked:%d:%d;", Number(pusher), other ? Number(other) : -1);
    Log(line);
    pusher->vars.user_float4 += 1.f;
    pusher->vars.user_edict4 = other;
}

void KeyValue(edict_s* e, KeyValueData_s* kv) {
    char line[160];
    std::snprintf(line, sizeof(line), "key:%s:%s;", kv->class_name ? kv->class_name : "", kv->key_name);
    Log(line);
    entvars_s& v = e->vars;
    const char* key = kv->key_name;
    const char* value = kv->value;
    kv->handled = 1;
    if (!std::strcmp(key, "mode")) v.user_int2 = std::atoi(value);
    else if (!std::strcmp(key, "touchmode")) v.user_int4 = std::atoi(value);
    else if (!std::strcmp(key, "delay")) v.nextthink = g_globals->time + static_cast<float>(std::atof(value));
    else if (!std::strcmp(key, "solid")) v.solid = std::atoi(value);
    else if (!std::strcmp(key, "movetype")) v.movetype = std::atoi(value);
    else if (!std::strcmp(key, "origin")) ParseVector(value, v.origin);
    else if (!std::strcmp(key, "mins")) ParseVector(value, v.mins);
    else if (!std::strcmp(key, "maxs")) ParseVector(value, v.maxs);
    else if (!std::strcmp(key, "targetname")) v.targetname = g_engine.AllocString(value);
    else if (!std::strcmp(key, "target")) v.target = g_engine.AllocString(value);
    else if (!std::strcmp(key, "netname")) v.netname = g_engine.AllocString(value);
    else if (!std::strcmp(key, "spawnresult")) v.impulse = std::atoi(value);
    else if (!std::strcmp(key, "model")) v.model = g_engine.AllocString(value);
    else if (!std::strcmp(key, "skin")) v.skin = std::atoi(value);
    else if (!std::strcmp(key, "precache")) v.user_float3 = static_cast<float>(g_engine.PrecacheModel(value));
    else kv->handled = 0;
}

void CollisionBox(edict_s* e) {
    e->vars.absmin = e->vars.origin + e->vars.mins;
    e->vars.absmax = e->vars.origin + e->vars.maxs;
}

void Activate(edict_s*, int count, int maxClients) {
    char line[48];
    std::snprintf(line, sizeof(line), "activate:%d:%d;", count, maxClients);
    Log(line);
}

void Create(entvars_s* vars);

void ClientLog(const char* text) {
    const std::size_t used = std::strlen(probe_client_log);
    std::snprintf(probe_client_log + used, sizeof(probe_client_log) - used, "%s", text);
}

const char* Text(string_t handle) { return handle ? g_globals->string_base + handle : ""; }

int Connect(edict_s* e, const char* name, const char* address, char reject[128]) {
    char line[200];
    std::snprintf(line, sizeof(line), "connect:%d:%s:%s;", Number(e), name, address);
    ClientLog(line);
    if (std::strcmp(name, "reject_me") == 0) {
        std::snprintf(reject, 128, "%s", "probe says no");
        return 0;
    }
    return 1;
}

void PutIn(edict_s* e) {
    char line[64];
    std::snprintf(line, sizeof(line), "putin:%d:%g;", Number(e), static_cast<double>(g_globals->time));
    ClientLog(line);
    Create(&e->vars);
    e->vars.flags |= FL_CLIENT;
    e->vars.solid = SOLID_SLIDEBOX;
    const Vector mins(-16, -16, -36), maxs(16, 16, 36);
    g_engine.SetSize(e, mins, maxs);
}

void Disconnect(edict_s* e) {
    char line[48];
    std::snprintf(line, sizeof(line), "disconnect:%d;", Number(e));
    ClientLog(line);
}

void Kill(edict_s* e) {
    char line[48];
    std::snprintf(line, sizeof(line), "kill:%d;", Number(e));
    ClientLog(line);
}

void Command(edict_s* e) {
    const int argc = g_engine.CommandArgc();
    char line[160];
    if (argc > 1)
        std::snprintf(line, sizeof(line), "command:%d:%d:%.40s:%.40s;", Number(e), argc, g_engine.CommandArgv(0),
                      g_engine.CommandArgv(1));
    else
        std::snprintf(line, sizeof(line), "command:%d:%d:%.40s;", Number(e), argc, g_engine.CommandArgv(0));
    ClientLog(line);
    if (!std::strcmp(g_engine.CommandArgv(0), "send_drop")) g_engine.SendClientCommand(e, "drop\n");
    if (!std::strcmp(g_engine.CommandArgv(0), "weapon_list") && argc > 2) {
        // The weapon list layout: name, ammunition 1 and its maximum, ammunition 2
        // and its maximum, slot, position, id, flags.
        const int id = std::atoi(g_engine.CommandArgv(1));
        g_engine.MessageBegin(MSG_ONE, g_engine.RegisterUserMessage("WeaponList", -1), nullptr, e);
        g_engine.MessageWriteString(g_engine.CommandArgv(2));
        const int bytes[] = {1, 100, -1, -1, 0, 0, id, 0};
        for (int value : bytes) g_engine.MessageWriteByte(value);
        g_engine.MessageEnd();
    }
    if (!std::strcmp(g_engine.CommandArgv(0), "precache")) g_engine.PrecacheSound(g_engine.CommandArgv(1));
    if (!std::strcmp(g_engine.CommandArgv(0), "ban_me")) {
        char ban[96];
        std::snprintf(ban, sizeof(ban), "banid 0 %s kick\n", g_engine.GetPlayerAuthId(e));
        g_engine.ServerCommand(ban);
    }
}

void UserInfo(edict_s* e, char* info) {
    char line[160];
    std::snprintf(line, sizeof(line), "userinfo:%d:%s:%s;", Number(e), Text(e->vars.netname),
                  g_engine.InfoKeyValue(info, "name"));
    ClientLog(line);
}

void PreThink(edict_s*) { ++probe_counts[CountPreThink]; }
void PostThink(edict_s*) { ++probe_counts[CountPostThink]; }
void CmdStart(const edict_s*, const usercmd_s*, unsigned seed) {
    ++probe_counts[CountCmdStart];
    probe_last_seed = seed;
}
void CmdEnd(const edict_s*) { ++probe_counts[CountCmdEnd]; }

void Visibility(edict_s* view, edict_s* client, unsigned char** pvs, unsigned char** pas) {
    ++probe_counts[CountVisibility];
    const edict_s* eye = view ? view : client;
    const Vector at = eye->vars.origin + eye->vars.view_ofs;
    *pvs = g_engine.GetVisibleSet(at);
    *pas = g_engine.GetAudibleSet(at);
}

int FullPack(entity_state_s* state, int number, edict_s* e, edict_s* host, int, int player, unsigned char* set) {
    ++probe_counts[CountFullPack];
    if (!player && e->vars.modelindex == 0) return 0;
    if (e != host && !g_engine.CheckVisibility(e, set)) return 0;
    *state = entity_state_s{};
    state->entity_type = ENTITY_NORMAL;
    state->index = number;
    state->origin = e->vars.origin;
    state->modelindex = e->vars.modelindex;
    state->health = static_cast<int>(e->vars.health);
    return 1;
}

void ClientData(const edict_s* e, int sendWeapons, clientdata_s* data) {
    ++probe_counts[CountClientData];
    data->origin = e->vars.origin;
    data->flags = e->vars.flags;
    data->next_attack = sendWeapons ? 1.5f : 0.f;
    data->weapons = probe_arms.owned;
    if (sendWeapons && probe_arms.owned) {
        data->active_weapon_id = probe_arms.active;
        data->user_vec4 = Vector(static_cast<float>(probe_arms.ammoIndex), static_cast<float>(probe_arms.reserve), 0.f);
    }
}

int WeaponData(edict_s*, weapon_data_s* records) {
    ++probe_counts[CountWeaponData];
    if (!probe_arms.owned) {
        records[2].weapon_id = 2;
        records[2].clip = 7;
        return 1;
    }
    for (int id = 1; id < 32; ++id) {
        if ((static_cast<unsigned>(probe_arms.owned) & (1u << id)) == 0) continue;
        records[id].weapon_id = id;
        records[id].clip = probe_arms.clip[id];
    }
    return 1;
}

void Baseline(int, int number, entity_state_s* baseline, edict_s* e, int, Vector, Vector) {
    ++probe_counts[CountBaseline];
    baseline->index = number;
    baseline->origin = e->vars.origin;
}

void Instanced() { ++probe_counts[CountInstanced]; }

void Encode(delta_s* description, const unsigned char*, const unsigned char*) {
    ++probe_counts[CountEncode];
    g_engine.UnsetDeltaFieldByIndex(description, g_engine.FindDeltaField(description, "origin[0]"));
    g_engine.SetDeltaFieldByIndex(description, g_engine.FindDeltaField(description, "no_such_field"));
}

void Encoders() {
    Log("encoders;");
    g_engine.AddDeltaEncoder("Entity_Encode", Encode);
    g_engine.AddDeltaEncoder("Custom_Encode", Encode);
    g_engine.AddDeltaEncoder("Player_Encode", Encode);
}
void StartFrame() { ++probe_start_frames; }

void ResetGlobals() { Log("resetglobals;"); }
void ParmsNew() { Log("parmsnew;"); }
// A level change: the level list the engine handed over gets one connection.
void ParmsChange() {
    saverestore_s* save = g_globals->save_data;
    char line[96];
    std::snprintf(line, sizeof(line), "parmschange:%s;", save ? save->szCurrentMapName : "none");
    Log(line);
    if (!save) return;
    std::snprintf(save->levelList[0].mapName, sizeof(save->levelList[0].mapName), "%s", "nextmap");
    std::snprintf(save->levelList[0].landmarkName, sizeof(save->levelList[0].landmarkName), "%s", "door");
    save->connectionCount = 1;
}

void Fill(entry_table_s* table) {
    *table = entry_table_s{};
    table->ResetGlobalState = ResetGlobals;
    table->ParmsNewLevel = ParmsNew;
    table->ParmsChangeLevel = ParmsChange;
    table->GameDLLInit = GameInit;
    table->DispatchSpawn = Spawn;
    table->DispatchThink = Think;
    table->DispatchTouch = Touch;
    table->DispatchBlocked = Blocked;
    table->DispatchKeyValue = KeyValue;
    table->DispatchObjectCollsionBox = CollisionBox;
    table->ServerActivate = Activate;
    table->RegisterEncoders = Encoders;
    table->StartFrame = StartFrame;
    table->ClientConnect = Connect;
    table->ClientPutInServer = PutIn;
    table->ClientDisconnect = Disconnect;
    table->ClientKill = Kill;
    table->ClientCommand = Command;
    table->ClientUserInfoChanged = UserInfo;
    table->PlayerPreThink = PreThink;
    table->PlayerPostThink = PostThink;
    table->CmdStart = CmdStart;
    table->CmdEnd = CmdEnd;
    table->SetupVisibility = Visibility;
    table->AddToFullPack = FullPack;
    table->UpdateClientData = ClientData;
    table->GetWeaponData = WeaponData;
    table->CreateBaseline = Baseline;
    table->CreateInstancedBaselines = Instanced;
}

void Create(entvars_s* vars) {
    edict_s* e = vars->containing_edict;
    if (!e->private_data) static_cast<ProbeObject*>(g_engine.AllocEntityPrivateData(e, sizeof(ProbeObject)))->marker = 1;
}

}  // namespace

PROBE_EXPORT void SORREL_BINDING_CALL GiveFnptrsToDll(enginefuncs_s* engine, globalvars_t* globals) {
    std::memcpy(&g_engine, engine, sizeof(g_engine));
    g_globals = globals;
}

PROBE_EXPORT int GetEntityAPI(entry_table_s* table, int version) {
    if (!table || version != INTERFACE_VERSION) return 0;
    Fill(table);
    return 1;
}

PROBE_EXPORT int GetEntityAPI2(entry_table_s* table, int* version) {
#if defined(PROBE_REFUSE)
    if (version) *version = INTERFACE_VERSION + 1;
    (void)table;
    return 0;
#else
    if (!table || !version || *version != INTERFACE_VERSION) {
        if (version) *version = INTERFACE_VERSION;
        return 0;
    }
    Fill(table);
    return 1;
#endif
}

// Factories.
PROBE_EXPORT void worldspawn(entvars_s* vars) { Create(vars); }
PROBE_EXPORT void probe(entvars_s* vars) { Create(vars); }
// Shaped like a factory, but movement functions must never be called as one.
PROBE_EXPORT void PM_Probe(entvars_s*) { ++probe_pm_calls; }
