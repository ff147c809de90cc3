/*
 * Turns client SQL in the join dialect into SQL the backend runs. TokenizeSql splits text into
 * tokens whose texts, joined, give the input back. It steps over double-byte characters of the
 * code page, so a character's second byte is never read as a closing quote or bracket. Translate
 * first swaps one fixed catalogue query as a whole, then on PostgreSQL refuses names client
 * statements may not use, then rewrites a copy of the tokens. It writes them back with a blank
 * wherever a change would glue two tokens together. RequireSingleSelect and NumberPlaceholders
 * work on the same tokens independently of Translate.
 */
#include "appserver/SqlDialect.h"

#include <cstring>

#include "appserver/AppServerErrors.h"
#include "appserver/Schema.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace {

// Every control byte counts as space along with the blank, so tabs and line breaks form Space
// tokens.
bool IsSpaceByte(unsigned char C) { return C <= ' '; }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsWordStart(unsigned char C) {
  // Bytes from 0x80 up start words, so double-byte names are read as words; with "$", "#" and "@"
  // as word bytes, "$$ASTTC" or "#T" is one Word token.
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '$' || C == '#' ||
         C == '@' || C >= 0x80;
}
bool IsWordByte(unsigned char C) { return IsWordStart(C) || IsDigit(C); }

bool SameWord(const AnsiString& A, const char* B) {
  // Only ASCII letters are folded, so "select" matches "SELECT" but bytes from 0x80 up must be
  // equal.
  std::size_t n = std::strlen(B);
  if (A.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'a' && a <= 'z') a -= 32;
    if (b >= 'a' && b <= 'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

// Bytes taken by the character at I: two for a lead byte of a double-byte
// code page followed by a trail byte. A byte below 0x40 is never a trail
// byte (GBK and Big5 agree, and so does the code-page converter), so a stray
// lead byte cannot swallow the quote that follows it.
std::size_t CharBytes(const AnsiString& S, std::size_t I, unsigned CodePage) {
  unsigned char c = static_cast<unsigned char>(S[I]);
  // A lead byte followed by "]" (0x5D) makes one two-byte character, while one followed by a quote
  // (0x27) stays a single byte, so the quote still closes the literal.
  if (c >= 0x80 && I + 1 < S.size() && static_cast<unsigned char>(S[I + 1]) >= 0x40 &&
      IsDBCSLeadByte(c, CodePage))
    return 2;
  return 1;
}

bool IsSimpleName(const AnsiString& S) {
  // A plain name may not start with a digit and may not contain "$", so "$$T" or "A$B" keeps its
  // quotes.
  if (S.empty() || !IsWordStart(static_cast<unsigned char>(S[0])) || S[0] == '$') return false;
  for (char c : S)
    if (!IsWordByte(static_cast<unsigned char>(c)) || c == '$') return false;
  return true;
}

// "[name]" as the backends write it: the bare name when it is a plain one,
// else in double quotes. Inside the brackets "]]" stands for "]"; a double
// quote is doubled wherever it stands, also after a lead byte, since a byte
// below 0x40 is never part of a double-byte character.
AnsiString BracketNameAsQuoted(const AnsiString& Token, unsigned CodePage) {
  // The first and last bytes are the brackets: "[Order Date]" becomes "Order Date" in double
  // quotes, and "[TC001]" becomes the bare TC001.
  const AnsiString inner = Token.substr(1, Token.size() - 2);
  AnsiString name;
  for (std::size_t i = 0; i < inner.size();) {
    std::size_t bytes = CharBytes(inner, i, CodePage);
    // "]]" is taken as one two-byte step and written as a single "]"; a lone "]" cannot occur
    // here, since the tokenizer ends the name there.
    if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') bytes = 2;
    name += inner[i] == ']' ? AnsiString("]") : inner.substr(i, bytes);
    i += bytes;
  }
  if (IsSimpleName(name)) return name;
  AnsiString quoted = "\"";
  for (char c : name) quoted += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
  return quoted + "\"";
}

// Index of the next significant token after I, or Tokens.size().
std::size_t NextSignificant(const std::vector<TSqlToken>& Tokens, std::size_t I) {
  for (++I; I < Tokens.size(); ++I)
    if (Tokens[I].IsSignificant()) return I;
  return Tokens.size();
}
std::size_t PrevSignificant(const std::vector<TSqlToken>& Tokens, std::size_t I) {
  // When nothing significant comes before I, the result is Tokens.size(), the same not-found value
  // NextSignificant uses.
  while (I > 0) {
    --I;
    if (Tokens[I].IsSignificant()) return I;
  }
  return Tokens.size();
}

// These are the words of a "WITH (...)" hint list that Translate drops; a list holding any other
// word is kept.
const char* const kLockHints[] = {"NOLOCK", "READPAST", "ROWLOCK", "UPDLOCK", "HOLDLOCK", "READUNCOMMITTED",
                                  "PAGLOCK", "TABLOCK", "TABLOCKX", "XLOCK", "READCOMMITTED", "REPEATABLEREAD",
                                  "SERIALIZABLE", "NOWAIT"};

bool IsLockHint(const TSqlToken& T) {
  if (T.Kind != TSqlTokenKind::Word) return false;
  for (const char* hint : kLockHints)
    if (T.IsWord(hint)) return true;
  return false;
}

}  // namespace

bool TSqlToken::IsWord(const char* Keyword) const {
  return Kind == TSqlTokenKind::Word && SameWord(Text, Keyword);
}

std::vector<TSqlToken> TokenizeSql(const AnsiString& Sql, unsigned CodePage) {
  std::vector<TSqlToken> out;
  const std::size_t n = Sql.size();
  std::size_t i = 0;
  auto add = [&](TSqlTokenKind kind, std::size_t start) {
    // Each token's text is exactly the slice it covers, so joining all tokens gives Sql back byte
    // for byte.
    out.push_back({kind, Sql.substr(start, i - start)});
  };
  // Reads a quoted part that starts at i (the opening quote) and ends with
  // Close; a doubled Close inside stands for one.
  auto quoted = [&](char Close, const char* What) {
    std::size_t start = i;
    ++i;
    for (;;) {
      // Running off the end refuses the whole statement rather than taking the rest as one token.
      if (i >= n) throw ERequestRefused(AnsiString("The statement has a ") + What + " that is not closed");
      if (Sql[i] == Close) {
        // A doubled closer stays inside the token: in 'it''s' the '' does not end the literal.
        if (i + 1 < n && Sql[i + 1] == Close) {
          i += 2;
          continue;
        }
        ++i;
        return start;
      }
      // Whole characters are stepped, so a trail byte equal to the closer is not taken as the end.
      i += CharBytes(Sql, i, CodePage);
    }
  };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(Sql[i]);
    std::size_t start = i;
    if (IsSpaceByte(c)) {
      while (i < n && IsSpaceByte(static_cast<unsigned char>(Sql[i]))) ++i;
      add(TSqlTokenKind::Space, start);
    } else if (c == '-' && i + 1 < n && Sql[i + 1] == '-') {
      while (i < n && Sql[i] != '\n') i += CharBytes(Sql, i, CodePage);
      // A "--" comment runs up to the line break, which is left for the next Space token; without
      // a line break it ends with the text.
      add(TSqlTokenKind::Comment, start);
    } else if (c == '/' && i + 1 < n && Sql[i + 1] == '*') {
      i += 2;
      for (;;) {
        if (i + 1 >= n) throw ERequestRefused("The statement has a comment that is not closed");
        if (Sql[i] == '*' && Sql[i + 1] == '/') {
          i += 2;
          break;
        }
        i += CharBytes(Sql, i, CodePage);
      }
      add(TSqlTokenKind::Comment, start);
    } else if (c == '\'') {
      quoted('\'', "quoted text");
      add(TSqlTokenKind::Literal, start);
    } else if ((c == 'N' || c == 'n') && i + 1 < n && Sql[i + 1] == '\'') {
      // The N stays in the Literal token; LiteralValue skips it and Translate strips it.
      ++i;
      quoted('\'', "quoted text");
      add(TSqlTokenKind::Literal, start);
    } else if (c == '"') {
      quoted('"', "quoted name");
      add(TSqlTokenKind::QuotedName, start);
    } else if (c == '[') {
      quoted(']', "bracketed name");
      add(TSqlTokenKind::QuotedName, start);
    } else if (c == '`') {
      // SQLite reads `name` as a name too; nothing inside is translated.
      quoted('`', "quoted name");
      add(TSqlTokenKind::QuotedName, start);
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(Sql[i + 1])))) {
      while (i < n && IsDigit(static_cast<unsigned char>(Sql[i]))) ++i;
      // A number may start with "." as in .5 and takes one fraction part at most: "1.2.3" becomes
      // the two Number tokens "1.2" and ".3".
      if (i < n && Sql[i] == '.') {
        ++i;
        while (i < n && IsDigit(static_cast<unsigned char>(Sql[i]))) ++i;
      }
      if (i < n && (Sql[i] == 'e' || Sql[i] == 'E')) {
        // The exponent is taken only when a digit follows, so in "2e" or "2ex" the Number is "2"
        // and the rest starts a Word.
        std::size_t j = i + 1;
        if (j < n && (Sql[j] == '+' || Sql[j] == '-')) ++j;
        if (j < n && IsDigit(static_cast<unsigned char>(Sql[j]))) {
          i = j;
          while (i < n && IsDigit(static_cast<unsigned char>(Sql[i]))) ++i;
        }
      }
      add(TSqlTokenKind::Number, start);
    } else if (IsWordStart(c)) {
      while (i < n && IsWordByte(static_cast<unsigned char>(Sql[i]))) i += CharBytes(Sql, i, CodePage);
      // Words also step by whole characters, so a trail byte such as "[" or "\" after a lead byte
      // stays inside the word.
      add(TSqlTokenKind::Word, start);
    } else if (c == '?') {
      ++i;
      add(TSqlTokenKind::Parameter, start);
    } else {
      // A listed pair becomes one Symbol; any other byte is a Symbol of its own, so "<=" is one
      // token but "=<" is two.
      static const char* const kPairs[] = {"<=", ">=", "<>", "!=", "||", "::", "==", "!<", "!>"};
      ++i;
      if (i < n)
        for (const char* pair : kPairs)
          if (Sql[start] == pair[0] && Sql[i] == pair[1]) {
            ++i;
            break;
          }
      add(TSqlTokenKind::Symbol, start);
    }
  }
  return out;
}

std::vector<TSqlToken> SignificantTokens(const std::vector<TSqlToken>& Tokens) {
  std::vector<TSqlToken> out;
  for (const TSqlToken& t : Tokens)
    if (t.IsSignificant()) out.push_back(t);
  return out;
}

AnsiString LiteralValue(const TSqlToken& Token) {
  const AnsiString& s = Token.Text;
  // The start skips the N of an N'...' literal, and the loop stops before the closing quote:
  // 'it''s' yields it's.
  std::size_t start = (!s.empty() && s[0] != '\'') ? 2 : 1;  // N'...'
  AnsiString out;
  if (s.size() < start + 1) return out;
  for (std::size_t i = start; i + 1 < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'') ++i;  // the doubled quote stands for one
  }
  return out;
}

AnsiString QuoteSqlLiteral(const AnsiString& S) {
  // This is the inverse of LiteralValue: it's becomes 'it''s'.
  AnsiString out = "'";
  for (char c : S) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

void RequireSingleSelect(const std::vector<TSqlToken>& Tokens) {
  // Comments and blanks are skipped, so a leading comment is allowed, but a statement starting
  // with WITH is refused.
  std::vector<TSqlToken> sig = SignificantTokens(Tokens);
  if (sig.empty()) throw ERequestRefused("The statement is empty");
  if (!sig[0].IsWord("SELECT"))
    throw ERequestRefused("Only SELECT statements are accepted here, not \"" + sig[0].Text + "\"");
  // A ";" is accepted only as the last significant token: "SELECT 1;" passes, and "SELECT 1;
  // SELECT 2" is refused.
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (sig[i].IsSymbol(";") && i + 1 != sig.size())
      throw ERequestRefused("Only one statement is accepted; the text goes on after \";\"");
}

TSqlTranslator::TSqlTranslator(TSqlDialect Dialect, unsigned CodePage, TDatabaseResolver Resolver,
                               TQualifierCheck QualifierCheck)
    : FDialect(Dialect), FCodePage(CodePage), FResolver(std::move(Resolver)), FQualifierCheck(std::move(QualifierCheck)) {}

namespace {

// PostgreSQL functions that run a statement given as text, read files or
// change settings; names starting "pg_" are refused as a whole.
const char* const kPostgresRefusedNames[] = {
    "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema", "cursor_to_xml", "cursor_to_xmlschema",
    "table_to_xml", "table_to_xmlschema", "table_to_xml_and_xmlschema", "schema_to_xml", "schema_to_xmlschema",
    "schema_to_xml_and_xmlschema", "database_to_xml", "database_to_xmlschema", "database_to_xml_and_xmlschema",
    "set_config", "current_setting", "lo_import", "lo_export", "lo_get", "lo_open", "lo_from_bytea",
    "dblink", "dblink_exec", "inet_server_addr", "inet_server_port", "version"};

AnsiString Unquoted(const TSqlToken& T) {
  // Only the first and last bytes are cut off; quotes doubled inside stay doubled.
  if (T.Kind != TSqlTokenKind::QuotedName || T.Text.size() < 2) return T.Text;
  return T.Text.substr(1, T.Text.size() - 2);
}

// Refuses what the PostgreSQL server would read otherwise than the tokens
// say, and the names client statements may not use there.
void CheckPostgresTokens(const std::vector<TSqlToken>& T, const TQualifierCheck& QualifierCheck) {
  const std::size_t n = T.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TSqlToken& tok = T[i];
    if (tok.Kind != TSqlTokenKind::Word && tok.Kind != TSqlTokenKind::QuotedName) continue;
    const AnsiString name = Unquoted(tok);
    if (tok.Kind == TSqlTokenKind::Word) {
      // Only the token directly after is looked at, without skipping blanks, so E'x' and U&'x' are
      // refused.
      const bool glued = i + 1 < n;
      if (glued && (tok.IsWord("E") || tok.IsWord("U")) &&
          (T[i + 1].Kind == TSqlTokenKind::Literal || T[i + 1].IsSymbol("&")))
        throw ERequestRefused("The statement uses an escaped text (" + tok.Text + T[i + 1].Text +
                              "); write the characters themselves");
      // Only a leading "$$" followed by at least one more byte is accepted: $$ASTTC passes, while
      // A$B, $$A$ and a bare $$ are refused.
      const bool prefix = name.size() > 2 && name[0] == '$' && name[1] == '$';
      if (name.find('$', prefix ? 2 : 0) != AnsiString::npos)
        throw ERequestRefused("The statement uses \"$\" in \"" + name + "\"; only the $$ table prefix is accepted");
    }
    AnsiString lower = LowerCase(name);
    // Quoted names are checked too, in lower case, so PG_X and "pg_x" are both refused.
    bool refused = lower.rfind("pg_", 0) == 0;
    for (const char* word : kPostgresRefusedNames) refused = refused || lower == word;
    if (refused) throw ERequestRefused("The statement uses \"" + name + "\", which client statements may not use");
    // The first part of a dotted name (not "DB..TABLE", which the resolver
    // answers).
    std::size_t next = NextSignificant(T, i), prev = PrevSignificant(T, i);
    bool first = !(prev < n && T[prev].IsSymbol("."));
    // Only a name followed by a single "." reaches QualifierCheck, and only when it is not itself
    // after a "."; in a.b.c only a is checked.
    if (QualifierCheck && first && next < n && T[next].IsSymbol(".")) {
      std::size_t after = NextSignificant(T, next);
      if (!(after < n && T[after].IsSymbol("."))) QualifierCheck(name);
    }
  }
}

// Whether two pieces of text written one after the other would run into
// one token.
bool WouldJoin(char Before, char After) {
  unsigned char b = static_cast<unsigned char>(Before), a = static_cast<unsigned char>(After);
  // Two word bytes would merge into one word, and two equal quotes into a doubled quote: 'a'
  // written straight after 'b' would read as the one literal 'b''a'.
  return (IsWordByte(b) && IsWordByte(a)) || (b == '\'' && a == '\'') || (b == '"' && a == '"');
}

}  // namespace

AnsiString TSqlTranslator::Translate(const AnsiString& Sql) const {
  return Translate(TokenizeSql(Sql, FCodePage));
}

// Only this exact token sequence is recognised, with blanks, comments and ASCII case ignored and
// one trailing ";" allowed. The two literals give the table and the column, and the query is
// answered from the backend's own catalogue.
bool TSqlTranslator::TranslateCatalogueQuery(const std::vector<TSqlToken>& Tokens, AnsiString& Result) const {
  // select col.length from syscolumns col inner join sysobjects obj
  //   on obj.id=col.id where obj.name = 'T' AND col.name ='C'
  static const char* const kShape[] = {
      "select", "col", ".",   "length", "from", "syscolumns", "col", "inner", "join", "sysobjects",
      "obj",    "on",  "obj", ".",      "id",   "=",          "col", ".",     "id",   "where",
      "obj",    ".",   "name", "=",     "'",    "and",        "col", ".",     "name", "=",
      "'"};
  std::vector<TSqlToken> sig = SignificantTokens(Tokens);
  if (!sig.empty() && sig.back().IsSymbol(";")) sig.pop_back();
  constexpr std::size_t kCount = sizeof(kShape) / sizeof(kShape[0]);
  if (sig.size() != kCount) return false;
  AnsiString table, column;
  for (std::size_t i = 0; i < kCount; ++i) {
    const TSqlToken& t = sig[i];
    // Indexes 24 and 30 of kShape hold "'", which stands for a literal; index 24 is the table name
    // and 30 the column name.
    if (std::strcmp(kShape[i], "'") == 0) {
      if (t.Kind != TSqlTokenKind::Literal) return false;
      (i == 24 ? table : column) = LiteralValue(t);
    } else if (t.Kind == TSqlTokenKind::Symbol) {
      // Symbols must match byte for byte, while words match without regard to ASCII case.
      if (t.Text != kShape[i]) return false;
    } else if (!(t.Kind == TSqlTokenKind::Word && SameWord(t.Text, kShape[i]))) {
      return false;
    }
  }
  if (FDialect == TSqlDialect::SQLite) {
    // The length is cut out of the declared type: VARCHAR(20) gives 20, and a type without
    // parentheses gives NULL, since the CASE has no ELSE. The column name is compared without
    // regard to case.
    Result =
        "SELECT CAST(CASE WHEN instr(type, '(') > 0 THEN substr(type, instr(type, '(') + 1, "
        "instr(type, ')') - instr(type, '(') - 1) END AS INTEGER) AS length FROM pragma_table_info(" +
        QuoteSqlLiteral(table) + ") WHERE upper(name) = upper(" + QuoteSqlLiteral(column) + ")";
  } else {
    // Table and column names are compared in lower case, the form PostgreSQL gives unquoted names,
    // and only within the current schema.
    Result =
        "SELECT character_maximum_length AS length FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = lower(" +
        QuoteSqlLiteral(table) + ") AND column_name = lower(" + QuoteSqlLiteral(column) + ")";
  }
  return true;
}

AnsiString TSqlTranslator::Translate(const std::vector<TSqlToken>& Tokens) const {
  AnsiString catalogue;
  // The catalogue query is replaced as a whole, before any check or rewrite.
  if (TranslateCatalogueQuery(Tokens, catalogue)) return catalogue;
  // On PostgreSQL the checks run on the tokens as the client wrote them, before any rewrite.
  if (FDialect == TSqlDialect::PostgreSQL) CheckPostgresTokens(Tokens, FQualifierCheck);

  // Rewrites work on a copy, leaving Tokens as written so the output step can tell which tokens
  // changed.
  std::vector<TSqlToken> t = Tokens;
  const std::size_t n = t.size();
  auto drop = [&](std::size_t i) {
    // A dropped token becomes an empty Space, so every index in t still lines up with Tokens.
    t[i].Kind = TSqlTokenKind::Space;
    t[i].Text.clear();
  };

  // The LIMIT that each open parenthesis level owes at its end ("TOP n").
  std::vector<AnsiString> limits(1);
  std::vector<AnsiString> suffix(n + 1);  // text to put before token i

  for (std::size_t i = 0; i < n; ++i) {
    TSqlToken& tok = t[i];
    switch (tok.Kind) {
      case TSqlTokenKind::Word: {
        if (tok.Text.size() > 2 && tok.Text[0] == '$' && tok.Text[1] == '$') {
          // The $$ prefix is removed: $$ASTTC becomes ASTTC.
          tok.Text = tok.Text.substr(2);
          break;
        }
        std::size_t next = NextSignificant(t, i);
        // DB..TABLE and DB.dbo.TABLE, written without blanks
        if (i + 3 < n && t[i + 1].IsSymbol(".") && t[i + 2].IsSymbol(".") &&
            t[i + 3].Kind == TSqlTokenKind::Word) {
          // FResolver gives the qualifier, which for a backend's translator is QualifierOf, empty
          // for its own database and raising for a database that is not admitted. OTHER..ASTTC
          // becomes that qualifier followed by ASTTC, and both dots and the table token are
          // dropped.
          AnsiString qualifier = FResolver(tok.Text);
          tok.Text = qualifier + t[i + 3].Text;
          drop(i + 1), drop(i + 2), drop(i + 3);
          i += 3;
          break;
        }
        if (i + 4 < n && t[i + 1].IsSymbol(".") && t[i + 2].IsWord("dbo") && t[i + 3].IsSymbol(".") &&
            t[i + 4].Kind == TSqlTokenKind::Word) {
          // The same is done when dbo stands between the dots; dbo and both dots are dropped.
          AnsiString qualifier = FResolver(tok.Text);
          tok.Text = qualifier + t[i + 4].Text;
          for (std::size_t k = 1; k <= 4; ++k) drop(i + k);
          i += 4;
          break;
        }
        // Only a name followed by "(" counts as a call, so a column named LEN or ISNULL is left
        // alone.
        bool call = next < n && t[next].IsSymbol("(");
        if (call && tok.IsWord("ISNULL")) {
          tok.Text = "COALESCE";
        } else if (call && tok.IsWord("LEN")) {
          tok.Text = "LENGTH";
        } else if (call && tok.IsWord("GETDATE")) {
          std::size_t close = NextSignificant(t, next);
          // Only an empty GETDATE() is rewritten, and its parentheses are dropped; GETDATE(x)
          // stays as written.
          if (close < n && t[close].IsSymbol(")")) {
            tok.Text = "CURRENT_TIMESTAMP";
            for (std::size_t k = i + 1; k <= close; ++k) drop(k);
            i = close;
          }
        } else if (call && tok.IsWord("WITH")) {
          // Table hints: WITH (NOLOCK), WITH (NOLOCK, READPAST)
          std::size_t k = NextSignificant(t, next);
          // Every word of the list must be a lock hint, separated by commas, up to ")". Then WITH
          // and the whole parenthesis are dropped; WITH ( followed by anything else is kept.
          bool hints = k < n && IsLockHint(t[k]);
          while (hints) {
            k = NextSignificant(t, k);
            if (k < n && t[k].IsSymbol(")")) break;
            if (k < n && t[k].IsSymbol(",")) {
              k = NextSignificant(t, k);
              hints = k < n && IsLockHint(t[k]);
            } else {
              hints = false;
            }
          }
          if (hints) {
            for (std::size_t d = i; d <= k; ++d) drop(d);
            i = k;
          }
        } else if (tok.IsWord("TOP")) {
          std::size_t prev = PrevSignificant(t, i);
          // TOP counts only right after SELECT, DISTINCT or ALL, so a column named TOP elsewhere
          // is kept.
          bool afterSelect = prev < n && (t[prev].IsWord("SELECT") || t[prev].IsWord("DISTINCT") ||
                                          t[prev].IsWord("ALL"));
          if (afterSelect && next < n) {
            std::size_t last = next;
            AnsiString count;
            // TOP 10 and TOP (10) are both taken; TOP (x) or any other expression is left as
            // written.
            if (t[next].Kind == TSqlTokenKind::Number) {
              count = t[next].Text;
            } else if (t[next].IsSymbol("(")) {
              std::size_t num = NextSignificant(t, next);
              std::size_t close = NextSignificant(t, num);
              if (num < n && t[num].Kind == TSqlTokenKind::Number && close < n && t[close].IsSymbol(")")) {
                count = t[num].Text;
                last = close;
              }
            }
            std::size_t after = NextSignificant(t, last);
            // TOP n followed by PERCENT or WITH is kept as written. Otherwise the LIMIT goes to
            // the current parenthesis level and is written when that level closes.
            if (!count.empty() && !(after < n && (t[after].IsWord("PERCENT") || t[after].IsWord("WITH")))) {
              for (std::size_t d = i; d <= last; ++d) drop(d);
              limits.back() = " LIMIT " + count;
              i = last;
            }
          }
        }
        break;
      }
      case TSqlTokenKind::Literal:
        // N'x' loses its N and becomes the plain literal 'x'.
        if (tok.Text[0] != '\'') tok.Text = tok.Text.substr(1);
        break;
      case TSqlTokenKind::QuotedName:
        // Only [..] names are rewritten; "..." and `...` names pass unchanged.
        if (tok.Text[0] == '[') tok.Text = BracketNameAsQuoted(tok.Text, FCodePage);
        break;
      case TSqlTokenKind::Symbol:
        if (tok.Text == "(") {
          limits.emplace_back();
        } else if (tok.Text == ")") {
          // A ")" with only the outer level left pops nothing, so the outer LIMIT is kept for the
          // end.
          if (limits.size() > 1) {
            suffix[i] += limits.back();
            limits.pop_back();
          }
        } else if (tok.Text == "+") {
          // Text concatenation: a quoted literal or a text column on either
          // side ("TC001+TC002", "ASTTC.TC001 + '-'").
          std::size_t prev = PrevSignificant(t, i), next = NextSignificant(t, i);
          // A qualified column after the "+", as in ASTTC.TC001, is judged by its column part.
          if (next < n && t[next].Kind == TSqlTokenKind::Word) {
            std::size_t dot = NextSignificant(t, next), name = NextSignificant(t, dot);
            if (dot < n && t[dot].IsSymbol(".") && name < n && t[name].Kind == TSqlTokenKind::Word) next = name;
          }
          auto text = [&](std::size_t k) {
            return k < n && (t[k].Kind == TSqlTokenKind::Literal ||
                             (t[k].Kind == TSqlTokenKind::Word && IsTextColumnName(t[k].Text)));
          };
          // "+" becomes "||" when either side is a literal or a name IsTextColumnName accepts: 'A'
          // + 1 becomes 'A' || 1, while 1 + 2 keeps "+".
          if (text(prev) || text(next)) tok.Text = "||";
        }
        break;
      default:
        break;
    }
  }
  // The outermost SELECT's LIMIT goes before a closing ";" and trailing blanks.
  if (!limits.empty() && !limits.front().empty()) {
    // The LIMIT goes before a final ";" and after everything else: SELECT TOP 3 * FROM T; ends
    // with LIMIT 3 just before the ";".
    std::size_t end = n;
    for (std::size_t k = n; k > 0; --k) {
      if (!t[k - 1].IsSignificant()) continue;
      end = t[k - 1].IsSymbol(";") ? k - 1 : k;
      break;
    }
    suffix[end] += limits.front();
  }
  AnsiString out;
  bool changed = false;  // whether the text before differs from what was written
  auto append = [&](const AnsiString& Piece, bool PieceChanged) {
    if (Piece.empty()) {  // a dropped token: its neighbours now meet
      changed = changed || PieceChanged;
      return;
    }
    // Unchanged text next to unchanged text is copied as it was. A blank is inserted only next to
    // a rewritten or dropped token, and only when WouldJoin says the bytes would merge.
    if ((changed || PieceChanged) && !out.empty() && WouldJoin(out.back(), Piece.front())) out += ' ';
    out += Piece;
    changed = PieceChanged;
  };
  for (std::size_t i = 0; i <= n; ++i) {
    // suffix[i] goes before token i and suffix[n] after the last token, so the loop runs up to and
    // including n.
    if (!suffix[i].empty()) append(suffix[i], true);
    if (i < n) append(t[i].Text, t[i].Text != Tokens[i].Text);
  }
  return out;
}

// Each "?" becomes $1, $2 and so on in order. A "?" inside a literal, name or comment belongs to
// that token and stays as it is.
AnsiString NumberPlaceholders(const AnsiString& Sql, unsigned CodePage, int& Count) {
  Count = 0;
  AnsiString out;
  for (const TSqlToken& t : TokenizeSql(Sql, CodePage)) {
    if (t.Kind == TSqlTokenKind::Parameter)
      out += "$" + std::to_string(++Count);
    else
      out += t.Text;
  }
  return out;
}
