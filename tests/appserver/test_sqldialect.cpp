// Client statements to backend SQL: the tokenizer and the translator.

#include <gtest/gtest.h>

#include "appserver/AppServerErrors.h"
#include "appserver/SqlDialect.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace {

// Joins every token's Text, whitespace and comments included, so a test can check that tokenizing
// gives back the exact input with no byte lost or added.
AnsiString Joined(const std::vector<TSqlToken>& Tokens) {
  AnsiString out;
  for (const TSqlToken& t : Tokens) out += t.Text;
  return out;
}

// "DEMO" is the company database in use, "OTHER" a second one.
AnsiString Resolve(const AnsiString& Name) {
  // Gives the prefix the translator puts before a table of the named database: "" for DEMO, so
  // DEMO..ASTTC becomes ASTTC, and "other." for OTHER, so OTHER..CMSMQ becomes other.CMSMQ. Any
  // other name throws, which is what UnknownDatabaseNamesAreRefused relies on.
  if (Name == "DEMO") return "";
  if (Name == "OTHER") return "other.";
  throw ERequestRefused("The company database \"" + Name + "\" does not exist");
}

TEST(SqlTokenizer, TokensGiveTheStatementBackAndKeepQuotedPartsWhole) {
  // The cases mix quotes inside comments, doubled quotes, bracketed names with spaces, N''
  // literals, numbers such as 1.5e3 and .5, placeholders, DB..T names, two-character operators,
  // multibyte text and an empty statement.
  const AnsiString cases[] = {
      "SELECT TC001, 'a''b;c' AS X FROM $$ASTTC -- note ' here\nWHERE [TC 2] = N'x' /* ISNULL( */",
      "SELECT \"we\"\"ird\", 1.5e3, .5, ? FROM DB..T WHERE a<>b AND c>=d OR e||f",
      GB("SELECT '资产''名称' FROM $$ASTMB WHERE MB002 = '笔记本电脑'"),
      "",
  };
  // The empty statement must round-trip too, so it yields no token with any text.
  for (const AnsiString& sql : cases) EXPECT_EQ(Joined(TokenizeSql(sql, 936)), sql);

  // SignificantTokens drops whitespace and comments, leaving seven tokens: SELECT, 'a''b;c', the
  // comma, [x y], FROM, $$ASTTC and the final ";". The "-- c" comment counts for nothing.
  std::vector<TSqlToken> t = SignificantTokens(TokenizeSql("SELECT 'a''b;c', [x y] -- c\n FROM $$ASTTC;", 936));
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[1].Kind, TSqlTokenKind::Literal);
  // LiteralValue strips the outer quotes and turns each doubled quote into one, so 'a''b;c' reads
  // a'b;c, and the ";" inside stays part of the literal.
  EXPECT_EQ(LiteralValue(t[1]), "a'b;c");
  EXPECT_EQ(t[3].Kind, TSqlTokenKind::QuotedName);
  // IsWord matches regardless of case, since the statement says FROM.
  EXPECT_TRUE(t[4].IsWord("from"));
  // The $$ prefix stays on the name token; only the translator removes it.
  EXPECT_EQ(t[5].Text, "$$ASTTC");
  EXPECT_TRUE(t[6].IsSymbol(";"));
}

TEST(SqlTokenizer, AStrayLeadByteNeverSwallowsTheClosingQuote) {
  // 0x81 starts a GBK character only before a trail byte (0x40 and up); the
  // quote after it still closes the literal, as the converter sees it.
  std::vector<TSqlToken> t = SignificantTokens(TokenizeSql("SELECT 'a\x81', 'b'", 936));
  // Four tokens: SELECT, 'a\x81', the comma and 'b'. The quote after 0x81 is below 0x40, so it is
  // no trail byte and still closes the first literal.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].Text, "'a\x81'");
  EXPECT_EQ(t[3].Text, "'b'");
  // The converter agrees: the quote survives as a quote.
  EXPECT_EQ(AnsiToUtf8("\x81'", 936).back(), '\'');
  // A real GBK character whose second byte is "\" or "]" stays one character.
  AnsiString name = "[\x81\x5D]";  // a GBK character with trail byte "]"
  // 0x5D is a valid trail byte, so 0x81 0x5D is one character. If the "]" in it closed the name, a
  // second "]" would be left over and more than one token would come back.
  std::vector<TSqlToken> n = TokenizeSql(name, 936);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].Kind, TSqlTokenKind::QuotedName);
}

TEST(SqlTokenizer, UnclosedPartsAreRefused) {
  // Each statement leaves a literal, a bracketed name, a quoted name or a block comment open. In
  // the last one the final '' reads as an escaped quote, so the literal never closes.
  for (const char* sql : {"SELECT 'abc", "SELECT [abc", "SELECT \"abc", "SELECT 1 /* note", "SELECT 'it''s"}) {
    try {
      TokenizeSql(sql, 936);
      ADD_FAILURE() << sql;
    } catch (const ERequestRefused& e) {
      EXPECT_NE(e.Message.find("not closed"), AnsiString::npos) << e.Message;
    }
  }
}

// One client statement with the text expected from each backend's translator.
struct TTranslation {
  const char* Client;
  const char* SQLite;
  const char* PostgreSQL = nullptr;  // nullptr: the same as SQLite
};

TEST(SqlTranslator, TranslatesTheJoinDialectWithoutTouchingLiteralsOrComments) {
  // Each case has no PostgreSQL entry, so both backends must give the same text. In "SELECT TC001
  // + '-' + TC002, 1 + 2" only the string joins become ||. In the next case TC001+TC002 is joined
  // while TC006+TC008 stays a sum, so the choice rests on the operands, not on the spacing. A
  // removed TOP n leaves its space behind, and its LIMIT n goes at the end of that same SELECT,
  // inside the subquery's parenthesis or before ";".
  const TTranslation cases[] = {
      {"SELECT TC001 FROM $$ASTTC AS ASTTC", "SELECT TC001 FROM ASTTC AS ASTTC"},
      {"SELECT * FROM DEMO..ASTTC, OTHER..CMSMQ, OTHER.dbo.PURMA", "SELECT * FROM ASTTC, other.CMSMQ, other.PURMA"},
      {"SELECT ISNULL(TC006-TC008,0), isnull (a, b), x ISNULL FROM $$ASTTC",
       "SELECT COALESCE(TC006-TC008,0), COALESCE (a, b), x ISNULL FROM ASTTC"},
      {"SELECT '$$ASTTC ISNULL(' AS T /* $$X ISNULL( */ FROM $$ASTTC -- $$Y\n",
       "SELECT '$$ASTTC ISNULL(' AS T /* $$X ISNULL( */ FROM ASTTC -- $$Y\n"},
      {"SELECT TOP 10 TC001 FROM $$ASTTC ORDER BY TC001;", "SELECT  TC001 FROM ASTTC ORDER BY TC001 LIMIT 10;"},
      {"SELECT DISTINCT TOP (5) a FROM t WHERE b IN (SELECT TOP 1 c FROM u) ",
       "SELECT DISTINCT  a FROM t WHERE b IN (SELECT  c FROM u LIMIT 1) LIMIT 5 "},
      {"SELECT TC001 + '-' + TC002, 1 + 2 FROM $$ASTTC", "SELECT TC001 || '-' || TC002, 1 + 2 FROM ASTTC"},
      {"SELECT TC001+TC002, ASTTC.TC001 + ASTTC.TC002, TC006+TC008, TC006 + 1 FROM $$ASTTC",
       "SELECT TC001||TC002, ASTTC.TC001 || ASTTC.TC002, TC006+TC008, TC006 + 1 FROM ASTTC"},
      {"SELECT * FROM $$ASTTC WITH (NOLOCK) LEFT JOIN $$PURMA PURMA WITH(NOLOCK, READPAST) ON TC046=MA001",
       "SELECT * FROM ASTTC  LEFT JOIN PURMA PURMA  ON TC046=MA001"},
      {"SELECT N'abc', [TC001], [odd name], LEN(TC013), GETDATE() FROM $$ASTTC",
       "SELECT 'abc', TC001, \"odd name\", LENGTH(TC013), CURRENT_TIMESTAMP FROM ASTTC"},
      {"WITH x AS (SELECT 1 AS a) SELECT a FROM x", "WITH x AS (SELECT 1 AS a) SELECT a FROM x"},
  };
  for (const TTranslation& c : cases) {
    // Each case gets new translators, so nothing one statement leaves in a translator can reach
    // the next.
    TSqlTranslator sqlite(TSqlDialect::SQLite, 936, Resolve);
    TSqlTranslator postgres(TSqlDialect::PostgreSQL, 936, Resolve);
    EXPECT_EQ(sqlite.Translate(c.Client), c.SQLite) << c.Client;
    EXPECT_EQ(postgres.Translate(c.Client), c.PostgreSQL ? c.PostgreSQL : c.SQLite) << c.Client;
  }
}

// Texts where a translated token met its neighbour, or a quote hid behind a
// lead byte: the backend must read the tokens the translator read.
TEST(SqlTranslator, TheBackendReadsTheTokensTheTranslatorRead) {
  // Dropping N from 'a'N'b' without a space would give 'a''b', one literal holding a quote, so a
  // space is put in. A bracketed name that meets a word gets a space as well. A " inside a
  // bracketed name is doubled when the name is requoted with double quotes. In [a]]b] the ]]
  // stands for one "]". In [a\x81]]x] the first ] is a trail byte, so the name closes at the
  // second ] and x] follows as written.
  const TTranslation cases[] = {
      {"SELECT [TC001]FROM $$ASTTC", "SELECT TC001 FROM ASTTC"},
      {"SELECT[TC001],[TC002]AS x FROM $$ASTTC", "SELECT TC001,TC002 AS x FROM ASTTC"},
      {"SELECT 'a'N'b'", "SELECT 'a' 'b'"},
      {"SELECT N'a'N'b'", "SELECT 'a' 'b'"},
      {"SELECT [a\x81\"] FROM t", "SELECT \"a\x81\"\"\" FROM t"},
      {"SELECT [\x81\"b] AS x", "SELECT \"\x81\"\"b\" AS x"},
      {"SELECT [a]]b] FROM t", "SELECT \"a]b\" FROM t"},
      {"SELECT [a\x81]]x] FROM t", "SELECT \"a\x81]\"x] FROM t"},  // 0x81 0x5D is one character
      {"SELECT `a'b` FROM t", "SELECT `a'b` FROM t"},
      {"SELECT 1x, 'a''b', a.b FROM t", "SELECT 1x, 'a''b', a.b FROM t"},  // untouched tokens stay as written
  };
  // Only the SQLite text is checked; the point is which tokens the backend will see.
  for (const TTranslation& c : cases) {
    TSqlTranslator sqlite(TSqlDialect::SQLite, 936, Resolve);
    EXPECT_EQ(sqlite.Translate(c.Client), c.SQLite) << c.Client;
  }
  // The converter keeps the doubled quotes as quotes.
  EXPECT_EQ(AnsiToUtf8(TSqlTranslator(TSqlDialect::SQLite, 936, Resolve).Translate("[a\x81\"]"), 936).substr(5),
            "\"\"\"");
}

// PostgreSQL reads escapes, dollar quotes and its own catalogue in ways the
// translator does not follow: such statements are refused, and every name
// before a "." is shown to the qualifier check.
TEST(SqlTranslator, PostgresStatementsKeepToWhatTheTranslatorUnderstands) {
  // Collects each name that the translator passes to the qualifier callback, the fifth constructor
  // argument.
  std::vector<AnsiString> qualifiers;
  TSqlTranslator postgres(TSqlDialect::PostgreSQL, 936, Resolve,
                          [&](const AnsiString& Name) { qualifiers.push_back(Name); });
  // Each statement uses escape strings, Unicode escapes, dollar quoting, or catalogue tables and
  // functions that the translator refuses for PostgreSQL. In E'\'' the backend would read the
  // backslash as escaping the quote, so it would end the literal somewhere other than where the
  // tokenizer did.
  for (const char* sql : {"SELECT E'\\'' , x , '''", "SELECT U&'\\0041'", "SELECT U&\"x\" FROM t",
                          "SELECT $a$ ' $a$, x, $a$ ' $a$", "SELECT $$ x $$", "SELECT * FROM pg_settings",
                          "SELECT query_to_xml('select 1', true, false, '')", "SELECT \"set_config\"('a', 'b', true)",
                          "SELECT current_setting('data_directory')", "SELECT * FROM pg_catalog.pg_stat_activity"}) {
    try {
      postgres.Translate(sql);
      ADD_FAILURE() << sql << ": accepted";
    } catch (const ERequestRefused& e) {
      EXPECT_NE(e.Message.find("The statement uses"), AnsiString::npos) << e.Message;
    }
  }
  // The refused statements may already have reported names, so the list is emptied before the
  // statement that is checked.
  qualifiers.clear();
  postgres.Translate("SELECT a.TC001, other . asttc.x, \"Third\".y FROM $$ASTTC a, DEMO..ASTTD");
  // Only the first name of a dotted chain is reported: "other . asttc.x" gives other, spaces
  // around the dot count, and the quoted "Third" comes without quotes. DEMO..ASTTD goes through
  // Resolve instead and is not reported.
  EXPECT_EQ(qualifiers, (std::vector<AnsiString>{"a", "other", "Third"}));
}

TEST(SqlTranslator, UnknownDatabaseNamesAreRefused) {
  TSqlTranslator translator(TSqlDialect::SQLite, 936, Resolve);
  // Resolve throws for NOWHERE, and Translate lets that refusal pass out.
  EXPECT_THROW(translator.Translate("SELECT * FROM NOWHERE..ASTTC"), ERequestRefused);
}

TEST(SqlTranslator, TheCatalogueQueryAsksTheBackendsOwnCatalogue) {
  // A column-length lookup in the client's system tables; each translator must answer it from its
  // own backend's catalogue instead.
  const AnsiString query =
      "select col.length from syscolumns col inner join sysobjects obj on obj.id=col.id where obj.name = "
      "'WARRANT' AND col.name ='NT002'";
  AnsiString sqlite = TSqlTranslator(TSqlDialect::SQLite, 936, Resolve).Translate(query);
  EXPECT_NE(sqlite.find("pragma_table_info('WARRANT')"), AnsiString::npos) << sqlite;
  EXPECT_NE(sqlite.find("upper('NT002')"), AnsiString::npos) << sqlite;
  AnsiString postgres = TSqlTranslator(TSqlDialect::PostgreSQL, 936, Resolve).Translate(query);
  EXPECT_NE(postgres.find("information_schema.columns"), AnsiString::npos) << postgres;
  EXPECT_NE(postgres.find("lower('WARRANT')"), AnsiString::npos) << postgres;
  // Names with quotes are quoted again, never pasted.
  AnsiString odd = TSqlTranslator(TSqlDialect::SQLite, 936, Resolve)
                       .Translate(StringReplace(query, "'NT002'", "'x'')--'", {rfReplaceAll}));
  // The quote in x' stays doubled inside upper(...), so the text ")--" stays within the literal
  // and comments out nothing.
  EXPECT_NE(odd.find("upper('x'')--')"), AnsiString::npos) << odd;
}

TEST(SqlStatements, OnlyOneSelectIsAccepted) {
  // These pass: leading whitespace, lower case, one trailing ";" with spaces, and a ";" hidden in
  // a literal or a comment.
  for (const char* good : {"SELECT 1", " select * from t ; ", "SELECT ';' FROM t -- ; DROP\n"})
    EXPECT_NO_THROW(RequireSingleSelect(TokenizeSql(good, 936))) << good;
  // Two semicolons count as a second statement, and a comment in front does not hide an UPDATE.
  const std::pair<const char*, const char*> bad[] = {
      {"", "empty"},
      {"DELETE FROM $$ASTTC", "Only SELECT"},
      {"SELECT 1; DELETE FROM $$ASTTC", "Only one statement"},
      {"SELECT 1;;", "Only one statement"},
      {"/* x */ UPDATE t SET a=1", "Only SELECT"},
  };
  for (const auto& [sql, message] : bad) {
    try {
      RequireSingleSelect(TokenizeSql(sql, 936));
      ADD_FAILURE() << sql;
    } catch (const ERequestRefused& e) {
      EXPECT_NE(e.Message.find(message), AnsiString::npos) << sql << ": " << e.Message;
    }
  }
}

TEST(SqlStatements, PlaceholdersAreNumberedOutsideLiterals) {
  int count = 0;
  // A ? inside a literal is left alone; the others are numbered from $1 in order, and count
  // receives how many were numbered.
  EXPECT_EQ(NumberPlaceholders("UPDATE t SET a = ? WHERE b = '?' AND c = ?", 936, count),
            "UPDATE t SET a = $1 WHERE b = '?' AND c = $2");
  EXPECT_EQ(count, 2);
}

}  // namespace
