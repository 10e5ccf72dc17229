// Saved-game records: the engine owns the buffer, the entity table and the
// token table; the module writes its fields into the buffer. Also the field
// description rows (TYPEDESCRIPTION) both sides pass through the entry table.
#pragma once

#include <cstdint>

#include "edict.h"

enum FIELDTYPE {
    FIELD_FLOAT = 0,
    FIELD_STRING = 1,
    FIELD_ENTITY = 2,       // entity offset
    FIELD_CLASSPTR = 3,     // CBaseEntity*
    FIELD_EHANDLE = 4,
    FIELD_EVARS = 5,        // entvars_s*
    FIELD_EDICT = 6,
    FIELD_VECTOR = 7,
    FIELD_POSITION_VECTOR = 8,
    FIELD_POINTER = 9,
    FIELD_INTEGER = 10,
    FIELD_FUNCTION = 11,
    FIELD_BOOLEAN = 12,
    FIELD_SHORT = 13,
    FIELD_CHARACTER = 14,
    FIELD_TIME = 15,
    FIELD_MODELNAME = 16,
    FIELD_SOUNDNAME = 17,
    FIELD_TYPECOUNT = 18
};

constexpr short FTYPEDESC_GLOBAL = 0x0001;

// One saved member.
struct TYPEDESCRIPTION {
    FIELDTYPE fieldType;
    const char* fieldName;
    int fieldOffset;
    short fieldSize;  // element count
    short flags;
};

// One row of the saved-game entity table (24 bytes on i386).
struct ENTITYTABLE {
    int id;
    edict_s* edict;
    int location;
    int size;
    int flags;
    string_t classname;
};

constexpr int FENTTABLE_PLAYER = 0x80000000;
constexpr int FENTTABLE_REMOVED = 0x40000000;
constexpr int FENTTABLE_MOVEABLE = 0x20000000;
constexpr int FENTTABLE_GLOBAL = 0x10000000;

// One level-transition row (80 bytes on i386).
struct LEVELLIST {
    char mapName[32];
    char landmarkName[32];
    edict_s* pentLandmark;
    Vector vecLandmarkOrigin;
};

constexpr int MAX_LEVEL_CONNECTIONS = 16;

struct saverestore_s {
    char* pBaseData;      // start of the buffer
    char* pCurrentData;   // read/write position
    int size;             // bytes used
    int bufferSize;       // capacity
    int tokenSize;
    int tokenCount;
    char** pTokens;       // name slots, hashed by the module
    int currentIndex;     // entity table row being saved or restored
    int tableCount;
    int connectionCount;
    ENTITYTABLE* pTable;
    LEVELLIST levelList[MAX_LEVEL_CONNECTIONS];
    int fUseLandmark;
    char szLandmarkName[20];
    Vector vecLandmarkOffset;
    float time;
    char szCurrentMapName[32];
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(ENTITYTABLE) == 24, "entity table rows are 24 bytes");
static_assert(sizeof(LEVELLIST) == 80, "level list rows are 80 bytes");
#endif
