// The server operations' data side on a demo company, on SQLite and on a
// private PostgreSQL server.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "appserver/AppServerErrors.h"
#include "appserver/CompanyData.h"
#include "appserver/ConditionSchemes.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"

using namespace kwtest;

namespace {

// The layout kind under which every layout in these tests is written, read, locked, listed and
// deleted; a kind text that is not a known layout kind is refused with "not a layout kind", as two
// of the injection attempts below show.
const char* const kKind = "TfrmZKPW31Fmt";

// Packs the texts, in the given order, into a Variant array: the request shape that Connect,
// UpdatePrintCount, the layout calls and the scheme keys all take.
Variant Strings(std::initializer_list<AnsiString> Values) {
  std::vector<Variant> v;
  for (const AnsiString& s : Values) v.emplace_back(s);
  return VarArrayOf(v);
}

// Builds the single log INSERT that RunFreeSql accepts into $$ADMTA. Creator must be the connected
// user, or the request is refused with "not the connected user". Quotes in Message are doubled so
// the text stays one literal: O'Brien becomes O''Brien, and QuotesInsideValuesStayData reads the
// original text back from ADMTA.
AnsiString SendLog(const AnsiString& Creator, const AnsiString& Message) {
  return "INSERT INTO $$ADMTA (COMPANY,CREATOR,USR_GROUP,CREATE_DATE,FLAG,TA001,TA002,TA003,TA004,TA005,TA006) "
         "VALUES('01','" + Creator + "','ADMIN','20240301','1','ZKPW31','K','Y','" +
         StringReplace(Message, "'", "''", {rfReplaceAll}) + "','10:20:30','20240301')";
}

// Each test runs once per backend, and each run gets its own temporary folder and a newly built
// demo company.
class CompanyDataTest : public ::testing::TestWithParam<TBackendKind> {
 protected:
  // The fixed seed and voucher count make the demo data repeatable. Summary keeps what was built;
  // its voucher count is compared with a client COUNT(*) below.
  void SetUp() override {
    Config = ConfigFor(GetParam(), Folder);
    Demo.Vouchers = 150;
    Demo.Seed = 7;
    Summary = MakeDemoCompany(Config, Demo);
  }

  // Every call opens a separate TCompanyData connection as the given user on company "01" and
  // database "DEMO". Tests that need two users, or concurrent clients, call it more than once.
  std::unique_ptr<TCompanyData> Session(const AnsiString& User = kDemoAdmin) {
    auto session = std::make_unique<TCompanyData>(Config);
    session->Connect(Strings({kDemoProgram, User, "01", "DEMO", "ASTTC"}));
    return session;
  }

  // Everything the refused requests could have touched.
  AnsiString Snapshot(TCompanyData& Session) {
    // Reads, in one row, the counts and sums of every table that a refused request could alter:
    // vouchers, both print-count columns, detail lines, the log, layouts, schemes, the highest
    // audit status and ADMMF. Fields are joined with "|", so equal strings before and after mean
    // no refused request changed anything.
    TRowSet r = Session.Backend().Query(
        "SELECT (SELECT COUNT(*) FROM ASTTC), (SELECT SUM(TC016) FROM ASTTC), (SELECT SUM(TC033) FROM ASTTC), "
        "(SELECT COUNT(*) FROM ASTTD), (SELECT COUNT(*) FROM ADMTA), (SELECT COUNT(*) FROM WARRANT), "
        "(SELECT COUNT(*) FROM GENES), (SELECT MAX(TC015) FROM ASTTC), (SELECT COUNT(*) FROM ADMMF)");
    AnsiString out;
    for (int f = 0; f < r.FieldCount(); ++f) out += VarToStr(r.Value(0, f)) + "|";
    return out;
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
  TDemoOptions Demo;
  TDemoSummary Summary;
};

// Reads a field as Currency, whose Scaled member is the fixed-point integer. Comparing Scaled
// values avoids any rounding.
Currency Money(const TRowSet& Rows, int Row, const char* Field) { return Rows.Value(Row, Field).AsCurrency(); }

// The report statement built around kReportWhere. The field count, the names at positions 9, 21
// and 63, and the kinds and size of TC001, TC016 and TC006 fix the result's shape by position and
// type, not only by name.
TEST_P(CompanyDataTest, TheReportStatementReturnsTheDemoVouchers) {
  auto session = Session();
  TRowSet rows = session->RunQuery(ReportStatement(kReportWhere));
  ASSERT_EQ(rows.FieldCount(), 64);
  EXPECT_EQ(rows.Fields[9].Name, "CMSMQ002");
  EXPECT_EQ(rows.Fields[21].Name, "MF002C1");
  EXPECT_EQ(rows.Fields[63].Name, "TC004C");
  const TRowSetField& tc001 = rows.Fields[static_cast<std::size_t>(rows.IndexOf("TC001"))];
  EXPECT_EQ(tc001.Kind, TFieldKind::String);
  EXPECT_EQ(tc001.Size, 4);
  EXPECT_EQ(rows.Fields[static_cast<std::size_t>(rows.IndexOf("TC016"))].Kind, TFieldKind::Integer);
  EXPECT_EQ(rows.Fields[static_cast<std::size_t>(rows.IndexOf("TC006"))].Kind, TFieldKind::Currency);

  // One row per detail line of the audited, unprinted acquisition vouchers.
  TRowSet expected = session->Backend().Query(
      "SELECT COUNT(*) FROM ASTTC JOIN ASTTD ON TD001 = TC001 AND TD002 = TC002 "
      "WHERE TC001 = 'A1' AND TC015 = 'Y' AND TC016 = 0");
  // ASSERT_GT keeps the per-row checks from passing vacuously on an empty result. The row count
  // must equal the header-to-detail join count, so each detail line gives exactly one row.
  ASSERT_GT(rows.RowCount(), 0);
  EXPECT_EQ(rows.RowCount(), expected.Value(0, 0).AsInteger());

  // previous starts empty, so the first key always passes EXPECT_LE. After that, the
  // type-plus-number keys must never decrease, so rows come grouped in voucher order.
  AnsiString previous;
  for (int r = 0; r < rows.RowCount(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(VarToStr(rows.Value(r, "TC001")), "A1");
    EXPECT_EQ(VarToStr(rows.Value(r, "TC015")), "Y");
    EXPECT_EQ(rows.Value(r, "TC016").AsInteger(), 0);
    EXPECT_EQ(VarToStr(rows.Value(r, "CMSMQ002")), GB("资产取得单"));
    EXPECT_FALSE(VarToStr(rows.Value(r, "MB002")).empty());
    EXPECT_FALSE(VarIsNull(rows.Value(r, "PURMA002")));  // acquisitions name their supplier
    EXPECT_FALSE(VarIsNull(rows.Value(r, "MF002C2")));   // the creator is a user
    EXPECT_EQ(rows.Value(r, "TC006").VarType(), varCurrency);
    AnsiString key = VarToStr(rows.Value(r, "TC001")) + VarToStr(rows.Value(r, "TC002"));
    EXPECT_LE(previous, key);
    previous = key;
    // The cost amount: improved cost when there is one, else the cost,
    // less depreciation and impairment.
    Currency base = Money(rows, r, "TCK10").Scaled == 0 ? Money(rows, r, "TC006") : Money(rows, r, "TCK10");
    EXPECT_EQ(Money(rows, r, "TC004C").Scaled,
              base.Scaled - Money(rows, r, "TC008").Scaled - Money(rows, r, "TCK11").Scaled);
  }
}

// Vouchers of type A3 are read with a condition in the same "WHERE (1=1 and (...))" shape the
// statement builder writes.
TEST_P(CompanyDataTest, OuterJoinsGiveNullsWhereNothingMatches) {
  auto session = Session();
  // Revaluations name no supplier; unaudited vouchers have no approver.
  TRowSet rows = session->RunQuery(ReportStatement("WHERE (1=1  and (TC001='A3')) "));
  ASSERT_GT(rows.RowCount(), 0);
  int unaudited = 0;
  for (int r = 0; r < rows.RowCount(); ++r) {
    EXPECT_EQ(VarToStr(rows.Value(r, "TC046")), "");
    EXPECT_TRUE(VarIsNull(rows.Value(r, "PURMA002")));
    // An empty TC028 marks a voucher as unaudited. Its approver name MF002C1 must then be NULL,
    // not an empty string, which shows the join is outer.
    if (VarToStr(rows.Value(r, "TC028")).empty()) {
      ++unaudited;
      EXPECT_TRUE(VarIsNull(rows.Value(r, "MF002C1")));
    }
  }
  // Requires at least one unaudited A3 voucher in the demo data, so the NULL branch above was
  // actually exercised.
  EXPECT_GT(unaudited, 0);
}

TEST_P(CompanyDataTest, PrintCountsIncrementOncePerCallUnderEightClients) {
  auto admin = Session();
  // The first four vouchers by key, with their print counts before any client runs; the final
  // counts are compared with these.
  TRowSet vouchers = admin->Backend().Query("SELECT TC001, TC002, TC016, TC033 FROM ASTTC ORDER BY TC001, TC002 LIMIT 4");
  ASSERT_EQ(vouchers.RowCount(), 4);
  // 8 clients make 30 calls each, 240 in all. Call i of client c goes to voucher (c+i)%4. Every
  // fifth call (i%5==4) bumps TC033, the rest bump TC016. For example, client 0's call 4 bumps
  // TC033 of voucher 0. That comes to 48 TC033 calls and 192 TC016 calls, spread evenly: 12 and 48
  // per voucher.
  const int kClients = 8, kCalls = 30;
  // Calls per voucher and column, as the clients below make them.
  int expected16[4] = {}, expected33[4] = {};
  for (int c = 0; c < kClients; ++c)
    for (int i = 0; i < kCalls; ++i) {
      // Written out: the sanitizer build of GCC 12 miscounts the same thing
      // written as an increment of a conditional array's element.
      if (i % 5 == 4)
        ++expected33[(c + i) % 4];
      else
        ++expected16[(c + i) % 4];
    }

  // Threads cannot use gtest assertions, so failures are collected as text under the mutex and
  // asserted after the joins.
  std::mutex lock;
  std::vector<std::string> errors;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // Each thread opens its own session. Odd-numbered clients sign in as U001, so increments from
    // two users interleave on the same rows.
    clients.emplace_back([&, c] {
      try {
        auto session = Session(c % 2 ? "U001" : kDemoAdmin);
        for (int i = 0; i < kCalls; ++i) {
          int v = (c + i) % 4;
          AnsiString condition = "TC001='" + VarToStr(vouchers.Value(v, 0)) + "' and TC002='" +
                                 VarToStr(vouchers.Value(v, 1)) + "'";
          // The request is table, count column and key condition, and the result is the number of
          // vouchers counted. Anything other than exactly 1 is recorded as an error, because the
          // condition names one existing voucher.
          int counted = session->UpdatePrintCount(Strings({"$$ASTTC", i % 5 == 4 ? "TC033" : "TC016", condition}));
          if (counted != 1) throw EAppServerError("counted " + std::to_string(counted) + " vouchers");
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(e.what());
      }
    });
  }
  for (std::thread& t : clients) t.join();
  // The streamed message is only evaluated when the assertion fails, so errors.front() is never
  // taken on an empty vector.
  ASSERT_TRUE(errors.empty()) << errors.front();

  TRowSet after = admin->Backend().Query("SELECT TC001, TC002, TC016, TC033 FROM ASTTC ORDER BY TC001, TC002 LIMIT 4");
  for (int v = 0; v < 4; ++v) {
    // Each column must grow by exactly the number of calls made to it, so no concurrent increment
    // was lost or applied twice.
    EXPECT_EQ(after.Value(v, 2).AsInteger(), vouchers.Value(v, 2).AsInteger() + expected16[v]) << v;
    EXPECT_EQ(after.Value(v, 3).AsInteger(), vouchers.Value(v, 3).AsInteger() + expected33[v]) << v;
  }
  // A voucher that does not exist is not counted.
  EXPECT_EQ(admin->UpdatePrintCount(Strings({"$$ASTTC", "TC016", "TC001='A1' and TC002='nothing'"})), 0);
}

TEST_P(CompanyDataTest, ALayoutWriteOverAStaleRevisionIsRefused) {
  auto a = Session(), b = Session("U001");
  const AnsiString name = GB("月报格式");
  const Variant key = Strings({kKind, name});
  Variant original = Strings({"object frmZKPW31Fmt: TfrmZKPW31Fmt", GB("  Caption = '资产凭证'"), "end"});
  // Creating a layout (first argument false) stores it at revision 1, which ReadLayout returns as
  // read[0]. The returned 1 is what the test expects from a successful write.
  ASSERT_EQ(a->WriteLayout(false, original, Strings({"01", kDemoAdmin, "ADMIN", kKind, name, "", ""}), 1), 1);

  Variant read;
  ASSERT_EQ(b->ReadLayout(key, read), 1);
  EXPECT_EQ(VarToStr(read[0]), "1");
  // Both read revision 1 and lock it; the first writer wins.
  EXPECT_EQ(a->LockLayout(VarArrayOf({Variant(1), Variant("1"), Variant(kKind), Variant(name)})), 1);
  EXPECT_EQ(b->LockLayout(VarArrayOf({Variant(1), Variant("1"), Variant(kKind), Variant(name)})), 1);
  Variant byA = Strings({"object frmZKPW31Fmt: TfrmZKPW31Fmt", "  Left = 10", "end"});
  Variant byB = Strings({"object frmZKPW31Fmt: TfrmZKPW31Fmt", "  Left = 99", "end"});
  // A writes revision 2 and wins. B's write, also claiming revision 2, now finds revision 2
  // already stored and raises ERevisionConflict, not a general error.
  EXPECT_EQ(a->WriteLayout(true, byA, Strings({"01", kDemoAdmin, "", "2", kKind, name, ""}), 1), 1);
  EXPECT_THROW(b->WriteLayout(true, byB, Strings({"01", "U001", "", "2", kKind, name, ""}), 1), ERevisionConflict);

  // Locking again with the stale revision is refused, naming both.
  try {
    // B still holds revision 1 while the stored revision is 2, so even the lock is refused. The
    // message must name both revision numbers.
    b->LockLayout(VarArrayOf({Variant(1), Variant("1"), Variant(kKind), Variant(name)}));
    ADD_FAILURE() << "the stale lock was granted";
  } catch (const ERevisionConflict& e) {
    EXPECT_NE(e.Message.find("stored revision 2"), AnsiString::npos) << e.Message;
    EXPECT_NE(e.Message.find("read revision 1"), AnsiString::npos) << e.Message;
  }
  // Without a lock there is no rewrite at all.
  EXPECT_THROW(a->WriteLayout(true, byB, Strings({"01", kDemoAdmin, "", "3", kKind, name, ""}), 1), ERevisionConflict);

  ASSERT_EQ(b->ReadLayout(key, read), 1);
  EXPECT_EQ(VarToStr(read[0]), "2");
  // The stored text is the array's lines joined with CRLF, with no CRLF after the last line. A's
  // "Left = 10" survives; B's never landed.
  EXPECT_EQ(VarToStr(read[1]), "object frmZKPW31Fmt: TfrmZKPW31Fmt\r\n  Left = 10\r\nend");
}

TEST_P(CompanyDataTest, LayoutsAreStoredListedAndDeleted) {
  auto session = Session();
  const AnsiString name = GB("带'引号的格式");
  Variant lines = Strings({"object frmZKPW31Fmt: TfrmZKPW31Fmt", GB("  Caption = '资产''凭证'"), "end"});
  // The seventh header value is stored with the layout and comes back in the list as NT004,
  // checked below as "cboTC015:0=1".
  ASSERT_EQ(session->WriteLayout(false, lines, Strings({"01", kDemoAdmin, "ADMIN", kKind, name, "", "cboTC015:0=1"}), 1), 1);
  // The same name again is not a new layout.
  EXPECT_THROW(session->WriteLayout(false, lines, Strings({"01", kDemoAdmin, "ADMIN", kKind, name, "", ""}), 1),
               EAppServerError);
  Variant read;
  ASSERT_EQ(session->ReadLayout(Strings({kKind, name}), read), 1);
  EXPECT_EQ(VarToStr(read[1]), "object frmZKPW31Fmt: TfrmZKPW31Fmt\r\n" + GB("  Caption = '资产''凭证'") + "\r\nend");
  // Listed with the demo's own layouts of the kind.
  TRowSet list = session->ListLayouts(kKind);
  // Three rows: the one just written plus the demo company's two layouts of this kind.
  ASSERT_EQ(list.RowCount(), 3);
  std::map<AnsiString, AnsiString> states;
  for (int r = 0; r < list.RowCount(); ++r) states[VarToStr(list.Value(r, "NT002"))] = VarToStr(list.Value(r, "NT004"));
  EXPECT_EQ(states[name], "cboTC015:0=1");
  EXPECT_EQ(states.count(GB(kDemoLayout)), 1u);
  EXPECT_EQ(states.count(GB(kDemoCompactLayout)), 1u);
  // The second delete finds nothing and returns 0. A read after the delete returns 0 and leaves
  // read Empty, not holding the old text.
  EXPECT_EQ(session->DeleteLayout(Strings({kKind, name})), 1);
  EXPECT_EQ(session->DeleteLayout(Strings({kKind, name})), 0);
  EXPECT_EQ(session->ReadLayout(Strings({kKind, name}), read), 0);
  EXPECT_TRUE(VarIsEmpty(read));
}

TEST_P(CompanyDataTest, InjectionAttemptsAreRefusedAndChangeNothing) {
  auto session = Session();
  const AnsiString before = Snapshot(*session);
  const AnsiString sendLog = SendLog(kDemoAdmin, "done");
  struct TAttempt {
    const char* What;
    std::function<void()> Run;
    const char* Message;
  };
  TCompanyData& s = *session;
  // Each entry holds a label, a request and a fragment its refusal message must contain. Requests
  // cover condition text, column and table names, free SQL, scheme ownership, layout keys, lock
  // revisions, provider queries and database names at Connect.
  const TAttempt attempts[] = {
      {"extra condition", [&] { s.UpdatePrintCount(Strings({"$$ASTTC", "TC016", "TC001='A1' and TC002='x' OR 1=1"})); }, "unexpected \"OR\""},
      {"stacked statement", [&] { s.UpdatePrintCount(Strings({"$$ASTTC", "TC016", "TC001='A1'; DROP TABLE ASTTC"})); }, "expected AND"},
      {"comment", [&] { s.UpdatePrintCount(Strings({"$$ASTTC", "TC016", "TC001='A1' and TC002='x' --'"})); }, "comments are not accepted"},
      {"column list", [&] { s.UpdatePrintCount(Strings({"$$ASTTC", "TC016 = 999, TC015", "TC001='A1' and TC002='x'"})); }, "not a count column"},
      {"table text", [&] { s.UpdatePrintCount(Strings({"$$ASTTC SET TC016 = 0 --", "TC016", "TC001='A1' and TC002='x'"})); }, "comments are not accepted"},
      {"union", [&] { s.RunFreeSql("SELECT * FROM $$ADMMQ WHERE MQ002='A1' UNION SELECT * FROM $$ADMMQ"); }, "unexpected \"UNION\""},
      {"stacked delete", [&] { s.RunFreeSql(sendLog + "; DELETE FROM $$ASTTC"); }, "unexpected \"DELETE\""},
      {"free delete", [&] { s.RunFreeSql("DELETE FROM $$ASTTC"); }, "only the sign-off lookups"},
      {"other user's log", [&] { s.RunFreeSql(SendLog("U001", "done")); }, "not the connected user"},
      {"other user's scheme", [&] { s.Schemes().Delete(Strings({"x", "U001", kDemoProgram})); }, "not the connected user"},
      {"layout kind", [&] { Variant out; s.ReadLayout(Strings({"TfrmZKPW31Fmt' OR '1'='1", "x"}), out); }, "not a layout kind"},
      {"lock revision", [&] { s.LockLayout(Strings({"1 OR 1=1", "1", kKind, "x"})); }, "not a number"},
      {"delete layout", [&] { s.DeleteLayout(Strings({"TfrmZKPW31Fmt; DROP TABLE WARRANT", "x"})); }, "not a layout kind"},
      {"provider stacked", [&] { s.RunQuery("SELECT 1; DROP TABLE ASTTC"); }, "Only one statement"},
      {"provider delete", [&] { s.RunQuery("DELETE FROM $$ASTTC"); }, "Only SELECT"},
      {"provider update", [&] { s.RunQuery("UPDATE $$ASTTC SET TC016 = 0"); }, "Only SELECT"},
      {"database path", [&] { TCompanyData other(Config); other.Connect(Strings({kDemoProgram, kDemoAdmin, "01", "../DATA/DEMO"})); }, "not a company database name"},
      {"database list", [&] { TCompanyData other(Config); other.Connect(Strings({kDemoProgram, kDemoAdmin, "01", "DEMO; DROP SCHEMA demo"})); }, "not a company database name"},
  };
  // Only ERequestRefused is caught. Any other exception type escapes and fails the test, and a
  // request that runs without throwing is reported as accepted.
  for (const TAttempt& attempt : attempts) {
    try {
      attempt.Run();
      ADD_FAILURE() << attempt.What << ": accepted";
    } catch (const ERequestRefused& e) {
      EXPECT_NE(e.Message.find(attempt.Message), AnsiString::npos) << attempt.What << ": " << e.Message;
    }
  }
  // Refusals must come before any effect: an equal snapshot shows no attempt changed any table,
  // not even partly.
  EXPECT_EQ(Snapshot(*session), before);
}

TEST_P(CompanyDataTest, QuotesInsideValuesStayData) {
  auto session = Session();
  const AnsiString before = Snapshot(*session);
  // The value is the text 'OR'1'='1, bound as such: no voucher has it.
  EXPECT_EQ(session->UpdatePrintCount(Strings({"$$ASTTC", "TC016", "TC001='A1' and TC002='''OR''1''=''1'"})), 0);
  EXPECT_EQ(Snapshot(*session), before);

  // The ";", "DROP" and "--" sit inside the doubled-quote literal, so the statement stays one
  // INSERT and returns 1. The one log row holds the message text exactly.
  EXPECT_EQ(session->RunFreeSql(SendLog(kDemoAdmin, GB("O'Brien 已传送; DROP TABLE ADMTA --"))), 1);
  TRowSet log = session->Backend().Query("SELECT TA004, FLAG, TA005 FROM ADMTA");
  ASSERT_EQ(log.RowCount(), 1);
  EXPECT_EQ(VarToStr(log.Value(0, 0)), GB("O'Brien 已传送; DROP TABLE ADMTA --"));
  // FLAG was sent as the text '1' and reads back as the integer 1. TA005 keeps the time text.
  EXPECT_EQ(log.Value(0, 1).AsInteger(), 1);
  EXPECT_EQ(VarToStr(log.Value(0, 2)), "10:20:30");
}

TEST_P(CompanyDataTest, ClientStatementsRunInTheJoinDialect) {
  auto session = Session();
  // TOP, WITH (NOLOCK) and a semicolon inside a literal are all accepted. The semicolon does not
  // count as a second statement, unlike "SELECT 1; DROP TABLE ASTTC" above.
  TRowSet top = session->RunQuery("SELECT TOP 3 TC002 FROM $$ASTTC WITH (NOLOCK) WHERE TC002 <> ';' ORDER BY TC002");
  EXPECT_EQ(top.RowCount(), 3);
  // DEMO..ASTTC names the connected company's table through the database prefix, and its count
  // matches the vouchers the fixture built.
  TRowSet named = session->RunQuery("SELECT COUNT(*) AS N FROM DEMO..ASTTC");
  EXPECT_EQ(named.Value(0, "N").AsInteger(), Summary.Vouchers);
  // An unknown database in the DB..TABLE form is refused rather than passed on to the backend.
  EXPECT_THROW(session->RunQuery("SELECT COUNT(*) FROM NOPE..ASTTC"), ERequestRefused);
  // Chinese literals arrive in the database code page; the voucher key is
  // joined as text.
  TRowSet byName = session->RunQuery(GB("SELECT MQ001 + '-' + MQ002 AS K FROM $$CMSMQ WHERE MQ002 = '资产取得单'"));
  ASSERT_EQ(byName.RowCount(), 1);
  EXPECT_EQ(VarToStr(byName.Value(0, "K")), GB("A1-资产取得单"));

  // Another company database named as DB..TABLE.
  TDemoOptions second;
  second.CompanyDatabase = "DEMO2";
  second.Vouchers = 12;
  // A second company, DEMO2 with 12 vouchers, built in the same configuration. The connected DEMO
  // session then reads it through the DEMO2.. prefix.
  MakeDemoCompany(Config, second);
  TRowSet other = session->RunQuery("SELECT COUNT(*) FROM DEMO2..ASTTC");
  EXPECT_EQ(other.Value(0, 0).AsInteger(), 12);

  // The layout name's declared length, through the catalogue query.
  TRowSet length = session->RunQuery(
      "select col.length from syscolumns col inner join sysobjects obj on obj.id=col.id where obj.name = "
      "'WARRANT' AND col.name ='NT002'");
  ASSERT_EQ(length.RowCount(), 1);
  EXPECT_EQ(length.Fields[0].Name, "LENGTH");
  EXPECT_EQ(length.Value(0, 0).AsInteger(), 20);
}

TEST_P(CompanyDataTest, SignOffLookupsCountTheConfiguredForms) {
  auto session = Session();
  // A sign-off lookup returns its matching row count: 1 where the form is configured (A1), 0 where
  // it is not (A2). The DEMO..SGSMC form reaches a second lookup table.
  EXPECT_EQ(session->RunFreeSql("SELECT * FROM $$ADMMQ WHERE MQ002='A1'"), 1);
  EXPECT_EQ(session->RunFreeSql("SELECT * FROM $$ADMMQ WHERE MQ002='A2'"), 0);
  EXPECT_EQ(session->RunFreeSql("SELECT * FROM DEMO..SGSMC WHERE MC002='A1'"), 1);
}

TEST_P(CompanyDataTest, RightsAndSettingsFollowTheUserAndGroup) {
  auto admin = Session();
  Variant rights = admin->PowerData();
  // PowerData's array runs from 0 to 5. The admin gets no row filter in [0], and [5][0] is 0,
  // meaning no table conditions.
  ASSERT_EQ(VarArrayHighBound(rights, 1), 5);
  EXPECT_EQ(VarToStr(rights[1]), "R,Y,N,YYYYYYYY,,");
  EXPECT_EQ(VarToStr(rights[4]), "N");
  EXPECT_EQ(rights[5][0].AsInteger(), 0);

  // U003 is in the accounting group: its rows and tables are limited.
  auto accountant = Session("U003");
  Variant limited = accountant->PowerData();
  EXPECT_EQ(VarToStr(limited[0]), "TC015='Y'");
  EXPECT_EQ(VarToStr(limited[1]), "R,Y,N,YNNYYYYY,,");
  EXPECT_EQ(VarToStr(limited[4]), "Y");
  // For U003, element 5 starts with a count of 1, followed by one table name and its condition in
  // a single text.
  ASSERT_EQ(limited[5][0].AsInteger(), 1);
  EXPECT_EQ(VarToStr(limited[5][1]), "ASTTC TC015<>'V'");

  Variant settings = admin->SystemSettings();
  // A two-dimensional array: index 0 of the first dimension holds setting keys and index 1 their
  // values, with settings running along the second dimension.
  ASSERT_EQ(VarArrayDimCount(settings), 2);
  bool found = false;
  for (int i = 0; i <= VarArrayHighBound(settings, 2); ++i)
    if (VarToStr(settings.GetElement({0, i})) == "KWE002") {
      found = true;
      EXPECT_EQ(VarToStr(settings.GetElement({1, i})), GB("示范精密机械有限公司"));
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(admin->SqlType(), 0);
}

TEST_P(CompanyDataTest, ConnectChecksTheUserAndTheDatabase) {
  TCompanyData session(Config);
  // Backend() before Connect throws. An unknown user is refused, an unknown database raises
  // EDatabaseError, and a request with only two values is refused.
  EXPECT_THROW(session.Backend(), EAppServerError);
  EXPECT_THROW(session.Connect(Strings({kDemoProgram, "NOBODY", "01", "DEMO"})), ERequestRefused);
  EXPECT_THROW(session.Connect(Strings({kDemoProgram, kDemoAdmin, "01", "NOWHERE"})), EDatabaseError);
  EXPECT_THROW(session.Connect(Strings({kDemoProgram, kDemoAdmin})), ERequestRefused);
  // The failed attempts leave the object unconnected, and the same object can still connect with a
  // valid request afterwards.
  EXPECT_FALSE(session.Connected());
  session.Connect(Strings({kDemoProgram, kDemoAdmin, "01", "DEMO"}));
  EXPECT_TRUE(session.Connected());
  EXPECT_EQ(session.Session().CompanyDatabase, "DEMO");
}

// Each test is named after its backend through BackendName, so a failure shows which database it
// ran on.
INSTANTIATE_TEST_SUITE_P(Backends, CompanyDataTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<TBackendKind>& Info) { return BackendName(Info.param); });

// The same demo data on both backends gives the same report rows. The
// statement orders by voucher only, so lines within a voucher are compared
// in line order.
TEST(CompanyDataBackends, TheReportRowsAreTheSameOnBothBackends) {
  // Both backends get the same 200 vouchers from seed 11 in one folder, so any difference in rows
  // comes from the backend, not the data.
  TTempFolder folder;
  TDemoOptions demo;
  demo.Vouchers = 200;
  demo.Seed = 11;
  std::vector<TRowSet> results;
  for (TBackendKind kind : {TBackendKind::SQLite, TBackendKind::PostgreSQL}) {
    TDatabaseConfig config = ConfigFor(kind, folder);
    MakeDemoCompany(config, demo);
    TCompanyData session(config);
    session.Connect(Strings({kDemoProgram, kDemoAdmin, "01", "DEMO"}));
    results.push_back(session.RunQuery(ReportStatement("WHERE (1=1 ) ")));
  }
  const TRowSet &a = results[0], &b = results[1];
  ASSERT_EQ(a.FieldCount(), b.FieldCount());
  ASSERT_EQ(a.RowCount(), b.RowCount());
  // More than 1000 rows, so the comparison covers many vouchers and lines, not a handful.
  ASSERT_GT(a.RowCount(), 1000);
  for (int f = 0; f < a.FieldCount(); ++f) {
    EXPECT_EQ(a.Fields[f].Name, b.Fields[f].Name);
    EXPECT_EQ(a.Fields[f].Kind, b.Fields[f].Kind) << a.Fields[f].Name;
    EXPECT_EQ(a.Fields[f].Size, b.Fields[f].Size) << a.Fields[f].Name;
  }
  // Builds a row permutation ordered by type|number|line, compared as text. Both results are
  // ordered the same way, so rows with equal keys line up.
  auto order = [](const TRowSet& Rows) {
    std::vector<int> index(static_cast<std::size_t>(Rows.RowCount()));
    for (int i = 0; i < Rows.RowCount(); ++i) index[static_cast<std::size_t>(i)] = i;
    int type = Rows.IndexOf("TC001"), number = Rows.IndexOf("TC002"), line = Rows.IndexOf("TDK01");
    std::stable_sort(index.begin(), index.end(), [&](int x, int y) {
      auto key = [&](int r) {
        return VarToStr(Rows.Value(r, type)) + "|" + VarToStr(Rows.Value(r, number)) + "|" + VarToStr(Rows.Value(r, line));
      };
      return key(x) < key(y);
    });
    return index;
  };
  std::vector<int> ia = order(a), ib = order(b);
  int differences = 0;
  // Reporting stops after 10 differing fields so one systematic mismatch does not flood the
  // output.
  for (std::size_t r = 0; r < ia.size() && differences < 10; ++r)
    for (int f = 0; f < a.FieldCount(); ++f) {
      const Variant &x = a.Value(ia[r], f), &y = b.Value(ib[r], f);
      // NULL on one side and a value on the other counts as a difference even where the texts
      // match.
      if (VarIsNull(x) != VarIsNull(y) || VarToStr(x) != VarToStr(y)) {
        ++differences;
        // Values are converted from the ANSI code page to UTF-8 only so the failure message is
        // readable.
        ADD_FAILURE() << "row " << r << " field " << a.Fields[f].Name << ": SQLite \"" << AnsiToUtf8(VarToStr(x))
                      << "\", PostgreSQL \"" << AnsiToUtf8(VarToStr(y)) << "\"";
      }
    }
}

}  // namespace
