#pragma once
// What the option-window tests share: the host tests' demo installation with
// its company database (made once per test program, removed when it ends),
// which the in-process application server and the host stand-in read, the scripted UI
// driver, and two test windows named so that their program code matches the
// plug-in's file "ZKPW31C.so": TfrmZKPTest (an option window with a few
// controls of its own and switches to deliver too few option items) and
// TfrmZKPHosted (a report option window, as the controller creates one).

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/Variant.h"
#include "platform/vcl/ScriptedUIDriver.h"
#include "src/framework/BaseGene.h"
#include "src/report/VRBaseOptF.h"

class TEdit;
class TMemo;
class TStringGrid;

class TfrmZKPTest : public TfrmBaseGene {
  KW_DECLARE_CLASS(TfrmZKPTest, TfrmBaseGene)
  KW_PUBLISHED(TfrmZKPTest)
 public:
  using TfrmBaseGene::TfrmBaseGene;

  void btnOkClick(TObject* Sender) { ++OkClicks; }
  void DeclareOptions() override;
  bool GetOptionCaptions(Variant& Captions, int Index) override;
  bool GetOptionValues(Variant& Values, int Index) override;

  TEdit* edtTC001 = nullptr;
  TMemo* memNote = nullptr;
  TEdit* edtTC002 = nullptr;
  TStringGrid* grdLines = nullptr;

  // The window's own option items, and ways to deliver them wrongly.
  int OwnItems = 2;
  bool LeaveCaptionUnassigned = false;
  bool ShortenValues = false;
  int OkClicks = 0;
};

class TfrmZKPHosted : public TfrmVRBaseOpt {
  KW_DECLARE_CLASS(TfrmZKPHosted, TfrmVRBaseOpt)
 public:
  using TfrmVRBaseOpt::TfrmVRBaseOpt;
};

namespace kw_framework_test {

// The library file the windows believe they were loaded from.
inline constexpr const char* kModulePath = "/opt/kwe/ZKPW31C.so";

// [user, company, company database, host window, rights] of the demo.
Variant DemoParams();
// The demo installation's folder (with a trailing "/"); KWE_REGISTRY points
// at its registry file while the program runs.
const AnsiString& DemoFolder();
// A new host object on the demo installation.
Variant NewHost();
// Rewrites the installation's TandrilC.ini (the demo's own text when Text is
// empty; a missing file when Text is "-").
void WriteClientIni(const std::string& Text);

class OptionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A TfrmZKPTest with the module path and host set, not yet initialised.
  TfrmZKPTest* NewWindow();
  // NewWindow, initialised with DemoParams; asserts that Initialize succeeded.
  TfrmZKPTest* OpenWindow();

  TScriptedUIDriver ui;
  std::unique_ptr<TUIDriverScope> use;
  std::unique_ptr<TfrmZKPTest> Window;
};

}  // namespace kw_framework_test
