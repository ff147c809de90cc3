/*
 * Holds a data set's records column-wise in FStore, described by FColumns. FOrder is the view:
 * store row numbers in display order, built by Rebuild from rows not marked in FRemoved and sorted
 * when an index is set. FCursor is a position in FOrder. A forward-only data set counts discarded
 * records in FDropped, which record numbers and bookmarks add back. Edit and Insert copy a row
 * into FBuffer, and fields read and write that buffer until Post writes it to the store, logging
 * originals in FOriginals for change tracking. Every change reaches the attached data sources
 * through DataEvent, which is held back while controls are disabled.
 */
#include "platform/db/DataSet.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

#include "platform/db/DataSource.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Publisher.h"

KW_DEFINE_EVENT_TYPEINFO(TDataSetNotifyEvent)
KW_REGISTER_CLASS(TDataSet)

void TDataSet::PublishMembers(TPublisher<TDataSet>& P) {
  // Setting Active while loading is stored and applied in Loaded.
  P.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  P.Property("IndexFieldNames", &TDataSet::IndexFieldNames, &TDataSet::SetIndexFieldNames);
  P.Property("IndexName", &TDataSet::IndexName, &TDataSet::SetIndexName);
  P.Property("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly).Default(false);
  // Published with no setter: the definitions are edited in place.
  P.Property("FieldDefs", &TDataSet::FieldDefsPtr, nullptr);
  P.Property("IndexDefs", &TDataSet::IndexDefsPtr, nullptr);
  P.Property("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen);
  P.Property("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen);
  P.Property("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose);
  P.Property("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose);
  P.Property("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll);
  P.Property("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll);
  P.Property("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit);
  P.Property("AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit);
  P.Property("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert);
  P.Property("AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert);
  P.Property("BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost);
  P.Property("AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost);
  P.Property("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel);
  P.Property("AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel);
  P.Property("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete);
  P.Property("AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete);
  P.Property("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord);
}

namespace {

std::vector<AnsiString> SplitNames(const AnsiString& Names) {
  std::vector<AnsiString> result;
  size_t start = 0;
  // The <= takes the name after the last ';'. Empty names are skipped, so "a; ;b;" gives "a" and
  // "b".
  while (start <= Names.size()) {
    size_t end = Names.find(';', start);
    if (end == AnsiString::npos) end = Names.size();
    AnsiString name = Trim(Names.substr(start, end - start));
    if (!name.empty()) result.push_back(name);
    start = end + 1;
  }
  return result;
}

int CompareBytes(std::string_view A, std::string_view B) {
  int c = std::memcmp(A.data(), B.data(), std::min(A.size(), B.size()));
  if (c) return c;
  // Equal prefixes sort the shorter first, e.g. "ab" before "abc".
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner),
      FFields(this),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FIndexDefs(std::make_unique<TIndexDefs>(this)) {}

TDataSet::~TDataSet() {
  Destroying();
  // Closing without events: handlers may belong to objects already gone.
  FState = dsInactive;
  // Data sources hear of the end through their free notification.
  FDataSources.clear();
  // Dynamic fields are deleted here; persistent ones are only unbound, not deleted.
  DestroyDynamicFields();
  for (TField* f : FPersistent) {
    f->FDataSet = nullptr;
    f->FColumn = -1;
  }
  FPersistent.clear();
}

TFieldDefs* TDataSet::FieldDefsPtr() const { return FFieldDefs.get(); }
TIndexDefs* TDataSet::IndexDefsPtr() const { return FIndexDefs.get(); }

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  DataEvent(deUpdateState);
}

void TDataSet::SetActive(bool Value) {
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = Value;
    return;
  }
  // Opening an open data set or closing a closed one does nothing.
  if (Value == Active()) return;
  if (Value)
    DoOpen();
  else
    DoClose();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // Cleared before Open, so an open that raises does not repeat.
  if (FStreamedActive) {
    FStreamedActive = false;
    Open();
  }
}

void TDataSet::DoOpen() {
  Fire(BeforeOpen);
  try {
    InternalOpen();
    BindFields();
  } catch (...) {
    // A failed open discards what was loaded and unbinds persistent fields. The state stays
    // inactive and AfterOpen does not fire.
    FColumns.clear();
    FStore.Clear();
    DestroyDynamicFields();
    for (TField* f : FPersistent) f->FColumn = -1;
    throw;
  }
  // The cursor starts on the first record with Bof set; Eof is set only when there are no records.
  FOriginals.clear();
  FRemoved.clear();
  FBuffer.clear();
  FDropped = 0;
  FState = dsBrowse;
  Rebuild(false);
  FCursor = FOrder.empty() ? -1 : 0;
  FBof = true;
  FEof = FOrder.empty();
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  Fire(AfterOpen);
  // AfterScroll fires only when there is a record to be on.
  if (!FOrder.empty()) Fire(AfterScroll);
}

void TDataSet::DoClose() {
  Fire(BeforeClose);
  // A pending edit is dropped without Cancel events.
  FBuffer.clear();
  FModified = false;
  InternalClose();
  FState = dsInactive;
  FColumns.clear();
  FStore.Clear();
  FOrder.clear();
  FOriginals.clear();
  FRemoved.clear();
  FCursor = -1;
  FDropped = 0;
  FBof = FEof = true;
  DestroyDynamicFields();
  for (TField* f : FPersistent) f->FColumn = -1;
  // The notifications go out once everything is cleared, so listeners see a closed, empty data
  // set.
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  Fire(AfterClose);
}

void TDataSet::LoadPacket(std::string_view Packet) {
  std::vector<TPacketColumn> columns;
  TRecordStore store;
  // The packet is read into locals first, so a bad packet raises before the records change.
  ReadDataPacket(Packet, columns, store);
  LoadColumns(std::move(columns), std::move(store));
}

void TDataSet::LoadColumns(std::vector<TPacketColumn> Columns, TRecordStore Store) {
  if (static_cast<int>(Columns.size()) != Store.ColumnCount())
    DatabaseError("Column descriptions do not match the records", this);
  FColumns = std::move(Columns);
  FStore = std::move(Store);
}

void TDataSet::CheckPacketColumns(const std::vector<TPacketColumn>& Columns) const {
  bool same = Columns.size() == FColumns.size();
  for (size_t i = 0; same && i < Columns.size(); ++i)
    same = Columns[i].DataType == FColumns[i].DataType && SameText(Columns[i].Name, FColumns[i].Name);
  if (!same) DatabaseError("The next packet's columns differ from the records fetched before", this);
}

void TDataSet::ReplaceRecords(const std::vector<TPacketColumn>& Columns, const TRecordStore& Store) {
  if (Store.RowCount() == 0) return;
  CheckActive();
  CheckPacketColumns(Columns);
  // Forward-only data sets keep the records in the order they arrived and
  // change none, so view positions are row numbers.
  assert(FForwardOnly && FRemoved.empty() && FOriginals.empty() && FOrder.size() == FStore.RowCount());
  // The records before the cursor are dropped. With 100 held and the cursor at 60, rows 60–99
  // become 0–39, the new ones follow, FDropped grows by 60 and the cursor goes to 0. With no
  // cursor all are dropped.
  const uint32_t keep = FCursor < 0 ? FStore.RowCount() : static_cast<uint32_t>(FCursor);
  TRecordStore next;
  for (int i = 0; i < FStore.ColumnCount(); ++i) next.AddColumn(FStore.Column(i).Kind);
  for (uint32_t r = keep; r < FStore.RowCount(); ++r) next.AppendRowOf(FStore, r);
  next.AppendRows(Store);
  FStore = std::move(next);
  FDropped += keep;
  if (FCursor >= 0) FCursor -= keep;
  FOrder.resize(FStore.RowCount());
  // The view is the rows in store order.
  std::iota(FOrder.begin(), FOrder.end(), 0u);
}

void TDataSet::CheckNotForwardOnly(const char* What) const {
  if (FForwardOnly) DatabaseError(Format("%s is not allowed on a forward-only dataset", {AnsiString(What)}), this);
}

void TDataSet::RecordNoLongerHeld() const {
  DatabaseError("The record is no longer held: a forward-only dataset keeps the records from the previous one on",
                this);
}

void TDataSet::AppendRecords(const std::vector<TPacketColumn>& Columns, const TRecordStore& Store) {
  if (Store.RowCount() == 0) return;
  CheckActive();
  CheckPacketColumns(Columns);
  const uint32_t first = FStore.RowCount();
  FStore.AppendRows(Store);
  // FRemoved, when in use, grows with false for each new row.
  if (!FRemoved.empty()) FRemoved.resize(FStore.RowCount(), false);
  // An unsorted view simply adds the new rows at its end; a sorted one is rebuilt around the
  // current record.
  if (FIndexFieldNames.empty() && FIndexName.empty()) {
    for (uint32_t r = first; r < FStore.RowCount(); ++r) FOrder.push_back(r);
  } else {
    Rebuild(true);
  }
}

std::string TDataSet::SavePacket() const {
  CheckActive();
  CheckNotForwardOnly("Reading the records as a packet");
  // Writes only the rows in the view, in its order, so deleted rows are left out.
  return WriteDataPacket(FColumns, FStore, &FOrder);
}

// ---- Fields -----------------------------------------------------------------------

void TDataSet::AddPersistentField(TField* Field) {
  FPersistent.push_back(Field);
  Field->FDataSet = this;
}

void TDataSet::RemovePersistentField(TField* Field) {
  // The field leaves both lists but is not deleted.
  FPersistent.erase(std::remove(FPersistent.begin(), FPersistent.end(), Field), FPersistent.end());
  auto& list = FFields.FList;
  list.erase(std::remove(list.begin(), list.end(), Field), list.end());
  Field->FDataSet = nullptr;
}

void TDataSet::DestroyDynamicFields() {
  // The list is cleared before the deletes, so it never holds a deleted field.
  std::vector<TField*> dynamic;
  for (TField* f : FFields.FList)
    if (std::find(FPersistent.begin(), FPersistent.end(), f) == FPersistent.end()) dynamic.push_back(f);
  FFields.FList.clear();
  for (TField* f : dynamic) {
    f->FDataSet = nullptr;
    delete f;
  }
}

void TDataSet::BindFields() {
  DestroyDynamicFields();
  if (!FPersistent.empty()) {
    // Persistent fields: only these show, each bound to its column.
    for (TField* f : FPersistent) {
      int column = -1;
      for (size_t i = 0; i < FColumns.size() && column < 0; ++i)
        if (SameText(FColumns[i].Name, f->FieldName())) column = static_cast<int>(i);
      if (column < 0) DatabaseError(Format("Field '%s' not found", {f->FieldName()}), this);
      if (StorageOf(f->DataType()) != StorageOf(FColumns[column].DataType))
        DatabaseError(Format("Type mismatch for field '%s', expecting: %s actual: %s",
                             {f->FieldName(), AnsiString(FieldTypeName(f->DataType())) .substr(2),
                              AnsiString(FieldTypeName(FColumns[column].DataType)).substr(2)}),
                      this);
      f->FColumn = column;
    }
    FFields.FList = FPersistent;
    return;
  }
  for (size_t i = 0; i < FColumns.size(); ++i) {
    const TPacketColumn& c = FColumns[i];
    // Owned by this data set: freed when it closes.
    TField* f = CreateFieldOfType(c.DataType, this);
    f->FFieldName = c.Name;
    f->FSize = c.Size;
    // A label equal to the name is kept empty.
    f->FDisplayLabel = c.DisplayLabel == c.Name ? AnsiString() : c.DisplayLabel;
    f->FRequired = c.Required;
    f->FReadOnly = c.ReadOnly;
    f->FColumn = static_cast<int>(i);
    f->FDataSet = this;
    FFields.FList.push_back(f);
  }
}

std::vector<TField*> TDataSet::GetFieldList(const AnsiString& FieldNames) const {
  std::vector<TField*> fields;
  for (const AnsiString& name : SplitNames(FieldNames)) fields.push_back(FieldByName(name));
  return fields;
}

Variant TDataSet::FieldValues(const AnsiString& FieldNames) const {
  std::vector<TField*> fields = GetFieldList(FieldNames);
  // One name gives the value itself; several give a variant array in the order named.
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<Variant> values;
  for (TField* f : fields) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const AnsiString& FieldName, const Variant& Value) {
  FieldByName(FieldName)->SetAsVariant(Value);
}

void TDataSet::GetChildren(std::vector<TComponent*>& Children, const TComponent* Root) const {
  for (TField* f : FPersistent)
    if (f->Owner() == Root) Children.push_back(f);
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// ---- Cells ---------------------------------------------------------------------------

int64_t TDataSet::CurrentRow() const {
  // -1 when there is no current record, such as a cursor of -1 or past the view.
  if (FCursor < 0 || FCursor >= static_cast<int64_t>(FOrder.size())) return -1;
  return FOrder[FCursor];
}

TFieldCell TDataSet::StoreCell(uint32_t Row, int Column) const {
  TFieldCell c;
  c.Kind = FStore.Column(Column).Kind;
  // A null cell comes back with only its Kind filled in.
  if (FStore.IsNull(Row, Column)) return c;
  c.Null = false;
  switch (c.Kind) {
    case TStorageKind::Double: c.Float = FStore.GetDouble(Row, Column); break;
    case TStorageKind::Bytes: c.Text = FStore.GetBytes(Row, Column); break;
    // Int carries every other kind: Int32, Int64, Bool and Scaled.
    default: c.Int = FStore.GetInt(Row, Column); break;
  }
  return c;
}

TFieldCell TDataSet::ReadCell(const TField& Field) const {
  CheckActive();
  const int col = Field.FColumn;
  if (col < 0) DatabaseError(Format("Field '%s' is not bound to the data", {Field.FieldName()}), this);
  // During an edit or insert, reads come from the buffer, so written values are seen before Post.
  if (FState == dsEdit || FState == dsInsert) {
    const TBufferValue& b = FBuffer[col];
    TFieldCell c;
    c.Kind = FStore.Column(col).Kind;
    c.Null = b.Null;
    c.Int = b.Int;
    c.Float = b.Float;
    c.Text = b.Text;
    return c;
  }
  int64_t row = CurrentRow();
  // With no current record, an empty cell of the column's kind is returned.
  if (row < 0) {
    TFieldCell c;
    c.Kind = FStore.Column(col).Kind;
    return c;
  }
  return StoreCell(static_cast<uint32_t>(row), col);
}

void TDataSet::CheckEditing(const TField& Field) const {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode", this);
  if (Field.ReadOnly()) DatabaseError(Format("Field '%s' cannot be modified", {Field.DisplayName()}), this);
}

void TDataSet::WriteCell(TField& Field, const TFieldCell& Value) {
  CheckEditing(Field);
  TBufferValue& b = FBuffer[Field.FColumn];
  // The old value is kept because OnValidate may raise; it is then restored. FModified, OnChange
  // and the event happen only after validation passes.
  TBufferValue previous = b;
  b.Null = Value.Null;
  b.Int = Value.Int;
  b.Float = Value.Float;
  b.Text = Value.Null ? AnsiString() : AnsiString(Value.Text);
  try {
    Field.OnValidate(&Field);
  } catch (...) {
    b = std::move(previous);
    throw;
  }
  FModified = true;
  Field.OnChange(&Field);
  DataEvent(deFieldChange, &Field);
}

void TDataSet::LoadBuffer(int64_t Row) {
  // One empty entry per column; an insert (Row -1) keeps them all empty.
  FBuffer.assign(FColumns.size(), TBufferValue());
  if (Row < 0) return;
  for (int col = 0; col < static_cast<int>(FColumns.size()); ++col) {
    TFieldCell c = StoreCell(static_cast<uint32_t>(Row), col);
    TBufferValue& b = FBuffer[col];
    b.Null = c.Null;
    b.Int = c.Int;
    b.Float = c.Float;
    b.Text = AnsiString(c.Text);
  }
}

void TDataSet::WriteBufferToRow(uint32_t Row) {
  for (int col = 0; col < static_cast<int>(FColumns.size()); ++col) {
    const TBufferValue& b = FBuffer[col];
    // Nulls go through SetNull, and other values are stored by column kind.
    if (b.Null) {
      FStore.SetNull(Row, col);
      continue;
    }
    switch (FStore.Column(col).Kind) {
      case TStorageKind::Double: FStore.SetDouble(Row, col, b.Float); break;
      case TStorageKind::Bytes: FStore.SetBytes(Row, col, b.Text); break;
      default: FStore.SetInt(Row, col, b.Int); break;
    }
  }
}

// ---- Views and indexes -------------------------------------------------------------------

std::vector<int> TDataSet::IndexColumns(bool& Descending, bool& CaseInsensitive) const {
  Descending = CaseInsensitive = false;
  AnsiString names = FIndexFieldNames;
  // An index name takes its fields and options from its definition; ChangeOrder never leaves both
  // names set.
  if (!FIndexName.empty()) {
    const TIndexDef* def = FIndexDefs->Find(FIndexName);
    if (!def) DatabaseError(Format("Index '%s' not found", {FIndexName}), this);
    names = def->Fields;
    Descending = def->Options.Contains(ixDescending);
    CaseInsensitive = def->Options.Contains(ixCaseInsensitive);
  }
  std::vector<int> columns;
  for (const AnsiString& name : SplitNames(names)) {
    int column = -1;
    for (size_t i = 0; i < FColumns.size() && column < 0; ++i)
      if (SameText(FColumns[i].Name, name)) column = static_cast<int>(i);
    // An unknown name raises before the view is touched.
    if (column < 0) DatabaseError(Format("Field '%s' not found", {name}), this);
    columns.push_back(column);
  }
  return columns;
}

namespace {

// Orders rows by the index columns: nulls first, numbers by value, texts by
// their bytes (or ignoring case).
struct TRowOrder {
  const TRecordStore& Store;
  std::vector<int> Columns;
  bool Descending;
  bool CaseInsensitive;

  int Compare(uint32_t A, uint32_t B) const {
    for (int col : Columns) {
      const bool na = Store.IsNull(A, col), nb = Store.IsNull(B, col);
      int c = 0;
      if (na || nb) {
        // A null sorts before any value, two nulls are equal, and the comparison then moves on to
        // the next column.
        c = na == nb ? 0 : na ? -1 : 1;
      } else {
        switch (Store.Column(col).Kind) {
          case TStorageKind::Double: {
            double x = Store.GetDouble(A, col), y = Store.GetDouble(B, col);
            c = x < y ? -1 : x > y ? 1 : 0;
            break;
          }
          case TStorageKind::Bytes:
            if (CaseInsensitive)
              c = AnsiCompareText(AnsiString(Store.GetBytes(A, col)), AnsiString(Store.GetBytes(B, col)));
            else
              c = CompareBytes(Store.GetBytes(A, col), Store.GetBytes(B, col));
            break;
          default: {
            int64_t x = Store.GetInt(A, col), y = Store.GetInt(B, col);
            c = x < y ? -1 : x > y ? 1 : 0;
          }
        }
      }
      // Descending reverses each column's result, null placement included.
      if (c) return Descending ? -c : c;
    }
    return 0;
  }
  bool operator()(uint32_t A, uint32_t B) const {
    int c = Compare(A, B);
    // The row-number tie-break makes the order strict. Rows 4 and 2 with equal keys sort as 2, 4,
    // so std::sort and upper_bound agree.
    return c ? c < 0 : A < B;  // equal keys keep the order the records arrived in
  }
};

}  // namespace

void TDataSet::Rebuild(bool KeepCurrent) {
  // The current record is tracked by its store row, not its position, because sorting moves
  // positions.
  const int64_t current = KeepCurrent ? CurrentRow() : -1;
  bool descending = false, caseInsensitive = false;
  const bool indexed = !FIndexFieldNames.empty() || !FIndexName.empty();
  // Checked before anything changes, so a bad index leaves the view as it was.
  std::vector<int> columns;
  if (indexed) columns = IndexColumns(descending, caseInsensitive);
  FOrder.clear();
  FOrder.reserve(FStore.RowCount());
  for (uint32_t r = 0; r < FStore.RowCount(); ++r)
    if (FRemoved.empty() || !FRemoved[r]) FOrder.push_back(r);
  if (indexed) {
    TRowOrder order{FStore, std::move(columns), descending, caseInsensitive};
    std::sort(FOrder.begin(), FOrder.end(), order);
  }
  if (current >= 0) {
    auto it = std::find(FOrder.begin(), FOrder.end(), static_cast<uint32_t>(current));
    // If the current row is no longer in the view, the cursor goes to the first record, or -1 when
    // the view is empty.
    FCursor = it == FOrder.end() ? (FOrder.empty() ? -1 : 0) : it - FOrder.begin();
  } else {
    // Otherwise the old position is clamped: cursor 7 with 5 records gives 4, and -1 gives 0.
    FCursor = FOrder.empty() ? -1 : std::min<int64_t>(std::max<int64_t>(FCursor, 0), FOrder.size() - 1);
  }
}

// Puts a row that was just posted at its place in the view's order.
void TDataSet::Reposition(uint32_t Row) {
  // An unsorted view leaves the row where it was placed.
  if (FIndexFieldNames.empty() && FIndexName.empty()) return;
  auto it = std::find(FOrder.begin(), FOrder.end(), Row);
  if (it != FOrder.end()) FOrder.erase(it);
  bool descending, caseInsensitive;
  TRowOrder order{FStore, IndexColumns(descending, caseInsensitive), descending, caseInsensitive};
  // The rest of FOrder is still sorted with the same comparator, so upper_bound finds the row's
  // key place.
  auto at = std::upper_bound(FOrder.begin(), FOrder.end(), Row, order);
  // The cursor follows the posted row to its new position.
  FCursor = FOrder.insert(at, Row) - FOrder.begin();
}

void TDataSet::SetIndexFieldNames(const AnsiString& Value) {
  // Skipped only when this order is already the sole one set.
  if (Value == FIndexFieldNames && FIndexName.empty()) return;
  ChangeOrder(Value, AnsiString());
}

void TDataSet::SetIndexName(const AnsiString& Value) {
  if (Value == FIndexName && FIndexFieldNames.empty()) return;
  ChangeOrder(AnsiString(), Value);
}

void TDataSet::ChangeOrder(const AnsiString& FieldNames, const AnsiString& IndexName) {
  AnsiString oldNames = FIndexFieldNames, oldName = FIndexName;
  // Sorting is refused on forward-only data sets; clearing both names is allowed.
  if (!FieldNames.empty() || !IndexName.empty()) CheckNotForwardOnly("A sorted view");
  FIndexFieldNames = FieldNames;
  FIndexName = IndexName;
  // While closed the names are only stored; DoOpen's Rebuild applies them.
  if (!Active()) return;
  // A pending edit is posted or cancelled before rows move.
  CheckBrowseMode();
  try {
    Rebuild(true);
  } catch (...) {
    // An order that cannot be built (an unknown field or index) leaves the
    // view as it was.
    FIndexFieldNames = oldNames;
    FIndexName = oldName;
    throw;
  }
  DataEvent(deDataSetChange);
}

void TDataSet::AddIndex(const AnsiString& Name, const AnsiString& Fields, TIndexOptions Options) {
  // Duplicate names are refused.
  if (FIndexDefs->Find(Name)) DatabaseError(Format("Index '%s' already exists", {Name}), this);
  FIndexDefs->Add(Name, Fields, Options);
}

// ---- Navigation -----------------------------------------------------------------------------

bool TDataSet::IsEmpty() const {
  CheckActive();
  // Insert mode counts as not empty, because a record is being built.
  return FOrder.empty() && FState != dsInsert;
}

int TDataSet::RecordCount() const {
  CheckActive();
  // Dropped records count too: 60 dropped plus 40 held gives 100.
  return static_cast<int>(FDropped + static_cast<int64_t>(FOrder.size()));
}

int TDataSet::RecordsHeld() const {
  CheckActive();
  return static_cast<int>(FOrder.size());
}

int TDataSet::RecNo() const {
  CheckActive();
  if (FState == dsInsert) return -1;
  // One-based across dropped records, e.g. 60 dropped with the cursor at 0 gives 61. An insert
  // gives -1 and no record gives 0.
  return FCursor < 0 ? 0 : static_cast<int>(FDropped + FCursor) + 1;
}

// A pending edit is posted first: it may add the record the move counts.
void TDataSet::First() {
  CheckBrowseMode();
  // The first record is gone once any were dropped.
  if (FDropped > 0) RecordNoLongerHeld();
  MoveTo(FOrder.empty() ? -1 : 0, true, FOrder.empty());
}

void TDataSet::Last() {
  CheckBrowseMode();
  CheckNotForwardOnly("Last");
  // Every packet is fetched first, so the last record is the real last one.
  while (FetchMoreRecords()) {
  }
  MoveTo(static_cast<int64_t>(FOrder.size()) - 1, FOrder.empty(), true);
}

int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  // A backward move past the held records raises before BeforeScroll.
  if (Distance < 0 && !FBof && FDropped > 0 && FCursor + Distance < 0) RecordNoLongerHeld();
  Fire(BeforeScroll);
  // BeforeScroll has already fired, but at the matching end nothing moves and 0 is returned.
  if (Distance == 0 || (Distance > 0 && FEof) || (Distance < 0 && FBof)) return 0;
  FBof = FEof = false;
  int64_t target = FCursor + Distance;
  // A forward-only data set drops records as packets arrive, which moves
  // the positions of those it keeps.
  while (target >= static_cast<int64_t>(FOrder.size()) && FetchMoreRecords()) target = FCursor + Distance;
  // Clamped at both ends: cursor 3 of 5 with Distance 10 ends at 4 with Eof set and returns 1.
  const int64_t count = static_cast<int64_t>(FOrder.size());
  if (count == 0) {
    FBof = FEof = true;
    target = -1;
  } else if (target >= count) {
    target = count - 1;
    FEof = true;
  } else if (target < 0) {
    target = 0;
    FBof = true;
  }
  const int moved = static_cast<int>(target - FCursor);
  FCursor = target;
  // Only the scroll event is sent; MoveTo sends deDataSetChange instead.
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
  return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::MoveTo(int64_t Position, bool Bof, bool Eof) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  FCursor = Position;
  FBof = Bof;
  FEof = Eof;
  // MoveTo leaves Bof and Eof as given, false unless the caller says otherwise.
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::SetRecNo(int Value) {
  CheckActive();
  // Out-of-range numbers are ignored without an error.
  if (Value < 1 || Value > RecordCount()) return;
  if (Value - 1 < FDropped) RecordNoLongerHeld();
  // With 60 dropped, record 65 is position 4.
  const int64_t position = Value - 1 - FDropped;
  // Staying on the same record in browse mode fires no events.
  if (position == FCursor && FState == dsBrowse) return;
  MoveTo(position);
}

int64_t TDataSet::Bookmark() const {
  CheckActive();
  const int64_t row = CurrentRow();
  // FDropped plus the store row, so a bookmark survives sorting. ReplaceRecords lowers row numbers
  // by exactly what it adds to FDropped, so bookmarks survive that too.
  return row < 0 ? row : FDropped + row;
}

bool TDataSet::BookmarkValid(int64_t Value) const {
  if (!Active() || Value < FDropped) return false;
  // Only rows still in the view are valid; deleted and dropped ones are not.
  return std::find(FOrder.begin(), FOrder.end(), static_cast<uint32_t>(Value - FDropped)) != FOrder.end();
}

void TDataSet::GotoBookmark(int64_t Value) {
  CheckActive();
  if (Value >= 0 && Value < FDropped) RecordNoLongerHeld();
  Value -= FDropped;
  // Negative bookmarks, such as the -1 of no record, are reported as not found.
  auto it = Value < 0 ? FOrder.end() : std::find(FOrder.begin(), FOrder.end(), static_cast<uint32_t>(Value));
  if (it == FOrder.end()) DatabaseError("Record not found", this);
  MoveTo(it - FOrder.begin());
}

// ---- Searching -------------------------------------------------------------------------------

namespace {

// A key converted once to the kind of its field.
struct TKey {
  bool Null = false;
  int64_t Int = 0;
  double Float = 0;
  AnsiString Text;
};

}  // namespace

int64_t TDataSet::FindRecord(const AnsiString& KeyFields, const Variant& KeyValues,
                             TLocateOptions Options) const {
  CheckActive();
  std::vector<TField*> fields = GetFieldList(KeyFields);
  if (fields.empty()) DatabaseError("No key fields given", this);
  std::vector<Variant> values;
  if (fields.size() == 1) {
    // A single key field also accepts a one-element array, which is unwrapped.
    if (KeyValues.IsArray() && VarArrayDimCount(KeyValues) == 1 &&
        VarArrayHighBound(KeyValues, 1) == VarArrayLowBound(KeyValues, 1))
      values.push_back(KeyValues.GetElement({VarArrayLowBound(KeyValues, 1)}));
    else
      values.push_back(KeyValues);
  } else {
    // Several key fields need a one-dimensional array with exactly one value per field.
    if (!KeyValues.IsArray() || VarArrayDimCount(KeyValues) != 1 ||
        VarArrayHighBound(KeyValues, 1) - VarArrayLowBound(KeyValues, 1) + 1 != static_cast<int>(fields.size()))
      DatabaseError("Locate needs one key value for each key field", this);
    for (int i = VarArrayLowBound(KeyValues, 1); i <= VarArrayHighBound(KeyValues, 1); ++i)
      values.push_back(KeyValues.GetElement({i}));
  }

  const bool noCase = Options.Contains(loCaseInsensitive);
  const bool partial = Options.Contains(loPartialKey);
  std::vector<TKey> keys(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Variant& v = values[i];
    TKey& k = keys[i];
    // A null or empty key matches only null cells.
    if (v.IsNull() || v.IsEmpty()) {
      k.Null = true;
      continue;
    }
    const TFieldType type = fields[i]->DataType();
    switch (StorageOf(type)) {
      // Case-insensitive search uppercases the key here and each stored text below, so both sides
      // compare alike.
      case TStorageKind::Bytes: k.Text = noCase ? AnsiUpperCase(v.AsString()) : v.AsString(); break;
      case TStorageKind::Double:
        // Date fields share Double storage, so their keys use the date's value.
        k.Float = (type == ftFloat || type == ftCurrency) ? v.AsFloat() : v.AsDate().Value;
        break;
      // Currency keys compare as scaled integers, the form in which they are stored.
      case TStorageKind::Scaled: k.Int = v.AsCurrency().Scaled; break;
      case TStorageKind::Bool: k.Int = v.AsBoolean() ? 1 : 0; break;
      default: k.Int = v.AsInt64(); break;
    }
  }

  for (size_t pos = 0; pos < FOrder.size(); ++pos) {
    const uint32_t row = FOrder[pos];
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i) {
      const int col = fields[i]->FColumn;
      const TKey& k = keys[i];
      // A null cell matches only a null key; a null key matches no value.
      if (FStore.IsNull(row, col)) {
        match = k.Null;
        continue;
      }
      if (k.Null) {
        match = false;
        continue;
      }
      switch (FStore.Column(col).Kind) {
        case TStorageKind::Bytes: {
          std::string_view value = FStore.GetBytes(row, col);
          AnsiString folded;
          if (noCase) {
            folded = AnsiUpperCase(AnsiString(value));
            value = folded;
          }
          // A partial key is a prefix, so "AB" matches "ABC"; otherwise the whole text must be
          // equal.
          match = partial ? value.substr(0, k.Text.size()) == k.Text : value == k.Text;
          break;
        }
        // Numbers must be exactly equal.
        case TStorageKind::Double: match = FStore.GetDouble(row, col) == k.Float; break;
        default: match = FStore.GetInt(row, col) == k.Int; break;
      }
    }
    // Returns the first matching position in the view, not a store row.
    if (match) return static_cast<int64_t>(pos);
  }
  return -1;
}

bool TDataSet::Locate(const AnsiString& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  // A pending edit is posted or cancelled first, so the search sees stored values.
  CheckBrowseMode();
  CheckNotForwardOnly("Locate");
  // A search covers every record, also those of packets not fetched yet.
  while (FetchMoreRecords()) {
  }
  int64_t pos = FindRecord(KeyFields, KeyValues, Options);
  if (pos < 0) return false;
  MoveTo(pos);
  return true;
}

Variant TDataSet::Lookup(const AnsiString& KeyFields, const Variant& KeyValues, const AnsiString& ResultFields) {
  CheckBrowseMode();
  CheckNotForwardOnly("Lookup");
  while (FetchMoreRecords()) {
  }
  int64_t pos = FindRecord(KeyFields, KeyValues, {});
  if (pos < 0) return Null();
  // Read the values with the cursor on that record, then put it back
  // without scrolling.
  const int64_t saved = FCursor;
  // Set directly, so no scroll events fire and data sources hear nothing.
  FCursor = pos;
  Variant result;
  try {
    result = FieldValues(ResultFields);
  } catch (...) {
    FCursor = saved;
    throw;
  }
  FCursor = saved;
  return result;
}

// ---- Editing ---------------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Controls get to write pending text before the choice; an edit with no writes is cancelled
  // rather than posted.
  DataEvent(deCheckBrowseMode);
  if (FState == dsEdit || FState == dsInsert) {
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  // A pending edit is cancelled before the data set becomes read-only.
  if (Value && (FState == dsEdit || FState == dsInsert)) Cancel();
  FReadOnly = Value;
  // Data-aware controls look at the data set's state to allow input.
  if (Active()) DataEvent(deUpdateState);
}

void TDataSet::CheckCanModify() const {
  CheckActive();
  CheckNotForwardOnly("Editing");
  if (FReadOnly) DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::Edit() {
  CheckActive();
  // Calling Edit while already editing changes nothing.
  if (FState == dsEdit || FState == dsInsert) return;
  CheckCanModify();
  // With no records, Edit appends a new one instead.
  if (FOrder.empty()) {
    Append();
    return;
  }
  Fire(BeforeEdit);
  // The buffer starts as the current row; FModified stays false until a field is written.
  LoadBuffer(CurrentRow());
  FModified = false;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Insert() {
  CheckCanModify();
  // A pending edit is settled before the new record starts.
  CheckBrowseMode();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  // The new record goes before the current one, or at the end when there is none.
  FInsertPosition = FCursor < 0 ? static_cast<int64_t>(FOrder.size()) : FCursor;
  LoadBuffer(-1);
  FModified = false;
  SetState(dsInsert);
  // OnNewRecord runs in insert state, so the values it sets go to the buffer and mark the record
  // modified.
  OnNewRecord(this);
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Append() {
  CheckCanModify();
  CheckBrowseMode();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  FInsertPosition = static_cast<int64_t>(FOrder.size());
  LoadBuffer(-1);
  FModified = false;
  SetState(dsInsert);
  OnNewRecord(this);
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::RecordOriginal(uint32_t Row) {
  // Only the first edit since the last merge is logged, so the original is the value before any
  // change.
  if (FOriginals.count(Row)) return;
  TLogEntry entry;
  entry.Status = usModified;
  for (int col = 0; col < static_cast<int>(FColumns.size()); ++col) {
    TFieldCell c = StoreCell(Row, col);
    TBufferValue b;
    b.Null = c.Null;
    b.Int = c.Int;
    b.Float = c.Float;
    b.Text = AnsiString(c.Text);
    entry.Original.push_back(std::move(b));
  }
  FOriginals.emplace(Row, std::move(entry));
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  // Controls write pending text into the buffer before BeforePost and the required checks.
  DataEvent(deUpdateRecord);
  Fire(BeforePost);
  // A missing required value raises with the data set still in edit or insert, and the buffer is
  // kept.
  for (TField* f : FFields.FList)
    if (f->Required() && f->FColumn >= 0 && FBuffer[f->FColumn].Null)
      DatabaseError(Format("Field '%s' must have a value", {f->DisplayName()}), this);

  uint32_t row;
  if (FState == dsEdit) {
    row = static_cast<uint32_t>(CurrentRow());
    // The original is logged before the row is overwritten.
    RecordOriginal(row);
    WriteBufferToRow(row);
  } else {
    row = FStore.AppendRow();
    WriteBufferToRow(row);
    if (!FRemoved.empty()) FRemoved.push_back(false);
    TLogEntry entry;
    entry.Status = usInserted;
    // Inserted rows log no originals.
    FOriginals.emplace(row, std::move(entry));
    // The new row is added at the end of the store and placed in the view at the clamped insert
    // position, e.g. 10 with 8 records gives 8.
    const int64_t at = std::clamp<int64_t>(FInsertPosition, 0, static_cast<int64_t>(FOrder.size()));
    FOrder.insert(FOrder.begin() + at, row);
    FCursor = at;
  }
  // A sorted view then moves the row to its key place.
  Reposition(row);
  FBuffer.clear();
  FModified = false;
  FBof = FEof = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  Fire(BeforeCancel);
  FBuffer.clear();
  FModified = false;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (FOrder.empty()) DatabaseError("Cannot perform this operation on an empty dataset", this);
  if (FState == dsEdit) Cancel();
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  const uint32_t row = FOrder[FCursor];
  auto logged = FOriginals.find(row);
  // An inserted row that is deleted leaves no trace. A modified one turns into a deletion that
  // keeps its originals, and an untouched one logs a deletion.
  if (logged != FOriginals.end() && logged->second.Status == usInserted) {
    FOriginals.erase(logged);  // never fetched: nothing to remember
  } else if (logged != FOriginals.end()) {
    logged->second.Status = usDeleted;
  } else {
    TLogEntry entry;
    entry.Status = usDeleted;
    FOriginals.emplace(row, std::move(entry));
  }
  // FRemoved is made only when first needed; empty means nothing was removed.
  if (FRemoved.empty()) FRemoved.assign(FStore.RowCount(), false);
  FRemoved[row] = true;
  FOrder.erase(FOrder.begin() + FCursor);
  // The cursor stays on the position, which is now the next record, or moves to the new last one;
  // it becomes -1 when nothing is left.
  if (FCursor >= static_cast<int64_t>(FOrder.size())) FCursor = static_cast<int64_t>(FOrder.size()) - 1;
  FBof = FCursor <= 0;
  FEof = FOrder.empty();
  DataEvent(deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
  Append();
  // Values go to fields in list order; extra values are ignored, and fields without a value stay
  // as OnNewRecord left them.
  for (size_t i = 0; i < Values.size() && i < FFields.FList.size(); ++i)
    FFields.FList[i]->SetAsVariant(Values[i]);
  Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
  Insert();
  for (size_t i = 0; i < Values.size() && i < FFields.FList.size(); ++i)
    FFields.FList[i]->SetAsVariant(Values[i]);
  Post();
}

int TDataSet::ChangeCount() const {
  CheckActive();
  // Counts changed rows, not edits, since each row has one entry.
  return static_cast<int>(FOriginals.size());
}

TUpdateStatus TDataSet::UpdateStatus() const {
  CheckActive();
  int64_t row = CurrentRow();
  if (row < 0) return usUnmodified;
  auto it = FOriginals.find(static_cast<uint32_t>(row));
  return it == FOriginals.end() ? usUnmodified : it->second.Status;
}

void TDataSet::CancelUpdates() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) Cancel();
  if (FRemoved.empty()) FRemoved.assign(FStore.RowCount(), false);
  // Inserted rows are hidden. Modified and deleted rows are shown again, and their originals are
  // written back through FBuffer.
  for (auto& [row, entry] : FOriginals) {
    if (entry.Status == usInserted) {
      FRemoved[row] = true;
      continue;
    }
    FRemoved[row] = false;
    if (!entry.Original.empty()) {
      FBuffer = entry.Original;
      WriteBufferToRow(row);
    }
  }
  FBuffer.clear();
  FOriginals.clear();
  // The current record is kept if it is still shown.
  Rebuild(true);
  FBof = FCursor <= 0;
  FEof = FOrder.empty();
  DataEvent(deDataSetChange);
}

void TDataSet::MergeChangeLog() {
  CheckActive();
  // Current values become the base; deleted rows stay hidden.
  FOriginals.clear();
}

void TDataSet::EmptyDataSet() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) Cancel();
  // The columns stay; only the rows go.
  FStore.ClearRows();
  FOrder.clear();
  FOriginals.clear();
  FRemoved.clear();
  FCursor = -1;
  FBof = FEof = true;
  DataEvent(deDataSetChange);
}

size_t TDataSet::MemoryUsed() const {
  // FRemoved is counted at one bit per row.
  return FStore.MemoryUsed() + FOrder.capacity() * sizeof(uint32_t) + FRemoved.capacity() / 8;
}

// ---- Notifications ------------------------------------------------------------------------------

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  // Calls nest; only the outermost EnableControls sends one deDataSetChange, and only if something
  // was held back.
  if (--FDisableCount == 0 && FPendingChange) {
    FPendingChange = false;
    DataEvent(deDataSetChange);
  }
}

void TDataSet::DataEvent(TDataEvent Event, TField* Field) {
  // While disabled, other events are folded into one pending change; state updates, browse-mode
  // checks and record updates still reach the sources.
  if (FDisableCount > 0 && Event != deUpdateState && Event != deCheckBrowseMode && Event != deUpdateRecord) {
    FPendingChange = true;
    return;
  }
  // Iterates a copy, so a source that detaches during the event does not disturb the loop.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* ds : sources) ds->DataEvent(Event, Field);
}
