// The data files the module reads: the skill script, the sentence index and
// the material table. The module is linked into the target so that the
// once-per-process readers can be started again for every input. Every
// 32nd input starts a level through the host, which reads the file as a
// level start does; the others run the reader (and the skill refresh of the
// rules) directly. The names of the input are then looked up and played. The
// first byte picks the file (0 skill.cfg, 1 sentences, 2 materials); the
// rest is its text.
#include "fuzz_host.h"

#include "common/entry_api.h"
#include "engine/cbase.h"
#include "engine/sound.h"
#include "host/runtime.h"
#include "rules/gamerules.h"

extern "C" void SORREL_BINDING_CALL GiveFnptrsToDll(enginefuncs_s* engineFunctions, globalvars_t* globals);
extern "C" int GetEntityAPI2(entry_table_s* table, int* interfaceVersion);

namespace {

// A level of one floor and a start: the level start's reading is what is under test.
const char* const kFloor =
    "{\n\"classname\" \"worldspawn\"\n{\n"
    "( -64 -64 -16 ) ( -64 64 -16 ) ( -64 -64 0 ) floor 0 0 0 1 1\n"
    "( 64 -64 -16 ) ( 64 -64 0 ) ( 64 64 -16 ) floor 0 0 0 1 1\n"
    "( -64 -64 -16 ) ( -64 -64 0 ) ( 64 -64 -16 ) floor 0 0 0 1 1\n"
    "( -64 64 -16 ) ( 64 64 -16 ) ( -64 64 0 ) floor 0 0 0 1 1\n"
    "( -64 -64 -16 ) ( 64 -64 -16 ) ( -64 64 -16 ) floor 0 0 0 1 1\n"
    "( -64 -64 0 ) ( -64 64 0 ) ( 64 -64 0 ) floor 0 0 0 1 1\n}\n}\n"
    "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 36\"\n}\n";

host::Server& Server() { return fuzz::TheLinkedServer(GiveFnptrsToDll, GetEntityAPI2); }

// The first word of each line (at most eight), with and without its digits.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& line : fuzz::Split(text, '\n')) {
        if (names.size() >= 16) break;
        const std::size_t end = line.find_first_of(" \t\r");
        std::string word = line.substr(0, end);
        if (word.empty()) continue;
        names.push_back(word);
        while (!word.empty() && word.back() >= '0' && word.back() <= '9') word.pop_back();
        names.push_back(word);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureLevel(Server());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host::Server& server = Server();
    const std::string text = fuzz::Text(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            fuzz::PutFile("skill.cfg", text);
            server.Command("exec skill.cfg");
            break;
        case 1:
            fuzz::PutFile("sound/sentences.txt", text);
            fSentencesInit = false;
            break;
        default:
            fuzz::PutFile("sound/materials.txt", text);
            fTextureTypeInit = false;
            break;
    }
    server.Internals().quitRequested = false;
    static long inputs = 0;
    bool running = server.LevelActive();
    if (++inputs % 32 == 0 || !running) {
        running = server.StartMapText("floor", kFloor);
    } else if (data[0] % 3 == 0) {
        if (g_pGameRules) g_pGameRules->RefreshSkillData();
    } else if (data[0] % 3 == 1) {
        SENTENCEG_Init();
    } else {
        TEXTURETYPE_Init();
    }
    if (running) {
        edict_s* world = server.Edict(0);
        for (const std::string& name : Names(text)) {
            char found[32];
            SENTENCEG_Lookup(name.c_str(), found, sizeof(found));
            SENTENCEG_PlayRndSz(world, name.c_str(), 1.f, ATTN_NORM, 0, PITCH_NORM);
            SENTENCEG_PlaySequentialSz(world, name.c_str(), 1.f, ATTN_NORM, 0, PITCH_NORM, 0, 0);
            TEXTURETYPE_Find(name.c_str());
        }
        server.RunFrames(1);
    }
    fuzz::EnsureLevel(server);
    fuzz::Verdict(server, "data");
    return 0;
}
