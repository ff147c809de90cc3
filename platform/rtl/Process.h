#pragma once
// Starting other programs: found on PATH like a shell would, run with an
// argument vector and never through a shell, so arguments (titles, queue
// names, file names) reach the program exactly as they are.

#include <string>
#include <vector>

#include "platform/rtl/AnsiStrings.h"

// The path of Program: as given when it names a folder, else the first
// executable of that name on PATH. Empty when there is none.
std::string FindProgram(const AnsiString& Program);

// Runs Program (a path) with Args, standard input from /dev/null, and waits
// for it. Answers its exit status (128 + the signal when a signal ended it)
// and appends what it wrote on either stream to Output. Raises EOSError
// "Cannot start "<program>": <reason>" when it cannot be started.
int RunProcess(const std::string& Program, const std::vector<std::string>& Args, std::string& Output);
