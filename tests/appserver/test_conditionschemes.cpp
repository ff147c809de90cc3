// Condition schemes on the server, on SQLite and on a private PostgreSQL
// server: saved per user and program, replaced or refused, renamed and
// deleted, with names stored exactly and concurrent writers kept apart by
// the scheme key.

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "appserver/AppServerErrors.h"
#include "appserver/CompanyData.h"
#include "appserver/ConditionSchemes.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/appserver_fixture.h"

using namespace kwtest;

namespace {

// Packs the texts, in order, into the Variant array that keys and Load requests take.
Variant Strings(std::initializer_list<AnsiString> Values) {
  std::vector<Variant> v;
  for (const AnsiString& s : Values) v.emplace_back(s);
  return VarArrayOf(v);
}

// A save request's seven values, in order: name, user, date, program, the saved control list, the
// values and the replace flag. The "bad date" case overwrites element 2, and a three-value key
// sent instead is refused as not "a list of 7 values".
Variant Record(const AnsiString& Name, const AnsiString& Values, bool Replace, const AnsiString& User = kDemoAdmin,
               const AnsiString& Program = kDemoProgram) {
  return VarArrayOf({Variant(Name), Variant(User), Variant("20240301"), Variant(Program),
                     Variant("edtTC001.Text;cboTC015.ItemIndex;"), Variant(Values), Variant(Replace)});
}

// The name, user and program that identify a scheme for Rename and Delete.
Variant Key(const AnsiString& Name, const AnsiString& User = kDemoAdmin, const AnsiString& Program = kDemoProgram) {
  return Strings({Name, User, Program});
}

// Schemes do not depend on voucher data, so five demo vouchers are enough to build the company.
class ConditionSchemesTest : public ::testing::TestWithParam<TBackendKind> {
 protected:
  void SetUp() override {
    Config = ConfigFor(GetParam(), Folder);
    TDemoOptions demo;
    demo.Vouchers = 5;
    MakeDemoCompany(Config, demo);
  }

  std::unique_ptr<TCompanyData> Session(const AnsiString& User = kDemoAdmin) {
    auto session = std::make_unique<TCompanyData>(Config);
    session->Connect(Strings({kDemoProgram, User, "01", "DEMO", "ASTTC"}));
    return session;
  }

  // The names of the user's schemes of the program, as listed.
  std::vector<AnsiString> Names(TCompanyData& Session, const AnsiString& User = kDemoAdmin,
                                const AnsiString& Program = kDemoProgram) {
    // Rows() only answers after a Load, as the clerk check below shows, so the list is reloaded
    // from the server each time. It is sorted so comparisons ignore listing order.
    Session.Schemes().Load(Strings({User, Program}));
    TRowSet rows = Session.Schemes().Rows();
    std::vector<AnsiString> names;
    for (int r = 0; r < rows.RowCount(); ++r) names.push_back(VarToStr(rows.Value(r, "NCONDITION")));
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempFolder Folder;
  TDatabaseConfig Config;
};

TEST_P(ConditionSchemesTest, SchemesAreSavedReplacedRenamedAndDeleted) {
  auto session = Session();
  TConditionSchemes& schemes = session->Schemes();
  const AnsiString name = GB("月初方案"), renamed = GB("月末方案");
  const AnsiString values = GB("A1\r\n已审核\r\n");
  schemes.Load(Strings({kDemoAdmin, kDemoProgram}));
  EXPECT_EQ(schemes.Rows().RowCount(), 0);
  // The first save succeeds. Saving the same name without the replace flag throws; with the flag
  // it overwrites the values, leaving a single row.
  schemes.Insert(Record(name, values, false));
  EXPECT_THROW(schemes.Insert(Record(name, "x", false)), EAppServerError);
  schemes.Insert(Record(name, values + "1\r\n", true));
  TRowSet rows = schemes.Rows();
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.Fields[0].Name, "NCONDITION");
  EXPECT_EQ(VarToStr(rows.Value(0, "NCONDITION")), name);
  EXPECT_EQ(VarToStr(rows.Value(0, "SCONDITION")), "edtTC001.Text;cboTC015.ItemIndex;");
  EXPECT_EQ(VarToStr(rows.Value(0, "VCONDITION")), values + "1\r\n");
  EXPECT_EQ(VarToStr(rows.Value(0, "CREATE_DATE")), "20240301");

  // Renaming keeps the values and the control list; only NCONDITION changes.
  schemes.Rename(Key(name), Key(renamed));
  ASSERT_EQ(schemes.Rows().RowCount(), 1);
  EXPECT_EQ(VarToStr(schemes.Rows().Value(0, "NCONDITION")), renamed);
  EXPECT_EQ(VarToStr(schemes.Rows().Value(0, "VCONDITION")), values + "1\r\n");
  // Renaming to its own name does nothing; a missing scheme is not renamed.
  schemes.Rename(Key(renamed), Key(renamed));
  EXPECT_THROW(schemes.Rename(Key(name), Key("x")), EAppServerError);
  EXPECT_THROW(schemes.Rename(Key(renamed), Key("x", kDemoAdmin, "OTHER")), ERequestRefused);
  // Twenty-one bytes are one too many for a name; ten Chinese characters fit.
  EXPECT_THROW(schemes.Insert(Record(AnsiString(21, 'n'), values, false)), ERequestRefused);
  EXPECT_THROW(schemes.Insert(Record(GB("一二三四五六七八九十甲"), values, false)), ERequestRefused);
  schemes.Insert(Record(GB("一二三四五六七八九十"), values, false));

  schemes.Delete(Key(renamed));
  schemes.Delete(Key(GB("一二三四五六七八九十")));
  EXPECT_EQ(schemes.Rows().RowCount(), 0);
  // Deleting a scheme that is already gone throws rather than returning quietly.
  EXPECT_THROW(schemes.Delete(Key(renamed)), EAppServerError);
}

TEST_P(ConditionSchemesTest, RenamingOntoAnotherSchemesNameIsRefused) {
  auto session = Session();
  TConditionSchemes& schemes = session->Schemes();
  schemes.Insert(Record("first", "1\r\n", false));
  schemes.Insert(Record("second", "2\r\n", false));
  try {
    // The rename must be refused with a message naming the taken target, and the catch accepts any
    // EAppServerError, refusals included.
    schemes.Rename(Key("first"), Key("second"));
    ADD_FAILURE() << "renamed onto an existing scheme";
  } catch (const EAppServerError& e) {
    EXPECT_NE(e.Message.find("\"second\" exists already"), AnsiString::npos) << e.Message;
  }
  // Both schemes are as they were.
  schemes.Load(Strings({kDemoAdmin, kDemoProgram}));
  TRowSet rows = schemes.Rows();
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(VarToStr(rows.Value(0, "VCONDITION")), "1\r\n");
  EXPECT_EQ(VarToStr(rows.Value(1, "VCONDITION")), "2\r\n");
}

// Quotes, LIKE wildcards and Chinese texts of either script are data: each
// name is stored, listed and deleted as given and touches no other scheme.
TEST_P(ConditionSchemesTest, NamesAreStoredAndListedExactly) {
  auto session = Session();
  TConditionSchemes& schemes = session->Schemes();
  // Names that a LIKE pattern or quote handling would confuse: "a_b" and "a%" could match "axb"
  // and "abc", "it''s" keeps both quotes, " padded " keeps its spaces. There are also traditional
  // characters in code page 936 and raw Big5 bytes.
  const std::vector<AnsiString> names = {
      "O'Brien's",
      "it''s",
      "50%_off",
      "a_b",
      "axb",
      "a%",
      "abc",
      " padded ",
      GB("资产'%_方案"),
      Utf8ToAnsi("資產月報方案", 936),  // traditional characters in the GB code page
      Utf8ToAnsi("資產報表", 950),      // Big5 bytes sent unconverted to a GB database
  };
  for (const AnsiString& name : names) {
    SCOPED_TRACE(AnsiToUtf8(name));
    // Each value text repeats the scheme's own name, so the check below can tell that every row
    // kept its own values.
    schemes.Insert(Record(name, name + "\r\n" + GB("值'%_") + "\r\n", false));
  }
  std::vector<AnsiString> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(*session), expected);
  TRowSet rows = schemes.Rows();
  for (int r = 0; r < rows.RowCount(); ++r)
    EXPECT_EQ(VarToStr(rows.Value(r, "VCONDITION")), VarToStr(rows.Value(r, "NCONDITION")) + "\r\n" + GB("值'%_") + "\r\n");

  // Deleting "a_b" and "a%" leaves "axb" and "abc", which a pattern would match.
  schemes.Delete(Key("a_b"));
  schemes.Delete(Key("a%"));
  // The new name contains "%" and must be stored literally, like the old name with its quote.
  schemes.Rename(Key("O'Brien's"), Key(GB("资产%方案")));
  std::vector<AnsiString> left;
  for (const AnsiString& name : names)
    if (name != "a_b" && name != "a%" && name != "O'Brien's") left.push_back(name);
  left.push_back(GB("资产%方案"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(*session), left);
}

TEST_P(ConditionSchemesTest, SchemesBelongToTheirUserAndProgram) {
  auto admin = Session(), clerk = Session("U001");
  admin->Schemes().Insert(Record("same", "admin\r\n", false));
  // The same name is saved by two users and, for the admin, under a second program. Each of the
  // three is a separate scheme.
  clerk->Schemes().Insert(Record("same", "clerk\r\n", false, "U001"));
  admin->Schemes().Insert(Record("same", "other\r\n", false, kDemoAdmin, "ZKPW32"));
  EXPECT_EQ(Names(*admin), std::vector<AnsiString>{"same"});
  EXPECT_EQ(VarToStr(admin->Schemes().Rows().Value(0, "VCONDITION")), "admin\r\n");
  // The clerk's session has not called Load yet, so Rows() throws.
  EXPECT_THROW(clerk->Schemes().Rows(), EAppServerError);  // LoadTable comes first
  EXPECT_EQ(Names(*clerk, "U001"), std::vector<AnsiString>{"same"});
  EXPECT_EQ(VarToStr(clerk->Schemes().Rows().Value(0, "VCONDITION")), "clerk\r\n");

  // Nobody reads, saves, renames or deletes another user's schemes.
  EXPECT_THROW(clerk->Schemes().Load(Strings({kDemoAdmin, kDemoProgram})), ERequestRefused);
  EXPECT_THROW(clerk->Schemes().Insert(Record("mine", "x\r\n", true)), ERequestRefused);
  EXPECT_THROW(clerk->Schemes().Rename(Key("same"), Key("taken")), ERequestRefused);
  EXPECT_THROW(clerk->Schemes().Delete(Key("same")), ERequestRefused);
  // The admin's delete touches only its own scheme for this program. The clerk's scheme and the
  // admin's ZKPW32 scheme both remain.
  admin->Schemes().Delete(Key("same"));
  EXPECT_EQ(Names(*clerk, "U001"), std::vector<AnsiString>{"same"});
  EXPECT_EQ(Names(*admin, kDemoAdmin, "ZKPW32"), std::vector<AnsiString>{"same"});
}

// Clients that save, replace or rename onto the same name at the same
// moment: the key lets exactly one create the scheme, the others are told.
TEST_P(ConditionSchemesTest, ConcurrentWritersOfOneNameLeaveOneScheme) {
  const int kClients = 6;
  std::vector<std::unique_ptr<TCompanyData>> sessions;
  for (int c = 0; c < kClients; ++c) sessions.push_back(Session());
  // Runs one write per session on separate threads. The latch releases every thread at once, so
  // the writes overlap. SchemeAnswer turns each outcome into "" or a reason; anything that escapes
  // it is recorded as "raised: ...".
  auto race = [&](const std::function<void(TConditionSchemes&, int)>& Write) {
    std::latch start(kClients);
    std::mutex lock;
    std::vector<AnsiString> answers;
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
      threads.emplace_back([&, c] {
        start.arrive_and_wait();
        AnsiString answer;
        try {
          answer = SchemeAnswer([&] { Write(sessions[static_cast<std::size_t>(c)]->Schemes(), c); });
        } catch (const std::exception& e) {
          answer = AnsiString("raised: ") + e.what();
        }
        std::lock_guard guard(lock);
        answers.push_back(answer);
      });
    for (std::thread& t : threads) t.join();
    return answers;
  };
  // With an empty Part, counts the successful (empty) answers; otherwise counts the answers that
  // contain Part.
  auto countOf = [](const std::vector<AnsiString>& Answers, const AnsiString& Part) {
    return std::count_if(Answers.begin(), Answers.end(),
                         [&](const AnsiString& a) { return Part.empty() ? a.empty() : a.find(Part) != AnsiString::npos; });
  };

  std::vector<AnsiString> saved =
      race([](TConditionSchemes& S, int C) { S.Insert(Record("shared", std::to_string(C) + "\r\n", false)); });
  EXPECT_EQ(countOf(saved, ""), 1);
  EXPECT_EQ(countOf(saved, "A scheme named \"shared\" exists already"), kClients - 1) << saved.front();

  std::vector<AnsiString> replaced =
      race([](TConditionSchemes& S, int C) { S.Insert(Record("shared", "r" + std::to_string(C) + "\r\n", true)); });
  // With the replace flag, every concurrent write succeeds, because replacing an existing scheme
  // is allowed.
  EXPECT_EQ(countOf(replaced, ""), kClients);

  auto admin = Session();
  // Creates old0 through old5, one per client, so each racer renames its own scheme onto "target".
  for (int c = 0; c < kClients; ++c) admin->Schemes().Insert(Record("old" + std::to_string(c), "\r\n", false));
  std::vector<AnsiString> renamed =
      race([](TConditionSchemes& S, int C) { S.Rename(Key("old" + std::to_string(C)), Key("target")); });
  EXPECT_EQ(countOf(renamed, ""), 1);
  EXPECT_EQ(countOf(renamed, "A scheme named \"target\" exists already"), kClients - 1);

  std::vector<AnsiString> names = Names(*admin);
  // Seven names remain: "shared", "target" and the five old schemes whose rename lost.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kClients + 1));  // shared, target and the olds not renamed
  EXPECT_EQ(std::count(names.begin(), names.end(), "shared"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "target"), 1);
  TRowSet shared = admin->Backend().Query("SELECT VCONDITION FROM GENES WHERE NCONDITION = 'shared'");
  // The stored value starts with "r", so the row left is one of the replacing writes, not the
  // first save. The row is read straight from GENES through the backend.
  EXPECT_EQ(VarToStr(shared.Value(0, 0)).substr(0, 1), "r");
}

TEST_P(ConditionSchemesTest, AnswersAreEmptyOrTheReason) {
  auto session = Session();
  TConditionSchemes& schemes = session->Schemes();
  // A successful request gives an empty answer.
  EXPECT_EQ(SchemeAnswer([&] { schemes.Insert(Record("plain", "\r\n", false)); }), "");
  struct TCase {
    const char* What;
    std::function<void()> Run;
    const char* Reason;
  };
  // Each case names a label, a request and a fragment of the expected reason. "  " counts as an
  // empty name, although " padded " above keeps its spaces.
  const TCase cases[] = {
      {"existing name", [&] { schemes.Insert(Record("plain", "\r\n", false)); }, "exists already"},
      {"empty name", [&] { schemes.Insert(Record("  ", "\r\n", false)); }, "the scheme name is empty"},
      {"long name", [&] { schemes.Insert(Record(AnsiString(21, 'x'), "\r\n", false)); }, "longer than 20 bytes"},
      {"bad date", [&] {
         Variant r = Record("dated", "\r\n", false);
         // The date must be eight digits in "yyyymmdd" form; the dashed form is rejected.
         r.PutElement({2}, Variant("2024-03-01"));
         schemes.Insert(r);
       }, "\"yyyymmdd\""},
      {"short record", [&] { schemes.Insert(Key("plain")); }, "a list of 7 values"},
      {"control character", [&] { schemes.Insert(Record(AnsiString("a\x01") + "b", "\r\n", false)); }, "control character"},
      {"missing scheme", [&] { schemes.Delete(Key("none")); }, "There is no scheme named \"none\""},
      {"other user", [&] { schemes.Delete(Key("plain", "U001")); }, "not the connected user"},
  };
  for (const TCase& c : cases) {
    AnsiString answer = SchemeAnswer(c.Run);
    EXPECT_NE(answer.find(c.Reason), AnsiString::npos) << c.What << ": \"" << answer << "\"";
  }
  // Names reloads from the server. Only "plain" is listed, so none of the refused requests stored
  // anything.
  Names(*session);
  EXPECT_EQ(schemes.Rows().RowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConditionSchemesTest,
                         ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const ::testing::TestParamInfo<TBackendKind>& Info) { return BackendName(Info.param); });

}  // namespace
