// A fixture whose server reads and writes a fresh throw-away game directory,
// so that what a test puts or saves never lands in the bundled one. Base is
// the fixture it extends (HostTest, ProbeTest, linked::LinkedHostTest, ...);
// the other options stay those of Base.
#pragma once

#include "host/server.h"
#include "host/temp_game_dir.h"

namespace host_test {

template <class Base>
class WithGameDir : public Base {
protected:
    host::Options MakeOptions() const override {
        host::Options options = Base::MakeOptions();
        options.gameDir = game_.Path();
        return options;
    }

    TempGameDir game_;
};

}  // namespace host_test
