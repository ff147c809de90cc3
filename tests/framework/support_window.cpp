/*
 * Registers the test window classes, fills in their own option captions and values, and provides
 * the demo installation that the framework tests run against. DemoSetup prepares that installation
 * once per process. It points the registry variable at it, keeps the client ini's original text
 * and registers the server object. NewHost and the fixture's SetUp call it first. TearDown writes
 * the saved ini text back, so each test starts from the same client settings. OpenWindow builds a
 * window with a new host and initializes it with DemoParams.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"
#include "tests/framework/window_fixture.h"
#include "tests/host/support_demo.h"

KW_REGISTER_FORM(TfrmZKPTest)
KW_REGISTER_FORM(TfrmZKPHosted)

void TfrmZKPTest::PublishMembers(TPublisher<TfrmZKPTest>& P) {
  KW_PUBLISH_METHOD(P, TfrmZKPTest, btnOkClick);
  KW_PUBLISH_FIELD(P, TfrmZKPTest, edtTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPTest, memNote);
  KW_PUBLISH_FIELD(P, TfrmZKPTest, edtTC002);
  KW_PUBLISH_FIELD(P, TfrmZKPTest, grdLines);
}

void TfrmZKPTest::DeclareOptions() {
  TfrmBaseGene::DeclareOptions();
  AddOptionCount(OwnItems);
}

bool TfrmZKPTest::GetOptionCaptions(Variant& Captions, int Index) {
  if (!TfrmBaseGene::GetOptionCaptions(Captions, Index)) return false;
  for (int i = 1; i <= OwnItems; ++i) {
    // With LeaveCaptionUnassigned set, the last own item's caption slot stays unassigned.
    if (LeaveCaptionUnassigned && i == OwnItems) continue;
    // For example, i=2 gives ["TC002", "edtTC002"].
    Captions[i] = VarArrayOf({"TC00" + std::to_string(i), "edtTC00" + std::to_string(i)});
  }
  return true;
}

bool TfrmZKPTest::GetOptionValues(Variant& Values, int Index) {
  if (!TfrmBaseGene::GetOptionValues(Values, Index)) return false;
  // Item 1 takes edtTC001's text, and every later item takes edtTC002's.
  for (int i = 1; i <= OwnItems; ++i) Values[i] = AnsiString(i == 1 ? edtTC001->Text() : edtTC002->Text());
  // Replaces Values with bounds 1..OptionCount-1, one item short: 1..2 when OptionCount is 3.
  if (ShortenValues) Values = VarArrayCreate({1, OptionCount - 1}, varVariant);
  return true;
}

namespace kw_framework_test {

namespace {

// The host tests' demo installation, made the one this process reads: the
// registry file names it, and the in-process server class is registered.
struct TDemoSetup {
  std::string ClientIni;
  TDemoSetup() {
    const TDemoInstallation& Demo = DemoInstallation();
    ::setenv("KWE_REGISTRY", Demo.RegistryFile.c_str(), 1);
    std::ifstream In(Demo.Folder + "TandrilC.ini", std::ios::binary);
    // Kept so that WriteClientIni("") can restore the file.
    ClientIni.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    RegisterServerObject();
  }
};

TDemoSetup& DemoSetup() {
  // A function-local static, so the setup runs only on the first call.
  static TDemoSetup S;
  return S;
}

}  // namespace

Variant DemoParams() {
  // Bounds 0..1 by 0..0: element [0,0] holds the right's name and [1,0] its flag.
  Variant Rights = VarArrayCreate({0, 1, 0, 0}, varVariant);
  Rights.PutElement({0, 0}, AnsiString("FEP"));
  Rights.PutElement({1, 0}, true);
  return VarArrayOf({AnsiString(kDemoAdmin), AnsiString("01"), AnsiString("DEMO"), 0, Rights});
}

const AnsiString& DemoFolder() { return DemoInstallation().Folder; }

Variant NewHost() {
  DemoSetup();
  return NewDemoHost();
}

void WriteClientIni(const std::string& Text) {
  const std::string File = DemoFolder() + "TandrilC.ini";
  // "-" removes the file, an empty text restores the saved original, and any other text replaces
  // it.
  if (Text == "-") {
    std::filesystem::remove(File);
    return;
  }
  std::ofstream(File, std::ios::binary | std::ios::trunc) << (Text.empty() ? DemoSetup().ClientIni : Text);
}

void OptionWindowTest::SetUp() {
  DemoSetup();
  use = std::make_unique<TUIDriverScope>(ui);
}

void OptionWindowTest::TearDown() {
  Window.reset();
  Application->ProcessMessages();
  WriteClientIni("");
  // Any message or question the UI driver found unexpected fails the test.
  EXPECT_TRUE(ui.Failures().empty());
  use.reset();
}

TfrmZKPTest* OptionWindowTest::NewWindow() {
  Window.reset(CreateForm<TfrmZKPTest>(nullptr));
  Window->HostObject = NewHost();
  Window->SetModulePath(kModulePath);
  return Window.get();
}

TfrmZKPTest* OptionWindowTest::OpenWindow() {
  NewWindow();
  // On failure, the window's pending texts are printed with it.
  EXPECT_TRUE(Window->Initialize(DemoParams())) << Window->PendingTexts;
  return Window.get();
}

}  // namespace kw_framework_test
