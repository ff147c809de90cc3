#pragma once
// An option window for the framework's helper tests: the base window with
// the controls its helpers look for by name (OK and Cancel, the option pages
// with the print date), the scripted UI driver, and the demo host object of
// the host tests.

#include <gtest/gtest.h>

#include <memory>

#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "src/framework/BaseGene.h"
#include "tests/host/support_demo.h"
#include "tests/vcl/ui_fixture.h"

namespace kw_test {

// The controls are made only when the window lacks them, so the fixture
// also serves a base window whose stored layout brings its own.
class TfrmZkpHelperTest : public TfrmBaseGene {
  KW_DECLARE_CLASS(TfrmZkpHelperTest, TfrmBaseGene)
 public:
  explicit TfrmZkpHelperTest(TComponent* AOwner) : TfrmBaseGene(AOwner) {}
  // After the stored layout is read (it names the window and brings most of
  // these controls).
  void AfterConstruction() override {
    TfrmBaseGene::AfterConstruction();
    SetName("frmZkpHelperTest");
    SetCaption("Options");
    SetBounds(0, 0, 509, 355);
    Pages = Ensure<TPageControl>("pgOption", this);
    Basic = EnsureSheet("tsOption1");
    System = EnsureSheet("tsOption2");
    PrintDate = Ensure<TMaskEdit>("edPrintDate", System);
    Ok = Ensure<TButton>("btnOk", this);
    Cancel = Ensure<TButton>("btnCancel", this);
    Ok->SetTop(300);
    Cancel->SetTop(300);
    Cancel->SetLeft(100);
    ModulePath = "/opt/kw/ZKPW31C.so";
    ProgramCode = "ZKPW31";
  }

  void RightsChanged() override {
    ++RightsChangedCalls;
    TfrmBaseGene::RightsChanged();
  }

  template <class T>
  T* Ensure(const char* Name, TWinControl* Parent) {
    if (auto* Existing = dynamic_cast<T*>(FindComponent(Name))) return Existing;
    T* Made = NewComponent<T>(this);
    Made->SetName(Name);
    Made->SetParent(Parent);
    return Made;
  }
  TTabSheet* EnsureSheet(const char* Name) {
    if (auto* Existing = dynamic_cast<TTabSheet*>(FindComponent(Name))) return Existing;
    auto* Sheet = NewComponent<TTabSheet>(this);
    Sheet->SetName(Name);
    Sheet->SetPageControl(Pages);
    return Sheet;
  }

  TPageControl* Pages = nullptr;
  TTabSheet* Basic = nullptr;
  TTabSheet* System = nullptr;
  TMaskEdit* PrintDate = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;
  int RightsChangedCalls = 0;
};

class OptionWindowTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Window.reset(CreateForm<TfrmZkpHelperTest>(nullptr));
  }
  void TearDown() override {
    Window.reset();
    UITest::TearDown();
  }
  // The window shown with the focus on Control (when given).
  void ShowWith(TWinControl* Control = nullptr) {
    if (!Window->Visible()) Window->Show();
    if (Control != nullptr) Control->SetFocus();
  }
  // The catalogue text the demo host serves for a type and number.
  static AnsiString Catalogue(const char* Type, const char* Number) {
    return VarToStr(OleCall(NewDemoHost(), "GetMessage", {Type, Number}));
  }

  std::unique_ptr<TfrmZkpHelperTest> Window;
};

}  // namespace kw_test
