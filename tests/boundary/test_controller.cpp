// The controller as a host drives it, with a small option window of the
// test's own that records what the controller asks of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedUIDriver.h"
#include "platform/vcl/WindowSystem.h"
#include "src/boundary/DLLFunc.h"
#include "src/boundary/DLLVRCtrller.h"
#include "src/report/VRBaseOptF.h"

namespace {

using TLog = std::vector<AnsiString>;
// The running fixture's log, or null outside a fixture. Windows that the controller creates by
// class can reach the log only through this variable.
TLog* CurrentLog = nullptr;

void Record(const AnsiString& Line) {
  if (CurrentLog) CurrentLog->push_back(Line);
}

// Option window whose controller-facing overrides record each call, so that tests can read what
// the controller asked and in what order.
class TfrmTestOpt : public TfrmVRBaseOpt {
  KW_DECLARE_CLASS(TfrmTestOpt, TfrmVRBaseOpt)
 public:
  explicit TfrmTestOpt(TComponent* AOwner) : TfrmVRBaseOpt(AOwner) {}
  // After the stored layout is read, which names the window and binds the
  // base window's own handlers.
  void AfterConstruction() override {
    // The base step runs first. The name is what the scripted modal expectation looks for, and
    // VersionStamp and ProgramName come back through GetVersion and GetProgramInfo. ResultCode 7
    // and "done" are the values the tests expect the controller to copy when the window goes.
    TfrmVRBaseOpt::AfterConstruction();
    SetName("frmTestOpt");
    VersionStamp = "900202-2.1.1.0";
    ProgramName = "Test report";
    // These are the handlers that Open saves and replaces. The "own ..." lines in the log show
    // that the controller still calls them before notifying.
    OnShow = Bind<&TfrmTestOpt::OwnShow>(this);
    OnHide = Bind<&TfrmTestOpt::OwnHide>(this);
    OnDestroy = Bind<&TfrmTestOpt::OwnDestroy>(this);
    // caFree makes a user close free the window, which leads on to the destroy notification.
    OnClose = Bind<&TfrmTestOpt::OwnClose>(this);
    ResultCode = 7;
    ResultValue = "done";
  }

  // The controller's side of initialising: the parameters are read once.
  // The window's own steps (host services, server) have their own tests.
  bool Initialize(const Variant& Params) override {
    // Logged before the check, so a refused second call still shows in the log.
    Record("Initialize " + VarToStr(Params[0]) + " path " + ModulePath);
    // A window already given a company code refuses a new initialisation, which makes a second
    // Open return -1.
    if (!CompanyCode.empty()) return false;
    UserCode = VarToStr(Params[0]);
    CompanyCode = VarToStr(Params[1]);
    CompanyDatabase = VarToStr(Params[2]);
    // With IsLibrary true, /opt/kwe/ZKPW31C.so gives ZKPW31.
    ProgramCode = ProgramCodeFromPath(ModulePath, IsLibrary());
    return true;
  }
  void RunConditions(const Variant& Params) override {
    Record("RunConditions " + VarToStr(Params[1]));
    // The controller must catch this and answer -1.
    if (VarToStr(Params[1]) == "fail") throw Exception("refused");
  }
  bool RunReport(bool Preview) override {
    Record(AnsiString("RunReport ") + (Preview ? "preview" : "print"));
    // Returning the preview flag makes a print request fail, so RunCommand can be checked on both
    // outcomes.
    return Preview;
  }
  bool RunReportFor(const Variant& Options, bool Preview) override {
    Record("RunReportFor " + VarToStr(Options[0]) + (Preview ? " preview" : " print"));
    return true;
  }
  bool ExportReportImages(const Variant& Options, int Kind, const AnsiString& Reserved,
                          const AnsiString& Target, int Dpi) override {
    Record("Export " + VarToStr(Options[0]) + " kind " + std::to_string(Kind) + " reserved '" + Reserved +
           "' target " + Target + " dpi " + std::to_string(Dpi));
    return true;
  }
  // Logged when the controller's CloseFormatWindow reaches the window.
  void EndDesign() override { Record("EndDesign"); }

  void OwnShow(TObject*) { Record("own OnShow"); }
  void OwnHide(TObject*) { Record("own OnHide"); }
  void OwnDestroy(TObject*) { Record("own OnDestroy"); }
  void OwnClose(TObject*, TCloseAction& Action) { Action = caFree; }
};

KW_REGISTER_FORM(TfrmTestOpt)

// A component class that is no option window.
class TNotAWindow : public TComponent {
  KW_DECLARE_CLASS(TNotAWindow, TComponent)
 public:
  using TComponent::TComponent;
};
KW_REGISTER_CLASS(TNotAWindow)

void DrainQueue() {
  // Removes every pending message so that nothing posted by one test runs in the next.
  TMsg m;
  while (PeekMessage(m, true)) {
  }
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log, a library module path and the window class reference are set before GetController
    // and Open need them.
    CurrentLog = &Log;
    OverridePluginModulePath("/opt/kwe/ZKPW31C.so");
    frmVRBaseOptClass = &TfrmTestOpt::StaticClass();
    // Each call makes a new controller; the fixture owns it through the unique_ptr.
    Ctrl.reset(GetController());
    Ctrl->OnNotify = TDLLNotifyEvent(&ControllerTest::OnNotify, this);
    DrainQueue();
  }
  void TearDown() override {
    // The controller is freed first, while the class reference and log are still set.
    // ProcessMessages then runs any queued releases, and only after that are the globals restored.
    // Any scripted UI expectation that failed fails the test.
    Ctrl.reset();
    Application->ProcessMessages();
    DrainQueue();
    OverridePluginModulePath("");
    frmVRBaseOptClass = nullptr;
    CurrentLog = nullptr;
    EXPECT_EQ(ui.Failures().size(), 0u);
  }

  // Notification sink: records the sender and the code as "notify 0x…", then hands the code to
  // OnCode so a test can react, for example by freeing the controller mid-notification.
  static void OnNotify(void* Self, int32_t Code, TDLLBaseController* Sender) {
    auto* T = static_cast<ControllerTest*>(Self);
    T->LastSender = Sender;
    char Text[16];
    std::snprintf(Text, sizeof Text, "notify 0x%X", static_cast<unsigned>(Code));
    T->Log.push_back(Text);
    if (T->OnCode) T->OnCode(Code);
  }

  // Valid because GetController builds a TDLLVRCtrller, as the first test checks.
  TDLLVRCtrller& VR() { return *static_cast<TDLLVRCtrller*>(Ctrl.get()); }

  // User, company and database are the elements Initialize reads first; 0 is the host window, and
  // the last element holds the rights.
  static Variant HostParams() { return VarArrayOf({"U01", "C01", "DB01", 0, VarArrayOf({"FEP", true})}); }

  TLog Log;
  TDLLBaseController* LastSender = nullptr;
  std::function<void(int32_t)> OnCode;
  std::unique_ptr<TDLLBaseController> Ctrl;
  TScriptedUIDriver ui;
  // Declared after ui, so the scope is built after the driver and torn down before it.
  TUIDriverScope use{ui};
};

// ---- Export and registration -------------------------------------------------

TEST_F(ControllerTest, GetControllerMakesTheRegisteredClassAnewEachCall) {
  EXPECT_TRUE(Ctrl->Is<TDLLVRCtrller>());
  std::unique_ptr<TDLLBaseController> Other(GetController());
  EXPECT_NE(Other.get(), Ctrl.get());
  // Independent: opening one leaves the other without a window.
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  EXPECT_FALSE(Ctrl->IsWindowGone());
  EXPECT_TRUE(Other->IsWindowGone());
}

TEST_F(ControllerTest, MissingClassReferencesRaiseTheInternalErrors) {
  // The global is saved and put back so the remaining steps and later tests get the real
  // controller class.
  TDLLControllerClass Saved = DLLControllerClass;
  DLLControllerClass = nullptr;
  try {
    GetController();
    ADD_FAILURE() << "no exception";
  } catch (Exception& E) {
    // The message text is compared exactly.
    EXPECT_EQ(E.Message, "KWE DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  }
  DLLControllerClass = Saved;

  frmVRBaseOptClass = nullptr;
  try {
    Ctrl->Open(HostParams());
    ADD_FAILURE() << "no exception";
  } catch (Exception& E) {
    EXPECT_EQ(E.Message, "KWE DLL Internal Error :\rNot Assign \"frmVRBaseOptClass\" varible");
  }
  EXPECT_TRUE(Ctrl->IsWindowGone());
  // Open failed before any window was created or hooked, so neither a notification nor an
  // Initialize was logged.
  EXPECT_TRUE(Log.empty());
}

TEST_F(ControllerTest, ARegisteredClassThatIsNoOptionWindowIsRefused) {
  frmVRBaseOptClass = &TNotAWindow::StaticClass();
  EXPECT_THROW(Ctrl->Open(HostParams()), Exception);
  EXPECT_TRUE(Ctrl->IsWindowGone());
}

TEST_F(ControllerTest, ThePlainBaseControllerRaisesForItsAbstractSlots) {
  TDLLControllerClass Saved = DLLControllerClass;
  // Makes GetController build the plain base class; the real class is restored at once.
  DLLControllerClass = ControllerClassOf<TDLLBaseController>();
  std::unique_ptr<TDLLBaseController> Base(GetController());
  DLLControllerClass = Saved;
  EXPECT_THROW(Base->IsWindowGone(), EAbstractError);
  EXPECT_THROW(Base->Open(Variant()), EAbstractError);
  // The slots with bodies work and notify.
  Base->OnNotify = TDLLNotifyEvent(&ControllerTest::OnNotify, this);
  Base->DoWindowCreated();
  Base->DoExtraNotify();
  Base->CloseFormatWindow();
  // DoWindowCreated sends 0x100 and DoExtraNotify 0x140, while CloseFormatWindow without a window
  // sends nothing.
  EXPECT_EQ(Log, (TLog{"notify 0x100", "notify 0x140"}));
  EXPECT_EQ(LastSender, Base.get());
}

// ---- Without a window --------------------------------------------------------

TEST_F(ControllerTest, AnswersBeforeOpen) {
  // These values show that GetVersion and GetProgramInfo leave their arguments alone when there is
  // no window.
  WideString Version = u"unchanged";
  Ctrl->GetVersion(Version);
  Variant Info = "untouched";
  EXPECT_EQ(Ctrl->GetVisible(), 0);
  EXPECT_EQ(Ctrl->GetHandle(), 0u);
  EXPECT_EQ(Ctrl->ShowModal().AsInteger(), 2);
  EXPECT_EQ(Ctrl->GetProgramInfo(Info), -1);
  EXPECT_TRUE(Ctrl->IsWindowGone());
  EXPECT_EQ(Version, u"unchanged");
  EXPECT_EQ(VarToStr(Info), "untouched");
  // Operations that need a window do nothing without one.
  Ctrl->SetVisible(-1);
  Ctrl->FreeWindow();
  Ctrl->CloseFormatWindow();
  EXPECT_EQ(Ctrl->RunConditions(VarArrayOf({0, "x"})), -1);
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({true})), -1);
  // Nothing was logged, so no notification went out and no window call was made.
  EXPECT_TRUE(Log.empty());
}

// ---- Open, show, hide, destroy ----------------------------------------------------

TEST_F(ControllerTest, OpenCreatesHooksAndInitialisesTheWindow) {
  // Host set before Open is handed on to the window's HostObject.
  Ctrl->Host = "host object";
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  // 0x100 comes before Initialize, so the window is created and hooked before it reads the
  // parameters.
  EXPECT_EQ(Log, (TLog{"notify 0x100", "Initialize U01 path /opt/kwe/ZKPW31C.so"}));
  EXPECT_EQ(LastSender, Ctrl.get());
  TfrmVRBaseOpt* W = VR().Window;
  ASSERT_NE(W, nullptr);
  // No owner, so only the controller frees the window.
  EXPECT_EQ(W->Owner(), nullptr);
  EXPECT_EQ(VarToStr(W->HostObject), "host object");
  EXPECT_EQ(W->ProgramCode, "ZKPW31");
  EXPECT_FALSE(W->Visible());
  // The window's own handlers were saved, the controller's installed.
  EXPECT_EQ(VR().SavedOnShow, Bind<&TfrmTestOpt::OwnShow>(static_cast<TfrmTestOpt*>(W)));
  EXPECT_EQ(W->OnShow, Bind<&TDLLVRCtrller::DoWindowShow>(&VR()));

  WideString Version;
  Ctrl->GetVersion(Version);
  EXPECT_EQ(Version, u"900202-2.1.1.0");
  Variant Info;
  // The four elements are user, company, program code and program name, indexed from 0.
  EXPECT_EQ(Ctrl->GetProgramInfo(Info), 0);
  EXPECT_EQ(VarArrayLowBound(Info, 1), 0);
  EXPECT_EQ(VarArrayHighBound(Info, 1), 3);
  EXPECT_EQ(VarToStr(Info[0]) + "|" + VarToStr(Info[1]) + "|" + VarToStr(Info[2]) + "|" + VarToStr(Info[3]),
            "U01|C01|ZKPW31|Test report");
  EXPECT_NE(Ctrl->GetHandle(), 0u);
  EXPECT_EQ(Ctrl->GetHandle(), W->Handle());
}

TEST_F(ControllerTest, SecondOpenKeepsTheWindowAndHooksOnce) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  TfrmVRBaseOpt* W = VR().Window;
  Log.clear();
  // No new window and no 0x100; only the window's refusal turns into -1.
  EXPECT_EQ(Ctrl->Open(HostParams()), -1);  // the window refuses a second initialisation
  EXPECT_EQ(VR().Window, W);
  Ctrl->SetVisible(-1);
  EXPECT_EQ(Ctrl->GetVisible(), -1);
  Ctrl->SetVisible(0);
  EXPECT_EQ(Ctrl->GetVisible(), 0);
  // On each change the window's own handler runs first, then the controller notifies: 0x110 on
  // show, 0x120 on hide.
  EXPECT_EQ(Log, (TLog{"Initialize U01 path /opt/kwe/ZKPW31C.so", "own OnShow", "notify 0x110", "own OnHide",
                       "notify 0x120"}));
}

TEST_F(ControllerTest, SetVisibleRestoresAMinimisedWindowOnlyWhenShowing) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  TfrmVRBaseOpt* W = VR().Window;
  Ctrl->SetVisible(1);  // any non-zero value is true
  W->SetWindowState(wsMinimized);
  // Hiding leaves the minimised state as it is; only showing restores it to normal and activates
  // the window.
  Ctrl->SetVisible(0);
  EXPECT_FALSE(W->Visible());
  EXPECT_EQ(W->WindowState(), wsMinimized);
  Ctrl->SetVisible(-1);
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(W->WindowState(), wsNormal);
  EXPECT_TRUE(W->Active());
}

TEST_F(ControllerTest, UserClosingTheWindowDeliversTheResult) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  Ctrl->SetVisible(-1);
  Log.clear();
  VR().Window->Close();
  // The close frees the window through a queued release, so the destroy half of the log appears
  // only after messages are processed.
  Application->ProcessMessages();
  EXPECT_EQ(Log, (TLog{"own OnHide", "notify 0x120", "own OnDestroy", "notify 0x130"}));
  EXPECT_TRUE(Ctrl->IsWindowGone());
  // The result was copied from the window before it was freed.
  EXPECT_EQ(Ctrl->ResultCode, 7);
  EXPECT_EQ(VarToStr(Ctrl->ResultValue), "done");
  // A fresh Open makes a fresh window.
  Log.clear();
  EXPECT_EQ(Ctrl->Open(HostParams()), 0);
  EXPECT_FALSE(Ctrl->IsWindowGone());
  EXPECT_EQ(Log.front(), "notify 0x100");
}

TEST_F(ControllerTest, ResultFieldsAreFilledBeforeTheDestroyNotification) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  int32_t CodeSeen = -1;
  bool GoneSeen = true;
  // Inspects the controller during the destroy notification itself.
  OnCode = [&](int32_t Code) {
    if (Code != ncWindowDestroy) return;
    CodeSeen = Ctrl->ResultCode;
    GoneSeen = Ctrl->IsWindowGone();
  };
  Ctrl->FreeWindow();
  EXPECT_EQ(CodeSeen, 7);
  EXPECT_FALSE(GoneSeen);  // the window is cleared after the notification
  EXPECT_TRUE(Ctrl->IsWindowGone());
}

TEST_F(ControllerTest, DestroyingTheControllerDeliversTheDestroyNotificationFirst) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  Log.clear();
  // Freeing the controller with a window still open destroys the window and still sends 0x130,
  // leaving no form behind.
  Ctrl.reset();
  EXPECT_EQ(Log, (TLog{"own OnDestroy", "notify 0x130"}));
  EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(ControllerTest, TheHostMayDestroyTheControllerFromItsNotification) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  Ctrl->SetVisible(-1);
  OnCode = [&](int32_t Code) {
    // The host frees the controller from inside the hide notification.
    if (Code == ncWindowHide) Ctrl.reset();
  };
  Log.clear();
  Ctrl->FreeWindow();
  // The window finished its destruction without reaching the freed
  // controller again; its own destroy handler still ran.
  EXPECT_EQ(Ctrl, nullptr);
  // The window's own destroy handler still runs, but no 0x130 follows, because the controller is
  // gone.
  EXPECT_EQ(Log, (TLog{"own OnHide", "notify 0x120", "own OnDestroy"}));
  EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(ControllerTest, TestModeWhenTheModuleIsNoLibrary) {
  // A path without a library extension selects test mode. The window initialises itself with the
  // test parameters (user 796) during construction, so the host's Initialize that follows is
  // refused and Open answers -1 with the window kept.
  OverridePluginModulePath("/opt/kwe/ZKPW31C");
  EXPECT_EQ(Ctrl->Open(HostParams()), -1);
  EXPECT_EQ(Log, (TLog{"Initialize 796 path /opt/kwe/ZKPW31C", "notify 0x100", "Initialize U01 path /opt/kwe/ZKPW31C"}));
  EXPECT_EQ(VR().Window->CompanyCode, "QVTest60");
}

// ---- Requests ---------------------------------------------------------------------

TEST_F(ControllerTest, RunConditionsNeedsParamsAndSwallowsFailures) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  Log.clear();
  EXPECT_EQ(Ctrl->RunConditions(Null()), -1);
  EXPECT_EQ(Ctrl->RunConditions(VarArrayOf({0, "fine"})), 0);
  EXPECT_EQ(Ctrl->RunConditions(VarArrayOf({0, "fail"})), -1);
  // Reading Params[1] throws before Record runs, so this failure leaves no log line.
  EXPECT_EQ(Ctrl->RunConditions(Variant(3)), -1);  // not an array: the window's read fails
  EXPECT_EQ(Log, (TLog{"RunConditions fine", "RunConditions fail"}));
}

TEST_F(ControllerTest, RunCommandForwardsTheArguments) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  struct TCase {
    int32_t Command;
    Variant Args;
    int32_t Result;
    const char* Logged;  // nullptr: the window is not asked
  };
  // Command 5 takes the preview flag, which may be a convertible string. Command 6 takes the flag
  // and the options. Command 11 takes options, kind, target, dpi and an optional reserved text; a
  // missing or non-numeric dpi becomes 96. Commands 0, 4 and 12 answer -1 without asking the
  // window.
  const TCase Cases[] = {
      {5, VarArrayOf({true}), 0, "RunReport preview"},
      {5, VarArrayOf({false}), -1, "RunReport print"},
      {5, VarArrayOf({"True"}), 0, "RunReport preview"},
      {6, VarArrayOf({false, VarArrayOf({"Layout A"})}), 0, "RunReportFor Layout A print"},
      {11, VarArrayOf({VarArrayOf({"L"}), 3, "/tmp/p", 150, "extra"}), 0,
       "Export L kind 3 reserved 'extra' target /tmp/p dpi 150"},
      {11, VarArrayOf({VarArrayOf({"L"}), 0, "/tmp/p", 150}), 0,
       "Export L kind 0 reserved '' target /tmp/p dpi 150"},
      {11, VarArrayOf({VarArrayOf({"L"}), 0, "/tmp/p", "high"}), 0,
       "Export L kind 0 reserved '' target /tmp/p dpi 96"},
      {11, VarArrayOf({VarArrayOf({"L"}), 0, "/tmp/p"}), 0, "Export L kind 0 reserved '' target /tmp/p dpi 96"},
      {4, VarArrayOf({true}), -1, nullptr},
      {0, Variant(), -1, nullptr},
      {12, VarArrayOf({true}), -1, nullptr},
  };
  for (const TCase& C : Cases) {
    Log.clear();
    EXPECT_EQ(Ctrl->RunCommand(C.Command, C.Args), C.Result) << C.Command;
    EXPECT_EQ(Log, C.Logged ? TLog{C.Logged} : TLog{}) << C.Command;
  }
  // Conversion failures other than the resolution reach the host.
  EXPECT_THROW(Ctrl->RunCommand(5, VarArrayOf({"maybe"})), Exception);
  EXPECT_THROW(Ctrl->RunCommand(11, VarArrayOf({VarArrayOf({"L"}), "bitmap", "/tmp/p", 96})), Exception);
}

TEST_F(ControllerTest, CloseFormatWindowAsksTheWindow) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  Log.clear();
  Ctrl->CloseFormatWindow();
  EXPECT_EQ(Log, TLog{"EndDesign"});
}

TEST_F(ControllerTest, ShowModalReturnsTheWindowsModalResult) {
  ASSERT_EQ(Ctrl->Open(HostParams()), 0);
  // The scripted driver answers the modal window named frmTestOpt with mrOk, which ShowModal
  // passes back.
  ui.ExpectModal("frmTestOpt").Answer(mrOk);
  EXPECT_EQ(Ctrl->ShowModal().AsInteger(), mrOk);
}

// ---- What the option window takes from the controller ------------------------

TEST(OptionWindowModule, ProgramCodeAndLibraryModeFromTheFileName) {
  struct TCase {
    const char* Path;
    bool Library;
    const char* Code;
  };
  const TCase Cases[] = {
      {"/opt/kwe/ZKPW31C.so", true, "ZKPW31"},
      {"/opt/kwe/zkpw31c.SO", true, "ZKPW31"},
      {"C:\\KWE\\ZKPW31C.so", true, "ZKPW31"},
      {"/opt/kwe/ASTR0101C.so", true, "ASTR0101"},
      {"/opt/kwe/ZKPW31CT", false, "ZKPW31"},      // test program: marker and test letter dropped
      {"/opt/kwe/ZKPW31CT.exe", false, "ZKPW31"},
      {"/opt/kwe/ZKPW31C.dll", false, "ZKPW31"},   // another platform's library is no library here
      {"/opt/kwe/ab.so", true, "AB.SO"},           // short names give their first six characters
      {"/opt/kwe.d/ZKPW31CT", false, "ZKPW31"},    // a dot in the folder is no extension
  };
  for (const TCase& C : Cases) {
    // A new window for each case. Assigning ModulePath directly, unlike SetModulePath below, does
    // not start test mode.
    TfrmBaseGene* W = CreateForm<TfrmBaseGene>(nullptr);
    W->ModulePath = C.Path;
    EXPECT_EQ(W->IsLibrary(), C.Library) << C.Path;
    EXPECT_EQ(TfrmBaseGene::ProgramCodeFromPath(C.Path, C.Library), C.Code) << C.Path;
    delete W;
  }
}

TEST(OptionWindowModule, InitializeReadsTheParametersOnce) {
  TfrmBaseGene* W = CreateForm<TfrmBaseGene>(nullptr);
  W->SetModulePath("/opt/kwe/ZKPW31C.so");
  EXPECT_TRUE(W->CompanyCode.empty());  // a library waits for the host's parameters
  // The parameters are read; without a host object behind them the window
  // cannot be served, and the reason is recorded.
  EXPECT_FALSE(W->Initialize(VarArrayOf({"U01", "C01", "DB01", 1234, VarArrayOf({"FEP"})})));
  EXPECT_EQ(W->UserCode + "|" + W->CompanyCode + "|" + W->CompanyDatabase, "U01|C01|DB01");
  EXPECT_EQ(W->HostWindow, 1234u);
  EXPECT_EQ(VarToStr(W->UserRights[0]), "FEP");
  EXPECT_EQ(W->PendingCodes, "E;-1; ");
  // The first call already set the company code, so this one is ignored and U01 stays.
  EXPECT_FALSE(W->Initialize(VarArrayOf({"U02", "C02", "DB02"})));
  EXPECT_EQ(W->UserCode, "U01");
  delete W;

  W = CreateForm<TfrmBaseGene>(nullptr);
  W->ModulePath = "/opt/kwe/ZKPW31C.so";
  {
    TScriptedUIDriver ui;
    TUIDriverScope use(ui);
    // With only three parameters there is no host window, so a message with this ID is shown and
    // must be answered.
    ui.ExpectMessage("Type= E, ID= 000038", mtError).Answer(mrOk);
    EXPECT_FALSE(W->Initialize(VarArrayOf({"U01", "C01", "DB01"})));
    ui.VerifyAllAnswered();
  }
  EXPECT_EQ(W->HostWindow, 0u);
  EXPECT_TRUE(W->UserRights.IsEmpty());
  // rfind from position 0 checks that PendingCodes starts with this entry.
  EXPECT_EQ(W->PendingCodes.rfind("E;000038; ", 0), 0u);
  delete W;

  // Stand-alone test mode initialises at once with the test parameters.
  W = CreateForm<TfrmBaseGene>(nullptr);
  // SetModulePath with a non-library name fills in the test parameters at once, so the later
  // Initialize is refused.
  W->SetModulePath("/opt/kwe/ZKPW31CT");
  EXPECT_EQ(W->UserCode + "|" + W->CompanyCode + "|" + W->CompanyDatabase, "796|QVTest60|QVTest60");
  EXPECT_FALSE(W->Initialize(VarArrayOf({"U01", "C01", "DB01"})));
  delete W;
}

}  // namespace
