// kwhost's batch driver in the report's preview window: the commands of the
// answers file (or typed at the terminal) are carried out on the window one
// a turn, and every turn writes the page shown as a PNG picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/AnswerUIDriver.h"
#include "host/HostUIBridge.h"
#include "platform/qr/PreviewCommands.h"
#include "platform/qr/QRPreview.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/StdCtrls.h"
#include "src/boundary/BridgedUIDriver.h"
#include "src/format/VRPreviewF.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/format/preview_report.h"

namespace {

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const AnsiString& File) {
  AnsiString Bytes;
  if (!ReadFileBytes(File, Bytes) || Bytes.size() < 24 || Bytes.substr(1, 3) != "PNG") return {0, 0};
  auto Be32 = [&](size_t At) {
    return (static_cast<uint8_t>(Bytes[At]) << 24) | (static_cast<uint8_t>(Bytes[At + 1]) << 16) |
           (static_cast<uint8_t>(Bytes[At + 2]) << 8) | static_cast<uint8_t>(Bytes[At + 3]);
  };
  return {static_cast<int>(Be32(16)), static_cast<int>(Be32(20))};
}

class PreviewCommandsTest : public ::testing::Test {
 protected:
  // Shows the report's preview with Driver answering.
  void Show(TAnswerUIDriver& Driver, kw_test::TPreviewReport& Report) {
    TUIDriverScope Use(Driver);
    Report.Layout->Preview();
  }
  std::string Log() const { return Out.str(); }

  kwtest::TTempFolder Folder;
  std::ostringstream Out;
};

TEST(PreviewCommands, ParsedInAnyCaseAndRefusedWhenMalformed) {
  struct TCase {
    const char* Text;
    bool Valid;
    TPreviewCommand::TAction Action;
    int Number;
    const char* Argument;
  };
  const TCase Cases[] = {
      {"next", true, TPreviewCommand::Next, 0, ""},
      {"  Previous ", true, TPreviewCommand::Previous, 0, ""},
      {"ZOOM 150", true, TPreviewCommand::Zoom, 150, ""},
      {"zoom width", true, TPreviewCommand::ZoomToWidth, 0, ""},
      {"page 3", true, TPreviewCommand::Page, 3, ""},
      {"export PDF", true, TPreviewCommand::Export, 0, "pdf"},
      {"fax Head Office", true, TPreviewCommand::Fax, 0, "Head Office"},
      {"close", true, TPreviewCommand::Close, 0, ""},
      {"fax", true, TPreviewCommand::Fax, 0, ""},
      {"zoom Page", true, TPreviewCommand::ZoomToPage, 0, ""},
      {"zoom", false, TPreviewCommand::Close, 0, ""},
      {"zoom big", false, TPreviewCommand::Close, 0, ""},
      {"page 0", false, TPreviewCommand::Close, 0, ""},
      {"export png", false, TPreviewCommand::Close, 0, ""},
      {"next 2", false, TPreviewCommand::Close, 0, ""},
      {"", false, TPreviewCommand::Close, 0, ""},
  };
  for (const TCase& c : Cases) {
    std::optional<TPreviewCommand> Command = ParsePreviewCommand(c.Text);
    ASSERT_EQ(Command.has_value(), c.Valid) << c.Text;
    if (!Command) continue;
    EXPECT_EQ(Command->Action, c.Action) << c.Text;
    EXPECT_EQ(Command->Number, c.Number) << c.Text;
    EXPECT_EQ(Command->Argument, c.Argument) << c.Text;
    // A command crosses to a window of another module as its text.
    std::optional<TPreviewCommand> Again = ParsePreviewCommand(PreviewCommandText(*Command));
    ASSERT_TRUE(Again) << c.Text << " -> " << PreviewCommandText(*Command);
    EXPECT_EQ(Again->Action, Command->Action) << c.Text;
    EXPECT_EQ(Again->Number, Command->Number) << c.Text;
    EXPECT_EQ(Again->Argument, Command->Argument) << c.Text;
  }
  TAnswerUIDriver Driver(std::cerr);
  EXPECT_THROW(Driver.LoadAnswers("preview => zoom in\n", "answers"), EAnswerFileError);
}

TEST_F(PreviewCommandsTest, AnswersDriveThePreviewAndEachTurnLeavesAPicture) {
  kw_test::TPreviewReport Report(Folder.Path(), 5);  // three Letter pages
  TAnswerUIDriver Driver(Out);
  Driver.SetPreviewFolder(Folder.Path() + "/shown");
  Driver.LoadAnswers(
      "preview => previous\n"  // page 1: the button cannot be pressed
      "preview => next\n"
      "preview => zoom 500\n"
      "preview 凭证预览 => last\n"
      "preview other window => first\n"  // another caption: never used here
      "preview => export bmp\n"
      "message 转出文件为 => No\n"
      "preview => page 2\n"
      "preview => close\n",
      "answers");
  Show(Driver, Report);

  const std::string L = Log();
  EXPECT_NE(L.find("[Preview] 凭证预览 page 1/3 zoom 100"), std::string::npos) << L;
  EXPECT_NE(L.find("not done: btnPreviousPage cannot be pressed now"), std::string::npos) << L;
  EXPECT_NE(L.find("page 2/3 zoom 200"), std::string::npos) << L;
  EXPECT_NE(L.find("page 3/3 zoom 200"), std::string::npos) << L;
  EXPECT_EQ(L.find("-> first"), std::string::npos) << L;

  // Seven turns; the pictures follow the zoom (Letter at 96 dots an inch).
  const std::vector<AnsiString>& Pictures = Driver.PreviewPictures();
  ASSERT_EQ(Pictures.size(), 7u);
  EXPECT_EQ(ExtractFileName(Pictures[0]), "preview-001.png");
  EXPECT_EQ(PngSize(Pictures[0]), std::make_pair(816, 1056));
  EXPECT_EQ(PngSize(Pictures[3]), std::make_pair(1632, 2112));

  // The export wrote the last page into the user's folder.
  const AnsiString UserFolder = Folder.Path() + "/c_data/DS";
  std::vector<std::string> Exported;
  for (const auto& Entry : std::filesystem::directory_iterator(UserFolder))
    Exported.push_back(Entry.path().filename());
  ASSERT_EQ(Exported.size(), 1u);
  EXPECT_EQ(Exported[0].substr(Exported[0].size() - 7), "003.bmp");
  EXPECT_TRUE(Driver.Unanswered().empty());
}

TEST_F(PreviewCommandsTest, TerminalTakesOverWhenTheAnswersEndAndStrictRunsCloseUnanswered) {
  kw_test::TPreviewReport Report(Folder.Path(), 3);
  TAnswerUIDriver Typed(Out);
  Typed.LoadAnswers("preview => last\n", "answers");
  std::istringstream Terminal("zoom big\nfirst\n");  // then the end of input closes
  Typed.SetTerminal(&Terminal);
  Show(Typed, Report);
  std::string L = Log();
  EXPECT_NE(L.find("\"zoom big\" is no command"), std::string::npos) << L;
  EXPECT_NE(L.find("page 2/2 zoom 100 - command"), std::string::npos) << L;
  EXPECT_NE(L.find("page 1/2 zoom 100 - command"), std::string::npos) << L;

  Out.str("");
  TAnswerUIDriver Strict(Out);
  Strict.SetStrict(true);
  Show(Strict, Report);
  ASSERT_EQ(Strict.Unanswered().size(), 1u);
  EXPECT_NE(Log().find("no answer given"), std::string::npos) << Log();
}

// A preview window seen through the UI bridge, here with both sides in one
// program: what the window's button raises while the host's driver acts on
// it does not pass through the host; the host hears why the command was not
// done, and the exception comes out of the window's modal loop on the
// window's own side.
TEST_F(PreviewCommandsTest, WhatTheWindowRaisesComesOutOnItsOwnSide) {
  std::unique_ptr<TForm> Window(CreateForm<TForm>(nullptr));
  Window->SetCaption("Raising preview");
  auto* Preview = new TQRPreview(Window.get());
  Preview->SetName("QRPreview");
  Preview->SetParent(Window.get());
  auto* Next = new TButton(Window.get());
  Next->SetName("btnNextPage");
  Next->SetParent(Window.get());
  Next->OnClick = TNotifyEvent([](void*, TObject*) { throw EInOutError("The disk is full", 28); }, nullptr);

  TAnswerUIDriver Driver(Out);
  Driver.LoadAnswers("preview => next\n", "answers");
  THostUIBridge Bridge(Driver, Out);
  TBridgedUIDriver Bridged(Bridge);
  TUIDriverScope Use(Bridged);
  try {
    Window->ShowModal();
    ADD_FAILURE() << "the window's exception was lost";
  } catch (const EInOutError& E) {
    EXPECT_EQ(E.Message, "The disk is full");
  }
  EXPECT_NE(Log().find("[Preview] Raising preview page 0/0 zoom 100 -> next\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[Preview] Raising preview -> not done: the window raised an error\n"), std::string::npos) << Log();
  EXPECT_FALSE(Window->Visible());
}

}  // namespace
