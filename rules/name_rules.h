// The rules for names the module puts into console commands: a map name
// (1-31 characters of letters, digits, '_', '.' and '-', no "..") and a
// configuration file name (a relative path of the same characters and '/',
// no "..", not starting with '/').
#pragma once

constexpr int kMapNameMaxChars = 31;  // map names live in 32-byte fields

bool IsSafeMapName(const char* name);
bool IsSafeConfigName(const char* name);
