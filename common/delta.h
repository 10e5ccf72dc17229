// A delta description: the fields of one record that the engine compares
// between the last state a client got and the new one. The engine owns the
// descriptions and hands them to the module's encoders, which look fields
// up by name (FindDeltaField) and force a field in or out of this delta
// (SetDeltaFieldByIndex / UnsetDeltaFieldByIndex).
#pragma once

constexpr int DELTA_NAME_SIZE = 32;

// Per-field send state, reset by the engine before each encoder call.
constexpr int FDT_MARK = 1;     // differs (or was forced): sent
constexpr int FDT_UNSET = 2;    // the encoder left it out

struct delta_field_s {
    char name[DELTA_NAME_SIZE];  // "origin[0]", "sequence", ...
    int offset;                  // byte offset in the record
    int size;                    // bytes
    int bits;                    // bits on the wire
    int flags;                   // FDT_* for the delta being built
};

struct delta_s {
    char name[DELTA_NAME_SIZE];  // "entity_state_t", "entity_state_player_t", "custom_entity_state_t"
    int field_count;
    delta_field_s* fields;
};
