/*
 * Exposes a company database to automation clients. The server object registered under
 * ServerClassName owns one TCompanyData, publishes data providers that stream query results as
 * data packets, and defines named methods that forward to TCompanyData. Results reach the client
 * through WriteColumnRows, which fixes each column's packet type on a statement's first packet and
 * checks the later packets against it. The database configuration comes from
 * SetServerDatabaseConfig when it has been set, and otherwise from the installation folder named
 * in the registry. A cancellation test is added so that client statements stop when their call is
 * cancelled.
 */
#include "appserver/ServerObject.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "appserver/AppServerErrors.h"
#include "appserver/ClientStatements.h"
#include "appserver/ConditionSchemes.h"
#include "platform/com/CallContext.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Registry.h"

namespace {

// GConfigLock guards GConfig. GConfig holds the configuration set through SetServerDatabaseConfig,
// which takes precedence over the one read from the installation folder.
std::mutex GConfigLock;
std::optional<TDatabaseConfig> GConfig;

// Reads from HKEY_LOCAL_MACHINE: ServerPath first, then ClientPath when ServerPath is empty.
// Returns an empty string when the key cannot be opened.
AnsiString InstallationFolder() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly("Software\\KWE\\Tandril")) return AnsiString();
  AnsiString folder = registry.ReadString("ServerPath");
  if (folder.empty()) folder = registry.ReadString("ClientPath");
  return folder;
}

// A client's SELECT, from the data request or the command text. Read in
// packets, the statement stays open between them until its last row, the
// next statement of this provider, or Count 0.
class TQueryProvider : public TDataProvider {
 public:
  explicit TQueryProvider(TCompanyData& Data) : FData(Data) {}
  void GetRecords(const AnsiString& CommandText, const Variant&, TDataPacketWriter& Writer) override {
    // The open cursor is dropped before the new statement runs.
    FOpen.reset();
    TColumnRows rows;
    // Reads with count 0 and passes no types vector, so this packet's types come from its own rows
    // alone.
    FData.OpenQuery(StatementOf(CommandText))->NextColumns(0, rows);
    WriteColumnRows(rows, Writer);
  }
  void OpenRecords(const AnsiString& CommandText, const Variant&, int Count, TDataPacketWriter& Writer) override {
    // The previous cursor is released before OpenQuery runs, so the provider never holds two open
    // statements. FTypes is cleared so that the first packet records the types that later packets
    // must keep.
    FOpen.reset();
    FOpen = FData.OpenQuery(StatementOf(CommandText));
    FTypes.clear();
    NextRecords(Count, Writer);
  }
  void NextRecords(int Count, TDataPacketWriter& Writer) override {
    // A count of 0 closes the statement without writing anything, and so does a call made when no
    // statement is open.
    if (!FOpen || Count == 0) {
      FOpen.reset();
      return;
    }
    try {
      FOpen->NextColumns(Count, FRows);
      WriteColumnRows(FRows, Writer, &FTypes);
    } catch (...) {
      FOpen.reset();
      throw;
    }
    // A finished cursor is closed at once, before the client asks for more.
    if (FOpen->Finished()) FOpen.reset();
  }

 private:
  AnsiString StatementOf(const AnsiString& CommandText) const {
    // An empty command text falls back to FStatement. The request is refused only when both are
    // empty.
    const AnsiString sql = CommandText.empty() ? FStatement : CommandText;
    if (sql.empty()) throw ERequestRefused("No statement was given to the provider");
    return sql;
  }

  TCompanyData& FData;
  std::unique_ptr<TRowCursor> FOpen;
  std::vector<TFieldType> FTypes;  // of the open statement's first packet
  TColumnRows FRows;               // the last packet's, its memory used again
};

class TSchemeProvider : public TDataProvider {
 public:
  explicit TSchemeProvider(TCompanyData& Data) : FData(Data) {}
  void GetRecords(const AnsiString&, const Variant&, TDataPacketWriter& Writer) override {
    WriteRowSet(FData.Schemes().Rows(), Writer);
  }

 private:
  TCompanyData& FData;
};

// Runs Operation; a business failure or a changed revision answers -1.
template <class F>
Variant NumberAnswer(F Operation) {
  try {
    return Variant(Operation());
  } catch (const ERequestRefused&) {
    throw;
  } catch (const EAppServerError&) {
    return Variant(-1);
  }
}

// A sign-off argument, which must be a text (or a number, as a text).
AnsiString RequestText(const Variant& Value, const char* What) {
  // Arrays, automation objects, Null and Unassigned are refused. Anything else, including a
  // number, is converted by VarToStr.
  if (VarIsArray(Value) || Value.VarType() == varDispatch || Value.IsNull() || Value.IsEmpty())
    throw ERequestRefused(AnsiString("The sign-off request was refused: the ") + What + " must be a text");
  return VarToStr(Value);
}

}  // namespace

void SetServerDatabaseConfig(const TDatabaseConfig& Config) {
  std::lock_guard guard(GConfigLock);
  GConfig = Config;
}

// The lock is held only while reading the set configuration. When none has been set, the
// installation folder's configuration is read outside the lock.
TDatabaseConfig ServerDatabaseConfig() {
  {
    std::lock_guard guard(GConfigLock);
    if (GConfig) return *GConfig;
  }
  return ReadServerDatabaseConfig(InstallationFolder());
}

void RegisterServerObject() {
  // Each object the class factory makes is a new TServerObject, returned through its IDispatch
  // interface.
  RegisterOleClass(ServerClassName, [] { return static_cast<IDispatch*>(new TServerObject()); });
}

void WriteRowSet(const TRowSet& Rows, TDataPacketWriter& Writer, std::vector<TFieldType>* Types) {
  WriteColumnRows(TColumnRows::FromRowSet(Rows), Writer, Types);
}

namespace {

// The packet type of a column with the values it holds.
TFieldType PacketTypeOf(const TColumnRows& Rows, int Field) {
  // String, currency, float and boolean kinds map directly to one packet type. An integer column
  // becomes ftInteger unless some value falls outside 32 bits. For example, with the values 5 and
  // 3000000000, highest exceeds INT32_MAX, so the column becomes ftLargeint.
  switch (Rows.Fields[static_cast<std::size_t>(Field)].Kind) {
    case TFieldKind::String: return ftString;
    case TFieldKind::Currency: return ftBCD;
    case TFieldKind::Float: return ftFloat;
    case TFieldKind::Boolean: return ftBoolean;
    case TFieldKind::Integer: break;
  }
  int64_t lowest, highest;
  Rows.IntRange(Field, lowest, highest);
  return lowest < INT32_MIN || highest > INT32_MAX ? ftLargeint : ftInteger;
}

// Whether values of a field kind lie in the packet's storage as they are.
bool Fits(TFieldKind Kind, TStorageKind Storage) {
  // Checks that a column's kind matches the storage its packet type uses, so that the copy in
  // WriteColumnRows reads the right member of the column (Text, Ints or Floats).
  switch (Kind) {
    case TFieldKind::String: return Storage == TStorageKind::Bytes;
    case TFieldKind::Integer: return Storage == TStorageKind::Int32 || Storage == TStorageKind::Int64;
    case TFieldKind::Currency: return Storage == TStorageKind::Scaled;
    case TFieldKind::Float: return Storage == TStorageKind::Double;
    case TFieldKind::Boolean: return Storage == TStorageKind::Bool;
  }
  return false;
}

template <class T>
void AppendRaw(TPodVector<unsigned char>& Fixed, const std::vector<T>& Values) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(Values.data());
  Fixed.append(bytes, bytes + Values.size() * sizeof(T));
}

template <class T>
void AppendNarrowed(TPodVector<unsigned char>& Fixed, const std::vector<int64_t>& Values) {
  Fixed.resize(Values.size() * sizeof(T));
  T* out = reinterpret_cast<T*>(Fixed.data());
  for (std::size_t i = 0; i < Values.size(); ++i) out[i] = static_cast<T>(Values[i]);
}

}  // namespace

void WriteColumnRows(const TColumnRows& Rows, TDataPacketWriter& Writer, std::vector<TFieldType>* Types) {
  const int fields = Rows.FieldCount();
  const bool later = Types && !Types->empty();
  if (later && static_cast<int>(Types->size()) != fields)
    throw EAppServerError("The statement's columns changed between two packets");
  // The row count is stored in 32 bits, so a larger result is refused before any column is added.
  if (Rows.RowCount() > UINT32_MAX) throw ERequestRefused("A data packet holds at most 4,294,967,295 records");
  const uint32_t rows = static_cast<uint32_t>(Rows.RowCount());
  for (int f = 0; f < fields; ++f) {
    const TRowSetField& field = Rows.Fields[static_cast<std::size_t>(f)];
    TFieldType type;
    if (later) {
      type = (*Types)[static_cast<std::size_t>(f)];
      // A column typed ftInteger in the first packet cannot widen in a later packet; the refusal
      // names the first out-of-range value. Because PacketTypeOf returned ftLargeint, find_if is
      // sure to find such a value.
      if (type == ftInteger && PacketTypeOf(Rows, f) == ftLargeint) {
        const std::vector<int64_t>& ints = Rows.Column(f).Ints;
        const auto wide = std::find_if(ints.begin(), ints.end(),
                                       [](int64_t v) { return v < INT32_MIN || v > INT32_MAX; });
        throw ERequestRefused("The value " + std::to_string(*wide) + " of column " + field.Name +
                              " does not fit the column's type in the first packet; fetch all rows at once");
      }
    } else {
      type = PacketTypeOf(Rows, f);
      if (Types) Types->push_back(type);
    }
    // Only string columns pass a size to the writer, and that size comes from the field
    // description.
    Writer.AddColumn(field.Name, type, type == ftString ? field.Size : 0);
    if (!Fits(field.Kind, StorageOf(type)))
      throw EAppServerError("The statement's columns changed between two packets");
  }
  TRecordStore& store = Writer.Records();
  for (int f = 0; f < fields; ++f) {
    const TColumnRows::TColumn& in = Rows.Column(f);
    TRecordStore::TColumn& out = store.Column(f);
    // Strings append their bytes and end offsets. Int32 and Bool storage narrow the 64-bit
    // integers. Double copies the floats. Any other storage (Int64, Scaled) copies the 64-bit
    // integers as raw bytes.
    switch (out.Kind) {
      case TStorageKind::Bytes:
        out.Text.append(in.Text.data(), in.Text.data() + in.Text.size());
        out.Offsets.append(in.Ends.begin(), in.Ends.end());
        break;
      case TStorageKind::Int32: AppendNarrowed<int32_t>(out.Fixed, in.Ints); break;
      case TStorageKind::Bool: AppendNarrowed<uint8_t>(out.Fixed, in.Ints); break;
      case TStorageKind::Double: AppendRaw(out.Fixed, in.Floats); break;
      default: AppendRaw(out.Fixed, in.Ints); break;
    }
    // The null bitmap is copied only when the input has one. It is then padded with zero bytes to
    // one bit per row, so 10 rows take (10 + 7) / 8 = 2 bytes.
    if (!in.Nulls.empty()) {
      out.Nulls.assign(in.Nulls.begin(), in.Nulls.end());
      out.Nulls.resize((std::size_t{rows} + 7) / 8, 0);
    }
  }
  store.SetRowCount(rows);
}

namespace {
// A client statement stops when its call is no longer wanted.
TDatabaseConfig WithCallCancellation(TDatabaseConfig Config) {
  // A cancellation test already present in the configuration is kept. Only a configuration without
  // one gets CurrentCallCancelled.
  if (!Config.Limits.Cancelled) Config.Limits.Cancelled = CurrentCallCancelled;
  return Config;
}
}  // namespace

TServerObject::TServerObject(TDatabaseConfig Config)
    : FData(std::make_unique<TCompanyData>(WithCallCancellation(std::move(Config)))) {
  // All providers and method lambdas hold this reference to the TCompanyData that the object owns,
  // so they stay valid for as long as the object lives. Provider1, Provider2, pvdTemp and
  // SimpleSql each keep their own open cursor over the same data.
  TCompanyData& data = *FData;
  AddProvider("Provider1", std::make_unique<TQueryProvider>(data));
  AddProvider("Provider2", std::make_unique<TQueryProvider>(data));
  AddProvider("pvdTemp", std::make_unique<TQueryProvider>(data));
  AddProvider("SimpleSql", std::make_unique<TQueryProvider>(data));
  AddProvider("pvdConSave", std::make_unique<TSchemeProvider>(data));

  DefineMethod("Connect", 1, 1, [&data](TAutoArgs& A) {
    data.Connect(A[0]);
    return Variant();
  });
  DefineMethod("PowerData", 0, 0, [&data](TAutoArgs&) { return data.PowerData(); });
  DefineMethod("SQLType", 0, 0, [&data](TAutoArgs&) { return Variant(data.SqlType()); });
  DefineMethod("LoadTable", 1, 1, [&data](TAutoArgs& A) {
    data.Schemes().Load(A[0]);
    return Variant();
  });
  // Scheme changes answer through SchemeAnswer. DeleteLayout, WriteLayout and LockLayout answer
  // through NumberAnswer, which turns a business failure into -1.
  DefineMethod("InsertConTable", 1, 1,
               [&data](TAutoArgs& A) { return Variant(SchemeAnswer([&] { data.Schemes().Insert(A[0]); })); });
  DefineMethod("DeleteConTable", 1, 1,
               [&data](TAutoArgs& A) { return Variant(SchemeAnswer([&] { data.Schemes().Delete(A[0]); })); });
  DefineMethod("ChangeConName", 2, 2, [&data](TAutoArgs& A) {
    return Variant(SchemeAnswer([&] { data.Schemes().Rename(A[0], A[1]); }));
  });
  DefineMethod("RunDeleteSQL", 1, 1,
               [&data](TAutoArgs& A) { return NumberAnswer([&] { return data.DeleteLayout(A[0]); }); });
  DefineMethod("RunFreeSQL", 1, 1, [&data](TAutoArgs& A) { return Variant(data.RunFreeSql(ClientText(A[0]))); });
  DefineMethod("RunInsUpdSQL", 4, 4, [&data](TAutoArgs& A) {
    return NumberAnswer([&] { return data.WriteLayout(A[0].AsBoolean(), A[1], A[2], A[3].AsInteger()); });
  });
  DefineMethod("RunUpdFlagSQL", 1, 1,
               [&data](TAutoArgs& A) { return NumberAnswer([&] { return data.LockLayout(A[0]); }); });
  // The layout goes back to the client through the second argument, which is overwritten in A[1].
  // The method's result is the value ReadLayout returns.
  DefineMethod("GetBlobField", 2, 2, [&data](TAutoArgs& A) {
    Variant layout;
    int found = data.ReadLayout(A[0], layout);
    A[1] = layout;
    return Variant(found);
  });
  DefineMethod("UpdatePrintCount", 1, 1, [&data](TAutoArgs& A) { return Variant(data.UpdatePrintCount(A[0])); });
  // Sign-off arguments are checked by RequestText before they reach TCompanyData.
  DefineMethod("GetSGData", 1, 1, [&data](TAutoArgs& A) { return data.SignOffList(RequestText(A[0], "request")); });
  DefineMethod("GetWebserviceSGData", 2, 2, [&data](TAutoArgs& A) {
    return Variant(data.SignOffText(RequestText(A[0], "request"), RequestText(A[1], "program code")));
  });
}

TServerObject::~TServerObject() = default;
