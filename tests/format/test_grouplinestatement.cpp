// The statement that counts a voucher report's group lines over the report
// statement's FROM and WHERE.

#include "src/format/GroupLineStatement.h"

#include <gtest/gtest.h>

#include "tests/appserver/report_statement.h"

namespace {

TEST(GroupLineStatement, CountsTheGroupsOverTheSameFromAndWhere) {
  struct TCase {
    const char* Sql;
    std::vector<AnsiString> Fields;
    const char* Expected;
  } Cases[] = {
      // Plain, qualified and aliased columns; the report's order kept.
      {"SELECT TC001, ASTTC.TC002, MQ002 AS CMSMQ002 FROM ASTTC LEFT JOIN CMSMQ ON TC001=MQ001 WHERE (TC001='A1') "
       "ORDER BY TC001,TC002 ",
       {"TC001", "TC002"},
       "SELECT TC001 AS TC001, ASTTC.TC002 AS TC002, COUNT(*) AS KWLINES FROM ASTTC LEFT JOIN CMSMQ ON TC001=MQ001 "
       "WHERE (TC001='A1') GROUP BY TC001, ASTTC.TC002 ORDER BY TC001, TC002"},
      {"select X, MQ002 as CMSMQ002 from T order by CMSMQ002 desc", {"cmsmq002"},
       "SELECT MQ002 AS cmsmq002, COUNT(*) AS KWLINES from T GROUP BY MQ002 ORDER BY CMSMQ002 desc"},
      // FROM, commas and ORDER BY inside quotes and parentheses are not the
      // statement's own.
      {"SELECT (SELECT MAX(Y) FROM U ORDER BY Y) AS M, 'a, FROM b' AS Q, A FROM T WHERE B = 'it''s ORDER BY x'",
       {"A"}, "SELECT A AS A, COUNT(*) AS KWLINES FROM T WHERE B = 'it''s ORDER BY x' GROUP BY A ORDER BY A"},
      // An order over other columns: the groups in the order of their fields.
      {"SELECT A, B, C FROM T ORDER BY A, C", {"A", "B"},
       "SELECT A AS A, B AS B, COUNT(*) AS KWLINES FROM T GROUP BY A, B ORDER BY A, B"},
      // Expressions named by AS, the last AS of the item.
      {"SELECT CASE WHEN X=0 THEN 'A' ELSE 'B' END AS K FROM T", {"K"},
       "SELECT CASE WHEN X=0 THEN 'A' ELSE 'B' END AS K, COUNT(*) AS KWLINES FROM T GROUP BY CASE WHEN X=0 THEN 'A' "
       "ELSE 'B' END ORDER BY K"},
      // What cannot be counted this way.
      {"SELECT DISTINCT A FROM T", {"A"}, ""},
      {"SELECT A, COUNT(*) AS N FROM T GROUP BY A", {"A"}, ""},
      {"SELECT A FROM T UNION SELECT A FROM U", {"A"}, ""},
      {"SELECT A FROM T", {"B"}, ""},
      {"SELECT A FROM T", {}, ""},
      {"SELECT 1 AS A", {"A"}, ""},
      {"UPDATE T SET A = 1", {"A"}, ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(GroupLineStatement(C.Sql, C.Fields), C.Expected) << C.Sql;
}

// The report's own statement.
TEST(GroupLineStatement, TheVoucherReportsStatement) {
  const AnsiString Where = "WHERE (1=1  and (TC001='A1')) ";
  EXPECT_EQ(GroupLineStatement(kwtest::ReportStatement(Where), {"TC001", "TC002"}),
            AnsiString("SELECT TC001 AS TC001, TC002 AS TC002, COUNT(*) AS KWLINES ") + kwtest::kReportFrom +
                kwtest::kReportJoin + "WHERE (1=1  and (TC001='A1')) GROUP BY TC001, TC002 ORDER BY TC001, TC002");
}

}  // namespace
