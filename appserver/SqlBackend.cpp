/*
 * Implements the shared part of a company database connection and the functions that open, create
 * and find company databases. QualifierOf is what the translator calls for each "DB..TABLE" name.
 * It validates the name and asks the concrete backend to reach that database. It admits the
 * database for the session only when the session user is found in that database's ADMMF table, and
 * keeps the admission until SetSessionUser clears it. TResultMeter counts a client statement's
 * rows and bytes and stops it through FailLimit. Opening and creating pick SQLite or PostgreSQL
 * from a TDatabaseConfig, which ReadServerDatabaseConfig builds from the server folder's ini file.
 */
#include "appserver/SqlBackend.h"

#include "appserver/AppServerErrors.h"
#include "appserver/PostgresBackend.h"
#include "appserver/Schema.h"
#include "appserver/SqliteBackend.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Numbers.h"

TSqlTranslator TSqlBackend::Translator() {
  // The lambdas capture this, so the translator resolves names through this connection's
  // QualifierOf and CheckQualifier and must not outlive it.
  return TSqlTranslator(
      Dialect(), FCodePage, [this](const AnsiString& Name) { return QualifierOf(Name); },
      [this](const AnsiString& Name) { CheckQualifier(Name); });
}

void TSqlBackend::SetSessionUser(const AnsiString& User) {
  FSessionUser = User;
  // A new user may not inherit what the previous one was admitted to, so the cache of admitted
  // databases starts over.
  FAdmitted.clear();
}

AnsiString TSqlBackend::QualifierOf(const AnsiString& DatabaseName) {
  // The connection's own database, in any letter case, needs no qualifier and no user check.
  if (SameText(DatabaseName, FCompanyDatabase)) return "";
  // The name is validated before ReachDatabase, since it becomes a file or schema name.
  if (!IsValidDatabaseName(DatabaseName))
    throw ERequestRefused("The company database \"" + DatabaseName + "\" does not exist");
  AnsiString qualifier = ReachDatabase(DatabaseName);
  const AnsiString key = UpperCase(DatabaseName);
  // The key is built after ReachDatabase, which runs on every call; a database already admitted in
  // this session is not queried again.
  if (FAdmitted.count(key)) return qualifier;
  // The same rule as for the database a session connects to: its user must
  // be one of the database's users.
  bool user = false;
  // An EDatabaseError from the lookup is swallowed, so it ends as the refusal below rather than as
  // a database error; an empty session user is refused without a query.
  try {
    user = !FSessionUser.empty() &&
           Query("SELECT MF001 FROM " + qualifier + "ADMMF WHERE MF001 = ?", {Variant(FSessionUser)}).RowCount() > 0;
  } catch (const EDatabaseError&) {
  }
  if (!user) {
    // The reach is undone before refusing, so the refused database does not stay attached to the
    // connection.
    LeaveDatabase(DatabaseName);
    throw ERequestRefused("The company database \"" + DatabaseName + "\" is not open to the user \"" + FSessionUser +
                          "\"");
  }
  FAdmitted.insert(key);
  return qualifier;
}

void TSqlBackend::FailLimit(const char* Limit) const {
  // A null limit text stands for a cancelled call rather than a limit that was passed.
  if (!Limit) throw ERequestRefused("The statement was stopped: the client has gone or the server is stopping");
  throw ERequestRefused(AnsiString("The statement was stopped: ") + Limit);
}

void TSqlBackend::TResultMeter::Row(const TSqlBackend& Owner) {
  // With MaxRows 0 the counter is not even advanced; with MaxRows 3 the fourth row raises.
  if (FLimits.MaxRows > 0 && ++FRows > FLimits.MaxRows)
    Owner.FailLimit(("it returns more than " + std::to_string(FLimits.MaxRows) + " rows").c_str());
}

void TSqlBackend::TResultMeter::Bytes(const TSqlBackend& Owner, int64_t Count) {
  // Bytes are added even without a limit; with MaxResultBytes 100, calls of 60 and 50 bytes raise
  // on the second.
  FBytes += Count;
  if (FLimits.MaxResultBytes > 0 && FBytes > FLimits.MaxResultBytes)
    Owner.FailLimit(("its result is larger than " + std::to_string(FLimits.MaxResultBytes) + " bytes").c_str());
}

bool IsValidDatabaseName(const AnsiString& Name) {
  // "Demo_1" passes, while "1Demo", "De-mo" and any 31-byte name fail.
  if (Name.empty() || Name.size() > 30) return false;
  if (Name[0] >= '0' && Name[0] <= '9') return false;
  for (char c : Name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

namespace {

void CheckName(const AnsiString& CompanyDb) {
  if (!IsValidDatabaseName(CompanyDb))
    throw ERequestRefused("\"" + CompanyDb +
                          "\" is not a valid company database name (letters, digits and \"_\", at most 30)");
}

}  // namespace

std::unique_ptr<TSqlBackend> OpenCompanyDatabase(const TDatabaseConfig& Config, const AnsiString& CompanyDb) {
  CheckName(CompanyDb);
  std::unique_ptr<TSqlBackend> backend;
  if (Config.Kind == TBackendKind::PostgreSQL)
    backend = std::make_unique<TPostgresBackend>(Config.ConnectionInfo, CompanyDb, Config.CodePage, false);
  else
    backend = std::make_unique<TSqliteBackend>(Config.DataFolder, CompanyDb, Config.CodePage, false);
  // Every opened connection takes the configured client statement limits.
  backend->SetLimits(Config.Limits);
  return backend;
}

bool CompanyDatabaseExists(const TDatabaseConfig& Config, const AnsiString& CompanyDb) {
  CheckName(CompanyDb);
  // For SQLite, existence is the presence of the database file; nothing is opened.
  if (Config.Kind == TBackendKind::SQLite)
    return FileExists(TSqliteBackend::DatabaseFile(Config.DataFolder, CompanyDb));
  try {
    // For PostgreSQL, existence is tested by opening a connection; any EDatabaseError counts as
    // absent.
    TPostgresBackend backend(Config.ConnectionInfo, CompanyDb, Config.CodePage, false);
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

std::unique_ptr<TSqlBackend> CreateCompanyDatabase(const TDatabaseConfig& Config, const AnsiString& CompanyDb,
                                                   bool Replace) {
  CheckName(CompanyDb);
  // With Replace set, an existing database is overwritten without this check.
  if (!Replace && CompanyDatabaseExists(Config, CompanyDb))
    throw EDatabaseError("The company database \"" + CompanyDb + "\" exists already");
  std::unique_ptr<TSqlBackend> backend;
  if (Config.Kind == TBackendKind::PostgreSQL) {
    backend = std::make_unique<TPostgresBackend>(Config.ConnectionInfo, CompanyDb, Config.CodePage, true);
    AnsiString schema = TPostgresBackend::SchemaName(CompanyDb);
    // The schema is dropped with everything in it and made anew, and search_path points this
    // connection's later statements at it.
    backend->ExecuteScript("DROP SCHEMA " + schema + " CASCADE; CREATE SCHEMA " + schema + "; SET search_path TO " +
                           schema);
  } else {
    if (!DirectoryExists(Config.DataFolder) && !ForceDirectories(Config.DataFolder))
      throw EDatabaseError("Cannot create the data folder " + Config.DataFolder);
    AnsiString file = TSqliteBackend::DatabaseFile(Config.DataFolder, CompanyDb);
    // The known SQLite side files are deleted with the database file, so the new database starts
    // without state from the old one.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) DeleteFile(file + suffix);
    backend = std::make_unique<TSqliteBackend>(Config.DataFolder, CompanyDb, Config.CodePage, true);
  }
  // The schema script runs in one transaction, so a failure leaves no half-built schema. It is
  // converted from UTF-8 into the configured code page, the form every text crossing this
  // interface takes.
  backend->BeginTransaction();
  try {
    backend->ExecuteScript(Utf8ToAnsi(SchemaSql(backend->Dialect()), Config.CodePage));
    backend->Commit();
  } catch (...) {
    backend->Rollback();
    throw;
  }
  return backend;
}

TDatabaseConfig ReadServerDatabaseConfig(const AnsiString& ServerPath) {
  // With a trailing delimiter, the ini file name and a relative MainDBName can be appended
  // directly.
  AnsiString folder = IncludeTrailingPathDelimiter(NormalizePath(ServerPath));
  TMemIniFile ini(folder + "TandrilS.ini");
  TDatabaseConfig config;
  AnsiString codePage = Trim(ini.ReadString("CodePage", "DBCodePage", "936"));
  // A non-numeric or unsupported code page falls back to 936 rather than failing.
  config.CodePage = static_cast<unsigned>(StrToIntDef(codePage, 936));
  if (!IsValidCodePage(config.CodePage)) config.CodePage = 936;
  // Limits of client statements; 0 switches one off.
  TStatementLimits& limits = config.Limits;
  limits.MaxRows = ini.ReadInteger("Statement Limits", "MaxRows", static_cast<int>(limits.MaxRows));
  // The ini file holds megabytes, and a shift by 20 converts both ways: the default 536870912
  // bytes is offered as 512 and read back as 512 << 20.
  limits.MaxResultBytes =
      int64_t{ini.ReadInteger("Statement Limits", "MaxResultMB", static_cast<int>(limits.MaxResultBytes >> 20))} << 20;
  limits.MaxSeconds = ini.ReadInteger("Statement Limits", "MaxSeconds", limits.MaxSeconds);
  // Only 0 switches a limit off; a negative value is refused.
  if (limits.MaxRows < 0 || limits.MaxResultBytes < 0 || limits.MaxSeconds < 0)
    throw EDatabaseError("The statement limits in " + folder + "TandrilS.ini must not be negative");
  AnsiString kind = UpperCase(Trim(ini.ReadString("DBE Setting", "MainDBType", "SQLITE")));
  AnsiString name = Trim(ini.ReadString("DBE Setting", "MainDBName", ""));
  // Three spellings select PostgreSQL; any other value selects SQLite.
  if (kind == "POSTGRESQL" || kind == "POSTGRES" || kind == "PGSQL") {
    config.Kind = TBackendKind::PostgreSQL;
    // libpq's key=value form; values are quoted so that blanks survive.
    auto add = [&](const char* key, const AnsiString& value) {
      // An empty setting is left out of the connection string, so libpq uses its own default for
      // it.
      if (value.empty()) return;
      // Backslashes are escaped before quotes, so the backslashes added for quotes are not
      // doubled; a value a'b is written as key='a\'b'.
      AnsiString quoted = StringReplace(StringReplace(value, "\\", "\\\\", {rfReplaceAll}), "'", "\\'", {rfReplaceAll});
      config.ConnectionInfo += AnsiString(config.ConnectionInfo.empty() ? "" : " ") + key + "='" + quoted + "'";
    };
    add("host", Trim(ini.ReadString("DBE Setting", "MainServerName", "")));
    add("port", Trim(ini.ReadString("DBE Setting", "MainServerPort", "")));
    add("dbname", name);
    add("user", Trim(ini.ReadString("DBE Setting", "MainUserName", "")));
    // A whole libpq connection string, when given, says everything itself.
    AnsiString connection = Trim(ini.ReadString("DBE Setting", "MainConnection", ""));
    // A MainConnection value replaces everything built above rather than being added to it.
    if (!connection.empty()) config.ConnectionInfo = connection;
  } else {
    config.Kind = TBackendKind::SQLite;
    if (name.empty()) name = "DATA";
    name = NormalizePath(name);
    // An absolute folder is kept; a relative one, such as the default DATA, is taken under the
    // server folder.
    config.DataFolder = name[0] == '/' ? name : folder + name;
  }
  return config;
}
