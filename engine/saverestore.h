// Saved-game field format: the engine owns the buffer, the entity table and
// the token table (saverestore_s); CSave turns a TYPEDESCRIPTION table into
// a named chunk of typed field records in that buffer and CRestore reads it
// back.
//
// A field record is a 16-bit size, a 16-bit token (the slot of the field's
// name in the engine's token table) and size data bytes. A chunk is a record
// named by the chunk whose data is the 32-bit count of the records that
// follow; members whose bytes are all zero are not written.
//
// Saved games come from disk: every read is bounded by the buffer and by its
// record, names are checked against the token table, and whatever does not
// fit is reported, skipped and remembered (Damaged) so that the caller can
// refuse the entity instead of keeping it half restored.
#pragma once

#include <cstddef>

#include "common/edict.h"
#include "common/savedata.h"

class CBaseEntity;

// ---- Save tables ------------------------------------------------------------------
// A class that saves members of its own lists them in a table, one row per
// member in the saved order (saved games depend on the order and the types),
// and gets its Save/Restore pair from one line. For example:
//
//   // pendulum.h, in the class body (public):
//   DECLARE_SAVE_RESTORE();  // Save, Restore, m_SaveData, m_SaveDataCount
//
//   // pendulum.cpp:
//   SAVE_TABLE(CPendulum) = {
//       SAVE_FIELD(CPendulum, m_flSwing, FIELD_FLOAT),
//       SAVE_FIELD(CPendulum, m_hPivot, FIELD_EHANDLE),
//       SAVE_ARRAY(CPendulum, m_rgiMarks, FIELD_INTEGER, 4),
//   };
//   IMPLEMENT_SAVE_RESTORE(CPendulum, CBaseToggle);  // the base's chunks, then "CPendulum"
//
// A class whose pair does more (another chunk name, work after the restore)
// declares DECLARE_SAVE_TABLE() and its own Save/Restore, puts
// SAVE_TABLE_COUNT(Class) after the table and writes the pair by hand, as
// CBasePlayer does. Rows of a plain record (entvars_s, globalentity_t) use
// the same row macros. Each table gets a round-trip test through
// tests/support/save_round_trip.h.
#define SAVE_ARRAY(Class, member, type, count) \
    { type, #member, static_cast<int>(offsetof(Class, member)), count, 0 }
#define SAVE_FIELD(Class, member, type) SAVE_ARRAY(Class, member, type, 1)
// A member a live global entity keeps when its carried copy is restored.
#define SAVE_GLOBAL_FIELD(Class, member, type) \
    { type, #member, static_cast<int>(offsetof(Class, member)), 1, FTYPEDESC_GLOBAL }

#define DECLARE_SAVE_TABLE()                  \
    static const TYPEDESCRIPTION m_SaveData[]; \
    static const int m_SaveDataCount
#define DECLARE_SAVE_RESTORE()                \
    int Save(CSave& save) override;           \
    int Restore(CRestore& restore) override;  \
    DECLARE_SAVE_TABLE()

#define SAVE_TABLE(Class) const TYPEDESCRIPTION Class::m_SaveData[]
#define SAVE_TABLE_COUNT(Class) \
    const int Class::m_SaveDataCount = static_cast<int>(sizeof(Class::m_SaveData) / sizeof(Class::m_SaveData[0]))
#define IMPLEMENT_SAVE_RESTORE(Class, Base)                                   \
    SAVE_TABLE_COUNT(Class);                                                  \
    int Class::Save(CSave& save) {                                            \
        if (!Base::Save(save)) return 0;                                      \
        return save.WriteFields(#Class, this, m_SaveData, m_SaveDataCount);   \
    }                                                                         \
    int Class::Restore(CRestore& restore) {                                   \
        if (!Base::Restore(restore)) return 0;                                \
        return restore.ReadFields(#Class, this, m_SaveData, m_SaveDataCount); \
    }                                                                         \
    static_assert(true, "the line ends with a semicolon")

// Bytes of one element of each field type, as the saved format counts them
// (entity references and functions take 4, whatever they take in memory).
extern const int gSizes[FIELD_TYPECOUNT];
// Bytes one element takes in the object (an entity handle and a member
// function pointer take 8): what is zeroed and tested for emptiness.
int SaveMemorySize(FIELDTYPE type);

constexpr int SAVE_MAX_ENTITY_ARRAY = 64;  // entity references in one array field
constexpr int SAVE_MAX_FIELD_BYTES = 65535;  // a record's size is 16 bits
constexpr int SAVE_MAX_TOKENS = 65536;       // tokens are 16 bits

struct HEADER {
    unsigned short size;
    unsigned short token;
    char* pData;
};

class CSaveRestoreBuffer {
public:
    CSaveRestoreBuffer() = default;
    // Null data is allowed: every operation then does nothing or answers
    // its neutral value.
    explicit CSaveRestoreBuffer(saverestore_s* data) : m_pdata(data) {}
    virtual ~CSaveRestoreBuffer() = default;
    CSaveRestoreBuffer(const CSaveRestoreBuffer&) = delete;
    CSaveRestoreBuffer& operator=(const CSaveRestoreBuffer&) = delete;

    // The entity-table row of an entity, or -1 (null, or not in the table).
    int EntityIndex(edict_s* e);
    int EntityIndex(entvars_s* vars);
    int EntityIndex(CBaseEntity* entity);
    int EntityIndex(int entityOffset);
    // The edict of the row with that id, or null.
    edict_s* EntityFromIndex(int entityIndex);
    // Ors flags into a row and answers the result; 0 for no data or a row
    // outside the table.
    int EntityFlagsSet(int entityIndex, int flags);

    // The slot of a name in the token table (entered when missing).
    unsigned short TokenHash(const char* token);

    // Whether the record can be worked on: a buffer whose position and size
    // agree and a token table of 1 to 65536 slots. Reported once when not.
    bool Usable();
    // Something read was out of range (a token, a size, a count, a function
    // name) and was skipped.
    bool Damaged() const { return m_damaged; }
    // Reports damage at alert level 4 (the text is already formatted); also
    // for what an object finds wrong in what it read.
    void ReportDamage(const char* text);

protected:
    // Moves the position back by n bytes, at most by what is used.
    void BufferRewind(int n);
    int Remaining() const;  // bytes between the position and the end

    saverestore_s* m_pdata = nullptr;
    bool m_damaged = false;

private:
    bool m_checked = false;
    bool m_usable = false;
};

class CSave : public CSaveRestoreBuffer {
public:
    using CSaveRestoreBuffer::CSaveRestoreBuffer;

    // Each writes one field record and answers whether it was written
    // (false: empty data, no room, or too large for a record).
    bool WriteShort(const char* name, const short* values, int count);
    bool WriteInt(const char* name, const int* values, int count);
    bool WriteFloat(const char* name, const float* values, int count);
    bool WriteTime(const char* name, const float* values, int count);
    bool WriteData(const char* name, int size, const char* data);
    bool WriteString(const char* name, const char* text);
    bool WriteString(const char* name, const string_t* handles, int count);
    bool WriteVector(const char* name, const float* values, int count);
    bool WritePositionVector(const char* name, const float* values, int count);
    // Member-function pointers (8 bytes each in memory), saved by name.
    bool WriteFunction(const char* name, const void* functions, int count);

    int WriteEntVars(const char* chunkName, entvars_s* vars);
    // The chunk of every non-empty member, in table order. Answers 1.
    int WriteFields(const char* chunkName, void* base, const TYPEDESCRIPTION* fields, int count);

private:
    // Checks the size and the room, then writes the header; false when the
    // record cannot be written whole (nothing is written then).
    bool BeginField(const char* name, int size);
    void BufferHeader(const char* name, int size);
    void BufferData(const char* data, int size);
    bool WriteEntityField(const char* name, const void* member, const TYPEDESCRIPTION& field);
    bool WriteField(void* base, const TYPEDESCRIPTION& field);
};

class CRestore : public CSaveRestoreBuffer {
public:
    using CSaveRestoreBuffer::CSaveRestoreBuffer;

    // Global mode: members flagged global are neither zeroed nor read (a
    // live global entity keeps its carried state).
    void SetGlobalMode(int global) { m_global = global; }
    // Precache mode: model and sound names are precached as they are read.
    void PrecacheMode(bool mode) { m_precache = mode; }

    int ReadEntVars(const char* chunkName, entvars_s* vars);
    // Reads the named chunk into the members of the table. 0 when the chunk
    // is not at the position (the position stays) or is damaged (reported;
    // the object is left as it was and the buffer counts as read).
    int ReadFields(const char* chunkName, void* base, const TYPEDESCRIPTION* fields, int count);

    void BufferReadBytes(char* out, int n);
    void BufferSkipBytes(int n) { BufferReadBytes(nullptr, n); }
    short ReadShort();
    int ReadInt();
    void BufferReadHeader(HEADER* header);
    char* BufferPointer();
    // One field record's data as an int or a text (its name is not checked).
    int ReadNamedInt(const char* name);
    const char* ReadNamedString(const char* name);
    void BufferSkipZString();
    bool BufferCheckZString(const char* text);
    bool Empty() const;

private:
    // The record layout of count field records from the position: false
    // when it runs past the end of the buffer.
    bool RecordsFit(unsigned int count);
    // Stores one record into the member it names; the index of the row
    // found, or -1.
    int ReadField(void* base, const TYPEDESCRIPTION* fields, int count, int startField, const HEADER& header,
                  const char* name);
    void StoreField(void* member, const TYPEDESCRIPTION& field, const char* data, int size);
    void StoreTexts(void* member, const TYPEDESCRIPTION& field, const char* data, int size);
    void StoreFunctions(void* member, const TYPEDESCRIPTION& field, const char* data, int size);
    void StoreEntities(void* member, const TYPEDESCRIPTION& field, const char* data, int size);

    int m_global = 0;
    bool m_precache = true;
};

// The live entity with the global name, when it is of the class; null when
// none, or (reported) of another class.
CBaseEntity* FindGlobalEntity(string_t className, string_t globalName);
