/*
 * Checks and carries out a session's condition-scheme operations on table GENES, where a scheme is
 * keyed by name, user and program. Load picks the user and program that Rows lists. Insert, Delete
 * and Rename change one scheme, and each of them first validates its arrays and checks that the
 * user is the session's. Every value is bound as a parameter, and the company always comes from
 * the session. SchemeAnswer turns an EAppServerError into its message and returns an empty text
 * when the operation succeeds.
 */
#include "appserver/ConditionSchemes.h"

#include <cctype>

#include "appserver/AppServerErrors.h"
#include "appserver/ClientStatements.h"
#include "appserver/CompanyData.h"
#include "platform/rtl/AnsiText.h"

namespace {

// Its three placeholders take TSchemeKey::Params in that order: name, user, program.
constexpr const char* kKeyWhere = "NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?";

// The longest name, in bytes of the database code page: the clients' limit,
// which the column's character count alone would not hold for Chinese names.
constexpr std::size_t kMaxNameBytes = 20;

struct TSchemeKey {
  AnsiString Name, User, Program;
  std::vector<Variant> Params() const { return {Variant(Name), Variant(User), Variant(Program)}; }
};

// [name, user, program] with the name and program checked.
TSchemeKey ParseKey(const Variant& Key, const char* What, unsigned CodePage) {
  std::vector<AnsiString> key = ParseValueArray(Key, 3, What);
  // A name of only blanks is refused, but a name with blanks around it is kept as sent, untrimmed.
  if (Trim(key[0]).empty()) throw ERequestRefused(AnsiString(What) + " refused: the scheme name is empty");
  // Bytes are counted, not characters, so ten two-byte characters (20 bytes) pass and eleven are
  // refused even where the column would hold them.
  if (key[0].size() > kMaxNameBytes)
    throw ERequestRefused(AnsiString(What) + " refused: the scheme name is longer than " +
                          std::to_string(kMaxNameBytes) + " bytes");
  // The user, key[1], is not checked here; each caller compares it with the session's user through
  // RequireUser.
  try {
    CheckColumnValue("GENES", "NCONDITION", key[0], CodePage);
    CheckColumnValue("GENES", "PROGRAMME", key[2], CodePage);
  } catch (const ERequestRefused& e) {
    AnsiString why = e.Message;
    // Lowering the first letter lets the message continue the sentence "<What> refused: ...".
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    throw ERequestRefused(AnsiString(What) + " refused: " + why);
  }
  return {key[0], key[1], key[2]};
}

AnsiString Exists(const TSchemeKey& Key) {
  return "A scheme named \"" + Key.Name + "\" exists already for the user " + Key.User + " and the program " +
         Key.Program;
}

AnsiString Missing(const TSchemeKey& Key) {
  return "There is no scheme named \"" + Key.Name + "\" for the user " + Key.User + " and the program " + Key.Program;
}

}  // namespace

// No database read happens here; a check that fails leaves the previously loaded user and program
// in place.
void TConditionSchemes::Load(const Variant& Key) {
  const char* what = "Loading the schemes";
  std::vector<AnsiString> key = ParseValueArray(Key, 2, what);
  TSqlBackend& db = FData.Backend();
  FData.RequireUser(key[0], what);
  CheckColumnValue("GENES", "PROGRAMME", key[1], db.CodePage());
  FUser = key[0];
  FProgram = key[1];
  FLoaded = true;
}

TRowSet TConditionSchemes::Rows() {
  TSqlBackend& db = FData.Backend();
  // Backend() runs before this check, so before Connect its error is raised instead of this one.
  if (!FLoaded) throw EAppServerError("The schemes have not been loaded; call LoadTable first");
  return db.Query(
      "SELECT NCONDITION, CREATOR, CREATE_DATE, PROGRAMME, SCONDITION, VCONDITION FROM GENES "
      "WHERE CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION",
      {Variant(FUser), Variant(FProgram)});
}

void TConditionSchemes::Insert(const Variant& Record) {
  const char* what = "Saving the scheme";
  TSqlBackend& db = FData.Backend();
  // Any lower bound is accepted as long as there are exactly seven elements; for bounds 1..7, low
  // is 1.
  if (!VarIsArray(Record) || VarArrayDimCount(Record) != 1 ||
      VarArrayHighBound(Record, 1) - VarArrayLowBound(Record, 1) != 6)
    throw ERequestRefused(AnsiString(what) + " refused: the record must be a list of 7 values");
  const int low = VarArrayLowBound(Record, 1);
  // The first six values are texts; the seventh is the replace flag.
  std::vector<Variant> head;
  for (int i = 0; i < 6; ++i) head.push_back(Record.GetElement({low + i}));
  // Only the six texts go through ParseValueArray, because the seventh element is a flag.
  std::vector<AnsiString> v = ParseValueArray(VarArrayOf(head), 6, what);
  const Variant replaceFlag = Record.GetElement({low + 6});
  bool replace = false;
  try {
    // Empty or Null counts as false; any other value that AsBoolean cannot convert is refused.
    replace = !VarIsEmpty(replaceFlag) && !VarIsNull(replaceFlag) && replaceFlag.AsBoolean();
  } catch (const Exception&) {
    throw ERequestRefused(AnsiString(what) + " refused: the replace flag is not a boolean");
  }
  // The record is [name, user, date, program, SCONDITION, VCONDITION, flag], so the key is taken
  // from v[0], v[1] and v[3].
  const TSchemeKey key = ParseKey(VarArrayOf({Variant(v[0]), Variant(v[1]), Variant(v[3])}), what, db.CodePage());
  FData.RequireUser(key.User, what);
  // Only the form is checked: "20231399" passes.
  if (!(v[2].size() == 8 && AllDigits(v[2])))
    throw ERequestRefused(AnsiString(what) + " refused: the creation date must be \"yyyymmdd\"");

  const std::vector<Variant> values = {Variant(FData.Session().CompanyCode), Variant(key.Name), Variant(key.User),
                                       Variant(v[2]), Variant(key.Program), Variant(v[4]), Variant(v[5])};
  const AnsiString insert =
      "INSERT INTO GENES (COMPANY, NCONDITION, CREATOR, CREATE_DATE, PROGRAMME, SCONDITION, VCONDITION, FLAG) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 1) ON CONFLICT (NCONDITION, CREATOR, PROGRAMME) ";
  if (!replace) {
    // The key decides: a scheme that exists, or one another client creates
    // at the same moment, leaves this insert without effect.
    if (db.Execute(insert + "DO NOTHING", values) == 0) throw EAppServerError(Exists(key));
    return;
  }
  // The MODIFIER and MODI_DATE placeholders come after the seven values, so the session user and
  // today are appended in that order. A new row starts with FLAG 1; each replace adds one,
  // counting NULL as 0.
  std::vector<Variant> params = values;
  params.push_back(Variant(FData.Session().UserCode));
  params.push_back(Variant(FData.Today()));
  db.Execute(insert +
                 "DO UPDATE SET CREATE_DATE = excluded.CREATE_DATE, SCONDITION = excluded.SCONDITION, "
                 "VCONDITION = excluded.VCONDITION, MODIFIER = ?, MODI_DATE = ?, FLAG = COALESCE(GENES.FLAG, 0) + 1",
             params);
}

void TConditionSchemes::Delete(const Variant& Key) {
  const char* what = "Deleting the scheme";
  TSqlBackend& db = FData.Backend();
  const TSchemeKey key = ParseKey(Key, what, db.CodePage());
  FData.RequireUser(key.User, what);
  // No deleted row means no scheme with this key.
  if (db.Execute(AnsiString("DELETE FROM GENES WHERE ") + kKeyWhere, key.Params()) == 0)
    throw EAppServerError(Missing(key));
}

void TConditionSchemes::Rename(const Variant& OldKey, const Variant& NewKey) {
  const char* what = "Renaming the scheme";
  TSqlBackend& db = FData.Backend();
  const TSchemeKey from = ParseKey(OldKey, what, db.CodePage());
  const TSchemeKey to = ParseKey(NewKey, what, db.CodePage());
  FData.RequireUser(from.User, what);
  // User and program must match, so a rename never moves a scheme to another owner or program.
  if (to.User != from.User || to.Program != from.Program)
    throw ERequestRefused(AnsiString(what) + " refused: only the name of a scheme can change");
  // When the name is unchanged, nothing happens and the old scheme's existence is not checked.
  if (to.Name == from.Name) return;
  // The scheme is copied under the new name, which the key lets only one
  // writer take, and the old record is removed; both or neither happen.
  WithTransaction(db, [&] {
    std::vector<Variant> params = {Variant(FData.Session().UserCode), Variant(FData.Today()), Variant(to.Name)};
    for (const Variant& v : from.Params()) params.push_back(v);
    // The parameter order is modifier, date and new name for the SELECT list, then the old key for
    // kKeyWhere.
    const int64_t copied = db.Execute(
        "INSERT INTO GENES (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, NCONDITION, "
        "PROGRAMME, SCONDITION, VCONDITION) "
        "SELECT COMPANY, CREATOR, USR_GROUP, CREATE_DATE, ?, ?, COALESCE(FLAG, 0) + 1, ?, PROGRAMME, SCONDITION, "
        "VCONDITION FROM GENES WHERE " +
            AnsiString(kKeyWhere) + " ON CONFLICT (NCONDITION, CREATOR, PROGRAMME) DO NOTHING",
        params);
    // Copying nothing has two causes: the old scheme is missing, or the new name is taken. The
    // lookup tells them apart so the message names the right one.
    if (copied == 0) {
      const bool exists = db.Query(AnsiString("SELECT 1 FROM GENES WHERE ") + kKeyWhere, from.Params()).RowCount() > 0;
      throw EAppServerError(exists ? Exists(to) : Missing(from));
    }
    // No deleted row here means the old record vanished after the copy; throwing inside the
    // transaction keeps the copy from standing alone.
    if (db.Execute(AnsiString("DELETE FROM GENES WHERE ") + kKeyWhere, from.Params()) == 0)
      throw EAppServerError(Missing(from));
    return 0;
  });
}

AnsiString SchemeAnswer(const std::function<void()>& Operation) {
  try {
    Operation();
    return AnsiString();
  } catch (const EAppServerError& e) {
    return e.Message;
  }
}
