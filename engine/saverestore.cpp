// Saved-game field format: the buffer, the token table, CSave and CRestore.
#include "saverestore.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "cbase.h"
#include "restored_links.h"

// Writes entity fields into a flat byte buffer and reads them back. CSave emits a chunk as a
// record whose 4-byte payload is a field count, followed by that many field records, and CRestore
// matches those records to a field table by name. Both work on the same shared data block, whose
// token table stands in for names, so a record header is a 16-bit size and then a 16-bit token.
// Entities travel as table indices, functions as symbol names and times as offsets from the save's
// clock. The position pointer and the used size must move together, because Usable refuses a
// buffer where they differ.
const int gSizes[FIELD_TYPECOUNT] = {
    4,   // FIELD_FLOAT
    4,   // FIELD_STRING
    4,   // FIELD_ENTITY
    4,   // FIELD_CLASSPTR
    4,   // FIELD_EHANDLE
    4,   // FIELD_EVARS
    4,   // FIELD_EDICT
    12,  // FIELD_VECTOR
    12,  // FIELD_POSITION_VECTOR
    4,   // FIELD_POINTER
    4,   // FIELD_INTEGER
    4,   // FIELD_FUNCTION
    4,   // FIELD_BOOLEAN
    2,   // FIELD_SHORT
    1,   // FIELD_CHARACTER
    4,   // FIELD_TIME
    4,   // FIELD_MODELNAME
    4,   // FIELD_SOUNDNAME
};

// Functions are written by their first word (the code address) and come
// back with a zero adjustment: the module's classes use single inheritance.
static_assert(sizeof(BASEPTR) == 2 * sizeof(std::uint32_t), "a member-function pointer is address and adjustment");
static_assert(sizeof(EHANDLE) == 8, "an entity handle is edict and serial number");

// Size of one element in memory, as opposed to gSizes, which gives its size in a record. Three
// entity handles take 24 bytes in the object but 12 in the save, since each is stored as a 4-byte
// index. The type indexes gSizes directly, so it must have passed ValidType first.
int SaveMemorySize(FIELDTYPE type) {
    if (type == FIELD_EHANDLE) return static_cast<int>(sizeof(EHANDLE));
    if (type == FIELD_FUNCTION) return static_cast<int>(sizeof(BASEPTR));
    return gSizes[type];
}

namespace {

// Guards the lookups in gSizes, which do no range check of their own.
bool ValidType(int type) { return type >= 0 && type < FIELD_TYPECOUNT; }

// Tests bytes, not values: a float of -0.0 has its sign bit set and so does not count as zero. A
// size of zero or less gives true.
bool AllZero(const char* data, int size) {
    for (int i = 0; i < size; i++)
        if (data[i]) return false;
    return true;
}

// Turns a zero handle into an empty text, so an unset element still takes one byte in a record and
// later elements keep their places.
const char* Text(string_t handle) { return handle ? STRING(handle) : ""; }

// The engine resolves any exported symbol by name. Only the module's member
// functions (mangled as names nested in their class) may come back as a
// think, touch, use or blocked function: a factory or a binding function
// called as one would take the object for its argument.
bool IsMemberFunctionName(const char* name) { return std::strncmp(name, "_ZN", 3) == 0; }

// Looks the name up and then asks for the name of the address found; both must agree. A result of
// 0 means the name was refused, and StoreFunctions then leaves the element unset.
std::uint32_t ResolveFunction(const char* name) {
    if (!IsMemberFunctionName(name)) return 0;
    const std::uint32_t address = FUNCTION_FROM_NAME(name);
    if (!address) return 0;
    // The name must be the symbol's own, not something the engine matched loosely.
    const char* back = NAME_FROM_FUNCTION(address);
    return (back && std::strcmp(back, name) == 0) ? address : 0;
}

// Copies instead of dereferencing because records are packed without padding: a 3-byte text after
// a 4-byte header puts the next header at an odd offset.
unsigned short ReadU16(const char* at) {
    unsigned short value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

}  // namespace

// ---- CSaveRestoreBuffer ---------------------------------------------------------

bool CSaveRestoreBuffer::Usable() {
    // Checks run from the pointers outwards, so each test can rely on the earlier ones. The first
    // failure is reported and sets m_damaged, which keeps later calls from repeating the message.
    if (!m_pdata) return false;
    const char* problem = nullptr;
    if (!m_pdata->pBaseData || m_pdata->bufferSize < 0)
        problem = "there is no buffer";
    else if (m_pdata->size < 0 || m_pdata->size > m_pdata->bufferSize)
        problem = "the position is outside the buffer";
    else if (m_pdata->pCurrentData != m_pdata->pBaseData + m_pdata->size)
        problem = "the position and the used size disagree";
    else if (!m_pdata->pTokens || m_pdata->tokenCount < 1 || m_pdata->tokenCount > SAVE_MAX_TOKENS)
        problem = "the token table is empty or larger than 16-bit tokens can name";
    if (!problem) return true;
    if (!m_damaged) ALERT(at_error, "Saved game data refused: %s\n", problem);
    m_damaged = true;
    return false;
}

// Does a plain subtraction without checking the buffer, so the result is meaningful after Usable
// has returned true.
int CSaveRestoreBuffer::Remaining() const { return m_pdata ? m_pdata->bufferSize - m_pdata->size : 0; }

void CSaveRestoreBuffer::ReportDamage(const char* text) {
    ALERT(at_error, "%s", text);
    m_damaged = true;
}

// Steps back by at most the bytes already used, which keeps the position from passing the start of
// the buffer. ReadFields uses it to give back a chunk header that belongs to another chunk.
void CSaveRestoreBuffer::BufferRewind(int n) {
    if (!m_pdata || n <= 0) return;
    if (n > m_pdata->size) n = m_pdata->size;
    m_pdata->pCurrentData -= n;
    m_pdata->size -= n;
}

// The result is the row in the entity table, found by a linear search, or -1 when there is no
// table, no entity or no match. The other overloads reduce their argument to an edict and end up
// here.
int CSaveRestoreBuffer::EntityIndex(edict_s* e) {
    if (!m_pdata || !e || !m_pdata->pTable) return -1;
    for (int i = 0; i < m_pdata->tableCount; i++)
        if (m_pdata->pTable[i].edict == e) return i;
    return -1;
}

int CSaveRestoreBuffer::EntityIndex(entvars_s* vars) { return vars ? EntityIndex(ENT(vars)) : -1; }

int CSaveRestoreBuffer::EntityIndex(CBaseEntity* entity) { return entity ? EntityIndex(entity->edict()) : -1; }

int CSaveRestoreBuffer::EntityIndex(int entityOffset) {
    return m_pdata ? EntityIndex(ENTITY_FROM_OFFSET(entityOffset)) : -1;
}

// Searches by the id stored in each row, whereas EntityIndex returns the row's position;
// references survive a save and restore as long as the two are equal. A saved -1 gives null.
edict_s* CSaveRestoreBuffer::EntityFromIndex(int entityIndex) {
    if (!m_pdata || !m_pdata->pTable || entityIndex < 0) return nullptr;
    for (int i = 0; i < m_pdata->tableCount; i++)
        if (m_pdata->pTable[i].id == entityIndex) return m_pdata->pTable[i].edict;
    return nullptr;
}

// Adds flags to those already set and returns the combined value. Here the index is a row
// position, checked against the table's length, and 0 is returned when it is out of range.
int CSaveRestoreBuffer::EntityFlagsSet(int entityIndex, int flags) {
    if (!m_pdata || !m_pdata->pTable || entityIndex < 0 || entityIndex >= m_pdata->tableCount) return 0;
    m_pdata->pTable[entityIndex].flags |= flags;
    return m_pdata->pTable[entityIndex].flags;
}

// Finds the slot of a name, or claims the first empty slot on its probe path. The table keeps the
// caller's pointer and not a copy, so the text must live as long as the table. A lookup made while
// restoring can claim a slot too.
unsigned short CSaveRestoreBuffer::TokenHash(const char* token) {
    if (!Usable() || !token) return 0;
    std::uint32_t hash = 0;
    for (const char* c = token; *c; c++) {
        // Sign-extends the character explicitly, so the hash does not depend on whether plain char
        // is signed: byte 0xE9 becomes 0xFFFFFFE9 on every compiler.
        const auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)));
        // Rotates right by four bits, then mixes in the character. For "ab" the hash is 0x61 after
        // the first letter and 0x10000064 after the second; with 100 slots the search starts at
        // slot 56.
        hash = ((hash >> 4) | (hash << 28)) ^ widened;
    }
    const int count = m_pdata->tokenCount;
    const auto start = static_cast<unsigned short>(hash % static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; i++) {
        int index = start + i;
        // Wraps the probe to the start of the table: with 100 slots and a start of 98 the order is
        // 98, 99, 0, 1 and so on, visiting each slot once.
        if (index >= count) index -= count;
        char*& slot = m_pdata->pTokens[index];
        if (!slot || std::strcmp(token, slot) == 0) {
            slot = const_cast<char*>(token);
            return static_cast<unsigned short>(index);
        }
    }
    ALERT(at_error, "CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!");
    return 0;
}

// ---- CSave ------------------------------------------------------------------------

void CSave::BufferData(const char* data, int size) {
    // A null data pointer is acceptable when the size exceeds the remaining room, because that
    // branch returns before the copy. BeginField relies on this.
    if (!Usable() || size <= 0) return;
    if (size > Remaining()) {
        ALERT(at_error, "Save/Restore overflow!");
        // The buffer counts as full: nothing more is written.
        m_pdata->size = m_pdata->bufferSize;
        // The pointer moves with the size; otherwise Usable would report the full buffer as
        // damaged.
        m_pdata->pCurrentData = m_pdata->pBaseData + m_pdata->bufferSize;
        return;
    }
    std::memcpy(m_pdata->pCurrentData, data, static_cast<std::size_t>(size));
    m_pdata->pCurrentData += size;
    m_pdata->size += size;
}

void CSave::BufferHeader(const char* name, int size) {
    // The cast drops any bits above 16, so the size must already be within range; BeginField
    // checks it before calling here.
    const auto size16 = static_cast<unsigned short>(size);
    // The size goes first and the token second. CRestore depends on this order, and ReadFields
    // looks at offset 2 to see the token of a chunk before accepting it.
    const unsigned short token = TokenHash(name);
    BufferData(reinterpret_cast<const char*>(&size16), sizeof(size16));
    BufferData(reinterpret_cast<const char*>(&token), sizeof(token));
}

// Checks that the header and the complete payload fit before writing either, so a record is never
// left half written. After true the caller must write exactly size bytes, or the reader will look
// for the next header in the wrong place.
bool CSave::BeginField(const char* name, int size) {
    if (!Usable() || size < 0) return false;
    if (size > SAVE_MAX_FIELD_BYTES) {
        // A cut size would make every later record unreadable: leave the field out.
        ALERT(at_error, "CSave :: BufferHeader() size parameter exceeds 'short'!");
        return false;
    }
    // The 4 is the header. With 10 bytes left a 6-byte payload still fits, while a 7-byte one is
    // refused and the buffer is marked full.
    if (4 + size > Remaining()) {
        BufferData(nullptr, 4 + size);  // reports and marks the buffer full
        return false;
    }
    BufferHeader(name, size);
    return true;
}

// Writes one record from memory that already has its stored form. False means nothing was written,
// which WriteFields needs to know for its count.
bool CSave::WriteData(const char* name, int size, const char* data) {
    if (!BeginField(name, size)) return false;
    BufferData(data, size);
    return true;
}

bool CSave::WriteShort(const char* name, const short* values, int count) {
    return WriteData(name, static_cast<int>(sizeof(short)) * count, reinterpret_cast<const char*>(values));
}

bool CSave::WriteInt(const char* name, const int* values, int count) {
    return WriteData(name, static_cast<int>(sizeof(int)) * count, reinterpret_cast<const char*>(values));
}

bool CSave::WriteFloat(const char* name, const float* values, int count) {
    return WriteData(name, static_cast<int>(sizeof(float)) * count, reinterpret_cast<const char*>(values));
}

// Converts value by value, so it opens the record itself instead of using WriteData. WriteField
// has already dropped members that are entirely zero, so a single time of 0, usually meaning
// unset, is not shifted and comes back as 0.
bool CSave::WriteTime(const char* name, const float* values, int count) {
    if (!BeginField(name, static_cast<int>(sizeof(float)) * count)) return false;
    for (int i = 0; i < count; i++) {
        // Relative to the save's time, so the level's clock may differ on restore.
        const float value = values[i] - m_pdata->time;
        BufferData(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    return true;
}

// The stored size includes the terminator, which ReadNamedString requires. The text must not be
// null.
bool CSave::WriteString(const char* name, const char* text) {
    return WriteData(name, static_cast<int>(std::strlen(text)) + 1, text);
}

// Packs the texts one after another, each with its terminator. The header precedes them, so a
// first pass adds up the lengths: "ab" and an unset handle give 3 + 1 = 4 bytes.
bool CSave::WriteString(const char* name, const string_t* handles, int count) {
    std::size_t total = 0;
    for (int i = 0; i < count; i++) total += std::strlen(Text(handles[i])) + 1;
    // Caps the sum at one above the limit: the value then fits an int, and BeginField still
    // refuses it as too large.
    if (total > static_cast<std::size_t>(SAVE_MAX_FIELD_BYTES) + 1) total = static_cast<std::size_t>(SAVE_MAX_FIELD_BYTES) + 1;
    if (!BeginField(name, static_cast<int>(total))) return false;
    for (int i = 0; i < count; i++) {
        const char* text = Text(handles[i]);
        BufferData(text, static_cast<int>(std::strlen(text)) + 1);
    }
    return true;
}

bool CSave::WriteVector(const char* name, const float* values, int count) {
    return WriteData(name, static_cast<int>(sizeof(float)) * 3 * count, reinterpret_cast<const char*>(values));
}

bool CSave::WritePositionVector(const char* name, const float* values, int count) {
    if (!BeginField(name, static_cast<int>(sizeof(float)) * 3 * count)) return false;
    for (int i = 0; i < count; i++) {
        Vector position(values + 3 * i);
        // Stores the position relative to the landmark, and StoreField adds the offset of the
        // restoring level. A coordinate of 500 with an offset of 400 is saved as 100 and, with an
        // offset of 1000, comes back as 1100.
        if (m_pdata->fUseLandmark) position = position - m_pdata->vecLandmarkOffset;
        BufferData(reinterpret_cast<const char*>(position.Data()), static_cast<int>(sizeof(float)) * 3);
    }
    return true;
}

// Stores functions by name, since addresses can change between runs of the program. All names are
// collected before the header is written, so one function without a name leaves out the whole
// field without leaving a partial record.
bool CSave::WriteFunction(const char* name, const void* functions, int count) {
    const char* names[SAVE_MAX_ENTITY_ARRAY];
    if (count > SAVE_MAX_ENTITY_ARRAY) count = SAVE_MAX_ENTITY_ARRAY;
    std::size_t total = 0;
    for (int i = 0; i < count; i++) {
        std::uint32_t address;
        // Reads just the first word of each pointer, the address, and steps by the full pointer
        // size to reach the next one.
        std::memcpy(&address, static_cast<const char*>(functions) + i * static_cast<int>(sizeof(BASEPTR)), sizeof(address));
        names[i] = address ? NAME_FROM_FUNCTION(address) : "";
        if (!names[i]) {
            ALERT(at_error, "Invalid function pointer in entity!");
            return false;
        }
        total += std::strlen(names[i]) + 1;
    }
    if (total > static_cast<std::size_t>(SAVE_MAX_FIELD_BYTES) + 1) total = static_cast<std::size_t>(SAVE_MAX_FIELD_BYTES) + 1;
    if (!BeginField(name, static_cast<int>(total))) return false;
    for (int i = 0; i < count; i++) BufferData(names[i], static_cast<int>(std::strlen(names[i])) + 1);
    return true;
}

// Reduces five kinds of entity reference to 4-byte table indices, with -1 for none. A two-element
// array holding nothing and the entity in row 5 is saved as -1, 5.
bool CSave::WriteEntityField(const char* name, const void* member, const TYPEDESCRIPTION& field) {
    int count = field.fieldSize;
    if (count > SAVE_MAX_ENTITY_ARRAY) {
        ALERT(at_error, "Can't save more than %d entities in an array!!!\n", SAVE_MAX_ENTITY_ARRAY);
        count = SAVE_MAX_ENTITY_ARRAY;
    }
    const char* element = static_cast<const char*>(member);
    // The step through memory depends on the type: 8 bytes for a handle, 4 for the other kinds,
    // although each index written takes 4.
    const int stride = SaveMemorySize(field.fieldType);
    int indices[SAVE_MAX_ENTITY_ARRAY];
    for (int i = 0; i < count; i++, element += stride) {
        switch (field.fieldType) {
            case FIELD_ENTITY: {
                int offset;
                std::memcpy(&offset, element, sizeof(offset));
                indices[i] = EntityIndex(offset);
                break;
            }
            case FIELD_CLASSPTR:
                indices[i] = EntityIndex(*reinterpret_cast<CBaseEntity* const*>(element));
                break;
            case FIELD_EHANDLE:
                indices[i] = EntityIndex(reinterpret_cast<const EHANDLE*>(element)->Get());
                break;
            case FIELD_EVARS:
                indices[i] = EntityIndex(*reinterpret_cast<entvars_s* const*>(element));
                break;
            default:  // FIELD_EDICT
                indices[i] = EntityIndex(*reinterpret_cast<edict_s* const*>(element));
                break;
        }
    }
    return WriteInt(name, indices, count);
}

// Writes one member and returns true when a record was really added, which is what WriteFields
// counts.
bool CSave::WriteField(void* base, const TYPEDESCRIPTION& field) {
    if (!ValidType(field.fieldType)) {
        ALERT(at_error, "Bad field type\n");
        return false;
    }
    if (field.fieldSize <= 0 || !field.fieldName) return false;
    char* member = static_cast<char*>(base) + field.fieldOffset;
    // A member that is zero throughout is left out, because ReadFields clears members before it
    // reads. An array is judged as a whole: {0, 7} is written with both elements.
    if (AllZero(member, field.fieldSize * SaveMemorySize(field.fieldType))) return false;

    const char* name = field.fieldName;
    const int count = field.fieldSize;
    switch (field.fieldType) {
        case FIELD_FLOAT:
            return WriteFloat(name, reinterpret_cast<const float*>(member), count);
        case FIELD_TIME:
            return WriteTime(name, reinterpret_cast<const float*>(member), count);
        case FIELD_STRING:
        case FIELD_MODELNAME:
        case FIELD_SOUNDNAME:
            return WriteString(name, reinterpret_cast<const string_t*>(member), count);
        case FIELD_ENTITY:
        case FIELD_CLASSPTR:
        case FIELD_EHANDLE:
        case FIELD_EVARS:
        case FIELD_EDICT:
            return WriteEntityField(name, member, field);
        case FIELD_VECTOR:
            return WriteVector(name, reinterpret_cast<const float*>(member), count);
        case FIELD_POSITION_VECTOR:
            return WritePositionVector(name, reinterpret_cast<const float*>(member), count);
        case FIELD_POINTER:
        case FIELD_INTEGER:
        case FIELD_BOOLEAN:
            return WriteInt(name, reinterpret_cast<const int*>(member), count);
        case FIELD_SHORT:
            return WriteData(name, 2 * count, member);
        case FIELD_CHARACTER:
            return WriteData(name, count, member);
        case FIELD_FUNCTION:
            return WriteFunction(name, member, count);
        default:
            return false;
    }
}

// Returns 0 when the buffer or the chunk name is unusable and 1 otherwise, even if no room was
// left for the chunk. A null field table writes a chunk with a count of 0.
int CSave::WriteFields(const char* chunkName, void* base, const TYPEDESCRIPTION* fields, int count) {
    if (!Usable() || !chunkName) return 0;
    if (!fields) count = 0;
    if (!BeginField(chunkName, static_cast<int>(sizeof(int)))) return 1;
    // The count is written as the number of records that really follow: a
    // field left out (too large, no room, an unnamed function) must not
    // make the reader take the next chunk for one of its fields.
    const int countAt = m_pdata->size;
    const int zero = 0;
    BufferData(reinterpret_cast<const char*>(&zero), sizeof(zero));
    int written = 0;
    for (int i = 0; i < count; i++)
        if (WriteField(base, fields[i])) written++;
    // Patches the count in place without moving the position. The offset is taken from the start
    // of the buffer, so it stays right wherever the field records have left the position.
    std::memcpy(m_pdata->pBaseData + countAt, &written, sizeof(written));
    return 1;
}

// ReadEntVars uses the same description table, so both directions agree on names, types and
// offsets.
int CSave::WriteEntVars(const char* chunkName, entvars_s* vars) {
    return WriteFields(chunkName, vars, gEntvarsDescription, ENTVARS_COUNT);
}

// ---- CRestore ---------------------------------------------------------------------

void CRestore::BufferReadBytes(char* out, int n) {
    // At the exact end of the buffer this returns quietly and leaves the output untouched, which
    // is why ReadShort and ReadInt start from 0. A request that only partly fits is damage
    // instead: nothing is copied and the position goes to the end.
    if (!Usable() || n <= 0 || Remaining() <= 0) return;
    if (n > Remaining()) {
        ALERT(at_error, "Restore overflow!");
        m_pdata->size = m_pdata->bufferSize;
        m_pdata->pCurrentData = m_pdata->pBaseData + m_pdata->bufferSize;
        m_damaged = true;
        return;
    }
    // A null output moves the position without copying.
    if (out) std::memcpy(out, m_pdata->pCurrentData, static_cast<std::size_t>(n));
    m_pdata->pCurrentData += n;
    m_pdata->size += n;
}

short CRestore::ReadShort() {
    short value = 0;
    BufferReadBytes(reinterpret_cast<char*>(&value), sizeof(value));
    return value;
}

int CRestore::ReadInt() {
    int value = 0;
    BufferReadBytes(reinterpret_cast<char*>(&value), sizeof(value));
    return value;
}

char* CRestore::BufferPointer() { return m_pdata ? m_pdata->pCurrentData : nullptr; }

// Reads the size and token, then steps over the payload. The caller gets at the payload through
// pData, which points into the buffer, and the position already stands at the next record.
void CRestore::BufferReadHeader(HEADER* header) {
    header->size = static_cast<unsigned short>(ReadShort());
    header->token = static_cast<unsigned short>(ReadShort());
    header->pData = BufferPointer();
    // The distance really moved shows whether the payload was complete. With a size of 10 and 6
    // bytes left, the position moves by 6 and pData becomes null.
    const int before = m_pdata ? m_pdata->size : 0;
    BufferSkipBytes(header->size);
    // Data that ran past the end is no data.
    if (header->size && (!m_pdata || m_pdata->size - before != header->size)) header->pData = nullptr;
}

// The name is ignored: this takes whatever record comes next, so calls must follow the order of
// writing. A missing or too short payload gives 0, and the record is consumed either way.
int CRestore::ReadNamedInt(const char*) {
    HEADER header;
    BufferReadHeader(&header);
    int value = 0;
    if (header.pData && header.size >= sizeof(value)) std::memcpy(&value, header.pData, sizeof(value));
    return value;
}

const char* CRestore::ReadNamedString(const char*) {
    HEADER header;
    BufferReadHeader(&header);
    // The terminator must lie inside the record, or a later use of the text would run on into the
    // following data. The returned pointer refers to the buffer, so it lasts no longer than the
    // buffer does.
    if (header.pData && header.size > 0 && std::memchr(header.pData, 0, header.size)) return header.pData;
    return "";
}

// Moves past the next terminator, or to the end of the buffer if there is none.
void CRestore::BufferSkipZString() {
    if (!Usable() || Remaining() <= 0) return;
    const int remaining = Remaining();
    const void* end = std::memchr(m_pdata->pCurrentData, 0, static_cast<std::size_t>(remaining));
    const int length = end ? static_cast<int>(static_cast<const char*>(end) - m_pdata->pCurrentData) + 1 : remaining;
    BufferSkipBytes(length);
}

// Looks ahead without moving the position. The terminator of the text is not compared, so "ab"
// also matches data that begins with "abc".
bool CRestore::BufferCheckZString(const char* text) {
    if (!Usable() || !text) return false;
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(Remaining())) return false;
    return std::strncmp(m_pdata->pCurrentData, text, length) == 0;
}

bool CRestore::Empty() const { return !m_pdata || m_pdata->size >= m_pdata->bufferSize; }

// Walks the headers without moving the position, so ReadFields can refuse a chunk before it has
// changed any member. The caller must have checked the buffer with Usable.
bool CRestore::RecordsFit(unsigned int count) {
    long long position = m_pdata->size;
    const long long end = m_pdata->bufferSize;
    // Each record takes at least its 4-byte header, so a huge count stops at
    // the end of the buffer.
    for (unsigned int i = 0; i < count; i++) {
        // With 20 bytes left and two records of size 8, the first takes 12 and the second header
        // 4, leaving 4 for 8 bytes of payload: the result is false.
        if (end - position < 4) return false;
        const unsigned short size = ReadU16(m_pdata->pBaseData + position);
        position += 4;
        if (end - position < size) return false;
        position += size;
    }
    return true;
}

// Returns 1 when the chunk was read. It returns 0 both when the next chunk has another name, with
// the position unchanged so that the caller can try a different one, and when the data was
// refused, with the position at the end.
int CRestore::ReadFields(const char* chunkName, void* base, const TYPEDESCRIPTION* fields, int count) {
    if (!Usable() || !chunkName) return 0;
    if (!fields) count = 0;
    char report[256];
    // Every refusal below is a read that would run past the end of the
    // buffer: reported as such first, then what the chunk lacks.
    auto refuse = [&](const char* what) {
        ALERT(at_error, "Restore overflow!");
        std::snprintf(report, sizeof(report), "Restore: chunk %s refused: %s\n", chunkName, what);
        ReportDamage(report);
        // Stop here: nothing after a damaged chunk can be trusted.
        m_pdata->size = m_pdata->bufferSize;
        m_pdata->pCurrentData = m_pdata->pBaseData + m_pdata->bufferSize;
        return 0;
    };

    if (Remaining() == 0) return 0;  // nothing more: the chunk is not here
    if (Remaining() < 4) return refuse("the saved game ends inside its header");
    // Peeks at the token behind the 2-byte size; nothing has been consumed yet.
    const unsigned short token = ReadU16(m_pdata->pCurrentData + 2);
    BufferSkipBytes(4);  // the size of the count record says nothing new
    if (token != TokenHash(chunkName)) {
        BufferRewind(4);
        return 0;
    }
    if (Remaining() < 4) return refuse("the saved game ends before its field count");
    unsigned int fieldCount = 0;
    BufferReadBytes(reinterpret_cast<char*>(&fieldCount), sizeof(fieldCount));
    // Must come before the clearing below, so that a refused chunk leaves the object as it was.
    if (!RecordsFit(fieldCount)) return refuse("its fields run past the end of the saved game");

    // Members not in the saved data are zero, as they were when saved.
    for (int i = 0; i < count; i++) {
        const TYPEDESCRIPTION& field = fields[i];
        if (!ValidType(field.fieldType) || field.fieldSize <= 0) continue;
        // In global mode, members flagged as global keep the value they have now: they are not
        // cleared here, and ReadField does not store into them.
        if (m_global && (field.flags & FTYPEDESC_GLOBAL)) continue;
        std::memset(static_cast<char*>(base) + field.fieldOffset, 0,
                    static_cast<std::size_t>(field.fieldSize * SaveMemorySize(field.fieldType)));
    }

    int lastField = -1;
    for (unsigned int i = 0; i < fieldCount; i++) {
        HEADER header;
        BufferReadHeader(&header);
        if (header.token >= m_pdata->tokenCount || !m_pdata->pTokens[header.token]) {
            std::snprintf(report, sizeof(report),
                          "Restore: a field of chunk %s names token %u, which is not in the token table; skipped\n",
                          chunkName, static_cast<unsigned>(header.token));
            ReportDamage(report);
            // After an unknown name the next search starts again at the first table entry.
            lastField = -1;
            continue;
        }
        // Passes the entry after the last match as the starting point. A field that was not found
        // returns -1, so the next search starts at 0.
        lastField = ReadField(base, fields, count, lastField + 1, header, m_pdata->pTokens[header.token]);
    }
    return 1;
}

int CRestore::ReadEntVars(const char* chunkName, entvars_s* vars) {
    return ReadFields(chunkName, vars, gEntvarsDescription, ENTVARS_COUNT);
}

// Finds the table entry for a saved name, ignoring case, and returns its index, or -1 when the
// table has no such field. The saved record is then simply dropped, so a save may hold fields that
// the table no longer has.
int CRestore::ReadField(void* base, const TYPEDESCRIPTION* fields, int count, int startField, const HEADER& header,
                        const char* name) {
    // Fields are usually saved in table order: start after the last match.
    for (int i = 0; i < count; i++) {
        // Wraps around the table: with 5 entries and a last match at 4, the start is 5 and the
        // first index tried is 0. An empty table never enters the loop, so there is no division by
        // zero.
        const int index = (i + startField) % count;
        const TYPEDESCRIPTION& field = fields[index];
        if (!field.fieldName || !FStrEqNoCase(field.fieldName, name)) continue;
        // A global field is matched but not stored; its index is still returned so that the search
        // order carries on from it.
        if (!m_global || !(field.flags & FTYPEDESC_GLOBAL))
            StoreField(static_cast<char*>(base) + field.fieldOffset, field, header.pData, header.size);
        return index;
    }
    return -1;
}

// Copies a record into a member, undoing the conversions made by CSave. Null data means the
// payload ran past the buffer, and the member then keeps the value it had.
void CRestore::StoreField(void* member, const TYPEDESCRIPTION& field, const char* data, int size) {
    if (!ValidType(field.fieldType)) {
        ALERT(at_error, "Bad field type\n");
        return;
    }
    if (field.fieldSize <= 0 || !data) return;
    // Never more elements than the member holds, nor than the record carries.
    auto elements = [&](int stored) { return size / stored < field.fieldSize ? size / stored : field.fieldSize; };
    char* out = static_cast<char*>(member);
    switch (field.fieldType) {
        case FIELD_FLOAT:
        case FIELD_INTEGER:
        case FIELD_BOOLEAN:
        case FIELD_POINTER:
        case FIELD_SHORT:
        case FIELD_CHARACTER: {
            const int stored = gSizes[field.fieldType];
            std::memcpy(out, data, static_cast<std::size_t>(elements(stored) * stored));
            break;
        }
        case FIELD_VECTOR:
        case FIELD_POSITION_VECTOR: {
            // A vector that is not a number (or infinite) cannot be a place,
            // a size or a speed: the field is refused and the entity with it.
            const int count = elements(12);
            // Elements are gathered here first and copied after the last one has passed, so a bad
            // vector in an array leaves the whole member untouched.
            Vector values[SAVE_MAX_ENTITY_ARRAY];
            for (int j = 0; j < count && j < SAVE_MAX_ENTITY_ARRAY; j++) {
                float value[3];
                std::memcpy(value, data + 12 * j, sizeof(value));
                values[j] = Vector(value);
                if (field.fieldType == FIELD_POSITION_VECTOR && m_pdata->fUseLandmark)
                    values[j] = values[j] + m_pdata->vecLandmarkOffset;
                // Checked after the landmark offset is added, so an overflow in that sum is caught
                // as well.
                if (!std::isfinite(values[j].x) || !std::isfinite(values[j].y) || !std::isfinite(values[j].z)) {
                    char report[160];
                    std::snprintf(report, sizeof(report), "Restore: field %s holds a vector that is not a number; skipped\n",
                                  field.fieldName);
                    ReportDamage(report);
                    return;
                }
            }
            for (int j = 0; j < count && j < SAVE_MAX_ENTITY_ARRAY; j++)
                std::memcpy(out + 12 * j, values[j].Data(), 12);
            break;
        }
        case FIELD_TIME:
            for (int j = 0; j < elements(4); j++) {
                float value;
                std::memcpy(&value, data + 4 * j, sizeof(value));
                value += m_pdata->time;
                std::memcpy(out + 4 * j, &value, sizeof(value));
            }
            break;
        case FIELD_STRING:
        case FIELD_MODELNAME:
        case FIELD_SOUNDNAME:
            StoreTexts(member, field, data, size);
            break;
        case FIELD_FUNCTION:
            StoreFunctions(member, field, data, size);
            break;
        default:  // entity references
            StoreEntities(member, field, data, size);
            break;
    }
}

// Splits the record at its terminators and makes a new string for each text. If one is not
// terminated, the texts before it remain stored and the rest are left as they were.
void CRestore::StoreTexts(void* member, const TYPEDESCRIPTION& field, const char* data, int size) {
    auto* handles = static_cast<string_t*>(member);
    int position = 0;
    for (int j = 0; j < field.fieldSize && position < size; j++) {
        const char* text = data + position;
        const void* end = std::memchr(text, 0, static_cast<std::size_t>(size - position));
        if (!end) {
            char report[256];
            std::snprintf(report, sizeof(report), "Restore: a text of field %s is not terminated; skipped\n",
                          field.fieldName);
            ReportDamage(report);
            return;
        }
        position += static_cast<int>(static_cast<const char*>(end) - text) + 1;
        // An empty text becomes handle 0 again, the reverse of what Text does when saving.
        handles[j] = *text ? ALLOC_STRING(text) : 0;
        if (m_precache && *text) {
            if (field.fieldType == FIELD_MODELNAME) PRECACHE_MODEL(STRING(handles[j]));
            if (field.fieldType == FIELD_SOUNDNAME) PRECACHE_SOUND(STRING(handles[j]));
        }
    }
}

// Rebuilds each member-function pointer from its saved name. An empty name is a function that was
// unset when saved and raises no report, unlike a name that cannot be resolved.
void CRestore::StoreFunctions(void* member, const TYPEDESCRIPTION& field, const char* data, int size) {
    char* out = static_cast<char*>(member);
    int position = 0;
    for (int j = 0; j < field.fieldSize && position < size; j++, out += sizeof(BASEPTR)) {
        const char* name = data + position;
        const void* end = std::memchr(name, 0, static_cast<std::size_t>(size - position));
        if (!end) {
            char report[256];
            std::snprintf(report, sizeof(report), "Restore: a function name of field %s is not terminated; skipped\n",
                          field.fieldName);
            ReportDamage(report);
            return;
        }
        position += static_cast<int>(static_cast<const char*>(end) - name) + 1;
        // The two words are the address and the zero adjustment; a name that is not resolved gives
        // zero for both, which is a null function.
        const std::uint32_t parts[2] = {*name ? ResolveFunction(name) : 0u, 0u};
        if (*name && !parts[0]) {
            char report[320];
            std::snprintf(report, sizeof(report), "Restore: field %s names %.200s, which is not a function of this module; left unset\n",
                          field.fieldName, name);
            ReportDamage(report);
        }
        std::memcpy(out, parts, sizeof(parts));
    }
}

// Turns saved indices back into the kind of reference that the field holds. An index with no row
// in the table, such as -1, gives a null edict.
void CRestore::StoreEntities(void* member, const TYPEDESCRIPTION& field, const char* data, int size) {
    char* out = static_cast<char*>(member);
    const int stride = SaveMemorySize(field.fieldType);
    // The 4 is the size of a saved index, not of the member: for handles the data advances by 4
    // while the output advances by 8.
    const int count = size / 4 < field.fieldSize ? size / 4 : field.fieldSize;
    for (int j = 0; j < count; j++, out += stride) {
        int index;
        std::memcpy(&index, data + 4 * j, sizeof(index));
        edict_s* e = EntityFromIndex(index);
        switch (field.fieldType) {
            case FIELD_ENTITY: {
                const int offset = e ? OFFSET_OF_ENTITY(e) : 0;
                std::memcpy(out, &offset, sizeof(offset));
                break;
            }
            case FIELD_CLASSPTR:
                *reinterpret_cast<CBaseEntity**>(out) = CBaseEntity::Instance(e);
                NoteRestoredLink(reinterpret_cast<CBaseEntity**>(out));
                break;
            case FIELD_EHANDLE:
                *reinterpret_cast<EHANDLE*>(out) = CBaseEntity::Instance(e);
                break;
            case FIELD_EVARS:
                *reinterpret_cast<entvars_s**>(out) = VARS(e);
                break;
            default:  // FIELD_EDICT
                *reinterpret_cast<edict_s**>(out) = e;
                break;
        }
    }
}
