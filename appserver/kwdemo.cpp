// kwdemo: creates a demo installation folder with a company database full of
// fixed-asset vouchers, or prints the company database schema.
//
//   kwdemo [--vouchers N] [--detail-rows N] [--voucher-type CODE] [--seed S] [--company-db NAME]
//          [--postgres CONNINFO] [--force] FOLDER
//   kwdemo --schema sqlite|postgresql
//   kwdemo --help | --version

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appserver/DemoData.h"
#include "appserver/Schema.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace {

// The exit codes listed at the end are those main returns: 0 on success and for --help, --version
// and --schema, 1 when creation throws, 2 from UsageError.
const char* const kHelp =
    "Usage: kwdemo [OPTIONS] FOLDER\n"
    "       kwdemo --schema sqlite|postgresql\n"
    "\n"
    "Creates a demo installation in FOLDER: TandrilC.ini, TandrilS.ini, registry.ini and a\n"
    "company database full of fixed-asset vouchers. With --schema, prints the company\n"
    "database schema for that database instead.\n"
    "\n"
    "Options:\n"
    "  --vouchers N           vouchers to make (default 2000), each with 1 to 30 detail lines\n"
    "  --detail-rows N        make vouchers until there are exactly N detail lines\n"
    "  --voucher-type CODE    every voucher of this asset voucher type (A1 to A6) instead\n"
    "                         of a mix of the six\n"
    "  --seed S               the generator's seed; the same seed gives the same data\n"
    "  --company-db NAME      the company database name (default DEMO)\n"
    "  --postgres CONNINFO    keep the company database in PostgreSQL instead of SQLite:\n"
    "                         CONNINFO is a libpq connection string such as\n"
    "                         \"host=/run/postgresql dbname=kwe user=kwe\"; the company\n"
    "                         database becomes the schema of its name in lower case\n"
    "                         (made when missing, its tables filled anew), and\n"
    "                         TandrilS.ini points the server at it. Without it the\n"
    "                         database is the SQLite file FOLDER/DATA/NAME.db\n"
    "  --force                replace the installation FOLDER already holds\n"
    "  --help                 this text\n"
    "  --version              kwdemo's version\n"
    "\n"
    "Exit codes: 0 done   1 the installation could not be made   2 usage error\n";

// A usage error: what was wrong, on standard error, and exit code 2.
int UsageError(const std::string& What) {
  std::fprintf(stderr, "kwdemo: %s (kwdemo --help shows the options)\n", What.c_str());
  return 2;
}

// Accepts only a whole base-10 number in [0, Max]: "12x" leaves end on 'x', "" leaves end at Text,
// "-3" fails v < 0, and overflow sets errno; on failure Value is left unchanged.
bool ParseNumber(const char* Text, long long Max, long long& Value) {
  char* end = nullptr;
  // strtoll sets errno only on error, so a stale value would reject a good number.
  errno = 0;
  long long v = std::strtoll(Text, &end, 10);
  if (errno || !end || *end || end == Text || v < 0 || v > Max) return false;
  Value = v;
  return true;
}

// A folder that already holds an installation (any of the files kwdemo
// writes there).
bool HoldsInstallation(const AnsiString& Folder) {
  // With the delimiter added, "demo" and "demo/" both check "demo/TandrilC.ini".
  const AnsiString folder = IncludeTrailingPathDelimiter(Folder);
  for (const char* file : {"TandrilC.ini", "TandrilS.ini", "registry.ini"})
    if (FileExists(folder + file)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TDemoOptions options;
  AnsiString folder, postgres, schema;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    long long number = 0;
    // Advances i past the option's value so the loop will not read it as the folder; at the last
    // argument it returns null and leaves i as it is.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("kwdemo %s\n", KW_PRODUCT_VERSION);
      return 0;
    } else if (arg == "--vouchers" || arg == "--detail-rows" || arg == "--seed") {
      const char* text = value();
      if (!text) return UsageError(arg + " needs a value");
      // The seed may use the whole non-negative long long range; the other two are capped at
      // 100000000 so the int casts below cannot overflow.
      if (!ParseNumber(text, arg == "--seed" ? 0x7FFFFFFFFFFFFFFFLL : 100000000LL, number))
        return UsageError(arg + " takes a whole number from 0, not \"" + text + "\"");
      if (arg == "--vouchers") options.Vouchers = static_cast<int>(number);
      else if (arg == "--detail-rows") options.DetailRows = static_cast<int>(number);
      else options.Seed = static_cast<uint64_t>(number);
    } else if (arg == "--voucher-type") {
      const char* text = value();
      if (!text) return UsageError(arg + " needs a value");
      // Checked here so a bad type ends as a usage error, exit 2, before anything is made.
      if (!IsDemoVoucherType(text)) return UsageError(arg + " takes an asset voucher type A1 to A6, not \"" + text + "\"");
      options.VoucherType = text;
    } else if (arg == "--company-db" || arg == "--postgres" || arg == "--schema") {
      // The three options share one value check; the chained conditional then picks which string
      // receives it.
      const char* text = value();
      if (!text) return UsageError(arg + " needs a value");
      (arg == "--company-db" ? options.CompanyDatabase : arg == "--postgres" ? postgres : schema) = text;
    } else if (arg == "--force") {
      force = true;
    } else if (arg.rfind("-", 0) == 0) {
      return UsageError("unknown option " + arg);
    } else if (!folder.empty()) {
      return UsageError("one folder only, not also " + arg);
    } else {
      folder = arg;
    }
  }
  // --schema is handled after the whole command line is read, so it wins over the other options,
  // which are ignored; only a folder is refused.
  if (!schema.empty()) {
    if (schema != "sqlite" && schema != "postgresql")
      return UsageError("--schema takes sqlite or postgresql, not \"" + schema + "\"");
    if (!folder.empty()) return UsageError("--schema prints the schema and takes no folder");
    std::fputs(SchemaSql(schema == "sqlite" ? TSqlDialect::SQLite : TSqlDialect::PostgreSQL).c_str(), stdout);
    return 0;
  }
  if (folder.empty()) return UsageError("no folder given");
  // Without --force, an installation already present ends the run with exit 2 before anything is
  // written.
  if (!force && HoldsInstallation(folder))
    return UsageError(folder + " already holds an installation; --force replaces it");
  try {
    // steady_clock keeps the printed time from being thrown off by changes to the wall clock.
    auto started = std::chrono::steady_clock::now();
    TDemoInstallation demo = CreateDemoInstallation(folder, options, postgres);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("Demo installation in %s\n", demo.Folder.c_str());
    std::printf("  company database %s: %d vouchers, %d detail lines, %d assets, %d suppliers, %d users (%.1f s)\n",
                options.CompanyDatabase.c_str(), demo.Summary.Vouchers, demo.Summary.DetailRows, demo.Summary.Assets,
                demo.Summary.Suppliers, demo.Summary.Users, seconds);
    // The printed line points the KWE_REGISTRY variable at the registry file of the new
    // installation.
    std::printf("  use it with: export KWE_REGISTRY=%s\n", demo.RegistryFile.c_str());
    return 0;
  } catch (const Exception& e) {
    // The message is converted from the ANSI code page to UTF-8 before it goes to standard error.
    std::fprintf(stderr, "kwdemo: %s\n", AnsiToUtf8(e.Message).c_str());
    return 1;
  }
}
