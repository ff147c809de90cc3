// The asset voucher report's option window as the host drives it: opened by
// the controller with the host's parameters over a demo installation, on
// the in-process application server with a demo company; its statement in
// both dialects, its runs through the voucher layout (pages read back from
// the page store, print counts read back from the server), the voucher type
// with its notes and sign-off lines, the cost right, the bad input, and
// pictures of its pages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "host/HostManager.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/kwext/KWQRDBText.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/qr/QRCtrls.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/BitCheckBox.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdControlPainters.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowPicture.h"
#include "src/boundary/DLLFunc.h"
#include "src/boundary/DLLVRCtrller.h"
#include "src/controls/ExtPage.h"
#include "src/controls/F2Button.h"
#include "src/controls/GSpdBtn.h"
#include "src/format/VRPreviewF.h"
#include "src/format/ZKPW31FmtF.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"
#include "src/report/ZKPW31OptF.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/report/report_window_fixture.h"
#include "tests/vcl/ui_fixture.h"

namespace {

using kw_test::UITest;

constexpr const char* kModulePath = "/opt/kwe/ZKPW31C.so";

const TDemoInstallation& Installation() { return kwtest::ReportInstallation(); }
Variant Params(const char* User) { return kwtest::HostParams(User); }

AnsiString Catalogue(const char* Type, const char* Number, std::vector<Variant> Args = {}) {
  return kwtest::CatalogueText(Type, Number, std::move(Args));
}

// The window opened by the controller as a host opens it.
class ZKPW31Test : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Installation();
    Config = kwtest::ConfigFor(TBackendKind::SQLite, Folder);
    kwtest::ServeDemoCompany(Config, 24);
    PrintFolder = Folder.Path() + "/print";
    TPrinterConfig Printers;
    Printers.Printers = {{"PDF", ""}};
    Printers.OutputFolder = PrintFolder;
    SetPrinterConfig(Printers);
    OverridePluginModulePath(kModulePath);
    frmVRBaseOptClass = &TfrmZKPW31::StaticClass();
  }
  void TearDown() override {
    Ctrl.reset();
    Application->ProcessMessages();
    OverridePluginModulePath("");
    frmVRBaseOptClass = nullptr;
    ResetPrinterConfig();
    UITest::TearDown();
  }

  TfrmZKPW31* Open(const char* User = kDemoAdmin) {
    Ctrl.reset(GetController());
    Ctrl->Host = CreateOleObject(HostClassName);
    EXPECT_EQ(Ctrl->Open(Params(User)), 0);
    W = dynamic_cast<TfrmZKPW31*>(static_cast<TDLLVRCtrller*>(Ctrl.get())->Window);
    EXPECT_NE(W, nullptr);
    W->Show();
    return W;
  }

  // Sets the control named Name as typing would: focused, given its text,
  // left (its check on leaving runs).
  void Set(const char* Name, const AnsiString& Text) {
    TComponent* C = W->FindComponent(Name);
    ASSERT_NE(C, nullptr) << Name;
    auto* Edit = dynamic_cast<TCustomEdit*>(C);
    ASSERT_NE(Edit, nullptr) << Name;
    for (TControl* P = Edit->Parent(); P; P = P->Parent())
      if (auto* Sheet = dynamic_cast<TTabSheet*>(P)) W->pgOption->SetActivePage(Sheet);
    Edit->SetFocus();
    Edit->SetText(Text);
    W->btnPreview->SetFocus();
  }
  void SetRange(const char* Panel, const AnsiString& Begin, const AnsiString& End) {
    auto* P = dynamic_cast<TSelectPanel*>(W->FindComponent(Panel));
    ASSERT_NE(P, nullptr) << Panel;
    if (P->Style() == sp_UserChoice) P->SetUserChoice(true);
    W->pgOption->SetActivePage(W->tsOption1);
    P->edBegin()->SetFocus();
    P->edBegin()->SetText(Begin);
    P->edFinal()->SetFocus();
    P->edFinal()->SetText(End);
    W->btnPreview->SetFocus();
  }

  // The statement for the window's options as a print would send it.
  AnsiString Statement() {
    EXPECT_TRUE(W->CollectOptions()) << W->PendingTexts;
    W->BuildQuery(0, W->CollectedOptions[2]);
    AnsiString Sql;
    W->AssembleQuery(Sql);
    return Sql;
  }

  std::unique_ptr<TClientDataSet> Query(const AnsiString& Sql) {
    auto Rows = std::make_unique<TClientDataSet>(nullptr);
    Rows->SetRemoteServer(W->MainMidas);
    Rows->SetProviderName("Provider2");
    Rows->SetCommandText(Sql);
    Rows->Open();
    return Rows;
  }
  // Voucher type/number -> print count (TC016).
  std::map<AnsiString, int> PrintCounts(const AnsiString& Where = "") {
    auto Rows = Query("SELECT TC001, TC002, TC016 FROM $$ASTTC " + Where);
    std::map<AnsiString, int> Result;
    for (Rows->First(); !Rows->Eof(); Rows->Next())
      Result[Rows->FieldByName("TC001")->AsString() + "/" + Rows->FieldByName("TC002")->AsString()] =
          Rows->FieldByName("TC016")->AsInteger();
    return Result;
  }
  size_t FilesIn(const std::string& Path) const {
    size_t N = 0;
    if (std::filesystem::exists(Path))
      for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Path)) ++N;
    return N;
  }

  kwtest::TTempFolder Folder;
  TDatabaseConfig Config;
  std::string PrintFolder;
  std::unique_ptr<TDLLBaseController> Ctrl;
  TfrmZKPW31* W = nullptr;
};

// ---- The statement ----------------------------------------------------------------------

const char* const kOracleSelect =
    "SELECT TC001,TC002,TC003,TC004,TC007,TC009,TC010,TC013,TC015,MQ002 AS CMSMQ002,MB002,MB003,TC023,TC024,"
    "TC011,TC012,TC027,TC032 ";

TEST_F(ZKPW31Test, StatementSectionsInBothDialectsWithTheirBlanks) {
  Open();
  EXPECT_EQ(W->SqlDialect, 0);
  struct TCase {
    const char* Name;
    std::function<void()> Setup;
    const char* Conditions;  // what follows the dialect's WHERE text
  };
  const TCase Cases[] = {
      {"type with the default statuses", [] {}, " and (TC001='A1') and (TC015='Y') and (TC016= 0 )"},
      {"voucher number list",
       [&] {
         W->splTC002->ListBox()->AddRow({"0001"});
         W->splTC002->ListBox()->AddRow({"0002"});
       },
       " and (TC001='A1') and (TC002 IN ('0001', '0002')) and (TC015='Y') and (TC016= 0 )"},
      {"transaction date from", [&] { SetRange("splTC003", "2024/03/01", ""); },
       " and (TC001='A1') and  (TC003>= '20240301') and (TC015='Y') and (TC016= 0 )"},
      {"transaction date to", [&] { SetRange("splTC003", "", "2024/03/31"); },
       " and (TC001='A1') and  (TC003<= '20240331' OR TC003 IS NULL ) and (TC015='Y') and (TC016= 0 )"},
      {"document dates and one asset",
       [&] {
         SetRange("splTC027", "2024/01/01", "2024/01/31");
         SetRange("splTC004", "AX01", "AX01");
       },
       " and (TC001='A1') and  (TC027 Between '20240101' and '20240131')  and  (TC004='AX01')  and (TC015='Y') and "
       "(TC016= 0 )"},
      {"all statuses",
       [&] {
         W->cboTC015->SetItemIndex(3);
         W->cboTC016->SetItemIndex(2);
       },
       " and (TC001='A1')"},
      {"void and printed",
       [&] {
         W->cboTC015->SetItemIndex(2);
         W->cboTC016->SetItemIndex(0);
       },
       " and (TC001='A1') and (TC015='V') and (TC016<> 0 )"},
  };
  for (int Dialect : {0, 1}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + ", dialect " + std::to_string(Dialect));
      Ctrl.reset();
      Application->ProcessMessages();
      Open();
      W->SqlDialect = Dialect;
      Set("edtTC001", "A1");
      C.Setup();
      ASSERT_TRUE(W->CollectOptions()) << W->PendingTexts;
      W->BuildQuery(0, W->CollectedOptions[2]);
      const AnsiString Start = Dialect == 0 ? "WHERE 1=1 " : "Where TC001=MQ001(+) AND TC004=MB001(+) ";
      EXPECT_EQ(W->WherePart, Start + C.Conditions + " ");
      EXPECT_EQ(W->OrderByPart, "ORDER BY TC001,TC002 ");
      AnsiString Sql;
      W->AssembleQuery(Sql);
      const AnsiString Keyword = Dialect == 0 ? "WHERE " : "Where ";
      const AnsiString Where = Keyword + "(" + Start.substr(6) + C.Conditions + ") ";
      EXPECT_EQ(W->WherePart, Where);
      if (Dialect == 0) {
        EXPECT_EQ(Sql, kwtest::ReportStatement(Where));
      } else {
        EXPECT_EQ(W->JoinPart, "");
        EXPECT_EQ(Sql, AnsiString(kOracleSelect) + "FROM $$ASTTC ASTTC,$$CMSMQ CMSMQ,$$ASTMB ASTMB " + Where +
                           "ORDER BY TC001,TC002 ");
      }
    }
  }
  // The statement of the default conditions runs on the server.
  Ctrl.reset();
  Application->ProcessMessages();
  Open();
  Set("edtTC001", "A1");
  EXPECT_EQ(Statement(), kwtest::ReportStatement(kwtest::kReportWhere));
  EXPECT_GT(Query(Statement())->RecordCount(), 0);
}

TEST_F(ZKPW31Test, HostRequestStatement) {
  Open();
  struct TCase {
    std::vector<const char*> Options;
    const char* Where;
  };
  const TCase Cases[] = {
      {{"A1", "", "0005"}, "WHERE 1=1  and (TC001='A1') and (TC002='0005') "},
      {{"A1", "AX01", ""}, "WHERE 1=1  and (TC001='A1') and (TC004='AX01') "},
      {{"", "", ""}, "WHERE 1=1 "},
      // A value cannot leave its quotes.
      {{"A1' OR '1'='1", "", ""}, "WHERE 1=1  and (TC001='A1'' OR ''1''=''1') "},
  };
  for (const TCase& C : Cases) {
    std::vector<Variant> Options(C.Options.begin(), C.Options.end());
    W->BuildQuery(1, VarArrayOf(Options));
    EXPECT_EQ(W->WherePart, C.Where) << C.Options[0];
    EXPECT_EQ(W->SendStatusCondition, "");
  }
}

// ---- Runs through the controller ---------------------------------------------------------

// The voucher numbers the pages of a preview show, one a page, and the
// number of pages.
struct TPreviewed {
  std::vector<AnsiString> Vouchers;
  int Pages = 0;
};

TEST_F(ZKPW31Test, RunsByTheControllerShowPrintAndCountEachVoucherOnce) {
  Open();
  const AnsiString Where = "WHERE TC001 = 'A2' AND TC015 = 'Y' AND TC016 = 0";
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts(Where);
  ASSERT_GT(Selected.size(), 1u);
  std::set<AnsiString> Expected;
  for (const auto& [Voucher, Count] : Selected) Expected.insert(Voucher.substr(3));

  // Conditions set by control name, as a host's run request names them.
  Set("edtTC001", "A2");
  EXPECT_EQ(W->txtTC001->Caption(), Utf8ToGB("资产改良单"));
  TPreviewed Shown;
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    auto* Format = dynamic_cast<TfrmZKPW31Fmt*>(Form.Owner());
    ASSERT_NE(Format, nullptr);
    const TPageStore& Store = Format->QuickRep1->QRPrinter()->PageStore();
    Shown.Pages = Store.PageCount();
    for (int p = 1; p <= Store.PageCount(); ++p) {
      TPageRef Page = Store.Page(p);
      std::set<AnsiString> OnPage;
      for (const TPageRecord& R : Page->Records())
        if (R.Kind == TPageRecordKind::Text && Selected.count("A2/" + Page->TextOf(R))) OnPage.insert(Page->TextOf(R));
      EXPECT_EQ(OnPage.size(), 1u) << "page " << p;
      if (!OnPage.empty() && (Shown.Vouchers.empty() || Shown.Vouchers.back() != *OnPage.begin()))
        Shown.Vouchers.push_back(*OnPage.begin());
    }
    // The voucher type's printed name and notes reach the layout.
    EXPECT_EQ(Format->lblVoucherName->Caption(), Utf8ToGB("固定资产改良凭证"));
    EXPECT_EQ(Format->Notes().Strings(0), Utf8ToGB("本凭证一式三联"));
    EXPECT_EQ(Format->SignLines().Strings(0), Utf8ToGB("核准："));
    EXPECT_FALSE(Format->TotalsEveryPage);
    Form.Close();
  });
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({true})), 0);
  EXPECT_EQ(std::set<AnsiString>(Shown.Vouchers.begin(), Shown.Vouchers.end()), Expected);
  EXPECT_EQ(Shown.Vouchers.size(), Expected.size()) << "each voucher's pages follow each other";
  EXPECT_GE(Shown.Pages, static_cast<int>(Expected.size()));
  EXPECT_EQ(PrintCounts(), Before) << "a preview counts nothing";

  // Printed: one PDF job, each voucher counted once.
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({false})), 0);
  EXPECT_EQ(FilesIn(PrintFolder), 1u);
  const std::map<AnsiString, int> After = PrintCounts();
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;

  // The host's own conditions (command 6) and a picture export (command 11,
  // nothing counted).
  const AnsiString Number = Selected.begin()->first.substr(3);
  EXPECT_EQ(Ctrl->RunCommand(6, VarArrayOf({false, VarArrayOf({"A2", "", Number})})), 0);
  EXPECT_EQ(PrintCounts().at("A2/" + Number), After.at("A2/" + Number) + 1);
  const std::string Pictures = Folder.Path() + "/pictures";
  std::filesystem::create_directories(Pictures);
  const std::map<AnsiString, int> BeforeExport = PrintCounts();
  EXPECT_EQ(Ctrl->RunCommand(11, VarArrayOf({VarArrayOf({"A2", "", Number}), 0, AnsiString(Pictures + "/page"), 50})),
            0);
  EXPECT_GE(FilesIn(Pictures), 1u);
  EXPECT_EQ(PrintCounts(), BeforeExport);
  ui.VerifyAllAnswered();
}

// ---- Bad input ----------------------------------------------------------------------------

TEST_F(ZKPW31Test, BadInputIsRefusedWithItsMessageAndNothingRunsOrCounts) {
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();

  // No voucher type: the window's own check for the host's run ...
  ui.ExpectMessage(Catalogue("E", "000003", {Variant(Utf8ToGB("选择单别"))}), mtError).Answer(mrOk);
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({false})), -1);
  EXPECT_EQ(W->pgOption->ActivePage(), W->tsOption1);
  // ... and the required-field check of the print button.
  ui.ExpectMessage(Catalogue("E", "000037"), mtError).Answer(mrOk);
  W->btnOk->Click();

  // An unknown voucher type: refused on leaving the edit, which stays empty.
  ui.ExpectMessage(Catalogue("E", "100007"), mtError).Answer(mrOk);
  Set("edtTC001", "ZZ");
  EXPECT_EQ(W->edtTC001->Text(), "");
  EXPECT_EQ(W->txtTC001->Caption(), "");
  // A voucher type of another category is unknown to this report.
  ui.ExpectMessage(Catalogue("E", "100007"), mtError).Answer(mrOk);
  Set("edtTC001", "B1");
  EXPECT_EQ(W->edtTC001->Text(), "");
  // The host's request with an unknown type.
  ui.ExpectMessage(Catalogue("E", "100007"), mtError).Answer(mrOk);
  EXPECT_EQ(Ctrl->RunCommand(6, VarArrayOf({false, VarArrayOf({"ZZ", "", ""})})), -1);
  ui.ExpectMessage(Catalogue("E", "100007"), mtError).Answer(mrOk);
  EXPECT_EQ(Ctrl->RunCommand(11, VarArrayOf({VarArrayOf({"ZZ"}), 0, AnsiString(Folder.Path() + "/x"), 96})), -1);

  // A date range that is not a date: refused on leaving the panel and again
  // when the report runs.
  Set("edtTC001", "A1");
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  SetRange("splTC003", "2024/13/01", "");
  W->splTC003->edBegin()->SetText("2024/13/01");
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({false})), -1);
  W->splTC003->edBegin()->SetText("");

  // No rows.
  SetRange("splTC004", "NONE", "NONE");
  ui.ExpectMessage(Catalogue("W", "000006", {Variant("")}), mtWarning).Answer(mrOk);
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({false})), -1);

  EXPECT_EQ(FilesIn(PrintFolder), 0u);
  EXPECT_EQ(PrintCounts(), Before);
  ui.VerifyAllAnswered();
}

// ---- Voucher types, notes and sign-off lines -------------------------------------------------

TEST_F(ZKPW31Test, VoucherTypePresetsNotesSignOffAndLayout) {
  Open();
  // A3: no note code of its own; sign-off S01 open.
  Set("edtTC001", "A3");
  EXPECT_EQ(W->txtTC001->Caption(), Utf8ToGB("资产重估单"));
  EXPECT_EQ(W->VoucherName, Utf8ToGB("固定资产重估凭证"));
  EXPECT_EQ(W->edtSignInID->Text(), "S01");
  EXPECT_EQ(W->edtSignIn2->Text(), Utf8ToGB("审核："));
  EXPECT_TRUE(W->edtSignIn1->Enabled());
  EXPECT_TRUE(W->chkTotalPrint->Enabled());
  EXPECT_TRUE(W->chkTotalPrint->Checked());
  // The program's note code N01 stands in for the type's missing one, and
  // the program row opens the group.
  EXPECT_EQ(W->edtNoteID->Text(), "N01");
  EXPECT_TRUE(W->edtNote1->Enabled());
  EXPECT_EQ(W->edtNoteID->Color(), clWindow);

  // A4 fixes the compact layout.
  Set("edtTC001", "A4");
  EXPECT_EQ(W->cboFormStyleName->Text(), Utf8ToGB(kDemoCompactLayout));
  EXPECT_FALSE(W->cboFormStyleName->Enabled());
  EXPECT_EQ(W->edtNoteID->Text(), "N02");
  EXPECT_FALSE(W->edtNote1->Enabled()) << "the type closes its note group";
  EXPECT_FALSE(W->btnNote->Enabled());
  EXPECT_EQ(W->edtNoteID->Color(), clBtnFace);
  // A2 leaves totals off every page.
  Set("edtTC001", "A2");
  EXPECT_FALSE(W->chkTotalPrint->Checked());
  EXPECT_TRUE(W->cboFormStyleName->Enabled());

  // Leaving a code edit unchanged looks nothing up; an unknown code is
  // refused and cleared; a known one shows its lines.
  W->pgOption->SetActivePage(W->tsOption2);
  W->edtSignInID->SetFocus();
  W->btnPreview->SetFocus();
  EXPECT_EQ(W->edtSignIn1->Text(), Utf8ToGB("核准："));
  ui.ExpectMessage(Catalogue("W", "000004", {Variant(Catalogue("R", "100236"))}), mtWarning).Answer(mrOk);
  Set("edtSignInID", "NOPE");
  EXPECT_EQ(W->edtSignInID->Text(), "");
  EXPECT_EQ(W->edtSignIn1->Text(), "");
  Set("edtSignInID", "S02");
  EXPECT_EQ(W->edtSignIn1->Text(), Utf8ToGB("总经理："));
  // F2 on the note code picks from the host's common texts.
  ui.ExpectPickList().Choose({1});
  W->edtNoteID->SetFocus();
  W->F2Action(VK_F2, W->edtNoteID);
  EXPECT_EQ(W->edtNoteID->Text(), "N02");
  EXPECT_EQ(W->edtNote1->Text(), Utf8ToGB("如有疑问请洽资产管理部"));
  // F2 on the voucher type picks from this report's category only.
  ui.ExpectPickList().Choose({4});
  W->pgOption->SetActivePage(W->tsOption1);
  W->edtTC001->SetFocus();
  W->F2Action(VK_F2, W->edtTC001);
  EXPECT_EQ(W->edtTC001->Text(), "A5");
  EXPECT_EQ(W->txtTC001->Caption(), Utf8ToGB("资产出售单"));
  const auto Lists = ui.Questions(TQuestionKind::PickList);
  ASSERT_EQ(Lists.size(), 2u);
  EXPECT_EQ(Lists[1].PickList.Items.size(), 6u) << "B1 is of another category";
  ui.VerifyAllAnswered();
}

TEST_F(ZKPW31Test, SignOffFromTheWorkflowOnlyForItsExactCode) {
  Open();
  Set("edtTC001", "A1");  // sign-off code SGNARA
  EXPECT_EQ(W->edtSignInID->Text(), "SGNARA");
  for (const char* Code : {"SGNARA", "sgnara"}) {
    W->edtSignInID->SetText(Code);
    bool Requested = false;
    ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
      Requested = dynamic_cast<TfrmVRFormat*>(Form.Owner())->SignOffRequested();
      EXPECT_EQ(dynamic_cast<TfrmVRFormat*>(Form.Owner())->SignOffFormCode, "A1");
      Form.Close();
    });
    EXPECT_TRUE(W->RunReport(true));
    EXPECT_EQ(Requested, AnsiString(Code) == "SGNARA") << Code;
  }
  ui.VerifyAllAnswered();
}

TEST_F(ZKPW31Test, CostAmountsPrintOnlyWithTheRightAndTheChoice) {
  struct TCase {
    const char* User;
    bool Right;
    bool Choose;
  };
  // U001 lacks the cost right (its seventh right is "N").
  for (const TCase& C : {TCase{kDemoAdmin, true, true}, TCase{kDemoAdmin, true, false}, TCase{"U001", false, false}}) {
    SCOPED_TRACE(C.User + std::string(C.Choose ? " printing costs" : ""));
    Ctrl.reset();
    Application->ProcessMessages();
    Open(C.User);
    EXPECT_EQ(W->chkMoneyRight->Enabled(), C.Right);
    EXPECT_EQ(W->chkMoneyRight->Checked(), C.Right);
    W->chkMoneyRight->SetChecked(C.Choose);
    Set("edtTC001", "A1");
    std::vector<AnsiString> Bound;
    ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
      for (const char* Name : TfrmZKPW31::CostTexts)
        Bound.push_back(dynamic_cast<TQRDBText*>(Form.Owner()->FindComponent(Name))->DataField());
      Form.Close();
    });
    EXPECT_TRUE(W->RunReport(true));
    ASSERT_EQ(Bound.size(), 14u);
    for (size_t i = 0; i < Bound.size(); ++i)
      EXPECT_EQ(Bound[i].empty(), !C.Choose) << TfrmZKPW31::CostTexts[i];
  }
  ui.VerifyAllAnswered();
}

TEST_F(ZKPW31Test, VersionCaptionsAndDefaults) {
  Open();
  WideString Version;
  Ctrl->GetVersion(Version);
  EXPECT_EQ(Version, u"900202-2.1.1.0");
  EXPECT_EQ(W->OptionCount, 9);
  EXPECT_EQ(W->MainTable, "ASTTC");
  EXPECT_EQ(W->FormatClass, &TfrmZKPW31Fmt::StaticClass());
  EXPECT_EQ(W->cboTC015->Text(), Utf8ToGB("已审核"));
  EXPECT_EQ(W->cboTC016->Text(), Utf8ToGB("未打印"));
  EXPECT_EQ(W->cboSendWay->Items()->Count(), 2);
  EXPECT_EQ(W->splTC002->edBegin()->MaxLength(), 11);
  EXPECT_EQ(W->splTC004->edFinal()->MaxLength(), 20);
  EXPECT_EQ(W->edtNote1->MaxLength(), 255);
  EXPECT_FALSE(W->splTC002->IsRangeEntry());
  EXPECT_TRUE(W->splTC004->IsRangeEntry());
  EXPECT_EQ(W->splTC003->ValueType(), vt_Date);
  Set("edtTC001", "A1");
  ASSERT_TRUE(W->CollectOptions());
  const Variant Captions = W->CollectedOptions[1];
  const char* const Expected[] = {"TC001", "TC002", "TC003", "TC004", "TC015", "TC016", "TC027"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(VarToStr(Captions[i + 1]), Expected[i]);
  EXPECT_EQ(VarToStr(W->CollectedOptions[2][1]), "='A1'");
}

// ---- Pictures -----------------------------------------------------------------------------------

TEST_F(ZKPW31Test, PicturesOfEachPage) {
  RegisterStdControlPainters();
  SetBitmoraFolders({KW_BITMORA_DIR});
  Open();
  W->CaptionName = Utf8ToGB("固定资产异动凭证");
  W->SetCaption(W->CaptionName);
  Set("edtTC001", "A2");
  W->splTC002->ListBox()->AddRow({"20240003"});
  W->splTC002->ListBox()->AddRow({"20240007"});
  SetRange("splTC003", "2024/03/01", "2024/03/31");
  SetRange("splTC004", "AX01", "AX20");
  const std::string Folder = std::string(KW_TEST_BINARY_DIR_PATH) + "/tests/report";
  const char* const Names[] = {"base", "advanced", "system", "fax_email"};
  for (int p = 0; p < W->pgOption->PageCount(); ++p) {
    W->pgOption->SetActivePageIndex(p);
    Application->ProcessMessages();
    // Headless page controls leave their sheets over the tab row; the
    // picture shows them under it, as a screen would.
    TTabSheet* Sheet = W->pgOption->Pages(p);
    Sheet->SetAlign(alNone);
    Sheet->SetBounds(4, 24, W->pgOption->Width() - 8, W->pgOption->Height() - 28);
    const AnsiString File = Folder + "/zkpw31_" + std::to_string(p + 1) + "_" + Names[std::min(p, 3)] + ".png";
    SaveWindowPicture(W, File);
    EXPECT_TRUE(std::filesystem::exists(File)) << File;
  }
  EXPECT_EQ(W->pgOption->Pages(1), W->TabSheet1);
}

}  // namespace
