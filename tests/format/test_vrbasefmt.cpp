// The layout window base over real report runs: a small option window of the
// test suite owns a two-band layout (a voucher header and its detail lines)
// over the demo vouchers of the in-process application server, on SQLite and
// on PostgreSQL. It runs the layout window in the order the report option
// window does, with the catalogue messages of the demo host.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/AutoServer.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/designer/DreamDesigner.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRPreview.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QRProgress.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"
#include "src/format/VRBaseFmtF.h"
#include "src/format/VRFormatOwner.h"
#include "src/format/VRPreviewF.h"
#include "src/framework/BaseGene.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/host/support_demo.h"
#include "tests/vcl/ui_fixture.h"

// ---- The test report ---------------------------------------------------------------------

// One voucher a group: its header counts the voucher when it starts; the
// detail band prints its lines. The hooks let a test act while pages are made.
class TfrmTestFmt : public TfrmVRBaseFmt {
  KW_DECLARE_CLASS(TfrmTestFmt, TfrmVRBaseFmt)
  KW_PUBLISHED(TfrmTestFmt)
 public:
  // NewFormatWindow passes the option window as owner, which is what Owner() returns in
  // QuickRep1StartPage.
  explicit TfrmTestFmt(TComponent* AOwner) : TfrmVRBaseFmt(AOwner) {}

  // Published by name in PublishMembers; BindingUsesTheOptionWindowsConnection reads their OnPrint
  // after BindData.
  TQRGroup* QRGroup = nullptr;
  TQRDBText* txtTC001 = nullptr;
  TQRDBText* txtTC027 = nullptr;
  TQRDBText* txtTC032 = nullptr;

  // Run reads this as 1 (rows), 0 (no rows) or -1 (failure).
  int OpenData(const AnsiString& Sql) override { return OpenMainData(Sql); }

  // The base handler runs first; clearing Voucher makes every pass count each voucher again, and
  // Passes tells a preview's first run from its regenerations.
  void QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) override {
    TfrmVRBaseFmt::QuickRep1BeforePrint(Sender, PrintReport);
    Voucher.clear();
    ++Passes;
  }
  void QuickRep1StartPage(TQuickRep* Sender) override {
    TfrmVRBaseFmt::QuickRep1StartPage(Sender);
    // What the first pass saw (later ones may run under a modal preview).
    if (PageCount == 1 && Passes == 1) {
      // Taken on the first page of the first pass only: whether the progress window shows and
      // which windows are enabled while pages are made.
      ProgressShown = ProgressForm() != nullptr && ProgressForm()->Visible();
      auto* Options = dynamic_cast<TCustomForm*>(Owner());
      OptionWindowEnabled = Options && IsWindowEnabled(Options->Handle());
      if (Other) OtherWindowEnabled = IsWindowEnabled(Other->Handle());
    }
    // What a person does while the progress window shows.
    if (PageCount == EscapeAtPage) PressKey(VK_ESCAPE);
    // Thrown from inside generation so a test can check that the windows are restored afterwards.
    if (PageCount == FailAtPage) throw Exception("The page cannot be made");
  }
  // Counts only when the type/number pair changes, e.g. rows A1/001, A1/001, A1/002 call
  // CountPrint twice. What a call does depends on PrintCountMode.
  void QRGroupBeforePrint(TQRCustomBand*, bool&) {
    const AnsiString Type = ClientDataSet1->FieldByName("TC001")->AsString();
    const AnsiString Number = ClientDataSet1->FieldByName("TC002")->AsString();
    if (Type + "/" + Number == Voucher) return;
    Voucher = Type + "/" + Number;
    // The request holds the table, the count field and the condition that picks this one voucher.
    CountPrint(VarArrayOf({Variant("$$ASTTC"), Variant("TC016"),
                           Variant("TC001='" + Type + "' and TC002='" + Number + "'")}));
  }
  // A handler of its own, so BindData leaves it in place instead of the conversion handler.
  void txtTC027Print(TObject*, AnsiString& Value) { Value = "[" + Value + "]"; }
  // Records the command instead of running it, so the key test can read the sequence.
  void RunLayoutCommand(TLayoutCommand Command) override { Commands.push_back(Command); }

  AnsiString Voucher;
  int Passes = 0;
  int EscapeAtPage = 0;
  int FailAtPage = 0;
  TCustomForm* Other = nullptr;
  bool ProgressShown = false;
  bool OptionWindowEnabled = false;
  // True by default so a run that never reaches its first page is not reported as having disabled
  // the other window.
  bool OtherWindowEnabled = true;
  std::vector<TLayoutCommand> Commands;
};

KW_REGISTER_FORM(TfrmTestFmt)

void TfrmTestFmt::PublishMembers(TPublisher<TfrmTestFmt>& P) {
  KW_PUBLISH_FIELD(P, TfrmTestFmt, QRGroup);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC001);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC027);
  KW_PUBLISH_FIELD(P, TfrmTestFmt, txtTC032);
  KW_PUBLISH_METHOD(P, TfrmTestFmt, QRGroupBeforePrint);
  KW_PUBLISH_METHOD(P, TfrmTestFmt, txtTC027Print);
}

// What a finished run left behind, read before the layout window is freed.
struct TRunRecord {
  // -1 also covers an exception from BindData or OpenData; PageCount is the layout window's own
  // count, Sheets the printer's, and the tests compare the two.
  int Result = 0;
  int PageCount = 0;
  int Sheets = 0;
  int Passes = 0;
  bool Printed = false;
  bool ProgressShown = false;
  bool OptionWindowEnabled = false;
  bool OtherWindowEnabled = true;
  bool DataOpen = false;
  AnsiString OpenError;
};

// The option window's side: its connection, and a run in the order the
// report option window drives a layout window (the extension fields aside).
class TfrmTestOpt : public TfrmBaseGene, public IVRFormatOwner {
  KW_DECLARE_CLASS(TfrmTestOpt, TfrmBaseGene)
 public:
  // Sets up the connection and the codes that NewFormatWindow copies into each layout window.
  explicit TfrmTestOpt(TComponent* AOwner) : TfrmBaseGene(AOwner) {
    SetName("frmTestOpt");
    SetCaption("Options");
    SetBounds(0, 0, 400, 300);
    MainMidas = new TSocketConnection(this);
    MainMidas->SetName("MainMidas");
    MainMidas->SetServerName(::ServerClassName);
    ProgramCode = kDemoProgram;
    UserCode = kDemoAdmin;
    CompanyCode = "01";
    CompanyDatabase = "DEMO";
    Company.Add(GB("演示公司"));
  }

  // The layout window binds its data sets to this connection; the server object fetched is kept so
  // a test can check it is a dispatch.
  TCustomRemoteServer* FormatConnection() override { return MainMidas; }
  Variant FetchServerObject() override {
    ServerObject = MainMidas->GetServer();
    return ServerObject;
  }
  // Counted so the design test can see design end exactly once.
  void EndDesign() override { ++EndDesignCalls; }

  TfrmTestFmt* NewFormatWindow() {
    TfrmTestFmt* Format = CreateForm<TfrmTestFmt>(this);
    Format->ProgramCode = ProgramCode;
    Format->CompanyCode = CompanyCode;
    Format->CompanyDbName = CompanyDatabase;
    Format->UserCode = UserCode;
    Format->DateType = 1;
    Format->DateSeparator = "/";
    // A pointer to this window's list: the layout window must not outlive the option window.
    Format->CompanyInfo = &Company;
    Format->QuickRep1->SetReportTitle(Company.Strings(0) + " - Vouchers");
    return Format;
  }

  // 1 (rows: previewed or printed), 0 (no rows) or -1 (failure), with the
  // catalogue's message for 0 and -1; the layout window is freed at the end.
  TRunRecord Run(const AnsiString& Sql, bool Preview) {
    // The layout window is freed on every way out, including exceptions from Preview or Print,
    // which the failure tests let through.
    std::unique_ptr<TfrmTestFmt> Format(NewFormatWindow());
    if (Prepare) Prepare(*Format);
    TRunRecord Record;
    // Only binding and opening are caught; a failing Print or Preview propagates to the test.
    try {
      Format->BindData();
      Record.Result = Format->OpenData(Sql);
    } catch (const std::exception&) {
      Record.Result = -1;
    }
    // Read whatever the result, so the failure tests can see the data set closed and the error
    // text.
    Record.DataOpen = Format->ClientDataSet1->Active();
    Record.OpenError = Format->OpenError;
    if (Record.Result == 1) {
      // Called once Preview or Print has returned, while the layout window still exists.
      auto Keep = [&] {
        Record.PageCount = Format->PageCount;
        Record.Sheets = Format->QuickRep1->QRPrinter()->PageCount();
        Record.Passes = Format->Passes;
        Record.ProgressShown = Format->ProgressShown;
        Record.OptionWindowEnabled = Format->OptionWindowEnabled;
        Record.OtherWindowEnabled = Format->OtherWindowEnabled;
      };
      if (Preview) {
        // The mode must be set before the run: preview counts nothing, print counts once per
        // voucher.
        Format->PrintCountMode = pcmPreview;
        Format->Preview();
      } else {
        Format->PrintCountMode = pcmPrint;
        Record.Printed = Format->Print();
      }
      Keep();
    } else if (Record.Result == -1) {
      ShowCodedMessage("E", "000025", {},
                       {Variant(MainMidas->Address()), Variant(IntToStr(MainMidas->Port())), Variant(""), Variant(""),
                        Variant(""), Variant("")});
    } else {
      ShowCodedMessage("W", "000006", {}, {Variant("")});
    }
    return Record;
  }

  TSocketConnection* MainMidas = nullptr;
  Variant ServerObject;
  TStringList Company;
  int EndDesignCalls = 0;
  // Stays set for every later Run of the same test.
  std::function<void(TfrmTestFmt&)> Prepare;
};

namespace {

using kw_test::UITest;

Variant Strings(std::initializer_list<AnsiString> Values) {
  std::vector<Variant> v;
  for (const AnsiString& s : Values) v.emplace_back(s);
  return VarArrayOf(v);
}

// The acquisition vouchers; the demo has other kinds too, which must stay
// uncounted.
const AnsiString kWhere = "WHERE (1=1  and (TC001='A1')) ";

// Each backend gets a fresh demo company with 24 vouchers, the server object registered in process
// and a single PDF printer writing into Folder/print.
class LayoutWindowTest : public UITest, public ::testing::WithParamInterface<TBackendKind> {
 protected:
  void SetUp() override {
    UITest::SetUp();
    TDatabaseConfig Config = kwtest::ConfigFor(GetParam(), Folder);
    TDemoOptions Demo;
    Demo.Vouchers = 24;
    kwtest::MakeDemoCompany(Config, Demo);
    SetServerDatabaseConfig(Config);
    RegisterServerObject();
    PrintFolder = Folder.Path() + "/print";
    TPrinterConfig Printers;
    Printers.Printers = {{"PDF", ""}};
    Printers.OutputFolder = PrintFolder;
    SetPrinterConfig(Printers);

    // Created without an owner and freed in TearDown before the printer configuration is reset.
    Options.reset(CreateForm<TfrmTestOpt>(nullptr));
    Options->HostObject = NewDemoHost();
    Options->MainMidas->SetAddress("127.0.0.1");
    // The in-process server object; ServerGoneBeforeTheRun swaps it for a socket connection.
    Options->MainMidas->SetAppServer(CreateOleObject(ServerClassName));
    Connect();
    Options->Show();
  }
  void TearDown() override {
    Options.reset();
    ResetPrinterConfig();
    UITest::TearDown();
  }

  // Program, user, company code, database and table key; the array goes by reference.
  void Connect() {
    Variant Params = Strings({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
    OleCall(Options->MainMidas->AppServer(), "Connect", {ByRef(Params)});
  }

  // Voucher type/number -> print count (TC016), as the server has them.
  std::map<AnsiString, int> PrintCounts(const AnsiString& Where = "") {
    // Reads TC016 of each voucher through Provider2; the key is "type/number", matching Voucher in
    // the layout window.
    TClientDataSet Counts(nullptr);
    Counts.SetRemoteServer(Options->MainMidas);
    Counts.SetProviderName("Provider2");
    Counts.SetCommandText("SELECT TC001, TC002, TC016 FROM $$ASTTC " + Where);
    Counts.Open();
    std::map<AnsiString, int> Result;
    for (Counts.First(); !Counts.Eof(); Counts.Next())
      Result[Counts.FieldByName("TC001")->AsString() + "/" + Counts.FieldByName("TC002")->AsString()] =
          Counts.FieldByName("TC016")->AsInteger();
    return Result;
  }

  // Another window of the program, shown beside the option window (which is
  // then the active one).
  std::unique_ptr<TForm> ShowOtherWindow() {
    std::unique_ptr<TForm> Other(CreateForm<TForm>(nullptr));
    Other->SetName("frmOther");
    Other->Show();
    // Showing and raising the option window again leaves it active with Other beside it.
    Options->Show();
    Options->BringToFront();
    return Other;
  }

  std::vector<std::filesystem::path> PrintedFiles() const {
    std::vector<std::filesystem::path> Files;
    // With nothing printed the folder may not exist; that yields an empty list.
    if (std::filesystem::exists(PrintFolder))
      for (const auto& Entry : std::filesystem::directory_iterator(PrintFolder)) Files.push_back(Entry.path());
    return Files;
  }

  // Builds the exact text the option window shows, from the demo host's catalogue and the same
  // arguments.
  static AnsiString Catalogue(const char* Type, const char* Number, std::vector<Variant> Args) {
    AnsiString Text = VarToStr(OleCall(NewDemoHost(), "GetMessage", {Type, Number}));
    return FormatV(Text, std::vector<TVarRec>(Args.begin(), Args.end()));
  }

  kwtest::TTempFolder Folder;
  std::string PrintFolder;
  std::unique_ptr<TfrmTestOpt> Options;
};

// Selected is more than one but not every voucher, so both counted and uncounted vouchers are
// checked.
TEST_P(LayoutWindowTest, DirectPrintWritesThePagesAndCountsEachVoucherOnce) {
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");
  ASSERT_GT(Selected.size(), 1u);
  ASSERT_LT(Selected.size(), Before.size());

  TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), false);
  ASSERT_EQ(Run.Result, 1);
  EXPECT_TRUE(Run.Printed);
  EXPECT_EQ(Run.Passes, 1);
  EXPECT_GT(Run.PageCount, 1);
  // Equal counts show a single generation fed the printer.
  EXPECT_EQ(Run.PageCount, Run.Sheets);
  EXPECT_TRUE(Run.ProgressShown);
  EXPECT_TRUE(Run.OptionWindowEnabled);

  const std::vector<std::filesystem::path> Files = PrintedFiles();
  ASSERT_EQ(Files.size(), 1u);
  EXPECT_EQ(Files[0].extension(), ".pdf");
  EXPECT_GT(std::filesystem::file_size(Files[0]), 1000u);

  const std::map<AnsiString, int> After = PrintCounts();
  // Every selected voucher goes up by exactly one even when it spans several pages; all others
  // stay as they were.
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;
  ui.VerifyAllAnswered();
}

// Three passes: the run itself and the two Generate calls made while the preview is open.
TEST_P(LayoutWindowTest, PreviewShowsThePagesAndNeverCounts) {
  const std::map<AnsiString, int> Before = PrintCounts();
  std::unique_ptr<TForm> OtherOwned = ShowOtherWindow();
  TForm* Other = OtherOwned.get();
  Options->Prepare = [&](TfrmTestFmt& Format) { Format.Other = Other; };

  int Shown = 0;
  // Runs while the preview is modal; its owner is the layout window.
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    auto& Preview = dynamic_cast<TfrmVRPreview&>(Form);
    auto* Format = dynamic_cast<TfrmTestFmt*>(Preview.Owner());
    ASSERT_NE(Format, nullptr);
    Shown = Preview.QRPreview->PageCount();
    EXPECT_EQ(Shown, Format->PageCount);
    EXPECT_EQ(Preview.QRPreview->PageNumber(), 1);
    EXPECT_TRUE(Format->QuickRep1->QRPrinter()->ShowingPreview());
    // Regenerating (as the preview's print and send do) still counts
    // nothing in preview mode, and each pass counts its pages afresh.
    ASSERT_TRUE(Format->Generate());
    ASSERT_TRUE(Format->Generate());
    EXPECT_EQ(Format->PageCount, Shown);
    EXPECT_EQ(Format->PendingPrintCounts(), 0u);
    Form.Close();
  });
  TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), true);
  ASSERT_EQ(Run.Result, 1);
  EXPECT_EQ(Run.Passes, 3);
  EXPECT_GT(Shown, 1);
  EXPECT_TRUE(Run.ProgressShown);
  EXPECT_TRUE(Run.OptionWindowEnabled);
  // Other is disabled during the run and enabled again afterwards.
  EXPECT_FALSE(Run.OtherWindowEnabled);
  EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
  EXPECT_EQ(ui.Questions(TQuestionKind::Modal).size(), 1u);
  EXPECT_EQ(PrintCounts(), Before);
  EXPECT_TRUE(PrintedFiles().empty());
  ui.VerifyAllAnswered();
}

// Esc in the progress window stops the run at the next page: no preview, no
// pages printed, nothing counted.
TEST_P(LayoutWindowTest, CancelledRunShowsAndPrintsNothing) {
  const std::map<AnsiString, int> Before = PrintCounts();
  // Esc on page 2 of each run; the option window's answer for both preview and print.
  Options->Prepare = [](TfrmTestFmt& Format) { Format.EscapeAtPage = 2; };
  for (bool Preview : {true, false}) {
    TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), Preview);
    ASSERT_EQ(Run.Result, 1);
    EXPECT_FALSE(Run.Printed);
    // Up to 3 sheets allows the pages already under way when the key is handled.
    EXPECT_LE(Run.Sheets, 3) << "generation went on after Cancel";
  }
  EXPECT_TRUE(ui.Questions(TQuestionKind::Modal).empty());
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_EQ(PrintCounts(), Before);
  ui.VerifyAllAnswered();
}

// The failures an option window reports: the layout window answers -1 or 0,
// nothing is generated, shown, printed or counted.
TEST_P(LayoutWindowTest, FailingStatementAndNoRowsAreReportedAndNothingRuns) {
  const std::map<AnsiString, int> Before = PrintCounts();
  const AnsiString Unreadable =
      Catalogue("E", "000025", {Variant("127.0.0.1"), Variant("211"), Variant(""), Variant(""), Variant(""), Variant("")});
  // The message must match exactly, so the connection's port here is 211.
  EXPECT_NE(Unreadable.find("127.0.0.1:211"), AnsiString::npos) << Unreadable;
  for (bool Preview : {true, false}) {
    ui.ExpectMessage(Unreadable, mtError).Answer(mrOk);
    // The unknown column makes opening fail: -1, closed data, an error text.
    TRunRecord Failed = Options->Run("SELECT NO_SUCH_COLUMN FROM $$ASTTC", Preview);
    EXPECT_EQ(Failed.Result, -1);
    EXPECT_FALSE(Failed.DataOpen);
    EXPECT_FALSE(Failed.OpenError.empty());
  }
  for (bool Preview : {true, false}) {
    ui.ExpectMessage(Catalogue("W", "000006", {Variant("")}), mtWarning).Answer(mrOk);
    // A type with no vouchers: 0, closed data and no error text.
    TRunRecord Empty = Options->Run(kwtest::ReportStatement("WHERE (1=1  and (TC001='none')) "), Preview);
    EXPECT_EQ(Empty.Result, 0);
    EXPECT_FALSE(Empty.DataOpen);
    EXPECT_TRUE(Empty.OpenError.empty());
  }
  EXPECT_TRUE(ui.Questions(TQuestionKind::Modal).empty());
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_EQ(PrintCounts(), Before);
  ui.VerifyAllAnswered();
}

// A print job that cannot be delivered prints nothing and counts nothing.
TEST_P(LayoutWindowTest, UndeliveredPrintJobCountsNothing) {
  const std::map<AnsiString, int> Before = PrintCounts();
  TPrinterConfig Printers;
  Printers.Printers = {{"Office", "office"}};
  // A printer program that does not exist, so delivery fails.
  Printers.LpProgram = Folder.Path() + "/no-such-lp";
  SetPrinterConfig(Printers);
  // EPrinter leaves Print uncaught, and no count is left behind.
  EXPECT_THROW(Options->Run(kwtest::ReportStatement(kWhere), false), EPrinter);
  EXPECT_EQ(PrintCounts(), Before);
  ui.VerifyAllAnswered();
}

// A failure while the pages are made leaves the windows as they were: the
// other windows enabled again, the progress window gone, nothing counted.
TEST_P(LayoutWindowTest, FailureDuringGenerationRestoresTheWindows) {
  const std::map<AnsiString, int> Before = PrintCounts();
  std::unique_ptr<TForm> OtherOwned = ShowOtherWindow();
  TForm* Other = OtherOwned.get();
  // Recorded before the run so the active window can be compared after the failure.
  const HWND Active = GetActiveWindow();
  Options->Prepare = [&](TfrmTestFmt& Format) {
    Format.Other = Other;
    Format.FailAtPage = 2;
  };
  EXPECT_THROW(Options->Run(kwtest::ReportStatement(kWhere), false), Exception);
  EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
  EXPECT_TRUE(IsWindowEnabled(Options->Handle()));
  EXPECT_EQ(GetActiveWindow(), Active);
  // No progress form may remain among the open forms.
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TQRProgressForm*>(Screen->CustomForms(i)), nullptr);
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_EQ(PrintCounts(), Before);
}

// Sending counts at once; preview mode calls nobody.
TEST_P(LayoutWindowTest, CountPrintBySendingAndInPreview) {
  // Counts one voucher directly, without a run.
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");
  ASSERT_FALSE(Selected.empty());
  const AnsiString Voucher = Selected.begin()->first;
  const AnsiString Type = Voucher.substr(0, Voucher.find('/'));
  const AnsiString Number = Voucher.substr(Voucher.find('/') + 1);
  const Variant Request = Strings({"$$ASTTC", "TC016", "TC001='" + Type + "' and TC002='" + Number + "'"});

  std::unique_ptr<TfrmTestFmt> Format(Options->NewFormatWindow());
  Format->BindData();
  // Preview mode returns 0 and changes nothing on the server.
  Format->PrintCountMode = pcmPreview;
  EXPECT_EQ(Format->CountPrint(Request), 0);
  EXPECT_EQ(PrintCounts().at(Voucher), Selected.at(Voucher));
  // Send mode returns 1 and the count is raised at once.
  Format->PrintCountMode = pcmSend;
  EXPECT_EQ(Format->CountPrint(Request), 1);
  EXPECT_EQ(PrintCounts().at(Voucher), Selected.at(Voucher) + 1);
}

// The server went away between connecting and the run: the fetch fails and
// the message names the server's address and port.
TEST_P(LayoutWindowTest, ServerGoneBeforeTheRun) {
  TAutoServer Server;
  Server.AddClass(ServerClassName);
  // Port 0 lets the system choose; the real port is read back for the connection and the message.
  Server.Start("127.0.0.1", 0);
  // Drops the in-process object so the connection really goes over the socket.
  Options->MainMidas->SetAppServer(Variant());
  Options->MainMidas->SetPort(Server.Port());
  Options->MainMidas->Open();
  Connect();
  // Stopped after connecting, so the failure only shows when the run fetches data.
  Server.Stop();

  const AnsiString Unreadable = Catalogue("E", "000025", {Variant("127.0.0.1"), Variant(IntToStr(Server.Port())),
                                                          Variant(""), Variant(""), Variant(""), Variant("")});
  ui.ExpectMessage(Unreadable, mtError).Answer(mrOk);
  TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), false);
  EXPECT_EQ(Run.Result, -1);
  EXPECT_FALSE(Run.OpenError.empty());
  EXPECT_TRUE(PrintedFiles().empty());
  ui.VerifyAllAnswered();
}

TEST_P(LayoutWindowTest, BindingUsesTheOptionWindowsConnection) {
  std::unique_ptr<TfrmTestFmt> Plain(Options->NewFormatWindow());
  // The option window as owner makes the window converted.
  EXPECT_TRUE(Plain->Converted);  // a window with an owner is converted once
  Plain->BindData();
  EXPECT_EQ(Plain->ClientDataSet1->RemoteServer(), Options->MainMidas);
  EXPECT_EQ(Plain->ClientDataSet1->ProviderName(), "Provider1");
  EXPECT_EQ(Plain->ClientDataSet2->RemoteServer(), Options->MainMidas);
  EXPECT_EQ(Plain->ClientDataSet2->ProviderName(), "Provider2");
  // Both sides hold the fetched server as a dispatch.
  EXPECT_TRUE(VarIsDispatch(Plain->AppServer));
  EXPECT_TRUE(VarIsDispatch(Options->ServerObject));
  // Database and interface share the code page: no text is converted.
  EXPECT_FALSE(Plain->txtTC001->OnPrint.Assigned());

  // Otherwise every data text without a handler of its own and without
  // code-to-text items converts what it prints.
  std::unique_ptr<TfrmTestFmt> Format(Options->NewFormatWindow());
  // A conversion mode other than 0 makes BindData attach the conversion handler.
  Format->DBConvertMode = 1;
  Format->BindData();
  EXPECT_TRUE(Format->txtTC001->OnPrint == Bind<&TfrmVRBaseFmt::ConvertPrintText>(Format.get()));
  EXPECT_TRUE(Format->txtTC027->OnPrint == Bind<&TfrmTestFmt::txtTC027Print>(Format.get()));
  EXPECT_FALSE(Format->txtTC032->OnPrint.Assigned());
  // Without a conversion library the text prints as it is.
  AnsiString Text = GB("资产取得单");
  // No sender is needed; the text is unchanged.
  Format->ConvertPrintText(nullptr, Text);
  EXPECT_EQ(Text, GB("资产取得单"));
}

TEST_P(LayoutWindowTest, DesignModeAndTheLayoutKeys) {
  std::unique_ptr<TfrmTestFmt> Format(Options->NewFormatWindow());
  Format->Show();
  // Design mode maximizes the window and switches the designer on.
  Format->SetDesignMode(true);
  EXPECT_EQ(Format->WindowState(), wsMaximized);
  EXPECT_TRUE(Format->DreamDesigner1->Active());
  EXPECT_EQ(Options->EndDesignCalls, 0);

  // Only Ctrl+S, Ctrl+N and Ctrl+Alt+L give a command; Ctrl+Shift+S and Ctrl+L give none, hence
  // three commands.
  for (auto [Key, Shift] : std::vector<std::pair<unsigned short, TShiftState>>{
           {'S', {ssCtrl}}, {'S', {ssCtrl, ssShift}}, {'N', {ssCtrl}}, {'L', {ssCtrl, ssAlt}}, {'L', {ssCtrl}}})
    ASSERT_TRUE(PressKey(Key, Shift));
  // Lets the key messages be handled before Commands is read.
  Application->ProcessMessages();
  EXPECT_EQ(Format->Commands, (std::vector<TLayoutCommand>{TLayoutCommand::Save, TLayoutCommand::SaveAs,
                                                           TLayoutCommand::LoadLocal}));

  // Switching the designer off tells the option window that design ended.
  Format->SetDesignMode(false);
  EXPECT_FALSE(Format->DreamDesigner1->Active());
  EXPECT_EQ(Options->EndDesignCalls, 1);
}

// Each instance is named after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, LayoutWindowTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });

// ---- The window itself ---------------------------------------------------------------------

class LayoutWindowFormTest : public UITest {};

// Defaults a window takes from its own description when created without an owner.
TEST_F(LayoutWindowFormTest, CreationReadsItsDescription) {
  std::unique_ptr<TfrmVRBaseFmt> Format(CreateForm<TfrmVRBaseFmt>(nullptr));
  // Without an owner nothing is converted and both modes stay 0.
  EXPECT_FALSE(Format->Converted);
  EXPECT_EQ(Format->UIConvertMode, 0);
  EXPECT_EQ(Format->DBConvertMode, 0);
  EXPECT_EQ(Format->Caption(), "frmVRBaseFmt");
  EXPECT_EQ(Format->Width(), 753);
  EXPECT_EQ(Format->Height(), 547);
  EXPECT_FALSE(Format->Visible());

  const TQRPage& Page = *Format->QuickRep1->Page();
  // Compared value by value with the page's TQRPage::ValueCount values.
  const double Values[] = {100, 2794, 100, 2159, 100, 100, 0};
  for (int i = 0; i < TQRPage::ValueCount; ++i) EXPECT_EQ(Page.Value(i), Values[i]) << "page value " << i;
  EXPECT_EQ(Page.PaperSize(), TQRPaperSize::Letter);
  EXPECT_EQ(Format->QuickRep1->Zoom(), 80);
  EXPECT_EQ(Format->QuickRep1->DataSet(), Format->ClientDataSet1);
  EXPECT_EQ(Format->ClientDataSet1->ProviderName(), "pvdMain");
  EXPECT_EQ(Format->dsBarCode->DataSet(), Format->ClientDataSet1);
  EXPECT_FALSE(Format->qrLostFocus->Enabled());
  EXPECT_FALSE(Format->memoChCapital->Visible());

  EXPECT_EQ(Format->CapitalWords[0], GB("零"));
  EXPECT_EQ(Format->CapitalWords[9], GB("玖"));
  EXPECT_EQ(Format->CapitalWords[14], GB("分"));
  EXPECT_EQ(Format->CapitalWords[15], "");
  EXPECT_EQ(Format->CapitalWords[17], GB("亿"));
  EXPECT_EQ(Format->CapitalWords[19], GB("整"));
  EXPECT_EQ(Format->memoChCapital->Lines()->Strings(20), GB("负"));
  EXPECT_EQ(Format->DreamDesigner1->AllowedActions(),
            (TDreamActions{daSelect, daCopy, daMove, daResize, daShow, daEdit}));
  EXPECT_EQ(Format->DreamDesigner1->PopupMenu(), Format->PopupMenu1);
  EXPECT_FALSE(Format->miDel->Enabled());
  EXPECT_EQ(Format->ImageDpi, 96);
  EXPECT_EQ(Format->SendModes, 0);
  EXPECT_TRUE(Format->KeepHorzMargin && Format->KeepVertMargin);
  EXPECT_EQ(Format->FormatName, "<New>");

  // Without an option window there is nothing to fetch through.
  EXPECT_THROW(Format->BindData(), Exception);
}

// SysParam looks for the exact name; without a list it returns an empty text.
TEST_F(LayoutWindowFormTest, SystemParametersByName) {
  std::unique_ptr<TfrmVRBaseFmt> Format(CreateForm<TfrmVRBaseFmt>(nullptr));
  EXPECT_EQ(Format->SysParam("Sys060"), "");
  TStringList Params;
  Params.Add("Sys0601=N");
  Params.Add("Sys060=Y");
  Params.Add("Sys174=");
  // Only a pointer is kept; Params must outlive its use.
  Format->SysParams = &Params;
  EXPECT_EQ(Format->SysParam("Sys060"), "Y");
  EXPECT_EQ(Format->SysParam("Sys0601"), "N");
  EXPECT_EQ(Format->SysParam("Sys174"), "");
  // "Sys06" is no prefix match of "Sys060", and "Sys060" does not take "Sys0601=N", though that
  // line comes first.
  EXPECT_EQ(Format->SysParam("Sys06"), "");
}

// The modifiers must match exactly; a mouse button in the shift state is ignored.
TEST(LayoutKeys, OnlyTheExactCombinationsRunALayoutCommand) {
  struct TCase {
    unsigned short Key;
    TShiftState Shift;
    TLayoutCommand Command;
  };
  const TCase Cases[] = {
      {'S', {ssCtrl}, TLayoutCommand::Save},
      {'N', {ssCtrl}, TLayoutCommand::SaveAs},
      {'L', {ssCtrl, ssAlt}, TLayoutCommand::LoadLocal},
      {'S', {ssCtrl, ssShift}, TLayoutCommand::None},
      {'S', {ssCtrl, ssAlt}, TLayoutCommand::None},
      {'S', {}, TLayoutCommand::None},
      {'L', {ssCtrl}, TLayoutCommand::None},
      {'L', {ssCtrl, ssAlt, ssShift}, TLayoutCommand::None},
      {'N', {ssAlt}, TLayoutCommand::None},
      {'S', {ssCtrl, ssLeft}, TLayoutCommand::Save},  // a mouse button is no modifier
      {0x73, {ssCtrl}, TLayoutCommand::None},  // F4, not "s"
      {0x6E, {ssCtrl}, TLayoutCommand::None},  // the keypad's decimal point, not "n"
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(LayoutCommandForKey(C.Key, C.Shift), C.Command) << C.Key << " " << C.Shift.Bits();
}

}  // namespace
