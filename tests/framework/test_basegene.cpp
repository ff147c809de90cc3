// The option window base on the demo company: initialisation over the
// in-process application server, option collection and its checks, run
// requests by control name, the Enter rules and the date range helper.

#include <gtest/gtest.h>

#include "appserver/DemoData.h"
#include "platform/com/ComObj.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"
#include "src/controls/DBLabel.h"
#include "src/controls/ExtPage.h"
#include "tests/framework/window_fixture.h"

using namespace kw_framework_test;

namespace {

class BaseGeneTest : public OptionWindowTest {
 protected:
  void Press(unsigned short Key, TShiftState Shift = {}) {
    ASSERT_TRUE(PressKey(Key, Shift));
    Application->ProcessMessages();
  }
};

TEST_F(BaseGeneTest, InitializeReadsTheParametersAndConnectsToTheInProcessServer) {
  TfrmZKPTest* W = OpenWindow();
  EXPECT_EQ(W->ProgramCode, "ZKPW31");
  EXPECT_EQ(W->ServerClassName, "ZKPW31S.Class1");
  EXPECT_EQ(W->UserCode, kDemoAdmin);
  EXPECT_EQ(W->CompanyCode, "01");
  EXPECT_EQ(W->CompanyDatabase, "DEMO");
  EXPECT_EQ(W->ReservedCount, 1);
  EXPECT_EQ(W->OptionCount, 3);  // the print date and the window's two items
  EXPECT_EQ(W->EnvCount, 9);
  EXPECT_TRUE(VarIsNull(W->RunRequest));
  EXPECT_FALSE(W->Visible());
  // The connection is a few seconds at most, unless a window says otherwise.
  EXPECT_EQ(W->MainMidas->ConnectTimeout(), 5000);

  // The server object is made in this process and answers the report's calls.
  ASSERT_TRUE(W->ServerIsLocal);
  ASSERT_FALSE(VarIsEmpty(W->ServerObject));
  EXPECT_TRUE(W->MainMidas->Connected());
  Variant Session = VarArrayOf({W->ProgramCode, W->UserCode, W->CompanyCode, W->CompanyDatabase, "ASTTC"});
  OleCall(W->ServerObject, "Connect", {ByRef(Session)});
  EXPECT_EQ(OleGet(W->ServerObject, "SQLType").AsInteger(), 0);

  // Once per window: a second call changes nothing.
  EXPECT_FALSE(W->Initialize(VarArrayOf({"X", "99", "OTHER", 0, 0})));
  EXPECT_EQ(W->CompanyCode, "01");
  EXPECT_EQ(W->UserCode, kDemoAdmin);
}

TEST_F(BaseGeneTest, CollectOptionsDeliversEnvironmentCaptionsAndValues) {
  TfrmZKPTest* W = OpenWindow();
  W->edtTC001->SetText("A01");
  W->edtTC002->SetText("B02");
  struct TCase {
    const char* PrintDate;
    const char* Stored;
  };
  for (const TCase& C : {TCase{"2024/03/05", "20240305"}, TCase{"", ""}, TCase{"2024/03/", ""},
                         TCase{"/03/05", ""}}) {
    SCOPED_TRACE(C.PrintDate);
    W->edPrintDate->SetText(C.PrintDate);
    ASSERT_TRUE(W->CollectOptions());
    const Variant& All = W->CollectedOptions;
    const Variant Env = All[0], Captions = All[1], Values = All[2];
    ASSERT_EQ(VarArrayLowBound(Env, 1), 1);
    ASSERT_EQ(VarArrayHighBound(Env, 1), 9);
    EXPECT_EQ(VarToStr(Env[1]), "ZKPW31");
    EXPECT_EQ(Env[3].AsInteger(), 3);
    EXPECT_EQ(VarToStr(Env[4]), "01");
    EXPECT_EQ(VarToStr(Env[8]), "ZKPW31S.Class1");
    EXPECT_EQ(VarToStr(Env[9]), "R");
    ASSERT_EQ(VarArrayHighBound(Captions, 1), 3);
    EXPECT_EQ(VarToStr(Captions[3][0]), GB("制表日期"));
    EXPECT_EQ(VarToStr(Captions[3][1]), "edPrintDate");
    EXPECT_EQ(VarToStr(Captions[1][1]), "edtTC001");
    EXPECT_EQ(VarToStr(Values[1]), "A01");
    EXPECT_EQ(VarToStr(Values[2]), "B02");
    EXPECT_EQ(VarToStr(Values[3]), C.Stored);
  }
}

TEST_F(BaseGeneTest, CollectOptionsRefusesIncompleteItemsWithTheirMessages) {
  struct TCase {
    const char* What;
    void (*Spoil)(TfrmZKPTest&);
    const char* Message;
  };
  const TCase Cases[] = {
      {"no option items", [](TfrmZKPTest& W) { W.OptionCount = 0; }, "此程序没有设置任何选项"},
      {"no environment items", [](TfrmZKPTest& W) { W.EnvCount = 0; }, "此程序没有设置任何选项"},
      {"a caption left out", [](TfrmZKPTest& W) { W.LeaveCaptionUnassigned = true; },
       "选择条件文字 共 3 项，第 2 项没有赋值"},
      {"values one short", [](TfrmZKPTest& W) { W.ShortenValues = true; },
       "选择条件信息 的项目数错误：应为 3 项，实际上界为 2"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TfrmZKPTest* W = OpenWindow();
    Case.Spoil(*W);
    ui.ExpectMessage(Utf8ToGB(Case.Message)).Answer(mrOk);
    W->CollectedOptions = Unassigned();
    EXPECT_FALSE(W->CollectOptions());
    EXPECT_TRUE(VarIsEmpty(W->CollectedOptions));
    EXPECT_EQ(ui.PendingCount(), 0u);
  }
  // The collection succeeds again once the items are complete: a failure
  // leaves nothing behind.
  Window->ShortenValues = false;
  EXPECT_TRUE(Window->CollectOptions());
}

// [mode, [by names, [name entries, values]]] as the host sends it.
Variant RunRequest(int Mode, std::initializer_list<const char*> Names) {
  std::vector<Variant> Entries, Values;
  for (const char* N : Names) {
    Entries.push_back(VarArrayOf({"caption", N}));
    Values.push_back("value");
  }
  Variant Request = VarArrayOf({Mode, VarArrayOf({true, VarArrayOf({VarArrayOf(Entries), VarArrayOf(Values)})})});
  return VarArrayOf({0, Request});
}

TEST_F(BaseGeneTest, RunRequestsByControlName) {
  struct TCase {
    const char* What;
    int Mode;
    std::initializer_list<const char*> Names;
    int Clicks;
    bool Warned;
  };
  const TCase Cases[] = {
      {"mode 1, every control exists: OK is pressed", 1, {"edtTC001", "edPrintDate", "memNote"}, 1, false},
      {"mode 0 only tests the names", 0, {"edtTC001", "edPrintDate"}, 0, false},
      {"a missing control at the end", 1, {"edtTC001", "edtGone"}, 0, true},
      {"a missing control before an existing one", 1, {"edtGone", "edtTC001"}, 0, true},
      {"a component that takes no value", 1, {"MainMidas"}, 0, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TfrmZKPTest* W = OpenWindow();
    if (C.Warned) ui.ExpectMessage(GB("运行条件中指定的控件在窗口中不存在")).Answer(mrOk);
    W->RunConditions(RunRequest(C.Mode, C.Names));
    EXPECT_EQ(W->OkClicks, C.Clicks);
    EXPECT_EQ(W->AutoRun, C.Clicks == 1);
    EXPECT_TRUE(W->UseNames);
    EXPECT_TRUE(VarIsArray(W->RunRequest));
    EXPECT_EQ(ui.PendingCount(), 0u);
  }
}

TEST_F(BaseGeneTest, EnterMovesOnThroughFieldsMemosGridsAndPages) {
  TfrmZKPTest* W = OpenWindow();
  W->Show();
  W->pgOption->SetActivePage(W->tsOption1);
  EXPECT_EQ(W->ActiveControl(), W->edtTC001) << "the first control of the first page has the focus";

  // A plain field: on to the next control.
  Press(VK_RETURN);
  EXPECT_EQ(W->ActiveControl(), W->memNote);
  // A memo takes line breaks on its first two lines, then lets Enter move on.
  Press(VK_RETURN);
  Press(VK_RETURN);
  EXPECT_EQ(W->ActiveControl(), W->memNote);
  EXPECT_EQ(W->memNote->Text(), "\r\n\r\n");
  Press(VK_RETURN);
  EXPECT_EQ(W->ActiveControl(), W->edtTC002);
  EXPECT_EQ(W->memNote->Text(), "\r\n\r\n");

  // A stop control moves to the next page, and its first control.
  W->EnterStopControls = {W->edtTC002};
  Press(VK_RETURN);
  EXPECT_EQ(W->pgOption->ActivePage(), W->tsOption2);
  EXPECT_EQ(W->ActiveControl(), W->edPrintDate);
  // On the last page a stop control keeps the page.
  W->EnterStopControls.push_back(W->edPrintDate);
  Press(VK_RETURN);
  EXPECT_EQ(W->pgOption->ActivePage(), W->tsOption2);

  // A grid: next column, then the first data column of the next row, which
  // is added at the end.
  W->pgOption->SetActivePage(W->tsOption1);
  W->grdLines->SetFocus();
  W->grdLines->SetCol(1);
  W->grdLines->SetRow(1);
  Press(VK_RETURN);
  EXPECT_EQ(W->grdLines->Col(), 2);
  Press(VK_RETURN);
  EXPECT_EQ(W->grdLines->Col(), 1);
  EXPECT_EQ(W->grdLines->Row(), 2);
  EXPECT_EQ(W->grdLines->RowCount(), 3);
  EXPECT_EQ(W->ActiveControl(), W->grdLines);
}

TEST_F(BaseGeneTest, PageKeysAndF2) {
  TfrmZKPTest* W = OpenWindow();
  W->Show();
  struct TCase {
    unsigned short Key;
    TShiftState Shift;
    TTabSheet* TfrmZKPTest::*Page;
  };
  const TCase Cases[] = {
      {VK_NEXT, {ssCtrl}, &TfrmZKPTest::tsOption2},
      {VK_PRIOR, {ssCtrl}, &TfrmZKPTest::tsOption1},
      {VK_TAB, {ssCtrl}, &TfrmZKPTest::tsOption2},
      {VK_TAB, {ssCtrl, ssShift}, &TfrmZKPTest::tsOption1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    Press(C.Key, C.Shift);
    EXPECT_EQ(W->pgOption->ActivePage(), W->*C.Page);
  }
  // F2 on the print date asks the host's date picker; this host has no
  // lookup window (the window did not ask for one), so the date stays.
  W->pgOption->SetActivePage(W->tsOption2);
  W->edPrintDate->SetFocus();
  W->edPrintDate->SetText("2024/03/05");
  Press(VK_F2);
  EXPECT_EQ(W->edPrintDate->Text(), "2024/03/05");
  EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(BaseGeneTest, PutRangeStoresTheDatesInOrder) {
  TfrmZKPTest* W = OpenWindow();
  struct TCase {
    const char* Begin;
    const char* End;
    const char* StoredBegin;
    const char* StoredEnd;
  };
  const TCase Cases[] = {
      {"2024/05/01", "2024/01/31", "20240131", "20240501"},
      {"2024/01/31", "2024/05/01", "20240131", "20240501"},
      {"2024/05/01", "", "20240501", ""},
      {"", "2024/01/31", "", "20240131"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Begin) + " - " + C.End);
    Variant Values = VarArrayCreate({1, 2}, varVariant);
    W->PutRange(C.Begin, C.End, Values, 2);
    ASSERT_TRUE(VarIsArray(Values[2]));
    EXPECT_EQ(VarToStr(Values[2][0]), "\x04");
    EXPECT_EQ(VarToStr(Values[2][1]), C.StoredBegin);
    EXPECT_EQ(VarToStr(Values[2][2]), C.StoredEnd);
  }
}

}  // namespace
