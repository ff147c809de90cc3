#pragma once
// Voucher layouts over real report runs: a demo company on the in-process
// application server (SQLite, in the test's own folder, which is also the
// client folder for alert logs and the file printer's output), a small
// option window connected to it, and the texts of generated pages.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/qr/PageMetafile.h"
#include "platform/qr/PrintBackend.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRFormatOwner.h"
#include "src/framework/BaseGene.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/environment/environment_fixture.h"
#include "tests/host/support_demo.h"
#include "tests/vcl/ui_fixture.h"

// The option window's side: its connection and the values a report run
// hands the layout window.
class TfrmVoucherOpt : public TfrmBaseGene, public IVRFormatOwner {
  KW_DECLARE_CLASS(TfrmVoucherOpt, TfrmBaseGene)
 public:
  explicit TfrmVoucherOpt(TComponent* AOwner) : TfrmBaseGene(AOwner) {
    SetName("frmVoucherOpt");
    MainMidas = new TSocketConnection(this);
    MainMidas->SetName("MainMidas");
    MainMidas->SetServerName(::ServerClassName);
    Company.Add("01");
    Company.Add(GB("演示公司"));
    SysInfo.Add("Sys060=N");
    SysInfo.Add("Sys174=N");
  }
  TCustomRemoteServer* FormatConnection() override { return MainMidas; }
  Variant FetchServerObject() override { return MainMidas->GetServer(); }
  void EndDesign() override {}
  TVRSendWay SendWay() const override { return Way; }

  TSocketConnection* MainMidas = nullptr;
  // Where e-mails and faxes go (nowhere until a test says).
  TVRSendWay Way;
  TStringList Company;
  TStringList SysInfo;
};

namespace kwtest {

// A text of a page and where it stands.
struct TPageText {
  AnsiString Text;
  TPageRect Box;
};

// The texts of a page in drawing order.
inline std::vector<TPageText> PageTexts(const TPageMetafile& Page) {
  std::vector<TPageText> Result;
  for (const TPageRecord& R : Page.Records())
    if (R.Kind == TPageRecordKind::Text) Result.push_back({Page.TextOf(R), R.Box});
  return Result;
}

inline const TPageText* FindText(const std::vector<TPageText>& Texts, const AnsiString& Text) {
  for (const TPageText& T : Texts)
    if (T.Text == Text) return &T;
  return nullptr;
}

// The acquisition vouchers.
inline const AnsiString kWhereA1 = "WHERE (1=1  and (TC001='A1')) ";

class VoucherRunTest : public kw_test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    WriteAll(Folder.Path() + "/registry.ini",
             "[HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril]\nClientPath=" + Folder.Path() + "/client/\n");
    Registry = std::make_unique<ScopedEnv>("KWE_REGISTRY", Folder.Path() + "/registry.ini");
    Config = ConfigFor(TBackendKind::SQLite, Folder);
    TDemoOptions Demo;
    Demo.Vouchers = 24;
    MakeDemoCompany(Config, Demo);
    SetServerDatabaseConfig(Config);
    RegisterServerObject();
    TPrinterConfig Printers;
    Printers.Printers = {{"PDF", ""}};
    Printers.OutputFolder = Folder.Path() + "/print";
    SetPrinterConfig(Printers);

    Options.reset(CreateForm<TfrmVoucherOpt>(nullptr));
    Options->HostObject = NewDemoHost();
    Options->MainMidas->SetAddress("127.0.0.1");
    Options->MainMidas->SetAppServer(CreateOleObject(ServerClassName));
    Variant Login = VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO"),
                                Variant("ASTTC")});
    OleCall(Options->MainMidas->AppServer(), "Connect", {ByRef(Login)});
  }
  void TearDown() override {
    Options.reset();
    ResetPrinterConfig();
    Registry.reset();
    UITest::TearDown();
  }

  // The rows of a statement, through the option window's connection.
  std::unique_ptr<TClientDataSet> Query(const AnsiString& Sql) {
    auto Rows = std::make_unique<TClientDataSet>(nullptr);
    Rows->SetRemoteServer(Options->MainMidas);
    Rows->SetProviderName("Provider2");
    Rows->SetCommandText(Sql);
    Rows->Open();
    return Rows;
  }

  // Voucher number -> detail lines, in the report's order.
  std::vector<std::pair<AnsiString, int>> VoucherLines(const AnsiString& Where = kWhereA1) {
    auto Rows = Query(ReportStatement(Where));
    std::vector<std::pair<AnsiString, int>> Result;
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
      const AnsiString Number = Rows->FieldByName("TC002")->AsString();
      if (Result.empty() || Result.back().first != Number) Result.emplace_back(Number, 0);
      ++Result.back().second;
    }
    return Result;
  }

  // A layout window of class T owned by the option window, given the values
  // a run hands it, bound and with the rows of Sql fetched; BeforeOpen sees
  // it just before the fetch.
  template <class T>
  std::unique_ptr<T> OpenedLayoutOf(const AnsiString& Sql, const std::function<void(T&)>& BeforeOpen) {
    std::unique_ptr<T> Format(CreateForm<T>(Options.get()));
    Format->ProgramCode = kDemoProgram;
    Format->CompanyCode = "01";
    Format->CompanyDbName = "DEMO";
    Format->UserCode = kDemoAdmin;
    Format->DateType = 1;
    Format->DateSeparator = "/";
    Format->SysParams = &Options->SysInfo;
    Format->CompanyInfo = &Options->Company;
    Format->BindData();
    if (BeforeOpen) BeforeOpen(*Format);
    EXPECT_EQ(Format->OpenData(Sql), 1);
    return Format;
  }
  // The same over the report's statement with Where.
  template <class T>
  std::unique_ptr<T> OpenedLayout(const AnsiString& Where) {
    return OpenedLayoutOf<T>(ReportStatement(Where), {});
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  std::unique_ptr<ScopedEnv> Registry;
  std::unique_ptr<TfrmVoucherOpt> Options;
};

}  // namespace kwtest
