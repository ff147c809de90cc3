#pragma once
// What the report option window tests share: the demo installation the
// windows read their configuration from, the host's parameters for a user
// and the host catalogue's texts.

#include <cstdlib>
#include <vector>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "host/HostManager.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Variant.h"
#include "tests/appserver/appserver_fixture.h"

namespace kwtest {

// The demo installation (made once per program, KWE_REGISTRY pointing at
// it); the company data of each test is made apart from it, on the test's
// backend.
inline const TDemoInstallation& ReportInstallation() {
  static const struct TInstalled {
    TTempFolder Folder;
    TDemoInstallation Demo;
    TInstalled() {
      TDemoOptions Options;
      Options.Vouchers = 1;
      Demo = CreateDemoInstallation(Folder.Path() + "/install", Options);
      ::setenv("KWE_REGISTRY", Demo.RegistryFile.c_str(), 1);
    }
  } Installed;
  return Installed.Demo;
}

// The host's Open parameters for User of company "01" (database "DEMO"),
// with fax and e-mail allowed.
inline Variant HostParams(const char* User) {
  Variant Rights = VarArrayCreate({0, 1, 0, 0}, varVariant);
  Rights.PutElement({0, 0}, AnsiString("FEP"));
  Rights.PutElement({1, 0}, true);
  return VarArrayOf({AnsiString(User), AnsiString("01"), AnsiString("DEMO"), 0, Rights});
}

// A demo company of Vouchers vouchers on Config, served by the in-process
// application server and by the host (as the demo's administrator).
inline void ServeDemoCompany(const TDatabaseConfig& Config, int Vouchers) {
  TDemoOptions Demo;
  Demo.Vouchers = Vouchers;
  MakeDemoCompany(Config, Demo);
  SetServerDatabaseConfig(Config);
  RegisterServerObject();
  THostSettings Host;
  Host.Database = Config;
  Host.UserCode = kDemoAdmin;
  Host.CompanyCode = "01";
  Host.CompanyDatabase = "DEMO";
  RegisterHostManager(Host);
}

// The host catalogue's text Type/Number, formatted with Args.
inline AnsiString CatalogueText(const char* Type, const char* Number, std::vector<Variant> Args = {}) {
  AnsiString Text = VarToStr(OleCall(CreateOleObject(HostClassName), "GetMessage", {Type, Number}));
  return Args.empty() ? Text : FormatV(Text, std::vector<TVarRec>(Args.begin(), Args.end()));
}

}  // namespace kwtest
