// Starting programs: found on PATH, run with arguments that reach them
// exactly (no shell), their exit status and output, and a program that
// cannot start.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Process.h"

namespace fs = std::filesystem;

namespace {

// A script made executable and a file left without execute bits go into a folder placed on PATH
// after one that does not exist, so lookup has to skip the missing entry and any file it cannot
// run.
TEST(Process, ProgramsAreFoundOnPathOrByTheirPath) {
  fs::path work = fs::temp_directory_path() / ("kw_process_" + std::to_string(getpid()));
  fs::create_directories(work / "bin");
  std::ofstream(work / "bin" / "tool") << "#!/bin/sh\n";
  std::ofstream(work / "bin" / "plain") << "not a program\n";
  fs::permissions(work / "bin" / "tool", fs::perms::owner_all);
  std::string saved = std::getenv("PATH");
  setenv("PATH", ("/nonexistent:" + (work / "bin").string() + ":" + saved).c_str(), 1);
  EXPECT_EQ(FindProgram("tool"), (work / "bin" / "tool").string());
  EXPECT_EQ(FindProgram("plain"), "") << "not executable";
  EXPECT_EQ(FindProgram("bin"), "") << "a folder is no program";
  EXPECT_EQ(FindProgram("no-such-tool-here"), "");
  // A name that is already a path is checked as given rather than searched for.
  EXPECT_EQ(FindProgram((work / "bin" / "tool").string()), (work / "bin" / "tool").string());
  EXPECT_EQ(FindProgram((work / "bin" / "plain").string()), "");
  EXPECT_EQ(FindProgram(""), "");
  // PATH is put back before the folder is removed; failed EXPECT checks above do not stop the
  // test, so they do not skip this.
  setenv("PATH", saved.c_str(), 1);
  fs::remove_all(work);
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
  // printf repeats its format for each remaining argument, so every argument prints on its own
  // bracketed line.
  std::string printf = FindProgram("printf");
  ASSERT_FALSE(printf.empty());
  std::string out;
  std::vector<std::string> args{"[%s]\n", "two words", "it's \"quoted\"", "$HOME", "; rm -rf /", "", "宋体"};
  EXPECT_EQ(RunProcess(printf, args, out), 0);
  EXPECT_EQ(out, "[two words]\n[it's \"quoted\"]\n[$HOME]\n[; rm -rf /]\n[]\n[宋体]\n");
}

TEST(Process, ExitStatusAndBothStreamsComeBack) {
  struct TCase {
    const char* Script;
    int Status;
    const char* Output;
  } cases[] = {
      {"echo out; echo err >&2; exit 3", 3, "out\nerr\n"},
      {"read line || echo no input", 0, "no input\n"},
      {"kill -TERM $$", 128 + 15, ""},
  };
  for (const TCase& c : cases) {
    std::string out;
    // Standard error comes back in the same string, after standard output in these scripts; no
    // input is given, so read fails; a process ended by a signal reports 128 plus the signal
    // number, 143 for TERM.
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", c.Script}, out), c.Status) << c.Script;
    EXPECT_EQ(out, c.Output) << c.Script;
  }
}

TEST(Process, AProgramThatCannotStartRaises) {
  std::string out;
  try {
    RunProcess("/nonexistent/program", {}, out);
    ADD_FAILURE() << "started a program that is not there";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot start \"/nonexistent/program\": ", 0), 0u) << e.Message;
  }
}

}  // namespace
