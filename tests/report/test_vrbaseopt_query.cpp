// The report option window's statement sections, the conditions it adds and
// the data rights it injects, with the exact blanks each step leaves.

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/Variant.h"
#include "src/report/VRBaseOptF.h"
#include "tests/vcl/ui_fixture.h"

namespace {

using kw_test::UITest;

class ReportQueryTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Window.reset(CreateForm<TfrmVRBaseOpt>(nullptr));
  }
  void TearDown() override {
    Window.reset();
    UITest::TearDown();
  }
  // PowerData's answer: the row condition, then the table rights when
  // TableRights is "Y".
  static Variant Rights(const AnsiString& Condition, const AnsiString& TableRights = "N",
                        const Variant& Tables = VarArrayOf({Variant(0)})) {
    return VarArrayOf({Condition, "", "", "", TableRights, Tables});
  }
  std::unique_ptr<TfrmVRBaseOpt> Window;
};

TEST_F(ReportQueryTest, SectionSettersPutTheirKeywordInFrontOnce) {
  using TSetter = void (TfrmVRBaseOpt::*)(const AnsiString&);
  struct TCase {
    TSetter Setter;
    AnsiString TfrmVRBaseOpt::*Field;
    AnsiString Text, Expected;
  };
  const TCase Cases[] = {
      {&TfrmVRBaseOpt::SetWherePart, &TfrmVRBaseOpt::WherePart, "", " Where  "},
      {&TfrmVRBaseOpt::SetWherePart, &TfrmVRBaseOpt::WherePart, " WHERE 1=1 ", "WHERE 1=1 "},
      {&TfrmVRBaseOpt::SetWherePart, &TfrmVRBaseOpt::WherePart, "where TC001='A1'", "where TC001='A1' "},
      {&TfrmVRBaseOpt::SetWherePart, &TfrmVRBaseOpt::WherePart, "WHERETC001=1", " Where WHERETC001=1 "},
      {&TfrmVRBaseOpt::SetSelectPart, &TfrmVRBaseOpt::SelectPart, "TC001", "Select TC001 "},
      {&TfrmVRBaseOpt::SetSelectPart, &TfrmVRBaseOpt::SelectPart, "select TC001", "select TC001 "},
      {&TfrmVRBaseOpt::SetFromPart, &TfrmVRBaseOpt::FromPart, "$$ASTTC", " From $$ASTTC "},
      {&TfrmVRBaseOpt::SetFromPart, &TfrmVRBaseOpt::FromPart, "FROM $$ASTTC ", "FROM $$ASTTC "},
      {&TfrmVRBaseOpt::SetGroupByPart, &TfrmVRBaseOpt::GroupByPart, "", " Group By  "},
      {&TfrmVRBaseOpt::SetGroupByPart, &TfrmVRBaseOpt::GroupByPart, "TC001", " Group By TC001 "},
      {&TfrmVRBaseOpt::SetOrderByPart, &TfrmVRBaseOpt::OrderByPart, "TC001,TC002", " Order by TC001,TC002 "},
      {&TfrmVRBaseOpt::SetOrderByPart, &TfrmVRBaseOpt::OrderByPart, "Order By TC001", "Order By TC001 "},
      {&TfrmVRBaseOpt::SetJoinPart, &TfrmVRBaseOpt::JoinPart, "  LEFT JOIN $$CMSMQ ON TC001=MQ001 ",
       "LEFT JOIN $$CMSMQ ON TC001=MQ001 "},
      {&TfrmVRBaseOpt::SetJoinPart, &TfrmVRBaseOpt::JoinPart, "", " "},
  };
  for (const TCase& C : Cases) {
    (Window.get()->*C.Setter)(C.Text);
    EXPECT_EQ(Window.get()->*C.Field, C.Expected) << "[" << C.Text << "]";
  }
}

TEST(ReportQuery, RawConditionsJoinWithAnd) {
  struct TCase {
    AnsiString Where, Field, OpValue, Expected;
  };
  const TCase Cases[] = {
      {"", "TC015", "='Y'", "(TC015='Y')"},
      {"(TC015='Y')", "TC033", "<>0", "(TC015='Y') and (TC033<>0)"},
      {"WHERE 1=1", "TC033", "=0", "WHERE 1=1 and (TC033=0)"},
      {"WHERE 1=1", "TC033", "", "WHERE 1=1"},
      {"WHERE 1=1", "", "=0", "WHERE 1=1"},
  };
  for (const TCase& C : Cases) {
    AnsiString Where = C.Where;
    TfrmVRBaseOpt::AddRawCondition(Where, C.Field, C.OpValue);
    EXPECT_EQ(Where, C.Expected) << "[" << C.Where << "] " << C.Field << C.OpValue;
  }
}

// The base part of the assembly: the send status (only while sending) and
// the rows the user may see.
TEST_F(ReportQueryTest, AssemblyAddsTheSendStatusAndTheRightsCondition) {
  struct TCase {
    AnsiString MainTable;
    int SendMode;
    AnsiString SendStatus, RowRights, Where, Expected;
  };
  const TCase Cases[] = {
      {"ASTTC", 0, "", "MA004='A'", "WHERE 1=1 ", "WHERE (1=1) and (MA004='A') "},
      {"ASTTC", 0, "", "MA004='A'", "", "Where MA004='A' "},
      {"ASTTC", 0, "", "", "WHERE 1=1 ", "WHERE (1=1) "},
      {"", 0, "", "MA004='A'", "WHERE 1=1 ", "WHERE 1=1 "},
      {"ASTTC", 0, "", "MA004='A'", "TC001='A1'", " Where (TC001='A1') and (MA004='A') "},
      // Printing: the send status stays out.
      {"ASTTC", 0, "=0", "", "WHERE 1=1 ", "WHERE (1=1) "},
      {"ASTTC", 2, "=0", "", "WHERE 1=1 ", "WHERE (1=1  and (TC033=0)) "},
      {"ASTTC", 1, "<>0", "TC015='Y'", "WHERE 1=1 ", "WHERE (1=1  and (TC033<>0)) and (TC015='Y') "},
      {"ASTTC", 1, "", "", "WHERE 1=1 ", "WHERE (1=1) "},
      // Nothing to limit: no bare keyword is left behind.
      {"ASTTC", 0, "", "", "", ""},
      {"", 0, "", "", "", ""},
  };
  for (const TCase& C : Cases) {
    Window->MainTable = C.MainTable;
    Window->SendMode = C.SendMode;
    Window->SendStatusColumn = "TC033";
    Window->SendStatusCondition = C.SendStatus;
    Window->RightsData = Rights(C.RowRights);
    Window->WherePart = C.Where;
    AnsiString Sql;
    Window->AssembleQuery(Sql);
    EXPECT_EQ(Window->WherePart, C.Expected) << C.MainTable << " " << C.SendMode << " [" << C.Where << "]";
  }
  // Without rights data (no server) only the parentheses are added.
  Window->MainTable = "ASTTC";
  Window->SendMode = 0;
  Window->RightsData = Variant();
  Window->WherePart = "WHERE 1=1 ";
  AnsiString Sql;
  Window->AssembleQuery(Sql);
  EXPECT_EQ(Window->WherePart, "WHERE (1=1) ");
}

TEST_F(ReportQueryTest, TableRightsGoBehindEveryFrom) {
  const Variant Tables = VarArrayOf({Variant(1), Variant("ASTTC TC015='Y'")});
  const AnsiString Filter = "(( TC015='Y' ) or (ASTTC.TC001 is null))";
  struct TCase {
    AnsiString Sql, Expected;
  };
  const TCase Cases[] = {
      {"SELECT TC001 FROM $$ASTTC AS ASTTC WHERE 1=1",
       "SELECT TC001 FROM  $$ASTTC AS ASTTC  WHERE " + Filter + " AND   1=1"},
      {"SELECT TC001 FROM $$ASTTC AS ASTTC order by TC001",
       "SELECT TC001 FROM $$ASTTC AS ASTTC  WHERE " + Filter + " order by TC001"},
      {"SELECT TC001 FROM $$ASTTC AS ASTTC ORDER BY TC001",
       "SELECT TC001 FROM $$ASTTC AS ASTTC  WHERE " + Filter + " ORDER BY TC001"},
      {"SELECT TC001 FROM $$ASTTC AS ASTTC", "SELECT TC001 FROM  $$ASTTC AS ASTTC WHERE " + Filter},
      // A table without rights gets its WHERE rewritten but no condition.
      {"SELECT TD001 FROM $$ASTTD AS ASTTD WHERE 1=1", "SELECT TD001 FROM  $$ASTTD AS ASTTD  WHERE   1=1"},
      // A statement inside the condition gets its own pass.
      {"SELECT TC001 FROM $$ASTTC AS ASTTC WHERE TC002 IN (SELECT TD002 FROM $$ASTTD AS ASTTD WHERE 1=1)",
       "SELECT TC001 FROM  $$ASTTC AS ASTTC  WHERE " + Filter +
           " AND  TC002 IN (SELECT TD002 FROM  $$ASTTD AS ASTTD  WHERE   1=1)"},
      // Without a FROM only the blank of the last step is added.
      {"SELECT 1", " SELECT 1"},
  };
  Window->CompanyDatabase = "DEMO";
  Window->RightsData = Rights("", "Y", Tables);
  for (const TCase& C : Cases) EXPECT_EQ(Window->ApplyTableRights(C.Sql), C.Expected) << C.Sql;

  // Table rights that do not apply leave the statement as it is.
  for (const AnsiString& Flag : {"N", "", "y"}) {
    Window->RightsData = Rights("", Flag, Tables);
    EXPECT_EQ(Window->ApplyTableRights(Cases[0].Sql), Cases[0].Sql) << Flag;
  }
  Window->RightsData = Variant();
  EXPECT_EQ(Window->ApplyTableRights(Cases[0].Sql), Cases[0].Sql);
}

// The send status travels as the option item before the print date (the
// option values count from 1).
TEST_F(ReportQueryTest, SendStatusIsTheItemBeforeThePrintDate) {
  Variant Values = VarArrayCreate({1, 3}, varVariant);
  Values[1] = Variant("A1");
  Values[2] = Variant("<>0");
  Values[3] = Variant("20240301");
  Window->OptionCount = 3;
  Window->BuildQuery(0, Values);
  EXPECT_EQ(Window->SendStatusCondition, "<>0");
  Window->BuildQuery(1, Values);
  EXPECT_EQ(Window->SendStatusCondition, "");
}

}  // namespace
