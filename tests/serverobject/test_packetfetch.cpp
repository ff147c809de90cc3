// Client data sets that fetch their records in packets (PacketRecords) from
// the server object's providers, over SQLite and a private PostgreSQL
// server, in this process and over loopback TCP: the same records as one
// packet, on demand or by GetNextPacket, with the statement limits counted
// over all packets.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "appserver/ServerObject.h"
#include "platform/com/AutoServer.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"

using namespace kwtest;

namespace {

enum class TMode { InProcess, Tcp };

class PacketFetchTest : public ::testing::TestWithParam<std::tuple<TBackendKind, TMode>> {
 protected:
  static void SetUpTestSuite() { RegisterServerObject(); }

  void SetUp() override {
    Config = ConfigFor(std::get<0>(GetParam()), Folder);
    TDemoOptions demo;
    demo.Vouchers = 25;
    Summary = MakeDemoCompany(Config, demo);
    if (std::get<1>(GetParam()) == TMode::Tcp) {
      Server.AddClass(ServerClassName);
      Server.Start("127.0.0.1", 0);
    }
    Connect(Config);
  }
  void TearDown() override {
    Form.reset();
    Server.Stop();
  }

  // A new session (the server object reads the settings when it is made).
  void Connect(const TDatabaseConfig& AConfig) {
    Form = std::make_unique<TComponent>(nullptr);
    SetServerDatabaseConfig(AConfig);
    Connection = new TSocketConnection(Form.get());
    Connection->SetServerName(ServerClassName);
    Connection->SetAddress("127.0.0.1");
    if (std::get<1>(GetParam()) == TMode::InProcess) {
      Connection->SetAppServer(CreateOleObject(ServerClassName));
    } else {
      Connection->SetPort(Server.Port());
      Connection->Open();
    }
    Variant params = VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO"),
                                 Variant("ASTTC")});
    OleCall(Connection->AppServer(), "Connect", {ByRef(params)});
  }

  TClientDataSet* DataSet(const AnsiString& Sql, int PacketRecords) {
    auto* ds = new TClientDataSet(Form.get());
    ds->SetRemoteServer(Connection);
    ds->SetProviderName("Provider1");
    ds->SetCommandText(Sql);
    if (PacketRecords > 0) ds->SetPacketRecords(PacketRecords);
    return ds;
  }

  // The current record as one line of its values.
  static AnsiString Line(TClientDataSet& DataSet) {
    AnsiString line;
    for (TField* f : DataSet.Fields()) line += f->AsString() + "|";
    return line;
  }
  // Every record as one line of its values, in order.
  static std::vector<AnsiString> Lines(TClientDataSet& DataSet) {
    std::vector<AnsiString> lines;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) lines.push_back(Line(DataSet));
    return lines;
  }

  // The next packet fails with Message, and no more packets follow.
  static void ExpectRaises(TClientDataSet& DataSet, const char* Message) {
    try {
      DataSet.GetNextPacket();
      ADD_FAILURE() << "no error: " << Message;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message.find(Message), AnsiString::npos) << e.Message;
    }
    EXPECT_FALSE(DataSet.MoreRecords());
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  TDemoSummary Summary;
  TAutoServer Server;
  std::unique_ptr<TComponent> Form;
  TSocketConnection* Connection = nullptr;
};

TEST_P(PacketFetchTest, PacketsOfAnySizeGiveTheRecordsOfOnePacket) {
  const AnsiString report = ReportStatement("WHERE (1=1 ) ");
  TClientDataSet* whole = DataSet(report, -1);
  whole->Open();
  const std::vector<AnsiString> expected = Lines(*whole);
  ASSERT_EQ(static_cast<int>(expected.size()), Summary.DetailRows);
  const int rows = Summary.DetailRows;

  // One row a packet, a size that leaves a short last packet, exactly the
  // row count (an empty last packet) and more than there are.
  for (int size : {1, 7, rows, rows + 1}) {
    SCOPED_TRACE(size);
    TClientDataSet* ds = DataSet(report, size);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), std::min(size, rows));
    EXPECT_EQ(ds->MoreRecords(), size <= rows);
    for (int i = 0; i < ds->FieldCount(); ++i)
      EXPECT_EQ(ds->Fields()[i]->DataType(), whole->Fields()[i]->DataType()) << ds->Fields()[i]->FieldName();
    EXPECT_EQ(Lines(*ds), expected);
    EXPECT_EQ(ds->RecordCount(), rows);
    EXPECT_FALSE(ds->MoreRecords());
    EXPECT_EQ(ds->GetNextPacket(), 0);
  }

  // Without FetchOnDemand the data set ends where its packets end; Last
  // fetches the rest.
  TClientDataSet* manual = DataSet(report, 10);
  manual->SetFetchOnDemand(false);
  manual->Open();
  int seen = 0;
  for (manual->First(); !manual->Eof(); manual->Next()) ++seen;
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(manual->GetNextPacket(), 10);
  EXPECT_EQ(manual->RecordCount(), 20);
  manual->SetFetchOnDemand(true);
  manual->Last();
  EXPECT_EQ(manual->RecordCount(), rows);
  EXPECT_EQ(manual->RecNo(), rows);

  // A search covers the records not fetched yet.
  TClientDataSet* search = DataSet(report, 5);
  search->Open();
  whole->Last();
  const Variant key = VarArrayOf({whole->FieldByName("TC001")->AsString(), whole->FieldByName("TC002")->AsString()});
  ASSERT_TRUE(search->Locate("TC001;TC002", key));
  EXPECT_EQ(search->RecordCount(), rows);
}

// Forward-only: every record once and in order while at most one packet
// and the record before it are held; one step back works on every record
// (the report's voucher pass steps back when a line moves to the next
// page), and moving to a record dropped or needing every record raises.
TEST_P(PacketFetchTest, ForwardOnlyHoldsOnePacketAndThePreviousRecord) {
  const AnsiString report = ReportStatement("WHERE (1=1 ) ");
  TClientDataSet* whole = DataSet(report, -1);
  whole->Open();
  const std::vector<AnsiString> expected = Lines(*whole);
  const int packet = 7;
  ASSERT_GT(static_cast<int>(expected.size()), 10 * packet);

  TClientDataSet* ds = DataSet(report, packet);
  ds->SetForwardOnly(true);
  ds->Open();
  EXPECT_FALSE(ds->CanModify());
  ds->First();
  const int64_t firstBookmark = ds->Bookmark();
  std::vector<AnsiString> seen;
  int mostHeld = 0;
  for (; !ds->Eof(); ds->Next()) {
    seen.push_back(Line(*ds));
    mostHeld = std::max(mostHeld, ds->RecordsHeld());
    ASSERT_EQ(ds->RecNo(), static_cast<int>(seen.size()));
    if (seen.size() > 1) {
      ds->Prior();
      ASSERT_EQ(Line(*ds), seen[seen.size() - 2]) << "back from record " << seen.size();
      ASSERT_EQ(ds->RecNo(), static_cast<int>(seen.size()) - 1);
      ds->Next();
      ASSERT_EQ(Line(*ds), seen.back());
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_LE(mostHeld, packet + 1);
  EXPECT_LE(ds->RecordsHeld(), packet + 1);
  EXPECT_EQ(ds->RecordCount(), static_cast<int>(expected.size()));
  EXPECT_FALSE(ds->MoreRecords());

  ds->Prior();
  EXPECT_EQ(Line(*ds), expected[expected.size() - 2]);
  const char* const gone = "no longer held";
  const char* const notAllowed = "not allowed on a forward-only dataset";
  struct Case {
    const char* Name;
    std::function<void()> Action;
    const char* Message;
  } cases[] = {
      {"First", [&] { ds->First(); }, gone},
      {"back to the first record", [&] { ds->MoveBy(1 - ds->RecNo()); }, gone},
      {"RecNo of the first record", [&] { ds->SetRecNo(1); }, gone},
      {"bookmark of the first record", [&] { ds->GotoBookmark(firstBookmark); }, gone},
      {"Last", [&] { ds->Last(); }, notAllowed},
      {"Locate", [&] { ds->Locate("TC001", Variant("A1")); }, notAllowed},
      {"Lookup", [&] { ds->Lookup("TC001", Variant("A1"), "TC002"); }, notAllowed},
      {"Edit", [&] { ds->Edit(); }, notAllowed},
      {"Append", [&] { ds->Append(); }, notAllowed},
      {"sorted view", [&] { ds->SetIndexFieldNames("TC002"); }, notAllowed},
      {"records as a packet", [&] { ds->Data(); }, notAllowed},
      {"mode changed while open", [&] { ds->SetForwardOnly(false); }, "open dataset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Action();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.find(c.Message), AnsiString::npos) << e.Message;
    }
    EXPECT_EQ(Line(*ds), expected[expected.size() - 2]) << "the cursor stays";
  }
  EXPECT_FALSE(ds->BookmarkValid(firstBookmark));
}

// A computed column of whole numbers in its first packet and decimals later,
// or of nulls first, keeps one type over all packets, and no value is lost.
TEST_P(PacketFetchTest, ComputedColumnsKeepOneTypeOverAllPackets) {
  const AnsiString sql =
      "SELECT TD001, TD002, TD003, CASE WHEN TD003 = '0001' AND TD001 = 'A1' THEN 5 ELSE 2.5 END AS HALF, "
      "CASE WHEN TD003 = '0001' AND TD001 = 'A1' THEN NULL ELSE 7 END AS LATER "
      "FROM $$ASTTD ORDER BY TD001, TD002, TD003";
  TClientDataSet* whole = DataSet(sql, -1);
  whole->Open();
  TClientDataSet* parts = DataSet(sql, 1);
  parts->Open();
  std::vector<std::pair<double, AnsiString>> a, b;
  for (whole->First(); !whole->Eof(); whole->Next())
    a.emplace_back(whole->FieldByName("HALF")->AsFloat(), whole->FieldByName("LATER")->AsString());
  for (parts->First(); !parts->Eof(); parts->Next())
    b.emplace_back(parts->FieldByName("HALF")->AsFloat(), parts->FieldByName("LATER")->AsString());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.front(), std::pair(5.0, AnsiString()));
  EXPECT_EQ(a.back(), std::pair(2.5, AnsiString("7")));
}

TEST_P(PacketFetchTest, LimitsCountOverAllPackets) {
  TDatabaseConfig limited = Config;
  limited.Limits.MaxRows = 50;
  Connect(limited);
  ASSERT_GT(Summary.DetailRows, 50);
  TClientDataSet* ds = DataSet("SELECT TD001, TD002, TD003 FROM $$ASTTD ORDER BY TD001, TD002, TD003", 20);
  ds->Open();
  EXPECT_EQ(ds->GetNextPacket(), 20);
  ExpectRaises(*ds, "it returns more than 50 rows");
  EXPECT_EQ(ds->RecordCount(), 40);
  // The session serves the next statement.
  TClientDataSet* next = DataSet("SELECT TC001 FROM $$ASTTC", 10);
  next->Open();
  EXPECT_EQ(next->RecordCount(), 10);
}

// Other statements of the session between two packets: SQLite reads on; the
// PostgreSQL connection gives the open statement up and says so.
TEST_P(PacketFetchTest, OtherStatementsBetweenPackets) {
  TClientDataSet* open = DataSet("SELECT TD001, TD002, TD003 FROM $$ASTTD ORDER BY TD001, TD002, TD003", 5);
  open->Open();
  const AnsiString voucher =
      "TC001='" + open->FieldByName("TD001")->AsString() + "' and TC002='" + open->FieldByName("TD002")->AsString() + "'";
  Variant params = VarArrayOf({Variant("$$ASTTC"), Variant("TC016"), Variant(voucher)});
  EXPECT_EQ(OleCall(Connection->AppServer(), "UpdatePrintCount", {ByRef(params)}).AsInteger(), 1);
  if (std::get<0>(GetParam()) == TBackendKind::SQLite) {
    EXPECT_EQ(open->GetNextPacket(), 5);
    open->Last();
    EXPECT_EQ(open->RecordCount(), Summary.DetailRows);
  } else {
    ExpectRaises(*open, "another statement ran on the session");
  }
}

INSTANTIATE_TEST_SUITE_P(All, PacketFetchTest,
                         ::testing::Combine(::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                                            ::testing::Values(TMode::InProcess, TMode::Tcp)),
                         [](const auto& Info) {
                           return std::string(BackendName(std::get<0>(Info.param))) +
                                  (std::get<1>(Info.param) == TMode::Tcp ? "Tcp" : "InProcess");
                         });

}  // namespace
