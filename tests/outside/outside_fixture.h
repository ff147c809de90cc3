#pragma once
// A temporary folder per test for the outside programs and libraries, the
// built libraries' places and a command's output.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

// ReadAll, WriteAll and ScopedEnv.
#include "tests/environment/environment_fixture.h"

namespace kwtest {

// The build folder of a library or program under outside/.
inline std::string OutsideBuildDir(const std::string& Name) {
  return std::string(KW_TEST_BINARY_DIR_PATH) + "/outside/" + Name + "/";
}

// What a command printed on its standard output.
inline std::string RunOutput(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kw_outside_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Root); }

  std::string Root;
};

}  // namespace kwtest
