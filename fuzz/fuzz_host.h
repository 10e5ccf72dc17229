// Shared pieces of the fuzz targets: one server per process over a private
// copy of the bundled game directory, the per-input hygiene that keeps a
// million inputs from filling memory or the disk, and the verdict: an
// engine error after an input is a fault (the process aborts, so the fuzzer
// keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/server.h"

namespace fuzz {

// The server of this process, made and loaded on the first call; the game
// directory is a fresh copy of the bundled one under the temporary directory.
host::Server& TheServer();
// The edict limit of the server TheServer makes (call before it); 900, the
// engine's usual, by default.
void SetMaxEntities(int maxEntities);
// The same for module code linked into the target (the data target).
host::Server& TheLinkedServer(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2);
// The private game directory.
const std::string& GameDir();
// Writes a file of the private game directory.
void PutFile(const std::string& name, const std::string& bytes);

// Starts the bundled box map again when no level runs (a refused load, a map
// that did not start); aborts when even that fails.
void EnsureLevel(host::Server& server);
// Aborts with the first engine error when the input caused any; then clears
// the logs and the records of the input.
void Verdict(host::Server& server, const char* target);

// The input as text, and split at a separator byte.
std::string Text(const std::uint8_t* data, std::size_t size);
std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace fuzz

// The entry points libFuzzer calls (the replay main calls them too).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
