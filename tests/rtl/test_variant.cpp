/*
 * Checks the run-time library's Variant type with Google Test: construction, conversion to each
 * simple kind with exact error messages, comparison and arithmetic rules, safe arrays with
 * copy-on-write sharing, and reference counting of automation objects. The helpers at the top
 * serve the tests below them. PrintTo makes failure output readable, TCodePageGuard switches the
 * process code page for the text tests, and ExpectRaise checks both the exception class and its
 * message. CastText and OverflowText rebuild the two message forms the library raises, naming
 * source and target kinds. Most tests are tables of cases run in a loop, with the row printed as
 * failure context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <utility>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

// Readable failure output: the type and, where there is one, the text.
void PrintTo(const Variant& V, std::ostream* Out) {
  *Out << VarTypeAsText(V.VarType());
  // AsString raises for Null and for arrays, as the VariantToText tests show. Those kinds, along
  // with dispatch references and error values, are therefore printed by kind name alone.
  if (!V.IsNull() && !V.IsArray() && V.VarType() != varDispatch && V.VarType() != varError)
    *Out << " '" << V.AsString() << "'";
}

namespace {

// 资产 ("assets") in code page 936 and in UTF-16.
const char* const kAssetsGB = "\xD7\xCA\xB2\xFA";
// The two constants must spell the same text in their two encodings, because the round-trip tests
// compare one against the conversion of the other.
const char16_t* const kAssetsWide = u"\u8D44\u4EA7";

// Runs a test under a given process code page and restores the previous one.
class TCodePageGuard {
 public:
  // FSaved is filled from GetACP in the initializer list, before the body calls SetACP, so it
  // holds the code page in force before the guard. The destructor puts it back even when an ASSERT
  // ends the test early.
  explicit TCodePageGuard(unsigned CodePage) : FSaved(GetACP()) { SetACP(CodePage); }
  ~TCodePageGuard() { SetACP(FSaved); }

 private:
  unsigned FSaved;
};

// Runs Action and records a gtest failure unless it throws E carrying exactly Message. The E
// handler comes first, so the broader Exception handler only sees other classes, which it reports
// by name. An exception not derived from Exception leaves this function, and gtest reports it as
// uncaught. Context is streamed with every failure so table rows can be told apart.
template <class E>
void ExpectRaise(const std::function<void()>& Action, const AnsiString& Message,
                 const std::string& Context) {
  try {
    Action();
    // Reached only when Action returns normally. ADD_FAILURE records the failure without throwing,
    // so neither handler below catches it.
    ADD_FAILURE() << Context << ": nothing raised, expected " << E::StaticClass().Name;
  } catch (const E& e) {
    // The class matched, so the message must match character for character.
    EXPECT_EQ(e.Message, Message) << Context;
  } catch (const Exception& e) {
    // Some other Exception subclass was raised; its class name and message are printed next to the
    // expected class.
    ADD_FAILURE() << Context << ": raised " << e.ClassName() << " '" << e.Message << "', expected "
                  << E::StaticClass().Name;
  }
}

// Builds the type-cast message. For example, CastText("Null", "String") gives "Could not convert
// variant of type (Null) into type (String)".
AnsiString CastText(const char* From, const char* To) {
  return AnsiString("Could not convert variant of type (") + From + ") into type (" + To + ")";
}
// Same shape for range errors; for example, OverflowText("Integer", "Byte") is expected when 300
// is put into a Byte.
AnsiString OverflowText(const char* From, const char* To) {
  return AnsiString("Overflow while converting variant of type (") + From + ") into type (" + To + ")";
}
// Expected message for a wrong index count, an index out of range and a bad dimension number
// alike.
const char* const kBadIndex = "Variant or safe array index out of bounds";

// ---- construction ---------------------------------------------------------------

TEST(VariantConstruction, EachSourceTypeGivesTheRunTimeKind) {
  // Each row is brace-initialized through Variant's implicit constructors, so the table shows
  // which C++ source type selects which kind. A single char becomes a one-character String, a
  // char16_t literal an OleStr and unsigned int a LongWord. Null() and Unassigned() give the same
  // kinds as Variant::Null() and Variant().
  struct Case {
    Variant Value;
    TVarType Type;
  } cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Null(), varNull},
      {Unassigned(), varEmpty},
      {true, varBoolean},
      {42, varInteger},
      {int64_t{42}, varInt64},
      {static_cast<short>(4), varSmallint},
      {static_cast<signed char>(4), varShortInt},
      {static_cast<unsigned char>(4), varByte},
      {static_cast<unsigned short>(4), varWord},
      {4u, varLongWord},
      {uint64_t{4}, varUInt64},
      {1.5, varDouble},
      {1.5f, varSingle},
      {Currency::FromScaled(15000), varCurrency},
      {TDateTime(45000.5), varDate},
      {"text", varString},
      {AnsiString("text"), varString},
      {'x', varString},
      {WideString(u"text"), varOleStr},
      {u"text", varOleStr},
      {VarAsError(-2147352572), varError},
  };
  // The expected kind's name is streamed so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(c.Value.VarType(), c.Type) << VarTypeAsText(c.Type);
}

// A code with no name prints as a dollar sign and four hex digits, as the 0x000F row shows. The
// varArray flag prefixes "Array " to the element kind's name.
TEST(VariantConstruction, TypeNamesAsTheRunTimeWritesThem) {
  struct Case {
    TVarType Type;
    const char* Name;
  } cases[] = {
      {varEmpty, "Empty"},       {varNull, "Null"},         {varSmallint, "Smallint"},
      {varInteger, "Integer"},   {varSingle, "Single"},     {varDouble, "Double"},
      {varCurrency, "Currency"}, {varDate, "Date"},         {varOleStr, "OleStr"},
      {varDispatch, "Dispatch"}, {varError, "Error"},       {varBoolean, "Boolean"},
      {varVariant, "Variant"},   {varUnknown, "Unknown"},   {varShortInt, "ShortInt"},
      {varByte, "Byte"},         {varWord, "Word"},         {varLongWord, "LongWord"},
      {varInt64, "Int64"},       {varString, "String"},     {varArray | varVariant, "Array Variant"},
      {varArray | varByte, "Array Byte"},                   {0x000F, "$000F"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarTypeAsText(c.Type), c.Name);
}

// ---- conversions ----------------------------------------------------------------

TEST(VariantToText, EveryKind) {
  // Needed for the WideString row, whose conversion to ANSI text goes through the process code
  // page.
  TCodePageGuard codePage(936);
  // Rows pin the exact text forms. Empty is "", Boolean is "True" or "False", and 1e20 is "1E20".
  // Currency 123400, scaled by 10000, is "12.34". Dates have no zero padding, and a date at
  // midnight shows no time part. The three-byte text with an embedded NUL keeps its full length.
  struct Case {
    Variant Value;
    AnsiString Text;
  } cases[] = {
      {Variant(), ""},
      {42, "42"},
      {int64_t{-9000000000}, "-9000000000"},
      {static_cast<unsigned char>(255), "255"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {true, "True"},
      {false, "False"},
      {1.5, "1.5"},
      {1e20, "1E20"},
      {0.5f, "0.5"},
      {Currency::FromScaled(123400), "12.34"},
      {EncodeDate(2024, 3, 5), "2024/3/5"},
      {TDateTime(EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 0, 0)), "2024/3/5 13:45:00"},
      {"abc", "abc"},
      {AnsiString("a\0b", 3), AnsiString("a\0b", 3)},
      {WideString(kAssetsWide), kAssetsGB},
  };
  // AsString and VarToStr must agree for each row; Null, where the two differ, is tested
  // separately.
  for (const Case& c : cases) {
    EXPECT_EQ(c.Value.AsString(), c.Text) << VarTypeAsText(c.Value.VarType());
    EXPECT_EQ(VarToStr(c.Value), c.Text);
  }
}

// Each guard sits in its own block, so the first restores the code page before the second sets
// another.
TEST(VariantToText, WideTextsUseTheProcessCodePage) {
  {
    TCodePageGuard codePage(936);
    EXPECT_EQ(Variant(kAssetsGB).AsWideString(), kAssetsWide);
    EXPECT_EQ(Variant(kAssetsWide).AsString(), kAssetsGB);
  }
  {
    // 資產 in Big5.
    TCodePageGuard codePage(950);
    EXPECT_EQ(Variant(u"\u8CC7\u7522").AsString(), "\xB8\xEA\xB2\xA3");
    EXPECT_EQ(Variant("\xB8\xEA\xB2\xA3").AsWideString(), u"\u8CC7\u7522");
  }
  // Outside both blocks: digit text converts the same way under any code page. VarToWideStr maps
  // Null to empty text, and VarToWideStrDef maps it to the given default.
  EXPECT_EQ(VarToWideStr(Variant(12)), u"12");
  EXPECT_EQ(VarToWideStr(Variant::Null()), u"");
  EXPECT_EQ(VarToWideStrDef(Variant::Null(), u"none"), u"none");
}

// The As... methods refuse Null, while VarToStr turns it into empty text and VarToStrDef into the
// default.
TEST(VariantToText, NullRaisesExceptThroughVarToStr) {
  ExpectRaise<EVariantTypeCastError>([] { Variant::Null().AsString(); }, CastText("Null", "String"),
                                     "AsString");
  ExpectRaise<EVariantTypeCastError>([] { Variant::Null().AsWideString(); },
                                     CastText("Null", "OleStr"), "AsWideString");
  EXPECT_EQ(VarToStr(Variant::Null()), "");
  EXPECT_EQ(VarToStrDef(Variant::Null(), "n/a"), "n/a");
  // Only Null takes the default; Empty is the empty text.
  EXPECT_EQ(VarToStrDef(Variant(), "n/a"), "");
  // An array is still refused by VarToStr, with the array's kind name in the message.
  ExpectRaise<EVariantTypeCastError>([] { VarToStr(VarArrayOf({1})); },
                                     CastText("Array Variant", "String"), "array");
}

// Ties round to the even neighbour in both directions: 2.5 → 2, 3.5 → 4, -2.5 → -2. Currency is
// scaled by 10000, so 25000 is 2.5 → 2, while -25001 is -2.5001, not a tie, and goes to -3. Text
// is trimmed and may be hex ("$1F" → 31), fractional ("3.5" → 4) or in exponent form ("1E3" →
// 1000). True is -1, and the Int64 holding INT_MIN converts without overflow.
TEST(VariantToInteger, ConversionsRoundHalfToEven) {
  struct Case {
    Variant Value;
    int Expected;
  } cases[] = {
      {Variant(), 0},
      {true, -1},
      {false, 0},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999, 2},
      {Currency::FromScaled(25000), 2},
      {Currency::FromScaled(35000), 4},
      {Currency::FromScaled(-25001), -3},
      {TDateTime(45000.75), 45001},
      {"  42 ", 42},
      {"-17", -17},
      {"$1F", 31},
      {"2.5", 2},
      {"3.5", 4},
      {"1E3", 1000},
      {u"12", 12},
      {static_cast<unsigned char>(200), 200},
      {int64_t{-2147483648LL}, std::numeric_limits<int>::min()},
  };
  // PrintToString uses the PrintTo above, so a failing row shows its kind and text.
  for (const Case& c : cases) EXPECT_EQ(c.Value.AsInteger(), c.Expected) << ::testing::PrintToString(c.Value);
}

// Overflow marks rows expected to raise EVariantOverflowError rather than EVariantTypeCastError.
// Empty text or text with trailing letters is a cast error, but digit text too large for Integer
// is an overflow, and NaN also counts as an overflow. Currency 30000000000000 scaled is
// 3000000000, above INT_MAX.
TEST(VariantToInteger, ErrorsNameBothTypes) {
  struct Case {
    Variant Value;
    bool Overflow;
    AnsiString Message;
  } cases[] = {
      {Variant::Null(), false, CastText("Null", "Integer")},
      {"abc", false, CastText("String", "Integer")},
      {"", false, CastText("String", "Integer")},
      {"12abc", false, CastText("String", "Integer")},
      {u"x", false, CastText("OleStr", "Integer")},
      {VarArrayOf({1}), false, CastText("Array Variant", "Integer")},
      {VarAsError(1), false, CastText("Error", "Integer")},
      {3e9, true, OverflowText("Double", "Integer")},
      {std::nan(""), true, OverflowText("Double", "Integer")},
      {int64_t{5000000000}, true, OverflowText("Int64", "Integer")},
      {4000000000u, true, OverflowText("LongWord", "Integer")},
      {"99999999999", true, OverflowText("String", "Integer")},
      {Currency::FromScaled(int64_t{30000000000000}), true, OverflowText("Currency", "Integer")},
  };
  for (const Case& c : cases) {
    // The expected message serves as context, naming the row on failure.
    std::string context = ::testing::PrintToString(c.Message);
    // Picks the exception class the row expects. The lambda captures c by reference, which stays
    // valid while ExpectRaise runs it.
    if (c.Overflow)
      ExpectRaise<EVariantOverflowError>([&] { c.Value.AsInteger(); }, c.Message, context);
    else
      ExpectRaise<EVariantTypeCastError>([&] { c.Value.AsInteger(); }, c.Message, context);
  }
}

// Int64 reaches its full range from text. -9.0e18 is exactly representable as a double, so it
// converts without rounding. 1e19 exceeds INT64_MAX (about 9.22e18), and neither it nor the
// largest UInt64 can fit.
TEST(VariantToInt64, FullRangeAndOverflow) {
  EXPECT_EQ(Variant("9223372036854775807").AsInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Variant(-9.0e18).AsInt64(), int64_t{-9000000000000000000});
  // A LongWord above INT_MAX still fits in an Int64.
  EXPECT_EQ(Variant(4000000000u).AsInt64(), 4000000000);
  ExpectRaise<EVariantOverflowError>([] { Variant(1e19).AsInt64(); }, OverflowText("Double", "Int64"),
                                     "double");
  ExpectRaise<EVariantOverflowError>([] { Variant(std::numeric_limits<uint64_t>::max()).AsInt64(); },
                                     OverflowText("UInt64", "Int64"), "uint64");
  ExpectRaise<EVariantOverflowError>([] { Variant("99999999999999999999").AsInt64(); },
                                     OverflowText("String", "Int64"), "text");
}

// Int64 1<<40 is exactly 1099511627776 as a double, Currency 12345 is 1.2345, a date is its day
// number and true is -1. Failures name Double as the target kind.
TEST(VariantToFloat, EveryKind) {
  struct Case {
    Variant Value;
    double Expected;
  } cases[] = {
      {Variant(), 0},           {true, -1},
      {7, 7},                   {int64_t{1} << 40, 1099511627776.0},
      {0.25f, 0.25},            {Currency::FromScaled(12345), 1.2345},
      {TDateTime(45000.5), 45000.5}, {" 1.25 ", 1.25},
      {"-3E2", -300},           {u"0.5", 0.5},
  };
  // EXPECT_DOUBLE_EQ compares within four units in the last place rather than exactly.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.Value.AsFloat(), c.Expected) << ::testing::PrintToString(c.Value);
  ExpectRaise<EVariantTypeCastError>([] { Variant("1.2.3").AsFloat(); }, CastText("String", "Double"),
                                     "bad text");
  ExpectRaise<EVariantTypeCastError>([] { Variant::Null().AsFloat(); }, CastText("Null", "Double"),
                                     "null");
}

// Parsing and printing both follow the global FormatSettings.DecimalSeparator: with ',' the text
// "1,25" parses as 1.25, and 1.25 prints as "1,25".
TEST(VariantToFloat, TextFollowsTheDecimalSeparator) {
  TFormatSettingsGuard guard;
  FormatSettings.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(Variant("1,25").AsFloat(), 1.25);
  EXPECT_EQ(Variant(1.25).AsString(), "1,25");
}

// Rounding happens at the fourth decimal: 1.23456 → 12346, -1.23454 → -12345, 0.00004 → 0. True
// becomes -10000, that is -1.0000. The largest text value parses exactly to INT64_MAX scaled.
TEST(VariantToCurrency, RoundsToFourDecimals) {
  struct Case {
    Variant Value;
    int64_t Scaled;
  } cases[] = {
      {1.23456, 12346},
      {-1.23454, -12345},
      {0.00004, 0},
      {5, 50000},
      {true, -10000},
      {"12.34", 123400},
      {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
      {Variant(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Value.AsCurrency().Scaled, c.Scaled) << ::testing::PrintToString(c.Value);
  // 1e20 is beyond the Currency range of about ±9.22e14. INT64_MAX overflows too, because scaling
  // by 10000 leaves the range.
  ExpectRaise<EVariantOverflowError>([] { Variant(1e20).AsCurrency(); },
                                     OverflowText("Double", "Currency"), "double");
  ExpectRaise<EVariantOverflowError>([] { Variant(std::numeric_limits<int64_t>::max()).AsCurrency(); },
                                     OverflowText("Int64", "Currency"), "int64");
  ExpectRaise<EVariantTypeCastError>([] { Variant("ten").AsCurrency(); },
                                     CastText("String", "Currency"), "text");
}

// Any non-zero number is true, down to the smallest Currency step of 0.0001. Text accepts the two
// words in any letter case with surrounding blanks, or numeric text judged like numbers ("0"
// false, "2" true). Other words such as "yes" are cast errors.
TEST(VariantToBoolean, NumbersAndWords) {
  struct Case {
    Variant Value;
    bool Expected;
  } cases[] = {
      {Variant(), false}, {0, false},   {-1, true},   {2, true},
      {0.0, false},       {0.001, true}, {Currency::FromScaled(1), true},
      {"TRUE", true},     {"false", false}, {" True ", true}, {"0", false},
      {"2", true},        {u"False", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Value.AsBoolean(), c.Expected) << ::testing::PrintToString(c.Value);
  ExpectRaise<EVariantTypeCastError>([] { Variant("yes").AsBoolean(); },
                                     CastText("String", "Boolean"), "word");
  ExpectRaise<EVariantTypeCastError>([] { Variant::Null().AsBoolean(); },
                                     CastText("Null", "Boolean"), "null");
}

// A date's value is its day number with the time as the fraction, so noon adds 0.5. Text dates may
// have zero-padded parts and surrounding blanks, and plain numbers are taken as day numbers
// unchanged.
TEST(VariantToDate, TextsAndNumbers) {
  const TDateTime march5 = EncodeDate(2024, 3, 5);
  struct Case {
    Variant Value;
    double Expected;
  } cases[] = {
      {Variant(), 0},
      {"2024/3/5", march5},
      {" 2024/03/05 ", march5},
      {"2024/3/5 12:00:00", march5 + 0.5},
      {45000, 45000},
      {45000.25, 45000.25},
      {march5, march5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.Value.AsDate(), c.Expected) << ::testing::PrintToString(c.Value);
  ExpectRaise<EVariantTypeCastError>([] { Variant("not a date").AsDate(); },
                                     CastText("String", "Date"), "text");
  ExpectRaise<EVariantTypeCastError>([] { Variant::Null().AsDate(); }, CastText("Null", "Date"), "null");
}

// VarAsType must yield exactly the target kind with the expected value. 3.7 rounds to 4, and
// 1.5e19 fits a UInt64 though it is above INT64_MAX. Null stays Null for varNull, and 42 becomes
// Empty for varEmpty.
TEST(VariantAsType, ConvertsToEachSimpleType) {
  struct Case {
    Variant Value;
    TVarType Target;
    Variant Expected;
  } cases[] = {
      {3.7, varInteger, 4},
      {"12", varSmallint, static_cast<short>(12)},
      {255, varByte, static_cast<unsigned char>(255)},
      {"-128", varShortInt, static_cast<signed char>(-128)},
      {65535, varWord, static_cast<unsigned short>(65535)},
      {1.5e19, varUInt64, uint64_t{15000000000000000000u}},
      {5, varString, "5"},
      {"1.5", varDouble, 1.5},
      {"1.5", varSingle, 1.5f},
      {"x", varOleStr, u"x"},
      {1, varBoolean, true},
      {"2024/3/5", varDate, EncodeDate(2024, 3, 5)},
      {2, varCurrency, Currency::FromScaled(20000)},
      {Variant::Null(), varNull, Variant::Null()},
      {42, varEmpty, Variant()},
      {Variant(), varDispatch, Variant(static_cast<IDispatch*>(nullptr))},
  };
  for (const Case& c : cases) {
    Variant result = VarAsType(c.Value, c.Target);
    EXPECT_EQ(result.VarType(), c.Target) << VarTypeAsText(c.Target);
    // Only the kind is checked for the dispatch row.
    if (c.Target != varDispatch) {
      EXPECT_TRUE(VarSameValue(result, c.Expected)) << VarTypeAsText(c.Target);
    }
  }
}

// Each row crosses a target's range or kind. 300 exceeds Byte's 255, -1 is below the unsigned
// kinds, 40000 exceeds Smallint's 32767, and 1e39 exceeds Single's largest value of about 3.4e38.
// Asking for an array kind or a dispatch reference from an Integer is a cast error, not an
// overflow.
TEST(VariantAsType, RangeAndKindErrors) {
  struct Case {
    Variant Value;
    TVarType Target;
    bool Overflow;
    AnsiString Message;
  } cases[] = {
      {300, varByte, true, OverflowText("Integer", "Byte")},
      {-1, varWord, true, OverflowText("Integer", "Word")},
      {-1, varLongWord, true, OverflowText("Integer", "LongWord")},
      {40000, varSmallint, true, OverflowText("Integer", "Smallint")},
      {1e39, varSingle, true, OverflowText("Double", "Single")},
      {-1, varUInt64, true, OverflowText("Integer", "UInt64")},
      {Variant::Null(), varInteger, false, CastText("Null", "Integer")},
      {Variant::Null(), varString, false, CastText("Null", "String")},
      {VarArrayOf({1}), varInteger, false, CastText("Array Variant", "Integer")},
      {1, varArray | varVariant, false, CastText("Integer", "Array Variant")},
      {1, varDispatch, false, CastText("Integer", "Dispatch")},
  };
  for (const Case& c : cases) {
    std::string context = ::testing::PrintToString(c.Message);
    if (c.Overflow)
      ExpectRaise<EVariantOverflowError>([&] { VarAsType(c.Value, c.Target); }, c.Message, context);
    else
      ExpectRaise<EVariantTypeCastError>([&] { VarAsType(c.Value, c.Target); }, c.Message, context);
  }
}

// Boolean and Byte count as ordinal and numeric, Currency as float, and Date as none of the number
// kinds. Both Empty and a nil dispatch reference count as clear, while Null does not.
TEST(VariantPredicates, ClassifyEachKind) {
  struct Case {
    Variant Value;
    bool Str, Ordinal, Float, Numeric, Clear;
  } cases[] = {
      {Variant(), false, false, false, false, true},
      {Variant::Null(), false, false, false, false, false},
      {"a", true, false, false, false, false},
      {u"a", true, false, false, false, false},
      {1, false, true, false, true, false},
      {true, false, true, false, true, false},
      {static_cast<unsigned char>(1), false, true, false, true, false},
      {1.0, false, false, true, true, false},
      {1.0f, false, false, true, true, false},
      {Currency(), false, false, true, true, false},
      {TDateTime(1), false, false, false, false, false},
      {static_cast<IDispatch*>(nullptr), false, false, false, false, true},
      {VarArrayOf({}), false, false, false, false, false},
  };
  for (const Case& c : cases) {
    std::string name = VarTypeAsText(c.Value.VarType());
    EXPECT_EQ(VarIsStr(c.Value), c.Str) << name;
    EXPECT_EQ(VarIsOrdinal(c.Value), c.Ordinal) << name;
    EXPECT_EQ(VarIsFloat(c.Value), c.Float) << name;
    EXPECT_EQ(VarIsNumeric(c.Value), c.Numeric) << name;
    EXPECT_EQ(VarIsClear(c.Value), c.Clear) << name;
  }
}

// ---- comparison and arithmetic ---------------------------------------------------

TEST(VariantCompare, SameKindCrossKindNullAndEmpty) {
  // Unordered is for NaN, where every relational operator must be false and only != true.
  enum Relation { Less, Equal, Greater, Unordered };
  // Rows pin the cross-kind rules. The largest UInt64 is greater than -1 and than INT64_MAX rather
  // than wrapping, and true equals -1. Text against a number compares numerically ("10" > 9.5),
  // and text against a date parses the date. Null sorts below everything including Empty, and
  // Empty compares like 0, "" or false.
  struct Case {
    Variant A, B;
    Relation Expected;
  } cases[] = {
      {1, 1.0, Equal},
      {2, int64_t{2}, Equal},
      {std::numeric_limits<uint64_t>::max(), -1, Greater},
      {std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::max(), Greater},
      {true, -1, Equal},
      {Currency::FromScaled(15000), 1.5, Equal},
      {Currency::FromScaled(15001), 1, Greater},
      {EncodeDate(2024, 3, 5), static_cast<double>(EncodeDate(2024, 3, 5)), Equal},
      {"abc", "abd", Less},
      {"abc", "abc", Equal},
      {u"abc", "abc", Equal},
      {"10", 10, Equal},
      {"10", 9.5, Greater},
      {"2024/3/5", EncodeDate(2024, 3, 5), Equal},
      {"true", true, Equal},
      {Variant::Null(), Variant::Null(), Equal},
      {Variant::Null(), 0, Less},
      {-5, Variant::Null(), Greater},
      {Variant::Null(), Variant(), Less},
      {Variant(), Variant(), Equal},
      {Variant(), 0, Equal},
      {Variant(), "", Equal},
      {Variant(), false, Equal},
      {Variant(), 1, Less},
      {"a", Variant(), Greater},
      {std::nan(""), std::nan(""), Unordered},
  };
  // All six operators are checked for each row so they stay consistent with one another.
  for (const Case& c : cases) {
    std::string context = ::testing::PrintToString(c.A) + " vs " + ::testing::PrintToString(c.B);
    EXPECT_EQ(c.A == c.B, c.Expected == Equal) << context;
    EXPECT_EQ(c.A != c.B, c.Expected != Equal) << context;
    EXPECT_EQ(c.A < c.B, c.Expected == Less) << context;
    EXPECT_EQ(c.A > c.B, c.Expected == Greater) << context;
    EXPECT_EQ(c.A <= c.B, c.Expected == Less || c.Expected == Equal) << context;
    EXPECT_EQ(c.A >= c.B, c.Expected == Greater || c.Expected == Equal) << context;
  }
}

// Arrays cannot be compared at all, not even with Null. Text against a number is converted to
// Double, so non-numeric text raises a cast error instead of comparing unequal.
TEST(VariantCompare, ImpossibleComparisonsRaise) {
  ExpectRaise<EVariantInvalidOpError>([] { (void)(VarArrayOf({1}) == VarArrayOf({1})); },
                                      "Invalid variant operation", "arrays");
  ExpectRaise<EVariantInvalidOpError>([] { (void)(Variant::Null() == VarArrayOf({})); },
                                      "Invalid variant operation", "null and array");
  ExpectRaise<EVariantTypeCastError>([] { (void)(Variant("abc") == Variant(1)); },
                                     CastText("String", "Double"), "text and number");
}

// Unlike ==, VarSameValue and VarCompareValue keep Empty, Null and 0 apart: Empty against 0 is not
// equal here, though == says it is. Null is equal to Null but not to 0 or Empty.
TEST(VariantCompare, SameValueAndRelationshipKeepEmptyAndNullApart) {
  struct Case {
    Variant A, B;
    bool Same;
    TVariantRelationship Relation;
  } cases[] = {
      {Variant(), Variant(), true, vrEqual},
      {Variant::Null(), Variant::Null(), true, vrEqual},
      {Variant(), 0, false, vrNotEqual},
      {0, Variant(), false, vrNotEqual},
      {Variant(), Variant::Null(), false, vrNotEqual},
      {Variant::Null(), 0, false, vrNotEqual},
      {1, 1.0, true, vrEqual},
      {1, 2, false, vrLessThan},
      {"b", "a", false, vrGreaterThan},
  };
  for (const Case& c : cases) {
    std::string context = ::testing::PrintToString(c.A) + " vs " + ::testing::PrintToString(c.B);
    EXPECT_EQ(VarSameValue(c.A, c.B), c.Same) << context;
    EXPECT_EQ(VarCompareValue(c.A, c.B), c.Relation) << context;
  }
}

// Rows pin the result kind and value of each operator. Integer sums that overflow widen: INT_MAX +
// 1 becomes Int64 2147483648, and INT64_MAX + 1 becomes Double. 7 / 2 gives Double 3.5, Single
// plus Single stays Single, and String plus OleStr gives OleStr. Text with a number gives Double,
// and Null in either operand gives Null. A Date plus or minus a number stays a Date, while Date
// minus Date is a Double day count.
TEST(VariantArithmetic, ResultKindsAndValues) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  // Currency products round to four decimals with ties to even: 1.5 × 1.5 = 2.25 is 22500, 0.0001
  // × 0.5 = 0.00005 rounds to 0, and 0.0003 × 0.5 = 0.00015 rounds to 0.0002, which is scaled 2.
  struct Case {
    Variant Result;
    TVarType Type;
    Variant Expected;
  } cases[] = {
      {Variant(2) + Variant(3), varInteger, 5},
      {Variant(std::numeric_limits<int>::max()) + Variant(1), varInt64, int64_t{2147483648}},
      {Variant(std::numeric_limits<int64_t>::max()) + Variant(1), varDouble, 9223372036854775808.0},
      {Variant(int64_t{5}) - Variant(7), varInt64, int64_t{-2}},
      {Variant(true) + Variant(true), varInteger, -2},
      {Variant(6) * Variant(7), varInteger, 42},
      {Variant(7) / Variant(2), varDouble, 3.5},
      {Variant(1.5) + Variant(1), varDouble, 2.5},
      {Variant(1.5f) + Variant(1.0f), varSingle, 2.5f},
      {Variant("ab") + Variant("cd"), varString, "abcd"},
      {Variant("ab") + Variant(u"cd"), varOleStr, u"abcd"},
      {Variant() + Variant("x"), varString, "x"},
      {Variant("1") + Variant(2), varDouble, 3.0},
      {Variant("3") - Variant("1"), varDouble, 2.0},
      {Variant() + Variant(), varInteger, 0},
      {Variant() + Variant(5), varInteger, 5},
      {Variant::Null() + Variant(1), varNull, Variant::Null()},
      {Variant("x") + Variant::Null(), varNull, Variant::Null()},
      {Variant(day) + Variant(1), varDate, TDateTime(day + 1)},
      {Variant(day) - Variant(0.5), varDate, TDateTime(day - 0.5)},
      {Variant(TDateTime(day + 3)) - Variant(day), varDouble, 3.0},
      {Variant(Currency::FromScaled(15000)) + Variant(2), varCurrency, Currency::FromScaled(35000)},
      {Variant(Currency::FromScaled(15000)) * Variant(Currency::FromScaled(15000)), varCurrency,
       Currency::FromScaled(22500)},
      {Variant(Currency::FromScaled(1)) * Variant(Currency::FromScaled(5000)), varCurrency,
       Currency::FromScaled(0)},
      {Variant(Currency::FromScaled(3)) * Variant(Currency::FromScaled(5000)), varCurrency,
       Currency::FromScaled(2)},
  };
  for (const Case& c : cases) {
    std::string context = ::testing::PrintToString(c.Expected);
    // The kind is checked separately because VarSameValue matches values across kinds, as 1 and
    // 1.0 being the same shows.
    EXPECT_EQ(c.Result.VarType(), c.Type) << context;
    EXPECT_TRUE(VarSameValue(c.Result, c.Expected)) << context << " got " << ::testing::PrintToString(c.Result);
  }
  // Compound += keeps a running Integer: 0+1+2+3+4 = 10.
  Variant total = 0;
  for (int i = 1; i <= 4; ++i) total += i;
  EXPECT_EQ(total.AsInteger(), 10);
}

// Division by zero raises EZeroDivide with a floating-point message even for two Integers. A
// Currency overflow uses the general "Variant overflow" message with no kind names.
TEST(VariantArithmetic, InvalidOperationsRaise) {
  ExpectRaise<EVariantInvalidOpError>([] { VarArrayOf({1}) + Variant(1); }, "Invalid variant operation",
                                      "array");
  ExpectRaise<EZeroDivide>([] { Variant(1) / Variant(0); }, "Floating point division by zero", "zero");
  ExpectRaise<EVariantTypeCastError>([] { Variant("x") - Variant(1); }, CastText("String", "Double"),
                                     "text minus number");
  ExpectRaise<EVariantOverflowError>(
      [] { Variant(Currency::FromScaled(std::numeric_limits<int64_t>::max())) + Variant(1); },
      "Variant overflow", "currency");
}

// ---- arrays -----------------------------------------------------------------------

TEST(VariantArray, BoundsOfSeveralDimensionsWithNonZeroLowBounds) {
  // Bounds come as low/high pairs per dimension, so this is three dimensions of 4, 3 and 1 cells:
  // -2..1, 5..7 and 1..1.
  Variant a = VarArrayCreate({-2, 1, 5, 7, 1, 1}, varVariant);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(a.VarType(), varArray | varVariant);
  ASSERT_EQ(VarArrayDimCount(a), 3);
  const int expected[3][2] = {{-2, 1}, {5, 7}, {1, 1}};
  for (int dim = 1; dim <= 3; ++dim) {
    EXPECT_EQ(VarArrayLowBound(a, dim), expected[dim - 1][0]) << dim;
    EXPECT_EQ(VarArrayHighBound(a, dim), expected[dim - 1][1]) << dim;
  }
  // Every cell is its own place: write all, read all back.
  for (int i = -2; i <= 1; ++i)
    for (int j = 5; j <= 7; ++j) a.PutElement({i, j, 1}, i * 10 + j);
  // The values i*10+j differ for every cell, for example -15 at (-2,5) and 17 at (1,7), so two
  // cells sharing storage would show up here.
  for (int i = -2; i <= 1; ++i)
    for (int j = 5; j <= 7; ++j) EXPECT_EQ(a.GetElement({i, j, 1}).AsInteger(), i * 10 + j);
  // Fresh cells of a Variant array are Empty.
  EXPECT_TRUE(VarArrayCreate({0, 1}, varVariant).GetElement({1}).IsEmpty());
}

TEST(VariantArray, BadIndexesAndDimensionsRaise) {
  Variant a = VarArrayCreate({-2, 1, 5, 7}, varVariant);
  // The rows go one past each bound of both dimensions, then give too few and too many indexes.
  const std::vector<int> badIndexes[] = {{-3, 5}, {2, 5}, {0, 4}, {0, 8}, {0}, {0, 5, 0}};
  for (const auto& index : badIndexes) {
    std::string context = ::testing::PrintToString(index);
    ExpectRaise<EVariantBadIndexError>([&] { a.GetElement(index); }, kBadIndex, context);
    ExpectRaise<EVariantBadIndexError>([&] { a.PutElement(index, 1); }, kBadIndex, context);
  }
  Variant list = VarArrayOf({1, 2});
  // operator[] takes one index only and checks bounds for writable and const access alike; on a
  // two-dimensional array any single index fails.
  ExpectRaise<EVariantBadIndexError>([&] { list[2] = 0; }, kBadIndex, "operator[]");
  ExpectRaise<EVariantBadIndexError>([&] { std::as_const(list)[-1]; }, kBadIndex, "const operator[]");
  ExpectRaise<EVariantBadIndexError>([&] { a[0]; }, kBadIndex, "operator[] on two dimensions");
  // Dimensions are numbered from 1, so 0, -1 and 3 are out of range for a two-dimensional array.
  for (int dim : {0, 3, -1}) {
    ExpectRaise<EVariantBadIndexError>([&] { VarArrayLowBound(a, dim); }, kBadIndex, "low dim");
    ExpectRaise<EVariantBadIndexError>([&] { VarArrayHighBound(a, dim); }, kBadIndex, "high dim");
  }
  // A non-array gets a different error depending on the call. The bound functions raise
  // EVariantInvalidArgError and element access raises EVariantNotAnArrayError, while
  // VarArrayDimCount just returns 0.
  ExpectRaise<EVariantInvalidArgError>([] { VarArrayHighBound(Variant(1), 1); }, "Invalid argument",
                                       "not an array");
  ExpectRaise<EVariantNotAnArrayError>([] { Variant("x").GetElement({0}); }, "Variant is not an array",
                                       "element of a scalar");
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArray, CreationErrors) {
  // The bounds list must hold a non-empty, even count of numbers. {5, 3} is refused, but {0, -1}
  // gives an empty dimension with high bound -1, as VarArrayOf({}) does. ANSI String is refused as
  // an element kind.
  ExpectRaise<EVariantInvalidArgError>([] { VarArrayCreate({0, 1, 2}, varVariant); }, "Invalid argument",
                                       "odd bounds");
  ExpectRaise<EVariantInvalidArgError>([] { VarArrayCreate(std::vector<int>{}, varVariant); },
                                       "Invalid argument", "no bounds");
  ExpectRaise<EVariantArrayCreateError>([] { VarArrayCreate({5, 3}, varVariant); },
                                        "Error creating variant or safe array", "high below low");
  ExpectRaise<EVariantArrayCreateError>([] { VarArrayCreate({0, 1}, varString); },
                                        "Error creating variant or safe array", "ANSI text elements");
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
}

TEST(VariantArray, VarArrayOfKeepsTheElementKinds) {
  // VarArrayOf starts at index 0 and keeps each element's own kind, Null included.
  Variant a = VarArrayOf({1, "two", Variant::Null(), 4.5});
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  const TVarType types[] = {varInteger, varString, varNull, varDouble};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].VarType(), types[i]) << i;
  EXPECT_EQ(a[1].AsString(), "two");
}

// Writes through copy at every depth, by operator[] and by PutElement, must leave outer unchanged.
TEST(VariantArray, ArraysOfArraysCopyDeeply) {
  Variant outer = VarArrayOf({VarArrayOf({1, 2}), VarArrayOf({"a", VarArrayOf({"deep"})})});
  Variant copy = outer;
  copy[0][1] = 20;
  copy[1][1][0] = "changed";
  copy[1].PutElement({0}, "b");

  EXPECT_EQ(outer[0][1].AsInteger(), 2);
  EXPECT_EQ(outer[1][0].AsString(), "a");
  EXPECT_EQ(outer[1][1][0].AsString(), "deep");
  EXPECT_EQ(copy[0][1].AsInteger(), 20);
  EXPECT_EQ(copy[1][0].AsString(), "b");
  EXPECT_EQ(copy[1][1][0].AsString(), "changed");

  // An element read out is a copy too.
  Variant inner = outer.GetElement({0});
  inner[0] = 100;
  EXPECT_EQ(outer[0][0].AsInteger(), 1);

  // Assigning a variant its own element, or an element another element,
  // must not read freed memory.
  outer[1] = outer[0];
  EXPECT_EQ(outer[1][1].AsInteger(), 2);
  // Replaces the array with one of its own elements. outer[0] is [1,2], so the result has high
  // bound 1.
  outer = outer[0];
  EXPECT_EQ(VarArrayHighBound(outer, 1), 1);
  EXPECT_EQ(outer[0].AsInteger(), 1);
  Variant moved = VarArrayOf({VarArrayOf({7})});
  // Moves from an element of the target itself; moved becomes the inner [7].
  moved = std::move(moved[0]);
  EXPECT_EQ(moved[0].AsInteger(), 7);
}

// A one-dimensional array (nested arrays within) as text, read in place.
AnsiString Dump(const Variant& V) {
  // Null is spelled out because VarToStr would print it as empty text.
  if (!V.IsArray()) return V.IsNull() ? AnsiString("null") : VarToStr(V);
  AnsiString text = "[";
  // Only dimension 1 is walked. Variant arrays are read by reference through Element, which copies
  // nothing. Typed arrays go through GetElement, since Element raises on raw elements.
  for (int i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i)
    text += (i > VarArrayLowBound(V, 1) ? "," : "") +
            (V.VarType() == (varArray | varVariant) ? Dump(V.Element(i)) : Dump(V.GetElement({i})));
  return text + "]";
}

// Copies share their elements until one side writes; whichever side writes,
// and by whichever path, the other keeps its value.
TEST(VariantArray, CopiesShareElementsUntilOneSideWrites) {
  // source is const and never written. Each case starts from a fresh copy of it, and Dump(source)
  // after each write shows the write did not reach it.
  const Variant source = VarArrayOf({1, VarArrayOf({"a", VarArrayOf({"deep"})}), "x"});
  const AnsiString before = Dump(source);
  ASSERT_EQ(before, "[1,[a,[deep]],x]");
  // Each case writes by a different path, paired with the Dump the written side must produce. The
  // self-assignment case nests the array's old contents into element 0, and redim to 0 keeps only
  // the first element.
  struct Case {
    const char* Name;
    std::function<void(Variant&)> Write;
    const char* After;
  } cases[] = {
      {"PutElement", [](Variant& V) { V.PutElement({0}, 9); }, "[9,[a,[deep]],x]"},
      {"VarArrayPut", [](Variant& V) { VarArrayPut(V, "y", {2}); }, "[1,[a,[deep]],y]"},
      {"writable index", [](Variant& V) { V[2] = "y"; }, "[1,[a,[deep]],y]"},
      {"nested writable index", [](Variant& V) { V[1][1][0] = "changed"; }, "[1,[a,[changed]],x]"},
      {"PutElement through a reference", [](Variant& V) { V[1].PutElement({0}, "b"); }, "[1,[b,[deep]],x]"},
      {"element assigned its own array", [](Variant& V) { V[0] = V; }, "[[1,[a,[deep]],x],[a,[deep]],x]"},
      {"redim", [](Variant& V) { VarArrayRedim(V, 0); }, "[1]"},
      {"lock",
       [](Variant& V) {
         static_cast<Variant*>(VarArrayLock(V))[0] = 5;
         VarArrayUnlock(V);
       },
       "[5,[a,[deep]],x]"},
  };
  for (const Case& c : cases) {
    // Each case runs twice, once writing the original and once the copy, so unsharing must work
    // from either side.
    for (bool writeOriginal : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (writeOriginal ? ", original written" : ", copy written"));
      Variant original = source;
      Variant copy = original;
      // Equal addresses show the copy did not duplicate the elements before the write.
      EXPECT_EQ(&original.Element(1), &copy.Element(1)) << "copies share their elements";
      c.Write(writeOriginal ? original : copy);
      EXPECT_EQ(Dump(writeOriginal ? original : copy), c.After);
      EXPECT_EQ(Dump(writeOriginal ? copy : original), before);
      EXPECT_EQ(Dump(source), before);
    }
  }

  // Reading through a const variant copies nothing, however deep.
  const Variant& nested = source;
  // Through a const variant, Element and operator[] return the stored elements themselves, so the
  // addresses still match at depth two.
  EXPECT_EQ(&nested.Element(1).Element(1), &source.Element(1).Element(1));
  EXPECT_EQ(nested[1][1][0].AsString(), "deep");
  EXPECT_EQ(nested.Element(1).Element(1).Element(0).AsString(), "deep");
  // Valid indexes of source are 0 to 2.
  ExpectRaise<EVariantBadIndexError>([&] { nested.Element(3); }, kBadIndex, "past the end");
  const Variant bytes = VarArrayCreate({0, 1}, varByte);
  // Element refuses a typed array such as bytes with EVariantInvalidArgError.
  ExpectRaise<EVariantInvalidArgError>([&] { bytes.Element(0); }, "Invalid argument", "raw elements");
}

// The elements a writable reference points into are never shared with a
// later copy: writing through the reference afterwards changes only the
// array it came from.
TEST(VariantArray, AWritableReferenceIsNeverSharedWithALaterCopy) {
  // The references are taken before copy is made, and the writes through them come after the copy.
  Variant a = VarArrayOf({1, VarArrayOf({2})});
  Variant& first = a[0];
  Variant& inner = a[1];
  Variant copy = a;
  first = 10;
  inner.PutElement({0}, 20);
  // Both a PutElement and an operator[] write go through inner; the second overwrites 20 with 21.
  inner[0] = 21;
  EXPECT_EQ(Dump(a), "[10,[21]]");
  EXPECT_EQ(Dump(copy), "[1,[2]]");

  // The copy itself is shareable again, and the reference still writes into a.
  Variant third = copy;
  EXPECT_EQ(&third.Element(1), &copy.Element(1));
  first = 11;
  EXPECT_EQ(Dump(a), "[11,[21]]");
  EXPECT_EQ(Dump(third), "[1,[2]]");

  // A locked array is copied, not shared, and its copy is not locked.
  Variant locked = VarArrayOf({1, 2});
  // items points straight into locked's storage while it is locked.
  auto* items = static_cast<Variant*>(VarArrayLock(locked));
  Variant snapshot = locked;
  items[1] = 3;
  // Redim on a locked array raises, as the byte-array test shows, so success here shows that
  // snapshot is not locked.
  VarArrayRedim(snapshot, 0);
  VarArrayUnlock(locked);
  EXPECT_EQ(Dump(locked), "[1,3]");
  EXPECT_EQ(Dump(snapshot), "[1]");
}

// VarArrayRedim changes only the high bound of the last dimension, and the first stays 1..2.
// Growing from 0..1 to 0..3 keeps the old cells and adds Empty ones, and shrinking to 0 drops
// column 1. A new bound of -1 leaves the dimension empty, but -2 is refused.
TEST(VariantArray, RedimKeepsElementsOfEveryDimension) {
  Variant a = VarArrayCreate({1, 2, 0, 1}, varVariant);
  for (int i = 1; i <= 2; ++i)
    for (int j = 0; j <= 1; ++j) a.PutElement({i, j}, i * 10 + j);
  VarArrayRedim(a, 3);
  EXPECT_EQ(VarArrayHighBound(a, 2), 3);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 0; j <= 1; ++j) EXPECT_EQ(a.GetElement({i, j}).AsInteger(), i * 10 + j);
    for (int j = 2; j <= 3; ++j) EXPECT_TRUE(a.GetElement({i, j}).IsEmpty());
  }
  VarArrayRedim(a, 0);
  EXPECT_EQ(a.GetElement({2, 0}).AsInteger(), 20);
  ExpectRaise<EVariantBadIndexError>([&] { a.GetElement({1, 1}); }, kBadIndex, "shrunk away");
  VarArrayRedim(a, -1);
  EXPECT_EQ(VarArrayHighBound(a, 2), -1);
  ExpectRaise<EVariantArrayCreateError>([&] { VarArrayRedim(a, -2); },
                                        "Error creating variant or safe array", "negative count");
  Variant scalar = 1;
  ExpectRaise<EVariantInvalidArgError>([&] { VarArrayRedim(scalar, 3); }, "Invalid argument", "scalar");
}

// A typed Byte array holds raw bytes. Fresh cells read back as Byte 0, and PutElement converts the
// value to a byte: "7" and 255.0 succeed, while 256 overflows. A writable reference cannot point
// into raw storage, though const operator[] returns the converted value.
TEST(VariantArray, TypedArraysConvertOnPutAndExposeRawElements) {
  Variant bytes = VarArrayCreate({0, 3}, varByte);
  EXPECT_EQ(bytes.VarType(), varArray | varByte);
  EXPECT_EQ(bytes.GetElement({0}).VarType(), varByte);
  EXPECT_EQ(bytes.GetElement({0}).AsInteger(), 0);
  bytes.PutElement({1}, "7");
  bytes.PutElement({2}, 255.0);
  ExpectRaise<EVariantOverflowError>([&] { bytes.PutElement({3}, 256); }, OverflowText("Integer", "Byte"),
                                     "byte range");
  ExpectRaise<EVariantInvalidArgError>([&] { bytes[0] = 1; }, "Invalid argument", "reference into bytes");
  EXPECT_EQ(std::as_const(bytes)[1].AsInteger(), 7);

  // Lock exposes the bytes themselves, so raw[3] = 42 is seen by GetElement after unlocking. While
  // locked, the array cannot be resized.
  auto* raw = static_cast<unsigned char*>(VarArrayLock(bytes));
  EXPECT_EQ(raw[1], 7);
  EXPECT_EQ(raw[2], 255);
  raw[3] = 42;
  ExpectRaise<EVariantArrayLockedError>([&] { VarArrayRedim(bytes, 10); }, "Variant or safe array is locked",
                                        "locked");
  Variant copy = bytes;  // a copy is a new, unlocked array
  VarArrayRedim(copy, 5);
  VarArrayUnlock(bytes);
  EXPECT_EQ(bytes.GetElement({3}).AsInteger(), 42);
  // Growing adds cells that read as 0.
  VarArrayRedim(bytes, 5);
  EXPECT_EQ(bytes.GetElement({5}).AsInteger(), 0);

  // For each element kind, PutElement converts the value into that kind, and the untouched first
  // cell also reads back with the array's kind.
  struct Case {
    TVarType Type;
    Variant Put;
    Variant Expected;
  } cases[] = {
      {varInteger, "12", 12},
      {varDouble, 1, 1.0},
      {varBoolean, "true", true},
      {varCurrency, 1.5, Currency::FromScaled(15000)},
      {varDate, "2024/3/5", EncodeDate(2024, 3, 5)},
      {varOleStr, 5, u"5"},
      {varInt64, "9000000000", int64_t{9000000000}},
      {varSingle, 0.5, 0.5f},
  };
  for (const Case& c : cases) {
    Variant a = VarArrayCreate({1, 2}, c.Type);
    a.PutElement({2}, c.Put);
    Variant got = a.GetElement({2});
    EXPECT_EQ(got.VarType(), c.Type) << VarTypeAsText(c.Type);
    EXPECT_TRUE(VarSameValue(got, c.Expected)) << VarTypeAsText(c.Type);
    EXPECT_EQ(a.GetElement({1}).VarType(), c.Type) << "initial element of " << VarTypeAsText(c.Type);
  }
}

// ---- automation references ------------------------------------------------------

class TCountedObject : public IDispatch {
 public:
  // An automation object that counts its own references and sets the caller's flag when it is
  // deleted. Refs starts at 1 for the creator's reference and is public so tests can read it.
  // Destroyed is held by reference, so the flag must outlive the object.
  explicit TCountedObject(bool& Destroyed) : FDestroyed(Destroyed) {}
  ~TCountedObject() override { FDestroyed = true; }
  long AddRef() override { return ++Refs; }
  // Deletes the object on the last release. left is taken before the delete, so the return touches
  // no freed memory.
  long Release() override {
    long left = --Refs;
    if (left == 0) delete this;
    return left;
  }
  // "Double" doubles its by-reference argument and returns the old value.
  Variant Invoke(const AnsiString& Name, TInvokeKind Kind, std::vector<Variant>& Args) override {
    // Only a one-argument method call named "Double" is served; anything else raises
    // EVariantDispatchError. Args is a reference, so the doubled value reaches the caller's
    // vector.
    if (Name == "Double" && Kind == TInvokeKind::Method && Args.size() == 1) {
      Variant old = Args[0];
      // Doubles by Variant addition, so 21 becomes 42.
      Args[0] = Args[0] + Args[0];
      return old;
    }
    throw EVariantDispatchError("Unknown name");
  }
  long Refs = 1;

 private:
  bool& FDestroyed;
};

// Attach takes over the object's initial reference without adding one, so Refs stays 1 until v is
// made.
TEST(VariantDispatch, CopiesAddRefAndDestructionReleases) {
  bool destroyed = false;
  auto* object = new TCountedObject(destroyed);
  DispatchPtr owner = DispatchPtr::Attach(object);
  {
    Variant v = object;
    EXPECT_EQ(v.VarType(), varDispatch);
    EXPECT_EQ(object->Refs, 2);
    Variant copy = v;
    EXPECT_EQ(object->Refs, 3);
    // Moving transfers copy's reference, so the count stays 3 and copy holds none.
    Variant moved = std::move(copy);
    EXPECT_EQ(object->Refs, 3);
    EXPECT_EQ(moved.AsDispatch(), object);
    // Each of the two elements adds a reference: 3 → 5.
    Variant list = VarArrayOf({v, v});
    EXPECT_EQ(object->Refs, 5);
    Variant listCopy = list;
    EXPECT_EQ(object->Refs, 5);  // the copy shares the list's elements
    listCopy.PutElement({0}, v);  // until it writes and takes its own
    // listCopy's own two elements add two references, and replacing element 0 with v releases one
    // and adds one: 5 → 7.
    EXPECT_EQ(object->Refs, 7);
    // Dropping listCopy's two elements: 7 → 5.
    listCopy = 0;
    EXPECT_EQ(object->Refs, 5);
    // list's two elements go: 5 → 3.
    VarClear(list);
    EXPECT_EQ(object->Refs, 3);
    // A DispatchPtr converts into a dispatch Variant, adding one reference: 3 → 4.
    Variant fromPtr = owner;
    EXPECT_EQ(object->Refs, 4);
  }
  // Leaving the block releases v, moved and fromPtr, three references. The moved-from copy held
  // none, which leaves owner's 1.
  EXPECT_EQ(object->Refs, 1);
  EXPECT_FALSE(destroyed);
  {
    DispatchPtr second = owner;
    EXPECT_EQ(object->Refs, 2);
  }
  EXPECT_EQ(object->Refs, 1);

  // last holds a reference of its own, so resetting owner leaves the object alive until last is
  // cleared.
  Variant last = owner;
  owner.Reset();
  EXPECT_FALSE(destroyed);
  last = Variant();
  EXPECT_TRUE(destroyed);
}

TEST(VariantDispatch, CallsGoThroughTheHeldReference) {
  bool destroyed = false;
  // Attach keeps the new object's only reference inside server.
  Variant server = DispatchPtr::Attach(new TCountedObject(destroyed));
  std::vector<Variant> args{21};
  // The call goes through the held pointer. It returns the old 21, and the argument vector now
  // holds 42.
  Variant result = server.AsDispatch()->Invoke("Double", TInvokeKind::Method, args);
  EXPECT_EQ(result.AsInteger(), 21);
  EXPECT_EQ(args[0].AsInteger(), 42);
  ExpectRaise<EVariantTypeCastError>([&] { server.AsInteger(); }, CastText("Dispatch", "Integer"),
                                     "dispatch to number");
  ExpectRaise<EVariantTypeCastError>([] { Variant(1).AsDispatch(); }, CastText("Integer", "Dispatch"),
                                     "number to dispatch");
  // An Empty variant gives a null dispatch pointer rather than raising.
  EXPECT_EQ(Variant().AsDispatch(), nullptr);
  // Clearing server drops the last reference, which deletes the object.
  server = Variant();
  EXPECT_TRUE(destroyed);
}

}  // namespace
