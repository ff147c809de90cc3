// The date environment of condition schemes: the dates a rule gives (week
// and month units, first and last day, year-month values), the rules that
// leave a date alone, and the row texts the save dialog keeps.

#include <gtest/gtest.h>

#include "src/framework/SchemeDateEnv.h"

namespace {

TEST(SchemeDateEnv, RulesMoveTheEnteredDate) {
  struct TCase {
    const char* Date;
    TDateEnvRule Rule;
    const char* Expected;
  };
  // 13 March 2024 is a Wednesday.
  const TCase cases[] = {
      // Not variable, or nothing to move: the date as entered.
      {"20240313", TDateEnvRule{false, 3, 1, 2, 5}, "20240313"},
      {"20240313", TDateEnvRule{true, 0, 1, 0, 0}, "20240313"},
      {"20240313", TDateEnvRule{true, 0, 0, 0, 0}, "20240313"},
      // Month unit: months on, then days on, or the first or last day.
      {"20240313", TDateEnvRule{true, 1, 1, 0, 0}, "20240413"},
      {"20240313", TDateEnvRule{true, -1, 1, 0, 2}, "20240215"},
      {"20240331", TDateEnvRule{true, -1, 1, 0, 0}, "20240229"},
      {"20240313", TDateEnvRule{true, -1, 1, 1, 0}, "20240201"},
      {"20240313", TDateEnvRule{true, -1, 1, 2, 0}, "20240229"},
      {"20240313", TDateEnvRule{true, 0, 1, 2, 0}, "20240331"},
      {"20241115", TDateEnvRule{true, 3, 1, 1, 0}, "20250201"},
      {"20240115", TDateEnvRule{true, -13, 1, 2, 0}, "20221231"},
      // Week unit: 7 days a week plus the offset, or the week's Sunday or
      // Saturday.
      {"20240313", TDateEnvRule{true, 1, 0, 0, 0}, "20240320"},
      {"20240313", TDateEnvRule{true, -1, 0, 0, -3}, "20240303"},
      {"20240313", TDateEnvRule{true, 0, 0, 0, 30}, "20240412"},
      {"20240313", TDateEnvRule{true, 0, 0, 1, 0}, "20240310"},
      {"20240313", TDateEnvRule{true, 0, 0, 2, 0}, "20240316"},
      {"20240313", TDateEnvRule{true, -1, 0, 1, 0}, "20240303"},
      {"20240101", TDateEnvRule{true, -1, 0, 2, 0}, "20231230"},
      // A year-month value moves by months whatever the unit and mode.
      {"202403", TDateEnvRule{true, 2, 1, 2, 0}, "202405"},
      {"202401", TDateEnvRule{true, -1, 0, 1, 9}, "202312"},
      // Amounts beyond their limits count as the limits.
      {"20240313", TDateEnvRule{true, 150, 1, 0, 0}, "20320613"},
      {"20240313", TDateEnvRule{true, 0, 0, 0, 5000}, "20261207"},
      // What is no date stays as it is, rather than becoming a wrong one.
      {"", TDateEnvRule{true, 1, 1, 1, 0}, ""},
      {"2024/3/1", TDateEnvRule{true, 1, 1, 1, 0}, "2024/3/1"},
      {"20240230", TDateEnvRule{true, 1, 1, 1, 0}, "20240230"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + std::to_string(c.Rule.Amount) + "/" + std::to_string(c.Rule.Unit) +
                 "/" + std::to_string(c.Rule.Mode) + "/" + std::to_string(c.Rule.Offset));
    EXPECT_EQ(c.Rule.Apply(c.Date), c.Expected);
  }
}

TEST(SchemeDateEnv, RowsReadBackAsWritten) {
  TDateEnvRow Range = TDateEnvRow::Range("selTC003");
  EXPECT_EQ(Range.Text(), "0\x03selTC003\x03N\x03" "0\x03" "0\x03" "0\x03" "0\x03N\x03" "0\x03" "0\x03" "0\x03" "0\x03" "D");
  Range.Begin = TDateEnvRule{true, -1, 1, 1, 0};
  Range.End = TDateEnvRule{true, -1, 1, 2, 0};
  TDateEnvRow Again = TDateEnvRow::Parse(Range.Text());
  EXPECT_TRUE(Again.IsRange);
  EXPECT_EQ(Again.Component, "selTC003");
  EXPECT_EQ(Again.Begin.Apply("20240313"), "20240201");
  EXPECT_EQ(Again.End.Apply("20240313"), "20240229");
  EXPECT_EQ(Again.Text(), Range.Text());

  TDateEnvRow Single = TDateEnvRow::Single("edtTC003");
  Single.Begin = TDateEnvRule{true, 2, 0, 0, -1};
  EXPECT_EQ(Single.Text(), "1\x03" "edtTC003\x03Y\x03" "2\x03" "0\x03" "0\x03-1\x03" "D");
  EXPECT_EQ(TDateEnvRow::Parse(Single.Text()).Begin.Apply("20240313"), "20240326");

  // A damaged row reads as one that moves nothing; amounts out of range are
  // held to their limits.
  TDateEnvRow Damaged = TDateEnvRow::Parse("1\x03" "edtTC003\x03Y\x03x");
  EXPECT_FALSE(Damaged.IsRange);
  EXPECT_EQ(Damaged.Begin.Apply("20240313"), "20240313");
  EXPECT_EQ(Damaged.SingleTail, "");
  TDateEnvRow Wide = TDateEnvRow::Parse("1\x03" "e\x03Y\x03-500\x03" "7\x03" "9\x03" "12345\x03" "D");
  EXPECT_EQ(Wide.Begin.Amount, -99);
  EXPECT_EQ(Wide.Begin.Unit, 0);
  EXPECT_EQ(Wide.Begin.Mode, 0);
  EXPECT_EQ(Wide.Begin.Offset, 999);
}

}  // namespace
