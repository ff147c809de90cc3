// Condition schemes from the option window's side, over an in-process
// application server on SQLite and on a private PostgreSQL server: saving
// with the save dialog and its date environment, opening on another day,
// replacing or refusing an existing name, renaming in place, deleting, and
// stored schemes that no longer fit the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "appserver/ServerObject.h"
#include "host/HostManager.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/ScriptedUIDriver.h"
#include "platform/vcl/StdControlPainters.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowPicture.h"
#include "src/controls/ExtPage.h"
#include "src/controls/GSpdBtn.h"
#include "src/controls/KwSpin.h"
#include "src/framework/BaseGene.h"
#include "src/framework/GeneConditionCF.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"
#include "tests/appserver/appserver_fixture.h"

using namespace kwtest;

// An option window with a control of each kind a scheme keeps.
class TfrmZKPScheme : public TfrmBaseGene {
  KW_DECLARE_CLASS(TfrmZKPScheme, TfrmBaseGene)
 public:
  using TfrmBaseGene::TfrmBaseGene;

  void AddControls() {
    selTC003 = Add<TSelectPanel>("selTC003", 8);
    selTC003->SetCaption(GB("取得日期"));
    selTC003->SetWidth(330);
    edtTC004 = Add<TMaskEdit>("edtTC004", 60);
    edtTC001 = Add<TEdit>("edtTC001", 90);
    cboTC015 = Add<TComboBox>("cboTC015", 120);
    cboTC015->SetStyle(csDropDownList);
    for (const char* Item : {"全部", "已审核", "未审核"}) cboTC015->Items()->Add(Utf8ToGB(Item));
    chkTC016 = Add<TCheckBox>("chkTC016", 150);
    selTC002 = Add<TSelectPanel>("selTC002", 180);
    selTC002->SetStyle(sp_Discrete);
  }
  bool GetOptionCaptions(Variant& Captions, int Index) override {
    Captions[1] = VarArrayOf({GB("异动日期"), "edtTC004"});
    return TfrmBaseGene::GetOptionCaptions(Captions, Index);
  }
  void BeforeApplyValue(TComponent* Control, const Variant& Value) override {
    Applied.push_back(Control->Name() + "=" + VarToStr(Value));
  }
  void SchemeOpened() override { ++Opened; }

  TSelectPanel* selTC003 = nullptr;
  TMaskEdit* edtTC004 = nullptr;
  TEdit* edtTC001 = nullptr;
  TComboBox* cboTC015 = nullptr;
  TCheckBox* chkTC016 = nullptr;
  TSelectPanel* selTC002 = nullptr;
  std::vector<AnsiString> Applied;
  int Opened = 0;

 private:
  template <class T>
  T* Add(const char* Name, int Top) {
    T* Made = NewComponent<T>(this);
    Made->SetName(Name);
    Made->SetParent(tsOption1);
    Made->SetTop(Top);
    Made->SetLeft(8);
    return Made;
  }
};

namespace {

const char* const kProps = "selTC003.Style;edtTC004.Text;edtTC001.Text;cboTC015.ItemIndex;chkTC016.Checked;selTC002.Style;";

void SetRule(TCheckBox* Check, TKwSpinEdit* Amount, TComboBox* Unit, TComboBox* Mode, TKwSpinEdit* Offset,
             const TDateEnvRule& R) {
  Check->SetChecked(R.Variable);
  Amount->SetValue(R.Amount);
  Unit->SetItemIndex(R.Unit);
  Mode->SetItemIndex(R.Mode);
  Offset->SetValue(R.Offset);
}

TfrmGeneCondition& Dialog(TCustomForm& Form) { return dynamic_cast<TfrmGeneCondition&>(Form); }

class SchemeWindowFixture : public ::testing::Test {
 protected:
  virtual TBackendKind Backend() const = 0;
  void SetUp() override {
    Config = ConfigFor(Backend(), Folder);
    TDemoOptions demo;
    demo.Vouchers = 5;
    MakeDemoCompany(Config, demo);
    SetServerDatabaseConfig(Config);
    RegisterServerObject();
    THostSettings settings;
    settings.Database = Config;
    settings.UserCode = kDemoAdmin;
    settings.CompanyCode = "01";
    settings.CompanyDatabase = "DEMO";
    RegisterHostManager(settings);
    SetBitmoraFolders({KW_BITMORA_DIR});
    Window = OpenWindow();
  }
  void TearDown() override {
    Window.reset();
    ClearTestClock();
    EXPECT_TRUE(ui.Failures().empty());
  }

  std::unique_ptr<TfrmZKPScheme> OpenWindow() {
    std::unique_ptr<TfrmZKPScheme> W(CreateForm<TfrmZKPScheme>(nullptr));
    W->SetName("frmZKPScheme");
    W->AddControls();
    W->ModulePath = "/opt/kwe/ZKPW31C.so";
    W->UserCode = kDemoAdmin;
    W->CompanyCode = "01";
    W->CompanyDatabase = "DEMO";
    W->ProgramCode = kDemoProgram;
    W->HostObject = CreateOleObject(HostClassName);
    W->AttachHostObjects();
    W->SysInfo.SetValues("Sys001", "1");
    W->SysInfo.SetValues("Sys002", "/");
    W->SetDateFields("edPrintDate");
    W->SetDateFields("selTC003,edtTC004");
    W->OptionCount = 2;
    W->ReservedCount = 1;
    W->SchemeControlList = kProps;
    W->ServerObject = CreateOleObject(ServerClassName);
    W->MainMidas->SetAppServer(W->ServerObject);
    Variant params = VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO"),
                                 Variant("ASTTC")});
    OleCall(W->ServerObject, "Connect", {ByRef(params)});
    W->Show();
    W->LoadSchemeList();
    return W;
  }

  // Saves through the save dialog under Name with the rules given.
  void Save(const AnsiString& Name, std::optional<TDateEnvRule> Begin = {}, std::optional<TDateEnvRule> End = {},
            std::optional<TDateEnvRule> Single = {}) {
    ui.ExpectModal("TfrmGeneCondition").Act([=](TCustomForm& F) {
      TfrmGeneCondition& D = Dialog(F);
      D.edConName->SetText(Name);
      D.cbodatecondition->SetItemIndex(0);
      D.cbodateconditionChange(nullptr);
      if (Begin) SetRule(D.chkBegin, D.spnBeginAmount, D.cboBeginUnit, D.cboBeginMode, D.spnBeginOffset, *Begin);
      if (End) SetRule(D.chkEnd, D.spnEndAmount, D.cboEndUnit, D.cboEndMode, D.spnEndOffset, *End);
      D.RowControlChange(nullptr);
      D.cbodatecondition->SetItemIndex(1);
      D.cbodateconditionChange(nullptr);
      if (Single)
        SetRule(D.chkSingle, D.spnSingleAmount, D.cboSingleUnit, D.cboSingleMode, D.spnSingleOffset, *Single);
      D.RowControlChange(nullptr);
      D.btnOkClick(nullptr);
    });
    Window->btnInsertClick(nullptr);
  }

  void Select(const AnsiString& Name) {
    TListItem* Item = Window->lstCondition->FindCaption(0, Name, false, true);
    ASSERT_NE(Item, nullptr) << Name;
    Window->lstCondition->SetSelected(Item);
  }
  std::vector<AnsiString> Listed() {
    std::vector<AnsiString> Names;
    for (int i = 0; i < Window->lstCondition->Items()->Count(); ++i)
      Names.push_back(Window->lstCondition->Items()->Item(i)->Caption());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  // The stored value lines of a scheme.
  AnsiString Stored(const AnsiString& Name) {
    TClientDataSet* Data = Window->ClientDataSet1;
    if (!Data->Locate("NCONDITION;CREATOR;PROGRAMME", VarArrayOf({Name, kDemoAdmin, kDemoProgram}))) return "-";
    return Data->FieldByName("VCONDITION")->AsString();
  }
  // Stores a scheme as another client (or an older window) left it.
  void StoreRaw(const AnsiString& Name, const AnsiString& Props, const AnsiString& Values) {
    Variant record = VarArrayOf({Variant(Name), Variant(kDemoAdmin), Variant("20240101"), Variant(kDemoProgram),
                                 Variant(Props), Variant(Values), Variant(true)});
    ASSERT_EQ(OleCall(Window->ServerObject, "InsertConTable", {ByRef(record)}).AsString(), "");
    Window->LoadSchemeList();
  }
  void FillControls() {
    Window->selTC003->edBegin()->SetText("2024/03/13");
    Window->selTC003->edFinal()->SetText("2024/03/20");
    Window->edtTC004->SetText("2024/03/13");
    Window->edtTC001->SetText(GB("A1'%_资产"));
    Window->cboTC015->SetItemIndex(1);
    Window->chkTC016->SetChecked(true);
    Window->selTC002->ListBox()->AddRow({"A1", GB("资产取得单")});
    Window->selTC002->ListBox()->AddRow({"A2"});
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  TScriptedUIDriver ui;
  TUIDriverScope use{ui};
  std::unique_ptr<TfrmZKPScheme> Window;
};

class SchemeWindowTest : public SchemeWindowFixture, public ::testing::WithParamInterface<TBackendKind> {
 protected:
  TBackendKind Backend() const override { return GetParam(); }
};

// The pictures are drawn once, on SQLite.
class SchemeWindowPicture : public SchemeWindowFixture {
 protected:
  TBackendKind Backend() const override { return TBackendKind::SQLite; }
};

TEST_P(SchemeWindowTest, SavedDateEnvironmentsComeBackShiftedOnAnotherDay) {
  SetTestClock(EncodeDate(2024, 3, 13));
  FillControls();
  // Begin: first day of last month; end: last day of last month; the single
  // date: a week on, less a day.
  Save(GB("上月方案"), TDateEnvRule{true, -1, 1, 1, 0}, TDateEnvRule{true, -1, 1, 2, 0}, TDateEnvRule{true, 1, 0, 0, -1});
  ASSERT_EQ(Listed(), std::vector<AnsiString>{GB("上月方案")});
  EXPECT_EQ(Window->lstCondition->Items()->Item(0)->SubItems()->Strings(0), "2024/3/13");
  EXPECT_EQ(Stored(GB("上月方案")),
            AnsiString("sp_Range\x03" "20240201\x03" "20240229\r\n20240319\r\n") + GB("A1'%_资产") +
                "\r\n1\r\nTrue\r\nsp_Discrete\x03" "A1\x01" + GB("资产取得单") + "\x04" "A2\x01\x04\r\n");

  // Another day, a fresh window: the scheme brings the dates it stored.
  SetTestClock(EncodeDate(2024, 7, 2));
  Window = OpenWindow();
  Select(GB("上月方案"));
  Window->btnOpenClick(nullptr);
  EXPECT_EQ(Window->selTC003->edBegin()->Text(), "2024/02/01");
  EXPECT_EQ(Window->selTC003->edFinal()->Text(), "2024/02/29");
  EXPECT_EQ(Window->selTC003->EditMask(), Window->DateEditMask());
  EXPECT_EQ(Window->edtTC004->Text(), "2024/03/19");
  EXPECT_EQ(Window->edtTC001->Text(), GB("A1'%_资产"));
  EXPECT_EQ(Window->cboTC015->ItemIndex(), 1);
  EXPECT_TRUE(Window->chkTC016->Checked());
  ASSERT_EQ(Window->selTC002->Items()->Count(), 2);
  EXPECT_EQ(Window->selTC002->Items()->Item(0)->SubItems()->Strings(0), GB("资产取得单"));
  EXPECT_EQ(Window->Applied.size(), 6u);
  EXPECT_EQ(Window->Opened, 1);

  // Without a date environment the dates are stored as entered; the list's
  // double click opens too.
  Window->selTC003->edBegin()->SetText("2024/07/01");
  Window->selTC003->edFinal()->SetText("2024/07/31");
  Save(GB("本月"));
  EXPECT_EQ(Stored(GB("本月")).substr(0, 28), "sp_Range\x03" "20240701\x03" "20240731\r\n");
  Window->selTC003->edBegin()->SetText("");
  Select(GB("本月"));
  Window->lstCondition->OnDblClick(Window->lstCondition);
  EXPECT_EQ(Window->selTC003->edBegin()->Text(), "2024/07/01");
}

TEST_P(SchemeWindowTest, AnExistingNameIsReplacedOnlyWhenThePersonSaysSo) {
  FillControls();
  Save("monthly");
  Window->edtTC001->SetText("second");
  // Refused: the name is asked again; then the dialog is cancelled.
  ui.ExpectModal("TfrmGeneCondition").Act([](TCustomForm& F) {
    Dialog(F).edConName->SetText("monthly");
    Dialog(F).btnOkClick(nullptr);
    EXPECT_EQ(F.ModalResult(), mrNone);
    EXPECT_FALSE(Dialog(F).Replace());
    F.SetModalResult(mrCancel);
  });
  ui.ExpectMessage(GB("此方案名已存在！是否将原来的方案替换为此方案?"), mtConfirmation).Answer(mrCancel);
  Window->btnInsertClick(nullptr);
  EXPECT_EQ(Stored("monthly").find("second"), AnsiString::npos);

  // Replaced.
  ui.ExpectModal("TfrmGeneCondition").Act([](TCustomForm& F) {
    Dialog(F).edConName->SetText("monthly");
    Dialog(F).btnOkClick(nullptr);
  });
  ui.ExpectMessage(GB("是否将原来的方案替换为此方案")).Answer(mrOk);
  Window->btnInsertClick(nullptr);
  EXPECT_NE(Stored("monthly").find("\r\nsecond\r\n"), AnsiString::npos);
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"monthly"});

  // Another window saves the same new name between the dialog's check and
  // the save: the server keeps the first, and this window says why it did not
  // save.
  ui.ExpectModal("TfrmGeneCondition").Act([](TCustomForm& F) {
    Dialog(F).edConName->SetText("race");
    Dialog(F).btnOkClick(nullptr);
    Variant other = CreateOleObject(ServerClassName);
    Variant params = VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO"),
                                 Variant("ASTTC")});
    OleCall(other, "Connect", {ByRef(params)});
    Variant record = VarArrayOf({Variant("race"), Variant(kDemoAdmin), Variant("20240101"), Variant(kDemoProgram),
                                 Variant("edtTC001.Text;"), Variant("theirs\r\n"), Variant(false)});
    ASSERT_EQ(OleCall(other, "InsertConTable", {ByRef(record)}).AsString(), "");
  });
  ui.ExpectMessage(GB("保存方案失败!"), mtError).Answer(mrOk);
  Window->btnInsertClick(nullptr);
  EXPECT_EQ(Stored("race"), "theirs\r\n");
  EXPECT_EQ(Listed(), (std::vector<AnsiString>{"monthly", "race"}));

  // A blank name is refused in the dialog; cancelling saves nothing.
  ui.ExpectModal("TfrmGeneCondition").Act([](TCustomForm& F) {
    Dialog(F).edConName->SetText("   ");
    Dialog(F).btnOkClick(nullptr);
    EXPECT_EQ(F.ModalResult(), mrNone);
    F.SetModalResult(mrCancel);
  });
  ui.ExpectMessage(GB("方案名不可空白!"), mtError).Answer(mrOk);
  Window->btnInsertClick(nullptr);
  EXPECT_EQ(Listed(), (std::vector<AnsiString>{"monthly", "race"}));
  ui.VerifyAllAnswered();
}

TEST_P(SchemeWindowTest, SchemesAreRenamedInPlaceAndDeleted) {
  FillControls();
  Save("first");
  Save("second");
  TListView* List = Window->lstCondition;
  auto Rename = [&](const AnsiString& From, const AnsiString& To) {
    TListItem* Item = List->FindCaption(0, From, false, true);
    ASSERT_TRUE(Item && List->BeginEdit(Item));
    List->SetEditText(To);
    List->EndEdit(true);
  };
  struct TRefusal {
    AnsiString To;
    AnsiString Message;
  };
  const TRefusal refusals[] = {
      {"  ", GB("方案名不可空白!")},
      {AnsiString(21, 'n'), GB("方案名长度不可大于20!")},
      {GB("一二三四五六七八九十甲"), GB("方案名长度不可大于20!")},
      {"second", GB("此方案名称已经存在！")},
  };
  for (const TRefusal& r : refusals) {
    SCOPED_TRACE(r.To);
    ui.ExpectMessage(r.Message, mtError).Answer(mrOk);
    Rename("first", r.To);
    EXPECT_EQ(Listed(), (std::vector<AnsiString>{"first", "second"}));
  }
  // Its own name: nothing happens. Ten Chinese characters fit.
  Rename("first", "first");
  Rename("first", GB("一二三四五六七八九十"));
  EXPECT_EQ(Listed(), (std::vector<AnsiString>{"second", GB("一二三四五六七八九十")}));
  EXPECT_NE(Stored(GB("一二三四五六七八九十")), "-");
  Window->LoadSchemeList();
  EXPECT_EQ(Listed(), (std::vector<AnsiString>{"second", GB("一二三四五六七八九十")}));

  // The server refuses a scheme another window deleted meanwhile: the old
  // name stays and the server's reason is raised.
  Variant key = VarArrayOf({Variant("second"), Variant(kDemoAdmin), Variant(kDemoProgram)});
  ASSERT_EQ(OleCall(Window->ServerObject, "DeleteConTable", {ByRef(key)}).AsString(), "");
  ui.ExpectMessage(GB("更改方案名失败!"), mtError).Answer(mrOk);
  EXPECT_THROW(Rename("second", "third"), Exception);
  EXPECT_NE(List->FindCaption(0, "second", false, true), nullptr);
  Window->LoadSchemeList();

  // Deleting asks first.
  Select(GB("一二三四五六七八九十"));
  ui.ExpectMessage(GB("确实要删除此方案吗？") + GB("一二三四五六七八九十"), mtConfirmation).Answer(mrNo);
  Window->btnDeleteClick(nullptr);
  EXPECT_EQ(Listed().size(), 1u);
  ui.ExpectMessage(GB("确实要删除此方案吗？"), mtConfirmation).Answer(mrYes);
  Window->btnDeleteClick(nullptr);
  EXPECT_TRUE(Listed().empty());
  // A scheme another window deleted meanwhile: the server's reason is raised.
  Save("gone");
  Variant goneKey = VarArrayOf({Variant("gone"), Variant(kDemoAdmin), Variant(kDemoProgram)});
  ASSERT_EQ(OleCall(Window->ServerObject, "DeleteConTable", {ByRef(goneKey)}).AsString(), "");
  Select("gone");
  ui.ExpectMessage(GB("确实要删除此方案吗？"), mtConfirmation).Answer(mrYes);
  EXPECT_THROW(Window->btnDeleteClick(nullptr), Exception);
  ui.VerifyAllAnswered();
}

TEST_P(SchemeWindowTest, StoredSchemesThatNoLongerFitApplyAsFarAsTheyGo) {
  const AnsiString failed = VarToStr(OleCall(Window->HostObject, "GetMessage", {"R", "200235"}));
  // Fewer lines than properties: the lines there are apply, the rest of the
  // window stays. Entries naming nothing, or malformed, are passed over.
  Window->chkTC016->SetChecked(true);
  StoreRaw("short", "gone.Text;edtTC001;edtTC001.Text;cboTC015.NoSuchProperty;chkTC016.Checked;",
           "x\r\ny\r\nkept\r\n2\r\n");
  Select("short");
  Window->btnOpenClick(nullptr);
  EXPECT_EQ(Window->edtTC001->Text(), "kept");
  EXPECT_EQ(Window->cboTC015->ItemIndex(), 2);
  EXPECT_TRUE(Window->chkTC016->Checked());

  // More lines than properties: the extra lines are ignored. Big5 bytes on
  // the GB database come back exactly as they were stored.
  const AnsiString big5 = WideToAnsi(AnsiToWide(GB("资产"), 936), 950);
  StoreRaw("long", "edtTC001.Text;", big5 + "\r\nextra\r\nmore\r\n");
  Select("long");
  Window->btnOpenClick(nullptr);
  EXPECT_EQ(Window->edtTC001->Text(), big5);

  // A line its control cannot take stops the scheme there: the controls
  // before it keep their new values, that control and the ones after it
  // keep theirs, and the person is told.
  Window->edtTC004->SetText("2024/01/05");
  Window->cboTC015->SetItemIndex(0);
  StoreRaw("broken", "edtTC001.Text;edtTC004.Text;cboTC015.ItemIndex;", "applied\r\n20241340\r\n2\r\n");
  Select("broken");
  ui.ExpectMessage(failed).Answer(mrOk);
  Window->btnOpenClick(nullptr);
  EXPECT_EQ(Window->edtTC001->Text(), "applied");
  EXPECT_EQ(Window->edtTC004->Text(), "2024/01/05");
  EXPECT_EQ(Window->cboTC015->ItemIndex(), 0);
  EXPECT_EQ(Window->Opened, 3);

  // A list whose rows cannot be read leaves the panel's rows as they were.
  Window->selTC002->ListBox()->AddRow({"A9"});
  StoreRaw("rows", "chkTC016.Checked;selTC002.Style;", "False\r\nsp_Discrete\x03" "B1\x04" "B2\r\n");
  Select("rows");
  ui.ExpectMessage(failed).Answer(mrOk);
  Window->btnOpenClick(nullptr);
  EXPECT_FALSE(Window->chkTC016->Checked());
  ASSERT_EQ(Window->selTC002->Items()->Count(), 1);
  EXPECT_EQ(Window->selTC002->Items()->Item(0)->Caption(), "A9");
  EXPECT_NE(Window->LastSchemeError.find("parse spSaveValue error"), AnsiString::npos);

  // An enumeration name that does not exist fails the same way.
  EXPECT_FALSE(Window->ApplyScheme("chkTC016.Checked;", "Maybe\r\n"));
  EXPECT_FALSE(Window->chkTC016->Checked());
  ui.VerifyAllAnswered();
}

TEST_P(SchemeWindowTest, ValueLinesFollowThePropertyKind) {
  FillControls();
  Window->edtTC001->SetCharCase(ecUpperCase);
  Window->edtTC001->SetMaxLength(12);
  struct TCase {
    const char* Entry;
    AnsiString Line;
  };
  const TCase cases[] = {
      {"edtTC001.MaxLength", "12"},                // integer
      {"edtTC001.CharCase", "ecUpperCase"},        // enumeration
      {"chkTC016.Checked", "True"},                // Boolean
      {"edtTC001.Font.Style", "0"},                // set, through a path
      {"cboTC015.Items", ""},                      // a kind a line cannot hold
      {"cboTC015.NoSuchProperty", "1"},            // a combo box's item index
      {"edtTC001.NoSuchProperty", ""},
      {"nothing.Text", ""},
      {"edtTC001", ""},
      {".Text", ""},
      {"edtTC004.Text", "20240313"},               // a date field without rule
      {"selTC003.Style", "sp_Range\x03" "20240313\x03" "20240320"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    EXPECT_EQ(Window->EncodeSchemeValue(c.Entry), c.Line);
  }
  // The lines go back as they came.
  Window->edtTC001->SetMaxLength(0);
  Window->edtTC001->SetCharCase(ecNormal);
  EXPECT_TRUE(Window->ApplyScheme("edtTC001.MaxLength;edtTC001.CharCase", "12\r\necUpperCase\r\n"));
  EXPECT_EQ(Window->edtTC001->MaxLength(), 12);
  EXPECT_EQ(Window->edtTC001->CharCase(), ecUpperCase);
}

TEST_P(SchemeWindowTest, TheSaveDialogOffersTheDateFieldsWithinTheirLimits) {
  ui.ExpectModal("TfrmGeneCondition").Act([](TCustomForm& F) {
    TfrmGeneCondition& D = Dialog(F);
    // One row per date field but the print date, each not variable.
    ASSERT_EQ(D.Rows().Count(), 2);
    EXPECT_EQ(D.Rows()[0], TDateEnvRow::Range("selTC003").Text());
    EXPECT_EQ(D.Rows()[1], TDateEnvRow::Single("edtTC004").Text());
    EXPECT_EQ(D.edConName->MaxLength(), 20);

    // The single field's row: its controls follow the check box, amounts
    // stay within their limits, and the row takes what is shown.
    D.cbodatecondition->SetItemIndex(1);
    D.cbodateconditionChange(nullptr);
    EXPECT_TRUE(D.pnlSingle->Visible());
    EXPECT_FALSE(D.pnlRange->Visible());
    EXPECT_FALSE(D.spnSingleAmount->Enabled());
    D.chkSingle->SetChecked(true);
    D.spnSingleAmount->SetValue(150);
    D.spnSingleOffset->SetValue(-5000);
    D.cboSingleUnit->SetItemIndex(1);
    D.cboSingleMode->SetItemIndex(2);
    D.RowControlChange(nullptr);
    EXPECT_TRUE(D.spnSingleAmount->Enabled());
    EXPECT_TRUE(D.cboSingleMode->Enabled());
    EXPECT_EQ(D.Rows()[1], "1\x03" "edtTC004\x03Y\x03" "99\x03" "1\x03" "2\x03-999\x03" "D");
    // Back and forth between the rows keeps each.
    D.cbodatecondition->SetItemIndex(0);
    D.cbodateconditionChange(nullptr);
    EXPECT_TRUE(D.pnlRange->Visible());
    EXPECT_FALSE(D.chkBegin->Checked());
    D.cbodatecondition->SetItemIndex(1);
    D.cbodateconditionChange(nullptr);
    EXPECT_EQ(D.spnSingleAmount->Value(), 99);

    // Enter moves on from the name.
    D.edConName->SetFocus();
    char Key = '\r';
    D.FormKeyPress(&D, Key);
    EXPECT_EQ(Key, 0);
    EXPECT_NE(D.ActiveControl(), D.edConName);

    // Twenty-one bytes are refused, whatever the edit let through.
    D.edConName->SetText(AnsiString(21, 'n'));
    D.btnOkClick(nullptr);
    EXPECT_EQ(D.ModalResult(), mrNone);
    D.edConName->SetText(AnsiString(20, 'n'));
    D.btnOkClick(nullptr);
    EXPECT_EQ(D.ModalResult(), mrOk);
  });
  ui.ExpectMessage(GB("方案名长度不可大于20!"), mtError).Answer(mrOk);
  const Variant Answer = ShowSchemeDialog(Window->DateFieldList, Window.get());
  EXPECT_EQ(VarToStr(Answer[0]), AnsiString(20, 'n'));
  EXPECT_NE(VarToStr(Answer[1]).find("edtTC004\x03Y\x03" "99"), AnsiString::npos);
  EXPECT_FALSE(Answer[2].AsBoolean());

  // Cancelled: no name, no rows.
  ui.ExpectModal("TfrmGeneCondition").Answer(mrCancel);
  const Variant Cancelled = ShowSchemeDialog(Window->DateFieldList, Window.get());
  EXPECT_EQ(VarToStr(Cancelled[0]), "");
  EXPECT_EQ(VarToStr(Cancelled[1]), "");
  ui.VerifyAllAnswered();
}

// The save dialog on a range panel's row and the window with three schemes,
// drawn into the test's folder (or into $KW_PICTURE_DIR when it is set, to
// look at them).
TEST_F(SchemeWindowPicture, PicturesOfTheSaveDialogAndTheSchemeList) {
  RegisterStdControlPainters();
  const char* Wanted = getenv("KW_PICTURE_DIR");
  const std::string Dir = Wanted && *Wanted ? Wanted : Folder.Path();
  std::filesystem::create_directories(Dir);
  SetTestClock(EncodeDate(2024, 3, 13));
  Window->SetCaption(GB("资产异动单据[示范公司]"));
  FillControls();
  Save(GB("月初方案"), TDateEnvRule{true, 0, 1, 1, 0});
  SetTestClock(EncodeDate(2024, 4, 2));
  Save(GB("上月方案"), TDateEnvRule{true, -1, 1, 1, 0}, TDateEnvRule{true, -1, 1, 2, 0});
  SetTestClock(EncodeDate(2024, 5, 20));
  ui.ExpectModal("TfrmGeneCondition").Act([&](TCustomForm& F) {
    TfrmGeneCondition& D = Dialog(F);
    D.edConName->SetText(GB("本周方案"));
    SetRule(D.chkBegin, D.spnBeginAmount, D.cboBeginUnit, D.cboBeginMode, D.spnBeginOffset, TDateEnvRule{true, 0, 0, 1, 0});
    SetRule(D.chkEnd, D.spnEndAmount, D.cboEndUnit, D.cboEndMode, D.spnEndOffset, TDateEnvRule{true, 0, 0, 2, 0});
    D.RowControlChange(nullptr);
    EXPECT_TRUE(D.pnlRange->Visible());
    EXPECT_FALSE(D.pnlSingle->Visible());
    ASSERT_EQ(D.cbodatecondition->Items()->Count(), 2);
    EXPECT_EQ(D.cbodatecondition->Items()->Strings(0), GB("取得日期"));
    EXPECT_EQ(D.cbodatecondition->Items()->Strings(1), GB("异动日期"));
    EXPECT_EQ(D.Caption(), Window->Caption());
    SaveWindowPicture(&F, Dir + "/save_dialog.png");
    D.btnOkClick(nullptr);
  });
  Window->btnInsertClick(nullptr);
  ASSERT_EQ(Listed().size(), 3u);
  // Icon, small icon, list, report: the button cycles through the styles.
  Window->ToolButton1->SetTag(0);
  for (TViewStyle Expected : {vsSmallIcon, vsList, vsReport}) {
    Window->ToolButton1Click(nullptr);
    EXPECT_EQ(Window->lstCondition->ViewStyle(), Expected);
  }
  Window->lstCondition->SetSelected(Window->lstCondition->Items()->Item(1));
  SaveWindowPicture(Window.get(), Dir + "/option_window_schemes.png");
  for (const char* Name : {"/save_dialog.png", "/option_window_schemes.png"})
    EXPECT_GT(std::filesystem::file_size(Dir + Name), 1000u) << Name;
}

INSTANTIATE_TEST_SUITE_P(Both, SchemeWindowTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(BackendName(Info.param)); });

}  // namespace
