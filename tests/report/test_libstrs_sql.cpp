// WHERE fragments from condition values, table aliases and per-table rights.

#include <gtest/gtest.h>

#include "platform/rtl/Variant.h"
#include "src/report/LibStrs.h"

namespace {

// A marked range array is marker, lower bound, upper bound; the cases show it gives the same
// Between fragment as a plain two-element array.
const Variant kRange("\x04");
// Items after this marker become an IN list. Null and empty items are skipped, a nested array
// contributes only its first element, and every item is quoted as text whatever Kind is.
const Variant kList("\x05");

// Kind 1 quotes the bounds as texts, kinds 2 and 3 write them unquoted after trimming, and
// Expected is the fragment AddCondition returns.
struct ConditionCase {
  const char* What;
  Variant Value;
  int Kind;
  const char* Expected;
};

// The table pins the edge cases. A lower bound alone gives ">=". An upper bound alone also admits
// NULL. Empty and null bounds drop out. A Kind 2 or 3 bound that does not read as a number is
// dropped, so "1 OR 1=1" to "9" leaves only " (F<=9 OR F IS NULL )". Kinds 0 and 4 give nothing
// for ranges and scalars but still build lists.
TEST(LibStrsAddCondition, ShapesAndKindsGiveTheirFragments) {
  const ConditionCase cases[] = {
      {"marked range, equal", VarArrayOf({kRange, "A", "A"}), 1, " (F='A') "},
      {"marked range", VarArrayOf({kRange, "A", "B"}), 1, " (F Between 'A' and 'B') "},
      {"marked range, lower only", VarArrayOf({kRange, "O'Brien", ""}), 1, " (F>= 'O''Brien')"},
      {"marked range, upper only", VarArrayOf({kRange, Null(), "B"}), 1,
       " (F<= 'B' OR F IS NULL )"},
      {"marked range, no bounds", VarArrayOf({kRange, "", Null()}), 1, ""},
      {"marked range, short array", VarArrayOf({kRange, "A"}), 1, " (F>= 'A')"},
      {"plain range", VarArrayOf({"A", "B"}), 1, " (F Between 'A' and 'B') "},
      {"plain range, quotes doubled", VarArrayOf({"a'b", "c''d"}), 1,
       " (F Between 'a''b' and 'c''''d') "},
      {"scalar", Variant("x"), 1, " (F>= 'x')"},
      {"scalar number", Variant(5), 1, " (F>= '5')"},
      {"empty scalar", Variant(""), 1, ""},
      {"null", Null(), 1, ""},
      {"unassigned", Variant(), 1, ""},
      {"exact comparison", VarArrayOf({kRange, "a", "A"}), 1, " (F Between 'a' and 'A') "},
      {"literal range", VarArrayOf({kRange, " 5 ", " 10 "}), 2, " (F Between 5 and 10) "},
      {"literal lower", VarArrayOf({kRange, " 5 ", ""}), 2, " (F>=5)"},
      {"literal upper", VarArrayOf({kRange, "", "-1.5"}), 3, " (F<=-1.5 OR F IS NULL )"},
      {"literal equal after trimming", VarArrayOf({kRange, "7", " 7"}), 3, " (F=7) "},
      {"literal number value", Variant(12), 2, " (F>=12)"},
      {"literal that is not a number", VarArrayOf({kRange, "1 OR 1=1", "9"}), 2,
       " (F<=9 OR F IS NULL )"},
      {"literal of blanks", VarArrayOf({kRange, "  ", ""}), 2, ""},
      {"kind 0", VarArrayOf({kRange, "A", "B"}), 0, ""},
      {"kind 4", Variant("x"), 4, ""},
      {"kind 4, plain range", VarArrayOf({"A", "B"}), 4, ""},
      {"list of kind 0", VarArrayOf({kList, "a", 7}), 0, "(F IN ('a', '7'))"},
      {"list of kind 4", VarArrayOf({kList, "a"}), 4, "(F IN ('a'))"},
      {"list", VarArrayOf({kList, "a", Null(), VarArrayOf({"b", "ignored"}), ""}), 1,
       "(F IN ('a', 'b'))"},
      {"list quotes every item, whatever the kind", VarArrayOf({kList, "O'Brien", 3}), 2,
       "(F IN ('O''Brien', '3'))"},
      {"list without items", VarArrayOf({kList}), 1, ""},
      {"list of empty items", VarArrayOf({kList, "", Null(), VarArrayOf({Null()})}), 1, ""},
  };
  // Each case starts from an empty clause, so the clause must become "Where " plus the returned
  // fragment, or stay empty when the fragment is empty.
  for (const ConditionCase& c : cases) {
    AnsiString where;
    const AnsiString single = AddCondition(where, "F", c.Value, c.Kind);
    EXPECT_EQ(single, c.Expected) << c.What;
    EXPECT_EQ(where, single.empty() ? AnsiString() : "Where " + single) << c.What;
  }
}

// An empty clause gets "Where " with no separator, a non-empty one gets " and " before the
// fragment, and a fragment that comes out empty leaves the clause as it was.
TEST(LibStrsAddCondition, AppendsWithAndOrStartsTheWhereClause) {
  AnsiString where;
  AddCondition(where, "F", VarArrayOf({kList, "a"}), 1);
  EXPECT_EQ(where, "Where (F IN ('a'))");

  where = " WHERE 1=1 ";
  // The return value is only the new fragment, while the clause is extended in place.
  const AnsiString single = AddCondition(where, "TC002", VarArrayOf({kRange, "A", "B"}), 1);
  EXPECT_EQ(single, " (TC002 Between 'A' and 'B') ");
  EXPECT_EQ(where, " WHERE 1=1  and  (TC002 Between 'A' and 'B') ");

  AddCondition(where, "TC003", VarArrayOf({kRange, "", ""}), 1);
  EXPECT_EQ(where, " WHERE 1=1  and  (TC002 Between 'A' and 'B') ");  // nothing to add
  AddCondition(where, "TC004", Variant("X"), 1);
  EXPECT_EQ(where, " WHERE 1=1  and  (TC002 Between 'A' and 'B')  and  (TC004>= 'X')");
}

// Quoting treats multi-byte texts and wide strings alike: only the quote character is doubled,
// every other byte passes unchanged.
TEST(LibStrsAddCondition, WideTextsAndChineseBoundsAreQuotedAsTexts) {
  AnsiString where;
  // The Chinese character's bytes pass unchanged; the quote after it is doubled.
  const AnsiString name = "\xD5\xC5'";
  EXPECT_EQ(AddCondition(where, "MA002", VarArrayOf({kList, name}), 1),
            "(MA002 IN ('\xD5\xC5'''))");
  where.clear();
  EXPECT_EQ(AddCondition(where, "F", VarArrayOf({kRange, WideString(u"a'b"), Null()}), 1),
            " (F>= 'a''b')");
}

// Rest is what follows the table name in a FROM clause; Expected is the alias FindTableAlias
// reports for table "PURMA".
struct AliasCase {
  const char* Rest;
  const char* Expected;
};

// An alias given after AS keeps its case ("pur"), and a bare word is upper-cased ("p" gives "P").
// A following WITH hint, join, WHERE or end of text still leaves the word as alias. A keyword such
// as ON or LEFT where the alias would be, or two words in a row, make the table name itself the
// alias.
TEST(LibStrsRights, FindTableAlias) {
  const AliasCase cases[] = {
      {" AS P ON TC046=MA001", "P"},
      {" as pur ON x", "pur"},
      {" p LEFT JOIN $$X", "P"},
      {" p WHERE 1=1", "P"},
      {" p", "P"},
      {" LEFT JOIN $$ASTTD", "PURMA"},
      {" p x y", "PURMA"},
      {" WITH(NOLOCK) ON x", "PURMA"},
      {" p WITH(NOLOCK)", "P"},
      {"", "PURMA"},
      {" ON a=b", "PURMA"},
  };
  for (const AliasCase& c : cases) EXPECT_EQ(FindTableAlias("PURMA", c.Rest), c.Expected) << c.Rest;
}

// Builds the rights array BuildTableRightsFilter reads: element 0 is the entry count, then one
// "TABLE condition" text per entry.
Variant Rights(std::initializer_list<const char*> Entries) {
  std::vector<Variant> values{static_cast<int>(Entries.size())};
  for (const char* e : Entries) values.emplace_back(e);
  return VarArrayOf(values);
}

// Each occurrence of a table with rights becomes "(( condition ) or (alias.key is null))", so a
// left-joined row that is missing still passes. The key here is MA001 for PURMA and TC001 for
// ASTTC, and terms are joined with " and ".
TEST(LibStrsRights, OneTermPerTableOccurrence) {
  const char* from = "FROM $$ASTTC AS ASTTC LEFT JOIN $$PURMA AS PURMA ON TC046=MA001";
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA MA005='X'"}), "DB", from),
            "(( MA005='X' ) or (PURMA.MA001 is null))");

  // the table name before a dot becomes the alias
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA PURMA.MA005='X' and PURMA.MA006>0"}), "DB",
                                   "FROM $$ASTTC AS T LEFT JOIN $$PURMA AS P ON x=y"),
            "(( P.MA005='X' and P.MA006>0 ) or (P.MA001 is null))");

  // a table joined twice gets a term per alias; aliases may be excluded
  const char* twice =
      "FROM $$ASTTC AS ASTTC\r\nLEFT JOIN $$PURMA AS P1 ON a=b LEFT JOIN $$PURMA AS P2 ON c=d";
  // The same condition is rewritten once per alias, P1 and P2 each getting their own term.
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA PURMA.MA005='X'"}), "DB", twice),
            "(( P1.MA005='X' ) or (P1.MA001 is null)) and "
            "(( P2.MA005='X' ) or (P2.MA001 is null))");
  // The last argument lists aliases to skip, separated by semicolons: "x" matches nothing and P1
  // is left out.
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA PURMA.MA005='X'"}), "DB", twice, "x;P1"),
            "(( P2.MA005='X' ) or (P2.MA001 is null))");
  // the alias is upper-cased and the list compared exactly: a lower-case
  // entry excludes nothing
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA PURMA.MA005='X'"}), "DB", twice, "x;p1"),
            BuildTableRightsFilter(Rights({"PURMA PURMA.MA005='X'"}), "DB", twice));

  // several entries, in the order of the list
  EXPECT_EQ(BuildTableRightsFilter(Rights({"ASTTC TC015='Y'", "PURMA MA005='X'"}), "DB", from),
            "(( TC015='Y' ) or (ASTTC.TC001 is null)) and "
            "(( MA005='X' ) or (PURMA.MA001 is null))");
}

// Without "$$" the FROM clause names tables as database..table. The database argument matches with
// or without its trailing "..", and another database finds no table.
TEST(LibStrsRights, ExplicitDatabaseNamesWithoutThePrefix) {
  const Variant rights = Rights({"PURMA MA005='X'"});
  const char* from = "FROM DB..ASTTC ASTTC, DB..PURMA PURMA";
  const char* expected = "(( MA005='X' ) or (PURMA.MA001 is null))";
  EXPECT_EQ(BuildTableRightsFilter(rights, "DB", from), expected);
  EXPECT_EQ(BuildTableRightsFilter(rights, "DB..", from), expected);
  EXPECT_EQ(BuildTableRightsFilter(rights, "OTHER", from), "");
  // with "$$" in the text the database name is not looked for
  EXPECT_EQ(BuildTableRightsFilter(rights, "DB", "FROM $$ASTTC, DB..PURMA PURMA"), "");
}

TEST(LibStrsRights, NothingAppliesGivesAnEmptyText) {
  const char* from = "FROM $$ASTTC AS ASTTC LEFT JOIN $$PURMAX AS X ON a=b";
  // A count of zero gives an empty filter even though the FROM clause names tables.
  EXPECT_EQ(BuildTableRightsFilter(Rights({}), "DB", from), "");
  EXPECT_EQ(BuildTableRightsFilter(Rights({"ASTMB MB005='X'"}), "DB", from), "");
  // a longer table name is a different table
  EXPECT_EQ(BuildTableRightsFilter(Rights({"PURMA MA005='X'"}), "DB", from), "");
  // entries without a condition restrict nothing
  EXPECT_EQ(BuildTableRightsFilter(Rights({"ASTTC", "ASTTC  "}), "DB", from), "");
  // Unassigned rights give nothing, and so does an array whose count is not a number.
  EXPECT_EQ(BuildTableRightsFilter(Variant(), "DB", from), "");
  EXPECT_EQ(BuildTableRightsFilter(VarArrayOf({"x", "ASTTC TC015='Y'"}), "DB", from), "");
  // a count beyond the array reads what is there
  EXPECT_EQ(BuildTableRightsFilter(VarArrayOf({5, "ASTTC TC015='Y'"}), "DB", from),
            "(( TC015='Y' ) or (ASTTC.TC001 is null))");
}

}  // namespace
