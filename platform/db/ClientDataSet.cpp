/*
 * Implements the client data set. InternalOpen picks the record source in a fixed order: the field
 * definitions while CreateDataSet runs, then a packet staged by SetData, else an AS_GetRecords
 * call to the server; every path ends in LoadColumns. SetData and CreateDataSet stage their source
 * in flags and members, then call Open, which reaches InternalOpen; on failure they clear what
 * they staged so a later Open goes to the provider. ReadAnswer accepts a packet object or a byte
 * array. Paging state is FMoreRecords, set by InternalOpen and GetNextPacket and cleared by
 * InternalClose.
 */
#include "platform/db/ClientDataSet.h"

#include "platform/com/ComObj.h"
#include "platform/com/Marshal.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Publisher.h"

KW_REGISTER_CLASS(TClientDataSet)

void TClientDataSet::PublishMembers(TPublisher<TClientDataSet>& P) {
  P.Property("CommandText", &TClientDataSet::CommandText, &TClientDataSet::SetCommandText);
  P.Property("FetchOnDemand", &TClientDataSet::FetchOnDemand, &TClientDataSet::SetFetchOnDemand);
  P.Property("ForwardOnly", &TClientDataSet::ForwardOnly, &TClientDataSet::SetForwardOnly);
  P.Property("PacketRecords", &TClientDataSet::PacketRecords, &TClientDataSet::SetPacketRecords);
  P.Property("ProviderName", &TClientDataSet::ProviderName, &TClientDataSet::SetProviderName);
  P.Property("RemoteServer", &TClientDataSet::RemoteServer, &TClientDataSet::SetRemoteServer);
}

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TClientDataSet::~TClientDataSet() = default;

// Setting the same name is allowed while open; a change raises while active.
void TClientDataSet::SetProviderName(const AnsiString& Value) {
  if (Value == FProviderName) return;
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  FProviderName = Value;
}

void TClientDataSet::SetForwardOnly(bool Value) {
  if (Value == ForwardOnly()) return;
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  SetForwardOnlyMode(Value);
}

// The old server is unregistered before the new one is registered, so Notification clears
// FRemoteServer only when the current server is destroyed.
void TClientDataSet::SetRemoteServer(TCustomRemoteServer* Value) {
  if (Value == FRemoteServer) return;
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  if (FRemoteServer) RemoveFreeNotification(FRemoteServer);
  FRemoteServer = Value;
  if (FRemoteServer) FreeNotification(FRemoteServer);
}

void TClientDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FRemoteServer) FRemoteServer = nullptr;
}

Variant TClientDataSet::AppServer() {
  if (!FRemoteServer) DatabaseError("Missing data provider or data packet", this);
  return FRemoteServer->GetServer();
}

// The provider name is checked first, so a missing name raises even when a remote server is set.
Variant TClientDataSet::DataRequest(const Variant& Data) {
  if (FProviderName.empty()) DatabaseError("Missing data provider or data packet", this);
  return OleCall(AppServer(), "AS_DataRequest", {FProviderName, Data});
}

Variant TClientDataSet::Data() const {
  if (!Active()) return Null();
  return BytesToVariant(SavePacket());
}

// Closes in every case, so Null or Empty leaves the data set closed. A packet that fails to parse
// raises before FPending is set.
void TClientDataSet::SetData(const Variant& Packet) {
  Close();
  if (Packet.IsNull() || Packet.IsEmpty()) return;
  if (Packet.VarType() != (varArray | varByte)) DatabaseError("Invalid data packet: not a byte array", this);
  // Read straight from the caller's array (no copy of the packet).
  FPendingColumns.clear();
  ReadDataPacket(VariantBytes(Packet), FPendingColumns, FPendingRecords);
  FPending = true;
  try {
    Open();
  } catch (...) {
    FPending = false;
    FPendingColumns.clear();
    FPendingRecords.Clear();
    throw;
  }
}

// FCreating is cleared on both paths, so a failed Open does not leave the next Open building from
// definitions.
void TClientDataSet::CreateDataSet() {
  Close();
  FCreating = true;
  try {
    Open();
  } catch (...) {
    FCreating = false;
    throw;
  }
  FCreating = false;
}

void TClientDataSet::InternalOpen() {
  if (FCreating) {
    std::vector<TPacketColumn> columns;
    TRecordStore store;
    auto add = [&](const AnsiString& Name, TFieldType Type, int Size, bool Required) {
      TStorageKind kind = StorageOf(Type);
      if (kind == TStorageKind::None)
        DatabaseError(Format("Field '%s' is of an unsupported type (%s)", {Name, AnsiString(FieldTypeName(Type))}),
                      this);
      TPacketColumn c;
      c.Name = Name;
      c.DataType = Type;
      c.Size = Size;
      c.Required = Required;
      columns.push_back(c);
      store.AddColumn(kind);
    };
    // Field definitions win; persistent fields are used only when there are none, and any
    // unsupported type raises before anything is loaded.
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      const TFieldDef* def = FieldDefs().Items(i);
      add(def->Name, def->DataType, def->Size, def->Required);
    }
    if (columns.empty())
      for (TField* f : PersistentFields()) add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    if (columns.empty()) DatabaseError("No fields defined; cannot create the dataset", this);
    LoadColumns(std::move(columns), std::move(store));
    return;
  }
  // Cleared after loading so no staged record outlives the open.
  if (FPending) {
    FPending = false;
    LoadColumns(std::move(FPendingColumns), std::move(FPendingRecords));
    FPendingColumns.clear();
    FPendingRecords.Clear();
    return;
  }
  if (FProviderName.empty()) DatabaseError("Missing data provider or data packet", this);
  // Checked before the server call, so the server runs no statement for a view that would be
  // refused.
  if (ForwardOnly() && (!IndexFieldNames().empty() || !IndexName().empty()))
    DatabaseError("A sorted view is not allowed on a forward-only dataset", this);
  // Only with PacketRecords above 0 is the count sent as a fourth argument; -1 uses the
  // three-argument form that returns all rows.
  Variant packet = FPacketRecords > 0
                       ? OleCall(AppServer(), "AS_GetRecords", {FProviderName, FCommandText, FParams, FPacketRecords})
                       : OleCall(AppServer(), "AS_GetRecords", {FProviderName, FCommandText, FParams});
  std::vector<TPacketColumn> columns;
  TRecordStore store;
  ReadAnswer(packet, columns, store);
  // Example: PacketRecords 100 and 100 rows back sets FMoreRecords, while 37 rows marks the last
  // packet. A result of exactly 100 rows costs one more fetch that returns 0 rows.
  FMoreRecords = FPacketRecords > 0 && store.RowCount() >= static_cast<uint32_t>(FPacketRecords);
  LoadColumns(std::move(columns), std::move(store));
}

void TClientDataSet::ReadAnswer(const Variant& Packet, std::vector<TPacketColumn>& Columns, TRecordStore& Store) {
  // Only a TDataPacketObject is read directly; any other dispatch object fails the byte-array
  // check below and raises.
  if (auto* object = Packet.VarType() == varDispatch ? dynamic_cast<TDataPacketObject*>(Packet.AsDispatch())
                                                     : nullptr) {
    if (object->RefCount() == 1) {
      // Nobody else holds the packet: its records become ours.
      object->TakeRecords(Columns, Store);
    } else {
      Columns = object->Columns();
      Store = object->Store();
    }
    return;
  }
  if (Packet.VarType() != (varArray | varByte))
    DatabaseError(Format("Invalid data packet: provider %s answered with %s",
                         {FProviderName, VarTypeAsText(Packet.VarType())}),
                  this);
  ReadDataPacket(VariantBytes(Packet), Columns, Store);
}

void TClientDataSet::SetPacketRecords(int Value) {
  // Only -1 or a positive count is kept; 0 or anything below -1 raises and leaves the old value.
  if (Value == 0 || Value < -1) DatabaseError("PacketRecords must be -1 (all records) or above 0", this);
  FPacketRecords = Value;
}

// With PacketRecords -1 FMoreRecords is never set, so this returns 0 without a call. FMoreRecords
// is set again from the packet's size, by the same rule as InternalOpen.
int TClientDataSet::GetNextPacket() {
  CheckActive();
  if (!FMoreRecords) return 0;
  // A failed fetch ends the packets: the server has closed the statement.
  FMoreRecords = false;
  Variant packet = OleCall(AppServer(), "AS_GetNextRecords", {FProviderName, FPacketRecords});
  std::vector<TPacketColumn> columns;
  TRecordStore store;
  ReadAnswer(packet, columns, store);
  // Forward-only mode replaces the records held, so memory stays at one packet.
  if (ForwardOnly())
    ReplaceRecords(columns, store);
  else
    AppendRecords(columns, store);
  FMoreRecords = store.RowCount() >= static_cast<uint32_t>(FPacketRecords);
  return static_cast<int>(store.RowCount());
}

// Called from TDataSet navigation. With FetchOnDemand off no fetch is made; otherwise it is true
// only when the next packet brought at least one row.
bool TClientDataSet::FetchMoreRecords() { return FFetchOnDemand && GetNextPacket() > 0; }
