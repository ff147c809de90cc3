#pragma once
// Where an outside program keeps its settings: the file an environment
// variable names, else a fixed place beside the registry file's default.

#include <cstdlib>

#include "platform/rtl/AnsiStrings.h"

inline AnsiString SettingsFileName(const char* Variable, const char* Default) {
  const char* named = std::getenv(Variable);
  return named && *named ? AnsiString(named) : AnsiString(Default);
}
