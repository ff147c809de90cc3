/*
 * Derives from a report's SELECT statement one that counts the rows of each group, or returns
 * empty when the statement's shape is not understood. TTopLevel marks once which characters lie
 * outside quotes and parentheses, and its searches and comma split look only at those marks. Each
 * select item is read into an expression and a name, and each field is looked up by name for its
 * expression. The FROM and WHERE text is copied up to the last top-level ORDER BY.
 */
#include "src/format/GroupLineStatement.h"

#include <cctype>
#include <optional>

#include "platform/rtl/AnsiText.h"

namespace {

// A keyword only matches where the characters on both sides are not of this kind, so ORDERS or
// ORDER_NO never match ORDER.
bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$' || C == '#'; }

// The statement cut into its top-level parts: what lies inside quotes or
// parentheses is never taken for a keyword or a separator.
class TTopLevel {
 public:
  // A '(' raises the depth before its mark and a ')' lowers it after, so both brackets count as
  // inside. Quotes and what they enclose stay unmarked, and so does all text after an unclosed
  // quote.
  explicit TTopLevel(const AnsiString& Text) : FText(Text), FTop(Text.size(), false) {
    int Depth = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
      const char C = Text[i];
      if (C == '\'' || C == '"') {
        // A quoted text or name; a doubled quote stays inside.
        size_t j = i + 1;
        while (j < Text.size() && !(Text[j] == C && (j + 1 >= Text.size() || Text[j + 1] != C))) j += Text[j] == C ? 2 : 1;
        // In 'it''s' the doubled quote is stepped over two characters at a time, so i lands on the
        // final quote.
        i = j;
        continue;
      }
      if (C == '(') ++Depth;
      if (Depth == 0) FTop[i] = true;
      if (C == ')' && Depth > 0) --Depth;
    }
  }

  // Where the keyword Word (one word, any case) starts at the top level,
  // from From on; npos when it is not there.
  size_t Find(const char* Word, size_t From = 0) const {
    const size_t Length = std::char_traits<char>::length(Word);
    for (size_t i = From; i + Length <= FText.size(); ++i) {
      if (!FTop[i] || (i > 0 && IsWordChar(FText[i - 1]))) continue;
      if (i + Length < FText.size() && IsWordChar(FText[i + Length])) continue;
      if (SameText(FText.substr(i, Length), Word)) return i;
    }
    return AnsiString::npos;
  }
  // The last top-level "ORDER BY" (blanks between the two words).
  size_t FindOrderBy(size_t& ListStart) const {
    size_t Found = AnsiString::npos;
    // Every ORDER is tried, and the last one followed by BY wins; ListStart is left just after
    // that BY.
    for (size_t At = Find("ORDER"); At != AnsiString::npos; At = Find("ORDER", At + 1)) {
      size_t j = At + 5;
      while (j < FText.size() && std::isspace(static_cast<unsigned char>(FText[j]))) ++j;
      if (j + 2 <= FText.size() && SameText(FText.substr(j, 2), "BY") &&
          (j + 2 == FText.size() || !IsWordChar(FText[j + 2]))) {
        Found = At;
        ListStart = j + 2;
      }
    }
    return Found;
  }
  // The top-level comma-separated items of [From, To), trimmed.
  std::vector<AnsiString> Items(size_t From, size_t To) const {
    std::vector<AnsiString> Result;
    size_t Start = From;
    // Reaching i == To closes the last item. The comma in COALESCE(a, b) is not top level and does
    // not split.
    for (size_t i = From; i <= To; ++i)
      if (i == To || (FTop[i] && FText[i] == ',')) {
        Result.push_back(Trim(FText.substr(Start, i - Start)));
        Start = i + 1;
      }
    return Result;
  }

 private:
  const AnsiString& FText;
  std::vector<bool> FTop;
};

// A select item's expression and the name its column gets.
struct TSelectItem {
  AnsiString Expression;
  AnsiString Name;
};

TSelectItem ReadSelectItem(const AnsiString& Item) {
  TTopLevel Top(Item);
  size_t As = AnsiString::npos;
  for (size_t At = Top.Find("AS"); At != AnsiString::npos; At = Top.Find("AS", At + 1)) As = At;
  if (As != AnsiString::npos) return {Trim(Item.substr(0, As)), Trim(Item.substr(As + 2))};
  // A plain column, perhaps qualified: its name is after the last ".".
  for (char C : Item)
    if (!IsWordChar(C) && C != '.') return {Item, AnsiString()};
  // Only names made of word characters and dots reach here, so v.Code is named Code. An unaliased
  // SUM(x) was given an empty name above.
  const size_t Dot = Item.rfind('.');
  return {Item, Dot == AnsiString::npos ? Item : Item.substr(Dot + 1)};
}

// A term of ORDER BY without ASC or DESC.
AnsiString OrderTermName(const AnsiString& Term) {
  AnsiString Name = Term;
  // Only a direction after a blank is removed, so 'v.Date DESC' gives Date.
  for (const char* Direction : {" ASC", " DESC"}) {
    const size_t Length = std::char_traits<char>::length(Direction);
    if (Name.size() > Length && SameText(Name.substr(Name.size() - Length), Direction))
      Name = Trim(Name.substr(0, Name.size() - Length));
  }
  const size_t Dot = Name.rfind('.');
  return Dot == AnsiString::npos ? Name : Name.substr(Dot + 1);
}

}  // namespace

AnsiString GroupLineStatement(const AnsiString& Sql, const std::vector<AnsiString>& Fields) {
  if (Fields.empty()) return {};
  TTopLevel Top(Sql);
  const size_t Select = Top.Find("SELECT");
  if (Select == AnsiString::npos || !Trim(Sql.substr(0, Select)).empty()) return {};
  const size_t From = Top.Find("FROM", Select);
  if (From == AnsiString::npos) return {};
  // These words refuse the statement wherever they stand at the top level, not only right after
  // SELECT.
  for (const char* Refused : {"DISTINCT", "TOP", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "LIMIT", "OFFSET"})
    if (Top.Find(Refused) != AnsiString::npos) return {};
  size_t OrderList = 0;
  const size_t Order = Top.FindOrderBy(OrderList);
  const size_t FromEnd = Order == AnsiString::npos ? Sql.size() : Order;
  if (Order != AnsiString::npos && Order < From) return {};

  std::vector<TSelectItem> Items;
  for (const AnsiString& Item : Top.Items(Select + 6, From)) Items.push_back(ReadSelectItem(Item));
  AnsiString Columns, Groups, GroupNames;
  for (const AnsiString& Field : Fields) {
    std::optional<AnsiString> Expression;
    for (const TSelectItem& Item : Items)
      if (SameText(Item.Name, Field)) {
        Expression = Item.Expression;
        break;
      }
    if (!Expression) return {};
    Columns += *Expression + " AS " + Field + ", ";
    Groups += (Groups.empty() ? "" : ", ") + *Expression;
    GroupNames += (GroupNames.empty() ? "" : ", ") + Field;
  }
  AnsiString OrderBy = GroupNames;
  if (Order != AnsiString::npos) {
    const std::vector<AnsiString> Terms = Top.Items(OrderList, Sql.size());
    bool OnlyGroupFields = !Terms.empty();
    for (const AnsiString& Term : Terms) {
      bool Known = false;
      for (const AnsiString& Field : Fields) Known = Known || SameText(OrderTermName(Term), Field);
      OnlyGroupFields = OnlyGroupFields && Known;
    }
    // The report's terms are kept as written, with their qualifiers and directions.
    if (OnlyGroupFields) {
      OrderBy.clear();
      for (const AnsiString& Term : Terms) OrderBy += (OrderBy.empty() ? "" : ", ") + Term;
    }
  }
  // For SELECT v.No AS VNo, v.Amt FROM V v WHERE x=1 ORDER BY VNo DESC with field VNo, the result
  // is SELECT v.No AS VNo, COUNT(*) AS KWLINES FROM V v WHERE x=1 GROUP BY v.No ORDER BY VNo DESC.
  return "SELECT " + Columns + "COUNT(*) AS " + kGroupLinesColumn + " " + Trim(Sql.substr(From, FromEnd - From)) +
         " GROUP BY " + Groups + " ORDER BY " + OrderBy;
}
