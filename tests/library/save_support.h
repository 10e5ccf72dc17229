// Helpers for the saved-game tests through the library: a fixture over a
// throw-away game directory so that save files never land in the bundled
// one, and the names of the module's saved functions. The save record
// itself is support/save_buffer.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/runtime.h"
#include "host/saved_game.h"

#include "support/fixture.h"
#include "support/save_buffer.h"
#include "support/with_game_dir.h"

namespace host_test {

// A server whose game directory is a fresh temporary one.
class SaveTest : public WithGameDir<HostTest> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
    // The module's function of a (mangled) name, as a saved game names it.
    std::uint32_t Function(const char* name) {
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(S().ModuleSymbol(name)));
        EXPECT_NE(address, 0u) << name;
        return address;
    }
    const entry_table_s& E() { return S().Entries(); }
};

// The saved game NAME of the running level, made and decoded.
inline host::SavedGame SaveAndDecode(host::Server& server, const std::string& name) {
    host::SavedGame game;
    EXPECT_TRUE(server.Save(name));
    std::string bytes, error;
    EXPECT_TRUE(server.Fs().Read("save/" + name + ".sav", bytes));
    EXPECT_TRUE(host::DecodeSavedGame(bytes, server.Internals().edicts.Max(), game, error)) << error;
    return game;
}

// Writes a (changed) saved game back as save/NAME.sav.
inline void WriteSavedGame(host::Server& server, const std::string& name, const host::SavedGame& game) {
    ASSERT_TRUE(server.Fs().Write("save/" + name + ".sav", host::EncodeSavedGame(game)));
}

// The name a saved game's token slot holds ("" when none).
inline std::string SavedTokenName(const host::SavedGame& game, int slot) {
    for (const host::SavedToken& token : game.tokens)
        if (token.slot == slot) return token.name;
    return "";
}

// Mangled names of the module's saved member functions.
constexpr const char* kDelayThink = "_ZN10CBaseDelay10DelayThinkEv";
constexpr const char* kSubRemove = "_ZN11CBaseEntity10SUB_RemoveEv";
constexpr const char* kSubDoNothing = "_ZN11CBaseEntity13SUB_DoNothingEv";
constexpr const char* kSubCallUseToggle = "_ZN11CBaseEntity17SUB_CallUseToggleEv";
constexpr const char* kSubFadeOut = "_ZN11CBaseEntity11SUB_FadeOutEv";

}  // namespace host_test
