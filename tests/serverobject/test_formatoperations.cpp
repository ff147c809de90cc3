// The server operations the layout (format) window calls, late-bound on an
// in-process "Brannok.Class1" over SQLite and over a private PostgreSQL
// server: print and send counts, the send-log record and the sign-off
// lookups through RunFreeSQL, and stored layouts with their revision. Layout
// arrays arrive as wide strings, the way the window sends them.

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <thread>

#include "appserver/CompanyData.h"
#include "appserver/ServerObject.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/appserver_fixture.h"

using namespace kwtest;

namespace {

// The layout kind, stored in WARRANT's NT001 next to the layout name in NT002.
const char* const kKind = "TfrmZKPW31Fmt";

// Texts as the window sends layout parameters: decoded with code page 936.
Variant Wide(const AnsiString& Text) { return Variant(AnsiToWide(Text, 936)); }
// Only varString elements go through Wide; numbers stay numbers, e.g. {Variant(1), Variant("1")}
// gives integer 1 and wide "1".
Variant WideArray(std::initializer_list<Variant> Values) {
  std::vector<Variant> v;
  for (const Variant& value : Values) v.push_back(value.VarType() == varString ? Wide(value.AsString()) : value);
  return VarArrayOf(v);
}

class FormatOperationsTest : public ::testing::TestWithParam<TBackendKind> {
 protected:
  // Registers the server class once, before any CreateOleObject of it.
  static void SetUpTestSuite() { RegisterServerObject(); }

  // Each test gets a demo company of 30 vouchers, a late-bound server object connected as the demo
  // admin, and Admin, which reads and writes the database directly so results can be checked past
  // the server.
  void SetUp() override {
    Config = ConfigFor(GetParam(), Folder);
    TDemoOptions demo;
    demo.Vouchers = 30;
    MakeDemoCompany(Config, demo);
    SetServerDatabaseConfig(Config);
    Server = Connect(kDemoAdmin);
    Admin = std::make_unique<TCompanyData>(Config);
    Admin->Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")}));
  }

  // A new server object per call, so tests can act as several windows, each with its own
  // connection.
  static Variant Connect(const AnsiString& User) {
    Variant server = CreateOleObject(ServerClassName);
    Variant params = VarArrayOf({Variant(kDemoProgram), Variant(User), Variant("01"), Variant("DEMO"), Variant("ASTTC")});
    OleCall(server, "Connect", {ByRef(params)});
    return server;
  }

  // Answers the first column of the first row as an integer.
  int Count(const AnsiString& Sql, std::vector<Variant> Params = {}) {
    return Admin->Backend().Query(Sql, Params).Value(0, 0).AsInteger();
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  Variant Server;
  std::unique_ptr<TCompanyData> Admin;
};

// TC016 is raised twice and TC033 once on one voucher; the sum over all vouchers rising by exactly
// 3 shows no other voucher changed.
TEST_P(FormatOperationsTest, PrintAndSendCountsCountOneVoucherEach) {
  TRowSet vouchers = Admin->Backend().Query("SELECT TC001, TC002 FROM ASTTC ORDER BY TC001, TC002");
  ASSERT_GE(vouchers.RowCount(), 2);
  const AnsiString type = VarToStr(vouchers.Value(0, 0)), number = VarToStr(vouchers.Value(0, 1));
  // The condition in the window's own form: quoted type and number joined with "and".
  const AnsiString condition = "TC001='" + type + "' and TC002='" + number + "'";
  auto counts = [&] {
    TRowSet r = Admin->Backend().Query("SELECT TC016, TC033 FROM ASTTC WHERE TC001 = ? AND TC002 = ?",
                                       {Variant(type), Variant(number)});
    return std::pair(r.Value(0, 0).AsInteger(), r.Value(0, 1).AsInteger());
  };
  const auto before = counts();
  const int othersBefore = Count("SELECT SUM(TC016) + SUM(TC033) FROM ASTTC");
  for (const char* column : {"TC016", "TC016", "TC033"}) {
    Variant params = VarArrayOf({Variant("$$ASTTC"), Variant(column), Variant(condition)});
    EXPECT_EQ(OleCall(Server, "UpdatePrintCount", {ByRef(params)}).AsInteger(), 1) << column;
  }
  EXPECT_EQ(counts(), std::pair(before.first + 2, before.second + 1));
  EXPECT_EQ(Count("SELECT SUM(TC016) + SUM(TC033) FROM ASTTC"), othersBefore + 3);

  // A voucher that is not there counts nothing; a request of another shape is refused.
  Variant missing = VarArrayOf({Variant("$$ASTTC"), Variant("TC016"), Variant("TC001='" + type + "' and TC002='none'")});
  // No voucher matches, so 0 rows are counted.
  EXPECT_EQ(OleCall(Server, "UpdatePrintCount", {ByRef(missing)}).AsInteger(), 0);
  Variant other = VarArrayOf({Variant("$$ASTTC"), Variant("TC015"), Variant(condition)});
  // TC015 is not one of the counted columns: the call throws, and the counts below stay as they
  // were.
  EXPECT_THROW(OleCall(Server, "UpdatePrintCount", {ByRef(other)}), EOleException);
  EXPECT_EQ(counts(), std::pair(before.first + 2, before.second + 1));
}

TEST_P(FormatOperationsTest, TheSendLogRecordKeepsItsElevenValues) {
  // As the window writes it: part 1 and part 2 of the message, the flag,
  // the time and the dates; a quote in the recipient doubled.
  const AnsiString recipient = "o'neil.procurement.department@supplier-with-a-long-name.example.com";
  // StringReplace doubles the quote, o'neil becoming o''neil; the read below expects the recipient
  // back with its single quote.
  Variant sql = "INSERT INTO $$ADMTA (COMPANY,CREATOR,USR_GROUP,CREATE_DATE,FLAG,TA001,TA002,TA003,TA004,TA005,TA006) "
                "VALUES('01','" + AnsiString(kDemoAdmin) + "','ADMIN','20240315','1','ZKPW31','" +
                StringReplace(recipient, "'", "''", {rfReplaceAll}) + "','N','Send e-Mail error!','09:05:07','20240315')";
  EXPECT_EQ(OleCall(Server, "RunFreeSQL", {ByRef(sql)}).AsInteger(), 1);
  TRowSet log = Admin->Backend().Query(
      "SELECT COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TA001, TA002, TA003, TA004, TA005, TA006 FROM ADMTA");
  ASSERT_EQ(log.RowCount(), 1);
  // nullptr marks the recipient's column, which is compared with recipient itself.
  const char* const expected[] = {"01", "DS", "ADMIN", "20240315", "1", "ZKPW31", nullptr, "N",
                                  "Send e-Mail error!", "09:05:07", "20240315"};
  for (int c = 0; c < 11; ++c)
    EXPECT_EQ(VarToStr(log.Value(0, c)), expected[c] ? AnsiString(expected[c]) : recipient) << log.Fields[c].Name;

  // The sign-off lookups answer the number of rows configured.
  Variant admmq = "SELECT * FROM $$ADMMQ WHERE MQ002='A1'", sgsmc = "SELECT * FROM $$SGSMC WHERE MC002='ZZ'";
  // For a SELECT, RunFreeSQL answers the number of rows found: one ADMMQ row with MQ002 'A1', no
  // SGSMC row with MC002 'ZZ'.
  EXPECT_EQ(OleCall(Server, "RunFreeSQL", {ByRef(admmq)}).AsInteger(), 1);
  EXPECT_EQ(OleCall(Server, "RunFreeSQL", {ByRef(sgsmc)}).AsInteger(), 0);
}

// The process's own code page. The window's texts arrive decoded with 936,
// and the server reads them back the same way whatever its own code page.
class TScopedCodePage {
 public:
  // Saves the process code page and restores it on destruction, so the change does not reach later
  // tests.
  explicit TScopedCodePage(unsigned CodePage) : FSaved(GetACP()) { SetACP(CodePage); }
  ~TScopedCodePage() { SetACP(FSaved); }

 private:
  unsigned FSaved;
};

TEST_P(FormatOperationsTest, LayoutsAreStoredLockedRewrittenAndDeleted) {
  // 950 differs from 936, so a correct read-back shows the server decodes with 936 whatever the
  // process code page.
  TScopedCodePage big5(950);
  const AnsiString name = GB("月报格式");
  Variant layout;
  // Nothing is stored yet, so GetBlobField answers 0.
  EXPECT_EQ(OleCall(Server, "GetBlobField", {WideArray({Variant(kKind), Variant(name)}), ByRef(layout)}).AsInteger(), 0);

  // Insert: [company, user, user group, kind, name, "", option state].
  Variant lines = WideArray({Variant("inherited frmZKPW31Fmt: TfrmZKPW31Fmt"), Variant(GB("  Caption = '资产凭证'")),
                             Variant("end")});
  Variant size = 0;
  Variant insert = WideArray({Variant("01"), Variant(kDemoAdmin), Variant("ADMIN"), Variant(kKind), Variant(name),
                              Variant(""), Variant("cboTC015:0=1")});
  // false asks for an insert; 1 means stored, and the same call again answers -1.
  EXPECT_EQ(OleCall(Server, "RunInsUpdSQL", {false, ByRef(lines), insert, ByRef(size)}).AsInteger(), 1);
  // The same name again is not a new layout.
  EXPECT_EQ(OleCall(Server, "RunInsUpdSQL", {false, ByRef(lines), insert, ByRef(size)}).AsInteger(), -1);
  ASSERT_EQ(OleCall(Server, "GetBlobField", {WideArray({Variant(kKind), Variant(name)}), ByRef(layout)}).AsInteger(), 1);
  ASSERT_TRUE(layout.IsArray());
  // Element 0 is the revision, element 1 the lines joined with CRLF.
  EXPECT_EQ(VarToStr(layout[0]), "1");
  EXPECT_EQ(VarToStr(layout[1]), "inherited frmZKPW31Fmt: TfrmZKPW31Fmt\r\n" + GB("  Caption = '资产凭证'") + "\r\nend");
  // The option state from the insert's last element is kept in NT004.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WARRANT WHERE NT001 = ? AND NT002 = ? AND NT004 = 'cboTC015:0=1'",
                  {Variant(kKind), Variant(name)}),
            1);

  // Two windows read revision 1; the first to lock and write wins.
  Variant other = Connect("U001");
  // Lock request [1, "1", kind, name]; both windows hold revision 1, so both locks succeed.
  Variant lock = WideArray({Variant(1), Variant("1"), Variant(kKind), Variant(name)});
  EXPECT_EQ(OleCall(Server, "RunUpdFlagSQL", {lock}).AsInteger(), 1);
  EXPECT_EQ(OleCall(other, "RunUpdFlagSQL", {lock}).AsInteger(), 1);
  Variant changed = WideArray({Variant("inherited frmZKPW31Fmt: TfrmZKPW31Fmt"), Variant("  Left = 10"), Variant("end")});
  // The first window writes revision 2; the second, still holding revision 1, is refused on its
  // write and on a new lock.
  Variant update = WideArray({Variant("01"), Variant(kDemoAdmin), Variant(""), Variant(2), Variant(kKind), Variant(name),
                              Variant("")});
  EXPECT_EQ(OleCall(Server, "RunInsUpdSQL", {true, ByRef(changed), update, ByRef(size)}).AsInteger(), 1);
  Variant stale = WideArray({Variant("01"), Variant("U001"), Variant(""), Variant(2), Variant(kKind), Variant(name),
                             Variant("")});
  EXPECT_EQ(OleCall(other, "RunInsUpdSQL", {true, ByRef(lines), stale, ByRef(size)}).AsInteger(), -1);
  EXPECT_EQ(OleCall(other, "RunUpdFlagSQL", {lock}).AsInteger(), -1);
  ASSERT_EQ(OleCall(other, "GetBlobField", {WideArray({Variant(kKind), Variant(name)}), ByRef(layout)}).AsInteger(), 1);
  EXPECT_EQ(VarToStr(layout[0]), "2");
  EXPECT_EQ(VarToStr(layout[1]), "inherited frmZKPW31Fmt: TfrmZKPW31Fmt\r\n  Left = 10\r\nend");

  // A stored revision of 999 is locked as 0 and rewritten as 1.
  Admin->Backend().Execute("UPDATE WARRANT SET NT003 = '999' WHERE NT001 = ? AND NT002 = ?", {Variant(kKind), Variant(name)});
  Variant wrap = WideArray({Variant(0), Variant("999"), Variant(kKind), Variant(name)});
  EXPECT_EQ(OleCall(other, "RunUpdFlagSQL", {wrap}).AsInteger(), 1);
  Variant rewrite = WideArray({Variant("01"), Variant("U001"), Variant(""), Variant(1), Variant(kKind), Variant(name),
                               Variant("")});
  EXPECT_EQ(OleCall(other, "RunInsUpdSQL", {true, ByRef(lines), rewrite, ByRef(size)}).AsInteger(), 1);
  ASSERT_EQ(OleCall(Server, "GetBlobField", {WideArray({Variant(kKind), Variant(name)}), ByRef(layout)}).AsInteger(), 1);
  EXPECT_EQ(VarToStr(layout[0]), "1");

  // Deleting answers the layouts deleted.
  Variant key = VarArrayOf({Variant(kKind), Variant(name)});
  // The first delete removes the layout and answers 1; the second finds none and answers 0.
  EXPECT_EQ(OleCall(Server, "RunDeleteSQL", {key}).AsInteger(), 1);
  EXPECT_EQ(OleCall(Server, "RunDeleteSQL", {key}).AsInteger(), 0);
  EXPECT_EQ(OleCall(Server, "GetBlobField", {WideArray({Variant(kKind), Variant(name)}), ByRef(layout)}).AsInteger(), 0);
}

// Windows storing a new layout of the same name at the same moment: one is
// stored, the others answer -1.
TEST_P(FormatOperationsTest, ConcurrentInsertsOfOneLayoutStoreOne) {
  // The connections are made before the threads start, so only the inserts race.
  const int kClients = 5;
  std::vector<Variant> servers;
  for (int c = 0; c < kClients; ++c) servers.push_back(Connect(kDemoAdmin));
  std::latch start(kClients);
  std::mutex lock;
  std::vector<int> answers;
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      Variant lines = WideArray({Variant("inherited frmZKPW31Fmt: TfrmZKPW31Fmt"), Variant("  Tag = " + std::to_string(c)),
                                 Variant("end")});
      Variant size = 0;
      Variant insert = WideArray({Variant("01"), Variant(kDemoAdmin), Variant("ADMIN"), Variant(kKind),
                                  Variant(GB("同名格式")), Variant(""), Variant("")});
      // Releases all five threads together once each has built its request.
      start.arrive_and_wait();
      int answer;
      try {
        answer = OleCall(servers[static_cast<std::size_t>(c)], "RunInsUpdSQL",
                         {false, ByRef(lines), insert, ByRef(size)}).AsInteger();
      } catch (const std::exception&) {
        // A thrown call is recorded as -99, so it fails both counts below instead of ending the
        // thread.
        answer = -99;
      }
      // Guards answers, which all threads append to.
      std::lock_guard guard(lock);
      answers.push_back(answer);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 1);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), -1), kClients - 1);
  // Exactly one row under the name, whichever window won.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WARRANT WHERE NT002 = ?", {Variant(GB("同名格式"))}), 1);
}

TEST_P(FormatOperationsTest, TheLayoutNameLengthComesFromTheCatalogueQuery) {
  // The connection and dataset below are created with form as their owner.
  auto form = std::make_unique<TComponent>(nullptr);
  auto* connection = new TSocketConnection(form.get());
  connection->SetServerName(ServerClassName);
  connection->SetAddress("127.0.0.1");
  connection->SetAppServer(Server);
  auto* simple = new TClientDataSet(form.get());
  simple->SetRemoteServer(connection);
  simple->SetProviderName("SimpleSql");
  simple->SetCommandText(
      "select col.length from syscolumns col inner join sysobjects obj on obj.id=col.id where obj.name = 'WARRANT' "
      "AND col.name ='NT002'");
  // The catalogue query goes through the SimpleSql provider of the server object handed over
  // above.
  simple->Open();
  ASSERT_EQ(simple->RecordCount(), 1);
  // NT002 is reported as 20 long on both back ends.
  EXPECT_EQ(simple->FieldByName("length")->AsInteger(), 20);
}

// Each test runs once over SQLite and once over PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, FormatOperationsTest,
                         ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<TBackendKind>& Info) { return BackendName(Info.param); });

}  // namespace
