#pragma once
// The server backend: one PostgreSQL database holds every company database
// as a schema of the same name (in lower case); the connection's search path
// is that schema, so "$$TABLE" becomes the plain table name.

#include <vector>

#include "appserver/BackendValues.h"
#include "appserver/SqlBackend.h"

struct pg_conn;
struct pg_result;

class TPostgresBackend final : public TSqlBackend {
 public:
  // Connects with a libpq connection string and selects the company
  // database's schema (created when Create is set). Raises EDatabaseError
  // when the server cannot be reached or the schema does not exist.
  TPostgresBackend(const AnsiString& ConnectionInfo, const AnsiString& CompanyDb, unsigned CodePage, bool Create);
  ~TPostgresBackend() override;

  // The schema that holds a company database.
  static AnsiString SchemaName(const AnsiString& CompanyDb);

  TSqlDialect Dialect() const override { return TSqlDialect::PostgreSQL; }
  TRowSet Query(const AnsiString& Sql, const std::vector<Variant>& Params = {}) override;
  std::unique_ptr<TPreparedQuery> PrepareQuery(const AnsiString& Sql) override;
  std::unique_ptr<TRowCursor> OpenReadOnly(const AnsiString& Sql) override;
  int64_t Execute(const AnsiString& Sql, const std::vector<Variant>& Params = {}) override;
  void ExecuteScript(const AnsiString& Sql) override;
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  std::unique_ptr<TBulkInsert> BulkInsert(const AnsiString& Table, const std::vector<AnsiString>& Columns) override;
  // Turned off, gathers the statistics of the company database's tables.
  void SetBulkLoading(bool On) override;

  pg_conn* Handle() const { return FConn; }
  // Raises EDatabaseError with the result's (or the connection's) message.
  [[noreturn]] void Fail(pg_result* Result) const;

  // A connection runs one COPY at a time; bulk writers of several tables
  // take turns: a writer's COPY starts when it sends data and ends when
  // another writer, or any other statement, needs the connection.
  void SendCopyData(const void* Writer, const AnsiString& CopySql, const std::string& Data);
  void EndCopy();
  // Ends the writer's COPY with an error, so that its rows are not kept.
  void AbandonCopy(const void* Writer);

 protected:
  AnsiString ReachDatabase(const AnsiString& DatabaseName) override;
  // A name written before "." in a client statement: when it is the schema
  // of another company database, that database must be admitted.
  void CheckQualifier(const AnsiString& Name) override;

 private:
  pg_result* Run(const AnsiString& Sql, const std::vector<Variant>& Params);
  TRowSet Fetch(pg_result* Result);
  // The values as the parameter texts of a statement taking Expected values.
  void ParameterTexts(const std::vector<Variant>& Params, int Expected, std::vector<std::string>& Texts,
                      std::vector<const char*>& Values) const;
  void DescribeFields(pg_result* Result, std::vector<TRowSetField>& Fields);
  void AppendRows(pg_result* Result, TRowSet& Rows, std::vector<TTextDecoder>& Decoders);
  class TClientCursor;
  class TPrepared;
  // Makes the connection free for a statement: ends a COPY and gives up the
  // rows of an open client cursor.
  void FreeConnection();

  bool SchemaExists(const AnsiString& Schema);

  pg_conn* FConn = nullptr;
  // Names a client statement wrote before "." that are no schema (aliases,
  // tables): looked up once per statement.
  std::set<AnsiString> FPlainNames;
  const void* FCopyWriter = nullptr;
  TClientCursor* FOpenCursor = nullptr;  // whose rows the connection streams
  unsigned FPreparedCount = 0;  // names the prepared statements
};
