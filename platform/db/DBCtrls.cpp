/*
 * Connects a single-line edit control to one field of a data set. TFieldDataLink finds the named
 * field, keeps FEditing (the data set is in edit or insert and the field can be modified) and
 * FModified (the control's text was typed over), and reports changes through OnDataChange,
 * OnEditingChange, OnUpdateData and OnActiveChange. TDBEdit hooks those callbacks in its
 * constructor. It shows the field's text, turns itself read-only whenever the link is not editing,
 * and writes its text back when the link asks for it. Keys start an edit, write the value (Return)
 * or restore it (Escape).
 */
#include "platform/db/DBCtrls.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/Publisher.h"
#include "platform/vcl/StdCtrlsPublish.h"

KW_REGISTER_CLASS(TDBEdit)

// ===========================================================================
// TFieldDataLink

void TFieldDataLink::SetFieldName(const AnsiString& Value) {
  // An unchanged name leaves the bound field and the display as they are.
  if (Value == FFieldName) return;
  FFieldName = Value;
  UpdateField();
}

void TFieldDataLink::SetReadOnly(bool Value) {
  // Only editing is recomputed. CanModify now reads the new flag, so turning it on ends editing
  // and the control becomes read-only.
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  EditingChanged();
}

bool TFieldDataLink::CanModify() const {
  TField* field = Field();
  // A null field gives false before DataSet() is reached.
  return !FReadOnly && field && !field->ReadOnly() && DataSet()->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify()) {
    TDataSet* ds = DataSet();
    // The result is FEditing as it stands after the call: the link's own flag, not the data set's
    // state.
    if (ds->State() != dsEdit && ds->State() != dsInsert) ds->Edit();
  }
  return FEditing;
}

// A null field makes RecordChanged raise OnDataChange unconditionally, so the stored value is
// shown again and typed text is dropped.
void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::UpdateRecord() {
  // The data set calls back UpdateData before it posts; outside an edit
  // there is nothing to write into.
  if (FModified && FEditing) UpdateData();
}

void TFieldDataLink::UpdateField() {
  // Cleared first, so a failed lookup leaves no field of an earlier name bound.
  FField = nullptr;
  try {
    // Unknown names raise here, naming the data set and the field; the
    // control shows nothing then.
    if (Live() && !FFieldName.empty()) FField = DataSet()->FieldByName(FFieldName);
  } catch (...) {
    // Editing is recomputed before the redisplay, so with no field the control is already
    // read-only when it shows empty text.
    EditingChanged();
    RecordChanged(nullptr);
    throw;
  }
  EditingChanged();
  RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
  // Typed text is not kept when the data set opens or closes.
  FModified = false;
  try {
    UpdateField();
  } catch (...) {
    // Listeners hear of the change even when the field lookup raised.
    Call(OnActiveChange);
    throw;
  }
  Call(OnActiveChange);
}

void TFieldDataLink::RecordChanged(TField* ChangedField) {
  // A change to another field is ignored; null stands for the whole record.
  if (ChangedField && ChangedField != Field()) return;
  Call(OnDataChange);
  // Cleared after the callback, so nothing marked while the control redisplays survives.
  FModified = false;
}

void TFieldDataLink::SetEditing(bool Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  // Starting or ending an edit drops any earlier modification.
  FModified = false;
  Call(OnEditingChange);
}

void TFieldDataLink::EditingChanged() {
  TDataSet* ds = Live() ? DataSet() : nullptr;
  SetEditing(ds && (ds->State() == dsEdit || ds->State() == dsInsert) && CanModify());
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  // FModified is cleared even without a field, so the same text is not written twice.
  if (Field()) Call(OnUpdateData);
  FModified = false;
}

// ===========================================================================
// TDBEdit

void TDBEdit::PublishMembers(TPublisher<TDBEdit>& P) {
  using namespace kw_stdctrls;
  PublishVisual(P, clWindow);
  PublishWinControl(P, true);
  P.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
  P.Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true);
  P.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingleBorder);
  P.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
  P.Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField);
  P.Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
  P.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  P.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default('\0');
  P.Property("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly).Default(false);
  P.Property("OnChange", &TCustomEdit::OnChange, &TCustomEdit::OnChange);
}

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The callbacks capture this, which is why the destructor clears them before the link is
  // detached.
  FDataLink.OnDataChange = [this] { DataChange(); };
  FDataLink.OnEditingChange = [this] { EditingChange(); };
  FDataLink.OnUpdateData = [this] { UpdateData(); };
  // Without a field nothing may be typed.
  TCustomEdit::SetReadOnly(true);
}

TDBEdit::~TDBEdit() {
  Destroying();
  FDataLink.OnDataChange = nullptr;
  FDataLink.OnEditingChange = nullptr;
  FDataLink.OnUpdateData = nullptr;
  // The callbacks are cleared first, so detaching cannot call back into the control while it is
  // torn down.
  FDataLink.SetDataSource(nullptr);
}

void TDBEdit::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink.DataSource()) return;
  // The free notification moves from the old source to the new one, so Notification hears only of
  // the source in use.
  if (FDataLink.DataSource()) RemoveFreeNotification(FDataLink.DataSource());
  if (Value) FreeNotification(Value);
  FDataLink.SetDataSource(Value);
}

void TDBEdit::SetDataField(const AnsiString& Value) {
  if (ComponentState().Contains(csLoading)) {
    // The name waits for Loaded, so the lookup runs once every streamed property, the data source
    // included, is set.
    FPendingField = Value;
    return;
  }
  FDataLink.SetFieldName(Value);
}

void TDBEdit::Loaded() {
  TCustomEdit::Loaded();
  AnsiString name = FPendingField;
  // Cleared before the lookup, so a lookup that raises leaves no name pending.
  FPendingField.clear();
  if (!name.empty()) FDataLink.SetFieldName(name);
  DataChange();
}

// The control's own read-only flag follows later, through EditingChange, when the link recomputes
// editing.
void TDBEdit::SetReadOnly(bool Value) { FDataLink.SetReadOnly(Value); }

void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink.DataSource() && AComponent == FDataLink.DataSource())
    FDataLink.SetDataSource(nullptr);
}

void TDBEdit::DataChange() {
  TField* field = FDataLink.Field();
  AnsiString text;
  // When focused and modifiable the control shows the edit form (Text), otherwise the display form
  // (DisplayText); with no field the text is empty.
  if (field) text = FFocused && FDataLink.CanModify() ? field->Text() : field->DisplayText();
  // FShowing marks text set by the program, so Change does not mark the link modified; it is reset
  // on both paths.
  FShowing = true;
  try {
    SetText(text);
  } catch (...) {
    FShowing = false;
    throw;
  }
  FShowing = false;
  SetModified(false);
}

void TDBEdit::EditingChange() { TCustomEdit::SetReadOnly(!FDataLink.Editing()); }

void TDBEdit::UpdateData() {
  if (TField* field = FDataLink.Field()) field->SetText(Text());
}

void TDBEdit::Change() {
  // Only text the person types marks the link modified.
  if (!FShowing) FDataLink.Modified();
  TCustomEdit::Change();
}

void TDBEdit::DoEnter() {
  FFocused = true;
  // The edit text (no display format) while the person edits.
  if (FDataLink.CanModify()) DataChange();
  TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
  try {
    // Writes the text when it was modified during an edit. If the field rejects it, the exception
    // leaves with FFocused still true and no redisplay.
    FDataLink.UpdateRecord();
  } catch (...) {
    // The text stays for the person to correct.
    SelectAll();
    throw;
  }
  FFocused = false;
  // Redisplays in the display form now that FFocused is false.
  if (FDataLink.Field()) DataChange();
  TCustomEdit::DoExit();
}

void TDBEdit::KeyDown(unsigned short& Key, TShiftState Shift) {
  // Delete must be able to start an edit; when it cannot, the key is cleared before the base
  // handler sees it.
  if (Key == VK_DELETE && !FDataLink.Edit()) Key = 0;
  TCustomEdit::KeyDown(Key, Shift);
}

void TDBEdit::KeyPress(char& Key) {
  // The unsigned cast makes bytes from 0x80 up count as typed characters. Those, like Backspace,
  // either start an edit or are dropped; other control keys pass through.
  const unsigned char k = static_cast<unsigned char>(Key);
  if (k == VK_ESCAPE) {
    // Escape restores the stored value; Key is zeroed so the base edit does not act on it.
    FDataLink.Reset();
    SelectAll();
    Key = 0;
  } else if (k == VK_RETURN) {
    // Return writes the typed text into the field without leaving the control.
    FDataLink.UpdateRecord();
    SelectAll();
    Key = 0;
  } else if ((k >= 0x20 || Key == '\b') && !FDataLink.Edit()) {
    // The value cannot change: the key is dropped.
    Key = 0;
  }
  TCustomEdit::KeyPress(Key);
}
