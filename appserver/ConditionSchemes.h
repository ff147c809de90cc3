#pragma once
// The condition schemes of one server session: option-window states that a
// user saved under a name, kept per user and program in table GENES, whose
// key (NCONDITION, CREATOR, PROGRAMME) is unique. The names in brackets are
// the server operations and the provider that serve them.
//
// A scheme record as clients send it, by position:
//   0 NCONDITION  name, 1 to 20 bytes in the database code page
//   1 CREATOR     user code (must be the session's user)
//   2 CREATE_DATE "yyyymmdd"
//   3 PROGRAMME   program code
//   4 SCONDITION  the property list
//   5 VCONDITION  the value lines
//   6 replace     boolean: replace a scheme of the same name
// A key is [name, user code, program code].
//
// Every write is one statement on the unique key (or one transaction of
// statements on it), never a read followed by a write: of two clients saving
// the same new name at once exactly one creates the scheme, and the other
// is refused with the reason. Values are bound as parameters, so quotes,
// "%", "_" and any text of the code page are stored as given.
//
// Failures raise: ERequestRefused for a record or key of the wrong shape
// (or another user's), EAppServerError for a business refusal (the name
// exists, the scheme does not), EDatabaseError when the database fails.
// SchemeAnswer turns the first two into the operation's answer text.

#include <functional>

#include "appserver/RowSet.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

class TCompanyData;

class TConditionSchemes {
 public:
  explicit TConditionSchemes(TCompanyData& Data) : FData(Data) {}

  // [LoadTable] [user code, program code]: chooses the schemes Rows gives.
  void Load(const Variant& Key);
  // [pvdConSave] NCONDITION, CREATOR, CREATE_DATE, PROGRAMME, SCONDITION,
  // VCONDITION of the loaded user's schemes of the program, by name.
  TRowSet Rows();
  // [InsertConTable] Saves the record. An existing scheme of the name is
  // replaced when the record's seventh value is true, else refused.
  void Insert(const Variant& Record);
  // [DeleteConTable] Deletes the scheme of the key.
  void Delete(const Variant& Key);
  // [ChangeConName] Renames a scheme: the keys differ only in the name. A
  // name taken by another scheme of the user and program is refused.
  void Rename(const Variant& OldKey, const Variant& NewKey);

 private:
  TCompanyData& FData;
  AnsiString FUser, FProgram;
  bool FLoaded = false;
};

// Runs Operation and gives the answer the scheme operations send: empty on
// success, the error's text when the request was refused or the server
// refused it. Database failures are raised.
AnsiString SchemeAnswer(const std::function<void()>& Operation);
