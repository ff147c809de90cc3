/*
 * PostgreSQL implementation of the SQL backend over libpq, where the session works inside the
 * company's schema through search_path. Statements written with "?" placeholders are renumbered,
 * sent with their parameters as text, and their text results are parsed into row sets or column
 * rows according to each field's type. One connection is shared by plain statements, named
 * prepared statements, at most one streaming read-only client cursor and at most one COPY stream
 * from a bulk insert. Before any other use, FreeConnection gives up the open cursor and ends the
 * open COPY. Statement texts are converted from the session code page to UTF-8 unless they are
 * pure ASCII.
 */
#include "appserver/PostgresBackend.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "appserver/AppServerErrors.h"
#include "appserver/BackendValues.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace {

// Type numbers of the built-in types (pg_type.oid).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kVarchar = 1043, kNumeric = 1700;

// Clears the result when the scope ends, so a result is not leaked when Fetch or a parse throws
// after the status was checked.
struct TResultGuard {
  PGresult* Result;
  ~TResultGuard() { PQclear(Result); }
};

// Installed as the connection's notice processor so that server notices, such as the one CREATE
// SCHEMA IF NOT EXISTS gives for an existing schema, are dropped instead of reaching the default
// processor.
void IgnoreNotice(void*, const char*) {}

}  // namespace

// Unquoted identifiers fold to lower case in PostgreSQL, so "DEMO" maps to the schema demo and can
// be written into SQL text unquoted.
AnsiString TPostgresBackend::SchemaName(const AnsiString& CompanyDb) { return LowerCase(CompanyDb); }

TPostgresBackend::TPostgresBackend(const AnsiString& ConnectionInfo, const AnsiString& CompanyDb,
                                   unsigned CodePage, bool Create)
    : TSqlBackend(CodePage, CompanyDb) {
  // The name is checked before anything else because it is pasted unquoted into CREATE SCHEMA and
  // SET search_path.
  if (!IsValidDatabaseName(CompanyDb))
    throw ERequestRefused("\"" + CompanyDb + "\" is not a valid company database name");
  FConn = PQconnectdb(ConnectionInfo.c_str());
  if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
    // The message is read before PQfinish frees the connection; a null connection from PQconnectdb
    // means libpq could not allocate one.
    AnsiString message = FConn ? Trim(Utf8ToAnsi(PQerrorMessage(FConn), FCodePage)) : AnsiString("out of memory");
    PQfinish(FConn);
    FConn = nullptr;
    throw EDatabaseError("Cannot connect to the PostgreSQL server: " + message);
  }
  // The destructor does not run when the constructor fails.
  try {
    PQsetNoticeProcessor(FConn, IgnoreNotice, nullptr);
    // Fail(nullptr) reports the connection's own error message, because there is no result to read
    // it from.
    if (PQsetClientEncoding(FConn, "UTF8") != 0) Fail(nullptr);
    AnsiString schema = SchemaName(CompanyDb);
    // With Create the schema is made if missing; otherwise a missing schema is an error, so
    // opening never creates one by accident.
    if (Create)
      ExecuteScript("CREATE SCHEMA IF NOT EXISTS " + schema);
    else if (!SchemaExists(schema))
      throw EDatabaseError("The company database \"" + CompanyDb + "\" does not exist (no schema " + schema + ")");
    // From here on, unqualified table names resolve in the company's schema.
    ExecuteScript("SET search_path TO " + schema);
  } catch (...) {
    PQfinish(FConn);
    FConn = nullptr;
    throw;
  }
}


// Always throws. It takes ownership of Result and clears it, so callers pass a failed result
// straight in and never clear it themselves. It reads the result's message when there is one,
// otherwise the connection's last error.
void TPostgresBackend::Fail(PGresult* Result) const {
  const char* text = Result ? PQresultErrorMessage(Result) : PQerrorMessage(FConn);
  AnsiString message = Trim(Utf8ToAnsi(text ? text : "unknown error", FCodePage));
  if (Result) PQclear(Result);
  throw EDatabaseError(message);
}

bool TPostgresBackend::SchemaExists(const AnsiString& Schema) {
  // Goes through Query, so calling it also gives up an open client cursor and ends an open COPY.
  return Query("SELECT 1 FROM pg_namespace WHERE nspname = ?", {Variant(Schema)}).RowCount() > 0;
}

// The first call from a writer frees the connection and starts the COPY. That ends another
// writer's COPY normally through EndCopy. Later calls from the same writer only append data. An
// empty Data still starts the COPY.
void TPostgresBackend::SendCopyData(const void* Writer, const AnsiString& CopySql, const std::string& Data) {
  if (FCopyWriter != Writer) {
    FreeConnection();
    PGresult* result = PQexec(FConn, CopySql.c_str());
    if (!result || PQresultStatus(result) != PGRES_COPY_IN) Fail(result);
    PQclear(result);
    FCopyWriter = Writer;
  }
  if (!Data.empty() && PQputCopyData(FConn, Data.data(), static_cast<int>(Data.size())) != 1) Fail(nullptr);
}

// Does nothing without an open COPY. FCopyWriter is cleared before anything can throw, so a failed
// end never leaves the COPY marked open. Every remaining result is drained so the connection is
// idle again.
void TPostgresBackend::EndCopy() {
  if (!FCopyWriter) return;
  FCopyWriter = nullptr;
  if (PQputCopyEnd(FConn, nullptr) != 1) Fail(nullptr);
  PGresult* result = PQgetResult(FConn);
  bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
  while (PGresult* rest = PQgetResult(FConn)) PQclear(rest);
  if (!ok) Fail(result);
  PQclear(result);
}

// Only the owning writer can abandon. Passing an error message to PQputCopyEnd makes the server
// fail the COPY, and its results are drained and ignored.
void TPostgresBackend::AbandonCopy(const void* Writer) {
  if (FCopyWriter != Writer) return;
  FCopyWriter = nullptr;
  PQputCopyEnd(FConn, "abandoned");
  while (PGresult* result = PQgetResult(FConn)) PQclear(result);
}

PGresult* TPostgresBackend::Run(const AnsiString& Sql, const std::vector<Variant>& Params) {
  FreeConnection();
  int expected = 0;
  // NumberPlaceholders rewrites "?" into numbered parameters and counts them into expected.
  AnsiString numbered = NumberPlaceholders(Sql, FCodePage, expected);
  std::vector<std::string> texts;
  std::vector<const char*> values;
  // Throws before anything is sent when the value count differs from the placeholder count.
  ParameterTexts(Params, expected, texts, values);
  std::string utf8 = IsAsciiText(numbered.data(), numbered.size()) ? numbered : AnsiToUtf8(numbered, FCodePage);
  // The parameter form accepts exactly one statement, so nothing can be
  // stacked behind it.
  PGresult* result = PQexecParams(FConn, utf8.c_str(), expected, nullptr, values.data(), nullptr, nullptr, 0);
  // A null result is treated as a fatal error, so Fail reports the connection's message.
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  // On success the caller owns the returned result and must clear it.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
  return result;
}

void TPostgresBackend::ParameterTexts(const std::vector<Variant>& Params, int Expected, std::vector<std::string>& Texts,
                                      std::vector<const char*>& Values) const {
  // For example, "a = ? AND b = ?" given one value is refused here.
  if (Expected != static_cast<int>(Params.size()))
    throw EAppServerError("The statement takes " + std::to_string(Expected) + " values, " +
                          std::to_string(Params.size()) + " were given");
  // Texts is sized in full before any pointer into it is taken, so no later reallocation can leave
  // Values pointing at freed strings.
  Texts.assign(Params.size(), std::string());
  Values.assign(Params.size(), nullptr);
  for (std::size_t i = 0; i < Params.size(); ++i)
    Values[i] = VariantToDatabaseText(Params[i], FCodePage, Texts[i]) ? Texts[i].c_str() : nullptr;
}

// A named statement of the session: other statements (all unnamed) may run
// between its runs.
class TPostgresBackend::TPrepared final : public TPreparedQuery {
 public:
  TPrepared(TPostgresBackend& Backend, const AnsiString& Sql)
      : FBackend(Backend), FName("kw_prepared_" + std::to_string(++Backend.FPreparedCount)) {
    Backend.FreeConnection();
    AnsiString numbered = NumberPlaceholders(Sql, Backend.FCodePage, FExpected);
    std::string utf8 =
        IsAsciiText(numbered.data(), numbered.size()) ? numbered : AnsiToUtf8(numbered, Backend.FCodePage);
    PGresult* result = PQprepare(Backend.FConn, FName.c_str(), utf8.c_str(), FExpected, nullptr);
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) Backend.Fail(result);
    PQclear(result);
  }
  // Freeing the connection may fail when it is broken; DEALLOCATE's own result is cleared without
  // checking.
  ~TPrepared() override {
    try {
      FBackend.FreeConnection();
    } catch (const std::exception&) {
      return;  // the connection is unusable; the statement goes with it
    }
    PQclear(PQexec(FBackend.FConn, ("DEALLOCATE " + FName).c_str()));
  }
  TPrepared(const TPrepared&) = delete;
  TPrepared& operator=(const TPrepared&) = delete;

  TRowSet Run(const std::vector<Variant>& Params) override {
    FBackend.FreeConnection();
    std::vector<std::string> texts;
    std::vector<const char*> values;
    FBackend.ParameterTexts(Params, FExpected, texts, values);
    PGresult* result = PQexecPrepared(FBackend.FConn, FName.c_str(), FExpected, values.data(), nullptr, nullptr, 0);
    // Only a row-returning status is accepted, so a prepared statement that returns no rows is
    // reported as a failure.
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) FBackend.Fail(result);
    TResultGuard guard{result};
    return FBackend.Fetch(result);
  }

 private:
  TPostgresBackend& FBackend;
  std::string FName;
  // The placeholder count found when preparing; every Run must pass exactly this many values.
  int FExpected = 0;
};

std::unique_ptr<TPreparedQuery> TPostgresBackend::PrepareQuery(const AnsiString& Sql) {
  return std::make_unique<TPrepared>(*this, Sql);
}

TRowSet TPostgresBackend::Fetch(PGresult* Result) {
  TRowSet rows;
  DescribeFields(Result, rows.Fields);
  // Each column gets its own decoder for the session code page, which AppendRows indexes by field
  // number.
  std::vector<TTextDecoder> decoders(rows.Fields.size(), TTextDecoder(FCodePage));
  AppendRows(Result, rows, decoders);
  return rows;
}

void TPostgresBackend::DescribeFields(PGresult* Result, std::vector<TRowSetField>& Fields) {
  const int fields = PQnfields(Result);
  Fields.resize(static_cast<std::size_t>(fields));
  for (int f = 0; f < fields; ++f) {
    TRowSetField& field = Fields[static_cast<std::size_t>(f)];
    // Names come back from the server in UTF-8 and are upper-cased, so a column written id is read
    // as ID.
    field.Name = UpperCase(Utf8ToAnsi(PQfname(Result, f), FCodePage));
    Oid type = PQftype(Result, f);
    switch (type) {
      case kBool:
        field.Kind = TFieldKind::Boolean;
        break;
      case kInt2:
      case kInt4:
      case kInt8:
      case kOid:
        field.Kind = TFieldKind::Integer;
        break;
      case kFloat4:
      case kFloat8:
        field.Kind = TFieldKind::Float;
        break;
      // numeric maps to Currency, whose values are parsed from their decimal text.
      case kNumeric:
        field.Kind = TFieldKind::Currency;
        break;
      default:
        field.Kind = TFieldKind::String;
        // For varchar and char the type modifier is the declared length plus 4, so varchar(20)
        // gives 24 and Size 20. Without a declared length the modifier is -1 and Size stays unset.
        if ((type == kVarchar || type == kBpchar) && PQfmod(Result, f) > 4) field.Size = PQfmod(Result, f) - 4;
    }
  }
}

void TPostgresBackend::AppendRows(PGresult* Result, TRowSet& Rows, std::vector<TTextDecoder>& Decoders) {
  TRowSet& rows = Rows;
  std::vector<TTextDecoder>& decoders = Decoders;
  // Results are in text format, and values are appended row by row, field by field.
  const int fields = PQnfields(Result), count = PQntuples(Result);
  for (int r = 0; r < count; ++r) {
    for (int f = 0; f < fields; ++f) {
      if (PQgetisnull(Result, r, f)) {
        rows.Append(Variant::Null());
        continue;
      }
      const char* text = PQgetvalue(Result, r, f);
      switch (rows.Fields[static_cast<std::size_t>(f)].Kind) {
        case TFieldKind::Boolean:
          // Booleans arrive as "t" or "f".
          rows.Append(Variant(text[0] == 't'));
          break;
        case TFieldKind::Integer:
          rows.Append(IntegerVariant(std::strtoll(text, nullptr, 10)));
          break;
        case TFieldKind::Float:
          rows.Append(Variant(std::strtod(text, nullptr)));
          break;
        case TFieldKind::Currency:
          rows.Append(DecimalTextToVariant(text));
          break;
        default:
          // The length comes from PQgetlength rather than from searching for a terminator.
          rows.Append(decoders[static_cast<std::size_t>(f)].Decode(text, static_cast<std::size_t>(PQgetlength(Result, r, f))));
      }
    }
  }
}

namespace {

// The rows of a result into column rows, each value parsed from its text
// into its field's type.
void AppendColumns(PGresult* Result, TColumnRows& Rows, std::vector<TTextConverter>& Converters) {
  const int fields = PQnfields(Result), count = PQntuples(Result);
  for (int r = 0; r < count; ++r) {
    for (int f = 0; f < fields; ++f) {
      if (PQgetisnull(Result, r, f)) {
        Rows.AddNull(f);
        continue;
      }
      const char* text = PQgetvalue(Result, r, f);
      switch (Rows.Fields[static_cast<std::size_t>(f)].Kind) {
        case TFieldKind::Boolean: Rows.AddInt(f, text[0] == 't'); break;
        case TFieldKind::Integer: Rows.AddInt(f, std::strtoll(text, nullptr, 10)); break;
        case TFieldKind::Float: Rows.AddFloat(f, std::strtod(text, nullptr)); break;
        case TFieldKind::Currency: {
          Currency money;
          // A decimal that fits the Currency form is stored as its scaled integer. Otherwise the
          // decimal text is kept as a variant, so no value is lost.
          if (DecimalTextToCurrency(text, money))
            Rows.AddInt(f, money.Scaled);
          else
            Rows.AddVariant(f, DecimalTextToVariant(text));
          break;
        }
        default:
          Rows.AddText(f, Converters[static_cast<std::size_t>(f)].Convert(
                              text, static_cast<std::size_t>(PQgetlength(Result, r, f))));
      }
    }
    // Each row is closed after its last field, as the column rows expect.
    Rows.EndRow();
  }
}

}  // namespace

TRowSet TPostgresBackend::Query(const AnsiString& Sql, const std::vector<Variant>& Params) {
  TResultGuard guard{Run(Sql, Params)};
  return Fetch(guard.Result);
}

// A client statement read a part at a time: it runs in a READ ONLY
// transaction, its rows come one at a time (single-row mode) so that the
// limits are checked before the result is all in memory, and the connection
// keeps streaming them between parts. The time allowed counts the reading,
// not the pauses between parts.
class TPostgresBackend::TClientCursor final : public TRowCursor {
 public:
  TClientCursor(TPostgresBackend& Backend, const AnsiString& Sql)
      : FBackend(&Backend), FMeter(Backend.FLimits), FTimeLeft(std::chrono::seconds(Backend.FLimits.MaxSeconds)) {
    TPostgresBackend& db = Backend;
    // A client statement runs in its own read-only transaction, which cannot nest inside a writing
    // one.
    if (db.FInTransaction) throw EAppServerError("A client statement cannot run inside a transaction that writes");
    // Names found not to be schemas are remembered for one statement only.
    db.FPlainNames.clear();
    // BEGIN goes through ExecuteScript, which runs before FOpenCursor is set, so it does not give
    // up this cursor.
    db.ExecuteScript("BEGIN READ ONLY");
    std::string utf8 = IsAsciiText(Sql.data(), Sql.size()) ? Sql : AnsiToUtf8(Sql, db.FCodePage);
    // The parameter form accepts exactly one statement.
    if (!PQsendQueryParams(db.FConn, utf8.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
      // Rolls back the just-begun transaction before the error is thrown.
      End(false);
      db.Fail(nullptr);
    }
    // Single-row mode must be chosen right after sending and before any result is read.
    PQsetSingleRowMode(db.FConn);
    // From here on, any other use of the connection gives this cursor up.
    db.FOpenCursor = this;
  }
  ~TClientCursor() override {
    if (FBackend && FBackend->FOpenCursor == this) GiveUp();
  }

  TRowSet Next(int64_t MaxRows) override {
    TRowSet rows;
    Read(MaxRows, rows);
    return rows;
  }
  void NextColumns(int64_t MaxRows, TColumnRows& Rows) override {
    Read(MaxRows, Rows);
    Rows.Complete();
  }

 private:
  // Reads into a row set or column rows.
  template <class TRows>
  void Read(int64_t MaxRows, TRows& Rows) {
    // Reading after GiveUp fails instead of returning a silently short result.
    if (FGivenUp)
      throw EAppServerError("The rest of the statement's rows were given up: another statement ran on the session");
    TRows& rows = Rows;
    // After the end, each further call returns an empty set that still carries the fields.
    if (FDone) {
      Begin(rows, FFields);
      return;
    }
    TPostgresBackend& db = *FBackend;
    PGconn* conn = db.FConn;
    const auto start = std::chrono::steady_clock::now();
    // The deadline uses only the time left. For example, with ten seconds allowed and three spent
    // in an earlier part, this part may read for seven.
    const auto deadline = start + FTimeLeft;
    const char* stopped = nullptr;
    bool stop = false;
    AnsiString overLimit, databaseError;
    Begin(rows, FFields);
    for (;;) {
      // Returns once MaxRows rows are in, while the server keeps the rest pending. The time spent
      // is subtracted. A MaxRows of zero or below reads to the end.
      if (!stop && overLimit.empty() && databaseError.empty() && MaxRows > 0 &&
          static_cast<int64_t>(rows.RowCount()) >= MaxRows) {
        FTimeLeft -= std::chrono::steady_clock::now() - start;
        return;
      }
      // Waits in 50 ms slices so that cancellation and the deadline are checked while the server
      // is busy. Cancel is sent once, because stop ends this loop.
      while (!stop && PQisBusy(conn)) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        poll(&p, 1, 50);
        if (db.FLimits.Cancelled && db.FLimits.Cancelled()) {
          stop = true;
        } else if (db.FLimits.MaxSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
          stop = true;
          stopped = "it ran longer than the time allowed";
        }
        if (stop) Cancel();
        if (!PQconsumeInput(conn)) break;
      }
      PGresult* result = PQgetResult(conn);
      if (!result) break;
      TResultGuard guard{result};
      ExecStatusType status = PQresultStatus(result);
      // After a stop, a limit or an error, the remaining results are read and discarded so the
      // connection returns to idle before End.
      if (stop || !overLimit.empty() || !databaseError.empty()) continue;  // draining
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        // The fields are described from the first result that has columns, and the row or column
        // set is restarted with them.
        if (FFields.empty() && PQnfields(result) > 0) {
          db.DescribeFields(result, FFields);
          Begin(rows, FFields);
          FDecoders.assign(FFields.size(), TTextDecoder(db.FCodePage));
          FConverters.assign(FFields.size(), TTextConverter(db.FCodePage));
        }
        try {
          const int fields = PQnfields(result);
          for (int r = 0; r < PQntuples(result); ++r) {
            FMeter.Row(db);
            int64_t bytes = 0;
            // The meter counts each row and its bytes, with a NULL counted as 8 bytes. Going over
            // a limit throws ERequestRefused, which cancels the statement and switches to
            // draining.
            for (int f = 0; f < fields; ++f) bytes += PQgetisnull(result, r, f) ? 8 : PQgetlength(result, r, f);
            FMeter.Bytes(db, bytes);
          }
        } catch (const ERequestRefused& e) {
          overLimit = e.Message;
          Cancel();
          continue;
        }
        Append(result, rows);
      } else if (status != PGRES_COMMAND_OK) {
        const char* text = PQresultErrorMessage(result);
        databaseError = Trim(Utf8ToAnsi(text && *text ? text : "unknown error", db.FCodePage));
      }
    }
    // Commits only when everything went well, then raises the cause of failure in this order:
    // stop, limit, database error.
    const bool failed = stop || !overLimit.empty() || !databaseError.empty();
    End(!failed);
    if (stop) db.FailLimit(stopped);
    if (!overLimit.empty()) throw ERequestRefused(overLimit);
    if (!databaseError.empty()) throw EDatabaseError(databaseError);
  }
  // The two Begin and Append overloads let Read fill either a row set or column rows with the same
  // loop.
  static void Begin(TRowSet& Rows, const std::vector<TRowSetField>& Fields) { Rows.Fields = Fields; }
  static void Begin(TColumnRows& Rows, const std::vector<TRowSetField>& Fields) { Rows.SetFields(Fields); }
  void Append(PGresult* Result, TRowSet& Rows) { FBackend->AppendRows(Result, Rows, FDecoders); }
  void Append(PGresult* Result, TColumnRows& Rows) { AppendColumns(Result, Rows, FConverters); }

 public:
  bool Finished() const override { return FDone; }

  // Stops the statement and drains its rows: the connection is needed.
  void GiveUp() {
    FGivenUp = true;
    Cancel();
    while (PGresult* result = PQgetResult(FBackend->FConn)) PQclear(result);
    End(false);
  }
  // The backend goes away before the cursor.
  void Detach() {
    FBackend = nullptr;
    FGivenUp = true;
  }

 private:
  // Cancellation is a request sent on a separate connection. Its error text is ignored, and the
  // statement may still finish normally.
  void Cancel() {
    if (PGcancel* handle = PQgetCancel(FBackend->FConn)) {
      char buffer[256];
      PQcancel(handle, buffer, sizeof buffer);
      PQfreeCancel(handle);
    }
  }
  // Ends the transaction. A client statement may have moved the search path
  // (set_config); the connection stays on its own company database.
  void End(bool Commit) {
    TPostgresBackend& db = *FBackend;
    FDone = true;
    if (db.FOpenCursor == this) db.FOpenCursor = nullptr;
    // The search path is set again after the transaction ends, so the session returns to its own
    // schema.
    const AnsiString path = "; SET search_path TO " + SchemaName(db.FCompanyDatabase);
    if (Commit)
      db.ExecuteScript("COMMIT" + path);
    else
      PQclear(PQexec(db.FConn, ("ROLLBACK" + path).c_str()));
  }

  // Null once the backend has detached this cursor.
  TPostgresBackend* FBackend;
  std::vector<TRowSetField> FFields;
  std::vector<TTextDecoder> FDecoders;
  std::vector<TTextConverter> FConverters;
  TResultMeter FMeter;
  // Reading time still allowed for the remaining parts.
  std::chrono::steady_clock::duration FTimeLeft;
  bool FDone = false;
  bool FGivenUp = false;  // the rows not read yet are lost
};

TPostgresBackend::~TPostgresBackend() {
  // The cursor may outlive the backend, so it is detached first rather than left pointing at freed
  // memory.
  if (FOpenCursor) FOpenCursor->Detach();
  PQfinish(FConn);
}

// The cursor is given up first and then any COPY is ended, leaving the connection idle for a new
// statement.
void TPostgresBackend::FreeConnection() {
  if (FOpenCursor) FOpenCursor->GiveUp();
  EndCopy();
}

// The company's own schema and the two system schemas are always accepted.
void TPostgresBackend::CheckQualifier(const AnsiString& Name) {
  const AnsiString schema = LowerCase(Name);
  if (schema == SchemaName(FCompanyDatabase) || schema == "pg_catalog" || schema == "information_schema") return;
  // Names already found not to be schemas, such as table names or aliases, are not looked up
  // again. The list is cleared when each client statement starts.
  if (FPlainNames.count(schema)) return;
  if (!SchemaExists(schema)) {  // a table or an alias
    FPlainNames.insert(schema);
    return;
  }
  QualifierOf(Name);
}

std::unique_ptr<TRowCursor> TPostgresBackend::OpenReadOnly(const AnsiString& Sql) {
  FreeConnection();
  return std::make_unique<TClientCursor>(*this, Sql);
}

int64_t TPostgresBackend::Execute(const AnsiString& Sql, const std::vector<Variant>& Params) {
  TResultGuard guard{Run(Sql, Params)};
  // PQcmdTuples gives the affected row count as text. It is empty for commands without a count,
  // which strtoll reads as 0.
  return std::strtoll(PQcmdTuples(guard.Result), nullptr, 10);
}

// Unlike Run, this sends plain text with no parameters and accepts several statements. An empty
// script is accepted.
void TPostgresBackend::ExecuteScript(const AnsiString& Sql) {
  FreeConnection();
  std::string utf8 = IsAsciiText(Sql.data(), Sql.size()) ? Sql : AnsiToUtf8(Sql, FCodePage);
  PGresult* result = PQexec(FConn, utf8.c_str());
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) Fail(result);
  PQclear(result);
}

void TPostgresBackend::BeginTransaction() {
  ExecuteScript("BEGIN");
  FInTransaction = true;
}

void TPostgresBackend::Commit() {
  // The flag is cleared before COMMIT, so it is false even when the commit throws.
  FInTransaction = false;
  ExecuteScript("COMMIT");
}

void TPostgresBackend::Rollback() {
  FInTransaction = false;
  // A COPY still in progress is abandoned first, because ROLLBACK cannot be sent while the
  // connection is in COPY state. Rollback errors are ignored.
  AbandonCopy(FCopyWriter);
  PQclear(PQexec(FConn, "ROLLBACK"));
}

void TPostgresBackend::SetBulkLoading(bool On) {
  // Tables just loaded have no statistics until autovacuum comes round, and
  // the planner takes them for nearly empty: the report's statement was
  // sorted on disk instead of read in the order of the voucher key.
  if (On) return;
  // Switching off analyzes every table of the current schema. Quoted names are joined as, for
  // example, "a, b" into a single ANALYZE.
  const TRowSet tables = Query("SELECT quote_ident(tablename) FROM pg_tables WHERE schemaname = current_schema()");
  AnsiString names;
  for (int r = 0; r < tables.RowCount(); ++r) names += (r ? ", " : "") + VarToStr(tables.Value(r, 0));
  if (!names.empty()) ExecuteScript("ANALYZE " + names);
}

AnsiString TPostgresBackend::ReachDatabase(const AnsiString& DatabaseName) {
  // Returns the prefix used to qualify another company's tables, for example "DEMO2" gives
  // "demo2.".
  if (!SchemaExists(SchemaName(DatabaseName)))
    throw ERequestRefused("The company database \"" + DatabaseName + "\" does not exist");
  return SchemaName(DatabaseName) + ".";
}

namespace {

// Rows go to the server as COPY text: tab-separated, "\N" for NULL.
class TPostgresBulkInsert final : public TBulkInsert {
 public:
  // Nothing is sent until the first flush, which is when the COPY starts.
  TPostgresBulkInsert(TPostgresBackend& Backend, AnsiString Sql) : FBackend(Backend), FSql(std::move(Sql)) {}
  ~TPostgresBulkInsert() override {
    // If Finish never ran, a COPY this writer started is failed on the server.
    if (!FFinished) FBackend.AbandonCopy(this);
  }
  void Add(const std::vector<Variant>& Row) override {
    std::string text;
    for (std::size_t i = 0; i < Row.size(); ++i) {
      if (i) FBuffer += '\t';
      // A value with no database text becomes \N. Backslash, tab, newline and carriage return are
      // escaped, so "a<tab>b" is sent as a\tb.
      if (!VariantToDatabaseText(Row[i], FBackend.CodePage(), text)) {
        FBuffer += "\\N";
        continue;
      }
      for (char c : text) {
        switch (c) {
          case '\\': FBuffer += "\\\\"; break;
          case '\t': FBuffer += "\\t"; break;
          case '\n': FBuffer += "\\n"; break;
          case '\r': FBuffer += "\\r"; break;
          default: FBuffer += c;
        }
      }
    }
    FBuffer += '\n';
    // Rows are sent in batches of at least 64 KiB.
    if (FBuffer.size() >= (1 << 16)) Flush();
  }
  // When no row was ever added, nothing was sent, no COPY was started and EndCopy does nothing.
  void Finish() override {
    Flush();
    FFinished = true;
    FBackend.EndCopy();
  }

 private:
  void Flush() {
    if (FBuffer.empty()) return;
    FBackend.SendCopyData(this, FSql, FBuffer);
    FBuffer.clear();
  }
  TPostgresBackend& FBackend;
  AnsiString FSql;
  std::string FBuffer;
  bool FFinished = false;
};

}  // namespace

std::unique_ptr<TBulkInsert> TPostgresBackend::BulkInsert(const AnsiString& Table,
                                                          const std::vector<AnsiString>& Columns) {
  AnsiString names;
  for (const AnsiString& column : Columns) names += (names.empty() ? "" : ", ") + column;
  // Produces, for example, COPY t (a, b) FROM STDIN in the default text format that Add writes.
  return std::make_unique<TPostgresBulkInsert>(*this, "COPY " + Table + " (" + names + ") FROM STDIN");
}
