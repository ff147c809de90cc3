#include "appserver/SqliteBackend.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <iterator>

#include "appserver/AppServerErrors.h"
#include "appserver/BackendValues.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"

namespace {

// Finalises a statement when it goes out of scope.
struct TStatementGuard {
  sqlite3_stmt* Statement;
  ~TStatementGuard() { sqlite3_finalize(Statement); }
};

// The first number in a text: 20 for "(20)", 18 for "(18,4)".
int FirstNumber(const AnsiString& S) {
  int value = 0;
  bool digits = false;
  for (char c : S) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digits = true;
    } else if (digits) {
      break;
    }
  }
  return value;
}

// The field kind and text size a declared column type stands for.
void KindOfDeclaredType(const char* Declared, TRowSetField& Field, bool& Known) {
  Known = Declared != nullptr && *Declared != '\0';
  if (!Known) return;
  AnsiString type = UpperCase(Declared);
  if (Pos("CHAR", type) || Pos("TEXT", type) || Pos("CLOB", type)) {
    Field.Kind = TFieldKind::String;
    int open = Pos("(", type);
    if (open) Field.Size = FirstNumber(type.substr(static_cast<std::size_t>(open)));
  } else if (Pos("INT", type)) {
    Field.Kind = TFieldKind::Integer;
  } else if (Pos("NUMERIC", type) || Pos("DECIMAL", type) || Pos("MONEY", type)) {
    Field.Kind = TFieldKind::Currency;
  } else if (Pos("REAL", type) || Pos("FLOA", type) || Pos("DOUB", type)) {
    Field.Kind = TFieldKind::Float;
  } else if (Pos("BOOL", type)) {
    Field.Kind = TFieldKind::Boolean;
  } else {
    Known = false;
  }
}

// Functions and tables a client statement may not use: they show or set the
// library's memory (fts3_tokenizer returns and takes pointers), the server's
// files and build, or read the database file's raw pages.
const char* const kRefusedFunctions[] = {"fts3_tokenizer", "fts5", "load_extension", "readfile", "writefile",
                                         "edit", "sqlite_compileoption_get", "sqlite_compileoption_used",
                                         "sqlite_offset"};
const char* const kRefusedTables[] = {"sqlite_dbpage", "sqlite_dbdata", "sqlite_dbptr", "dbstat", "sqlite_stmt"};

bool InList(const char* Name, const char* const* First, const char* const* Last) {
  if (!Name) return false;
  for (; First != Last; ++First)
    if (sqlite3_stricmp(Name, *First) == 0) return true;
  return false;
}

// The state of a running client statement, seen by the progress handler.
struct TStatementWatch {
  const TStatementLimits* Limits;
  std::chrono::steady_clock::time_point Deadline;
  const char* Stopped = nullptr;  // why the handler interrupted it
  bool Interrupted = false;
};

// How many virtual machine steps pass between two looks at the clock and
// the client: a few milliseconds of work.
constexpr int kWatchSteps = 10000;

}  // namespace

int TSqliteBackend::AuthorizeClientStatement(void* Self, int Action, const char* First, const char* Second,
                                             const char* Database, const char*) {
  TSqliteBackend& self = *static_cast<TSqliteBackend*>(Self);
  const int answer = Authorize(self, Action, First, Second, Database);
  if (answer == SQLITE_DENY) self.FClientStatementDenied = true;
  return answer;
}

int TSqliteBackend::Authorize(const TSqliteBackend& Self, int Action, const char* First, const char* Second,
                              const char* Database) {
  const TSqliteBackend& self = Self;
  switch (Action) {
    case SQLITE_FUNCTION:
      return InList(Second, std::begin(kRefusedFunctions), std::end(kRefusedFunctions)) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      // The pragma functions show file paths and settings; a column's
      // declared type (the catalogue query) is all clients need.
      return First && sqlite3_stricmp(First, "table_info") == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_READ:
      if (InList(First, std::begin(kRefusedTables), std::end(kRefusedTables))) return SQLITE_DENY;
      // The pragma functions as tables ("pragma_database_list"): refused
      // here already, before their pragma is asked for when they run.
      if (First && sqlite3_strnicmp(First, "pragma_", 7) == 0 && sqlite3_stricmp(First, "pragma_table_info") != 0)
        return SQLITE_DENY;
      // Only the company database and those admitted for the session user.
      if (!Database || sqlite3_stricmp(Database, "main") == 0) return SQLITE_OK;
      return self.Admitted(UpperCase(Database)) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

int TSqliteBackend::WatchClientStatement(void* Watch) {
  TStatementWatch& watch = *static_cast<TStatementWatch*>(Watch);
  if (watch.Limits->Cancelled && watch.Limits->Cancelled()) {
    watch.Stopped = nullptr;
    watch.Interrupted = true;
  } else if (watch.Limits->MaxSeconds > 0 && std::chrono::steady_clock::now() > watch.Deadline) {
    watch.Stopped = "it ran longer than the time allowed";
    watch.Interrupted = true;
  }
  return watch.Interrupted ? 1 : 0;
}

AnsiString TSqliteBackend::DatabaseFile(const AnsiString& DataFolder, const AnsiString& CompanyDb) {
  return IncludeTrailingPathDelimiter(DataFolder) + CompanyDb + ".db";
}

TSqliteBackend::TSqliteBackend(const AnsiString& DataFolder, const AnsiString& CompanyDb, unsigned CodePage,
                               bool Create)
    : TSqlBackend(CodePage, CompanyDb), FDataFolder(DataFolder) {
  if (!IsValidDatabaseName(CompanyDb))
    throw ERequestRefused("\"" + CompanyDb + "\" is not a valid company database name");
  AnsiString file = DatabaseFile(DataFolder, CompanyDb);
  if (!Create && !FileExists(file))
    throw EDatabaseError("The company database \"" + CompanyDb + "\" does not exist (no file " + file + ")");
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (Create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(ToSystemPath(file).c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    AnsiString message = FDb ? Utf8ToAnsi(sqlite3_errmsg(FDb), FCodePage) : AnsiString("out of memory");
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EDatabaseError("Cannot open the company database file " + file + ": " + message);
  }
  // Writers from several client sessions queue for the file's lock instead
  // of failing at once.
  sqlite3_busy_timeout(FDb, 60000);
  sqlite3_extended_result_codes(FDb, 1);
  // Defensive mode refuses statements that could corrupt the file; the
  // tokenizer switch matters where the library was built without it on.
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // The destructor does not run when the constructor fails.
  try {
    ExecuteScript("PRAGMA foreign_keys = OFF; PRAGMA synchronous = NORMAL");
    if (Create) ExecuteScript("PRAGMA journal_mode = WAL");
  } catch (...) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw;
  }
}

TSqliteBackend::~TSqliteBackend() { sqlite3_close_v2(FDb); }

void TSqliteBackend::Fail(const AnsiString& What) const {
  AnsiString message = Utf8ToAnsi(sqlite3_errmsg(FDb), FCodePage);
  throw EDatabaseError(What.empty() ? message : What + ": " + message);
}

sqlite3_stmt* TSqliteBackend::Prepare(const AnsiString& Sql) {
  std::string utf8 = IsAsciiText(Sql.data(), Sql.size()) ? Sql : AnsiToUtf8(Sql, FCodePage);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(FDb, utf8.c_str(), static_cast<int>(utf8.size()), &statement, &tail) != SQLITE_OK)
    Fail("");
  if (!statement) throw ERequestRefused("The statement is empty");
  for (const char* p = tail; p && *p; ++p) {
    if (static_cast<unsigned char>(*p) > ' ' && *p != ';') {
      sqlite3_finalize(statement);
      throw ERequestRefused("Only one statement is accepted; the text goes on after the first one");
    }
  }
  return statement;
}

void TSqliteBackend::Bind(sqlite3_stmt* Statement, const std::vector<Variant>& Params) {
  int expected = sqlite3_bind_parameter_count(Statement);
  if (expected != static_cast<int>(Params.size()))
    throw EAppServerError("The statement takes " + std::to_string(expected) + " values, " +
                          std::to_string(Params.size()) + " were given");
  std::string text;
  for (int i = 0; i < expected; ++i) {
    const Variant& v = Params[static_cast<std::size_t>(i)];
    int rc;
    switch (v.VarType()) {
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
        rc = sqlite3_bind_int64(Statement, i + 1, v.AsInt64());
        break;
      case varBoolean:
        rc = sqlite3_bind_int(Statement, i + 1, v.AsBoolean() ? 1 : 0);
        break;
      case varSingle:
      case varDouble:
        rc = sqlite3_bind_double(Statement, i + 1, v.AsFloat());
        break;
      case varCurrency: {
        int64_t scaled = v.AsCurrency().Scaled;
        rc = scaled % Currency::Scale == 0 ? sqlite3_bind_int64(Statement, i + 1, scaled / Currency::Scale)
                                           : sqlite3_bind_double(Statement, i + 1, v.AsCurrency().ToDouble());
        break;
      }
      default:
        if (VariantToDatabaseText(v, FCodePage, text))
          rc = sqlite3_bind_text(Statement, i + 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        else
          rc = sqlite3_bind_null(Statement, i + 1);
    }
    if (rc != SQLITE_OK) Fail("Cannot bind value " + std::to_string(i + 1));
  }
}

struct TSqliteBackend::TReadState {
  std::vector<TRowSetField> Fields;
  std::vector<bool> Declared, Decided;
  std::vector<TTextDecoder> Decoders;      // texts for row sets
  std::vector<TTextConverter> Converters;  // texts for column rows
  bool Done = false;
  bool Sent = false;  // a part was read

  TReadState(sqlite3_stmt* Statement, unsigned CodePage) {
    const int count = sqlite3_column_count(Statement);
    const std::size_t n = static_cast<std::size_t>(count);
    Fields.resize(n);
    Declared.resize(n);
    Decided.resize(n);
    Decoders.assign(n, TTextDecoder(CodePage));
    Converters.assign(n, TTextConverter(CodePage));
    for (int c = 0; c < count; ++c) {
      TRowSetField& field = Fields[static_cast<std::size_t>(c)];
      field.Name = UpperCase(Utf8ToAnsi(sqlite3_column_name(Statement, c), CodePage));
      bool known = false;
      KindOfDeclaredType(sqlite3_column_decltype(Statement, c), field, known);
      Declared[static_cast<std::size_t>(c)] = Decided[static_cast<std::size_t>(c)] = known;
    }
  }
};

namespace {

// A cell as a Variant of its field's kind where it has one (a decimal that
// does not fit Currency stays a Double); Text makes a Variant of a text.
template <class TText>
Variant CellVariant(sqlite3_stmt* Statement, int C, int Type, TFieldKind Kind, TText Text) {
  switch (Type) {
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(Statement, C);
      if (Kind == TFieldKind::Currency && v > -922337203685477LL && v < 922337203685477LL)
        return Variant(Currency::FromScaled(v * Currency::Scale));
      if (Kind == TFieldKind::Float) return Variant(static_cast<double>(v));
      if (Kind == TFieldKind::Boolean) return Variant(v != 0);
      if (Kind == TFieldKind::String)
        return Text(reinterpret_cast<const char*>(sqlite3_column_text(Statement, C)),
                    static_cast<std::size_t>(sqlite3_column_bytes(Statement, C)));
      return IntegerVariant(v);
    }
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(Statement, C);
      Currency money;
      if (Kind == TFieldKind::Currency && Currency::TryFromDouble(v, money)) return Variant(money);
      return Variant(v);
    }
    case SQLITE_BLOB:
      return Variant(AnsiString(static_cast<const char*>(sqlite3_column_blob(Statement, C)),
                                static_cast<std::size_t>(sqlite3_column_bytes(Statement, C))));
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, C));
      return Text(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(Statement, C)));
    }
  }
}

// Where Fetch puts the rows: a row set, one Variant per cell.
struct TRowSetTarget {
  TRowSet& Rows;
  std::vector<TTextDecoder>& Decoders;

  std::vector<TRowSetField>& Fields() { return Rows.Fields; }
  void Begin(const std::vector<TRowSetField>& Fields) { Rows.Fields = Fields; }
  void Cell(sqlite3_stmt* Statement, int C, int Type) {
    TTextDecoder& decoder = Decoders[static_cast<std::size_t>(C)];
    Rows.Append(CellVariant(Statement, C, Type, Rows.Fields[static_cast<std::size_t>(C)].Kind,
                            [&](const char* Text, std::size_t Length) { return decoder.Decode(Text, Length); }));
  }
  void EndRow() {}
  // The column's whole numbers so far become decimals (its kind is Currency already).
  void Promote(int C) {
    for (int r = 0; r < Rows.RowCount(); ++r) {
      Variant& v = Rows.Value(r, C);
      TVarType t = v.VarType();
      if (t == varInteger || t == varInt64) v = Variant(Currency::FromScaled(v.AsInt64() * Currency::Scale));
    }
  }
  void End() {}
};

// Where Fetch puts the rows: column rows, each value in its field's type.
// The usual cells (a value of the field's own kind) are written directly;
// any other goes through the Variant a row set would hold, converted as
// writing a row set into a packet converts it.
struct TColumnTarget {
  TColumnRows& Rows;
  std::vector<TTextConverter>& Converters;

  std::vector<TRowSetField>& Fields() { return Rows.Fields; }
  void Begin(const std::vector<TRowSetField>& Fields) { Rows.SetFields(Fields); }
  void Cell(sqlite3_stmt* Statement, int C, int Type) {
    const TFieldKind kind = Rows.Fields[static_cast<std::size_t>(C)].Kind;
    TTextConverter& converter = Converters[static_cast<std::size_t>(C)];
    switch (Type) {
      case SQLITE_NULL: Rows.AddNull(C); return;
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(Statement, C);
        if (kind == TFieldKind::Integer) return Rows.AddInt(C, v);
        if (kind == TFieldKind::Boolean) return Rows.AddInt(C, v != 0);
        if (kind == TFieldKind::Float) return Rows.AddFloat(C, static_cast<double>(v));
        if (kind == TFieldKind::Currency && v > -922337203685477LL && v < 922337203685477LL)
          return Rows.AddInt(C, v * Currency::Scale);
        break;
      }
      case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(Statement, C);
        Currency money;
        if (kind == TFieldKind::Float) return Rows.AddFloat(C, v);
        if (kind == TFieldKind::Currency && Currency::TryFromDouble(v, money)) return Rows.AddInt(C, money.Scaled);
        break;
      }
      case SQLITE_TEXT:
        if (kind == TFieldKind::String) {
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, C));
          return Rows.AddText(C, converter.Convert(text ? text : "",
                                                   static_cast<std::size_t>(sqlite3_column_bytes(Statement, C))));
        }
        break;
    }
    Rows.AddVariant(C, CellVariant(Statement, C, Type, kind, [&](const char* Text, std::size_t Length) {
                      return Variant(AnsiString(converter.Convert(Text, Length)));
                    }));
  }
  void EndRow() { Rows.EndRow(); }
  void Promote(int C) { Rows.PromoteToCurrency(C); }
  void End() { Rows.Complete(); }
};

}  // namespace

template <class TTarget>
bool TSqliteBackend::Fetch(sqlite3_stmt* Statement, TReadState& State, TTarget& Rows, TResultMeter* Meter,
                           int64_t MaxRows) {
  Rows.Begin(State.Fields);
  if (State.Done) {
    Rows.End();
    return true;
  }
  std::vector<TRowSetField>& fields = Rows.Fields();
  const int count = static_cast<int>(fields.size());
  std::vector<bool>& declared = State.Declared;
  std::vector<bool>& decided = State.Decided;
  for (int64_t fetched = 0; MaxRows <= 0 || fetched < MaxRows; ++fetched) {
    int rc = sqlite3_step(Statement);
    if (rc == SQLITE_DONE) {
      State.Done = true;
      break;
    }
    if (rc != SQLITE_ROW) Fail("");
    if (Meter) Meter->Row(*this);
    for (int c = 0; c < count; ++c) {
      const std::size_t ci = static_cast<std::size_t>(c);
      TRowSetField& field = fields[ci];
      int type = sqlite3_column_type(Statement, c);
      if (Meter)
        Meter->Bytes(*this, type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(Statement, c) : 8);
      if (!decided[ci] && type != SQLITE_NULL) {
        // A computed column: its first value tells the kind.
        field.Kind = type == SQLITE_INTEGER ? TFieldKind::Integer
                     : type == SQLITE_FLOAT ? TFieldKind::Currency
                                            : TFieldKind::String;
        decided[ci] = true;
      }
      if (type == SQLITE_FLOAT && field.Kind == TFieldKind::Integer && !declared[ci]) {
        // A computed column of whole numbers so far holds a decimal: it is
        // a decimal column throughout.
        field.Kind = TFieldKind::Currency;
        Rows.Promote(c);
      }
      Rows.Cell(Statement, c, type);
    }
    Rows.EndRow();
  }
  // When more parts follow, the kinds this part is sent with must hold for
  // the values still to come: a computed column of whole numbers so far may
  // show decimals later, so it is a decimal column, and one that showed only
  // nulls is a text column (which takes any value as text). A result that
  // fits in one part keeps the kinds its values tell.
  if (!State.Done && !State.Sent) {
    for (int c = 0; c < count; ++c) {
      const std::size_t ci = static_cast<std::size_t>(c);
      if (declared[ci]) continue;
      if (!decided[ci]) {
        decided[ci] = true;
        fields[ci].Kind = TFieldKind::String;
      } else if (fields[ci].Kind == TFieldKind::Integer) {
        fields[ci].Kind = TFieldKind::Currency;
        Rows.Promote(c);
      }
    }
  }
  State.Sent = true;
  // Later parts are read with the kinds decided so far.
  State.Fields = fields;
  Rows.End();
  return State.Done;
}

TRowSet TSqliteBackend::Query(const AnsiString& Sql, const std::vector<Variant>& Params) {
  TStatementGuard guard{Prepare(Sql)};
  Bind(guard.Statement, Params);
  TReadState state(guard.Statement, FCodePage);
  TRowSet rows;
  TRowSetTarget target{rows, state.Decoders};
  Fetch(guard.Statement, state, target, nullptr, 0);
  return rows;
}

class TSqliteBackend::TPrepared final : public TPreparedQuery {
 public:
  TPrepared(TSqliteBackend& Backend, const AnsiString& Sql) : FBackend(Backend), FStatement(Backend.Prepare(Sql)) {}
  ~TPrepared() override { sqlite3_finalize(FStatement); }
  TPrepared(const TPrepared&) = delete;
  TPrepared& operator=(const TPrepared&) = delete;

  TRowSet Run(const std::vector<Variant>& Params) override {
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
    FBackend.Bind(FStatement, Params);
    TReadState state(FStatement, FBackend.FCodePage);
    TRowSet rows;
    TRowSetTarget target{rows, state.Decoders};
    FBackend.Fetch(FStatement, state, target, nullptr, 0);
    // Reset at once: a statement left stepped holds its read transaction.
    sqlite3_reset(FStatement);
    return rows;
  }

 private:
  TSqliteBackend& FBackend;
  sqlite3_stmt* FStatement;
};

std::unique_ptr<TPreparedQuery> TSqliteBackend::PrepareQuery(const AnsiString& Sql) {
  return std::make_unique<TPrepared>(*this, Sql);
}

// A client statement read a part at a time. The authorizer, the length limit
// and the progress handler are the client statement's only, so they are put
// in place while it is prepared and while each part is read (a statement may
// be prepared again when the schema changed); the server's own statements
// between parts work as before. The time allowed counts the reading, not the
// pauses between parts.
class TSqliteBackend::TClientCursor final : public TRowCursor {
 public:
  TClientCursor(TSqliteBackend& Backend, const AnsiString& Sql)
      : FBackend(Backend),
        FAlive(Backend.Alive()),
        FMeter(Backend.FLimits),
        FTimeLeft(std::chrono::seconds(Backend.FLimits.MaxSeconds)) {
    TGuard guard(*this, false);
    try {
      FStatement = FBackend.Prepare(Sql);
    } catch (const EDatabaseError& e) {
      RefuseDenied(e);
      throw;
    }
    if (!sqlite3_stmt_readonly(FStatement)) {
      sqlite3_finalize(FStatement);
      throw ERequestRefused("The statement would change the database; only reading statements are accepted here");
    }
    FState = std::make_unique<TReadState>(FStatement, FBackend.FCodePage);
  }
  ~TClientCursor() override { sqlite3_finalize(FStatement); }

  TRowSet Next(int64_t MaxRows) override {
    TRowSet rows;
    TRowSetTarget target{rows, FState->Decoders};
    Read(MaxRows, target);
    return rows;
  }
  void NextColumns(int64_t MaxRows, TColumnRows& Rows) override {
    TColumnTarget target{Rows, FState->Converters};
    Read(MaxRows, target);
  }
  bool Finished() const override { return FState->Done; }

 private:
  template <class TTarget>
  void Read(int64_t MaxRows, TTarget& Target) {
    if (FState->Done) {
      FBackend.Fetch(FStatement, *FState, Target, nullptr, 0);
      return;
    }
    if (!*FAlive) throw EAppServerError("The statement's connection was closed before its last row was read");
    TGuard guard(*this, true);
    const auto start = std::chrono::steady_clock::now();
    FWatch.Deadline = start + FTimeLeft;
    try {
      FBackend.Fetch(FStatement, *FState, Target, &FMeter, MaxRows);
    } catch (const EDatabaseError& e) {
      FState->Done = true;
      if (FWatch.Interrupted) FBackend.FailLimit(FWatch.Stopped);
      RefuseDenied(e);
      if ((sqlite3_errcode(FBackend.FDb) & 0xff) == SQLITE_TOOBIG)
        FBackend.FailLimit(("a value is larger than " + std::to_string(FBackend.FLimits.MaxResultBytes) + " bytes").c_str());
      throw;
    } catch (...) {
      FState->Done = true;
      throw;
    }
    FTimeLeft -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::steady_clock::now() - start);
    if (FState->Done) sqlite3_reset(FStatement);  // lets go of the read snapshot at once
  }

  // The client statement's settings on the connection, for one step of work.
  struct TGuard {
    TClientCursor& Self;
    int OldLength = -1;
    TGuard(TClientCursor& ASelf, bool Running) : Self(ASelf) {
      TSqliteBackend& db = Self.FBackend;
      db.FClientStatementDenied = false;
      sqlite3_set_authorizer(db.FDb, AuthorizeClientStatement, &db);
      if (!Running) return;
      const int64_t limit = db.FLimits.MaxResultBytes;
      const int length = limit > 0 && limit < INT32_MAX ? static_cast<int>(limit) : -1;
      if (length > 0) OldLength = sqlite3_limit(db.FDb, SQLITE_LIMIT_LENGTH, length);
      Self.FWatch.Limits = &db.FLimits;
      sqlite3_progress_handler(db.FDb, kWatchSteps, WatchClientStatement, &Self.FWatch);
    }
    ~TGuard() {
      sqlite3* db = Self.FBackend.FDb;
      sqlite3_set_authorizer(db, nullptr, nullptr);
      sqlite3_progress_handler(db, 0, nullptr, nullptr);
      if (OldLength > 0) sqlite3_limit(db, SQLITE_LIMIT_LENGTH, OldLength);
    }
  };

  void RefuseDenied(const EDatabaseError& e) const {
    if (FBackend.FClientStatementDenied)
      throw ERequestRefused("The statement uses a function, table or database that client statements may not use: " +
                            e.Message);
  }

  TSqliteBackend& FBackend;
  std::shared_ptr<const bool> FAlive;
  sqlite3_stmt* FStatement = nullptr;
  std::unique_ptr<TReadState> FState;
  TResultMeter FMeter;
  TStatementWatch FWatch{nullptr, {}};
  std::chrono::steady_clock::duration FTimeLeft;
};

std::unique_ptr<TRowCursor> TSqliteBackend::OpenReadOnly(const AnsiString& Sql) {
  return std::make_unique<TClientCursor>(*this, Sql);
}

int64_t TSqliteBackend::Execute(const AnsiString& Sql, const std::vector<Variant>& Params) {
  TStatementGuard guard{Prepare(Sql)};
  Bind(guard.Statement, Params);
  int rc;
  while ((rc = sqlite3_step(guard.Statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail("");
  return sqlite3_changes64(FDb);
}

void TSqliteBackend::ExecuteScript(const AnsiString& Sql) {
  std::string utf8 = IsAsciiText(Sql.data(), Sql.size()) ? Sql : AnsiToUtf8(Sql, FCodePage);
  char* error = nullptr;
  if (sqlite3_exec(FDb, utf8.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    AnsiString message = error ? Utf8ToAnsi(error, FCodePage) : AnsiString("unknown error");
    sqlite3_free(error);
    throw EDatabaseError(message);
  }
}

void TSqliteBackend::SetBulkLoading(bool On) {
  // Write-ahead logging lets readers and writers of many sessions overlap;
  // a bulk load of a new file is faster with the journal in memory.
  ExecuteScript(On ? "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"
                   : "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
}

void TSqliteBackend::BeginTransaction() {
  // Taking the write lock at the start avoids the deadlock of two readers
  // that both want to become writers.
  ExecuteScript("BEGIN IMMEDIATE");
  FInTransaction = true;
}

void TSqliteBackend::Commit() {
  ExecuteScript("COMMIT");
  FInTransaction = false;
}

void TSqliteBackend::Rollback() {
  FInTransaction = false;
  if (!sqlite3_get_autocommit(FDb)) ExecuteScript("ROLLBACK");
}

AnsiString TSqliteBackend::ReachDatabase(const AnsiString& DatabaseName) {
  AnsiString key = UpperCase(DatabaseName);
  if (FAttached.count(key)) return DatabaseName + ".";
  AnsiString file = DatabaseFile(FDataFolder, DatabaseName);
  if (!FileExists(file)) throw ERequestRefused("The company database \"" + DatabaseName + "\" does not exist");
  std::vector<Variant> params{Variant(AnsiString(ToSystemPath(file)))};
  Execute("ATTACH DATABASE ? AS " + DatabaseName, params);
  FAttached.insert(key);
  return DatabaseName + ".";
}

void TSqliteBackend::LeaveDatabase(const AnsiString& DatabaseName) {
  if (!FAttached.erase(UpperCase(DatabaseName))) return;
  ExecuteScript("DETACH DATABASE " + DatabaseName);
}

namespace {

class TSqliteBulkInsert final : public TBulkInsert {
 public:
  TSqliteBulkInsert(TSqliteBackend& Backend, const AnsiString& Sql) : FBackend(Backend) {
    FStatement = Backend.Prepare(Sql);
  }
  ~TSqliteBulkInsert() override { sqlite3_finalize(FStatement); }
  void Add(const std::vector<Variant>& Row) override {
    FBackend.Bind(FStatement, Row);
    if (sqlite3_step(FStatement) != SQLITE_DONE) FBackend.Fail("Cannot insert a row");
    sqlite3_reset(FStatement);
  }
  void Finish() override {}

 private:
  TSqliteBackend& FBackend;
  std::shared_ptr<const bool> FAlive;
  sqlite3_stmt* FStatement = nullptr;
};

}  // namespace

std::unique_ptr<TBulkInsert> TSqliteBackend::BulkInsert(const AnsiString& Table,
                                                        const std::vector<AnsiString>& Columns) {
  AnsiString names, marks;
  for (const AnsiString& column : Columns) {
    names += (names.empty() ? "" : ", ") + column;
    marks += marks.empty() ? "?" : ", ?";
  }
  return std::make_unique<TSqliteBulkInsert>(*this, "INSERT INTO " + Table + " (" + names + ") VALUES (" + marks + ")");
}
