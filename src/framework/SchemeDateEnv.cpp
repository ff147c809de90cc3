/*
 * Reads and writes the date-environment rows of a condition scheme and moves dates by their rules.
 * Parse splits a row's text at DateEnvSep and builds each rule from five fields through RuleAt;
 * Text writes the same order back, so a parsed row gives an equal text. Bounded clamps every rule,
 * whether read or applied. Apply hands the clamped values to RelativeDate8 as text.
 */
#include "src/framework/SchemeDateEnv.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Variant.h"
#include "src/report/LibStrsDates.h"

namespace {

// A field past the end reads as empty, so a short row still parses.
AnsiString FieldAt(const std::vector<AnsiString>& F, size_t Index) {
  return Index < F.size() ? F[Index] : AnsiString();
}

// Reads the five fields var, a, u, m, b from First on; only "Y" makes the rule variable, and a
// missing or non-numeric amount reads as 0.
TDateEnvRule RuleAt(const std::vector<AnsiString>& F, size_t First) {
  TDateEnvRule R;
  R.Variable = FieldAt(F, First) == "Y";
  R.Amount = StrToIntDef(FieldAt(F, First + 1), 0);
  R.Unit = StrToIntDef(FieldAt(F, First + 2), 0);
  R.Mode = StrToIntDef(FieldAt(F, First + 3), 0);
  R.Offset = StrToIntDef(FieldAt(F, First + 4), 0);
  return R.Bounded();
}

AnsiString RuleText(const TDateEnvRule& R) {
  const char Sep[2] = {DateEnvSep, 0};
  return AnsiString(R.Variable ? "Y" : "N") + Sep + IntToStr(R.Amount) + Sep + IntToStr(R.Unit) + Sep +
         IntToStr(R.Mode) + Sep + IntToStr(R.Offset);
}

// A "yyyymm" value counts as a month when adding day "01" gives a real date.
bool IsMonth(const AnsiString& Date) { return Date.size() == 6 && Date8ToDate(Date + "01").Value != 0; }

}  // namespace

// Example: "a", DateEnvSep, DateEnvSep, "b" gives "a", "", "b"; a trailing separator gives an
// empty last field and an empty text gives one empty field.
std::vector<AnsiString> SplitFields(const AnsiString& Text, char Separator) {
  std::vector<AnsiString> Out;
  size_t Start = 0;
  for (;;) {
    const size_t At = Text.find(Separator, Start);
    Out.push_back(Text.substr(Start, At == AnsiString::npos ? AnsiString::npos : At - Start));
    if (At == AnsiString::npos) return Out;
    Start = At + 1;
  }
}

// Example: Amount 150 becomes 99, Offset -1200 becomes -999, Unit 2 becomes 0 and Mode 3 becomes
// 0.
TDateEnvRule TDateEnvRule::Bounded() const {
  TDateEnvRule R = *this;
  R.Amount = std::clamp(Amount, -AmountLimit, AmountLimit);
  R.Offset = std::clamp(Offset, -OffsetLimit, OffsetLimit);
  if (R.Unit != 1) R.Unit = 0;
  if (R.Mode < 0 || R.Mode > 2) R.Mode = 0;
  return R;
}

AnsiString TDateEnvRule::Apply(const AnsiString& Date) const {
  if (!Variable || (Amount == 0 && Mode == 0 && Offset == 0)) return Date;
  const bool Day = Date.size() == 8 && Date8ToDate(Date).Value != 0;
  if (!Day && !IsMonth(Date)) return Date;
  const TDateEnvRule R = Bounded();
  AnsiString Result = RelativeDate8(Date, IntToStr(R.Amount), R.Unit == 1 ? "1" : "0", IntToStr(R.Mode),
                                    IntToStr(R.Offset));
  // An empty answer from RelativeDate8 leaves the date unchanged.
  return Result.empty() ? Date : Result;
}

TDateEnvRow TDateEnvRow::Range(const AnsiString& Component) {
  TDateEnvRow Row;
  Row.IsRange = true;
  Row.Component = Component;
  return Row;
}

TDateEnvRow TDateEnvRow::Single(const AnsiString& Component) {
  TDateEnvRow Row;
  Row.Component = Component;
  return Row;
}

TDateEnvRow TDateEnvRow::Parse(const AnsiString& Text) {
  const std::vector<AnsiString> F = SplitFields(Text, DateEnvSep);
  TDateEnvRow Row;
  // Only "0" marks a range; any other kind, an empty one included, reads as a single field.
  Row.IsRange = FieldAt(F, 0) == "0";
  Row.Component = FieldAt(F, 1);
  Row.Begin = RuleAt(F, 2);
  if (Row.IsRange)
    Row.End = RuleAt(F, 7);
  else
    Row.SingleTail = FieldAt(F, 7);
  return Row;
}

AnsiString TDateEnvRow::Text() const {
  const char Sep[2] = {DateEnvSep, 0};
  AnsiString T = AnsiString(IsRange ? "0" : "1") + Sep + Component + Sep + RuleText(Begin) + Sep;
  return IsRange ? T + RuleText(End) + Sep + "D" : T + SingleTail;
}
