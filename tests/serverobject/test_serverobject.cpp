// The application server object "Brannok.Class1" as the plug-in uses it:
// late-bound operations with by-reference arrays and client data sets on its
// providers, in this process and through brannokd's server over loopback TCP.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/AutoServer.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/report_statement.h"

namespace {

// The two ways a test reaches the server object: an object made in this process, or a server in
// this process that the connection reaches over loopback TCP; every test runs once in each.
enum class TMode { InProcess, Tcp };

// Packs the strings, in order, into one variant array, the form the late-bound operations take by
// reference.
Variant Strings(std::initializer_list<AnsiString> Values) {
  std::vector<Variant> v;
  for (const AnsiString& s : Values) v.emplace_back(s);
  return VarArrayOf(v);
}

class ServerObjectTest : public ::testing::TestWithParam<TMode> {
 protected:
  // One demo company is built for the whole suite and shared by both modes and every test. mkdtemp
  // fills the trailing XXXXXX in place, so pattern then holds the folder it made; a null return
  // fails the setup. The database settings are set and the class is registered before any test's
  // SetUp creates a server object.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/kw-serverobject-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    Folder = pattern;
    Config.DataFolder = Folder + "/DATA";
    TDemoOptions demo;
    demo.Vouchers = 40;
    std::unique_ptr<TSqlBackend> backend = CreateCompanyDatabase(Config, demo.CompanyDatabase, true);
    Summary = FillDemoCompany(*backend, demo);
    SetServerDatabaseConfig(Config);
    RegisterServerObject();
  }
  // The error_code overload keeps a failed removal from throwing; whatever is left in the folder
  // stays.
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  // Each test gets its own session. Form owns the connection and every data set made through
  // DataSet, so resetting or destroying Form frees them all. In Tcp mode port 0 lets the system
  // choose a free port, which Port() reports once Start has run. The Connect operation runs before
  // any test touches a provider.
  void SetUp() override {
    Form = std::make_unique<TComponent>(nullptr);
    Connection = new TSocketConnection(Form.get());
    Connection->SetName("MainMidas");
    Connection->SetServerName(ServerClassName);
    Connection->SetAddress("127.0.0.1");
    if (GetParam() == TMode::InProcess) {
      Connection->SetAppServer(CreateOleObject(ServerClassName));
    } else {
      Server.AddClass(ServerClassName);
      Server.Start("127.0.0.1", 0);
      Connection->SetPort(Server.Port());
      Connection->Open();
    }
    Variant params = Strings({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
    OleCall(Connection->AppServer(), "Connect", {ByRef(params)});
  }

  // The data set belongs to Form; the caller sets a command text or a data request before Open.
  TClientDataSet* DataSet(const char* Provider) {
    auto* ds = new TClientDataSet(Form.get());
    ds->SetRemoteServer(Connection);
    ds->SetProviderName(Provider);
    return ds;
  }

  // Static, so the folder, settings and demo counts made once in SetUpTestSuite stay in place for
  // every test and both modes.
  static inline std::string Folder;
  static inline TDatabaseConfig Config;
  static inline TDemoSummary Summary;
  // Started only in Tcp mode; in-process tests leave it idle.
  TAutoServer Server;
  std::unique_ptr<TComponent> Form;
  TSocketConnection* Connection = nullptr;
};

TEST_P(ServerObjectTest, TheReportStatementArrivesInAClientDataSet) {
  EXPECT_EQ(OleCall(Connection->AppServer(), "SQLType").AsInteger(), 0);
  EXPECT_TRUE(OleCall(Connection->AppServer(), "PowerData").IsArray());

  TClientDataSet* report = DataSet("Provider1");
  report->DataRequest(kwtest::ReportStatement("WHERE (1=1 ) "));
  report->Open();
  EXPECT_EQ(report->RecordCount(), Summary.DetailRows);
  EXPECT_EQ(report->FieldCount(), 64);
  TField* type = report->FieldByName("TC001");
  EXPECT_EQ(type->DataType(), ftString);
  EXPECT_EQ(type->Size(), 4);
  EXPECT_EQ(report->FieldByName("TC006")->DataType(), ftBCD);
  EXPECT_EQ(report->FieldByName("TC016")->DataType(), ftInteger);
  EXPECT_EQ(report->Fields()[63]->FieldName(), "TC004C");

  // Rows come in the statement's order, with their values.
  AnsiString previous;
  // Counts the rows whose TC001 is A1, each of which must also carry the expected joined text in
  // CMSMQ002.
  int acquisitions = 0;
  for (report->First(); !report->Eof(); report->Next()) {
    AnsiString key = report->FieldByName("TC001")->AsString() + report->FieldByName("TC002")->AsString();
    // previous starts empty, so the first row always passes; after that, each key must be no
    // smaller than the one before.
    EXPECT_LE(previous, key);
    previous = key;
    if (report->FieldByName("TC001")->AsString() == "A1") {
      ++acquisitions;
      EXPECT_EQ(report->FieldByName("CMSMQ002")->AsString(), GB("资产取得单"));
    }
  }
  EXPECT_GT(acquisitions, 0);
  ASSERT_TRUE(report->Locate("TC001;TC015", VarArrayOf({"A1", "Y"})));

  // A narrower statement through the command text.
  TClientDataSet* some = DataSet("Provider2");
  some->SetCommandText("SELECT TC001, TC002 FROM $$ASTTC WHERE TC001 = 'A1'");
  some->Open();
  EXPECT_GT(some->RecordCount(), 0);
  // Only the A1 vouchers match, so there are some, but fewer than all the demo vouchers.
  EXPECT_LT(some->RecordCount(), Summary.Vouchers);
}

TEST_P(ServerObjectTest, SchemesThroughOperationsAndTheSchemeProvider) {
  Variant server = Connection->AppServer();
  const AnsiString name = GB("月初方案");
  Variant record = VarArrayOf({Variant(name), Variant(kDemoAdmin), Variant("20240301"), Variant(kDemoProgram),
                               Variant("edtTC001.Text;"), Variant("A1\r\n"), Variant(false)});
  // An empty string means the operation succeeded; any other text is the failure's message.
  EXPECT_EQ(OleCall(server, "InsertConTable", {ByRef(record)}).AsString(), "");
  // A second save without "replace" is a business failure: its text comes back.
  EXPECT_NE(OleCall(server, "InsertConTable", {ByRef(record)}).AsString(), "");
  // So does a record the server refuses, here a name of 21 bytes.
  Variant tooLong = VarArrayOf({Variant(AnsiString(21, 'n')), Variant(kDemoAdmin), Variant("20240301"),
                                Variant(kDemoProgram), Variant(""), Variant(""), Variant(false)});
  // The name here is 21 bytes against a limit of 20, so the refusal text comes back as the result
  // instead of an exception.
  EXPECT_NE(OleCall(server, "InsertConTable", {ByRef(tooLong)}).AsString().find("longer than 20 bytes"),
            AnsiString::npos);

  Variant keys = Strings({kDemoAdmin, kDemoProgram});
  // After LoadTable with the creator and program, opening pvdConSave gives exactly the one scheme
  // saved above.
  OleCall(server, "LoadTable", {ByRef(keys)});
  TClientDataSet* schemes = DataSet("pvdConSave");
  schemes->Open();
  ASSERT_EQ(schemes->RecordCount(), 1);
  // The index is added and made current before the Locate over the same three fields.
  schemes->AddIndex("Index1", "NCONDITION;CREATOR;PROGRAMME");
  schemes->SetIndexName("Index1");
  EXPECT_TRUE(schemes->Locate("NCONDITION;CREATOR;PROGRAMME", VarArrayOf({name, kDemoAdmin, kDemoProgram})));
  EXPECT_EQ(schemes->FieldByName("VCONDITION")->AsString(), "A1\r\n");

  Variant oldKey = Strings({name, kDemoAdmin, kDemoProgram});
  Variant newKey = Strings({GB("月末方案"), kDemoAdmin, kDemoProgram});
  // The rename moves the scheme to the new key, which the delete then uses. A second delete
  // returns text because that record is already gone.
  EXPECT_EQ(OleCall(server, "ChangeConName", {ByRef(oldKey), ByRef(newKey)}).AsString(), "");
  EXPECT_EQ(OleCall(server, "DeleteConTable", {ByRef(newKey)}).AsString(), "");
  EXPECT_NE(OleCall(server, "DeleteConTable", {ByRef(newKey)}).AsString(), "");
}

TEST_P(ServerObjectTest, CountsLayoutsAndRefusals) {
  Variant server = Connection->AppServer();
  Variant count = Strings({"$$ASTTC", "TC016", "TC001='A1' and TC002='nothing'"});
  // The result is the number of rows updated; with no voucher 'nothing', it is 0.
  EXPECT_EQ(OleCall(server, "UpdatePrintCount", {ByRef(count)}).AsInteger(), 0);

  // Preset to a value, so an empty result proves the call wrote the by-reference argument.
  Variant layout = "untouched";
  EXPECT_EQ(OleCall(server, "GetBlobField", {Strings({"TfrmZKPW31Fmt", "nothing"}), ByRef(layout)}).AsInteger(), 0);
  EXPECT_TRUE(layout.IsEmpty());

  // A refused request reaches the caller as the server's error.
  Variant sql = "DELETE FROM $$ASTTC";
  // A refusal crosses to the caller as an EOleException whose Source is the server's exception
  // class name. FAIL() here means the call did not throw.
  try {
    OleCall(server, "RunFreeSQL", {ByRef(sql)});
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Source, "ERequestRefused");
    EXPECT_NE(e.Message.find("only the sign-off lookups"), AnsiString::npos) << e.Message;
  }
  TClientDataSet* bad = DataSet("Provider1");
  bad->SetCommandText("SELECT 1; DROP TABLE ASTTC");
  // A statement with a second statement appended is refused when the data set opens.
  EXPECT_THROW(bad->Open(), EOleException);
  // The session goes on.
  EXPECT_EQ(OleCall(server, "SQLType").AsInteger(), 0);
}

TEST_P(ServerObjectTest, SignOffHistoryInBothAnswerForms) {
  Variant server = Connection->AppServer();
  // An approved demo voucher: the acquisition vouchers run through sign-off.
  TClientDataSet* audited = DataSet("Provider2");
  audited->SetCommandText("SELECT TC002 FROM $$ASTTC WHERE TC001 = 'A1' AND TC015 = 'Y' ORDER BY TC002");
  audited->Open();
  ASSERT_GT(audited->RecordCount(), 0);
  const AnsiString number = audited->FieldByName("TC002")->AsString();
  Variant request = "<FormSet>  <Form wfProgramID='' wfFormType='A1'  wfSheetNo ='" + number +
                    "'  wfParameter3=''  wfParameter4='' /> \r\n</FormSet> ";

  // Element 0 of the answer is the count of matching forms, and element 1 is the one form found.
  // Index 2 of that form is its sheet number, and index 5 holds its steps, read as a
  // two-dimensional array.
  Variant list = OleCall(server, "GetSGData", {ByRef(request)});
  ASSERT_EQ(list[0].AsInteger(), 1);
  EXPECT_EQ(VarToStr(list[1][2]), number);
  Variant steps = list[1][5];
  ASSERT_EQ(VarArrayHighBound(steps, 1), 2);
  EXPECT_EQ(VarToStr(steps.GetElement({2, 6})), GB("核准"));
  EXPECT_EQ(VarToStr(steps.GetElement({2, 12})), GB("总经理"));

  Variant program = kDemoProgram;
  AnsiString text = OleCall(server, "GetWebserviceSGData", {ByRef(request), ByRef(program)}).AsString();
  // rfind with a start of 0 can match only at position 0, so this checks that the text begins with
  // the form's opening tag.
  EXPECT_EQ(text.rfind("<FormSet><Form wfFormType='A1' wfSheetNo='" + number + "'", 0), 0u) << text;
  EXPECT_NE(text.find(GB("||核准</Form></FormSet>")), AnsiString::npos) << text;

  // A malformed request reaches the caller as the server's refusal.
  Variant bad = "<FormSet><Form wfFormType='A1' wfSheetNo='1' wfSQL='DROP TABLE ASTTC'/></FormSet>";
  for (const char* operation : {"GetSGData", "GetWebserviceSGData"}) {
    try {
      // GetWebserviceSGData takes the program as a second by-reference argument; GetSGData takes
      // only the request.
      if (AnsiString(operation) == "GetSGData")
        OleCall(server, operation, {ByRef(bad)});
      else
        OleCall(server, operation, {ByRef(bad), ByRef(program)});
      ADD_FAILURE() << operation << " accepted the request";
    } catch (const EOleException& e) {
      EXPECT_EQ(e.Source, "ERequestRefused");
      EXPECT_NE(e.Message.find("unknown attribute \"wfSQL\""), AnsiString::npos) << e.Message;
    }
  }
  Variant notText = VarArrayOf({"A1"});
  // A request passed as an array instead of text is also refused.
  EXPECT_THROW(OleCall(server, "GetSGData", {ByRef(notText)}), EOleException);
}

// Names each instance by its mode.
INSTANTIATE_TEST_SUITE_P(Both, ServerObjectTest, ::testing::Values(TMode::InProcess, TMode::Tcp),
                         [](const auto& Info) { return Info.param == TMode::InProcess ? "InProcess" : "Tcp"; });

}  // namespace
