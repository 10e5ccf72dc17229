// A save record of the test's own, as the engine hands one over: a buffer,
// token slots and an entity table, with readers and writers for the bytes
// it holds. Used through the library (the entry points take it) and by the
// round trip of a class's save table (save_round_trip.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/savedata.h"
#include "support/bytes.h"

namespace host_test {

class SaveBuffer {
public:
    explicit SaveBuffer(int bytes = 1 << 16, int tokenSlots = 512)
        : data_(static_cast<std::size_t>(bytes) + 1, '\0'), tokens_(static_cast<std::size_t>(tokenSlots), nullptr) {
        rec_.pBaseData = data_.data();
        rec_.pCurrentData = rec_.pBaseData;
        rec_.bufferSize = bytes;
        rec_.tokenCount = tokenSlots;
        rec_.pTokens = tokens_.data();
        rec_.currentIndex = -1;
        table_.reserve(64);
    }
    SaveBuffer(const SaveBuffer&) = delete;
    SaveBuffer& operator=(const SaveBuffer&) = delete;

    saverestore_s* Rec() { return &rec_; }
    saverestore_s& R() { return rec_; }
    // A table row for an edict, with id = its row; answers the row.
    int AddRow(edict_s* e) {
        ENTITYTABLE row{};
        row.id = static_cast<int>(table_.size());
        row.edict = e;
        table_.push_back(row);
        rec_.pTable = table_.data();
        rec_.tableCount = static_cast<int>(table_.size());
        return row.id;
    }
    ENTITYTABLE& Row(int row) { return table_[static_cast<std::size_t>(row)]; }
    void Seek(int at) {
        rec_.size = at;
        rec_.pCurrentData = rec_.pBaseData + at;
    }
    int Used() const { return rec_.size; }
    // Ends the buffer where the writing stopped, and goes back to the start.
    void Reopen() {
        rec_.bufferSize = rec_.size;
        Seek(0);
    }
    char* Bytes() { return data_.data(); }
    std::uint16_t U16(int at) const { return ReadAt<std::uint16_t>(data_.data(), static_cast<std::size_t>(at)); }
    std::int32_t I32(int at) const { return ReadAt<std::int32_t>(data_.data(), static_cast<std::size_t>(at)); }
    float F32(int at) const { return ReadAt<float>(data_.data(), static_cast<std::size_t>(at)); }
    void PutU16(int at, std::uint16_t v) { WriteAt(data_.data(), static_cast<std::size_t>(at), v); }
    void PutU32(int at, std::uint32_t v) { WriteAt(data_.data(), static_cast<std::size_t>(at), v); }
    // The name in a token slot ("" for an empty or out-of-range slot).
    std::string Token(int slot) const {
        if (slot < 0 || slot >= rec_.tokenCount || !tokens_[static_cast<std::size_t>(slot)]) return "";
        return tokens_[static_cast<std::size_t>(slot)];
    }
    char*& TokenSlot(int slot) { return tokens_[static_cast<std::size_t>(slot)]; }

    // One field record as it lies in the buffer.
    struct Record {
        int at;  // offset of its header
        int size;
        std::string name;
        int data;  // offset of its data
    };
    // The records of the chunk at an offset: the chunk's own record first,
    // then its fields; the offset after them in *end.
    std::vector<Record> Chunk(int at, int* end = nullptr) const {
        std::vector<Record> records;
        records.push_back({at, U16(at), Token(U16(at + 2)), at + 4});
        const int count = I32(at + 4);
        int position = at + 8;
        for (int i = 0; i < count; ++i) {
            records.push_back({position, U16(position), Token(U16(position + 2)), position + 4});
            position += 4 + U16(position);
        }
        if (end) *end = position;
        return records;
    }

private:
    std::vector<char> data_;
    std::vector<char*> tokens_;
    std::vector<ENTITYTABLE> table_;
    saverestore_s rec_{};
};

}  // namespace host_test
