// The host's validator over a demo company database: each table and kind the
// plug-in asks for, with rows shaped as the plug-in reads them by index. The
// shapes are checked on both backends.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "appserver/DemoData.h"
#include "appserver/SqlBackend.h"
#include "host/HostLookups.h"
#include "host/HostManager.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "tests/appserver/postgres_cluster.h"
#include "tests/host/support_demo.h"

namespace {

// Layouts besides the demo's two, and a condition scheme.
void AddLayoutsAndScheme(TSqlBackend& Db) {
  // The one statement is run three times: two layouts of class TfrmZKPW31Fmt and one of
  // TfrmOtherFmt, which QueryData on TfrmZKPW31Fmt must leave out. The fourth column is the saved
  // state that QueryDataAnswersEveryMatchingRow reads back as element 1.
  const char* insertLayout = "INSERT INTO WARRANT (NT001, NT002, NT003, NT004, NT005, NT006) VALUES (?, ?, ?, ?, ?, ?)";
  Db.Execute(insertLayout,
             {Variant("TfrmZKPW31Fmt"), Variant(::Db("样式二")), Variant("3"), Variant(""), Variant("x"), Variant(1)});
  Db.Execute(insertLayout, {Variant("TfrmZKPW31Fmt"), Variant(::Db("样式一")), Variant("1"),
                            Variant("cboDateType:ItemIndex=0"), Variant("x"), Variant(2)});
  Db.Execute(insertLayout,
             {Variant("TfrmOtherFmt"), Variant(::Db("样式一")), Variant("1"), Variant(""), Variant("x"), Variant(1)});
  // The scheme is stored under user DS and program ZKPW31, so CheckValue on GENES finds it with
  // [name, DS, ZKPW31] and misses it with user U001.
  Db.Execute("INSERT INTO GENES (NCONDITION, CREATOR, CREATE_DATE, PROGRAMME, SCONDITION, VCONDITION) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {Variant(::Db("三月取得")), Variant("DS"), Variant("20240301"), Variant("ZKPW31"),
              Variant("edtTC001.text;"), Variant("A1;")});
}

// Host settings on the demo company of a backend, made once per program.
THostSettings SettingsFor(TBackendKind Kind) {
  // The function-local static runs its lambda only on the first SQLite call, so the layouts and
  // the scheme are added to the demo database once per program and not once per test.
  if (Kind == TBackendKind::SQLite) {
    static const bool ready = [] {
      AddLayoutsAndScheme(*OpenCompanyDatabase(DemoHostSettings().Database, "DEMO"));
      return true;
    }();
    (void)ready;
    return DemoHostSettings();
  }
  // PostgreSQL gets a company built from nothing, filled with 40 vouchers and the extra layouts.
  // The static makes this happen once per program, so every later test sees what earlier ones
  // changed, such as the NULL written by NumbersAndNullsKeepTheirMeaning.
  static const THostSettings settings = [] {
    THostSettings s = DemoHostSettings();
    // The configuration starts from its defaults, so nothing of the SQLite one carries over before
    // the kind and connection are set.
    s.Database = TDatabaseConfig{};
    s.Database.Kind = TBackendKind::PostgreSQL;
    s.Database.ConnectionInfo = kwtest::PostgresConnection();
    auto db = CreateCompanyDatabase(s.Database, "DEMO", true);
    TDemoOptions options;
    options.Vouchers = 40;
    FillDemoCompany(*db, options);
    AddLayoutsAndScheme(*db);
    return s;
  }();
  return settings;
}

class ValidatorBase : public ::testing::Test {
 protected:
  // The host manager has to be registered with these settings before the host object is created by
  // class name; the validator is then taken from that object.
  void Start(TBackendKind Kind) {
    Settings = SettingsFor(Kind);
    RegisterHostManager(Settings);
    Validator_ = OleCall(CreateOleObject(HostClassName), "Com_Validator");
  }

  // CheckValue or QueryData as the plug-in calls them: all five by reference.
  bool Call(const char* Method, const char* Table, const char* Kind, const std::vector<const char*>& Values,
            Variant& Result, const char* Database = "DEMO") {
    // Each argument is a Variant of its own so it can be passed by reference, matching how the
    // plug-in calls CheckValue and QueryData.
    Variant table(Table), kind(Kind), database(Database);
    std::vector<Variant> values;
    for (const char* v : Values) values.push_back(Variant(Db(v)));
    Variant array = VarArrayOf(values);
    // The marker shows afterwards whether the validator wrote the result: a miss replaces it with
    // Empty, a raised request leaves it as it is.
    Result = Variant("untouched");
    return OleCall(Validator_, Method, {ByRef(table), ByRef(kind), ByRef(database), ByRef(array), ByRef(Result)})
        .AsBoolean();
  }

  THostSettings Settings;
  Variant Validator_;
};

// The row shapes, on each backend.
class Validator : public ValidatorBase, public ::testing::WithParamInterface<TBackendKind> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

// How requests are handled does not depend on the backend.
class ValidatorRequests : public ValidatorBase {
 protected:
  void SetUp() override { Start(TBackendKind::SQLite); }
};

// Every Validator test runs once per backend; the name generator gives the suffixes SQLite and
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, Validator, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) {
                           return std::string(Info.param == TBackendKind::SQLite ? "SQLite" : "PostgreSQL");
                         });

// One CheckValue expectation; when Found is false the row must come back Empty and Length and
// Elements are not used.
struct TCheckCase {
  const char* Table;
  const char* Kind;
  std::vector<const char*> Values;
  bool Found;
  int Length;                          // elements of the row
  std::map<int, const char*> Elements;  // UTF-8 texts by index
};

TEST_P(Validator, CheckValueAnswersEachTableAndKindWithTheRowShapeThePlugInReads) {
  const std::vector<TCheckCase> cases = {
      // Program master: 0 name, 4 log flag, 7 English name.
      {"ADMMB", "01", {"ZKPW31"}, true, 8, {{0, "资产异动凭证"}, {4, "Y"}, {7, "Asset Transaction Voucher"}}},
      {"ADMMB", "01", {"ZKPW99"}, false, 0, {}},
      // Company master: every column, line 1 the name.
      {"CMSML", "01", {"01"}, true, 9, {{0, "01"}, {1, "示范精密机械有限公司"}, {7, "陈建华"}}},
      {"CMSML", "01", {"02"}, true, 9, {{0, "02"}, {2, "示范精密机械（苏州）有限公司"}}},
      {"CMSML", "01", {"09"}, false, 0, {}},
      // Program settings: 0/1 note, 6/7 sign-off, 11 voucher name, 12 layout.
      {"CMSMT", "01", {"ZKPW31"}, true, 13,
       {{0, "N01"}, {1, "Y"}, {6, "S01"}, {7, "Y"}, {11, "固定资产异动凭证"}, {12, "标准格式"}}},
      // Voucher types of a category (38) and of any category (08).
      {"CMSMQ", "38", {"A1", "C1"}, true, 13,
       {{0, "资产取得单"}, {1, "N01"}, {2, "Y"}, {3, "SGNARA"}, {4, "N"}, {7, "N"}, {8, "Y"}, {9, "标准格式"}, {10, "Y"},
        {11, "固定资产取得凭证"}, {12, "Y"}}},
      {"CMSMQ", "38", {"A2", "C1"}, true, 13, {{3, "S01"}, {11, "固定资产改良凭证"}, {12, "N"}}},
      {"CMSMQ", "38", {"A4", "C1"}, true, 13, {{1, "N02"}, {2, "N"}, {9, "紧凑格式"}, {10, "N"}}},
      {"CMSMQ", "38", {"B1", "C1"}, false, 0, {}},
      {"CMSMQ", "08", {"B1", ""}, true, 13, {{0, "折旧计提单"}, {1, ""}, {2, "Y"}, {8, "N"}, {11, "折旧计提凭证"}}},
      {"CMSMQ", "08", {"Z9", ""}, false, 0, {}},
      // Common texts: [kind, code] gives the three lines in 1..3.
      {"CMSMS", "01", {"1", "N01"}, true, 4,
       {{0, "资产凭证页脚"}, {1, "本凭证一式三联"}, {2, "第一联：财务部留存"}, {3, "第二联：资产管理部留存"}}},
      {"CMSMS", "01", {"2", "S02"}, true, 4, {{1, "总经理："}, {3, "部门经理：经办人："}}},
      {"CMSMS", "01", {"2", "N01"}, false, 0, {}},
      // Stored layouts: [class, name].
      {"WARRANT", "03", {"TfrmZKPW31Fmt", "样式一"}, true, 4, {{0, "样式一"}, {1, "TfrmZKPW31Fmt"}, {2, "1"}}},
      {"WARRANT", "03", {"TfrmZKPW31Fmt", "样式三"}, false, 0, {}},
      // Condition schemes: [name, user, program].
      {"GENES", "01", {"三月取得", "DS", "ZKPW31"}, true, 6, {{0, "三月取得"}, {1, "DS"}, {3, "ZKPW31"}, {5, "A1;"}}},
      {"GENES", "01", {"三月取得", "U001", "ZKPW31"}, false, 0, {}},
      // Lower-case table names are the same table.
      {"cmsmq", "08", {"A6", ""}, true, 13, {{0, "资产报废单"}}},
  };
  for (const TCheckCase& c : cases) {
    // Many cases run in one test, so each failure is labelled with table, kind and first value.
    SCOPED_TRACE(std::string(c.Table) + " " + c.Kind + " " + (c.Values.empty() ? "" : c.Values[0]));
    Variant row;
    EXPECT_EQ(Call("CheckValue", c.Table, c.Kind, c.Values, row), c.Found);
    if (!c.Found) {
      EXPECT_TRUE(row.IsEmpty());
      continue;
    }
    ASSERT_TRUE(row.IsArray());
    // Rows are zero-based: a Length of 8 means bounds 0..7. Indexes not listed in Elements are not
    // compared.
    EXPECT_EQ(VarArrayLowBound(row, 1), 0);
    EXPECT_EQ(VarArrayHighBound(row, 1), c.Length - 1);
    for (const auto& [index, text] : c.Elements) EXPECT_EQ(VarToStr(row[index]), Db(text)) << "element " << index;
  }
}

TEST_P(Validator, NumbersAndNullsKeepTheirMeaning) {
  Variant row;
  ASSERT_TRUE(Call("CheckValue", "CMSMQ", "38", {"A1", "C1"}, row));
  // Element 6 stays a number, so AsInteger reads 5 and not a text.
  EXPECT_EQ(row[6].AsInteger(), 5);  // serial digits
  // A NULL cell reads as an empty text, as the plug-in converts cells to text.
  auto db = OpenCompanyDatabase(Settings.Database, "DEMO");
  // This changes the shared demo row A3; the CheckValue after it shows the NULL as an empty string
  // at index 9 rather than as Null.
  db->Execute("UPDATE CMSMQ SET MQ012 = NULL WHERE MQ001 = 'A3'");
  ASSERT_TRUE(Call("CheckValue", "CMSMQ", "38", {"A3", "C1"}, row));
  EXPECT_TRUE(VarIsStr(row[9]));
  EXPECT_EQ(VarToStr(row[9]), "");
}

TEST_P(Validator, QueryDataAnswersEveryMatchingRow) {
  Variant rows;
  ASSERT_TRUE(Call("QueryData", "WARRANT", "01", {"TfrmZKPW31Fmt"}, rows));
  // The two added here and the demo's own two; the order of Chinese names
  // is the database's collation, so rows are found by name.
  ASSERT_EQ(VarArrayHighBound(rows, 1), 3);
  std::map<AnsiString, AnsiString> states;
  // Rows are keyed by name in a map because their order depends on the backend's collation;
  // element 0 is the name and element 1 the stored state.
  for (int r = 0; r <= 3; ++r) states[VarToStr(rows[r][0])] = VarToStr(rows[r][1]);
  EXPECT_EQ(states[Db("样式一")], "cboDateType:ItemIndex=0");
  EXPECT_EQ(states.count(Db("样式二")), 1u);
  EXPECT_EQ(states.count(Db("标准格式")), 1u);
  EXPECT_EQ(states.count(Db("紧凑格式")), 1u);

  // Kind 06 lists the voucher types of category C1: six rows, A1 first, with the type name in
  // element 1.
  ASSERT_TRUE(Call("QueryData", "CMSMQ", "06", {"C1"}, rows));
  ASSERT_EQ(VarArrayHighBound(rows, 1), 5);
  EXPECT_EQ(VarToStr(rows[0][0]), "A1");
  EXPECT_EQ(VarToStr(rows[5][1]), Db("资产报废单"));

  // No matching row gives false and an Empty result, not an exception.
  EXPECT_FALSE(Call("QueryData", "WARRANT", "01", {"TfrmNoneFmt"}, rows));
  EXPECT_TRUE(rows.IsEmpty());
}

TEST_P(Validator, AssetsAndVouchersAreCheckedAgainstTheDatabase) {
  auto db = OpenCompanyDatabase(Settings.Database, "DEMO");
  // The asset and voucher are taken from the data itself, so the test does not depend on what the
  // demo generator produced.
  TRowSet asset = db->Query("SELECT MB001, MB002 FROM ASTMB ORDER BY MB001 DESC LIMIT 1");
  TRowSet voucher = db->Query("SELECT TC001, TC002, TC004 FROM ASTTC ORDER BY TC002 LIMIT 1");
  ASSERT_EQ(asset.RowCount(), 1);
  ASSERT_EQ(voucher.RowCount(), 1);

  Variant row;
  const AnsiString code = VarToStr(asset.Value(0, 0));
  Variant table("ASTMB"), kind("01"), database("DEMO"), values(code);  // a single value needs no array
  ASSERT_TRUE(OleCall(Validator_, "CheckValue", {ByRef(table), ByRef(kind), ByRef(database), ByRef(values), ByRef(row)})
                  .AsBoolean());
  EXPECT_EQ(VarToStr(row[0]), code);
  EXPECT_EQ(VarToStr(row[1]), VarToStr(asset.Value(0, 1)));

  table = "ASTTC";
  kind = "60";
  // ASTTC kind 60 takes [TC001, TC002]; the row puts TC002 at element 0 and TC004 at element 2.
  values = VarArrayOf({voucher.Value(0, 0), voucher.Value(0, 1)});
  ASSERT_TRUE(OleCall(Validator_, "CheckValue", {ByRef(table), ByRef(kind), ByRef(database), ByRef(values), ByRef(row)})
                  .AsBoolean());
  EXPECT_EQ(VarToStr(row[0]), VarToStr(voucher.Value(0, 1)));
  EXPECT_EQ(VarToStr(row[2]), VarToStr(voucher.Value(0, 2)));
  // A voucher number no row has makes CheckValue answer false.
  values = VarArrayOf({voucher.Value(0, 0), Variant("00000000000")});
  EXPECT_FALSE(OleCall(Validator_, "CheckValue", {ByRef(table), ByRef(kind), ByRef(database), ByRef(values), ByRef(row)})
                   .AsBoolean());
}

TEST_P(Validator, EveryPickListRunsOnTheBackend) {
  auto db = OpenCompanyDatabase(Settings.Database, "DEMO");
  // The expected row counts come from COUNT(*) on the same database, so the cases hold whatever
  // the demo size.
  auto count = [&](const char* Sql) { return db->Query(Sql).Value(0, 0).AsInteger(); };
  struct TCase {
    const char* Table;
    const char* Kind;
    std::vector<AnsiString> Values;
    int Rows;
  };
  const TCase cases[] = {
      {"CMSMQ", "06", {"C1"}, 6},
      {"CMSMS", "01", {"2"}, 3},
      {"WARRANT", "01", {"TfrmZKPW31Fmt"}, 4},  // two added here, two of the demo
      {"ASTMB", "01", {}, count("SELECT COUNT(*) FROM ASTMB")},
      {"ASTTC", "60", {"A1"}, count("SELECT COUNT(*) FROM ASTTC WHERE TC001 = 'A1'")},
      {"ASTTC", "60", {""}, count("SELECT COUNT(*) FROM ASTTC")},
  };
  for (const TCase& c : cases) {
    // The lookup is run directly for pick-list use, without going through the OLE validator.
    TRowSet rows = RunHostLookup(*db, c.Table, c.Kind, THostLookupUse::PickList, c.Values);
    EXPECT_EQ(rows.RowCount(), c.Rows) << c.Table << " " << c.Kind;
    // Guards against a case that would pass trivially with zero expected rows.
    EXPECT_GT(c.Rows, 0) << c.Table;
  }
}

TEST_F(ValidatorRequests, RequestsTheHostCannotAnswerRaiseWithTheReason) {
  struct TCase {
    const char* Table;
    const char* Kind;
    std::vector<const char*> Values;
    const char* Database;
    const char* Expected;
  };
  // Cases: a kind the table lacks, an unknown table, too few values for CMSMQ 38, which needs two,
  // and two database names that do not exist; the message has to contain the reason or the name
  // given.
  for (const TCase& c : {TCase{"ADMMB", "02", {"ZKPW31"}, "DEMO", "no check for table \"ADMMB\" kind \"02\""},
                         TCase{"PURMA", "01", {"V0001"}, "DEMO", "no check for table \"PURMA\""},
                         TCase{"CMSMQ", "38", {"A1"}, "DEMO", "needs 2 value(s), 1 given"},
                         TCase{"ADMMB", "01", {"ZKPW31"}, "NODB", "NODB"},
                         TCase{"ADMMB", "01", {"ZKPW31"}, "../x", "../x"}}) {
    Variant row;
    try {
      // The call has to raise EOleException; reaching the next line means the host answered.
      Call("CheckValue", c.Table, c.Kind, c.Values, row, c.Database);
      ADD_FAILURE() << "answered " << c.Table << " " << c.Kind;
    } catch (const EOleException& e) {
      EXPECT_NE(e.Message.find(c.Expected), AnsiString::npos) << e.Message;
      // A refused request writes nothing to the by-reference result.
      EXPECT_EQ(VarToStr(row), "untouched");
    }
  }
}

TEST_F(ValidatorRequests, PropertiesKeepWhatTheCallerSet) {
  // The properties are only stored: they read back exactly as set.
  OleSet(Validator_, "ProductID", Variant(5));
  OleSet(Validator_, "BaseLimited", Variant("TC015='Y'"));
  EXPECT_EQ(OleGet(Validator_, "ProductID").AsInteger(), 5);
  EXPECT_EQ(VarToStr(OleGet(Validator_, "BaseLimited")), "TC015='Y'");
  // Each Com_Validator call answers the same object.
  Variant host = CreateOleObject(HostClassName);
  // Two calls on the same host object give the same dispatch pointer.
  EXPECT_EQ(OleCall(host, "Com_Validator").AsDispatch(), OleCall(host, "Com_Validator").AsDispatch());
}

}  // namespace
