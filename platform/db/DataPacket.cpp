/*
 * Builds, writes and reads data packets. TDataPacketWriter collects values row by row into a
 * column-wise TRecordStore. FNext names the column that takes the next value, each Add call
 * converts its value to that column's storage kind and appends it, and Advance closes the row
 * after its last column. Finish writes the packet, while FinishObject moves the records into a
 * TDataPacketObject. WriteDataPacket first copies a store into a fresh one when rows are picked or
 * texts were changed, then writes the header, the column descriptions and each column's null map
 * and values. ReadDataPacket checks every column before it copies them all into one block that the
 * store borrows.
 */
#include "platform/db/DataPacket.h"

#include <cstring>
#include <limits>

#include "platform/com/Marshal.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace {

// Checked first on read; a packet with other leading bytes or another version byte is rejected.
constexpr char Magic[4] = {'K', 'W', 'D', 'P'};
constexpr uint8_t PacketVersion = 1;
// Upper bounds used only when reading: column count and the length of each name and label.
constexpr uint32_t MaxColumns = 4096;
constexpr size_t MaxNameLength = 1024;

template <class T>
void PushFixed(TRecordStore::TColumn& C, T Value) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&Value);
  C.Fixed.append(bytes, bytes + sizeof(T));
}

void PushInt(TRecordStore::TColumn& C, int64_t Value) {
  switch (C.Kind) {
    case TStorageKind::Int32:
      // Int32 columns reject out-of-range values, e.g. 3000000000 raises. Bool keeps one byte of 0
      // or 1, and the other kinds keep all 64 bits.
      if (Value < INT32_MIN || Value > INT32_MAX) throw EVariantOverflowError("Arithmetic overflow");
      PushFixed(C, static_cast<int32_t>(Value));
      break;
    case TStorageKind::Bool: PushFixed(C, static_cast<uint8_t>(Value != 0)); break;
    default: PushFixed(C, Value); break;
  }
}

void PushText(TRecordStore::TColumn& C, std::string_view Value) {
  // Offsets are 32-bit, so the check runs before appending and the column stays unchanged when it
  // fails.
  if (C.Text.size() + Value.size() > std::numeric_limits<uint32_t>::max())
    DatabaseError("Data packet column larger than 4 GB");
  C.Text.append(Value.data(), Value.data() + Value.size());
  // One end offset per value; value r lies between Offsets[r] and Offsets[r + 1], as the writer
  // and reader read them.
  C.Offsets.push_back(static_cast<uint32_t>(C.Text.size()));
}

}  // namespace

// ---- Writer ---------------------------------------------------------------------

int TDataPacketWriter::AddColumn(const AnsiString& Name, TFieldType Type, int Size,
                                 const AnsiString& DisplayLabel, bool Required) {
  // Columns are fixed once a value was added: a finished row or a nonzero FNext both count.
  if (FStore.RowCount() || FNext) DatabaseError("Columns must be declared before the first row");
  TStorageKind kind = StorageOf(Type);
  if (kind == TStorageKind::None)
    DatabaseError(Format("Field '%s' is of an unsupported type (%s)", {Name, AnsiString(FieldTypeName(Type))}));
  TPacketColumn c;
  c.Name = Name;
  c.DataType = Type;
  c.Size = Size;
  c.DisplayLabel = DisplayLabel;
  c.Required = Required;
  FColumns.push_back(std::move(c));
  // The store's index for the column, which equals its place in FColumns because both grow
  // together.
  return FStore.AddColumn(kind);
}

void TDataPacketWriter::Advance() {
  // With 3 columns, the third value brings FNext back to 0 and adds one row, so RowCount counts
  // only complete rows.
  if (++FNext == ColumnCount()) {
    FNext = 0;
    FStore.SetRowCount(FStore.RowCount() + 1);
  }
}

int TDataPacketWriter::NextColumn(TStorageKind& Kind) {
  // Gives the column without advancing. Each caller advances only after its push, so a conversion
  // that raises leaves the row position where it was.
  if (FColumns.empty()) DatabaseError("Data packet has no columns");
  int col = FNext;
  Kind = FStore.Column(col).Kind;
  return col;
}


void TDataPacketWriter::AddNull() {
  TStorageKind kind;
  int col = NextColumn(kind);
  TRecordStore::TColumn& c = FStore.Column(col);
  // The row being filled, because RowCount counts only complete rows.
  const uint32_t row = FStore.RowCount();
  // A null still takes its slot (an empty text or Width zero bytes), so values stay at their row
  // numbers.
  if (kind == TStorageKind::Bytes)
    PushText(c, {});
  else
    c.Fixed.resize(c.Fixed.size() + c.Width);
  // The bitmap grows only in columns that get a null. For row 9 it becomes 2 bytes and bit 1 of
  // byte 1 is set.
  if (c.Nulls.size() * 8 <= row) c.Nulls.resize(row / 8 + 1, 0);
  c.Nulls[row >> 3] |= static_cast<uint8_t>(1u << (row & 7));
  Advance();
}

void TDataPacketWriter::AddInteger(int64_t Value) {
  TStorageKind kind;
  int col = NextColumn(kind);
  TRecordStore::TColumn& c = FStore.Column(col);
  switch (kind) {
    case TStorageKind::Double: PushFixed(c, static_cast<double>(Value)); break;
    // Scaled columns keep the value times Currency::Scale, and text columns keep its decimal text.
    case TStorageKind::Scaled: PushFixed(c, Value * Currency::Scale); break;
    case TStorageKind::Bytes: PushText(c, IntToStr(static_cast<long long>(Value))); break;
    default: PushInt(c, Value); break;
  }
  Advance();
}

void TDataPacketWriter::AddFloat(double Value) {
  TStorageKind kind;
  int col = NextColumn(kind);
  TRecordStore::TColumn& c = FStore.Column(col);
  switch (kind) {
    case TStorageKind::Double: PushFixed(c, Value); break;
    case TStorageKind::Scaled: PushFixed(c, Currency::FromDouble(Value).Scaled); break;
    case TStorageKind::Bytes: PushText(c, FloatToStr(Value)); break;
    // Integer kinds take the Variant's Int64 conversion, and PushInt then applies the Int32 range
    // check.
    case TStorageKind::Bool: PushInt(c, Value != 0); break;
    default: {
      int64_t whole = Variant(Value).AsInt64();
      PushInt(c, whole);
    }
  }
  Advance();
}

void TDataPacketWriter::AddBoolean(bool Value) { AddVariant(Variant(Value)); }

void TDataPacketWriter::AddCurrency(Currency Value) {
  TStorageKind kind;
  int col = NextColumn(kind);
  // A scaled column takes the scaled integer unchanged; any other kind goes through the Variant
  // conversion.
  if (kind == TStorageKind::Scaled) {
    PushFixed(FStore.Column(col), Value.Scaled);
    Advance();
    return;
  }
  AddVariant(Variant(Value));
}

void TDataPacketWriter::AddString(std::string_view Value) {
  TStorageKind kind;
  int col = NextColumn(kind);
  // A text column keeps the bytes as given, with no conversion.
  if (kind == TStorageKind::Bytes) {
    PushText(FStore.Column(col), Value);
    Advance();
    return;
  }
  AddVariant(Variant(AnsiString(Value)));
}

void TDataPacketWriter::AddVariant(const Variant& Value) {
  // Null and Empty become a null cell in any column kind.
  if (Value.IsNull() || Value.IsEmpty()) {
    AddNull();
    return;
  }
  TStorageKind kind;
  int col = NextColumn(kind);
  TRecordStore::TColumn& c = FStore.Column(col);
  switch (kind) {
    case TStorageKind::Int32: case TStorageKind::Int64:
      PushInt(c, Value.AsInt64());
      break;
    case TStorageKind::Bool:
      PushInt(c, Value.AsBoolean());
      break;
    case TStorageKind::Double:
      // Double columns hold both numbers and dates: ftFloat and ftCurrency read the number, and
      // other types read the date's value.
      PushFixed(c, FColumns[col].DataType == ftFloat || FColumns[col].DataType == ftCurrency
                       ? Value.AsFloat()
                       : Value.AsDate().Value);
      break;
    case TStorageKind::Scaled:
      PushFixed(c, Value.AsCurrency().Scaled);
      break;
    default:
      PushText(c, Value.AsString());
  }
  Advance();
}

std::string TDataPacketWriter::Finish() {
  // Only complete rows can be written.
  if (FNext != 0) DatabaseError("Data packet ends in the middle of a record");
  // Columns that have a null are padded to the full bitmap, e.g. 10 rows need 2 bytes; columns
  // without nulls keep an empty map.
  const size_t nullBytes = (size_t{FStore.RowCount()} + 7) / 8;
  for (int i = 0; i < FStore.ColumnCount(); ++i) {
    auto& nulls = FStore.Column(i).Nulls;
    if (!nulls.empty()) nulls.resize(nullBytes, 0);
  }
  return WriteDataPacket(FColumns, FStore);
}

Variant TDataPacketWriter::FinishVariant() { return BytesToVariant(Finish()); }

Variant TDataPacketWriter::FinishObject() {
  if (FNext != 0) DatabaseError("Data packet ends in the middle of a record");
  const size_t nullBytes = (size_t{FStore.RowCount()} + 7) / 8;
  for (int i = 0; i < FStore.ColumnCount(); ++i) {
    auto& nulls = FStore.Column(i).Nulls;
    if (!nulls.empty()) nulls.resize(nullBytes, 0);
  }
  // The records move into the object; the writer is then emptied, so its columns and rows are
  // gone.
  Variant packet(DispatchPtr::Attach(new TDataPacketObject(std::move(FColumns), std::move(FStore))));
  FColumns.clear();
  FStore.Clear();
  return packet;
}

// ---- Writing a store ----------------------------------------------------------------

namespace {

bool IsPlain(const TRecordStore& Store, const std::vector<uint32_t>* Rows) {
  // Picked rows, or any column with entries in Changed, need a copy before the column arrays can
  // be written as they lie.
  if (Rows) return false;
  for (int i = 0; i < Store.ColumnCount(); ++i)
    if (!Store.Column(i).Changed.empty()) return false;
  return true;
}

// The rows picked (or all, with their rewritten texts) in a store of their own.
TRecordStore CopyRows(const TRecordStore& Store, const std::vector<uint32_t>* Rows) {
  TRecordStore copy;
  // Same column kinds, then each chosen row appended in the given order.
  for (int i = 0; i < Store.ColumnCount(); ++i) copy.AddColumn(Store.Column(i).Kind);
  const uint32_t count = Rows ? static_cast<uint32_t>(Rows->size()) : Store.RowCount();
  for (uint32_t n = 0; n < count; ++n) copy.AppendRowOf(Store, Rows ? (*Rows)[n] : n);
  return copy;
}

bool HasNulls(const TRecordStore::TColumn& C, size_t NullBytes) {
  // Only the first NullBytes are looked at; bytes past the row count do not count.
  for (size_t b = 0; b < C.Nulls.size() && b < NullBytes; ++b)
    if (C.Nulls[b]) return true;
  return false;
}

size_t PacketSize(const std::vector<TPacketColumn>& Columns, const TRecordStore& Store) {
  const uint32_t rows = Store.RowCount();
  const size_t nullBytes = (size_t{rows} + 7) / 8;
  // Header: magic 4, version 1 and the two counts 4 + 4. Each column adds length-prefixed name and
  // label, a type byte, a 4-byte size and a flags byte.
  size_t size = 4 + 1 + 4 + 4;
  for (const TPacketColumn& c : Columns) size += 4 + c.Name.size() + 1 + 4 + 4 + c.DisplayLabel.size() + 1;
  for (int i = 0; i < Store.ColumnCount(); ++i) {
    const TRecordStore::TColumn& c = Store.Column(i);
    size += 1 + (HasNulls(c, nullBytes) ? nullBytes : 0);
    // A text column of 3 rows with 10 bytes of text takes 4 × 4 + 10 = 26 bytes, and an Int32
    // column of 3 rows takes 12; each column adds its flag byte and any bitmap.
    size += c.Kind == TStorageKind::Bytes ? (size_t{rows} + 1) * 4 + c.Offsets[rows] : size_t{rows} * c.Width;
  }
  return size;
}

// A store without rewritten texts, every column as it lies.
void WritePacket(TWireWriter& W, const std::vector<TPacketColumn>& Columns, const TRecordStore& Store) {
  const uint32_t rows = Store.RowCount();
  W.Raw(Magic, 4);
  W.U8(PacketVersion);
  W.U32(static_cast<uint32_t>(Columns.size()));
  W.U32(rows);
  for (const TPacketColumn& c : Columns) {
    W.Str(c.Name);
    W.U8(c.DataType);
    W.I32(c.Size);
    W.Str(c.DisplayLabel);
    // Bit 1 is required and bit 2 is read-only, as the reader expects.
    W.U8((c.Required ? 1 : 0) | (c.ReadOnly ? 2 : 0));
  }
  const size_t nullBytes = (size_t{rows} + 7) / 8;
  for (int i = 0; i < Store.ColumnCount(); ++i) {
    const TRecordStore::TColumn& c = Store.Column(i);
    const bool anyNull = HasNulls(c, nullBytes);
    W.U8(anyNull ? 1 : 0);
    if (anyNull) {
      std::string bits(nullBytes, '\0');
      std::memcpy(bits.data(), c.Nulls.data(), std::min(nullBytes, c.Nulls.size()));
      // Clears the bits past the last row. With 10 rows the last byte keeps only the mask 3, the
      // bits of rows 8 and 9.
      if (rows % 8) bits.back() &= static_cast<char>((1u << (rows % 8)) - 1);
      W.Raw(bits.data(), bits.size());
    }
    if (c.Kind == TStorageKind::Bytes) {
      // rows + 1 offsets, then the text up to the last offset.
      W.Raw(c.Offsets.data(), (size_t{rows} + 1) * 4);
      W.Raw(c.Text.data(), c.Offsets[rows]);
    } else {
      W.Raw(c.Fixed.data(), size_t{rows} * c.Width);
    }
  }
}

void CheckColumns(const std::vector<TPacketColumn>& Columns, const TRecordStore& Store) {
  if (static_cast<int>(Columns.size()) != Store.ColumnCount())
    DatabaseError("Data packet columns do not match the records");
}

}  // namespace

std::string WriteDataPacket(const std::vector<TPacketColumn>& Columns, const TRecordStore& Store,
                            const std::vector<uint32_t>* Rows) {
  CheckColumns(Columns, Store);
  // The copy is plain, so the recursion goes one level deep.
  if (!IsPlain(Store, Rows)) return WriteDataPacket(Columns, CopyRows(Store, Rows), nullptr);
  TWireWriter w;
  w.Reserve(PacketSize(Columns, Store));
  WritePacket(w, Columns, Store);
  // Copies the bytes out of the writer's buffer into the returned string.
  return std::string(w.Buffer().View());
}

// ---- Packet objects ---------------------------------------------------------------------

namespace {

// Registered during static initialisation, so packets that arrive by value with this Kind are read
// back into packet objects. The (void) use in the constructor keeps the variable referenced.
const bool PacketReaderRegistered =
    (RegisterByValueReader(TDataPacketObject::Kind, &TDataPacketObject::FromBytes), true);

}  // namespace

TDataPacketObject::TDataPacketObject(std::vector<TPacketColumn> Columns, TRecordStore Store) {
  CheckColumns(Columns, Store);
  // Stored in plain form, so Bytes and MarshalWrite can write the arrays directly.
  if (!IsPlain(Store, nullptr)) Store = CopyRows(Store, nullptr);
  FColumns = std::move(Columns);
  FStore = std::move(Store);
  (void)PacketReaderRegistered;
  // The lambdas capture this and read the current records on each call.
  DefineProperty("RecordCount", [this] { return Variant(static_cast<int>(FStore.RowCount())); });
  DefineProperty("FieldCount", [this] { return Variant(static_cast<int>(FColumns.size())); });
  DefineMethod("Bytes", 0, 0, [this](TAutoArgs&) {
    TWireWriter w;
    w.Reserve(MarshalSize());
    WritePacket(w, FColumns, FStore);
    return BytesToVariant(w.Buffer().View());
  });
}

TDataPacketObject::~TDataPacketObject() = default;

Variant TDataPacketObject::FromBytes(std::string_view Packet) {
  std::vector<TPacketColumn> columns;
  TRecordStore store;
  ReadDataPacket(Packet, columns, store);
  return Variant(DispatchPtr::Attach(new TDataPacketObject(std::move(columns), std::move(store))));
}

void TDataPacketObject::TakeRecords(std::vector<TPacketColumn>& Columns, TRecordStore& Store) {
  Columns = std::move(FColumns);
  Store = std::move(FStore);
  // Cleared after the move, so the object is left in a defined empty state.
  FColumns.clear();
  FStore.Clear();
}

size_t TDataPacketObject::MarshalSize() const { return PacketSize(FColumns, FStore); }

void TDataPacketObject::MarshalWrite(TWireWriter& W) const { WritePacket(W, FColumns, FStore); }

// ---- Reading ---------------------------------------------------------------------------

namespace {

// Where one column's values lie in a packet.
struct TColumnData {
  std::string_view Nulls;
  std::string_view Fixed;    // fixed-width kinds
  std::string_view Offsets;  // texts: (rows + 1) offsets
  std::string_view Text;
};

TColumnData LocateColumnValues(TWireReader& R, TStorageKind Kind, uint8_t Width, uint32_t Rows) {
  TColumnData d;
  const uint8_t nullFlag = R.U8();
  // Only 0 and 1 are valid; with 1 the bitmap follows.
  if (nullFlag > 1) R.Fail("bad null map flag");
  if (nullFlag == 1) d.Nulls = R.Raw((size_t{Rows} + 7) / 8);
  if (Kind == TStorageKind::Bytes) {
    d.Offsets = R.Raw((size_t{Rows} + 1) * 4);
    uint32_t previous;
    std::memcpy(&previous, d.Offsets.data(), 4);
    // Offsets must start at 0 and never decrease. The last one is the text length read next, so
    // each value lies inside the text.
    if (previous != 0) R.Fail("text offsets do not start at 0");
    for (uint32_t r = 1; r <= Rows; ++r) {
      uint32_t next;
      std::memcpy(&next, d.Offsets.data() + size_t{r} * 4, 4);
      if (next < previous) R.Fail("text offsets go backwards");
      previous = next;
    }
    d.Text = R.Raw(previous);
  } else {
    d.Fixed = R.Raw(size_t{Rows} * Width);
  }
  return d;
}

// Rounds up to a multiple of 8, e.g. 13 → 16 and 16 → 16, so each array in the block starts at a
// multiple of 8 from its start.
size_t Aligned(size_t Size) { return (Size + 7) & ~size_t{7}; }

}  // namespace

void ReadDataPacket(std::string_view Packet, std::vector<TPacketColumn>& Columns, TRecordStore& Store) {
  std::vector<TPacketColumn> columns;
  TRecordStore store;
  try {
    TWireReader r(Packet);
    if (r.Raw(4) != std::string_view(Magic, 4)) r.Fail("not a data packet");
    if (r.U8() != PacketVersion) r.Fail("unsupported packet version");
    const uint32_t count = r.U32();
    const uint32_t rows = r.U32();
    // Counts are checked before any memory is reserved from them.
    if (count > MaxColumns) r.Fail("too many columns");
    if (count == 0 && rows != 0) r.Fail("records without columns");
    // Every row takes at least a byte in every column.
    if (rows > r.Remaining()) r.Fail("more records than data");
    columns.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      TPacketColumn c;
      c.Name = AnsiString(r.Str(MaxNameLength));
      uint8_t type = r.U8();
      // The range is checked before the cast, so no out-of-range enum value is formed.
      if (type >= FieldTypeCount || StorageOf(static_cast<TFieldType>(type)) == TStorageKind::None)
        r.Fail("unsupported field type");
      c.DataType = static_cast<TFieldType>(type);
      c.Size = r.I32();
      if (c.Size < 0) r.Fail("negative field size");
      c.DisplayLabel = AnsiString(r.Str(MaxNameLength));
      uint8_t flags = r.U8();
      // Only bits 1 and 2 are defined.
      if (flags > 3) r.Fail("bad field flags");
      c.Required = flags & 1;
      c.ReadOnly = flags & 2;
      // Store columns are added in step, so their kinds and widths are known when the values are
      // located.
      store.AddColumn(StorageOf(c.DataType));
      columns.push_back(std::move(c));
    }
    // Find and check every column first, then copy them all into one block.
    std::vector<TColumnData> data;
    data.reserve(count);
    size_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const TRecordStore::TColumn& c = store.Column(static_cast<int>(i));
      data.push_back(LocateColumnValues(r, c.Kind, c.Width, rows));
      total += Aligned(data.back().Fixed.size()) + Aligned(data.back().Offsets.size()) +
               Aligned(data.back().Text.size());
    }
    // Trailing bytes are rejected before anything is allocated.
    r.ExpectEnd();
    // With no columns, or nothing but empty arrays, there is no block.
    char* block = total ? store.AllocateBlock(total) : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      TRecordStore::TColumn& c = store.Column(static_cast<int>(i));
      const TColumnData& d = data[i];
      c.Nulls.assign(d.Nulls.begin(), d.Nulls.end());
      // Copies one array to the block's current place and moves past its aligned size, so the
      // arrays lie in the same order as the sizes were summed.
      auto place = [&](std::string_view Bytes) {
        char* at = block;
        if (!Bytes.empty()) std::memcpy(at, Bytes.data(), Bytes.size());
        block += Aligned(Bytes.size());
        return at;
      };
      if (c.Kind == TStorageKind::Bytes) {
        // The arrays point into the block instead of holding their own copies.
        c.Offsets.Borrow(reinterpret_cast<uint32_t*>(place(d.Offsets)), rows + size_t{1});
        c.Text.Borrow(place(d.Text), d.Text.size());
      } else {
        c.Fixed.Borrow(reinterpret_cast<unsigned char*>(place(d.Fixed)), d.Fixed.size());
      }
    }
    // The row count is set last, after every column has its values.
    store.SetRowCount(rows);
  } catch (const EMarshalError& e) {
    // Keeps the text after the first ": " of the wire error, e.g. "…: too many columns" becomes
    // "Invalid data packet: too many columns".
    DatabaseError("Invalid data packet: " + e.Message.substr(e.Message.find(':') + 2));
  }
  // The outputs are replaced only after a complete read, so a bad packet leaves Columns and Store
  // unchanged.
  Columns = std::move(columns);
  Store = std::move(store);
}
