#pragma once
// One connection to one company database, on SQLite or PostgreSQL.
//
// Every text that crosses this interface (statements, parameter values,
// result cells, error messages) is in the database code page the backend was
// opened with (936 unless configured otherwise). The databases hold UTF-8;
// the backend converts at this boundary.
//
// Statements given to Query and Execute are the backend's own SQL with "?"
// placeholders; client statements in the join dialect go through Translator()
// first. A connection is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "appserver/ColumnRows.h"
#include "appserver/RowSet.h"
#include "appserver/SqlDialect.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

enum class TBackendKind { SQLite, PostgreSQL };

// What one client statement may cost; 0 means no limit. A statement over a
// limit is stopped and refused with ERequestRefused naming the limit.
struct TStatementLimits {
  int64_t MaxRows = 2000000;
  // The bytes of all values together (texts by their length, other values
  // 8 bytes); one text may not exceed it either.
  int64_t MaxResultBytes = int64_t{512} << 20;
  int MaxSeconds = 300;
  // Asked now and then while a client statement runs: true stops it (the
  // client has gone, the server is stopping).
  std::function<bool()> Cancelled;
};

// Where the company databases live and which code page clients speak.
struct TDatabaseConfig {
  TBackendKind Kind = TBackendKind::SQLite;
  // SQLite: the data folder holding one "<company database>.db" file each.
  AnsiString DataFolder;
  // PostgreSQL: a libpq connection string; each company database is a
  // schema of that database.
  AnsiString ConnectionInfo;
  // The database code page of texts exchanged with clients.
  unsigned CodePage = 936;
  TStatementLimits Limits;
};

// Rows appended to one table in the fastest way the backend has (a prepared
// insert on SQLite, COPY on PostgreSQL). Values follow the column list given
// when it was started. Finish must be called; rows may not be visible before.
class TBulkInsert {
 public:
  virtual ~TBulkInsert() = default;
  virtual void Add(const std::vector<Variant>& Row) = 0;
  virtual void Finish() = 0;
};

// One of the server's own statements prepared once and run with different
// values: for a statement that runs once for each item of a request. It
// must not outlive its backend.
class TPreparedQuery {
 public:
  virtual ~TPreparedQuery() = default;
  // Its rows for these values of its "?" placeholders.
  virtual TRowSet Run(const std::vector<Variant>& Params) = 0;
};

// The rows of an open client statement, read a part at a time; the
// statement's limits count over all parts. Closed when destroyed.
class TRowCursor {
 public:
  virtual ~TRowCursor() = default;
  // The next rows, at most MaxRows (0: all that are left); the fields are
  // described even when no row is left.
  virtual TRowSet Next(int64_t MaxRows) = 0;
  // The same rows column by column (replacing what Rows held): the fast
  // form for data packets. Next and NextColumns may take turns.
  virtual void NextColumns(int64_t MaxRows, TColumnRows& Rows) = 0;
  // Whether the statement has given its last row.
  virtual bool Finished() const = 0;
};

class TSqlBackend {
 public:
  virtual ~TSqlBackend() { *FAlive = false; }
  TSqlBackend(const TSqlBackend&) = delete;
  TSqlBackend& operator=(const TSqlBackend&) = delete;

  virtual TSqlDialect Dialect() const = 0;
  unsigned CodePage() const { return FCodePage; }
  // The company database this connection works on.
  const AnsiString& CompanyDatabase() const { return FCompanyDatabase; }
  // The translator of client statements for this connection.
  TSqlTranslator Translator();
  // The user of the client session. Another company database becomes
  // reachable (as "DB..TABLE") only when this user is one of its users
  // (ADMMF); without a session user, none is.
  void SetSessionUser(const AnsiString& User);
  // The limits of client statements (QueryReadOnly).
  void SetLimits(TStatementLimits Limits) { FLimits = std::move(Limits); }
  const TStatementLimits& Limits() const { return FLimits; }

  // Runs one statement and returns its rows.
  virtual TRowSet Query(const AnsiString& Sql, const std::vector<Variant>& Params = {}) = 0;
  // Prepares one statement to run as Query would, as often as needed.
  virtual std::unique_ptr<TPreparedQuery> PrepareQuery(const AnsiString& Sql) = 0;
  // Runs one client statement, which must not change anything: raises
  // ERequestRefused (SQLite: the statement writes) or EDatabaseError
  // (PostgreSQL: it runs in a read-only transaction) otherwise. It reaches
  // only the company databases admitted for the session user, may not call
  // the functions that show the server's files or memory, and is stopped
  // (ERequestRefused) when it goes over a limit or is cancelled.
  TRowSet QueryReadOnly(const AnsiString& Sql) { return OpenReadOnly(Sql)->Next(0); }
  // The same, the rows read a part at a time. SQLite: other statements may
  // run on the connection while the cursor is open. PostgreSQL: the
  // connection streams the cursor's rows, so another statement on it first
  // gives up the rest of them (Next then raises EAppServerError).
  virtual std::unique_ptr<TRowCursor> OpenReadOnly(const AnsiString& Sql) = 0;
  // Runs one statement and returns the number of rows it changed.
  virtual int64_t Execute(const AnsiString& Sql, const std::vector<Variant>& Params = {}) = 0;
  // Runs several statements separated by ";" (schema scripts; trusted text).
  virtual void ExecuteScript(const AnsiString& Sql) = 0;

  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  bool InTransaction() const { return FInTransaction; }

  virtual std::unique_ptr<TBulkInsert> BulkInsert(const AnsiString& Table,
                                                  const std::vector<AnsiString>& Columns) = 0;
  // Loading a new database in bulk: durability may be traded for speed while
  // it is on (SQLite keeps its rollback journal in memory and does not wait
  // for the disk); off returns to the normal settings.
  virtual void SetBulkLoading(bool On) {}

 protected:
  TSqlBackend(unsigned CodePage, AnsiString CompanyDatabase)
      : FCodePage(CodePage), FCompanyDatabase(std::move(CompanyDatabase)) {}
  // The qualifier for tables of another company database named as
  // "DB..TABLE": "" for this one. Raises ERequestRefused for a database
  // that does not exist or that the session user may not use.
  AnsiString QualifierOf(const AnsiString& DatabaseName);
  // Makes another (existing, validly named) company database reachable and
  // returns its qualifier; raises ERequestRefused when it does not exist.
  virtual AnsiString ReachDatabase(const AnsiString& DatabaseName) = 0;
  // Undoes ReachDatabase for a database the user may not use.
  virtual void LeaveDatabase(const AnsiString& DatabaseName) {}
  // A name written before "." in a client statement (see TQualifierCheck).
  virtual void CheckQualifier(const AnsiString& Name) {}
  // Whether a client statement may read the other company database
  // (upper-case names).
  bool Admitted(const AnsiString& DatabaseName) const { return FAdmitted.count(DatabaseName) > 0; }

  // False once the backend is gone: cursors may outlive it.
  std::shared_ptr<const bool> Alive() const { return FAlive; }

  // Stops a client statement: the message for the limit it went over, or
  // for a cancelled call.
  [[noreturn]] void FailLimit(const char* Limit) const;

  // Counts what a client statement returned so far against the limits.
  class TResultMeter {
   public:
    explicit TResultMeter(const TStatementLimits& Limits) : FLimits(Limits) {}
    void Row(const TSqlBackend& Owner);
    void Bytes(const TSqlBackend& Owner, int64_t Count);

   private:
    const TStatementLimits& FLimits;
    int64_t FRows = 0, FBytes = 0;
  };

  unsigned FCodePage;
  AnsiString FCompanyDatabase;
  bool FInTransaction = false;
  TStatementLimits FLimits;

 private:
  AnsiString FSessionUser;
  std::set<AnsiString> FAdmitted;  // upper-case names
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Runs Body in a transaction of Backend: committed when Body returns (its
// result is returned), rolled back when it raises.
template <class F>
auto WithTransaction(TSqlBackend& Backend, F Body) {
  Backend.BeginTransaction();
  try {
    auto result = Body();
    Backend.Commit();
    return result;
  } catch (...) {
    Backend.Rollback();
    throw;
  }
}

// A company database name is a plain name (letters, digits, "_", at most 30
// bytes, not starting with a digit): it becomes a file or schema name.
bool IsValidDatabaseName(const AnsiString& Name);

// Opens a connection to an existing company database. Raises ERequestRefused
// for an invalid name and EDatabaseError when the database does not exist or
// cannot be opened.
std::unique_ptr<TSqlBackend> OpenCompanyDatabase(const TDatabaseConfig& Config, const AnsiString& CompanyDb);
// Creates the company database with every table of the schema (an existing
// one is dropped first when Replace is set) and returns a connection to it.
std::unique_ptr<TSqlBackend> CreateCompanyDatabase(const TDatabaseConfig& Config, const AnsiString& CompanyDb,
                                                   bool Replace);
// Whether the company database exists.
bool CompanyDatabaseExists(const TDatabaseConfig& Config, const AnsiString& CompanyDb);

// The server installation's database settings from "TandrilS.ini" in
// ServerPath (section "DBE Setting"): MainDBType "SQLITE" (the default) with
// MainDBName the data folder (relative to ServerPath; "DATA" by default), or
// "POSTGRESQL" with MainServerName (host or socket folder), MainServerPort,
// MainDBName and MainUserName, or MainConnection holding a whole libpq
// connection string; section "CodePage" key "DBCodePage" gives the
// code page ("936" by default). A password comes from the PostgreSQL client's
// own sources (PGPASSWORD, the password file). Section "Statement Limits"
// sets the limits of client statements: "MaxRows", "MaxResultMB" and
// "MaxSeconds" (0: none); negative values raise EDatabaseError.
TDatabaseConfig ReadServerDatabaseConfig(const AnsiString& ServerPath);
