/*
 * Holds rows column by column. Fixed-width kinds keep their values packed in Fixed at Row*Width.
 * Bytes columns keep all texts back to back in Text, where row r spans Offsets[r] to Offsets[r+1],
 * and Changed holds texts that could not be rewritten in place. A column's null bitmap stays empty
 * until some row is null. Rows are added null by AppendRow and then filled by the setters, or
 * copied in bulk by AppendRows.
 */
#include "platform/db/RecordStore.h"

#include <cstring>
#include <limits>

// Bytes and any unlisted kind get 0, since their values do not live in Fixed.
uint8_t TRecordStore::WidthOf(TStorageKind Kind) {
  switch (Kind) {
    case TStorageKind::Int32: return 4;
    case TStorageKind::Int64: case TStorageKind::Double: case TStorageKind::Scaled: return 8;
    case TStorageKind::Bool: return 1;
    default: return 0;
  }
}

// An empty Nulls means no row is null, so clearing a bit does nothing and the bitmap is allocated
// only when a row first becomes null. For example, row 10 is bit 2 of byte 1.
void TRecordStore::TColumn::SetNullBit(uint32_t Row, bool Null, uint32_t RowCount) {
  if (Nulls.empty()) {
    if (!Null) return;
    Nulls.assign((RowCount + 7) / 8, 0);
  }
  if (Null)
    Nulls[Row >> 3] |= static_cast<uint8_t>(1u << (Row & 7));
  else
    Nulls[Row >> 3] &= static_cast<uint8_t>(~(1u << (Row & 7)));
}

void TRecordStore::Clear() {
  FColumns.clear();
  FRowCount = 0;
  FBlocks.clear();
  FBlockBytes = 0;
}

// The block goes back to kw_memory::FreeLarge once its last shared pointer is released. Its size
// is added to FBlockBytes for MemoryUsed.
char* TRecordStore::AllocateBlock(size_t Size) {
  std::shared_ptr<char> block(static_cast<char*>(kw_memory::AllocateLarge(Size)), kw_memory::FreeLarge);
  FBlocks.push_back(block);
  FBlockBytes += Size;
  return block.get();
}

// Unlike Clear, this keeps each column's kind and width so that rows can be added again.
void TRecordStore::ClearRows() {
  for (TColumn& c : FColumns) {
    TColumn fresh;
    fresh.Kind = c.Kind;
    fresh.Width = c.Width;
    c = std::move(fresh);
  }
  FRowCount = 0;
  FBlocks.clear();
  FBlockBytes = 0;
}

int TRecordStore::AddColumn(TStorageKind Kind) {
  TColumn c;
  c.Kind = Kind;
  c.Width = WidthOf(Kind);
  if (FRowCount) {
    // Existing rows get nulls in the new column.
    c.Fixed.resize(size_t{FRowCount} * c.Width);
    if (Kind == TStorageKind::Bytes) c.Offsets.assign(FRowCount + 1, 0);
    c.Nulls.assign((FRowCount + 7) / 8, 0xFF);
  }
  FColumns.push_back(std::move(c));
  return static_cast<int>(FColumns.size()) - 1;
}

uint32_t TRecordStore::AppendRow() {
  if (FRowCount == std::numeric_limits<uint32_t>::max()) DatabaseError("Too many records");
  const uint32_t row = FRowCount++;
  for (TColumn& c : FColumns) {
    if (c.Kind == TStorageKind::Bytes)
      c.Offsets.push_back(c.Offsets.back());
    else
      c.Fixed.resize(c.Fixed.size() + c.Width);
    // The bitmap gains a byte each time the row count passes a multiple of 8; the ninth row needs
    // a second byte. Each new row is then marked null until a setter writes it.
    if (c.Nulls.size() * 8 < FRowCount) {
      if (c.Nulls.empty()) c.Nulls.assign((FRowCount + 7) / 8, 0);
      else c.Nulls.resize((FRowCount + 7) / 8, 0);
    }
    c.SetNullBit(row, true, FRowCount);
  }
  return row;
}

uint32_t TRecordStore::AppendRowOf(const TRecordStore& Other, uint32_t Row) {
  const uint32_t to = AppendRow();
  for (int col = 0; col < ColumnCount(); ++col) {
    // The new row starts null, so null cells are simply skipped. Columns are matched by index, and
    // every kind other than Double and Bytes is copied through GetInt/SetInt.
    if (Other.IsNull(Row, col)) continue;
    switch (Other.Column(col).Kind) {
      case TStorageKind::Double: SetDouble(to, col, Other.GetDouble(Row, col)); break;
      case TStorageKind::Bytes: SetBytes(to, col, Other.GetBytes(Row, col)); break;
      default: SetInt(to, col, Other.GetInt(Row, col)); break;
    }
  }
  return to;
}

void TRecordStore::AppendRows(const TRecordStore& Other) {
  if (Other.FRowCount == 0) return;
  if (Other.ColumnCount() != ColumnCount()) DatabaseError("The records do not have the data set's columns");
  for (int i = 0; i < ColumnCount(); ++i)
    if (Other.FColumns[i].Kind != FColumns[i].Kind) DatabaseError("The records do not have the data set's columns");
  if (Other.FRowCount > std::numeric_limits<uint32_t>::max() - FRowCount) DatabaseError("Too many records");
  const uint32_t first = FRowCount, total = FRowCount + Other.FRowCount;
  for (int i = 0; i < ColumnCount(); ++i) {
    TColumn& c = FColumns[i];
    const TColumn& o = Other.FColumns[i];
    if (c.Kind == TStorageKind::Bytes) {
      const uint64_t base = c.Text.size();
      if (base + o.Text.size() > std::numeric_limits<uint32_t>::max())
        DatabaseError("The texts of a column exceed 4 GB");
      c.Text.append(o.Text.begin(), o.Text.end());
      c.Offsets.reserve(size_t{total} + 1);
      // Other's offsets are shifted by this column's text length: with 100 bytes held, Other's row
      // ending at 5 ends at 105 here. Changed texts move with their rows, so Other's row 3 becomes
      // row first+3.
      for (uint32_t r = 1; r <= Other.FRowCount; ++r) c.Offsets.push_back(static_cast<uint32_t>(base + o.Offsets[r]));
      for (const auto& [row, text] : o.Changed) c.Changed[first + row] = text;
    } else {
      c.Fixed.append(o.Fixed.begin(), o.Fixed.end());
    }
    // When neither store has a null, the bitmap stays empty. Otherwise it is widened with zero
    // bits, and Other's null rows are set at their new numbers.
    if (!c.Nulls.empty() || !o.Nulls.empty()) {
      c.Nulls.resize((size_t{total} + 7) / 8, 0);
      for (uint32_t r = 0; r < Other.FRowCount; ++r)
        if (o.IsNull(r)) c.Nulls[(first + r) >> 3] |= static_cast<uint8_t>(1u << ((first + r) & 7));
    }
  }
  FRowCount = total;
}

int64_t TRecordStore::GetInt(uint32_t Row, int Col) const {
  const TColumn& c = FColumns[Col];
  const unsigned char* p = c.Fixed.data() + size_t{Row} * c.Width;
  switch (c.Kind) {
    // Int32 values are sign-extended, and memcpy reads the bytes regardless of alignment.
    case TStorageKind::Int32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TStorageKind::Bool:
      return *p ? 1 : 0;
    default: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
}

double TRecordStore::GetDouble(uint32_t Row, int Col) const {
  const TColumn& c = FColumns[Col];
  double v;
  std::memcpy(&v, c.Fixed.data() + size_t{Row} * 8, 8);
  return v;
}

std::string_view TRecordStore::GetBytes(uint32_t Row, int Col) const {
  const TColumn& c = FColumns[Col];
  // A text held in Changed takes precedence over the bytes still in Text for that row.
  if (!c.Changed.empty()) {
    auto it = c.Changed.find(Row);
    if (it != c.Changed.end()) return it->second;
  }
  return std::string_view(c.Text.data() + c.Offsets[Row], c.Offsets[Row + 1] - c.Offsets[Row]);
}

void TRecordStore::SetNull(uint32_t Row, int Col) {
  TColumn& c = FColumns[Col];
  c.SetNullBit(Row, true, FRowCount);
  // The Fixed bytes are left as they are; only the null bit changes and, for Bytes, the rewritten
  // text is dropped.
  if (c.Kind == TStorageKind::Bytes) c.Changed.erase(Row);
}

void TRecordStore::SetInt(uint32_t Row, int Col, int64_t Value) {
  TColumn& c = FColumns[Col];
  unsigned char* p = c.Fixed.data() + size_t{Row} * c.Width;
  // Int32 keeps only the low 32 bits of Value, and Bool stores 1 for any nonzero value.
  switch (c.Kind) {
    case TStorageKind::Int32: {
      int32_t v = static_cast<int32_t>(Value);
      std::memcpy(p, &v, 4);
      break;
    }
    case TStorageKind::Bool:
      *p = Value ? 1 : 0;
      break;
    default:
      std::memcpy(p, &Value, 8);
  }
  c.SetNullBit(Row, false, FRowCount);
}

void TRecordStore::SetDouble(uint32_t Row, int Col, double Value) {
  TColumn& c = FColumns[Col];
  std::memcpy(c.Fixed.data() + size_t{Row} * 8, &Value, 8);
  c.SetNullBit(Row, false, FRowCount);
}

void TRecordStore::SetBytes(uint32_t Row, int Col, std::string_view Value) {
  TColumn& c = FColumns[Col];
  // Only the newest row whose text ends the buffer is rewritten in place, as happens right after
  // AppendRow, when both of its offsets equal Text.size(). Any other row goes into Changed, and
  // its old bytes stay in Text unused. The size check keeps the offsets within uint32_t.
  const bool last = Row + 1 == FRowCount && c.Offsets[Row + 1] == c.Text.size();
  if (last && c.Text.size() - (c.Offsets[Row + 1] - c.Offsets[Row]) + Value.size() <=
                  std::numeric_limits<uint32_t>::max()) {
    // The newest row sits at the end of the block: rewrite it there, which
    // is how rows of a local data set are filled in.
    c.Text.resize(c.Offsets[Row]);
    c.Text.append(Value.data(), Value.data() + Value.size());
    c.Offsets[Row + 1] = static_cast<uint32_t>(c.Text.size());
    c.Changed.erase(Row);
  } else {
    c.Changed[Row] = AnsiString(Value);
  }
  c.SetNullBit(Row, false, FRowCount);
}

size_t TRecordStore::MemoryUsed() const {
  // Borrowed columns count through their block.
  size_t total = FColumns.capacity() * sizeof(TColumn) + FBlockBytes;
  auto owned = [](const auto& V) { return V.Borrowed() ? 0 : V.capacity() * sizeof(V[0]); };
  for (const TColumn& c : FColumns) {
    total += owned(c.Fixed) + owned(c.Text) + owned(c.Offsets) + c.Nulls.capacity();
    for (const auto& [row, text] : c.Changed) total += sizeof(row) + text.capacity() + 32;
  }
  return total;
}
