// Studio models and sprites as the engine hands them to the module: the
// byte layout of a model file, read in place. Every offset is a byte offset
// from the start of the file; every number is little-endian and 32 bits.
//
// The module reads the header, bone controllers, sequences, events, body
// parts and the transition table. Bones, hit boxes and attachments are the
// engine's own (bone and attachment positions, hit groups of traces); they
// follow the module's fields in the header and in the file.
//
// All positions are in the model's frame: x forward, y left, z up, relative
// to the entity's origin, turned by the entity's angles in the world.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char STUDIO_IDENT[4] = {'S', 'R', 'S', 'M'};
constexpr int STUDIO_VERSION = 1;

// Bone-controller and blend types; any of the rotation bits makes it an angle.
constexpr int STUDIO_X = 0x01;
constexpr int STUDIO_Y = 0x02;
constexpr int STUDIO_Z = 0x04;
constexpr int STUDIO_XR = 0x08;
constexpr int STUDIO_YR = 0x10;
constexpr int STUDIO_ZR = 0x20;
constexpr int STUDIO_TYPES = 0x7FFF;
constexpr int STUDIO_ROTATION = STUDIO_XR | STUDIO_YR | STUDIO_ZR;

// Sequence flags.
constexpr int STUDIO_LOOPING = 0x0001;

// Event numbers: client events are never dispatched by the server; two
// server events name a sound in their options.
constexpr int STUDIO_CLIENT_EVENTS = 5000;
constexpr int STUDIO_SOUND_EVENT = 1004;
constexpr int STUDIO_SOUND_EVENT_VOICE = 1008;

constexpr int STUDIO_LABEL_SIZE = 32;    // sequence labels; a full label has no terminator
constexpr int STUDIO_NAME_SIZE = 64;     // model and body-part names
constexpr int STUDIO_OPTIONS_SIZE = 64;  // event options; likewise unterminated when full

struct StudioHeader {
    char ident[4];                    //   0 STUDIO_IDENT
    std::int32_t version;             //   4 STUDIO_VERSION
    char name[STUDIO_NAME_SIZE];      //   8
    std::int32_t length;              //  72 bytes in the file
    float eyePosition[3];             //  76
    std::uint8_t unused88[60];
    std::int32_t controllerCount;     // 148
    std::int32_t controllerOffset;    // 152
    std::uint8_t unused156[8];
    std::int32_t sequenceCount;       // 164
    std::int32_t sequenceOffset;      // 168
    std::uint8_t unused172[32];
    std::int32_t bodyPartCount;       // 204
    std::int32_t bodyPartOffset;      // 208
    std::uint8_t unused212[24];
    std::int32_t transitionNodeCount; // 236: the table is count x count bytes
    std::int32_t transitionOffset;    // 240
    // The engine's part.
    std::int32_t boneCount;           // 244
    std::int32_t boneOffset;          // 248
    std::int32_t hitBoxCount;         // 252
    std::int32_t hitBoxOffset;        // 256
    std::int32_t attachmentCount;     // 260
    std::int32_t attachmentOffset;    // 264
};

struct StudioBoneController {
    std::int32_t bone;    //  0
    std::int32_t type;    //  4 STUDIO_ type bits
    float start;          //  8
    float end;            // 12
    std::int32_t rest;    // 16
    std::int32_t number;  // 20 the byte of entvars controller it drives
};

struct StudioSequence {
    char label[STUDIO_LABEL_SIZE];  //   0
    float fps;                      //  32
    std::int32_t flags;             //  36 STUDIO_LOOPING
    std::int32_t activity;          //  40
    std::int32_t activityWeight;    //  44
    std::int32_t eventCount;        //  48
    std::int32_t eventOffset;       //  52
    std::int32_t frameCount;        //  56
    std::uint8_t unused60[16];
    float linearMovement[3];        //  76
    std::uint8_t unused88[8];
    float boxMins[3];               //  96
    float boxMaxs[3];               // 108
    std::uint8_t unused120[8];
    std::int32_t blendType[2];      // 128
    float blendStart[2];            // 136
    float blendEnd[2];              // 144
    std::uint8_t unused152[8];
    std::int32_t entryNode;         // 160 1-based; 0 none
    std::int32_t exitNode;          // 164
    std::int32_t nodeFlags;         // 168 non-zero: may be played backwards
    std::uint8_t unused172[4];
};

struct StudioEvent {
    std::int32_t frame;                  //  0
    std::int32_t event;                  //  4
    std::int32_t type;                   //  8
    char options[STUDIO_OPTIONS_SIZE];   // 12
};

struct StudioBodyPart {
    char name[STUDIO_NAME_SIZE];  //  0
    std::int32_t modelCount;      // 64
    std::int32_t base;            // 68 body = sum of choice x base over the parts
    std::int32_t modelOffset;     // 72 not used (0)
};

// The engine's records.
struct StudioBone {
    char name[32];
    std::int32_t parent;  // -1 for a root
    float position[3];    // in the model's frame
};

struct StudioHitBox {
    std::int32_t bone;
    std::int32_t group;   // reported as the trace's hit group
    float mins[3];        // in the model's frame
    float maxs[3];
};

struct StudioAttachment {
    char name[32];
    std::int32_t bone;
    float offset[3];      // in the model's frame
};

// A sprite file: this header alone (the engine draws nothing).
constexpr char SPRITE_IDENT[4] = {'S', 'R', 'S', 'P'};
struct SpriteHeader {
    char ident[4];
    std::int32_t version;
    std::int32_t frameCount;
    std::int32_t reserved;
};

static_assert(offsetof(StudioHeader, name) == 8, "model name at 8");
static_assert(offsetof(StudioHeader, eyePosition) == 76, "eye position at 76");
static_assert(offsetof(StudioHeader, controllerCount) == 148, "controllers at 148/152");
static_assert(offsetof(StudioHeader, sequenceCount) == 164, "sequences at 164/168");
static_assert(offsetof(StudioHeader, bodyPartCount) == 204, "body parts at 204/208");
static_assert(offsetof(StudioHeader, transitionNodeCount) == 236, "transitions at 236/240");
static_assert(sizeof(StudioHeader) == 268, "header of 268 bytes");
static_assert(sizeof(StudioBoneController) == 24, "controller records are 24 bytes");
static_assert(offsetof(StudioSequence, frameCount) == 56, "frame count at 56");
static_assert(offsetof(StudioSequence, linearMovement) == 76, "movement at 76");
static_assert(offsetof(StudioSequence, boxMins) == 96, "box at 96");
static_assert(offsetof(StudioSequence, blendType) == 128, "blends at 128");
static_assert(offsetof(StudioSequence, entryNode) == 160, "nodes at 160");
static_assert(sizeof(StudioSequence) == 176, "sequence records are 176 bytes");
static_assert(sizeof(StudioEvent) == 76, "event records are 76 bytes");
static_assert(sizeof(StudioBodyPart) == 76, "body-part records are 76 bytes");
static_assert(sizeof(StudioBone) == 48, "bone records are 48 bytes");
static_assert(sizeof(StudioHitBox) == 32, "hit-box records are 32 bytes");
static_assert(sizeof(StudioAttachment) == 48, "attachment records are 48 bytes");
static_assert(sizeof(SpriteHeader) == 16, "sprite header of 16 bytes");
