// libFuzzer target: the parsers of client statements. Any text must be
// accepted or refused with ERequestRefused; tokens must give the text back;
// and a translated statement must tokenise again without error.

#include <cstdint>
#include <cstdlib>

#include "appserver/AppServerErrors.h"
#include "appserver/ClientStatements.h"
#include "appserver/CompanyData.h"
#include "appserver/SqlDialect.h"

namespace {

void Check(bool Condition) {
  if (!Condition) std::abort();
}

AnsiString Resolve(const AnsiString& Name) {
  if (Name == "DEMO") return "";
  if (Name == "OTHER") return "other.";
  throw ERequestRefused("unknown database");
}

template <class F>
void Refusable(F Body) {
  try {
    Body();
  } catch (const ERequestRefused&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const AnsiString sql(reinterpret_cast<const char*>(Data), Size);
  for (unsigned codePage : {936u, 950u}) {
    Refusable([&] {
      std::vector<TSqlToken> tokens = TokenizeSql(sql, codePage);
      AnsiString joined;
      for (const TSqlToken& t : tokens) joined += t.Text;
      Check(joined == sql);
      RequireSingleSelect(tokens);
    });
  }
  for (TSqlDialect dialect : {TSqlDialect::SQLite, TSqlDialect::PostgreSQL}) {
    Refusable([&] {
      TSqlTranslator translator(dialect, 936, Resolve, [](const AnsiString&) {});
      const AnsiString out = translator.Translate(sql);
      TokenizeSql(out, 936);  // must not raise: the translation is whole
    });
  }
  Refusable([&] { ParseFreeStatement(sql, "DEMO", 936); });
  Refusable([&] { ParseSignOffRequest(sql, 936); });
  Refusable([&] {
    // Three values separated by NUL bytes.
    std::vector<Variant> parts(1);
    for (char c : sql) {
      if (c == '\0' && parts.size() < 3) parts.emplace_back();
      else parts.back() = Variant(VarToStr(parts.back()) + c);
    }
    ParseCountRequest(VarArrayOf(parts), "DEMO", 936);
  });
  return 0;
}
