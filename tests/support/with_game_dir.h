// A fixture whose server reads and writes a fresh throw-away game directory,
// so that what a test puts or saves never lands in the bundled one. Base is
// the fixture it extends (HostTest, ProbeTest, linked::LinkedHostTest, ...);
// the other options stay those of Base. Files the module reads while it is
// loaded (skill.cfg, game.cfg) go in PutFiles, which runs before the server
// is made:
//
//   class OwnSkillTest : public WithGameDir<HostTest> {
//       void PutFiles() override { game_.Put("skill.cfg", "sk_plr_crowbar1 33\n"); }
//   };
#pragma once

#include "host/server.h"
#include "host/temp_game_dir.h"

namespace host_test {

template <class Base>
class WithGameDir : public Base {
protected:
    void SetUp() override {
        PutFiles();
        Base::SetUp();
    }
    // Writes the files the server must find from the start; none by default.
    virtual void PutFiles() {}

    host::Options MakeOptions() const override {
        host::Options options = Base::MakeOptions();
        options.gameDir = game_.Path();
        return options;
    }

    TempGameDir game_;
};

}  // namespace host_test
