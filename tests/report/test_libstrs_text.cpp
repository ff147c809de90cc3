// Tokens, padding, replacement, numbers, Variant helpers, switch tables,
// JoinVarList and button captions.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Variant.h"
#include "src/report/LibStrs.h"

namespace {

// N counts fields from 1, and Separator may be longer than one byte.
struct TokenCase {
  const char* Text;
  const char* Separator;
  int N;
  const char* Expected;
};

// A field past the end, field 0 and empty fields all give an empty text; "a,,b" has "b" as its
// third field and an empty second one.
TEST(LibStrsTokens, GetTokenCutsOneFieldAtATime) {
  const TokenCase cases[] = {
      {"a,b", ",", 1, "a"},
      {"a,b", ",", 2, "b"},
      {"a,b", ",", 3, ""},
      {"", ",", 1, ""},
      {"a,", ",", 2, ""},
      {"a,,b", ",", 3, "b"},
      {"a,,b", ",", 2, ""},
      {"x::y::z", "::", 3, "z"},
      {"a,b", ",", 0, ""},
      {"FAX,TC001,TC002;EMAIL,TC003,TC004", ";", 2, "EMAIL,TC003,TC004"},
      {"u\x03" "c\x03" "d", "\x03", 2, "c"},
  };
  for (const TokenCase& c : cases)
    EXPECT_EQ(GetToken(c.Text, c.Separator, c.N), c.Expected)
        << c.Text << " / " << c.Separator << " / " << c.N;
}

// The separator search steps over whole two-byte characters, so the first field keeps the
// character and the "a" after it.
TEST(LibStrsTokens, SeparatorNeverMatchesTheTrailByteOfAChineseCharacter) {
  // GBK 0xD5 0x7C is one character whose second byte is "|".
  const AnsiString text = "\xD5\x7C" "a|b";
  EXPECT_EQ(TokenCount(text, "|"), 2);
  EXPECT_EQ(GetToken(text, "|", 1), "\xD5\x7C" "a");
  EXPECT_EQ(GetToken(text, "|", 2), "b");
}

// An empty text has no fields, while any other text has one more field than it has separators: ","
// alone is two empty fields.
TEST(LibStrsTokens, TokenCountIsSeparatorsPlusOne) {
  EXPECT_EQ(TokenCount("", ","), 0);
  EXPECT_EQ(TokenCount("a", ","), 1);
  EXPECT_EQ(TokenCount("a,,b", ","), 3);
  EXPECT_EQ(TokenCount(",", ","), 2);
  EXPECT_EQ(TokenCount("a::b::c", "::"), 3);
}

// SplitFirst returns the text before the first separator and leaves the rest in its argument.
// After the last field the argument is empty, and further calls return empty texts.
TEST(LibStrsTokens, SplitFirstMovesTheHeadOut) {
  AnsiString text = "user,company,db";
  EXPECT_EQ(SplitFirst(text, ","), "user");
  EXPECT_EQ(text, "company,db");
  EXPECT_EQ(SplitFirst(text, ","), "company");
  EXPECT_EQ(SplitFirst(text, ","), "db");
  EXPECT_EQ(text, "");
  EXPECT_EQ(SplitFirst(text, ","), "");
  AnsiString trailing = "a,";
  EXPECT_EQ(SplitFirst(trailing, ","), "a");
  EXPECT_EQ(trailing, "");
}

// Padding only lengthens: a text already wider is returned as is. ZeroPadInt puts the minus sign
// before the zeros, so width 4 of -7 gives "-0007".
TEST(LibStrsPadding, PadLeftAndZeroPad) {
  EXPECT_EQ(PadLeftStr("7", 3, '0'), "007");
  EXPECT_EQ(PadLeftStr("1234", 3), "1234");
  EXPECT_EQ(PadLeftStr("ab", 4), "  ab");
  EXPECT_EQ(PadLeftStr("", 2, '*'), "**");
  EXPECT_EQ(ZeroPadInt(5, 42), "00042");
  EXPECT_EQ(ZeroPadInt(2, 12345), "12345");
  EXPECT_EQ(ZeroPadInt(12, 9876543210LL), "009876543210");
  EXPECT_EQ(ZeroPadInt(4, -7), "-0007");
}

struct ReplaceCase {
  const char* Text;
  const char* Old;
  const char* New;
  bool TrimResult;
  const char* Expected;
};

// Replacement is repeated while the old text remains, so three backslashes collapse two to one,
// then again to one. Matching is case-sensitive, and a new text holding the old one gets a single
// pass ("aa" to "abab").
TEST(LibStrsReplace, ReplaceAllTextCascadesAndAlwaysEnds) {
  const ReplaceCase cases[] = {
      // a run of three backslashes collapses to one
      {"C:\\\\\\dir", "\\\\", "\\", false, "C:\\dir"},
      // equal ignoring case: nothing is replaced
      {"a x. b", "x.", "X.", false, "a x. b"},
      // the new text holds the old one: one pass
      {"aa", "a", "ab", false, "abab"},
      {"aaa", "aa", "a", false, "a"},
      // a replacement of the same length cascades too, here until sorted
      {"bbaa", "ba", "ab", false, "aabb"},
      // a growing replacement cascades to its end too
      {"aab", "ab", "bba", false, "bbbbaa"},
      {"  keep  ", "zz", "y", true, "keep"},
      {"  keep  ", "zz", "y", false, "  keep  "},
      {" a-b ", "-", " ", true, "a b"},
      {"abc", "", "x", false, "abc"},
  };
  // TrimResult trims the final text even when nothing was replaced.
  for (const ReplaceCase& c : cases)
    EXPECT_EQ(ReplaceAllText(c.Text, c.Old, c.New, c.TrimResult), c.Expected)
        << c.Text << " / " << c.Old << " / " << c.New;
}

// Only the backslash standing alone is replaced; the one serving as the second byte of the
// two-byte character stays.
TEST(LibStrsReplace, TrailByteBackslashOfAChineseCharacterIsNotReplaced) {
  // GBK 0x5C can be the second byte of a character (0xD5 0x5C).
  const AnsiString text = "\xD5\x5C\\x";
  EXPECT_EQ(ReplaceAllText(text, "\\", "/", false), "\xD5\x5C/x");
}

// The size limit in the assertion is written from the text length 3 and the replacement length 4;
// the test checks that the cascade grew and then stopped.
TEST(LibStrsReplace, ARunawayCascadeIsStoppedAtABoundedSize) {
  // "ab" -> "bbaa" on "aab" makes a new "ab" at every step and never ends.
  const AnsiString result = ReplaceAllText("aab", "ab", "bbaa", false);
  EXPECT_GT(result.size(), 3u);
  EXPECT_LE(result.size(), 64u * (3 + 4 + 16) + 4);
}

// CompareFloat returns -1, 0 or 1 and counts values as equal when they agree in 15 significant
// digits. So 1 and 1+1e-9 still differ, while 1e20 and 1e20+1e5 do not.
TEST(LibStrsNumbers, CompareFloatToleratesRounding) {
  EXPECT_EQ(CompareFloat(0.1 + 0.2, 0.3), 0);
  EXPECT_EQ(CompareFloat(1.0, 1.0 + 1e-9), -1);
  EXPECT_EQ(CompareFloat(2.0, 1.0), 1);
  EXPECT_EQ(CompareFloat(-3.5, -3.5), 0);
  EXPECT_EQ(CompareFloat(1e20, 1e20 + 1e5), 0);  // equal in 15 digits
  EXPECT_EQ(CompareFloat(123456.789, 123456.7890000001), 0);
}

// Surrounding blanks, a leading sign, a leading dot and an exponent are accepted. Trailing text, a
// comma decimal, hex, inf, nan, a bare exponent and a lone sign all give the fallback 7.
TEST(LibStrsNumbers, StrToFloatOrReadsOnlyWholeDecimalNumbers) {
  struct Case {
    const char* Text;
    double Expected;
  } cases[] = {
      {"1.5", 1.5},   {"-2.25", -2.25}, {" 3 ", 3},     {"+4", 4},      {".5", 0.5},
      {"1e3", 1000},  {"1.5x", 7},      {"", 7},        {"1,5", 7},     {"abc", 7},
      {"inf", 7},     {"nan", 7},       {"1e", 7},      {"-", 7},       {"0x10", 7},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToFloatOr(c.Text, 7), c.Expected) << c.Text;
}

// VarIsBlank holds for unassigned and Null only, not for an empty text or zero.
TEST(LibStrsVariants, IIfAndBlank) {
  EXPECT_EQ(VarIIf(true, Variant(1), Variant("b")).AsInteger(), 1);
  EXPECT_EQ(VarIIf(false, Variant(1), Variant("b")).AsString(), "b");
  EXPECT_TRUE(VarIsBlank(Variant()));
  EXPECT_TRUE(VarIsBlank(Null()));
  EXPECT_FALSE(VarIsBlank(Variant("")));
  EXPECT_FALSE(VarIsBlank(Variant(0)));
}

// Builds a 2 x n switch table: row 0 holds the names, row 1 the values, one column per entry.
Variant SwitchTable(std::initializer_list<std::pair<const char*, Variant>> Columns) {
  Variant table = VarArrayCreate({0, 1, 0, static_cast<int>(Columns.size()) - 1}, varVariant);
  int column = 0;
  for (const auto& [name, value] : Columns) {
    table.PutElement({0, column}, Variant(name));
    table.PutElement({1, column}, value);
    ++column;
  }
  return table;
}

// Names compare ignoring case and the first match wins. A name that is absent gives true, while a
// match whose value is not Boolean, a one-dimensional array or an unassigned table give false.
TEST(LibStrsVariants, LookupSwitch) {
  EXPECT_TRUE(LookupSwitch(SwitchTable({{"ABC", false}}), "FEP"));  // absent
  EXPECT_FALSE(LookupSwitch(SwitchTable({{"abc", true}, {"fep", false}}), "FEP"));
  EXPECT_TRUE(LookupSwitch(SwitchTable({{"FEP", true}, {"fep", false}}), "Fep"));  // first wins
  EXPECT_FALSE(LookupSwitch(SwitchTable({{"FEP", Variant("maybe")}}), "FEP"));   // not Boolean
  EXPECT_FALSE(LookupSwitch(VarArrayOf({"FEP", true}), "FEP"));  // one dimension
  EXPECT_FALSE(LookupSwitch(Variant(), "FEP"));
}

// The count written is the number of items actually present, and each field, the head included, is
// followed by code 3. A Null item becomes an empty field, and an unassigned list counts zero.
TEST(LibStrsVariants, JoinVarListMarksEveryFieldWithCode3) {
  const Variant list = VarArrayOf({2, "PURMA MA005='X'", "ASTTC TC015='Y'"});
  EXPECT_EQ(JoinVarList(AnsiString("Y"), list),
            u"Y\x03" u"2\x03" u"PURMA MA005='X'\x03" u"ASTTC TC015='Y'\x03");
  EXPECT_EQ(JoinVarList(AnsiString(""), VarArrayOf({0})), u"\x03" u"0\x03");
  // items the count promises but the array lacks are not made up
  EXPECT_EQ(JoinVarList(AnsiString("N"), VarArrayOf({3, "a"})), u"N\x03" u"1\x03" u"a\x03");
  EXPECT_EQ(JoinVarList(AnsiString("N"), Variant()), u"N\x03" u"0\x03");
  // Chinese texts keep their characters
  EXPECT_EQ(JoinVarList(GB("限"), VarArrayOf({1, Null()})), u"限\x03" u"1\x03" u"\x03");
}

// Only these exact names get the Chinese captions; other spellings such as "yes", unknown names
// and the empty name come back unchanged.
TEST(LibStrsCaptions, ButtonCaptionsMatchExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"Yes", "是(&Y)"},      {"No", "否(&N)"},          {"OK", "确定"},
      {"Cancel", "取消"},      {"Abort", "中断(&A)"},     {"Retry", "重试(&R)"},
      {"Ignore", "忽略(&I)"},  {"All", "全部(&A)"},       {"NoToAll", "全否(&o)"},
      {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},      {"yes", "yes"},
      {"Close", "Close"},      {"", ""},
  };
  for (const auto& [name, caption] : cases)
    EXPECT_EQ(ButtonCaption(name), Utf8ToGB(caption)) << name;
}

// IsLocalHost compares the exact text, so a host name, a padded address or another loopback number
// is not local.
TEST(LibStrsEnvironment, OnlyTheLoopbackAddressTextIsLocal) {
  EXPECT_TRUE(IsLocalHost("127.0.0.1"));
  EXPECT_FALSE(IsLocalHost("localhost"));
  EXPECT_FALSE(IsLocalHost(" 127.0.0.1"));
  EXPECT_FALSE(IsLocalHost("127.0.0.2"));
}

}  // namespace
