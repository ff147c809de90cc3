/*
 * Loads the default-layout file once into a string list and answers lookups from that list. The
 * default constructor takes the folder from the client configuration and hands it to the folder
 * constructor.
 */
#include "src/framework/UserDefINI.h"

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "src/environment/TandrilINI.h"

namespace {

AnsiString ClientFolderOfInstallation() {
  TTandrilIniC config;
  return config.ClientPath;
}

}  // namespace

TUserDefIni::TUserDefIni() : TUserDefIni(ClientFolderOfInstallation()) {}

TUserDefIni::TUserDefIni(const AnsiString& ClientFolder) : FLines(std::make_unique<TStringList>()) {
  AnsiString folder = ClientFolder;
  // An empty folder gives the bare name "UserDef.ini"; a folder already ending in either slash
  // keeps it as it is.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  FFileName = folder + "UserDef.ini";
  if (FileExists(FFileName)) FLines->LoadFromFile(FFileName);
}

TUserDefIni::~TUserDefIni() = default;

AnsiString TUserDefIni::Lookup(const AnsiString& Program, const AnsiString& Name) const {
  const AnsiString key = StringReplace(Program + "_" + Name, "=", "$EQUAL$", {rfReplaceAll});
  // IndexOfName finds the line whose text before the first "=" equals the escaped key.
  const int index = FLines->IndexOfName(key);
  return index < 0 ? AnsiString("<New>") : FLines->ValueFromIndex(index);
}
