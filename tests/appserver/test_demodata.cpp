// The demo company generator, the kwdemo command and the benchmark's page
// generators that read a demo company.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "appserver/AppServerErrors.h"
#include "appserver/CompanyData.h"
#include "appserver/Schema.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/IniFile.h"
#include "platform/vcl/FormText.h"
#include "tests/appserver/appserver_fixture.h"

using namespace kwtest;

namespace {

// Every row of every table, in key order, as text.
AnsiString Dump(TSqlBackend& Db) {
  // Builds a text image of the whole company, table by table, so two databases can be compared
  // with a single string comparison.
  AnsiString out;
  for (const TTableDef& table : CompanySchema()) {
    AnsiString order;
    // Every column goes into ORDER BY, giving a total row order; for columns A, B and C the clause
    // becomes "A, B, C" (the separator is skipped before the first name).
    for (const TColumnDef& c : table.Columns) order += (order.empty() ? "" : ", ") + c.Name;
    TRowSet rows = Db.Query("SELECT * FROM " + table.Name + " ORDER BY " + order);
    out += table.Name + "\n";
    for (int r = 0; r < rows.RowCount(); ++r) {
      // Each field ends with "|", so rows "1","23" and "12","3" dump differently instead of both
      // reading "123".
      for (int f = 0; f < rows.FieldCount(); ++f) out += VarToStr(rows.Value(r, f)) + "|";
      out += "\n";
    }
  }
  return out;
}

// Takes the first cell of the first row as an integer, so Sql must return at least one row, as a
// COUNT(*) does.
int Count(TSqlBackend& Db, const AnsiString& Sql) { return Db.Query(Sql).Value(0, 0).AsInteger(); }

// Two runs with the same options must produce identical databases, and a run differing only in
// Seed must not.
TEST(DemoData, TheSameSeedGivesTheSameCompany) {
  TTempFolder one, two, three;
  TDemoOptions options;
  options.Vouchers = 80;
  options.Seed = 99;
  MakeDemoCompany(ConfigFor(TBackendKind::SQLite, one), options);
  MakeDemoCompany(ConfigFor(TBackendKind::SQLite, two), options);
  // Only the third company gets the other seed; the voucher count stays 80 for all three.
  options.Seed = 100;
  MakeDemoCompany(ConfigFor(TBackendKind::SQLite, three), options);
  auto a = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, one), "DEMO");
  auto b = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, two), "DEMO");
  auto c = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, three), "DEMO");
  // Dumped once and compared against both of the others.
  AnsiString first = Dump(*a);
  EXPECT_EQ(first, Dump(*b));
  EXPECT_NE(first, Dump(*c));
}

TEST(DemoData, VouchersAreConsistentAndRealistic) {
  TTempFolder folder;
  TDemoOptions options;
  options.Vouchers = 1000;
  // The summary reports what was made; the checks below compare it against the rows actually
  // stored.
  TDemoSummary summary = MakeDemoCompany(ConfigFor(TBackendKind::SQLite, folder), options);
  auto db = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, folder), "DEMO");
  EXPECT_EQ(summary.Vouchers, 1000);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC"), 1000);
  // The reported detail-row count must equal the stored ASTTD rows, not just a planned figure.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTD"), summary.DetailRows);

  // 1 to 30 lines a voucher, both ends reached.
  TRowSet lines = db->Query("SELECT MIN(n), MAX(n) FROM (SELECT COUNT(*) AS n FROM ASTTD GROUP BY TD001, TD002)");
  // The inner query counts lines per voucher key (TD001, TD002); with 1000 vouchers, both the
  // minimum of 1 and the maximum of 30 must occur.
  EXPECT_EQ(lines.Value(0, 0).AsInteger(), 1);
  EXPECT_EQ(lines.Value(0, 1).AsInteger(), 30);
  // No header may be left without at least one detail line.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE NOT EXISTS (SELECT 1 FROM ASTTD WHERE TD001 = TC001 AND TD002 = TC002)"), 0);

  // Totals are the sums of the lines; local amounts follow the rate.
  EXPECT_EQ(Count(*db,
                  "SELECT COUNT(*) FROM ASTTC JOIN (SELECT TD001, TD002, SUM(TDK05) s5, SUM(TDK06) s6, SUM(TDK07) s7, "
                  "SUM(TDK08) s8, SUM(TDK09) s9, SUM(TDK10) s10 FROM ASTTD GROUP BY TD001, TD002) d "
                  "ON d.TD001 = TC001 AND d.TD002 = TC002 WHERE abs(TC049 - s6) > 0.001 OR abs(TC050 - s7) > 0.001 "
                  "OR abs(TC054 - s5) > 0.001 OR abs(TC007 - s9) > 0.001 OR abs(TC052 - s10) > 0.001 "
                  "OR abs(TC053 - s8) > 0.001"),
            0);
  // Each line's TDK09 must equal TDK06 times the voucher's rate TC020, rounded to cents; the 0.011
  // tolerance is just over one cent, so only a rounding difference passes.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTD JOIN ASTTC ON TD001 = TC001 AND TD002 = TC002 "
                       "WHERE abs(TDK09 - round(TDK06 * TC020, 2)) > 0.011"),
            0);
  // Several voucher types, all asset vouchers (category C1), numbered by month.
  EXPECT_GE(Count(*db, "SELECT COUNT(DISTINCT TC001) FROM ASTTC"), 5);
  // LEFT JOIN makes a voucher whose type is missing from CMSMQ show MQ003 as NULL and count as a
  // failure, as does any category other than C1.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC LEFT JOIN CMSMQ ON MQ001 = TC001 WHERE MQ003 IS NULL OR MQ003 <> 'C1'"), 0);
  // The number must be 11 characters and start with the first six characters of TC027; a voucher
  // with TC027 "20230415" needs a number beginning "202304".
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE length(TC002) <> 11 OR substr(TC002, 1, 6) <> substr(TC027, 1, 6)"), 0);
  // Every reference resolves.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE TC004 NOT IN (SELECT MB001 FROM ASTMB)"), 0);
  // An empty TC046 is allowed; any other value must be a PURMA key.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE TC046 <> '' AND TC046 NOT IN (SELECT MA001 FROM PURMA)"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE CREATOR NOT IN (SELECT MF001 FROM ADMMF)"), 0);
  // At least one voucher must have the empty TC046, so both cases occur.
  EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE TC046 = ''"), 0);
  // At least one voucher has a nonzero TCK10.
  EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE TCK10 <> 0"), 0);

  // Names are Chinese.
  TRowSet asset = db->Query("SELECT MB002, MB003 FROM ASTMB ORDER BY MB001 LIMIT 1");
  // The stored bytes are read as code page 936 before the first character is examined.
  WideString name = AnsiToWide(VarToStr(asset.Value(0, 0)), 936);
  ASSERT_FALSE(name.empty());
  // U+4E00 is the start of the CJK Unified Ideographs block, so a Latin or digit first character
  // fails.
  EXPECT_GE(name[0], u'\u4e00');
  TRowSet type = db->Query("SELECT MQ002 FROM CMSMQ WHERE MQ001 = 'A2'");
  // The type row must hold the same bytes as the GB form of the expected literal.
  EXPECT_EQ(VarToStr(type.Value(0, 0)), GB("资产改良单"));
}

// What the voucher report reads besides the vouchers: every code a voucher
// type or the program names resolves, the types preset the option window in
// each of the ways it can be preset, and the layouts they name are stored.
TEST(DemoData, VoucherTypesNameNotesSignOffAndLayoutsThatExist) {
  // 300 vouchers, so that every preset listed below is expected to appear at least once.
  TTempFolder folder;
  TDemoOptions options;
  options.Vouchers = 300;
  MakeDemoCompany(ConfigFor(TBackendKind::SQLite, folder), options);
  auto db = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, folder), "DEMO");
  const AnsiString kind = kDemoLayoutKind;
  // Every nonempty MQ004 must be a CMSMS code of group '1', and every nonempty MQ006 a code of
  // group '2'.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMQ WHERE MQ004 <> '' AND MQ004 NOT IN (SELECT MS002 FROM CMSMS WHERE MS001 = '1')"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMQ WHERE MQ006 <> '' AND MQ006 NOT IN (SELECT MS002 FROM CMSMS WHERE MS001 = '2')"), 0);
  // CMSMT rows may not leave these codes empty: MT002 and MT008 must always resolve.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMT WHERE MT002 NOT IN (SELECT MS002 FROM CMSMS WHERE MS001 = '1') "
                       "OR MT008 NOT IN (SELECT MS002 FROM CMSMS WHERE MS001 = '2')"), 0);
  // A nonempty MQ012 must name a layout stored in WARRANT under the report window's key
  // 'TfrmZKPW31Fmt'.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMQ WHERE MQ012 <> '' AND MQ012 NOT IN (SELECT NT002 FROM WARRANT "
                       "WHERE NT001 = 'TfrmZKPW31Fmt')"), 0);
  // MT014 is checked against every WARRANT row, without restricting NT001.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMT WHERE MT014 NOT IN (SELECT NT002 FROM WARRANT)"), 0);
  // Each preset occurs: a fixed note group, fixed sign-off lines, notes on
  // every page, sign-off lines and totals on the last page only, a fixed
  // layout, the program's layout.
  for (const char* where : {"MQ005 = 'N'", "MQ007 = 'N'", "MQ010 = 'Y'", "MQ011 = 'N'", "MQ015 = 'N'", "MQ013 = 'N'",
                            "MQ012 = ''", "MQ004 = ''"})
    EXPECT_GT(Count(*db, AnsiString("SELECT COUNT(*) FROM CMSMQ WHERE MQ003 = 'C1' AND ") + where), 0) << where;

  // Electronically signed types are enabled for sign-off, and their audited
  // vouchers carry a fully approved history.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSMQ WHERE MQ006 = 'SGNARA' AND MQ001 NOT IN "
                       "(SELECT MQ002 FROM ADMMQ WHERE MQ004 = 'Y')"), 0);
  // At least one type uses 'SGNARA', so the check above cannot pass on an empty set.
  EXPECT_GT(Count(*db, "SELECT COUNT(*) FROM CMSMQ WHERE MQ006 = 'SGNARA'"), 0);
  // Each audited voucher (TC015 'Y') of such a type needs exactly three history rows with a
  // nonempty MH010 in SGSMH.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC JOIN CMSMQ ON MQ001 = TC001 WHERE MQ006 = 'SGNARA' AND TC015 = 'Y' "
                       "AND (SELECT COUNT(*) FROM SGSMH WHERE MH001 = TC001 AND MH002 = TC002 AND MH010 <> '') <> 3"), 0);

  // The stored layouts are layout texts of the report's window, and the
  // server hands them out.
  TCompanyData session(ConfigFor(TBackendKind::SQLite, folder));
  // The session's arguments are program, user, company "01" and database "DEMO", as the other
  // tests here pass them.
  session.Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")}));
  TRowSet layouts = session.ListLayouts(kind);
  // Exactly two layouts of this kind are stored.
  ASSERT_EQ(layouts.RowCount(), 2);
  for (int r = 0; r < layouts.RowCount(); ++r) {
    Variant layout;
    // ReadLayout returns 1 when found and fills a two-element array: a flag, then the layout text.
    ASSERT_EQ(session.ReadLayout(VarArrayOf({Variant(kind), layouts.Value(r, "NT002")}), layout), 1);
    EXPECT_EQ(VarToStr(layout[0]), "1");
    // The layout text must parse as form text whose root is an inherited object named
    // frmZKPW31Fmt, with the layout kind as its class.
    TFormObject root = ParseFormText(VarToStr(layout[1]));
    EXPECT_EQ(root.Kind, TFormObjectKind::Inherited);
    EXPECT_EQ(root.Name, "frmZKPW31Fmt");
    EXPECT_EQ(root.ClassName, kind);
  }

  // The company and its sister companies.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM CMSML"), 3);
  TRowSet company = db->Query("SELECT ML002 FROM CMSML WHERE ML001 = '01'");
  EXPECT_EQ(VarToStr(company.Value(0, 0)), GB("示范精密机械有限公司"));
}

// Asking for a number of detail rows instead of vouchers: the generator must hit the target
// exactly and choose the voucher count itself.
TEST(DemoData, ADetailRowTargetIsMetExactly) {
  TTempFolder folder;
  TDemoOptions options;
  options.DetailRows = 2345;
  TDemoSummary summary = MakeDemoCompany(ConfigFor(TBackendKind::SQLite, folder), options);
  EXPECT_EQ(summary.DetailRows, 2345);
  auto db = OpenCompanyDatabase(ConfigFor(TBackendKind::SQLite, folder), "DEMO");
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTD"), 2345);
  // The voucher count it chose is reported and matches the table.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC"), summary.Vouchers);
}

// The kwdemo command of this build: in the build folder's "appserver",
// two levels above this program's folder ("tests/appserver").
std::string Kwdemo() {
  // A nonempty KW_TEST_BINARY_DIR overrides the path; an empty value falls through to the path
  // derived from this program.
  if (const char* dir = std::getenv("KW_TEST_BINARY_DIR"); dir && *dir) return std::string(dir) + "/appserver/kwdemo";
  // /proc/self/exe is Linux-only.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // Three parent_path calls: for /b/tests/appserver/tests they give /b/tests/appserver, /b/tests
  // and then /b, so the result is /b/appserver/kwdemo.
  return (self.parent_path().parent_path().parent_path() / "appserver" / "kwdemo").string();
}

int RunCommand(const std::string& Command) {
  // Output is discarded; std::system returns a wait status, not the exit code.
  int status = std::system((Command + " > /dev/null 2>&1").c_str());
  // A process that did not exit normally, such as one killed by a signal, yields -1, which no test
  // expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoInstallation, KwdemoMakesAFolderTheServerCanUse) {
  TTempFolder folder;
  const std::string path = folder.Path() + "/demo";
  // A fresh folder, 30 vouchers and a fixed seed; exit code 0 means success.
  ASSERT_EQ(RunCommand(Kwdemo() + " " + path + " --vouchers 30 --seed 5"), 0);

  // registry.ini holds registry keys as INI sections, one per key path.
  TMemIniFile registry(path + "/registry.ini");
  const AnsiString key = "HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril";
  // ClientPath is the folder with a trailing slash.
  EXPECT_EQ(registry.ReadString(key, "ClientPath", ""), path + "/");
  EXPECT_EQ(registry.ReadString(key, "ProfileType", ""), "0");
  TMemIniFile client(path + "/TandrilC.ini");
  EXPECT_EQ(client.ReadString("Server Information", "ComputerName", ""), "127.0.0.1");
  // Client and server INI files must name the same port, or the client could not reach the server.
  EXPECT_EQ(client.ReadInteger("Server Information", "ServerPort", 0), kDemoServerPort);
  EXPECT_GT(kDemoServerPort, 1023);  // no administrator's rights needed
  EXPECT_EQ(TMemIniFile(path + "/TandrilS.ini").ReadInteger("Server Information", "ServerPort", 0), kDemoServerPort);
  // Code page 936 matches the code page the names are checked with above.
  EXPECT_EQ(client.ReadString("CodePage", "DBCodePage", ""), "936");
  EXPECT_TRUE(client.SectionExists("Client Components"));

  // The server's database settings are read back from the folder kwdemo wrote.
  TDatabaseConfig config = ReadServerDatabaseConfig(path);
  EXPECT_EQ(config.Kind, TBackendKind::SQLite);
  EXPECT_EQ(config.DataFolder, path + "/DATA");
  TCompanyData session(config);
  session.Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")}));
  // Read through a server session, the voucher count must equal the --vouchers argument.
  EXPECT_EQ(session.RunQuery("SELECT COUNT(*) FROM $$ASTTC").Value(0, 0).AsInteger(), 30);

  // Made again over itself, with another size: only when asked to.
  EXPECT_EQ(RunCommand(Kwdemo() + " " + path + " --vouchers 7"), 2);
  ASSERT_EQ(RunCommand(Kwdemo() + " " + path + " --vouchers 7 --force"), 0);
  TCompanyData again(config);
  again.Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")}));
  EXPECT_EQ(again.RunQuery("SELECT COUNT(*) FROM $$ASTTC").Value(0, 0).AsInteger(), 7);

  // A company database name of "../x" exits 1, which is distinct from a usage error's 2.
  EXPECT_EQ(RunCommand(Kwdemo() + " " + path + " --company-db ../x --force"), 1);
}

TEST(DemoInstallation, KwdemoHelpVersionAndUsageErrors) {
  TTempFolder folder;
  const std::string out = folder.Path() + "/out.txt", err = folder.Path() + "/err.txt";
  // Runs kwdemo with Args, redirecting stdout and stderr to files, and returns the exit code,
  // stdout and stderr as a tuple.
  auto run = [&](const std::string& Args) {
    const int status = std::system((Kwdemo() + " " + Args + " > " + out + " 2> " + err).c_str());
    std::ifstream o(out), e(err);
    return std::tuple{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                      std::string((std::istreambuf_iterator<char>(o)), std::istreambuf_iterator<char>()),
                      std::string((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>())};
  };
  {
    auto [code, text, error] = run("--help");
    EXPECT_EQ(code, 0);
    // rfind(prefix, 0) == 0 is a starts-with test: the help must begin with the usage line.
    EXPECT_EQ(text.rfind("Usage: kwdemo [OPTIONS] FOLDER\n", 0), 0u);
    EXPECT_NE(text.find("--postgres CONNINFO"), std::string::npos);
    EXPECT_NE(text.find("--force"), std::string::npos);
    EXPECT_EQ(error, "");
  }
  {
    auto [code, text, error] = run("--version");
    EXPECT_EQ(code, 0);
    // The version text begins with "kwdemo ".
    EXPECT_EQ(text.rfind("kwdemo ", 0), 0u);
    EXPECT_EQ(error, "");
  }
  const std::string path = folder.Path() + "/demo";
  // Each entry pairs arguments with a fragment of the expected error; the first runs kwdemo with
  // no arguments at all.
  const std::pair<std::string, const char*> usage[] = {
      {"", "kwdemo: no folder given"},
      {path + " --vouchers many", "--vouchers takes a whole number"},
      {path + " --vouchers", "--vouchers needs a value"},
      {path + " --bogus", "unknown option --bogus"},
      {path + " other", "one folder only"},
      {"--schema mysql", "--schema takes sqlite or postgresql"},
      {path + " --voucher-type B1", "--voucher-type takes an asset voucher type A1 to A6"},
  };
  for (const auto& [args, message] : usage) {
    auto [code, text, error] = run(args);
    // Every usage error exits 2, writes its reason to stderr and leaves stdout empty.
    EXPECT_EQ(code, 2) << args;
    EXPECT_NE(error.find(message), std::string::npos) << args << ": " << error;
    EXPECT_EQ(text, "") << args;
  }
  // None of the refused runs may create the folder, even those that named it.
  EXPECT_FALSE(std::filesystem::exists(path)) << "a usage error makes nothing";
}

// A run for one voucher type selects the whole demo when every voucher is of
// that type; the benchmark's generators then make a page per voucher.
TEST(DemoInstallation, KwdemoMakesEveryVoucherOfOneType) {
  TTempFolder folder;
  const std::string path = folder.Path() + "/demo";
  // --voucher-type A2 makes all 40 vouchers type A2.
  ASSERT_EQ(RunCommand(Kwdemo() + " " + path + " --vouchers 40 --voucher-type A2"), 0);
  auto db = OpenCompanyDatabase(ReadServerDatabaseConfig(path), "DEMO");
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC WHERE TC001 = 'A2'"), 40);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTC"), 40);
  // TD001 || TD002 joins the key parts, so this counts vouchers that have detail lines: every one
  // of the 40 must.
  EXPECT_EQ(Count(*db, "SELECT COUNT(DISTINCT TD001 || TD002) FROM ASTTD"), 40);
  // Improvement vouchers carry improvement costs on every line.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM ASTTD WHERE TDK05 = 0"), 0);

  TDemoOptions options;
  // B1 is accepted by the option but rejected by the generator itself with EAppServerError.
  options.VoucherType = "B1";  // a type, but not an asset voucher type
  TTempFolder other;
  EXPECT_THROW(MakeDemoCompany(ConfigFor(TBackendKind::SQLite, other), options), EAppServerError);

  // KW_TEST_SOURCE_DIR_PATH is a build-time macro pointing at the sources that contain the bench
  // scripts.
  const std::string python = "/usr/bin/python3", scripts = std::string(KW_TEST_SOURCE_DIR_PATH) + "/bench/peers/";
  // GTEST_SKIP returns from the test: everything above has already been checked, and the generator
  // steps below need Python.
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "no " << python << " for the benchmark's generators";
  const std::string database = path + "/DATA/DEMO.db", html = folder.Path() + "/vouchers.html";
  // The generator's arguments are the SQLite file, the voucher type and the output path.
  ASSERT_EQ(RunCommand(python + " " + scripts + "voucher_html.py " + database + " A2 " + html), 0);
  std::ifstream in(html);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int sections = 0;
  // Searching again from at + 1 counts each "<section>" once; the result must be one section per
  // voucher.
  for (std::size_t at = text.find("<section>"); at != std::string::npos; at = text.find("<section>", at + 1)) ++sections;
  EXPECT_EQ(sections, 40);
  EXPECT_NE(text.find("固定资产改良凭证"), std::string::npos);

  // A second, narrower skip: the HTML checks have already run when ReportLab or pdfinfo is
  // missing.
  if (RunCommand(python + " -c 'import reportlab'") != 0 || RunCommand("pdfinfo -v") != 0)
    GTEST_SKIP() << "no ReportLab or pdfinfo for the drawn vouchers";
  const std::string pdf = folder.Path() + "/vouchers.pdf", info = folder.Path() + "/info.txt";
  ASSERT_EQ(RunCommand(python + " " + scripts + "voucher_reportlab.py " + database + " A2 " + pdf), 0);
  ASSERT_EQ(std::system(("pdfinfo " + pdf + " > " + info).c_str()), 0);
  std::ifstream infoText(info);
  const std::string answer((std::istreambuf_iterator<char>(infoText)), std::istreambuf_iterator<char>());
  // "\nPages:" is 7 characters, so the number starts 7 bytes after the match; atoi skips the
  // padding blanks.
  const std::size_t pages = answer.find("\nPages:");
  ASSERT_NE(pages, std::string::npos) << answer;
  EXPECT_EQ(std::atoi(answer.c_str() + pages + 7), 40) << answer;
}

TEST(DemoInstallation, KwdemoFillsAPostgreSQLCompanyDatabase) {
  TTempFolder folder;
  const std::string path = folder.Path() + "/demo";
  // The connection string is wrapped in single quotes so the shell passes it as a single argument.
  ASSERT_EQ(RunCommand(Kwdemo() + " " + path + " --vouchers 20 --company-db PGDEMO --postgres '" + PostgresConnection() + "'"), 0);
  TDatabaseConfig config = ReadServerDatabaseConfig(path);
  // --postgres switches the server's configuration to PostgreSQL.
  ASSERT_EQ(config.Kind, TBackendKind::PostgreSQL);
  TCompanyData session(config);
  session.Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("PGDEMO")}));
  EXPECT_EQ(session.RunQuery("SELECT COUNT(*) FROM $$ASTTC").Value(0, 0).AsInteger(), 20);
  // The planner knows the tables' sizes at once (not "never analysed", -1).
  std::unique_ptr<TSqlBackend> db = OpenCompanyDatabase(config, "PGDEMO");
  // pg_class.reltuples must already equal the 20 rows loaded.
  EXPECT_EQ(db->Query("SELECT reltuples FROM pg_class WHERE oid = 'asttc'::regclass").Value(0, 0).AsFloat(), 20);
}

TEST(DemoInstallation, TheSchemaCanBePrinted) {
  TTempFolder folder;
  const std::string out = folder.Path() + "/schema.sql";
  // --schema postgresql prints the table definitions to stdout, and no folder argument is needed.
  ASSERT_EQ(std::system((Kwdemo() + " --schema postgresql > " + out).c_str()), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const TTableDef& table : CompanySchema())
    EXPECT_NE(text.find("CREATE TABLE " + table.Name + " ("), std::string::npos) << table.Name;
  // A column definition ends with its description as an SQL comment, two blanks after the comma.
  EXPECT_NE(text.find("TC004 VARCHAR(20) DEFAULT '',  -- 资产编号"), std::string::npos);
}

}  // namespace
