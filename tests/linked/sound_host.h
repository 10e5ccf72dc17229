// The sound tests' fixture: the linked module on the host (linked_host.h),
// with a game directory of the test's own for the sentence and material
// files.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "linked_host.h"
#include "support/with_game_dir.h"

namespace sound_test {

class SoundHostTest : public host_test::WithGameDir<linked::LinkedHostTest> {
protected:
    void SetUp() override;

    // Files of the game directory; put them before the module reads them.
    const host_test::TempGameDir& Game() const { return game_; }
    // Starts the map (default: a plain room) and forgets its sounds, its
    // reports and the tables the world loaded.
    void Start();
    void Start(const host::MapBuilder& map);

    const std::vector<host::SoundRecord>& Sounds() const { return server_->Sounds(); }
    std::vector<std::string> Alerts(int level) const { return server_->Logs().AlertsAt(level); }
    // Values the next random-number calls answer, in order.
    void QueueRandom(std::initializer_list<double> values);
    // A fresh entity at (10, 20, 30), the source of a sound.
    edict_s* Speaker();
};

}  // namespace sound_test
