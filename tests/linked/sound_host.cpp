#include "sound_host.h"

#include <cstring>

#include "engine/sound.h"

namespace sound_test {

namespace {

// The tables are process-wide and load once: unloaded, a test decides when
// they load.
void ForgetTables() {
    fSentencesInit = false;
    gcallsentences = 0;
    std::memset(gszallsentencenames, 0, sizeof(gszallsentencenames));
    std::memset(rgsentenceg, 0, sizeof(rgsentenceg));
    fTextureTypeInit = false;
    gcTextures = 0;
}

}  // namespace

void SoundHostTest::SetUp() {
    ForgetTables();
    LinkedHostTest::SetUp();
}

void SoundHostTest::Start() {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    Start(map);
}

void SoundHostTest::Start(const host::MapBuilder& map) {
    ASSERT_TRUE(StartMap(map, "soundtest"));
    // The world's precache loaded the tables and reported on them.
    ForgetTables();
    server_->Logs().Clear();
    server_->ClearSounds();
}

void SoundHostTest::QueueRandom(std::initializer_list<double> values) {
    for (double v : values) server_->Rng().Queue(v);
}

edict_s* SoundHostTest::Speaker() {
    edict_s* e = server_->Engine().CreateEntity();
    e->vars.origin = Vector(10, 20, 30);
    return e;
}

}  // namespace sound_test
