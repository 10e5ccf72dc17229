// The round trip of a class's save table, for tests linked with the module's
// objects (a host started, the class's objects made with GetClassPtr):
//
//   host_test::SaveRoundTrip trip;                // entity table: every edict slot
//   from->m_flSwing = 2.5f;                       // set each saved member by hand,
//   host_test::FillSaveTable(from, {a, b});       // or let the rest be filled
//   trip.Expect(from, to);                        // Save, Restore into `to`, compare
//
// `to` is a fresh object of the same class. Expect compares every member of
// the class's own table (texts by their text, handles by their entity, the
// rest byte for byte). A member left zero in `from` is reported: zero
// members are not written, so their round trip would prove nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/cbase.h"
#include "engine/saverestore.h"
#include "support/save_buffer.h"

namespace host_test {

namespace save_detail {

inline bool AllZero(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

inline bool IsText(FIELDTYPE type) {
    return type == FIELD_STRING || type == FIELD_MODELNAME || type == FIELD_SOUNDNAME;
}

inline const char* Member(const void* object, const TYPEDESCRIPTION& row) {
    return static_cast<const char*>(object) + row.fieldOffset;
}

}  // namespace save_detail

// Every element of every member of the table is set in the object (a text
// array: its first character). Reports each one that is not.
inline void ExpectTableFilled(const void* object, const TYPEDESCRIPTION* table, int count) {
    for (int f = 0; f < count; ++f) {
        const TYPEDESCRIPTION& row = table[f];
        const char* member = save_detail::Member(object, row);
        const auto bytes = static_cast<std::size_t>(SaveMemorySize(row.fieldType));
        const int elements = row.fieldType == FIELD_CHARACTER ? 1 : row.fieldSize;
        for (int i = 0; i < elements; ++i) {
            const char* element = member + bytes * static_cast<std::size_t>(i);
            const bool empty = row.fieldType == FIELD_EHANDLE
                                   ? reinterpret_cast<const EHANDLE*>(element)->Get() == nullptr
                                   : save_detail::AllZero(element, bytes);
            EXPECT_FALSE(empty) << row.fieldName << "[" << i << "] is empty: its round trip would prove nothing";
        }
    }
}

// Every member of the table is the same in both objects.
inline void ExpectTableEqual(const void* from, const void* to, const TYPEDESCRIPTION* table, int count) {
    for (int f = 0; f < count; ++f) {
        const TYPEDESCRIPTION& row = table[f];
        SCOPED_TRACE(row.fieldName);
        const char* a = save_detail::Member(from, row);
        const char* b = save_detail::Member(to, row);
        for (int i = 0; i < row.fieldSize; ++i) {
            if (row.fieldType == FIELD_EHANDLE) {
                EXPECT_EQ(reinterpret_cast<const EHANDLE*>(a)[i].Get(), reinterpret_cast<const EHANDLE*>(b)[i].Get())
                    << "element " << i;
            } else if (save_detail::IsText(row.fieldType)) {
                const string_t x = reinterpret_cast<const string_t*>(a)[i];
                const string_t y = reinterpret_cast<const string_t*>(b)[i];
                EXPECT_EQ(std::string(x ? STRING(x) : ""), std::string(y ? STRING(y) : "")) << "element " << i;
            }
        }
        if (row.fieldType == FIELD_EHANDLE || save_detail::IsText(row.fieldType)) continue;
        const std::size_t bytes =
            static_cast<std::size_t>(row.fieldSize) * static_cast<std::size_t>(SaveMemorySize(row.fieldType));
        EXPECT_EQ(std::memcmp(a, b, bytes), 0);
    }
}

// Gives every empty element of the class's table a distinct non-zero value:
// numbers count up, texts are allocated, entity references cycle through
// `entities`. Member functions and model or sound names are the caller's to
// set (a saved function must be one of the module's; a model is precached
// on restore); ExpectTableFilled reports them when left empty.
template <class T>
void FillSaveTable(T* object, const std::vector<CBaseEntity*>& entities) {
    int n = 1;
    for (int f = 0; f < T::m_SaveDataCount; ++f) {
        const TYPEDESCRIPTION& row = T::m_SaveData[f];
        char* member = reinterpret_cast<char*>(object) + row.fieldOffset;
        const auto bytes = static_cast<std::size_t>(SaveMemorySize(row.fieldType));
        if (row.fieldType == FIELD_CHARACTER) {
            if (row.fieldSize > 1 && member[0] == 0) {
                for (int i = 0; i < row.fieldSize - 1; ++i) member[i] = static_cast<char>('a' + (n + i) % 26);
                member[row.fieldSize - 1] = '\0';
            }
            ++n;
            continue;
        }
        for (int i = 0; i < row.fieldSize; ++i, ++n) {
            char* element = member + bytes * static_cast<std::size_t>(i);
            CBaseEntity* entity = entities.empty() ? nullptr : entities[static_cast<std::size_t>(n) % entities.size()];
            if (row.fieldType == FIELD_EHANDLE) {
                EHANDLE& handle = *reinterpret_cast<EHANDLE*>(element);
                if (!handle.Get()) handle = entity;
                continue;
            }
            if (!save_detail::AllZero(element, bytes)) continue;
            switch (row.fieldType) {
            case FIELD_INTEGER:
                *reinterpret_cast<int*>(element) = n * 3;
                break;
            case FIELD_BOOLEAN:
                *reinterpret_cast<int*>(element) = 1;
                break;
            case FIELD_SHORT:
                *reinterpret_cast<short*>(element) = static_cast<short>(n);
                break;
            case FIELD_FLOAT:
            case FIELD_TIME:
                *reinterpret_cast<float*>(element) = 0.25f * static_cast<float>(n);
                break;
            case FIELD_VECTOR:
            case FIELD_POSITION_VECTOR:
                *reinterpret_cast<Vector*>(element) = Vector(static_cast<float>(n), static_cast<float>(n + 1), 0.5f);
                break;
            case FIELD_STRING: {
                const std::string text = "saved text " + std::to_string(n);
                *reinterpret_cast<string_t*>(element) = ALLOC_STRING(text.c_str());
                break;
            }
            case FIELD_CLASSPTR:
                *reinterpret_cast<CBaseEntity**>(element) = entity;
                break;
            case FIELD_EDICT:
                *reinterpret_cast<edict_s**>(element) = entity ? entity->edict() : nullptr;
                break;
            case FIELD_EVARS:
                *reinterpret_cast<entvars_s**>(element) = entity ? entity->m_pevSelf : nullptr;
                break;
            default:
                break;  // the caller's (see above)
            }
        }
    }
}

// A save record over every edict slot of the level (row = edict number),
// with a landmark, the save's time base at now, installed as the level's
// save data while it lives.
class SaveRoundTrip {
public:
    SaveRoundTrip() : previous_(gpGlobals->save_data) {
        edict_s* first = INDEXENT(0);
        if (!first) ADD_FAILURE() << "a round trip needs a level (edict 0 is not in use)";
        if (first)
            for (int i = 0; i < gpGlobals->max_entities; ++i) buffer_.AddRow(first + i);
        buffer_.R().fUseLandmark = 1;
        buffer_.R().time = gpGlobals->time;
        capacity_ = buffer_.R().bufferSize;
        gpGlobals->save_data = buffer_.Rec();
    }
    ~SaveRoundTrip() { gpGlobals->save_data = previous_; }
    SaveRoundTrip(const SaveRoundTrip&) = delete;
    SaveRoundTrip& operator=(const SaveRoundTrip&) = delete;

    saverestore_s& Record() { return buffer_.R(); }
    SaveBuffer& Buffer() { return buffer_; }
    // The last restore found damage.
    bool Damaged() const { return damaged_; }

    // Writes `from` with its Save (expected to answer 1), then reads the
    // bytes into `to` with its Restore; returns Restore's answer.
    template <class T>
    int Run(T* from, T* to) {
        buffer_.R().bufferSize = capacity_;
        buffer_.Seek(0);
        CSave save(buffer_.Rec());
        EXPECT_EQ(from->Save(save), 1) << "the save";
        buffer_.Reopen();
        CRestore restore(buffer_.Rec());
        const int status = to->Restore(restore);
        damaged_ = restore.Damaged();
        return status;
    }

    // The whole round trip of T's own table: every member set in `from`,
    // restored whole and undamaged into `to`, and the same there.
    template <class T>
    void Expect(T* from, T* to) {
        ExpectTableFilled(from, T::m_SaveData, T::m_SaveDataCount);
        ASSERT_EQ(Run(from, to), 1);
        EXPECT_FALSE(damaged_);
        ExpectTableEqual(from, to, T::m_SaveData, T::m_SaveDataCount);
    }

private:
    SaveBuffer buffer_;
    saverestore_s* previous_;
    int capacity_ = 0;
    bool damaged_ = false;
};

// The round trip of one class, whole: a fresh object with every saved member
// filled (the pointer members naming `others`) is saved and restored into a
// second fresh object, which must then hold the same values. `prepare` sets
// what the fill leaves alone before the fill.
template <class T, class Prepare>
void ExpectClassRoundTrip(const std::vector<CBaseEntity*>& others, Prepare prepare) {
    T* from = GetClassPtr<T>(nullptr);
    T* to = GetClassPtr<T>(nullptr);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    prepare(from);
    FillSaveTable(from, others);
    SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
}
template <class T>
void ExpectClassRoundTrip(const std::vector<CBaseEntity*>& others = {}) {
    ExpectClassRoundTrip<T>(others, [](T*) {});
}

}  // namespace host_test
