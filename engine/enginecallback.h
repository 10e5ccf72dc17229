// The module's only way to the engine: one thin typed wrapper per operation
// of the table that GiveFnptrsToDll copied into g_engfuncs. Each wrapper is
// the operation's name in upper case with underscores. Vectors go in as
// float[3] (Vector converts on its own).
#pragma once

#include <cstdint>

#include "common/edict.h"
#include "common/engine_api.h"

// Calls go straight through these pointers with no null test, so no wrapper may run before
// GiveFnptrsToDll has filled the table. Constructors of global objects run too early for that.
extern enginefuncs_s g_engfuncs;
// Read by the module for the engine's current values; DispatchSpawn, for example, takes the map
// name from it.
extern globalvars_t* gpGlobals;

// The engine's alert operation. Formatted here into a bounded buffer (cut at
// 1023 characters) and handed on as ("%s", text): module text never becomes
// the engine's format.
void ALERT(int level, const char* format, ...) SORREL_PRINTF(2, 3);

// Models, sizes, level change, vectors.
inline int PRECACHE_MODEL(const char* s) { return g_engfuncs.PrecacheModel(s); }
inline int PRECACHE_SOUND(const char* s) { return g_engfuncs.PrecacheSound(s); }
// Takes the model's name, whereas MODEL_FRAME_COUNT below takes an index such as MODEL_INDEX
// returns.
inline void SET_MODEL(edict_s* e, const char* m) { g_engfuncs.SetModel(e, m); }
inline int MODEL_INDEX(const char* m) { return g_engfuncs.ModelIndex(m); }
inline int MODEL_FRAME_COUNT(int modelIndex) { return g_engfuncs.ModelFrameCount(modelIndex); }
// Both corners must point to three floats. The compiler sees plain pointers here and in the other
// vector wrappers, and cannot check the length.
inline void SET_SIZE(edict_s* e, const float* mins, const float* maxs) { g_engfuncs.SetSize(e, mins, maxs); }
inline void START_LEVEL_CHANGE(const char* map, const char* landmark) { g_engfuncs.StartLevelChange(map, landmark); }
inline float VECTOR_TO_YAW(const float* v) { return g_engfuncs.VectorToYaw(v); }
inline void VECTOR_TO_ANGLES(const float* v, float* out) { g_engfuncs.VectorToAngles(v, out); }
inline void MOVE_TO_ORIGIN(edict_s* e, const float* goal, float dist, int moveType) { g_engfuncs.MoveToOrigin(e, goal, dist, moveType); }

// Entity searches and creation.
inline edict_s* FIND_ENTITY_BY_STRING(edict_s* start, const char* field, const char* value) { return g_engfuncs.FindEntityByString(start, field, value); }
inline int ENTITY_ILLUMINATION(edict_s* e) { return g_engfuncs.EntityIllumination(e); }
inline edict_s* FIND_ENTITY_IN_SPHERE(edict_s* start, const float* centre, float radius) { return g_engfuncs.FindEntityInSphere(start, centre, radius); }
inline edict_s* FIND_CLIENT_IN_VISIBLE_SET(edict_s* e) { return g_engfuncs.FindClientInVisibleSet(e); }
inline edict_s* ENTITIES_IN_VISIBLE_SET(edict_s* e) { return g_engfuncs.EntitiesInVisibleSet(e); }
// Has neither a return value nor an output argument. Use ANGLES_TO_VECTORS when the caller needs
// the three direction vectors in buffers of its own.
inline void MAKE_VECTORS(const float* angles) { g_engfuncs.MakeVectors(angles); }
inline void ANGLES_TO_VECTORS(const float* angles, float* f, float* r, float* u) { g_engfuncs.AnglesToVectors(angles, f, r, u); }
inline edict_s* CREATE_ENTITY() { return g_engfuncs.CreateEntity(); }
inline void REMOVE_ENTITY(edict_s* e) { g_engfuncs.RemoveEntity(e); }
// Wants a string_t handle, so a plain C string must go through ALLOC_STRING first.
inline edict_s* CREATE_NAMED_ENTITY(string_t className) { return g_engfuncs.CreateNamedEntity(className); }
inline int DROP_TO_FLOOR(edict_s* e) { return g_engfuncs.DropToFloor(e); }
inline void SET_ORIGIN(edict_s* e, const float* origin) { g_engfuncs.SetOrigin(e, origin); }

// Sounds (the EMIT_ family of the sound code builds on these).
inline void ENGINE_EMIT_SOUND(edict_s* e, int channel, const char* sample, float volume, float attenuation, int flags, int pitch) { g_engfuncs.EmitSound(e, channel, sample, volume, attenuation, flags, pitch); }
inline void ENGINE_EMIT_AMBIENT_SOUND(edict_s* e, const float* pos, const char* sample, float volume, float attenuation, int flags, int pitch) { g_engfuncs.EmitAmbientSound(e, pos, sample, volume, attenuation, flags, pitch); }

// Traces.
inline void TRACE_LINE(const float* start, const float* end, int noMonsters, edict_s* ignore, TraceResult* tr) { g_engfuncs.TraceLine(start, end, noMonsters, ignore, tr); }
// noMonsters and hull are neighbouring ints, so the compiler accepts them swapped. tr belongs to
// the caller and receives the result.
inline void TRACE_HULL(const float* start, const float* end, int noMonsters, int hull, edict_s* ignore, TraceResult* tr) { g_engfuncs.TraceHull(start, end, noMonsters, hull, ignore, tr); }
// Here e is the entity being traced against, not one to ignore. The parameter types are the same
// as those of TRACE_LINE, in the same order, so the compiler does not notice when one is called in
// place of the other.
inline void TRACE_MODEL(const float* start, const float* end, int hull, edict_s* e, TraceResult* tr) { g_engfuncs.TraceModel(start, end, hull, e, tr); }
inline const char* TRACE_TEXTURE(edict_s* e, const float* start, const float* end) { return g_engfuncs.TraceTexture(e, start, end); }
inline void GET_AIM_VECTOR(edict_s* e, float speed, float* out) { g_engfuncs.GetAimVector(e, speed, out); }

// Commands and effects.
inline void SERVER_COMMAND(const char* text) { g_engfuncs.ServerCommand(text); }
inline void SERVER_EXECUTE() { g_engfuncs.ServerExecute(); }
inline void SEND_CLIENT_COMMAND(edict_s* client, const char* text) { g_engfuncs.SendClientCommand(client, text); }
inline void PARTICLE_EFFECT(const float* origin, const float* dir, float colour, float count) { g_engfuncs.ParticleEffect(origin, dir, colour, count); }
inline void SET_LIGHT_STYLE(int style, const char* value) { g_engfuncs.SetLightStyle(style, value); }
// A negative result means the engine does not know the name. DecalsPrecache stores it unchanged in
// gDecals, so code that draws from the table must allow for it.
inline int DECAL_INDEX(const char* name) { return g_engfuncs.DecalIndex(name); }
inline int POINT_CONTENTS(const float* point) { return g_engfuncs.PointContents(point); }

// Messages.
inline void MESSAGE_BEGIN(int dest, int type, const float* origin = nullptr, edict_s* client = nullptr) { g_engfuncs.MessageBegin(dest, type, origin, client); }
inline void MESSAGE_END() { g_engfuncs.MessageEnd(); }
// The write calls name no message, so they add to the one MESSAGE_BEGIN opened; finish with
// MESSAGE_END before opening another. The order and kinds of writes must match what the receiver
// reads.
inline void WRITE_BYTE(int v) { g_engfuncs.MessageWriteByte(v); }
inline void WRITE_CHAR(int v) { g_engfuncs.MessageWriteChar(v); }
// Takes an int, but a short holds 16 bits: 70000 cannot arrive intact.
inline void WRITE_SHORT(int v) { g_engfuncs.MessageWriteShort(v); }
inline void WRITE_LONG(int v) { g_engfuncs.MessageWriteLong(v); }
inline void WRITE_ANGLE(float v) { g_engfuncs.MessageWriteAngle(v); }
inline void WRITE_COORD(float v) { g_engfuncs.MessageWriteCoord(v); }
inline void WRITE_STRING(const char* s) { g_engfuncs.MessageWriteString(s); }
// Takes an entity number, not an edict; ENTITY_NUMBER gives it.
inline void WRITE_ENTITY(int entityNumber) { g_engfuncs.MessageWriteEntity(entityNumber); }
// The returned number is what MESSAGE_BEGIN later takes as type, so the caller must keep it.
inline int REGISTER_USER_MESSAGE(const char* name, int size) { return g_engfuncs.RegisterUserMessage(name, size); }

// Console variables and commands.
inline void REGISTER_CVAR(cvar_record_s* cvar) { g_engfuncs.RegisterCvar(cvar); }
inline float GET_CVAR_FLOAT(const char* name) { return g_engfuncs.GetCvarFloat(name); }
inline const char* GET_CVAR_STRING(const char* name) { return g_engfuncs.GetCvarString(name); }
inline void SET_CVAR_FLOAT(const char* name, float value) { g_engfuncs.SetCvarFloat(name, value); }
inline void SET_CVAR_STRING(const char* name, const char* value) { g_engfuncs.SetCvarString(name, value); }
// Gives the record that SET_CVAR_DIRECT accepts, which spares the caller a name at each change.
inline cvar_record_s* GET_CVAR_POINTER(const char* name) { return g_engfuncs.GetCvarPointer(name); }
// The value is text even for a numeric variable: pass "1", not 1.
inline void SET_CVAR_DIRECT(cvar_record_s* cvar, const char* value) { g_engfuncs.SetCvarDirect(cvar, value); }
inline void ADD_SERVER_COMMAND(const char* name, ServerCommandFn handler) { g_engfuncs.AddServerCommand(name, handler); }
// This wrapper and the two below take no command as an argument; they describe the one being
// handled, so read them inside the handler.
inline const char* COMMAND_ARGS() { return g_engfuncs.CommandArgs(); }
inline const char* COMMAND_ARGV(int i) { return g_engfuncs.CommandArgv(i); }
inline int COMMAND_ARGC() { return g_engfuncs.CommandArgc(); }
// Plain text, never a format.
inline void SERVER_PRINT(const char* text) { g_engfuncs.ServerPrint(text); }
inline void PRINT_TO_CLIENT(edict_s* client, int printType, const char* text) { g_engfuncs.PrintToClient(client, printType, text); }

// Private data, strings, entity numbers.
inline void* ALLOC_ENTITY_PRIVATE_DATA(edict_s* e, std::int32_t size) { return g_engfuncs.AllocEntityPrivateData(e, size); }
// Returns a handle, not a pointer; EntvarsKeyvalue stores it in the string fields, and STRING
// turns it back into text.
inline string_t ALLOC_STRING(const char* text) { return g_engfuncs.AllocString(text); }
// Offsets and entity numbers are different measures, though both are ints. A value from
// OFFSET_OF_ENTITY belongs here and one from ENTITY_NUMBER belongs in ENTITY_BY_NUMBER; the
// compiler does not notice a mix-up.
inline edict_s* ENTITY_FROM_OFFSET(int offset) { return g_engfuncs.EntityFromOffset(offset); }
inline int OFFSET_OF_ENTITY(const edict_s* e) { return g_engfuncs.OffsetOfEntity(e); }
inline int ENTITY_NUMBER(const edict_s* e) { return g_engfuncs.EntityNumber(e); }
inline edict_s* ENTITY_BY_NUMBER(int number) { return g_engfuncs.EntityByNumber(number); }
inline int ENTITY_COUNT() { return g_engfuncs.EntityCount(); }

// Models' inner data.
inline void* GET_STUDIO_HEADER(edict_s* e) { return g_engfuncs.GetStudioHeader(e); }
inline void GET_MODEL_BONE_POSITION(edict_s* e, int bone, float* origin, float* angles) { g_engfuncs.GetModelBonePosition(e, bone, origin, angles); }
inline void GET_MODEL_ATTACHMENT(edict_s* e, int attachment, float* origin, float* angles) { g_engfuncs.GetModelAttachment(e, attachment, origin, angles); }

// Saved games name functions by symbol.
inline std::uint32_t FUNCTION_FROM_NAME(const char* name) { return g_engfuncs.FunctionFromName(name); }
// The reverse of FUNCTION_FROM_NAME. Functions travel as 32 bit values, so a full 64 bit pointer
// does not fit in one.
inline const char* NAME_FROM_FUNCTION(std::uint32_t function) { return g_engfuncs.NameFromFunction(function); }

// Random numbers.
inline std::int32_t RANDOM_INT(std::int32_t low, std::int32_t high) { return g_engfuncs.RandomInt(low, high); }
inline float RANDOM_FLOAT(float low, float high) { return g_engfuncs.RandomFloat(low, high); }

// Clients' views.
inline void SET_VIEW(const edict_s* client, const edict_s* viewEntity) { g_engfuncs.SetView(client, viewEntity); }
inline void SET_CROSSHAIR_ANGLE(const edict_s* client, float pitch, float yaw) { g_engfuncs.SetCrosshairAngle(client, pitch, yaw); }

// Files.
inline unsigned char* LOAD_FILE(const char* name, int* length) { return g_engfuncs.LoadFile(name, length); }
// Hand back here what LOAD_FILE returned, not to free or delete: the engine allocated it.
inline void FREE_FILE(void* buffer) { g_engfuncs.FreeFile(buffer); }
inline void END_SECTION(const char* name) { g_engfuncs.EndSection(name); }

// Client information.
inline char* GET_INFO_BUFFER(edict_s* e) { return g_engfuncs.GetInfoBuffer(e); }
inline const char* INFO_KEY_VALUE(const char* buffer, const char* key) { return g_engfuncs.InfoKeyValue(buffer, key); }
// Needs both the client's number and the info buffer, the one GET_INFO_BUFFER returns for its
// edict.
inline void SET_CLIENT_KEY_VALUE(int client, char* buffer, const char* key, const char* value) { g_engfuncs.SetClientKeyValue(client, buffer, key, value); }
inline void REMOVE_INFO_KEY(char* buffer, const char* key) { g_engfuncs.RemoveInfoKey(buffer, key); }
inline int IS_MAP_VALID(const char* name) { return g_engfuncs.IsMapValid(name); }
// decal is the engine's index, not a row number: for DECAL_SCORCH1 pass gDecals[11].index, not 11.
inline void PLACE_STATIC_DECAL(const float* origin, int decal, int entity, int modelIndex) { g_engfuncs.PlaceStaticDecal(origin, decal, entity, modelIndex); }
inline int GET_PLAYER_USER_ID(edict_s* e) { return g_engfuncs.GetPlayerUserId(e); }
inline const char* GET_PLAYER_AUTH_ID(edict_s* e) { return g_engfuncs.GetPlayerAuthId(e); }
inline int IS_DEDICATED_SERVER() { return g_engfuncs.IsDedicatedServer(); }
inline void SET_MOVEMENT_INFO_KEY(const edict_s* client, const char* key, const char* value) { g_engfuncs.SetMovementInfoKey(client, key, value); }
inline const char* GET_MOVEMENT_INFO(const edict_s* client) { return g_engfuncs.GetMovementInfo(client); }
// The receiver comes first. Both are numbers of the same type, so swapped arguments silently set
// the opposite direction.
inline int SET_CLIENT_LISTENING(int receiver, int sender, int listen) { return g_engfuncs.SetClientListening(receiver, sender, listen); }

// Client events.
inline unsigned short PRECACHE_EVENT(int type, const char* name) { return g_engfuncs.PrecacheEvent(type, name); }
// eventIndex is the value PRECACHE_EVENT returned. The parameters after the angles come as a pair
// of floats and two pairs of ints, and since the last four share one type, their order needs care.
inline void PLAYBACK_EVENT(int flags, const edict_s* invoker, unsigned short eventIndex, float delay, const float* origin, const float* angles, float fparam1, float fparam2, int iparam1, int iparam2, int bparam1, int bparam2) { g_engfuncs.PlaybackEvent(flags, invoker, eventIndex, delay, origin, angles, fparam1, fparam2, iparam1, iparam2, bparam1, bparam2); }

// The network build.
inline unsigned char* GET_VISIBLE_SET(const float* origin) { return g_engfuncs.GetVisibleSet(origin); }
inline unsigned char* GET_AUDIBLE_SET(const float* origin) { return g_engfuncs.GetAudibleSet(origin); }
// set is a result of GET_VISIBLE_SET or GET_AUDIBLE_SET, so one set fetched for a viewpoint can
// serve for testing many entities.
inline int CHECK_VISIBILITY(const edict_s* e, unsigned char* set) { return g_engfuncs.CheckVisibility(e, set); }
inline void ADD_DELTA_ENCODER(const char* name, DeltaEncoderFn encoder) { g_engfuncs.AddDeltaEncoder(name, encoder); }
inline int GET_CURRENT_PLAYER() { return g_engfuncs.GetCurrentPlayer(); }
inline int CAN_SKIP_PLAYER(const edict_s* player) { return g_engfuncs.CanSkipPlayer(player); }
// Returns the index that the two wrappers below take, so a field can be looked up by name once and
// its index reused.
inline int FIND_DELTA_FIELD(delta_s* d, const char* name) { return g_engfuncs.FindDeltaField(d, name); }
inline void SET_DELTA_FIELD_BY_INDEX(delta_s* d, int index) { g_engfuncs.SetDeltaFieldByIndex(d, index); }
inline void UNSET_DELTA_FIELD_BY_INDEX(delta_s* d, int index) { g_engfuncs.UnsetDeltaFieldByIndex(d, index); }
// Sets engine state rather than an argument of one trace, so it stays in force for later traces
// until it is set again.
inline void SET_TRACE_GROUP_MASK(int mask, int op) { g_engfuncs.SetTraceGroupMask(mask, op); }
