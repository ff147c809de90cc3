#pragma once
// The layout-window fixture of the format tests: a small option window of the
// test suite owns a two-band layout (a voucher header and its detail lines)
// over the demo vouchers of the in-process application server, on SQLite and
// on PostgreSQL, and runs the layout window in the order the report option
// window does, with the catalogue messages of the demo host. The test
// layout is tests/format/layout_fixture.h (registered in support_layout.cpp); its description is
// tests/format/forms/TfrmTestFmt.dfm.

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

#include "tests/format/layout_fixture.h"

// What a finished run left behind, read before the layout window is freed.
struct TRunRecord {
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
  explicit TfrmTestOpt(TComponent* AOwner) : TfrmBaseGene(AOwner) {
    SetName("frmTestOpt");
    SetCaption("Options");
    SetBounds(0, 0, 400, 300);
    MainMidas = new TSocketConnection(this);
    MainMidas->SetName("MainMidas");
    MainMidas->SetServerName(::ServerClassName);
    Company.Add(GB("演示公司"));
  }
  // The host's parameters, set after the window's creation has run (its
  // FormCreate starts with no company).
  void AfterConstruction() override {
    TfrmBaseGene::AfterConstruction();
    ProgramCode = kDemoProgram;
    UserCode = kDemoAdmin;
    CompanyCode = "01";
    CompanyDatabase = "DEMO";
  }

  TCustomRemoteServer* FormatConnection() override { return MainMidas; }
  Variant FetchServerObject() override {
    ServerObject = MainMidas->GetServer();
    return ServerObject;
  }
  void EndDesign() override { ++EndDesignCalls; }
  TVRSendWay SendWay() const override { return Way; }
  AnsiString ReportName() const override { return CaptionName; }
  AnsiString UserGroup() const override { return Group; }

  TfrmTestFmt* NewFormatWindow() {
    TfrmTestFmt* Format = CreateForm<TfrmTestFmt>(this);
    Format->ProgramCode = ProgramCode;
    Format->CompanyCode = CompanyCode;
    Format->CompanyDbName = CompanyDatabase;
    Format->UserCode = UserCode;
    Format->DateType = 1;
    Format->DateSeparator = "/";
    Format->CompanyInfo = &Company;
    Format->QuickRep1->SetReportTitle(Company.Strings(0) + " - Vouchers");
    return Format;
  }

  // 1 (rows: previewed or printed), 0 (no rows) or -1 (failure), with the
  // catalogue's message for 0 and -1; the layout window is freed at the end.
  TRunRecord Run(const AnsiString& Sql, bool Preview) {
    std::unique_ptr<TfrmTestFmt> Format(NewFormatWindow());
    if (Prepare) Prepare(*Format);
    TRunRecord Record;
    try {
      Format->BindData();
      Record.Result = Format->OpenData(Sql);
    } catch (const std::exception&) {
      Record.Result = -1;
    }
    Record.DataOpen = Format->ClientDataSet1->Active();
    Record.OpenError = Format->OpenError;
    if (Record.Result == 1) {
      auto Keep = [&] {
        Record.PageCount = Format->PageCount;
        Record.Sheets = Format->QuickRep1->QRPrinter()->PageCount();
        Record.Passes = Format->Passes;
        Record.ProgressShown = Format->ProgressShown;
        Record.OptionWindowEnabled = Format->OptionWindowEnabled;
        Record.OtherWindowEnabled = Format->OtherWindowEnabled;
      };
      if (Preview) {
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
  std::function<void(TfrmTestFmt&)> Prepare;
  // What the send options say.
  TVRSendWay Way;
  AnsiString Group;
};

inline Variant Strings(std::initializer_list<AnsiString> Values) {
  std::vector<Variant> v;
  for (const AnsiString& s : Values) v.emplace_back(s);
  return VarArrayOf(v);
}

// The acquisition vouchers; the demo has other kinds too, which must stay
// uncounted.
inline const AnsiString kWhere = "WHERE (1=1  and (TC001='A1')) ";

class LayoutWindowTest : public kw_test::UITest, public ::testing::WithParamInterface<TBackendKind> {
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

    Options.reset(CreateForm<TfrmTestOpt>(nullptr));
    Options->HostObject = NewDemoHost();
    Options->MainMidas->SetAddress("127.0.0.1");
    Options->MainMidas->SetAppServer(CreateOleObject(ServerClassName));
    Connect();
    Options->Show();
  }
  void TearDown() override {
    Options.reset();
    ResetPrinterConfig();
    UITest::TearDown();
  }

  void Connect() {
    Variant Params = Strings({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
    OleCall(Options->MainMidas->AppServer(), "Connect", {ByRef(Params)});
  }

  // Voucher type/number -> print count (TC016), as the server has them.
  std::map<AnsiString, int> PrintCounts(const AnsiString& Where = "") {
    return VoucherPrintCounts(Options->MainMidas, Where);
  }

  // Another window of the program, shown beside the option window (which is
  // then the active one).
  std::unique_ptr<TForm> ShowOtherWindow() {
    std::unique_ptr<TForm> Other(CreateForm<TForm>(nullptr));
    Other->SetName("frmOther");
    Other->Show();
    Options->Show();
    Options->BringToFront();
    return Other;
  }

  std::vector<std::filesystem::path> PrintedFiles() const {
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::exists(PrintFolder))
      for (const auto& Entry : std::filesystem::directory_iterator(PrintFolder)) Files.push_back(Entry.path());
    return Files;
  }

  static AnsiString Catalogue(const char* Type, const char* Number, std::vector<Variant> Args) {
    AnsiString Text = VarToStr(OleCall(NewDemoHost(), "GetMessage", {Type, Number}));
    return FormatV(Text, std::vector<TVarRec>(Args.begin(), Args.end()));
  }

  kwtest::TTempFolder Folder;
  std::string PrintFolder;
  std::unique_ptr<TfrmTestOpt> Options;
};
