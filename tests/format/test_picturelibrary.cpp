// JPG and GIF pictures through the picture library in the installation's
// C_KWBIN folder: the name limit, the two load errors and the name the
// library hands back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "src/format/PictureLibrary.h"
#include "tests/vcl/ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory from mkdtemp, removed again in TearDown, and a 40 x 30 page
// painted white and then switched to 16-bit pixels, so the library is always handed that converted
// format.
class PictureLibraryTest : public kw_test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "kw_pictures_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable; a null result stops
    // the test before Root is used.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern + "/";
    page.Canvas()->Brush()->SetColor(clWhite);
    page.Canvas()->FillRect(TRect{0, 0, 40, 30});
    page.SetPixelFormat(pf16bit);
  }
  void TearDown() override {
    fs::remove_all(Root);
    UITest::TearDown();
  }

  // An installation whose C_KWBIN holds File as the library's stand-in.
  std::string Install(const std::string& Name, const std::string& File) {
    const std::string client = Root + Name + "/";
    fs::create_directories(client + "C_KWBIN");
    // The library is looked for under this name in C_KWBIN, so linking lets any file, built
    // library or plain text, be tried there.
    fs::create_symlink(File, client + "C_KWBIN/libPictavo.so");
    return client;
  }

  static std::string Built(const std::string& Library) {
    return std::string(KW_TEST_BINARY_DIR_PATH) + "/outside/" + Library + "/lib" + Library + ".so";
  }

  std::string Root;
  TBitmap page{40, 30, pf24bit};
};

TEST_F(PictureLibraryTest, WritesThePictureAndTakesTheNameBack) {
  const std::string client = Install("client", Built("Pictavo"));
  const struct {
    int Kind;
    const char* Extension;
    std::string Magic;
  } kinds[] = {{1, ".jpg", "\xFF\xD8"}, {2, ".gif", "GIF8"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Extension);
    AnsiString name = Root + "ZKPW31_20261213_1";
    // The name goes in without an extension; on success WritePictureFile appends the kind's
    // extension through the reference.
    ASSERT_TRUE(WritePictureFile(client, page, k.Kind, name));
    EXPECT_EQ(name, Root + "ZKPW31_20261213_1" + k.Extension);
    AnsiString bytes;
    ASSERT_TRUE(ReadFileBytes(name, bytes));
    // Only the leading bytes are compared, enough to tell the two kinds apart.
    EXPECT_EQ(bytes.substr(0, k.Magic.size()), k.Magic);
  }
  EXPECT_EQ(ui.Questions().size(), 0u);
}

TEST_F(PictureLibraryTest, NameLimitComesBeforeTheLibrary) {
  const std::string client = Install("client", Built("Pictavo"));
  AnsiString fits = Root + std::string(PictureLibraryNameLimit - Root.size(), 'a');
  // fits is exactly PictureLibraryNameLimit characters; after the write it carries ".jpg", so 254
  // means the limit is 250.
  EXPECT_TRUE(WritePictureFile(client, page, 1, fits));
  EXPECT_EQ(fits.size(), 254u);

  // One character more: false, and the library is not even looked for (an
  // installation without it would otherwise give an error message).
  AnsiString tooLong = Root + std::string(PictureLibraryNameLimit + 1 - Root.size(), 'b');
  // The client folder has no library, so any lookup would raise an error message; zero questions
  // shows the length check comes first. tooLong keeps its 251 characters, untouched.
  EXPECT_FALSE(WritePictureFile(Root + "nowhere/", page, 1, tooLong));
  EXPECT_EQ(tooLong.size(), 251u);
  EXPECT_FALSE(fs::exists(tooLong + ".jpg"));
  EXPECT_EQ(ui.Questions().size(), 0u);
}

TEST_F(PictureLibraryTest, MissingOrBrokenLibrariesAreReported) {
  const std::string notALibrary = Root + "text.so";
  {
    std::FILE* f = std::fopen(notALibrary.c_str(), "w");
    std::fputs("not a library", f);
    std::fclose(f);
  }
  const struct {
    std::string Client;
    std::string Message;
  } cases[] = {
      {Root + "empty/", "Can't found DLL file " + Root + "empty/C_KWBIN\\Pictavo.dll"},
      {Install("broken", notALibrary), "Load DLL Error 126"},
      {Install("other", Built("Quillex")), "Load DLL Error 127"},  // a library without BMPToFile
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Client);
    // Reset drops the previous case's questions, so each case expects exactly its own message.
    ui.Reset();
    ui.ExpectMessage(c.Message, mtError).Answer(mrOk);
    AnsiString name = Root + "page";
    EXPECT_FALSE(WritePictureFile(c.Client, page, 2, name));
    // On failure no extension is appended to the name.
    EXPECT_EQ(name, Root + "page");
    ui.VerifyAllAnswered();
  }
}

}  // namespace
