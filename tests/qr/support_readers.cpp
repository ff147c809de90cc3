/*
 * Helpers for tests that check output with outside tools. RunCommand runs a shell command with its
 * error stream merged into its output, reads everything to the end, and only then takes the exit
 * status. FreshTestFolder gives each test an empty temporary folder.
 */
#include "support_readers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

std::string RunCommand(const std::string& Command, int* Status) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (Status) *Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::filesystem::path FreshTestFolder(const std::string& Prefix) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / (Prefix + "_" + std::to_string(getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears any leftover from an earlier run with the same process id and test name before the
  // folder is recreated.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}
