#pragma once
// TUserDefIni: the user's default voucher layouts, kept in "UserDef.ini" in
// the client installation folder as key=value lines, one per program and
// voucher type. The reader loads the file once when it is created; a
// missing file reads as no defaults.

#include <memory>

#include "platform/rtl/AnsiStrings.h"

class TStringList;

class TUserDefIni {
 public:
  // Reads "UserDef.ini" in the client folder of the installation's client
  // configuration (TTandrilIniC::ClientPath).
  TUserDefIni();
  // Reads "UserDef.ini" in ClientFolder; a separator is inserted when the
  // folder does not end with one.
  explicit TUserDefIni(const AnsiString& ClientFolder);
  ~TUserDefIni();
  TUserDefIni(const TUserDefIni&) = delete;
  TUserDefIni& operator=(const TUserDefIni&) = delete;

  // The layout stored for Program and Name under the key Program + "_" +
  // Name, every "=" of which is written "$EQUAL$" (an "=" would end the key
  // of the line); "<New>" when the key is absent.
  AnsiString Lookup(const AnsiString& Program, const AnsiString& Name) const;

  const AnsiString& FileName() const { return FFileName; }
  const TStringList& Lines() const { return *FLines; }

 private:
  AnsiString FFileName;
  std::unique_ptr<TStringList> FLines;
};
