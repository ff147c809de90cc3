#pragma once
// The rows of a statement (or a part of them) held column by column, each
// column in its field's own type: whole numbers, decimals scaled by 10,000
// and booleans as 64-bit integers, floats as doubles, texts back to back in
// one byte block in the database code page. This is what providers turn
// into data packets: filling it costs no allocation and no Variant per
// value, where a row set (RowSet.h) holds one Variant per cell.
//
// Rows are written cell by cell, field after field, row after row; a null
// cell only sets its bit, and a column's arrays are filled up to the row a
// value is written to, so every column may change its kind until it sees
// its first value (a computed column takes its kind from its values).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appserver/RowSet.h"

class TColumnRows {
 public:
  struct TColumn {
    std::vector<int64_t> Ints;    // Integer, Boolean (0, 1), Currency (scaled by 10,000)
    std::vector<double> Floats;   // Float
    std::string Text;             // String: the values back to back
    std::vector<uint32_t> Ends;   // String: row r is Text[Ends[r - 1], Ends[r]) (from 0 for row 0)
    std::vector<uint8_t> Nulls;   // bit r set: row r is null; empty while no row is

    bool IsNull(std::size_t Row) const { return Row >> 3 < Nulls.size() && (Nulls[Row >> 3] >> (Row & 7) & 1); }
    std::string_view TextAt(std::size_t Row) const {
      const uint32_t begin = Row ? Ends[Row - 1] : 0;
      return std::string_view(Text).substr(begin, Ends[Row] - begin);
    }
  };

  std::vector<TRowSetField> Fields;

  // Describes the fields (the rows are cleared).
  void SetFields(std::vector<TRowSetField> AFields);
  int FieldCount() const { return static_cast<int>(Fields.size()); }
  std::size_t RowCount() const { return FRows; }
  const TColumn& Column(int Field) const { return FColumns[static_cast<std::size_t>(Field)]; }

  // The cells of the row being written, in field order.
  void AddNull(int Field) {
    TColumn& c = FColumns[static_cast<std::size_t>(Field)];
    if (c.Nulls.size() <= FRows >> 3) c.Nulls.resize((FRows >> 3) + 1, 0);
    c.Nulls[FRows >> 3] |= static_cast<uint8_t>(1u << (FRows & 7));
  }
  void AddInt(int Field, int64_t Value) {
    std::vector<int64_t>& ints = FColumns[static_cast<std::size_t>(Field)].Ints;
    if (ints.size() != FRows) ints.resize(FRows);
    ints.push_back(Value);
  }
  void AddFloat(int Field, double Value) {
    std::vector<double>& floats = FColumns[static_cast<std::size_t>(Field)].Floats;
    if (floats.size() != FRows) floats.resize(FRows);
    floats.push_back(Value);
  }
  // Raises EAppServerError when the column's texts outgrow 4 GB.
  void AddText(int Field, std::string_view Value);
  // A value of any type, converted to the field's kind by the Variant rules
  // (Null and Empty are null); raises what the conversion raises.
  void AddVariant(int Field, const Variant& Value);
  // Ends the row being written.
  void EndRow() { ++FRows; }

  // The column's whole numbers become decimals (a computed column of whole
  // numbers turned out to hold decimals too); its kind becomes Currency.
  void PromoteToCurrency(int Field);
  // Fills every column's arrays up to the last row (after the last row).
  void Complete();

  // The smallest and largest whole number of a column (0 and 0 without one).
  void IntRange(int Field, int64_t& Lowest, int64_t& Highest) const;

  // The rows of a row set (Variant cells converted to the fields' kinds).
  static TColumnRows FromRowSet(const TRowSet& Rows);

 private:
  std::vector<TColumn> FColumns;
  std::size_t FRows = 0;
};
