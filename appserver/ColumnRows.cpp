/*
 * Fills and reads TColumnRows, a column-wise store of a statement's rows. Cells of the current row
 * are written in field order, and EndRow advances FRows. Each Add first pads its column's array up
 * to the current row, so cells skipped as null leave a zero or an empty text slot. Complete pads
 * every column once more after the last row, so each array can then be indexed by row.
 */
#include "appserver/ColumnRows.h"

#include <algorithm>
#include <limits>

#include "appserver/AppServerErrors.h"

void TColumnRows::SetFields(std::vector<TRowSetField> AFields) {
  Fields = std::move(AFields);
  // The arrays keep their memory for the next part of the same statement.
  FColumns.resize(Fields.size());
  for (TColumn& c : FColumns) {
    c.Ints.clear();
    c.Floats.clear();
    c.Text.clear();
    c.Ends.clear();
    c.Nulls.clear();
  }
  FRows = 0;
}

void TColumnRows::AddText(int Field, std::string_view Value) {
  TColumn& c = FColumns[static_cast<std::size_t>(Field)];
  const uint32_t last = c.Ends.empty() ? 0 : c.Ends.back();
  // Pads rows that got no text. Rows 0 "ab", 1 null, 2 "c": Ends [2] becomes [2, 2] before "c",
  // and then Text is "abc" and Ends [2, 2, 3].
  if (c.Ends.size() != FRows) c.Ends.resize(FRows, last);
  // Data packets address a column's texts with 32-bit offsets.
  if (Value.size() > std::numeric_limits<uint32_t>::max() - c.Text.size())
    throw EAppServerError("The texts of column " + Fields[static_cast<std::size_t>(Field)].Name +
                          " are larger than 4 GB");
  c.Text.append(Value);
  c.Ends.push_back(static_cast<uint32_t>(c.Text.size()));
}

void TColumnRows::AddVariant(int Field, const Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) {
    AddNull(Field);
    return;
  }
  // Currency is stored as its scaled integer and booleans as 0 or 1, as the Ints comment of
  // TColumn describes.
  switch (Fields[static_cast<std::size_t>(Field)].Kind) {
    case TFieldKind::String: AddText(Field, Value.AsString()); break;
    case TFieldKind::Integer: AddInt(Field, Value.AsInt64()); break;
    case TFieldKind::Currency: AddInt(Field, Value.AsCurrency().Scaled); break;
    case TFieldKind::Float: AddFloat(Field, Value.AsFloat()); break;
    case TFieldKind::Boolean: AddInt(Field, Value.AsBoolean() ? 1 : 0); break;
  }
}

void TColumnRows::PromoteToCurrency(int Field) {
  TColumn& c = FColumns[static_cast<std::size_t>(Field)];
  // Every stored whole number, null padding included, is multiplied by Currency::Scale: 3 becomes
  // 30000, the scaled form that AddVariant stores for Currency.
  for (int64_t& v : c.Ints) v *= Currency::Scale;
  Fields[static_cast<std::size_t>(Field)].Kind = TFieldKind::Currency;
}

void TColumnRows::Complete() {
  for (std::size_t f = 0; f < Fields.size(); ++f) {
    TColumn& c = FColumns[f];
    switch (Fields[f].Kind) {
      // Trailing rows without text repeat the last end and so read as empty ranges.
      case TFieldKind::String: c.Ends.resize(FRows, c.Ends.empty() ? 0 : c.Ends.back()); break;
      case TFieldKind::Float: c.Floats.resize(FRows); break;
      default: c.Ints.resize(FRows); break;
    }
    // The null bitmap grows only if some row was null; left empty, IsNull reads every row as not
    // null.
    if (!c.Nulls.empty()) c.Nulls.resize((FRows + 7) / 8, 0);
  }
}

void TColumnRows::IntRange(int Field, int64_t& Lowest, int64_t& Highest) const {
  const std::vector<int64_t>& ints = Column(Field).Ints;
  Lowest = Highest = 0;
  // An all-null or empty column reports 0 and 0, not the int64 extremes.
  if (ints.empty()) return;
  auto [low, high] = std::minmax_element(ints.begin(), ints.end());
  Lowest = *low;
  Highest = *high;
}

TColumnRows TColumnRows::FromRowSet(const TRowSet& Rows) {
  TColumnRows out;
  out.SetFields(Rows.Fields);
  for (int r = 0; r < Rows.RowCount(); ++r) {
    for (int f = 0; f < Rows.FieldCount(); ++f) out.AddVariant(f, Rows.Value(r, f));
    out.EndRow();
  }
  out.Complete();
  return out;
}
