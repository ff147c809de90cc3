#pragma once
// The date environment of a condition scheme: instead of the date a field
// showed when the scheme was saved, a scheme may keep a date computed from it
// by a rule ("first day of last month"), so that the saved scheme stays
// useful on another day. The save dialog keeps one row per date field of the
// window; each row is a text of fields separated by the character 3:
//
//   range panel:  "0" name  begin: var a u m b  end: var a u m b  "D"
//   single field: "1" name  var a u m b  "D"
//
// var "Y"/"N"; a the first amount (-99..99); u the unit (0 week, 1 month);
// m the mode (0 add, 1 first day, 2 last day); b the second amount
// (-999..999).

#include <vector>

#include "platform/rtl/AnsiStrings.h"

inline constexpr char DateEnvSep = '\x03';

// The fields of a scheme text between the separators, empty ones included
// (a text without a separator is one field).
std::vector<AnsiString> SplitFields(const AnsiString& Text, char Separator);

// One side of a row: how a date is moved.
struct TDateEnvRule {
  bool Variable = false;
  int Amount = 0;  // weeks or months away
  int Unit = 0;    // 0 week, 1 month
  int Mode = 0;    // 0 add, 1 first day, 2 last day
  int Offset = 0;  // days added in mode 0

  static constexpr int AmountLimit = 99;
  static constexpr int OffsetLimit = 999;
  // The rule with its amounts held to their limits and unit and mode to
  // their values (anything else reads as 0).
  TDateEnvRule Bounded() const;
  // Date ("yyyymmdd", or "yyyymm" for a year-month field) moved by the rule.
  // A rule that is not variable, or whose amount, mode and offset are all 0,
  // gives the date as it is; so does a date that is neither a real date nor
  // a month, as a rule can only make a wrong date worse.
  AnsiString Apply(const AnsiString& Date) const;
};

class TDateEnvRow {
 public:
  // A new row, not variable, all amounts 0.
  static TDateEnvRow Range(const AnsiString& Component);
  static TDateEnvRow Single(const AnsiString& Component);
  // Reads a row's text. Missing or unreadable fields read as "not variable"
  // and 0, so a damaged row gives the entered dates back unchanged.
  static TDateEnvRow Parse(const AnsiString& Text);
  AnsiString Text() const;

  bool IsRange = false;
  AnsiString Component;
  TDateEnvRule Begin;  // the single field's rule for a single row
  TDateEnvRule End;
  // Field 8 of a single row ("D" as made); any other text leaves only the
  // first amount to edit.
  AnsiString SingleTail = "D";
};
