#pragma once
// A temporary folder per test for the outside programs and libraries, and
// the built libraries' places.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kwtest {

inline std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

// The build folder of a library or program under outside/.
inline std::string OutsideBuildDir(const std::string& Name) {
  return std::string(KW_TEST_BINARY_DIR_PATH) + "/outside/" + Name + "/";
}

class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FSaved = old;
    ::setenv(Name, Value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (FSaved)
      ::setenv(FName, FSaved->c_str(), 1);
    else
      ::unsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FSaved;
};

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
